// Row codecs between the pixel formats of TIEBitmap and 8-bit B, G, R, chosen
// once per operation so the inner loops never switch on the format.
#pragma once

#include <array>
#include <cstdint>

#include "document/raster_image.h"

namespace zz {

// Decodes Count pixels starting at the first pixel of Src into Count B, G, R
// triples at Bgr. Palette is read by ie8p only.
using TRowToBGR = void (*)(const uint8_t* Src, int Count, const TRGB* Palette, uint8_t* Bgr);
// Encodes Count B, G, R triples into Count pixels starting at the first pixel
// of Dst (ie8p writes indices into the standard palette).
using TBGRToRow = void (*)(const uint8_t* Bgr, int Count, uint8_t* Dst);
// Converts Count pixels of one format straight into another.
using TRowConvert = void (*)(const uint8_t* Src, int Count, uint8_t* Dst);

// Null for ieNull.
TRowToBGR RowToBGRFor(TIEPixelFormat pf);
TBGRToRow BGRToRowFor(TIEPixelFormat pf);
// The precision-keeping direct conversions listed in raster_image.h, or null.
TRowConvert DirectConverterFor(TIEPixelFormat From, TIEPixelFormat To);

// One pixel of an ie1g row (most significant bit first).
inline bool GetBit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void PutBit(uint8_t* row, int x, bool v) {
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  if (v)
    row[x >> 3] |= mask;
  else
    row[x >> 3] &= static_cast<uint8_t>(~mask);
}

// round(0.299 R + 0.587 G + 0.114 B), half to even.
uint8_t GreyOf(int r, int g, int b);
// The 6x7x6 cube plus four greys that ie8p conversion produces.
void StandardPalette(std::array<TRGB, 256>& Palette);
// Index of the palette entry nearest to (r, g, b) by squared distance.
uint8_t NearestPaletteIndex(const std::array<TRGB, 256>& Palette, int r, int g, int b);

// Bytes per pixel of the byte-aligned formats (0 for ie1g and ieNull).
int BytesPerPixelOf(TIEPixelFormat pf);

}  // namespace zz
