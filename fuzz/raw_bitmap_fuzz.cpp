// libFuzzer target of the headerless raw bitmap reader. The reader takes its
// layout from the caller, so the first six bytes supply it: width and height
// (16-bit little-endian each), pixel format, and row alignment in bytes with
// the top bit meaning bottom-up; the rest is the pixel data.
#include <cstdlib>

#include "imageio/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  if (size < 6) return 0;
  TIOParams p;
  p.RAW_Width = data[0] | data[1] << 8;
  p.RAW_Height = data[2] | data[3] << 8;
  p.RAW_PixelFormat = static_cast<TIEPixelFormat>(data[4]);
  p.RAW_RowAlign = (data[5] & 0x7F) * 8;
  p.RAW_BottomUp = (data[5] & 0x80) != 0;
  TIEBitmap out;
  if (ReadRawBitmap(data + 6, size - 6, out, p) &&
      (out.Width() != p.RAW_Width || out.Height() != p.RAW_Height))
    std::abort();
  return 0;
}
