#include "layers/vector_layer.h"

#include <algorithm>

namespace zz {

void AllocateTransparentContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height) {
  if (!Dest) Dest = std::make_unique<TIEBitmap>();
  Dest->Allocate(std::max(1, Width), std::max(1, Height), ie24RGB, static_cast<double>(clNone), 255);
}

}  // namespace zz
