// Common content step of the box-based vector kinds until each kind draws
// itself: an empty, fully transparent picture of the requested size.
#pragma once

#include <memory>

#include "document/raster_image.h"

namespace zz {

// Makes Dest a transparent Width x Height ie24RGB picture (alpha all 0).
void AllocateTransparentContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height);

}  // namespace zz
