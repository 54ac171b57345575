// The contract every codec adapter follows. Codecs work on bytes in memory so
// that files and streams share one path, and fill or read a TIEBitmap only.
//
// Read: returns false on any malformed, truncated or unsupported input and then
// leaves `out` unchanged. Every length, count and size read from the data is
// checked against the bytes that remain and against kMaxBitmapSide /
// kMaxBitmapPixels before anything is allocated. On success `out` holds the
// picture (ie24RGB unless the format is naturally 1-bit, ie8g or ie48RGB...;
// transparency goes into the alpha channel) and params gets Width, Height,
// OriginalWidth, OriginalHeight, NativePixelFormat and, for multi-image
// formats, ImageCount; params.ImageIndex selects the image to read.
//
// Write: appends the encoded file to `out`; false when the picture cannot be
// written in this format (nothing useful appended).
//
// Try: cheap content test on the first bytes (size may be small).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/raster_image.h"
#include "imageio/codecs/io_params.h"

namespace zz {

using TCodecRead = bool (*)(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);
using TCodecWrite = bool (*)(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out);
using TCodecTry = bool (*)(const uint8_t* data, size_t size);

}  // namespace zz
