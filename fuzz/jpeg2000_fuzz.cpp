// Feeds arbitrary bytes to the jpeg2000 reader: it must fail cleanly or deliver a
// valid picture.
#include <cstdlib>

#include "imageio/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  {
    TIEBitmap out;
    TIOParams p;
    if (ReadJP2(data, size, out, p) && out.IsEmpty()) std::abort();
  }
  TIEBitmap out;
  TIOParams p;
  if (ReadJ2K(data, size, out, p) && out.IsEmpty()) std::abort();
  return 0;
}
