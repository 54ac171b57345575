// Steps shared by the vector kinds' content drawing.
#pragma once

#include <memory>

#include "document/ie_types.h"
#include "document/raster_image.h"

namespace zz {

// Makes Dest a transparent Width x Height ie24RGB picture (alpha all 0).
void AllocateTransparentContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height);

// Makes Dest the clean W x H ie24RGB picture a drawing starts from:
// transparent with EnableAlpha, opaque white without (and no alpha channel).
// False when that size cannot be held or is beyond the drawing limit: the
// caller then draws nothing.
bool AllocateDrawingContent(std::unique_ptr<TIEBitmap>& Dest, int32_t W, int32_t H, bool EnableAlpha);

// The displayed-aspect box inside a W x H picture: the largest box of
// width / height Ratio, centred (each side at least 1).
TRect DisplayAspectBox(int32_t W, int32_t H, double Ratio);

// The width / height of the unturned W x H box whose bounding box, turned by
// AngleDeg, is W x H; 0 where no such box exists or the angle is too close
// to 45 degrees for the ratio to be told (any ratio fits there).
double UnturnedAspectRatio(double W, double H, double AngleDeg);

}  // namespace zz
