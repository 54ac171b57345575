#include "layers/vector_layer.h"

#include <algorithm>

#include "document/ie_math.h"

namespace zz {

void AllocateTransparentContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height) {
  if (!Dest) Dest = std::make_unique<TIEBitmap>();
  Dest->Allocate(std::max(1, Width), std::max(1, Height), ie24RGB, static_cast<double>(clNone), 255);
}

TRect DisplayAspectBox(int32_t W, int32_t H, double Ratio) {
  double w = W, h = W / Ratio;
  if (h > H) {
    h = H;
    w = H * Ratio;
  }
  const int32_t bw = std::max(1, IERound(w)), bh = std::max(1, IERound(h));
  const int32_t bx = (W - bw) / 2, by = (H - bh) / 2;
  return TRect{bx, by, bx + bw, by + bh};
}

}  // namespace zz
