// Helpers shared by the adapters of the small raster formats written here
// (bmp, pcx, dcx, tga, pnm, wbmp, ico, psd, dicom, raw_bitmap); their entry
// points are declared in codecs.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/raster_image.h"
#include "imageio/codecs/codec.h"
#include "imageio/codecs/codecs.h"
#include "imageio/codecs/io_params.h"

namespace zz {

namespace small_codec {

inline bool ValidSize(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide && w * h <= kMaxBitmapPixels;
}

// Hands a finished decode to the caller: `out` is only touched on success.
inline bool Commit(const TIEBitmap& decoded, TIEBitmap& out, TIOParams& params,
                   TIEPixelFormat native) {
  if (decoded.IsEmpty()) return false;
  out.Assign(decoded);
  params.Width = params.OriginalWidth = decoded.Width();
  params.Height = params.OriginalHeight = decoded.Height();
  params.NativePixelFormat = native;
  return true;
}

// `src` itself when it already has format pf, else a converted copy in scratch.
inline const TIEBitmap& InFormat(const TIEBitmap& src, TIEPixelFormat pf, TIEBitmap& scratch) {
  if (src.PixelFormat() == pf) return src;
  scratch.Assign(src);
  scratch.SetPixelFormat(pf);
  return scratch;
}

// How an indexed picture is best held: ie1g for a black/white pair, ie8g for
// a grey ramp, else ie24RGB.
struct TIndexedTarget {
  TIEPixelFormat Format = ie24RGB;
  bool InvertBits = false;  // ie1g whose index 0 is white
};

inline TIndexedTarget ChooseIndexedTarget(const TRGB* pal, int count, int bitsPerIndex) {
  auto grey = [](TRGB c, int v) { return c.r == v && c.g == v && c.b == v; };
  TIndexedTarget t;
  if (bitsPerIndex == 1) {
    if (grey(pal[0], 0) && grey(pal[1], 255)) t.Format = ie1g;
    else if (grey(pal[0], 255) && grey(pal[1], 0)) t = {ie1g, true};
    return t;
  }
  int n = 1 << bitsPerIndex;
  if (count < n) return t;
  for (int i = 0; i < n; ++i)
    if (!grey(pal[i], i * 255 / (n - 1))) return t;
  t.Format = ie8g;
  return t;
}

// Unpacks w indices of bitsPerIndex (1, 2, 4 or 8; MSB first) into bytes.
inline void UnpackIndices(const uint8_t* src, int bitsPerIndex, int w, uint8_t* dst) {
  if (bitsPerIndex == 8) {
    for (int x = 0; x < w; ++x) dst[x] = src[x];
    return;
  }
  const int perByte = 8 / bitsPerIndex;
  const int mask = (1 << bitsPerIndex) - 1;
  for (int x = 0; x < w; ++x) {
    int shift = 8 - bitsPerIndex * (x % perByte + 1);
    dst[x] = static_cast<uint8_t>((src[x / perByte] >> shift) & mask);
  }
}

// Writes a row of indices into a row of the target format chosen above.
inline void StoreIndexedRow(const uint8_t* idx, int w, const TRGB* pal, TIndexedTarget t,
                            uint8_t* dst) {
  switch (t.Format) {
    case ie1g: {
      const int flip = t.InvertBits ? 1 : 0;
      for (int x = 0; x < w; x += 8) {
        int byte = 0;
        for (int b = 0; b < 8 && x + b < w; ++b) byte |= (((idx[x + b] & 1) ^ flip) << (7 - b));
        dst[x / 8] = static_cast<uint8_t>(byte);
      }
      break;
    }
    case ie8g:
      for (int x = 0; x < w; ++x) dst[x] = pal[idx[x]].r;
      break;
    default:
      for (int x = 0; x < w; ++x) {
        const TRGB c = pal[idx[x]];
        dst[3 * x] = c.b;
        dst[3 * x + 1] = c.g;
        dst[3 * x + 2] = c.r;
      }
      break;
  }
}

// Decodes a device-independent bitmap (info header at dib[0]) into `bmp`, a
// scratch bitmap of the caller. pixelOffset is relative to dib; an offset
// outside the data means "right after the palette". iconMode halves the
// height and applies the AND mask that follows the colour rows. Compressed
// rows that end early decode as far as they go and say so in `damage`.
bool DecodeDib(const uint8_t* dib, size_t dibSize, int64_t pixelOffset, bool iconMode,
               bool useAlpha, TIEBitmap& bmp, TIEPixelFormat& native, std::string& damage,
               TIOParams& params);
// A 40-byte BI_RGB info header; h is the stored height (doubled for icons).
void AppendDibHeader(std::vector<uint8_t>& o, int w, int h, int bpp, uint32_t imageSize,
                     int palCount);
// ie24RGB rows as 32-bit B, G, R, A, bottom row first; alpha 255 without a channel.
void AppendBgraRowsBottomUp(std::vector<uint8_t>& o, const TIEBitmap& rgb, const TIEBitmap* alpha);

}  // namespace small_codec
}  // namespace zz
