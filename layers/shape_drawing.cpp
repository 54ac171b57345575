#include "layers/shape_drawing.h"

#include <algorithm>
#include <string>

#include "document/colors.h"
#include "document/global_settings.h"
#include "document/ie_math.h"
#include "layers/outline_drawing.h"

namespace zz {

namespace {

// The cached outline is generated in a box of this larger side; drawing only maps it.
constexpr int32_t kOutlineBuildSize = 1000;
// Corner diameter of round rectangles at scale 1, whatever the box size.
constexpr double kRoundRectCorner = 20;

int NormalisedAngle(int a) { return (a % 360 + 360) % 360; }

bool IsSimpleShape(TIEShape s) { return s == iesEllipse || s == iesRectangle || s == iesRoundRect; }

}  // namespace

void DrawShapeOutline(TIECanvas* Canvas, int X, int Y, int W, int H, double XScale, double YScale,
                      TIEShape Shape, int32_t ShapeModifier, int Angle, double AspectRatio,
                      TColor BorderColor, int BorderWidth, double BorderOpacity, bool ScaleBorder,
                      TColor FillColor, TColor FillColor2, TIEGDIPlusGradient FillGradient,
                      double FillOpacity, int32_t AutoCurving, bool AntiAlias,
                      TIEDPointsList& ShapePoints, TIEDPointsList& DrawnPoints, int Mode) {
  const bool borderVisible = BorderColor != clNone && BorderWidth >= 1;
  if (FillColor == clNone && !borderVisible) return;
  const int angle = NormalisedAngle(Angle);

  if (IsSimpleShape(Shape) && angle % 180 == 0 && AspectRatio == 0 && AutoCurving == 0) {
    if (Mode >= kDrawModeSize || !Canvas) return;
    const double scale = std::min(XScale, YScale);
    int width = borderVisible ? BorderWidth : 0;
    if (ScaleBorder && borderVisible) width = std::max(1, IERound(scale * BorderWidth));
    DrawSimpleShape(*Canvas, X, Y, AntiAlias, IERound(scale * kRoundRectCorner), Shape, FillOpacity,
                    FillGradient, FillColor2, FillColor, BorderOpacity, width, BorderColor, H, W);
    return;
  }

  // Lightning keeps its square in a wide box, as its outline does.
  if ((Shape == iesLightningLeft || Shape == iesLightningRight) && H < W) {
    X += Div(W - H, 2);
    W = H;
  }
  if (ShapePoints.PointCount() == 0) {
    // Generated at the proportions it is shown with, so that round parts stay
    // round and parts measured by the smaller side (name plate notches) keep
    // their size; a free quarter turn lays the outline's width along the box
    // height.
    const bool swapped = AspectRatio == 0 && angle % 180 == 90;
    const double w = std::max(1, W), h = std::max(1, H);
    const double ratio = swapped ? h / w : w / h;
    const int32_t bw = ratio >= 1 ? kOutlineBuildSize : std::max(1, IERound(kOutlineBuildSize * ratio));
    const int32_t bh = ratio >= 1 ? std::max(1, IERound(kOutlineBuildSize / ratio)) : kOutlineBuildSize;
    int32_t count = 0;
    BuildShapeOutline(ShapePoints, count, Shape, ratio, ShapeModifier, false, 0, bh, bw, 0, 0,
                      IEGlobalSettings().LayerCurveQuality);
  }
  DrawPointsPath(Mode >= kDrawModeSize ? nullptr : Canvas, X, Y, W, H, XScale, YScale, ShapePoints,
                 !IsLineArtShape(Shape), DrawnPoints, BorderColor, borderVisible ? BorderWidth : 0,
                 iegpSolid, BorderOpacity, ScaleBorder, FillColor, FillColor2, FillGradient,
                 FillOpacity, Angle, AspectRatio, AutoCurving, AntiAlias,
                 Mode >= kDrawModeSize ? kDrawModeCalculate : Mode);
}

TRect FitBoxToRatio(int X, int Y, int W, int H, double Ratio) {
  int bw = W, bh = H;
  if (Ratio > 0 && H > 0) {
    if (static_cast<double>(W) / H > Ratio) bw = std::min(W, IERound(H * Ratio));
    else bh = std::min(H, IERound(W / Ratio));
  }
  const int x = X + Div(W - bw, 2), y = Y + Div(H - bh, 2);
  return TRect{x, y, x + bw, y + bh};
}

void AdvancedDrawShape(TIECanvas& Canvas, int X, int Y, int W, int H, TIEShape Shape,
                       int32_t ShapeModifier, int ShapeAngle, TColor BorderColor, int BorderWidth,
                       double BorderOpacity, TColor FillColor, TColor FillColor2,
                       TIEGDIPlusGradient FillGradient, double FillOpacity, bool UsePreferedAR,
                       bool AntiAlias, bool CalculateOnly) {
  TRect box{X, Y, X + W, Y + H};
  double aspect = 0;
  const double preferred = UsePreferedAR ? PreferredShapeAspectRatio(Shape) : 0;
  if (preferred > 0) {
    const int angle = NormalisedAngle(ShapeAngle);
    if (angle % 180 == 0) {
      box = FitBoxToRatio(X, Y, W, H, preferred);
    } else if (angle % 180 == 90) {
      box = FitBoxToRatio(X, Y, W, H, 1 / preferred);  // the quarter turn stands it upright
    } else {
      // Any other angle: the outline is laid out at its ratio and the turned
      // drawing is fitted back into that box with one scale.
      box = FitBoxToRatio(X, Y, W, H, preferred);
      aspect = preferred;
    }
  }
  TIEDPointsList shapePoints, drawnPoints;
  DrawShapeOutline(&Canvas, box.Left, box.Top, box.Width(), box.Height(), 1, 1, Shape, ShapeModifier,
                   ShapeAngle, aspect, BorderColor, BorderWidth, BorderOpacity, true, FillColor,
                   FillColor2, FillGradient, FillOpacity, 0, AntiAlias, shapePoints, drawnPoints,
                   CalculateOnly ? kDrawModeCalculate : kDrawModeCopy);
}

void AdvancedDrawShape(TIECanvas& Canvas, int X, int Y, int W, int H, TIEShape Shape,
                       bool UsePreferedAR, TColor BorderColor, int BorderWidth, TColor FillColor,
                       TColor FillColor2, TIEGDIPlusGradient FillGradient, bool AntiAlias,
                       bool CalculateOnly) {
  AdvancedDrawShape(Canvas, X, Y, W, H, Shape, 0, 0, BorderColor, BorderWidth, 1, FillColor,
                    FillColor2, FillGradient, 1, UsePreferedAR, AntiAlias, CalculateOnly);
}

void DrawShapePreview(TIECanvas& Canvas, const TRect& Rect, bool Enabled, bool ShowText,
                      TColor Colour, TIEShape Shape) {
  const int s = std::min(Rect.Width() - 6, Rect.Height() - 6);
  Canvas.FillRect(Rect);
  if (!Enabled) {
    Canvas.Font().Color = clGrayText;
    Colour = clGrayText;
  }
  if (ShowText) {
    const std::string name = ShapeDisplayName(Shape);
    const int th = Canvas.MeasureText(name).Height;
    const int tx = Rect.Left + s + 8, ty = Rect.Top + Div(Rect.Height() - th, 2);
    Canvas.DrawText(name, TRect{tx, ty, std::max(tx, Rect.Right), ty + th}, iejLeft, false);
  }
  if (s < 1) return;
  // The caller's brush clears the next item: keep it as it was.
  const TIECanvasBrush brush = Canvas.Brush();
  const TIECanvasPen pen = Canvas.Pen();
  AdvancedDrawShape(Canvas, Rect.Left + 3, Rect.Top + Div(Rect.Height() - s, 2), s, s, Shape, 0, 0,
                    Colour, IsLineArtShape(Shape) ? 1 : 0, 1, Colour, clNone, gpgNone, 1, true, true,
                    false);
  Canvas.Brush() = brush;
  Canvas.Pen() = pen;
}

}  // namespace zz
