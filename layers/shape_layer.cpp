/*
 * Draws one catalogue shape into a bitmap of the requested size and supplies the defaults, copied
 * fields and proportions that belong to this kind of layer. RenderContent settles the box, the
 * ratio and the scales, then leaves the drawing to DrawShapeOutline, which generates the cached
 * outline when it finds it empty and otherwise reuses it. Emptying the cache in SizeChanged is
 * therefore what makes the next render lay out a new outline.
 */
#include "layers/shape_layer.h"

#include <cmath>

#include "document/global_settings.h"
#include "document/ie_math.h"
#include "document/points_list.h"
#include "layers/canvas.h"
#include "layers/outline_drawing.h"
#include "layers/shape_drawing.h"
#include "layers/vector_layer.h"

namespace zz {

TIEShapeLayer::TIEShapeLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkShape) {
  SetUpdating(true);
  SetDefaults();
  fResizedWidth = 100;
  fResizedHeight = 100;
  SetUpdating(false);
}

void TIEShapeLayer::SetKindDefaults() {
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fFillColor = clRed;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  fShape = static_cast<TIEShape>(IEGlobalSettings().DefaultLayerShape);
  fShapeModifier = 0;
  fAutoCurving = 0;
}

// Source must really be a TIEShapeLayer, because the cast is unchecked.
void TIEShapeLayer::AssignKindData(const TIELayer& Source) {
  const auto& src = static_cast<const TIEShapeLayer&>(Source);
  fShape = src.fShape;
  fShapeModifier = src.fShapeModifier;
  fAutoCurving = src.fAutoCurving;
}

// The outline cache was generated at the old proportions.
void TIEShapeLayer::SizeChanged() { fCachedShapePoints->Clear(); }

double TIEShapeLayer::PreferredAspectRatio() const { return PreferredShapeAspectRatio(fShape); }

double TIEShapeLayer::ComputeOriginalAspectRatio() const {
  // The box holds the turned shape; the ratio wanted is the unturned one's.
  const double bw = OriginalWidth(), bh = OriginalHeight();
  if (bh <= 0) return 0;
  const double r = UnturnedAspectRatio(bw, bh, Rotate());
  // Near 45 degrees (or a box no turned rectangle has) the box ratio is all there is.
  return r > 0 ? r : bw / bh;
}

bool TIEShapeLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfFill:
    case ielfGradient:
    case ielfShape:
      return true;
    case ielfAspectRatio: {
      // Offered when the box has left the remembered ratio or the shape's own.
      const int32_t current = IERound(static_cast<double>(Width()) / Height() * 50);
      // Ratios are compared in steps of 0.02, so that whole-pixel rounding does not count as a
      // change: 301 x 200 gives 1.505 * 50 = 75.25, rounded to 75, the same as for 1.5.
      if (fOriginalAspectRatio > 0 && current != IERound(fOriginalAspectRatio * 50)) return true;
      const double natural = PreferredAspectRatio();
      return natural > 0 && current != IERound(natural * 50);
    }
    default:
      return TIELayer::SupportsFeature(Feature);
  }
}

void TIEShapeLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                                  bool FastOutput, bool EnableAlpha, bool UseDisplayAR,
                                  uint8_t Mode) {
  if (Mode == kDrawModeSize || Mode == kDrawModeCalculate) return;
  if (Width < 1) Width = this->Width();
  if (Height < 1) Height = this->Height();
  TRect box{0, 0, Width, Height};
  if (UseDisplayAR)
    box = FitBoxToRatio(0, 0, Width, Height, static_cast<double>(this->Width()) / this->Height());

  if (!AllocateDrawingContent(Dest, Width, Height, EnableAlpha)) return;

  // 0 lets the shape stretch freely. A locked layer prefers the remembered ratio and falls back to
  // the shape's own, which is again 0 for a shape without one.
  double aspect = 0;
  if (fAspectRatioLocked)
    aspect = fOriginalAspectRatio != 0 ? fOriginalAspectRatio : PreferredShapeAspectRatio(fShape);
  // Taken from the whole output, not the fitted box: a 100 x 100 layer rendered into 400 x 200
  // gives 4 and 2, and the border follows the smaller, which is also the scale of the 200 x 200
  // box.
  const double xScale = static_cast<double>(Width) / this->Width();
  const double yScale = static_cast<double>(Height) / this->Height();
  const bool antiAlias = fAntiAlias && !FastOutput;
  const bool scaleBorder = !(fScaleLocking & ieslBorder);
  {
    // The inner block ends the canvas's life before the alpha channel may be removed from the
    // bitmap it draws on.
    TIECanvas canvas(*Dest);
    DrawShapeOutline(&canvas, box.Left, box.Top, box.Width(), box.Height(), xScale, yScale, fShape,
                     fShapeModifier, IERound(Rotate()), aspect, fBorderColor, fBorderWidth, 1.0,
                     scaleBorder, fFillColor, fFillColor2, fFillGradient, fFillOpacity, fAutoCurving,
                     antiAlias, *fCachedShapePoints, *fDrawnPoints, Mode);
  }
  if (!EnableAlpha) Dest->RemoveAlphaChannel();
}

}  // namespace zz
