// The PNG reader past its checksums: every chunk CRC of the input is made
// right first, so mutations reach the chunk parsers and the inflater. The
// read goes through the I/O object into a picture that already holds
// pixels, as opening into a document does; a failed read must leave that
// picture exactly as it was.
#include <cstdlib>
#include <cstring>

#include "fuzz_inputs.h"
#include "imageio/io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  const std::vector<uint8_t> png = fuzz::WithPngCrcs(data, size);
  TIEBitmap b(7, 5, ie24RGB, 0.0);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < 21; ++x) b.GetScanline(y)[x] = uint8_t(x * 11 + y);
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  if (io.LoadFromBuffer(png.data(), png.size(), ioPNG)) {
    if (b.IsEmpty()) std::abort();
    return 0;
  }
  if (b.Width() != 7 || b.Height() != 5 || b.PixelFormat() != ie24RGB || b.HasAlphaChannel()) std::abort();
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < 21; ++x)
      if (b.GetScanline(y)[x] != uint8_t(x * 11 + y)) std::abort();
  return 0;
}
