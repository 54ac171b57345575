// Small pictures and comparisons shared by the image I/O tests.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/raster_image.h"

namespace zz::test {

// A w x h ie24RGB picture: smooth ramps with a little structure, so lossy
// codecs stay close and lossless ones must be exact. colours <= 0: full range;
// otherwise only that many distinct colours (for palette formats).
inline void MakePicture(TIEBitmap& b, int w, int h, int colours = 0, bool alpha = false,
                        bool binaryAlpha = false) {
  b.Allocate(w, h, ie24RGB);
  for (int y = 0; y < h; ++y) {
    uint8_t* r = b.GetScanline(y);
    for (int x = 0; x < w; ++x, r += 3) {
      if (colours > 0) {
        int k = (x / 2 + y * 3) % colours;
        r[0] = uint8_t(k * 37);
        r[1] = uint8_t(k * 11 + 40);
        r[2] = uint8_t(255 - k * 5);
      } else {
        r[0] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
        r[1] = uint8_t(y * 255 / (h > 1 ? h - 1 : 1));
        r[2] = uint8_t((x + y) * 127 / (w + h));
      }
    }
  }
  if (alpha) {
    TIEBitmap* a = b.AlphaChannel();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) a->GetScanline(y)[x] = uint8_t((x + y) % 3 == 0 ? 0 : (x % 2 || binaryAlpha ? 255 : 128));
  }
}

// Largest channel difference of two ie24RGB pictures of equal size; pixels
// whose alpha is 0 in `a` compare alpha only. -1 when sizes differ.
inline int MaxDiff(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return -1;
  if (a.PixelFormat() == ie1g) {
    int m = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) m = std::max(m, std::abs(a.GetPixelRGB(x, y).g - b.GetPixelRGB(x, y).g));
    return m;
  }
  const int bpp = a.BitCount() / 8;
  const TIEBitmap* aa = a.AlphaChannelOrNull();
  const TIEBitmap* ba = b.AlphaChannelOrNull();
  int m = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t* p = a.GetScanline(y);
    const uint8_t* q = b.GetScanline(y);
    for (int x = 0; x < a.Width(); ++x) {
      int av = aa ? aa->GetScanline(y)[x] : 255, bv = ba ? ba->GetScanline(y)[x] : 255;
      m = std::max(m, std::abs(av - bv));
      if (av == 0) continue;
      for (int c = 0; c < bpp; ++c) m = std::max(m, std::abs(int(p[x * bpp + c]) - int(q[x * bpp + c])));
    }
  }
  return m;
}

}  // namespace zz::test
