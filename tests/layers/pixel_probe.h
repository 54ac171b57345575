// Reading one pixel with its alpha from a rendered picture, for the layer tests.
#pragma once

#include <gtest/gtest.h>

#include "document/raster_image.h"

namespace zz::test {

struct Px {
  TRGB c;
  uint8_t a;
};

// The pixel at (x, y); a position outside the picture fails the test.
inline Px At(TIEBitmap& b, int x, int y) {
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) {
    ADD_FAILURE() << "pixel " << x << "," << y << " outside " << b.Width() << "x" << b.Height();
    return Px{};
  }
  const uint8_t* p = b.GetScanline(y) + 3 * x;
  const uint8_t a = b.HasAlphaChannel() ? b.AlphaChannel()->GetScanline(y)[x] : 255;
  return Px{TRGB{p[0], p[1], p[2]}, a};
}

inline bool IsBlack(const Px& p) { return p.a > 200 && p.c.r < 60 && p.c.g < 60 && p.c.b < 60; }
inline bool IsWhite(const Px& p) { return p.a > 200 && p.c.r > 200 && p.c.g > 200 && p.c.b > 200; }

}  // namespace zz::test
