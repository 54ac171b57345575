// Feeds arbitrary bytes to the png reader: it must fail cleanly or deliver a
// valid picture.
#include <cstdlib>

#include "imageio/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  TIEBitmap out;
  TIOParams p;
  if (ReadPNG(data, size, out, p) && out.IsEmpty()) std::abort();
  return 0;
}
