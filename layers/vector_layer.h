// Steps shared by the vector kinds' content drawing.
#pragma once

#include <memory>

#include "document/ie_types.h"
#include "document/raster_image.h"

namespace zz {

// Makes Dest a transparent Width x Height ie24RGB picture (alpha all 0).
void AllocateTransparentContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height);

// The displayed-aspect box inside a W x H picture: the largest box of
// width / height Ratio, centred (each side at least 1).
TRect DisplayAspectBox(int32_t W, int32_t H, double Ratio);

}  // namespace zz
