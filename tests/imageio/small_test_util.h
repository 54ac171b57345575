// Fixtures shared by the small-codec tests: deterministic pictures, exact
// pixel comparison and byte builders for hand-made files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "document/raster_image.h"
#include "imageio/codecs/codecs.h"
#include "imageio/codecs/io_params.h"

namespace zz::small_test {

inline size_t UsedRowBytes(const TIEBitmap& b) {
  return static_cast<size_t>((int64_t(b.Width()) * b.BitCount() + 7) / 8);
}

// Pseudo-random pixels in any format (and alpha, palette when asked).
inline void FillPattern(TIEBitmap& b, uint32_t seed, bool alpha) {
  std::mt19937 rng(seed);
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* r = b.GetScanline(y);
    for (size_t i = 0; i < UsedRowBytes(b); ++i) r[i] = static_cast<uint8_t>(rng());
  }
  if (b.PixelFormat() == ie8p)
    for (auto& c : b.Palette()) c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  if (alpha) {
    TIEBitmap* a = b.AlphaChannel();
    for (int y = 0; y < a->Height(); ++y)
      for (int x = 0; x < a->Width(); ++x) a->GetScanline(y)[x] = static_cast<uint8_t>(rng());
  }
}

inline std::vector<uint8_t> RowBits(const TIEBitmap& b, int y) {
  const uint8_t* r = b.GetScanline(y);
  std::vector<uint8_t> v(r, r + UsedRowBytes(b));
  const int tail = static_cast<int>((int64_t(b.Width()) * b.BitCount()) & 7);
  if (tail) v.back() &= static_cast<uint8_t>(0xFF << (8 - tail));
  return v;
}

// Same size, format, pixel bits and alpha channel (or both without one).
inline void ExpectSameBitmap(const TIEBitmap& a, const TIEBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  ASSERT_EQ(a.PixelFormat(), b.PixelFormat());
  for (int y = 0; y < a.Height(); ++y) ASSERT_EQ(RowBits(a, y), RowBits(b, y)) << "row " << y;
  ASSERT_EQ(a.HasAlphaChannel(), b.HasAlphaChannel());
  if (a.HasAlphaChannel()) ExpectSameBitmap(*a.AlphaChannelOrNull(), *b.AlphaChannelOrNull());
}

// Same colours through GetPixelRGB (for writers that change the format).
inline void ExpectSameColours(const TIEBitmap& a, const TIEBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.GetPixelRGB(x, y), b.GetPixelRGB(x, y)) << x << "," << y;
}

inline TRGB Rgb(int r, int g, int b) { return TRGB{uint8_t(b), uint8_t(g), uint8_t(r)}; }

// Little byte builder for hand-made files.
struct TBytes {
  std::vector<uint8_t> v;
  TBytes& u8(std::initializer_list<int> l) {
    for (int x : l) v.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  TBytes& le16(uint32_t x) { return u8({int(x & 255), int((x >> 8) & 255)}); }
  TBytes& le32(uint32_t x) { return le16(x & 0xFFFF).le16(x >> 16); }
  TBytes& be16(uint32_t x) { return u8({int((x >> 8) & 255), int(x & 255)}); }
  TBytes& be32(uint32_t x) { return be16(x >> 16).be16(x & 0xFFFF); }
  TBytes& str(const char* s) {
    v.insert(v.end(), s, s + std::strlen(s));
    return *this;
  }
  TBytes& zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  size_t size() const { return v.size(); }
};

}  // namespace zz::small_test
