/*
 * Checks picture resampling against results that can be worked out by hand: flat colour, a ramp, a
 * fine checker, two-pixel pictures, rejected sizes and the weight tables. Resample works in place,
 * so the tests build or copy a fresh bitmap before each call and then read pixels, size and format
 * back. Tests looping over kAllFilters hold for nearest and smoothing kernels alike, so their
 * tolerances fit the loosest one. The last two tests go below Resample, to ResampleWindow,
 * KernelFor and BuildAxisWeights.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/raster_image.h"
#include "document/resample.h"

namespace zz {
namespace {

// Listed by hand: a filter added to the enum is not tested by the loops below until it is added
// here too.
constexpr TResampleFilter kAllFilters[] = {
    rfNone,      rfTriangle,   rfHermite,   rfBell,     rfBSpline,           rfLanczos3,  rfMitchell,
    rfNearest,   rfLinear,     rfFastLinear, rfBilinear, rfBicubic,          rfProjectBW, rfProjectWB,
    rfWICNearestNeighbor, rfWICLinear, rfWICCubic, rfWICFant, rfWICCubicHQ};

struct Size {
  int w, h;
};
// Against the 23 x 11 source these enlarge both axes, shrink both, collapse to one pixel, and mix
// growth on one axis with reduction on the other.
constexpr Size kSizes[] = {{31, 17}, {8, 8}, {1, 1}, {64, 3}, {5, 40}};

TEST(RasterResample, ConstantPictureStaysConstantForEveryKernel) {
  for (TResampleFilter f : kAllFilters)
    for (const Size& to : kSizes) {
      // The three channels differ, so swapped channels would fail as well as a rounding drift.
      TIEBitmap b(23, 11, ie24RGB, double(0x4080C0));
      b.AlphaChannel()->Fill(77);
      b.Resample(to.w, to.h, f);
      ASSERT_EQ(b.Width(), to.w);
      ASSERT_EQ(b.Height(), to.h);
      ASSERT_TRUE(b.HasAlphaChannel());
      for (int y = 0; y < to.h; ++y)
        for (int x = 0; x < to.w; ++x) {
          ASSERT_EQ(b.GetPixelRGB(x, y), (TRGB{0x40, 0x80, 0xC0})) << "filter " << int(f) << " at " << x << "," << y;
          ASSERT_EQ(b.GetAlpha(x, y), 77);
        }
    }
}

// Horizontal ramp 0..255 over the width, in every channel of ie8g.
void Ramp(TIEBitmap& b, int w, int h) {
  // Needs w of at least 2, since the step divides by w - 1. The division truncates: with w = 100,
  // x = 50 gives 12750 / 99 = 128.
  b.Allocate(w, h, ie8g);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.GetScanline(y)[x] = static_cast<uint8_t>(x * 255 / (w - 1));
}

TEST(RasterResample, SmoothRampStaysMonotoneInsideAndRoughlyLinear) {
  for (TResampleFilter f : kAllFilters)
    for (int newW : {17, 50, 300}) {
      TIEBitmap b;
      Ramp(b, 100, 3);
      b.Resample(newW, 5, f);
      ASSERT_EQ(b.PixelFormat(), ie8g);
      const uint8_t* r = b.GetScanline(2);
      // Kernels with negative lobes may ring at the clamped edges; the inside must rise.
      for (int x = 4; x + 4 < newW; ++x) EXPECT_LE(r[x - 1], r[x]) << "filter " << int(f) << " w " << newW << " x " << x;
      for (int x = 0; x < newW; ++x) {
        // Pixel centres sit at half positions, hence the two 0.5 terms. For newW = 50, x = 0 maps
        // to 0.5 * 2 - 0.5 = 0.5, midway between source pixels 0 and 1.
        const double expect = (x + 0.5) * 100.0 / newW - 0.5;  // source position of the sample
        // Positions beyond the outer centres clamp to the edge pixel. One source pixel is about
        // 2.6 grey levels, so a tolerance of 9 allows roughly 3.5 pixels of kernel blur or
        // nearest-pick offset.
        EXPECT_NEAR(r[x], std::clamp(expect, 0.0, 99.0) * 255 / 99, 9) << "filter " << int(f) << " x " << x;
      }
    }
}

TEST(RasterResample, ReductionAveragesInsteadOfSkipping) {
  // A fine 1-pixel checker reduced by 4 must become mid grey with every kernel
  // that filters; only the nearest pick keeps one of the two values.
  for (TResampleFilter f : kAllFilters) {
    TIEBitmap b(64, 64, ie8g);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) b.GetScanline(y)[x] = ((x + y) & 1) ? 255 : 0;
    b.Resample(16, 16, f);
    // A pixel from the middle of the result, so that edge handling cannot influence the value.
    const int v = b.GetScanline(8)[8];
    if (KernelFor(f).Nearest)
      EXPECT_TRUE(v == 0 || v == 255) << int(f);
    else
      EXPECT_NEAR(v, 128, 12) << "filter " << int(f);
  }
}

TEST(RasterResample, EnlargementByNearestRepeatsPixels) {
  TIEBitmap b(2, 1, ie24RGB);
  b.SetPixelRGB(0, 0, TRGB{1, 2, 3});
  b.SetPixelRGB(1, 0, TRGB{9, 8, 7});
  // Three output pixels fall on each source pixel, and both output rows come from the single
  // source row.
  b.Resample(6, 2, rfNearest);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(b.GetPixelRGB(x, 1), x < 3 ? (TRGB{1, 2, 3}) : (TRGB{9, 8, 7}));
}

TEST(RasterResample, TriangleEnlargementInterpolatesBetweenCentres) {
  TIEBitmap b(2, 1, ie8g);
  b.GetScanline(0)[0] = 0;
  b.GetScanline(0)[1] = 200;
  b.Resample(4, 1, rfTriangle);
  const uint8_t* r = b.GetScanline(0);
  // Output centres map to source -0.25, 0.25, 0.75, 1.25.
  EXPECT_EQ(r[0], 0);
  // Position 0.25 weighs the two pixels 0.75 and 0.25: 0 * 0.75 + 200 * 0.25 = 50. The outer
  // positions -0.25 and 1.25 have one neighbour inside the picture and take its value unchanged.
  EXPECT_EQ(r[1], 50);
  EXPECT_EQ(r[2], 150);
  EXPECT_EQ(r[3], 200);
}

TEST(RasterResample, OtherFormatsBecomeEightOrTwentyFourBit) {
  struct Case {
    TIEPixelFormat from, to;
  } cases[] = {{ie1g, ie8g},    {ie16g, ie8g},   {ie32f, ie8g},    {ie8p, ie24RGB},
               {ie48RGB, ie24RGB}, {ieCIELab, ie24RGB}, {ie32RGB, ie32RGB}, {ieCMYK, ieCMYK}};
  for (const Case& c : cases) {
    TIEBitmap b(10, 10, c.from);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) b.SetPixelRGB(x, y, TRGB{255, 255, 255});
    // White must come back as exactly 255, although this kernel has negative weights and some
    // formats are converted on the way.
    b.Resample(5, 7, rfLanczos3);
    EXPECT_EQ(b.PixelFormat(), c.to) << int(c.from);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.GetPixelRGB(2, 3), (TRGB{255, 255, 255})) << int(c.from);
  }
}

TEST(RasterResample, InvalidSizesLeaveTheBitmapAlone) {
  TIEBitmap b(4, 4, ie24RGB, double(clRed));
  b.SetModified(false);
  // Zero, negative and oversized sides are refused; the last entry equals the current size, which
  // must also count as no change.
  for (const Size& s : {Size{0, 4}, Size{4, -1}, Size{kMaxBitmapSide + 1, 1}, Size{4, 4}}) {
    b.Resample(s.w, s.h, rfLanczos3);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 4);
  }
  EXPECT_FALSE(b.Modified());
  TIEBitmap empty;
  empty.Resample(3, 3, rfBilinear);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(RasterResample, WindowMatchesTheFullResult) {
  // The renderer scales only the visible part; it must equal the same part of
  // a full resample, also across the multi-threaded split.
  TIEBitmap src(300, 200, ie24RGB);
  // A fixed seed makes the noise repeatable, and noise makes a window shifted by even one pixel
  // fail the comparison.
  uint32_t s = 7;
  for (int y = 0; y < 200; ++y)
    for (int64_t i = 0; i < 900; ++i) {
      s = s * 1103515245u + 12345u;
      src.GetScanline(y)[i] = static_cast<uint8_t>(s >> 23);
    }
  for (TResampleFilter f : {rfLanczos3, rfBilinear, rfMitchell}) {
    TIEBitmap full;
    full.Assign(src);
    full.Resample(700, 90, f);
    TIEBitmap win(50, 40, ie24RGB);
    // Scales the whole 300 x 200 source to a virtual 700 x 90 picture but produces just the 50 x
    // 40 part at (610, 33). The 150 bytes compared per row are 50 pixels of 3 bytes.
    ResampleWindow(src, 0, 0, 300, 200, 700, 90, 610, 33, win, f);
    for (int y = 0; y < 40; ++y)
      ASSERT_EQ(0, std::memcmp(win.GetScanline(y), full.GetScanline(33 + y) + 610 * 3, 150)) << "row " << y;
  }
}

TEST(RasterResample, WeightsSumToOneAndWidenOnReduction) {
  const TResampleKernel k = KernelFor(rfTriangle);
  const TAxisWeights up = BuildAxisWeights(k, 0, 10, 10, 20, 0, 20);
  const TAxisWeights down = BuildAxisWeights(k, 0, 40, 40, 10, 0, 10);
  for (const TAxisWeights* t : {&up, &down})
    for (size_t i = 0; i < t->First.size(); ++i) {
      // Weights are fixed-point integers. Their sum must be exact, not just close, or a flat area
      // would change brightness.
      int sum = 0;
      for (int j = 0; j < t->Count[i]; ++j) sum += t->Weights[i * t->Stride + j];
      EXPECT_EQ(sum, 1 << TAxisWeights::kWeightBits);
    }
  // Output 5 lies at source 2.25 when enlarging, so pixels 2 and 3 contribute. When reducing by 4
  // it lies at 21.5, and pixels 18 to 25 are within reach.
  EXPECT_LE(up.Count[5], 2);
  EXPECT_GE(down.Count[5], 7);  // triangle of half-width 4 source pixels
}

}  // namespace
}  // namespace zz
