/*
 * Exercises the bitmap class on its own: allocation and fills, row layout, the separate alpha
 * channel, resizing, copying, format conversion, change notification and content swapping. Alpha
 * lives in a second 8-bit bitmap that is created on demand, so several tests check when it
 * appears, disappears or follows its parent. Pixels are mostly read through GetPixelRGB, which
 * gives B, G, R whatever the format; raw scanlines are used where the exact layout or more than 8
 * bits matters. The colour resolver is global state, and the test that installs one has to remove
 * it again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/raster_image.h"

namespace zz {
namespace {

// The pairwise conversion test runs each entry against each other one, so a format left out here
// is not covered there.
constexpr TIEPixelFormat kAllFormats[] = {ie1g, ie8p,    ie8g,     ie16g,   ie24RGB,
                                          ie32f, ieCMYK, ie48RGB, ieCIELab, ie32RGB};

// Carries one value, so a test can tell a clone from a shared pointer: the address must differ
// while the value stays equal.
struct TParamsStub : TIEBitmapParams {
  int value = 0;
  std::unique_ptr<TIEBitmapParams> Clone() const override {
    auto p = std::make_unique<TParamsStub>();
    p->value = value;
    return p;
  }
};

TEST(RasterImage, EmptyOnConstruction) {
  TIEBitmap b;
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_EQ(b.PixelFormat(), ieNull);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_FALSE(b.Modified());
  EXPECT_FALSE(b.ModifiedUpdateLayer());
}

TEST(RasterImage, RowLengthIsPaddedTo32Bits) {
  struct Case {
    TIEPixelFormat pf;
    int w;
    int64_t rowLen;
  } cases[] = {{ie1g, 1, 4},   {ie1g, 33, 8},     {ie8g, 5, 8},     {ie16g, 3, 8},
               {ie24RGB, 5, 16}, {ie24RGB, 4, 12}, {ie48RGB, 1, 8}, {ie32RGB, 3, 12}};
  for (const Case& c : cases) {
    // Rows take whole 32-bit words. Five 24-bit pixels need 120 bits, which is four words or 16
    // bytes; 33 one-bit pixels need two words or 8 bytes.
    TIEBitmap b(c.w, 2, c.pf);
    EXPECT_EQ(b.RowLen(), c.rowLen) << int(c.pf) << " w=" << c.w;
    EXPECT_EQ(b.BitCount(), BitCountOf(c.pf));
    EXPECT_EQ(b.ChannelCount(), ChannelCountOf(c.pf));
    // A positive step of one row length means the rows lie top-down in memory, padding included.
    EXPECT_EQ(b.GetScanline(1) - b.GetScanline(0), c.rowLen);
  }
}

TEST(RasterImage, AllocateClNoneMakesTransparentWhite) {
  TIEBitmap b;
  // clNone overrides the alpha argument of 255: the colour becomes white and a channel filled with
  // 0 is created.
  ASSERT_TRUE(b.Allocate(10, 10, ie24RGB, clNone, 255));
  EXPECT_EQ(b.GetPixelRGB(3, 4), (TRGB{255, 255, 255}));
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetAlpha(0, 0), 0);
  EXPECT_EQ(b.GetAlpha(9, 9), 0);
}

TEST(RasterImage, AllocateUnfilledWithAlphaBelow255) {
  TIEBitmap b;
  // A fill value of -1 leaves the pixels unfilled. The alpha of 128 is enough by itself to create
  // the channel.
  ASSERT_TRUE(b.Allocate(10, 10, ie24RGB, -1, 128));
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetAlpha(5, 5), 128);
  EXPECT_EQ(b.AlphaChannelOrNull()->Width(), 10);
}

TEST(RasterImage, ReallocateSameSizeKeepsPixelsAndMarksChanged) {
  TIEBitmap b(4, 3, ie24RGB, double(clRed));
  int calls = 0;
  b.fOnChanged = [&](TIEBitmap* s) {
    EXPECT_EQ(s, &b);
    ++calls;
  };
  // Clears the flags after construction, so that finding them set below can only come from the
  // second Allocate.
  b.SetModified(false);
  b.SetModifiedUpdateLayer(false);
  // Size and format match and no fill is asked for, so the red pixels survive, yet the call still
  // counts as one change.
  ASSERT_TRUE(b.Allocate(4, 3, ie24RGB, -1, 255));
  EXPECT_EQ(b.GetPixelRGB(2, 1), (TRGB{0, 0, 255}));
  EXPECT_TRUE(b.Modified());
  EXPECT_TRUE(b.ModifiedUpdateLayer());
  EXPECT_EQ(calls, 1);
}

TEST(RasterImage, ReallocateWithFillDropsAlphaChannel) {
  TIEBitmap b(4, 3, ie24RGB, double(clNone));
  ASSERT_TRUE(b.HasAlphaChannel());
  // Unlike the unfilled case, a fill colour with alpha 255 starts afresh and discards the old
  // channel, even though the size is the same.
  ASSERT_TRUE(b.Allocate(4, 3, ie24RGB, double(clBlue), 255));
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetPixelRGB(0, 0), (TRGB{255, 0, 0}));
}

TEST(RasterImage, StartUpBackgroundIsWhiteWithoutAlpha) {
  TIEBitmap b;
  // This overload takes no pixel format and gives 24-bit RGB.
  ASSERT_TRUE(b.Allocate(1024, 768, TColor(0xFFFFFF), 255));
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_TRUE(b.Full());
  EXPECT_EQ(b.GetPixelRGB(1023, 767), (TRGB{255, 255, 255}));
}

TEST(RasterImage, AllocationFailureLeavesEmptyBitmap) {
  // Covers negative sides, a side one over the limit, and sides that are too large together. 70000
  // x 70000 is 4.9 billion pixels, beyond 32 bits, so the size check must not be done in int.
  struct Case {
    int w, h;
  } cases[] = {{-1, 10}, {10, -5}, {kMaxBitmapSide + 1, 1}, {1, kMaxBitmapSide + 1},
               {kMaxBitmapSide, kMaxBitmapSide}, {INT32_MAX, INT32_MAX}, {70000, 70000}};
  for (const Case& c : cases) {
    // Starts from a valid 8 x 8 bitmap to show that a failed Allocate also discards the earlier
    // content instead of keeping it.
    TIEBitmap b(8, 8, ie24RGB, double(clWhite));
    EXPECT_FALSE(b.Allocate(c.w, c.h, ie24RGB, double(clWhite))) << c.w << "x" << c.h;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(b.Modified());
  }
}

TEST(RasterImage, FillPerFormat) {
  // The meaning of the fill value depends on the format. Grey formats take a sample: 77.9 is cut
  // to 77, 257 * 10 reads back as 10 in 8 bits, and 0.5 as 128. Colour formats take a TColor with
  // red in the lowest byte, so 0x102030 gives B 0x10, G 0x20, R 0x30.
  struct Case {
    TIEPixelFormat pf;
    double value;
    TRGB expect;
    bool full;
  } cases[] = {
      {ie1g, 1, {255, 255, 255}, true},         {ie1g, 0, {0, 0, 0}, false},
      {ie8g, 255, {255, 255, 255}, true},       {ie8g, 77.9, {77, 77, 77}, false},
      {ie16g, 65535, {255, 255, 255}, true},    {ie16g, 257 * 10, {10, 10, 10}, false},
      {ie32f, 0.5, {128, 128, 128}, false},     {ie24RGB, double(clRed), {0, 0, 255}, false},
      {ie24RGB, double(clWhite), {255, 255, 255}, true},
      {ie24RGB, double(0x102030), {0x10, 0x20, 0x30}, false},
      {ieCMYK, double(0x102030), {0x10, 0x20, 0x30}, false},
      {ie48RGB, double(0x102030), {0x10, 0x20, 0x30}, false},
      {ie32RGB, double(0x102030), {0x10, 0x20, 0x30}, false},
      {ie32RGB, double(clWhite), {255, 255, 255}, true},
  };
  for (const Case& c : cases) {
    // 37 pixels leave the last byte of a one-bit row partly used and add a padding byte to an
    // 8-bit row, so Full must judge the real pixels alone.
    TIEBitmap b(37, 3, c.pf);
    b.Fill(c.value);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 37; ++x) ASSERT_EQ(b.GetPixelRGB(x, y), c.expect) << int(c.pf) << " " << x << "," << y;
    EXPECT_EQ(b.Full(), c.full) << int(c.pf);
    EXPECT_FALSE(b.HasAlphaChannel());
  }
}

TEST(RasterImage, FillWithSystemColourGoesThroughTheResolver) {
  // The resolver is global and stays active for later bitmaps until it is replaced. This one
  // returns a recognisable colour for clBtnFace.
  SetColorResolver([](TColor c) { return c == clBtnFace ? TColor(0x112233) : TColor(0); });
  TIEBitmap b(3, 2, ie24RGB, double(clBtnFace));
  EXPECT_EQ(b.GetPixelRGB(2, 1), (TRGB{0x11, 0x22, 0x33}));
  // Restores the default, which the next fill relies on; without this, later tests would still see
  // the lambda's colours.
  SetColorResolver(nullptr);
  b.Fill(double(clBtnFace));
  EXPECT_EQ(b.GetPixelRGB(0, 0), TColor2TRGB(DefaultSystemColor(clBtnFace)));
}

TEST(RasterImage, FillDoesNotTouchAlpha) {
  TIEBitmap b(4, 4, ie24RGB, -1, 90);
  b.Fill(double(clBlack));
  EXPECT_EQ(b.GetAlpha(1, 1), 90);
}

TEST(RasterImage, HasAlphaChannelValidateDropsOpaqueChannel) {
  TIEBitmap b(5, 5, ie24RGB, double(clWhite));
  // Called for its side effect: it creates an opaque channel.
  b.AlphaChannel();
  EXPECT_TRUE(b.HasAlphaChannel(false));
  // Passing true also examines the channel and drops it if it is fully opaque, so the plain query
  // after it returns false as well. A single 254 is enough to keep the channel.
  EXPECT_FALSE(b.HasAlphaChannel(true));
  EXPECT_FALSE(b.HasAlphaChannel());
  b.SetAlpha(4, 4, 254);
  EXPECT_TRUE(b.HasAlphaChannel(true));
}

TEST(RasterImage, AlphaChannelOnRequestIsOpaqueAndSameSize) {
  TIEBitmap b(7, 3, ie24RGB, double(clWhite));
  TIEBitmap* a = b.AlphaChannel();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Width(), 7);
  EXPECT_EQ(a->Height(), 3);
  EXPECT_EQ(a->PixelFormat(), ie8g);
  EXPECT_TRUE(a->IsAlpha());
  EXPECT_TRUE(a->Full());
  // The last real pixel of the row; with 7 pixels in an 8-byte row, the byte after it is padding.
  EXPECT_EQ(a->GetScanline(2)[6], 255);
  // An alpha bitmap never gets a channel of its own.
  EXPECT_EQ(a->AlphaChannel(), nullptr);
  // An alpha bitmap reports 255 for its own alpha, and even clNone with alpha 10 does not give it
  // a channel.
  EXPECT_EQ(a->GetAlpha(0, 0), 255);
  a->Allocate(7, 3, ie8g, double(clNone), 10);
  EXPECT_FALSE(a->HasAlphaChannel());
}

TEST(RasterImage, GetAlphaWithoutChannelCreatesOpaqueOne) {
  TIEBitmap b(2, 2, ie24RGB, double(clWhite));
  // Reading has a side effect here: the missing channel is created, so HasAlphaChannel is true
  // afterwards.
  EXPECT_EQ(b.GetAlpha(1, 1), 255);
  EXPECT_TRUE(b.HasAlphaChannel());
  // Valid coordinates are 0 and 1 in this 2 x 2 bitmap; 2 is one past the end and must throw
  // rather than read the next row.
  EXPECT_THROW(b.GetAlpha(2, 0), EIEException);
  EXPECT_THROW(b.SetAlpha(0, -1, 3), EIEException);
  EXPECT_THROW(b.GetPixelRGB(-1, 0), EIEException);
}

TEST(RasterImage, RemoveAlphaChannelMergesWithTheShiftFormula) {
  TIEBitmap b(2, 1, ie24RGB, double(clRed));
  b.SetAlpha(0, 0, 128);
  b.SetAlpha(1, 0, 0);
  // Half-transparent red over white keeps R at 255, while B and G fall to 127, white's remaining
  // share. The pixel with alpha 0 becomes the pure background colour.
  b.RemoveAlphaChannel(true, clWhite);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetPixelRGB(0, 0), (TRGB{127, 127, 255}));  // B, G, R
  EXPECT_EQ(b.GetPixelRGB(1, 0), (TRGB{255, 255, 255}));

  TIEBitmap g(1, 1, ie8g, 0.0);
  g.SetAlpha(0, 0, 128);
  g.RemoveAlphaChannel(true, clWhite);
  EXPECT_EQ(g.GetScanline(0)[0], 127);

  TIEBitmap keep(1, 1, ie24RGB, double(clRed));
  keep.SetAlpha(0, 0, 0);
  // Without merging, the channel is just dropped, so a fully transparent pixel shows its stored
  // colour again.
  keep.RemoveAlphaChannel(false);
  EXPECT_EQ(keep.GetPixelRGB(0, 0), (TRGB{0, 0, 255}));
}

TEST(RasterImage, WidthAndHeightKeepTopLeft) {
  TIEBitmap b(100, 4, ie24RGB);
  // Each pixel encodes its own coordinates, so one that lands in the wrong place after a resize is
  // noticed.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 100; ++x) b.SetPixelRGB(x, y, TRGB{uint8_t(x), uint8_t(y), 7});
  b.SetAlpha(10, 1, 33);
  // The row length falls from 300 to 152 bytes, so rows have to be moved one by one; a single
  // block copy would shear the picture. The alpha channel must shrink along with it.
  b.SetWidth(50);
  EXPECT_EQ(b.Width(), 50);
  EXPECT_EQ(b.AlphaChannelOrNull()->Width(), 50);
  b.SetWidth(100);
  b.SetHeight(2);
  EXPECT_EQ(b.Height(), 2);
  // Just the 50 columns that survived the narrowing are compared; the columns added by widening
  // again are left unchecked.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(b.GetPixelRGB(x, y), (TRGB{uint8_t(x), uint8_t(y), 7}));
  EXPECT_EQ(b.GetAlpha(10, 1), 33);

  // Pixel 13 sits inside the second byte and width 14 ends within that byte, so resizing must keep
  // the bits of a partly used byte.
  TIEBitmap bits(20, 2, ie1g, 0.0);
  bits.SetPixelRGB(13, 1, TRGB{255, 255, 255});
  bits.SetWidth(14);
  bits.SetWidth(30);
  EXPECT_EQ(bits.GetPixelRGB(13, 1).r, 255);
  EXPECT_EQ(bits.GetPixelRGB(12, 1).r, 0);
}

TEST(RasterImage, AssignCopiesPixelsAlphaAndPaletteButNotParams) {
  TIEBitmap src(3, 2, ie8p, 5.0);
  // The pixels all hold index 5, so changing this one entry recolours the whole bitmap; the copy
  // shows the colour only if the palette came along.
  src.Palette()[5] = TRGB{1, 2, 3};
  src.SetAlpha(2, 1, 44);
  auto params = std::make_unique<TParamsStub>();
  params->value = 9;
  src.SetParams(std::move(params));

  // Starts with another size and format, so Assign has to replace the whole layout.
  TIEBitmap dst(1, 1, ie24RGB, 0.0);
  dst.Assign(src);
  EXPECT_EQ(dst.PixelFormat(), ie8p);
  EXPECT_EQ(dst.Width(), 3);
  EXPECT_EQ(dst.GetPixelRGB(1, 1), (TRGB{1, 2, 3}));
  EXPECT_EQ(dst.GetAlpha(2, 1), 44);
  EXPECT_EQ(dst.Params(), nullptr);
  EXPECT_TRUE(dst.Modified());

  TIEBitmap ex;
  // The flag asks for the params as well, which are cloned: equal value, different object. Plain
  // Assign above leaves them null.
  ex.AssignEx(src, true);
  ASSERT_NE(ex.Params(), nullptr);
  EXPECT_NE(ex.Params(), src.Params());
  EXPECT_EQ(static_cast<TParamsStub*>(ex.Params())->value, 9);
  src.SetAlpha(2, 1, 1);
  EXPECT_EQ(ex.GetAlpha(2, 1), 44);  // deep copy
}

// A picture that exercises every channel: colour ramps plus pure colours.
void PaintProbe(TIEBitmap& b) {
  // Order is B, G, R, so {0, 0, 255} is red. The target needs at least 8 columns; only row 0 is
  // written.
  const TRGB probe[] = {{0, 0, 0},       {255, 255, 255}, {0, 0, 255},   {0, 255, 0},
                        {255, 0, 0},     {10, 200, 90},   {128, 128, 128}, {33, 66, 99}};
  for (int i = 0; i < 8; ++i) b.SetPixelRGB(i, 0, probe[i]);
}

TEST(RasterImage, FormatConversionRoundTripsThroughTwentyFourBit) {
  // Max per-channel difference after 24 -> format -> 24 (−1: compare greys only).
  struct Case {
    TIEPixelFormat pf;
    // Used for the colour cases alone; the grey ones are compared with a fixed difference of 1.
    // The palette format gets the widest limit because its 256 entries can only approximate most
    // colours.
    int tolerance;
    bool grey;
  } cases[] = {{ie8g, 0, true},     {ie16g, 0, true},   {ie32f, 0, true}, {ieCMYK, 1, false},
               {ie48RGB, 0, false}, {ieCIELab, 8, false}, {ie32RGB, 0, false}, {ie8p, 30, false}};
  for (const Case& c : cases) {
    TIEBitmap ref(8, 1, ie24RGB);
    PaintProbe(ref);
    TIEBitmap b;
    b.Assign(ref);
    b.SetAlpha(3, 0, 77);
    b.SetPixelFormat(c.pf);
    EXPECT_EQ(b.PixelFormat(), c.pf);
    EXPECT_EQ(b.GetAlpha(3, 0), 77) << "alpha kept for " << int(c.pf);
    b.SetPixelFormat(ie24RGB);
    for (int x = 0; x < 8; ++x) {
      const TRGB r = ref.GetPixelRGB(x, 0), g = b.GetPixelRGB(x, 0);
      if (c.grey) {
        // The usual luma weights, rounded by adding 0.5: for {33, 66, 99}, 29.6 + 38.7 + 3.8 =
        // 72.1 gives 72.
        const int grey = int(0.299 * r.r + 0.587 * r.g + 0.114 * r.b + 0.5);
        EXPECT_NEAR(g.r, grey, 1) << int(c.pf) << " x=" << x;
        EXPECT_EQ(g.r, g.g);
        EXPECT_EQ(g.g, g.b);
      } else {
        EXPECT_NEAR(g.r, r.r, c.tolerance) << int(c.pf) << " x=" << x;
        EXPECT_NEAR(g.g, r.g, c.tolerance) << int(c.pf) << " x=" << x;
        EXPECT_NEAR(g.b, r.b, c.tolerance) << int(c.pf) << " x=" << x;
      }
    }
  }
}

TEST(RasterImage, ConversionBetweenEveryPairKeepsBlackAndWhite) {
  for (TIEPixelFormat from : kAllFormats)
    for (TIEPixelFormat to : kAllFormats) {
      // With 9 columns, the white pixel at x = 8 is the first one in the second byte of a one-bit
      // row, and the second row brings in the row step.
      TIEBitmap b(9, 2, from);
      // Grey and palette formats take a raw sample or index, the others a TColor, so black is
      // passed in the form each one expects.
      b.Fill(from == ie1g || from == ie8g || from == ie8p || from == ie16g || from == ie32f ? 0.0 : double(clBlack));
      b.SetPixelRGB(8, 1, TRGB{255, 255, 255});
      b.SetPixelFormat(to);
      ASSERT_EQ(b.PixelFormat(), to);
      ASSERT_EQ(b.Width(), 9);
      EXPECT_EQ(b.GetPixelRGB(0, 0), (TRGB{0, 0, 0})) << int(from) << "->" << int(to);
      EXPECT_EQ(b.GetPixelRGB(8, 1), (TRGB{255, 255, 255})) << int(from) << "->" << int(to);
    }
}

TEST(RasterImage, ConversionRulesOfTheHeader) {
  TIEBitmap b(3, 1, ie24RGB);
  b.SetPixelRGB(0, 0, TRGB{0, 0, 255});  // red
  b.SetPixelRGB(1, 0, TRGB{100, 50, 200});
  b.SetPixelRGB(2, 0, TRGB{128, 128, 128});
  TIEBitmap g;
  g.Assign(b);
  g.SetPixelFormat(ie8g);
  EXPECT_EQ(g.GetScanline(0)[0], 76);   // 0.299 * 255 = 76.245
  EXPECT_EQ(g.GetScanline(0)[1], 101);  // 59.8 + 29.35 + 11.4 = 100.55
  EXPECT_EQ(g.GetScanline(0)[2], 128);

  TIEBitmap bits;
  bits.Assign(b);
  bits.SetPixelFormat(ie1g);
  // The leftmost pixel is in the top bit, so 0xE0 selects the three pixels and 0x20 is the third.
  // The greys are 76, 101 and 128.
  EXPECT_EQ(bits.GetScanline(0)[0] & 0xE0, 0x20);  // only grey 128 reaches the threshold

  TIEBitmap cmyk;
  cmyk.Assign(b);
  cmyk.SetPixelFormat(ieCMYK);
  const uint8_t* p = cmyk.GetScanline(0);
  // Red needs no cyan and full magenta and yellow; the bytes are in C, M, Y, K order.
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[3], 0);
  // Four bytes per pixel put the third pixel's K at offset 11; 255 - 128 = 127.
  EXPECT_EQ(p[4 * 2 + 3], 127);  // K of grey 128

  TIEBitmap pal;
  pal.Assign(b);
  pal.SetPixelFormat(ie8p);
  EXPECT_EQ(pal.GetPixelRGB(0, 0), (TRGB{0, 0, 255}));  // pure red is a cube entry

  TIEBitmap rgba;
  rgba.Assign(b);
  rgba.SetPixelFormat(ie32RGB);
  EXPECT_EQ(rgba.GetScanline(0)[3], 255);
}

TEST(RasterImage, SixteenBitAndFloatKeepPrecisionBetweenThemselves) {
  TIEBitmap b(2, 1, ie16g);
  const uint16_t v[2] = {1234, 65535};
  // Written as raw samples because SetPixelRGB takes 8 bits per channel. A conversion that went
  // through 8 bits could not bring 1234 back exactly.
  std::memcpy(b.GetScanline(0), v, 4);
  b.SetPixelFormat(ie32f);
  b.SetPixelFormat(ie16g);
  uint16_t back[2];
  std::memcpy(back, b.GetScanline(0), 4);
  EXPECT_EQ(back[0], 1234);
  EXPECT_EQ(back[1], 65535);

  TIEBitmap c(1, 1, ie48RGB);
  const uint16_t rgb[3] = {1000, 1000, 1000};
  std::memcpy(c.GetScanline(0), rgb, 6);
  c.SetPixelFormat(ie16g);
  uint16_t grey;
  std::memcpy(&grey, c.GetScanline(0), 2);
  // The luma weights add up to 1, so three equal channels must give the same 16-bit grey.
  EXPECT_EQ(grey, 1000);
}

TEST(RasterImage, ChangedSetsBothFlagsAndNotifies) {
  TIEBitmap b;
  TIEBitmap* seen = nullptr;
  b.fOnChanged = [&](TIEBitmap* s) { seen = s; };
  b.Changed();
  EXPECT_TRUE(b.Modified());
  EXPECT_TRUE(b.ModifiedUpdateLayer());
  EXPECT_EQ(seen, &b);
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

TEST(RasterImageSwap, SwapContentMovesPixelsAndAlphaButKeepsIdentity) {
  TIEBitmap a(4, 3, TColor(0x0000FF), 255);
  // Gives a an alpha channel filled with 7, while b has none, so the swap has to move a channel in
  // one direction and its absence in the other.
  a.AlphaChannel()->Fill(7);
  TIEBitmap b(2, 2, ie8g, 50, 255);
  int changes = 0;
  b.fOnChanged = [&](TIEBitmap*) { ++changes; };
  int owner = 0;
  b.SetOwner(&owner);
  b.SwapContent(a);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.GetPixelRGB(3, 2), (TRGB{0, 0, 255}));
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetAlpha(1, 1), 7);
  EXPECT_EQ(a.Width(), 2);
  EXPECT_EQ(a.PixelFormat(), ie8g);
  EXPECT_FALSE(a.HasAlphaChannel());
  // The handler stays with b and fires once for the whole swap. The owner pointer stays put too,
  // as it belongs to the object and not to its pixels.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Owner(), &owner);
  EXPECT_EQ(a.Owner(), nullptr);
}

}  // namespace
}  // namespace zz
