/*
 * Exercises drawing one bitmap onto another: clipping, scaling, alpha and opacity, the blend
 * modes, merging with a destination that has alpha, and copying to a raw 32-bit canvas. Most tests
 * go through Draw, which fills in the long argument list of RenderToTIEBitmap with defaults. Blend
 * formulas are checked twice, directly through BlendPixel and through the renderer, so that both
 * paths agree. Expected values follow the B, G, R order of TRGB.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/blend.h"
#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/raster_image.h"

namespace zz {
namespace {

constexpr TRGB kRed{0, 0, 255}, kWhite{255, 255, 255}, kBlue{255, 0, 0};

// Draws Src 1:1 (or scaled) onto Dst with the common defaults.
void Draw(const TIEBitmap& src, TIEBitmap& dst, int x, int y, int w, int h, int transparency = 255,
          double opacity = 1.0, TIERenderOperation op = ielNormal, bool alpha = true,
          TResampleFilter filter = rfNone, const TRect* upd = nullptr) {
  // The two nulls are the column and row lookup tables; without them the mapping follows from the
  // rectangles. The whole source is used, so w and h equal to its size mean a 1:1 copy.
  src.RenderToTIEBitmap(dst, nullptr, nullptr, upd, x, y, w, h, 0, 0, src.Width(), src.Height(), alpha, true,
                        transparency, filter, op, opacity);
}

TEST(RasterRender, DestinationMustBeTwentyFourBit) {
  TIEBitmap src(2, 2, ie24RGB, double(clRed)), dst(4, 4, ie8g, 0.0);
  // Caught by hand instead of with EXPECT_THROW because the message text is compared as well; FAIL
  // covers the case where nothing is thrown.
  try {
    Draw(src, dst, 0, 0, 2, 2);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Dest bitmap must be ie24RGB");
  }
}

TEST(RasterRender, DegenerateRectanglesDrawNothing) {
  TIEBitmap src(4, 4, ie24RGB, double(clRed));
  struct Case {
    // In order: no destination width, no destination height, no source width, a negative source
    // height, then a source origin on the right edge and one below the bottom. Each must return
    // without touching the white destination.
    int dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc;
  } cases[] = {{0, 4, 0, 0, 4, 4}, {4, 0, 0, 0, 4, 4}, {4, 4, 0, 0, 0, 4},
               {4, 4, 0, 0, 4, -1}, {4, 4, 4, 0, 4, 4}, {4, 4, 0, 9, 4, 4}};
  for (const Case& c : cases) {
    TIEBitmap dst(4, 4, ie24RGB, double(clWhite));
    src.RenderToTIEBitmap(dst, nullptr, nullptr, nullptr, 0, 0, c.dxDst, c.dyDst, c.xSrc, c.ySrc, c.dxSrc, c.dySrc,
                          true, true, 255, rfNone, ielNormal, 1.0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(dst.GetPixelRGB(x, y), kWhite);
  }
}

TEST(RasterRender, OpaqueCopyIsPlacedAndClipped) {
  TIEBitmap src(3, 3, ie24RGB, double(clRed));
  src.SetPixelRGB(0, 0, kBlue);
  TIEBitmap dst(5, 4, ie24RGB, double(clWhite));
  const TRect upd = Rect(0, 0, 5, 3);  // bottom row excluded
  // The 3 x 3 source at (3, 1) sticks out past the right edge, so columns 3 and 4 remain. The
  // update rectangle's bottom edge is exclusive, which leaves rows 1 and 2.
  Draw(src, dst, 3, 1, 3, 3, 255, 1.0, ielNormal, true, rfNone, &upd);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      TRGB expect = kWhite;
      if (x >= 3 && y >= 1 && y < 3) expect = (x == 3 && y == 1) ? kBlue : kRed;
      EXPECT_EQ(dst.GetPixelRGB(x, y), expect) << x << "," << y;
    }
}

TEST(RasterRender, NearestScalingAndLookupTables) {
  TIEBitmap src(2, 1, ie24RGB);
  src.SetPixelRGB(0, 0, kRed);
  src.SetPixelRGB(1, 0, kBlue);
  TIEBitmap dst(4, 2, ie24RGB, double(clWhite));
  // Two source columns stretched over four: columns 0 and 1 take the red one, 2 and 3 the blue
  // one.
  Draw(src, dst, 0, 0, 4, 2);
  EXPECT_EQ(dst.GetPixelRGB(1, 1), kRed);
  EXPECT_EQ(dst.GetPixelRGB(2, 0), kBlue);

  const int32_t xl[4] = {1, 1, 0, 7}, yl[2] = {0, 0};  // 7 clamps to the last column
  TIEBitmap d2(4, 2, ie24RGB, double(clWhite));
  // With tables given, the pixels come straight from the listed columns and rows, so the colours
  // stay pure although rfLanczos3 is requested.
  src.RenderToTIEBitmap(d2, xl, yl, nullptr, 0, 0, 4, 2, 0, 0, 2, 1, true, true, 255, rfLanczos3, ielNormal, 1.0);
  EXPECT_EQ(d2.GetPixelRGB(0, 1), kBlue);
  EXPECT_EQ(d2.GetPixelRGB(2, 0), kRed);
  EXPECT_EQ(d2.GetPixelRGB(3, 0), kBlue);
}

TEST(RasterRender, TransparencyAndOpacityScaleTheAlpha) {
  struct Case {
    int alpha, transparency;
    double opacity;
    bool enableAlpha;
    uint8_t green;  // red drawn over white: G = B = 255 - opacity
  } cases[] = {
      {255, 128, 1.0, true, 127},   // min(255, 128) / 255
      {100, 255, 0.5, true, 205},   // 100 / 255 * 0.5 -> 50
      {100, 255, 0.5, false, 127},  // alpha ignored: 0.5 -> 128 (rounded half to even)
      {0, 255, 1.0, true, 255},     // fully transparent
      {200, 100, 1.0, true, 155},   // capped by Transparency
  };
  for (const Case& c : cases) {
    TIEBitmap src(1, 1, ie24RGB, double(clRed));
    src.SetAlpha(0, 0, static_cast<uint8_t>(c.alpha));
    TIEBitmap dst(1, 1, ie24RGB, double(clWhite));
    Draw(src, dst, 0, 0, 1, 1, c.transparency, c.opacity, ielNormal, c.enableAlpha);
    // Red and white share R = 255, so the mix shows in G and B alone. With alpha 200 capped to
    // 100, they keep 255 - 100 = 155.
    EXPECT_EQ(dst.GetPixelRGB(0, 0), (TRGB{c.green, c.green, 255})) << c.alpha << " " << c.transparency;
  }
}

TEST(RasterRender, FilteredScalingMatchesResample) {
  TIEBitmap src(8, 6, ie24RGB);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) src.SetPixelRGB(x, y, TRGB{uint8_t(x * 30), uint8_t(y * 40), uint8_t(x * y)});
  TIEBitmap ref;
  ref.Assign(src);
  // The reference scales the whole picture first, so the clipped drawing below can be compared
  // with it pixel by pixel.
  ref.Resample(20, 13, rfBilinear);
  TIEBitmap dst(30, 20, ie24RGB, double(clWhite));
  const TRect upd = Rect(7, 4, 30, 20);
  Draw(src, dst, 2, 1, 20, 13, 255, 1.0, ielNormal, true, rfBilinear, &upd);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      // The box spans (2, 1) to (22, 14) and the update rectangle starts at (7, 4). Clipping must
      // not shift the sampling: filter positions follow the full box, hence the offsets 2 and 1
      // into the reference.
      const bool inside = x >= 7 && y >= 4 && x < 22 && y < 14;
      ASSERT_EQ(dst.GetPixelRGB(x, y), inside ? ref.GetPixelRGB(x - 2, y - 1) : kWhite) << x << "," << y;
    }
}

TEST(RasterRender, OtherSourceFormatsAreConverted) {
  TIEBitmap src(2, 2, ie8g, 100.0);
  TIEBitmap dst(2, 2, ie24RGB, double(clWhite));
  Draw(src, dst, 0, 0, 2, 2);
  EXPECT_EQ(dst.GetPixelRGB(1, 1), (TRGB{100, 100, 100}));
}

TEST(RasterRender, BlendFormulas) {
  struct Case {
    TIERenderOperation op;
    // s is the upper colour being drawn and d the lower one already there. Multiply gives 128 *
    // 200 / 255 = 100.4, so 100; average gives (50 + 201) / 2 = 125.5, cut to 125.
    uint8_t s, d, expect;
  } cases[] = {
      {ielNormal, 10, 200, 10},         {ielAdd, 100, 200, 255},        {ielSub, 50, 200, 150},
      {ielMul, 128, 200, 100},          {ielScreen, 128, 200, 228},     {ielDifference, 50, 200, 150},
      {ielMAX, 50, 200, 200},           {ielMIN, 50, 200, 50},          {ielAverage, 50, 201, 125},
      {ielXOR, 0x0F, 0xFF, 0xF0},       {ielLinearBurn, 100, 100, 0},   {ielOverlay, 255, 100, 200},
      {ielHardLight, 255, 100, 255},    {ielColorDodge, 255, 1, 255},   {ielColorBurn, 0, 200, 0},
      {ielExclusion, 255, 255, 0},      {ielGrainMerge, 128, 77, 77},   {ielGrainExtract, 0, 77, 205},
      {ielDivide, 255, 255, 255},       {ielHardMix, 100, 155, 255},    {ielSubtractive, 50, 200, 0},
      {ielNegation, 200, 200, 110},     {ielPinLight, 0, 200, 0},       {ielLinearLight, 128, 10, 11},
  };
  for (const Case& c : cases) {
    const TRGB r = BlendPixel(c.op, TRGB{c.s, c.s, c.s}, TRGB{c.d, c.d, c.d});
    EXPECT_EQ(r.g, c.expect) << "op " << int(c.op);
    // The renderer applies the same formula.
    TIEBitmap src(1, 1, ie24RGB), dst(1, 1, ie24RGB);
    src.SetPixelRGB(0, 0, TRGB{c.s, c.s, c.s});
    dst.SetPixelRGB(0, 0, TRGB{c.d, c.d, c.d});
    // Full opacity with no transparency makes the result the bare blend value, so it can be
    // compared with the same expected number.
    Draw(src, dst, 0, 0, 1, 1, 255, 1.0, c.op);
    EXPECT_EQ(dst.GetPixelRGB(0, 0).r, c.expect) << "op " << int(c.op);
  }
}

TEST(RasterRender, NonSeparableModes) {
  const TRGB red{0, 0, 255}, grey{128, 128, 128};
  // Luminosity keeps the lower hue and takes the upper luminance: a grey
  // upper over red gives a grey-luminance red-ish colour brighter than red.
  const TRGB lum = BlendPixel(ielLuminosity, grey, red);
  EXPECT_GT(lum.r, lum.g);
  EXPECT_EQ(BlendPixel(ielColor, red, red), red);
  EXPECT_EQ(BlendPixel(ielHue, grey, grey), grey);
  const TRGB sat = BlendPixel(ielSaturation, grey, red);  // no saturation: grey of red's luminance
  EXPECT_EQ(sat.r, sat.g);
  EXPECT_EQ(sat.g, sat.b);
  // This mode picks one of the two colours as a whole instead of mixing channels: white wins over
  // red, and red over black.
  EXPECT_EQ(BlendPixel(ielLighterColor, kWhite, red), kWhite);
  EXPECT_EQ(BlendPixel(ielLighterColor, TRGB{}, red), red);
}

TEST(RasterRender, EveryModeIsTheLowerColourAtZeroOpacityAndDefined) {
  for (int op = 0; op < kRenderOperationCount; ++op) {
    // Normal mode has no row function and returns null, so a caller has to handle it apart from
    // the others. Each other mode must have one, including any added later below the count.
    EXPECT_EQ(BlendColorRowFor(TIERenderOperation(op)) == nullptr, op == ielNormal) << op;
    TIEBitmap src(1, 1, ie24RGB, double(0x336699)), dst(1, 1, ie24RGB, double(0x996633));
    // At opacity 0 the blend result has no weight, so each mode must leave the lower colour
    // exactly as it was.
    Draw(src, dst, 0, 0, 1, 1, 255, 0.0, TIERenderOperation(op));
    EXPECT_EQ(dst.GetPixelRGB(0, 0), TColor2TRGB(0x996633)) << op;
  }
}

TEST(RasterRender, MixRowRoundsExactly) {
  for (int a = 0; a < 256; ++a)
    for (int s = 0; s < 256; s += 5) {
      const uint8_t src[3] = {uint8_t(s), 0, 255};
      uint8_t dst[3] = {200, 255, 0};
      const uint8_t alpha[1] = {uint8_t(a)};
      MixRow(src, dst, alpha, 1);
      // Exact division by 255, rounded to nearest: for s = 0 and a = 128, 200 * 127 / 255 = 99.6
      // gives 100. Replacing the division with a plain shift by 8 would fail here.
      ASSERT_EQ(dst[0], int(std::floor((s * a + 200.0 * (255 - a)) / 255 + 0.5))) << a << " " << s;
      ASSERT_EQ(dst[1], int(std::floor(255.0 * (255 - a) / 255 + 0.5)));
    }
}

TEST(RasterRender, MergeWithAlphaComposesAlphaAndColour) {
  // Red at Transparency 128 over opaque white: aU = 128/255, aR = 1.
  TIEBitmap src(2, 2, ie24RGB, double(clRed));
  TIEBitmap dst(3, 3, ie24RGB, double(clWhite));
  // The destination has no channel yet, and merging creates one. Over an opaque pixel the alpha
  // stays 255 and just the colour is mixed.
  src.MergeWithAlpha(dst, 1, 1, 2, 2, 128, rfNone, ielNormal, false);
  ASSERT_TRUE(dst.HasAlphaChannel());
  EXPECT_EQ(dst.GetAlpha(2, 2), 255);
  EXPECT_EQ(dst.GetPixelRGB(2, 2), (TRGB{127, 127, 255}));
  EXPECT_EQ(dst.GetPixelRGB(0, 0), kWhite);

  // Over a transparent destination the source keeps its colour; alpha = aU.
  TIEBitmap clear(2, 2, ie24RGB, double(clNone));
  TIEBitmap half(2, 2, ie24RGB, double(clBlue));
  half.AlphaChannel()->Fill(100);
  half.MergeWithAlpha(clear, 0, 0, 2, 2, 255, rfNone, ielNormal, false, 0.5);
  EXPECT_EQ(clear.GetPixelRGB(1, 0), kBlue);
  EXPECT_EQ(clear.GetAlpha(1, 0), 50);  // round(100 / 255 * 0.5 * 255)

  // Half over half: aR = 0.5 + 0.5 * 0.5.
  TIEBitmap lower(1, 1, ie24RGB, double(clWhite), 128);
  TIEBitmap upper(1, 1, ie24RGB, double(clBlack));
  upper.MergeWithAlpha(lower, 0, 0, 1, 1, 128, rfNone, ielNormal, false);
  // Both alphas are about 0.502, so aR is about 0.752 and the stored alpha 192.
  const double aU = 128 / 255.0, aL = 128 / 255.0, aR = aU + (1 - aU) * aL;
  EXPECT_EQ(lower.GetAlpha(0, 0), int(std::nearbyint(aR * 255)));
  // The upper colour is black, so only white's share counts, 255 * aL * (1 - aU). Dividing by aR
  // is needed because the colour is stored without alpha multiplied in; the result is 85.
  EXPECT_EQ(lower.GetPixelRGB(0, 0).r, int(std::nearbyint(255 * aL * (1 - aU) / aR)));
}

TEST(RasterRender, MergeWithAlphaResamplesIntoTheBox) {
  TIEBitmap src(2, 2, ie24RGB, double(clRed));
  TIEBitmap dst(8, 8, ie8g, 0.0);  // converted to ie24RGB
  // The box covers 2 to 5 in both directions, so (5, 5) is its last pixel, while (6, 6) and (1, 1)
  // lie just outside and must stay black.
  src.MergeWithAlpha(dst, 2, 2, 4, 4, 255, rfBilinear, ielNormal, true);
  EXPECT_EQ(dst.PixelFormat(), ie24RGB);
  EXPECT_EQ(dst.GetPixelRGB(5, 5), kRed);
  EXPECT_EQ(dst.GetPixelRGB(6, 6), (TRGB{0, 0, 0}));
  EXPECT_EQ(dst.GetPixelRGB(1, 1), (TRGB{0, 0, 0}));
}

TEST(RasterRender, DrawToCanvasCopiesClippedWithOpaqueAlphaByte) {
  TIEBitmap src(3, 2, ie24RGB);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixelRGB(x, y, TRGB{uint8_t(x), uint8_t(y), 9});
  const int w = 4, h = 3;
  // Four pixels take 16 bytes, so each canvas row ends with 4 bytes of padding that must keep the
  // 0x11 filler.
  const int64_t stride = 20;
  std::vector<uint8_t> buf(stride * h, 0x11);
  // At y = -1 source row 0 falls above the canvas, and at x = 2 the third column falls off the
  // right edge.
  src.DrawToCanvas(buf.data(), stride, w, h, 2, -1);
  // Only source row 1, columns 0..1 land at (2, 0), (3, 0).
  EXPECT_EQ(buf[2 * 4 + 0], 0);
  EXPECT_EQ(buf[2 * 4 + 1], 1);
  EXPECT_EQ(buf[2 * 4 + 2], 9);
  EXPECT_EQ(buf[2 * 4 + 3], 0xFF);
  EXPECT_EQ(buf[3 * 4 + 0], 1);
  EXPECT_EQ(buf[0], 0x11);
  EXPECT_EQ(buf[16], 0x11);  // row padding untouched
  // Column 2 of canvas row 1, just below the drawn pixels: the source has no row left for it, so
  // the filler stays.
  EXPECT_EQ(buf[stride + 2 * 4], 0x11);

  TIEBitmap grey(1, 1, ie8g, 77.0);
  uint8_t px[4] = {};
  // An 8-bit source is expanded on the way, with the grey value repeated in the colour bytes and
  // the fourth byte set to 0xFF.
  grey.DrawToCanvas(px, 4, 1, 1, 0, 0);
  EXPECT_EQ(px[0], 77);
  EXPECT_EQ(px[2], 77);
  EXPECT_EQ(px[3], 0xFF);
}

}  // namespace
}  // namespace zz
