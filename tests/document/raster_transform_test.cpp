/*
 * Checks rotation, flipping, canvas resizing and edge feathering on small pictures whose results
 * can be computed by hand. Numbered gives each pixel its own grey value and Num returns that value
 * for an original coordinate, so a test can tell where a pixel came from after a move. Alpha is
 * checked along with colour, because both must move together. The operations change the bitmap in
 * place, and several tests chain them, so later expectations depend on the earlier calls.
 */
#include <gtest/gtest.h>

#include "document/raster_image.h"

namespace zz {
namespace {

// TRGB lists blue first, so {0, 0, 255} is red.
constexpr TRGB kRed{0, 0, 255}, kBlue{255, 0, 0}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// 3 x 2 picture with a distinct colour per pixel (values 10 * (y * 3 + x) + 5).
void Numbered(TIEBitmap& b, TIEPixelFormat pf) {
  b.Allocate(3, 2, pf);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Gives 5, 45, 85 in the top row and 125, 165, 205 below, all within a byte. Equal channels
      // let the value survive in the grey formats too.
      const uint8_t v = static_cast<uint8_t>(40 * (y * 3 + x) + 5);
      b.SetPixelRGB(x, y, TRGB{v, v, v});
    }
}
// Must stay the same formula as in Numbered; x and y are positions in the unrotated 3 x 2 picture.
uint8_t Num(int x, int y) { return static_cast<uint8_t>(40 * (y * 3 + x) + 5); }

TEST(RasterTransform, QuarterTurnsAreExactInEveryByteFormat) {
  // Counter-clockwise on screen: the top-right pixel becomes the top-left one.
  for (TIEPixelFormat pf : {ie8g, ie16g, ie24RGB, ie32f, ie48RGB, ie32RGB}) {
    TIEBitmap b;
    Numbered(b, pf);
    b.SetAlpha(2, 0, 9);
    // Even with bicubic requested, a quarter turn must move pixels without blending. New pixel (x,
    // y) comes from old (2 - y, x): new (0, 0) holds old (2, 0), which is 85 and carries the alpha
    // of 9.
    b.Rotate(90, ierBicubic, clRed);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 3);
    EXPECT_EQ(b.PixelFormat(), pf);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(b.GetPixelRGB(x, y).g, Num(2 - y, x)) << int(pf);
    EXPECT_EQ(b.GetAlpha(0, 0), 9);
    b.Rotate(-90, ierNone, clRed);  // back
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixelRGB(x, y).g, Num(x, y)) << int(pf);
    b.Rotate(180, ierFast, clRed);
    EXPECT_EQ(b.GetPixelRGB(0, 0).g, Num(2, 1));
    // 540 is one full turn plus 180, so together with the half turn before it the picture is back
    // where it started.
    b.Rotate(540, ierFast, clRed);
    EXPECT_EQ(b.GetPixelRGB(0, 0).g, Num(0, 0));
  }
}

TEST(RasterTransform, QuarterTurnOfBits) {
  // A width of 10 does not fill whole bytes, so the marked pixel sits in a partly used byte at the
  // row's end.
  TIEBitmap b(10, 3, ie1g, 0.0);
  b.SetPixelRGB(9, 0, kWhite);
  b.Rotate(270, ierNone, clWhite);  // clockwise: top-right goes to bottom-right
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 10);
  EXPECT_EQ(b.GetPixelRGB(2, 9), kWhite);
  EXPECT_EQ(b.GetPixelRGB(0, 0), kBlack);
}

TEST(RasterTransform, ZeroAngleDoesNothing) {
  TIEBitmap b(3, 3, ie24RGB, double(clRed));
  // Cleared first, so that the flag can only be set by the two Rotate calls.
  b.SetModified(false);
  b.Rotate(0, ierBilinear, clBlue);
  b.Rotate(360, ierBilinear, clBlue);
  EXPECT_FALSE(b.Modified());
  EXPECT_EQ(b.Width(), 3);
}

TEST(RasterTransform, FreeAngleGrowsTheBoxAndFillsCorners) {
  for (TIEAntialiasMode m : {ierNone, ierFast, ierBilinear, ierBicubic}) {
    TIEBitmap b(40, 20, ie24RGB, double(clRed));
    b.Rotate(30, m, clBlue);
    // round(40 cos 30 + 20 sin 30) = round(44.64), round(40 sin 30 + 20 cos 30) = round(37.32)
    EXPECT_EQ(b.Width(), 45) << int(m);
    EXPECT_EQ(b.Height(), 37) << int(m);
    // An opaque background on a picture without alpha needs no transparency, so no alpha channel
    // may appear.
    EXPECT_FALSE(b.HasAlphaChannel());
    EXPECT_EQ(b.GetPixelRGB(0, 0), kBlue) << int(m);
    EXPECT_EQ(b.GetPixelRGB(44, 36), kBlue) << int(m);
    EXPECT_EQ(b.GetPixelRGB(22, 18), kRed) << int(m);
  }
}

TEST(RasterTransform, FreeAngleIsCounterClockwise) {
  // A marker at the right end of a wide bar moves up when turned by 45 degrees.
  TIEBitmap b(41, 5, ie8g, 0.0);
  for (int y = 0; y < 5; ++y)
    for (int x = 36; x < 41; ++x) b.GetScanline(y)[x] = 255;
  b.Rotate(45, ierNone, clBlack);
  int sx = 0, sy = 0, n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetScanline(y)[x] > 128) {
        sx += x;
        sy += y;
        ++n;
      }
  // Stops the test here if no marker pixel was found, as the averages below divide by n.
  ASSERT_GT(n, 0);
  EXPECT_GT(sx / n, b.Width() / 2);   // still on the right
  // Rows count downwards, so a smaller average y means higher on screen.
  EXPECT_LT(sy / n, b.Height() / 2);  // and now above the centre
}

TEST(RasterTransform, AlphaRotatesAlongWithTransparentCorners) {
  // Two ways to get transparent corners: the picture already has alpha, or the background is
  // clNone. In the second case the picture itself stays opaque at 255 and the corners hold white.
  struct Case {
    bool withAlpha;
    TColor bg;
  } cases[] = {{true, clBlue}, {false, clNone}};
  for (const Case& c : cases) {
    TIEBitmap b(20, 20, ie24RGB, double(clRed));
    if (c.withAlpha) b.AlphaChannel()->Fill(200);
    b.Rotate(45, ierBilinear, c.bg);
    ASSERT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(b.GetAlpha(0, 0), 0);
    EXPECT_EQ(b.GetAlpha(b.Width() / 2, b.Height() / 2), c.withAlpha ? 200 : 255);
    EXPECT_EQ(b.GetPixelRGB(0, 0), c.bg == clNone ? kWhite : kBlue);
    // Edge pixels keep the picture's colour; only alpha fades.
    for (int x = 0; x < b.Width(); ++x) {
      // The middle row runs through the left and right tips of the turned square, where partly
      // covered pixels occur.
      const int y = b.Height() / 2;
      // Fully transparent pixels are skipped because they hold the background colour.
      if (b.GetAlpha(x, y) > 0) {
        EXPECT_EQ(b.GetPixelRGB(x, y), kRed) << x;
      }
    }
  }
}

TEST(RasterTransform, FlipMirrorsPictureAndAlpha) {
  for (TIEPixelFormat pf : {ie8g, ie16g, ie24RGB, ie48RGB, ie32RGB}) {
    TIEBitmap b;
    Numbered(b, pf);
    // The marked alpha starts at (0, 0), goes to (2, 0) with the horizontal flip and on to (2, 1)
    // with the vertical one.
    b.SetAlpha(0, 0, 1);
    b.Flip(fdHorizontal);
    EXPECT_EQ(b.GetPixelRGB(0, 0).g, Num(2, 0)) << int(pf);
    EXPECT_EQ(b.GetPixelRGB(1, 1).g, Num(1, 1));
    EXPECT_EQ(b.GetAlpha(2, 0), 1);
    b.Flip(fdVertical);
    EXPECT_EQ(b.GetPixelRGB(0, 0).g, Num(2, 1)) << int(pf);
    EXPECT_EQ(b.GetAlpha(2, 1), 1);
  }
  // With 11 pixels in two bytes, merely reversing the bits of the row would land pixel 0 at
  // position 15, in the padding, instead of at 10.
  TIEBitmap bits(11, 1, ie1g, 0.0);
  bits.SetPixelRGB(0, 0, kWhite);
  bits.Flip(fdHorizontal);
  EXPECT_EQ(bits.GetPixelRGB(10, 0), kWhite);
  EXPECT_EQ(bits.GetPixelRGB(0, 0), kBlack);
}

TEST(RasterTransform, ResizeAlignsAndFillsTheNewArea) {
  // dx and dy are where the old 2 x 2 picture lands in the 6 x 5 one. Centring gives (6 - 2) / 2 =
  // 2 across and (5 - 2) / 2 = 1 down, rounded towards zero.
  struct Case {
    TIEHAlign h;
    TIEVAlign v;
    int dx, dy;
  } cases[] = {{iehLeft, ievTop, 0, 0}, {iehCenter, ievCenter, 2, 1}, {iehRight, ievBottom, 4, 3}};
  for (const Case& c : cases) {
    TIEBitmap b(2, 2, ie24RGB, double(clRed));
    b.Resize(6, 5, double(clGreen), 40, c.h, c.v);
    ASSERT_EQ(b.Width(), 6);
    ASSERT_EQ(b.Height(), 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool old = x >= c.dx && x < c.dx + 2 && y >= c.dy && y < c.dy + 2;
        ASSERT_EQ(b.GetPixelRGB(x, y), old ? kRed : (TRGB{0, 0x80, 0})) << x << "," << y;
        ASSERT_EQ(b.GetAlpha(x, y), old ? 255 : 40);
      }
  }
  // Centred cropping drops (6 - 2) / 2 = 2 pixels on the left and top, so the blue pixel moves
  // from (3, 3) to (1, 1). Nothing is added and the fill alpha is 255, so no alpha channel
  // appears.
  TIEBitmap crop(6, 6, ie24RGB, double(clRed));
  crop.SetPixelRGB(3, 3, kBlue);
  crop.Resize(2, 2, double(clWhite), 255, iehCenter, ievCenter);
  EXPECT_EQ(crop.GetPixelRGB(1, 1), kBlue);
  EXPECT_FALSE(crop.HasAlphaChannel());
}

TEST(RasterTransform, FeatherRampsAlphaTowardsEdges) {
  TIEBitmap b(20, 20, ie24RGB, double(clRed));
  // The divisor is the depth plus one, so the ramp reaches full alpha just past the feathered
  // band: 63.75, 127.5 and 191.25 round to 64, 128 and 191.
  b.FeatherAlphaEdges(3);
  ASSERT_TRUE(b.HasAlphaChannel());
  // d = 1, 2, 3 pixels from the border: alpha 255 * d / 4; inside untouched.
  EXPECT_EQ(b.GetAlpha(0, 10), 64);
  EXPECT_EQ(b.GetAlpha(1, 10), 128);
  EXPECT_EQ(b.GetAlpha(2, 10), 191);
  EXPECT_EQ(b.GetAlpha(3, 10), 255);
  EXPECT_EQ(b.GetAlpha(10, 10), 255);
  // A transparent hole softens its surroundings too.
  TIEBitmap h(21, 21, ie24RGB, double(clRed));
  h.SetAlpha(10, 10, 0);
  // With depth 2 the direct neighbour of the hole gets 255 * 1 / 3 = 85, and three pixels away
  // alpha is full again. The hole is 10 pixels from the border, so the outer ramp does not reach
  // it.
  h.FeatherAlphaEdges(2);
  EXPECT_EQ(h.GetAlpha(10, 10), 0);
  EXPECT_EQ(h.GetAlpha(11, 10), 85);
  EXPECT_EQ(h.GetAlpha(13, 10), 255);
  // Depth below 1 does nothing.
  TIEBitmap n(4, 4, ie24RGB, double(clRed));
  n.FeatherAlphaEdges(0);
  EXPECT_FALSE(n.HasAlphaChannel());
}

}  // namespace
}  // namespace zz
