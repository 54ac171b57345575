// Feeds arbitrary bytes to the svg reader: it must fail cleanly with a reason
// or deliver a valid picture.
#include <cstdlib>

#include "imageio/codecs/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  TIEBitmap out;
  TIOParams p;
  const bool ok = ReadSVG(data, size, out, p);
  if (ok ? out.IsEmpty() || out.Width() != p.Width || out.Height() != p.Height : p.ErrorReason.empty())
    std::abort();
  return 0;
}
