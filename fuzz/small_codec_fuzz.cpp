// One libFuzzer target per small codec reader: ZZ_FUZZ_READER names the Read
// function this copy is built for. Any bytes must either fail cleanly or give
// a picture; a multi-image file is also read at its last image.
#include <cstdlib>

#include "document/ie_exception.h"
#include "imageio/codecs/codecs.h"

#ifndef ZZ_FUZZ_READER
#error "ZZ_FUZZ_READER must name the reader to fuzz"
#endif

namespace {

void ReadOnce(const uint8_t* data, size_t size, int index, int& count) {
  using namespace zz;
  TIEBitmap out;
  TIOParams p;
  p.ImageIndex = index;
  p.BMP_HandleTransparency = true;  // as the application reads bitmaps
  try {
    if (!ZZ_FUZZ_READER(data, size, out, p)) return;
  } catch (const EIEException&) {
    return;
  }
  if (out.IsEmpty() || out.Width() <= 0 || out.Height() <= 0) std::abort();
  count = p.ImageCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int count = 0;
  ReadOnce(data, size, 0, count);
  if (count > 1) {
    int ignored = 0;
    ReadOnce(data, size, count - 1, ignored);
  }
  return 0;
}
