// The raw form of a TIEBitmap ("TIEBITMAPRAW", version 13610): header, rows as
// kept in memory and an optional alpha channel. Image-layer pixels are stored
// in it plain (-2) or zlib-deflated (-1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "daz/stream.h"
#include "document/raster_image.h"

namespace zz {

inline constexpr int32_t kRawImageVersion = 13610;

// Writes Bitmap's raw form at the stream position.
void WriteRawImage(TIEStream& s, const TIEBitmap& Bitmap);

// Reads a raw image that must end by End (an absolute stream position) into
// Bitmap. A wrong magic or a negative raw-form version reads nothing and
// returns false with Bitmap untouched; a raw image that does not fit in the
// bytes up to End raises "File stream is corrupt" (Bitmap untouched).
bool ReadRawImage(TIEStream& s, size_t End, TIEBitmap& Bitmap);

// zlib (RFC 1950, window bits 15, default level) of Data.
std::vector<uint8_t> DeflateBytes(const uint8_t* Data, size_t Size);

enum class TIEInflateResult { Ok, NotRaw, Corrupt };

// Inflates a deflated raw image. The output may not grow beyond what the raw
// header it starts with announces (rows and alpha of its stated size), so a
// small stream cannot expand into a huge allocation. NotRaw: the data inflates
// to something that is not a raw image (wrong magic, negative version);
// Corrupt: broken zlib data, a truncated stream or output beyond the bounds.
TIEInflateResult InflateRawImage(const uint8_t* Data, size_t Size, std::vector<uint8_t>& Out);

}  // namespace zz
