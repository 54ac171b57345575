// Feeds arbitrary bytes to the gif reader: it must fail cleanly or deliver a
// valid picture.
#include <cstdlib>

#include "imageio/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  for (int32_t index : {0, 1}) {
    TIEBitmap out;
    TIOParams p;
    p.ImageIndex = index;
    if (ReadGIF(data, size, out, p) && out.IsEmpty()) std::abort();
  }
  return 0;
}
