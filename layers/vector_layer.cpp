/*
 * Prepares blank pictures for vector drawing and solves aspect-ratio boxes; the functions share no
 * state and can be called in any order.
 */
#include "layers/vector_layer.h"

#include <algorithm>
#include <cmath>

#include "document/ie_math.h"
#include "layers/canvas.h"

namespace zz {

void AllocateTransparentContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height) {
  if (!Dest) Dest = std::make_unique<TIEBitmap>();
  // Zero or negative sides become 1 here, while AllocateDrawingContent passes its sizes on
  // unchanged.
  Dest->Allocate(std::max(1, Width), std::max(1, Height), ie24RGB, static_cast<double>(clNone), 255);
}

bool AllocateDrawingContent(std::unique_ptr<TIEBitmap>& Dest, int32_t W, int32_t H, bool EnableAlpha) {
  if (!Dest) Dest = std::make_unique<TIEBitmap>();
  const bool ok = EnableAlpha ? Dest->Allocate(W, H, ie24RGB, static_cast<double>(clNone), 255)
                              : Dest->Allocate(W, H, ie24RGB, static_cast<double>(clWhite), 255);
  if (!ok) return false;
  if (!EnableAlpha) Dest->RemoveAlphaChannel();
  // On false here Dest has already been reallocated, so its earlier picture is gone.
  return TIECanvas::CanBind(*Dest);
}

TRect DisplayAspectBox(int32_t W, int32_t H, double Ratio) {
  // Tries full width first: 100 x 50 at Ratio 1 gives h = 100, too tall, so w becomes 50 and the
  // box spans x 25 to 75.
  double w = W, h = W / Ratio;
  if (h > H) {
    h = H;
    w = H * Ratio;
  }
  const int32_t bw = std::max(1, IERound(w)), bh = std::max(1, IERound(h));
  const int32_t bx = (W - bw) / 2, by = (H - bh) / 2;
  return TRect{bx, by, bx + bw, by + bh};
}

double UnturnedAspectRatio(double W, double H, double AngleDeg) {
  // Turned bounds of w x h: W = w|cos| + h|sin|, H = w|sin| + h|cos|.
  const double a = IEDegToRad(AngleDeg);
  const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  // Equals cos(2a), the divisor below; at 45 degrees W and H both depend only on w + h.
  const double det = c * c - s * s;
  if (!(std::fabs(det) > 1e-6)) return 0;
  const double w = (W * c - H * s) / det, h = (H * c - W * s) / det;
  // 100 x 10 at 30 degrees solves to a negative h, hence 0.
  return w > 0 && h > 0 ? w / h : 0;
}

}  // namespace zz
