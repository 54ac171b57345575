// Raw Bitmap (type 21): headerless rows of RAW_Width x RAW_Height pixels in
// RAW_PixelFormat, each row padded to RAW_RowAlign bits (8 = none), top row
// first unless RAW_BottomUp. Pixels use the bitmap's own memory layout:
// ie24RGB is B, G, R; ie16g and ie48RGB are little-endian words; ie1g is MSB
// first with 1 = white.
#include <cstring>
#include <vector>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

bool SupportedFormat(TIEPixelFormat pf) { return pf != ieNull && pf < kPixelFormatCount; }

// Stored bytes of one row, or -1 for unusable options.
int64_t StoredRowBytes(int64_t w, TIEPixelFormat pf, int32_t align) {
  if (!SupportedFormat(pf) || align <= 0 || align % 8 != 0 || align > 4096) return -1;
  const int64_t bits = w * BitCountOf(pf);
  return (bits + align - 1) / align * (align / 8);
}

}  // namespace

bool ReadRawBitmap(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  const int64_t w = params.RAW_Width, h = params.RAW_Height;
  const TIEPixelFormat pf = params.RAW_PixelFormat;
  if (!data || !ValidSize(w, h)) return false;
  const int64_t stride = StoredRowBytes(w, pf, params.RAW_RowAlign);
  if (stride < 0 || stride * h > static_cast<int64_t>(size)) return false;
  TIEBitmap tmp;
  if (!IEAllocatePicture(tmp, static_cast<int>(w), static_cast<int>(h), pf, params)) return false;
  if (pf == ie8p)  // no palette is stored: show the indices as greys
    for (int i = 0; i < 256; ++i) tmp.Palette()[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  const size_t used = static_cast<size_t>((w * BitCountOf(pf) + 7) / 8);
  for (int y = 0; y < h; ++y) {
    const int64_t src = params.RAW_BottomUp ? h - 1 - y : y;
    std::memcpy(tmp.GetScanline(y), data + src * stride, used);
  }
  if (!Commit(tmp, out, params, pf)) return false;
  params.ImageCount = 1;
  return true;
}

bool WriteRawBitmap(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return false;
  const TIEPixelFormat pf = params.RAW_PixelFormat;
  const int w = bmp.Width(), h = bmp.Height();
  const int64_t stride = StoredRowBytes(w, pf, params.RAW_RowAlign);
  if (stride < 0) return false;
  TIEBitmap scratch;
  const TIEBitmap& src = InFormat(bmp, pf, scratch);
  const size_t used = static_cast<size_t>((int64_t(w) * BitCountOf(pf) + 7) / 8);
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(stride * h), 0);
  for (int y = 0; y < h; ++y) {
    const int64_t row = params.RAW_BottomUp ? h - 1 - y : y;
    uint8_t* d = out.data() + at + row * stride;
    std::memcpy(d, src.GetScanline(y), used);
    const int tailBits = static_cast<int>((int64_t(w) * BitCountOf(pf)) & 7);
    if (tailBits) d[used - 1] &= static_cast<uint8_t>(0xFF << (8 - tailBits));
  }
  params.RAW_Width = params.Width = w;
  params.RAW_Height = params.Height = h;
  return true;
}

}  // namespace zz
