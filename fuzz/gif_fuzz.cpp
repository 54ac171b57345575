// Feeds arbitrary bytes to the gif reader: it must fail cleanly or deliver a
// valid picture.
#include <cstdlib>

#include "imageio/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  // The last byte picks a page too, so later pages get reached.
  const int32_t picked = size ? data[size - 1] % 16 : 0;
  for (int32_t index : {0, picked}) {
    TIEBitmap out;
    TIOParams p;
    p.ImageIndex = index;
    if (ReadGIF(data, size, out, p) && out.IsEmpty()) std::abort();
  }
  return 0;
}
