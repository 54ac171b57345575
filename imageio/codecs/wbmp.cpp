// Wireless Bitmap (WBMP) type 0: multi-byte integers for type, width and
// height, then rows of packed bits (1 = white), each padded to a byte.
#include <cstring>
#include <vector>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

// 7 bits per byte, high bit set on all but the last; at most 4 bytes here.
bool ReadMultiByte(TByteReader& r, uint32_t& v) {
  v = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = r.U8();
    if (r.Failed()) return false;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

void PutMultiByte(std::vector<uint8_t>& o, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  do {
    tmp[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n > 1) PutU8(o, tmp[--n] | 0x80);
  PutU8(o, tmp[0]);
}

bool ParseHeader(TByteReader& r, uint32_t& w, uint32_t& h) {
  uint32_t type;
  if (!ReadMultiByte(r, type) || type != 0) return false;
  const uint8_t fix = r.U8();
  if (r.Failed() || (fix & 0x9F) != 0) return false;  // no extension headers
  return ReadMultiByte(r, w) && ReadMultiByte(r, h) && ValidSize(w, h);
}

}  // namespace

bool TryWBMP(const uint8_t* data, size_t size) {
  TByteReader r(data, size);
  uint32_t w, h;
  if (!ParseHeader(r, w, h)) return false;
  // Without a signature, the exact data length is the best evidence.
  const uint64_t need = uint64_t((w + 7) / 8) * h;
  return r.Remaining() == need || (size < 64 && r.Remaining() < need);
}

bool ReadWBMP(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  TByteReader r(data, size);
  uint32_t w, h;
  if (!ParseHeader(r, w, h)) return false;
  const size_t rowBytes = (w + 7) / 8;
  if (uint64_t(rowBytes) * h > r.Remaining()) return false;
  TIEBitmap tmp;
  if (!IEAllocatePicture(tmp, static_cast<int>(w), static_cast<int>(h), ie1g, params)) return false;
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(tmp.GetScanline(static_cast<int>(y)), r.Take(rowBytes), rowBytes);
  if (!Commit(tmp, out, params, ie1g)) return false;
  params.ImageCount = 1;
  return true;
}

bool WriteWBMP(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return false;
  TIEBitmap scratch;
  const TIEBitmap& src = InFormat(bmp, ie1g, scratch);
  const int w = src.Width(), h = src.Height();
  const size_t rowBytes = static_cast<size_t>(w + 7) / 8;
  std::vector<uint8_t> o;
  PutMultiByte(o, 0);
  PutU8(o, 0);
  PutMultiByte(o, static_cast<uint32_t>(w));
  PutMultiByte(o, static_cast<uint32_t>(h));
  for (int y = 0; y < h; ++y) {
    PutBytes(o, src.GetScanline(y), rowBytes);
    if (w & 7) o.back() &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
  }
  out.insert(out.end(), o.begin(), o.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
