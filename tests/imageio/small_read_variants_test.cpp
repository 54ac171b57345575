// Hand-built files for what the writers never produce: RLE and bit-field
// BMPs, OS/2 headers, PCX bit planes, TGA RLE and colour maps, ASCII PNM,
// 16-bit PGM, PAM alpha, DICOM syntaxes, cursors, icon entries, PSD modes.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "imageio/codecs/codecs.h"
#include "small_test_util.h"

namespace zz {
namespace {

using namespace small_test;

// BITMAPINFOHEADER (40 bytes).
TBytes Info40(int w, int h, int bpp, int compression, int clrUsed) {
  // A negative h passes through the cast as two's complement, which is how the top-down test
  // stores -2. The image size field stays 0.
  TBytes b;
  b.le32(40).le32(uint32_t(w)).le32(uint32_t(h)).le16(1).le16(bpp).le32(compression).le32(0);
  b.le32(2835).le32(2835).le32(clrUsed).le32(0);
  return b;
}

// The pixel offset comes from the real block sizes, so info may carry more than 40 bytes, such as
// appended colour masks. With Info40 and a 12-byte palette it is 14 + 40 + 12 = 66.
std::vector<uint8_t> BmpFile(const TBytes& info, const TBytes& palette, const TBytes& pixels) {
  TBytes f;
  const uint32_t off = uint32_t(14 + info.size() + palette.size());
  f.str("BM").le32(uint32_t(off + pixels.size())).le32(0).le32(off);
  f.v.insert(f.v.end(), info.v.begin(), info.v.end());
  f.v.insert(f.v.end(), palette.v.begin(), palette.v.end());
  f.v.insert(f.v.end(), pixels.v.begin(), pixels.v.end());
  return f.v;
}

// y counts from the top of the decoded picture, so tests for bottom-up files list row 1 before row
// 0 to follow the order in the file. The colours start at x = 0 and may stop short of the full
// width.
struct TExpectRow {
  int y;
  std::vector<TRGB> colours;
};

// Pixels beyond the listed colours are not compared. EXPECT rather than ASSERT lets one run report
// all the wrong pixels.
void ExpectRows(const TIEBitmap& b, const std::vector<TExpectRow>& rows) {
  for (const TExpectRow& r : rows)
    for (size_t x = 0; x < r.colours.size(); ++x)
      EXPECT_EQ(b.GetPixelRGB(int(x), r.y), r.colours[x]) << "pixel " << x << "," << r.y;
}

const TRGB kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255);
const TRGB kBlack = Rgb(0, 0, 0), kWhite = Rgb(255, 255, 255);

// Adapts a byte vector to the pointer and size that the codecs take. Both out and p carry results
// back: tests check p.NativePixelFormat and p.ImageCount after the call.
bool Read(TCodecRead read, const std::vector<uint8_t>& f, TIEBitmap& out, TIOParams& p) {
  return read(f.data(), f.size(), out, p);
}

TEST(SmallBmpVariants, Rle8WithEndOfLineAbsoluteRunAndEndOfBitmap) {
  TBytes pal;
  pal.u8({0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0});  // black, red, green
  TBytes px;
  px.u8({3, 1, 1, 2, 0, 0});        // bottom row: 3 x red, green, end of line
  px.u8({0, 3, 0, 1, 2, 0, 0, 1});  // absolute 0 1 2 (word padded), end of bitmap
  // Compression 1 is RLE8, and the 3 declares three palette entries, matching the 12 palette
  // bytes. The absolute run fills three of the four top-row pixels; the last is never written and
  // must come out as index 0, black.
  const auto f = BmpFile(Info40(4, 2, 8, 1, 3), pal, px);
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadBMP, f, b, p));
  // The colour palette is resolved to 24-bit pixels, while NativePixelFormat still tells what the
  // file held.
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(p.NativePixelFormat, ie8p);
  ExpectRows(b, {{1, {kRed, kRed, kRed, kGreen}}, {0, {kBlack, kRed, kGreen, kBlack}}});
}

// In RLE4 the two nibbles of the value byte take turns, so 4, 0x12 gives indices 1 2 1 2. The
// delta moves 2 right and 0 rows on, and the skipped pixels must read as index 0, black. Then 2,
// 0x21 gives 2 1, green and red.
TEST(SmallBmpVariants, Rle4AlternatesNibblesAndHonoursDelta) {
  TBytes pal;
  pal.u8({0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0});
  TBytes px;
  px.u8({4, 0x12, 0, 0});  // bottom row: red green red green
  px.u8({0, 2, 2, 0});     // delta: skip two pixels
  px.u8({2, 0x21, 0, 1});  // green red, end
  const auto f = BmpFile(Info40(4, 2, 4, 2, 3), pal, px);
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadBMP, f, b, p));
  ExpectRows(b, {{1, {kRed, kGreen, kRed, kGreen}}, {0, {kBlack, kBlack, kGreen, kRed}}});
}

// Mask widths differ, so a field has to be scaled by its own maximum. In the wide green case red
// has 5 bits: 0x0010 is 16 of 31, and 16 * 255 / 31 = 131.6, rounded to 132. Blue is the single
// bit 0x8000, so a set bit must give 255.
TEST(SmallBmpVariants, BitfieldMasks) {
  struct Case {
    const char* name;
    int bpp;
    uint32_t r, g, b;
    std::vector<uint32_t> pixels;
    std::vector<TRGB> expected;
  } cases[] = {
      {"565", 16, 0xF800, 0x07E0, 0x001F, {0xF800, 0x07E0, 0x001F}, {kRed, kGreen, kBlue}},
      {"16 wide green", 16, 0x001F, 0x7FE0, 0x8000, {0x0010, 0x7FE0, 0x8000}, {Rgb(132, 0, 0), kGreen, kBlue}},
      {"32 swapped", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, {0x00332211}, {Rgb(0x11, 0x22, 0x33)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compression 3 announces bit fields. The three masks follow the 40-byte header, and adding
    // them to info makes BmpFile move the pixel offset to 66.
    TBytes info = Info40(int(c.pixels.size()), 1, c.bpp, 3, 0);
    info.le32(c.r).le32(c.g).le32(c.b);
    TBytes px;
    // Rows are padded to a multiple of four bytes: three 16-bit pixels take 6 bytes and need 2
    // more.
    for (uint32_t v : c.pixels) c.bpp == 16 ? px.le16(v) : px.le32(v);
    while (px.size() % 4) px.u8({0});
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadBMP, BmpFile(info, {}, px), b, p));
    ExpectRows(b, {{0, c.expected}});
  }
}

// With compression 0 there are no masks, and 16-bit pixels are read as 5-5-5: 0x7C00 red, 0x03E0
// green, 0x001F blue. The height of -2 makes the first stored row y = 0. Two pixels fill 4 bytes,
// so no padding is needed.
TEST(SmallBmpVariants, Default555AndTopDownRows) {
  TBytes px;
  px.le16(0x7C00).le16(0x001F);  // red, blue
  px.le16(0x03E0).le16(0x0000);  // green, black
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadBMP, BmpFile(Info40(2, -2, 16, 0, 0), {}, px), b, p));
  ExpectRows(b, {{0, {kRed, kBlue}}, {1, {kGreen, kBlack}}});
}

TEST(SmallBmpVariants, Os2CoreHeaderWithThreeBytePalette) {
  TBytes info;
  // The core header is 12 bytes long and has 16-bit width and height: here 2 x 1, one plane, one
  // bit.
  info.le32(12).le16(2).le16(1).le16(1).le16(1);
  TBytes pal;
  // Entries are blue, green, red with no fourth byte. A reader stepping by four would get the
  // second colour wrong.
  pal.u8({0, 0, 255, 255, 0, 0});  // red, blue
  TBytes px;
  // 0x40 starts with bits 0 and 1, so the pixels are entry 0 and entry 1. The other three bytes
  // pad the row.
  px.u8({0x40, 0, 0, 0});
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadBMP, BmpFile(info, pal, px), b, p));
  // Red and blue cannot be held in a one-bit grey bitmap, so the result has to be widened.
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  ExpectRows(b, {{0, {kRed, kBlue}}});
}

TEST(SmallBmpVariants, InvertedMonoPaletteStaysOneBit) {
  TBytes pal;
  pal.u8({255, 255, 255, 0, 0, 0, 0, 0});  // index 0 white, 1 black
  TBytes px;
  // The first bit is 1, index 1, black; the second is 0, white. As the palette runs white to
  // black, the check goes through GetPixelRGB and tests colours, not raw bits.
  px.u8({0x80, 0, 0, 0});
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadBMP, BmpFile(Info40(2, 1, 1, 0, 2), pal, px), b, p));
  EXPECT_EQ(b.PixelFormat(), ie1g);
  ExpectRows(b, {{0, {kBlack, kWhite}}});
}

// A fourth byte that is 0 throughout, or 255 throughout, carries no transparency and must not
// create an alpha channel. Values 10 and 200 do, unless BMP_HandleTransparency is off. The colours
// must be the same in all four cases.
TEST(SmallBmpVariants, ThirtyTwoBitAlphaOnlyWhenUsedAndAsked) {
  struct Case { int a0, a1; bool handle; bool expectAlpha; } cases[] = {
      {0, 0, true, false}, {255, 255, true, false}, {10, 200, true, true}, {10, 200, false, false}};
  for (const Case& c : cases) {
    TBytes px;
    px.u8({1, 2, 3, c.a0, 4, 5, 6, c.a1});
    TIEBitmap b;
    TIOParams p;
    p.BMP_HandleTransparency = c.handle;
    ASSERT_TRUE(Read(ReadBMP, BmpFile(Info40(2, 1, 32, 0, 0), {}, px), b, p));
    // ASSERT stops here on a mismatch, because the lines below dereference AlphaChannelOrNull().
    ASSERT_EQ(b.HasAlphaChannel(), c.expectAlpha) << c.a0 << " " << c.a1 << " " << c.handle;
    ExpectRows(b, {{0, {Rgb(3, 2, 1), Rgb(6, 5, 4)}}});
    if (c.expectAlpha) {
      EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[0], c.a0);
      EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[1], c.a1);
    }
  }
}

// The rest of the file is well formed: one 24-bit pixel is 3 bytes, padded to 4. The compression
// field alone must therefore cause the refusal, and the output bitmap must stay empty.
TEST(SmallBmpVariants, RefusesCompressionItCannotRead) {
  for (int compression : {4, 5, 7}) {
    TIEBitmap b;
    TIOParams p;
    EXPECT_FALSE(Read(ReadBMP, BmpFile(Info40(1, 1, 24, compression, 0), {}, TBytes().zeros(4)), b, p));
    EXPECT_TRUE(b.IsEmpty());
  }
}

// Builds the 128-byte header. The window corners are inclusive, hence w - 1 and h - 1. The 48 zero
// bytes at offset 16 are the palette, which a test can patch afterwards. bytesPerLine counts one
// plane, not all planes together.
TBytes PcxHeader(int bpp, int planes, int w, int h, int bytesPerLine) {
  TBytes b;
  b.u8({10, 5, 1, bpp}).le16(0).le16(0).le16(w - 1).le16(h - 1).le16(72).le16(72);
  b.zeros(48).u8({0, planes}).le16(bytesPerLine).le16(1).zeros(58);
  return b;
}

TEST(SmallPcxVariants, OneBitRunsWithHighLiteral) {
  TBytes f = PcxHeader(1, 1, 8, 2, 2);
  // A byte with its top two bits set is a run count, so the value F0 must be written as a run of
  // one, C1 F0. Rows are 2 bytes for 8 pixels, so the second byte of each is padding.
  f.u8({0xC1, 0xF0, 0x00});  // row 0: literal F0 needs a run byte
  f.u8({0xC2, 0x0F});        // row 1: run of two 0F
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadPCX, f.v, b, p));
  EXPECT_EQ(b.PixelFormat(), ie1g);
  EXPECT_EQ(b.GetScanline(0)[0], 0xF0);
  EXPECT_EQ(b.GetScanline(1)[0], 0x0F);
}

TEST(SmallPcxVariants, FourBitPlanesUseTheHeaderPalette) {
  TBytes f = PcxHeader(1, 4, 2, 1, 2);
  // Header palette: entry 5 red, entry 10 blue.
  f.v[16 + 15] = 255;
  // An entry has three bytes, so entry 10 starts at 16 + 30 and its blue is at + 2. Below, each
  // plane has 2 bytes, in order 0 to 3: 0x80 sets the plane's bit for pixel 0 and 0x40 for pixel
  // 1. Pixel 0 thus gets 1 + 4 = 5 and pixel 1 gets 2 + 8 = 10.
  f.v[16 + 30 + 2] = 255;
  // Pixel 0 = 5 (planes 0 and 2), pixel 1 = 10 (planes 1 and 3).
  f.u8({0x80, 0, 0x40, 0, 0x80, 0, 0x40, 0});
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadPCX, f.v, b, p));
  ExpectRows(b, {{0, {kRed, kBlue}}});
}

// The two pages differ in size and format, so picking the wrong one shows up in the width and
// height.
TEST(SmallDcxVariants, PagesAreSelectedByImageIndex) {
  TIEBitmap a(2, 1, ie24RGB, 0.0), c(1, 3, ie8g, 200.0);
  TIOParams wp;
  std::vector<uint8_t> pa, pc;
  ASSERT_TRUE(WritePCX(a, wp, pa));
  ASSERT_TRUE(WritePCX(c, wp, pc));
  TBytes f;
  // The directory is the magic number, two page offsets and a zero that ends the list: 4 * 4 = 16
  // bytes, which is where the first page starts.
  f.le32(987654321).le32(16).le32(uint32_t(16 + pa.size())).le32(0);
  f.v.insert(f.v.end(), pa.begin(), pa.end());
  f.v.insert(f.v.end(), pc.begin(), pc.end());
  for (int index : {0, 1}) {
    TIEBitmap b;
    TIOParams p;
    p.ImageIndex = index;
    ASSERT_TRUE(Read(ReadDCX, f.v, b, p));
    EXPECT_EQ(p.ImageCount, 2);
    EXPECT_EQ(b.Width(), index ? 1 : 2);
    EXPECT_EQ(b.Height(), index ? 3 : 1);
  }
  // Index 2 is one past the last page and must fail rather than fall back to another page.
  TIEBitmap none;
  TIOParams p;
  p.ImageIndex = 2;
  EXPECT_FALSE(Read(ReadDCX, f.v, none, p));
}

// Builds the 18-byte header with an empty ID field, so the colour map or pixels follow at once. In
// desc, 0x20 means the top row comes first, 0x10 means right to left, and the low four bits count
// the attribute bits.
TBytes TgaHeader(int type, int mapType, int mapLen, int mapBits, int w, int h, int bits, int desc) {
  TBytes b;
  b.u8({0, mapType, type}).le16(0).le16(mapLen).u8({mapBits}).le16(0).le16(0).le16(w).le16(h);
  b.u8({bits, desc});
  return b;
}

TEST(SmallTgaVariants, RleBottomLeftOrigin) {
  TBytes f = TgaHeader(10, 0, 0, 0, 2, 2, 24, 0);
  // The top bit marks a run and the low seven bits hold the count less one: 0x81 repeats one pixel
  // twice, while 0x01 introduces two literal pixels. Pixels are stored blue, green, red.
  f.u8({0x81, 0, 0, 255});            // run: 2 x red (bottom row)
  f.u8({0x01, 0, 255, 0, 255, 0, 0});  // raw: green, blue (top row)
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadTGA, f.v, b, p));
  EXPECT_FALSE(b.HasAlphaChannel());
  ExpectRows(b, {{1, {kRed, kRed}}, {0, {kGreen, kBlue}}});
}

// The run of three fills row 0 and goes on into row 1, so a decoder must not restart packets at a
// row end. Rows fill from the right: the third red lands at x = 1 of row 1 and blue at x = 0.
TEST(SmallTgaVariants, RunCrossingRowsAndRightToLeft) {
  TBytes f = TgaHeader(10, 0, 0, 0, 2, 2, 24, 0x30);  // top-right origin
  f.u8({0x82, 0, 0, 255, 0x00, 255, 0, 0});        // 3 x red, then blue
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadTGA, f.v, b, p));
  ExpectRows(b, {{0, {kRed, kRed}}, {1, {kBlue, kRed}}});
}

TEST(SmallTgaVariants, ColourMapGreyAndSixteenBit) {
  {
    TBytes f = TgaHeader(1, 1, 2, 24, 2, 1, 8, 0x20);
    f.u8({0, 0, 255, 255, 0, 0}).u8({1, 0});  // map red, blue; pixels 1, 0
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadTGA, f.v, b, p));
    ExpectRows(b, {{0, {kBlue, kRed}}});
  }
  {
    TBytes f = TgaHeader(11, 0, 0, 0, 3, 1, 8, 0x20);
    // 0x82 is a run of three, so this single packet covers the whole row.
    f.u8({0x82, 77});
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadTGA, f.v, b, p));
    EXPECT_EQ(b.PixelFormat(), ie8g);
    EXPECT_EQ(b.GetScanline(0)[2], 77);
  }
  {
    TBytes f = TgaHeader(2, 0, 0, 0, 2, 1, 16, 0x21);  // one attribute bit
    // Bit 15 is the attribute bit. It is clear in the second pixel, which gives alpha 0 but must
    // keep its blue colour.
    f.le16(0x8000 | 0x7C00).le16(0x001F);            // opaque red, transparent blue
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadTGA, f.v, b, p));
    ExpectRows(b, {{0, {kRed, kBlue}}});
    ASSERT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[0], 255);
    EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[1], 0);
  }
}

// Takes the characters without a terminating zero. A literal passed here ends at its first zero
// byte, so binary samples in such strings must be nonzero.
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

TEST(SmallPnmVariants, AsciiForms) {
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadPNM, Text("P1\n# a comment\n3 2\n1 0 1\n0 1 0\n"), b, p));
  EXPECT_EQ(b.PixelFormat(), ie1g);
  ExpectRows(b, {{0, {kBlack, kWhite, kBlack}}, {1, {kWhite, kBlack, kWhite}}});

  // The same b and p serve all the reads in this test, so a read must fully replace the picture
  // left by the one before. In P1 a 1 is black.
  ASSERT_TRUE(Read(ReadPNM, Text("P1 3 1 011"), b, p));  // digits need no separators
  ExpectRows(b, {{0, {kWhite, kBlack, kBlack}}});

  ASSERT_TRUE(Read(ReadPNM, Text("P2 2 2 4\n0 1 # mid-data comment\n2 4\n"), b, p));
  EXPECT_EQ(b.PixelFormat(), ie8g);
  // Samples are scaled from the file's maximum of 4 to 255 and rounded: 1 gives 63.75, so 64, and
  // 2 gives 127.5, so 128.
  const uint8_t* r0 = b.GetScanline(0);
  const uint8_t* r1 = b.GetScanline(1);
  EXPECT_EQ(r0[0], 0);
  EXPECT_EQ(r0[1], 64);
  EXPECT_EQ(r1[0], 128);
  EXPECT_EQ(r1[1], 255);

  ASSERT_TRUE(Read(ReadPNM, Text("P3\n2 1\n255\n10 20 30  40 50 60\n"), b, p));
  ExpectRows(b, {{0, {Rgb(10, 20, 30), Rgb(40, 50, 60)}}});
}

TEST(SmallPnmVariants, SixteenBitGrey) {
  TBytes f;
  // File samples are big-endian, while the scanline holds native 16-bit values, hence the memcpy
  // into uint16_t before comparing.
  f.str("P5 2 1 65535\n").u8({0x12, 0x34, 0xFF, 0xFF});
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadPNM, f.v, b, p));
  ASSERT_EQ(b.PixelFormat(), ie16g);
  uint16_t v[2];
  std::memcpy(v, b.GetScanline(0), 4);
  EXPECT_EQ(v[0], 0x1234);
  EXPECT_EQ(v[1], 0xFFFF);

  TBytes g;
  // 0x01F4 is 500, and 500 * 65535 / 1000 = 32767.5, which must round up to 32768.
  g.str("P5 1 1 1000\n").u8({0x01, 0xF4});  // 500 of 1000
  ASSERT_TRUE(Read(ReadPNM, g.v, b, p));
  std::memcpy(v, b.GetScanline(0), 2);
  EXPECT_EQ(v[0], 32768);
}

TEST(SmallPnmVariants, PamWithAlphaAndBlackAndWhite) {
  TBytes f;
  f.str("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
  // The fourth sample of each pixel goes to the separate alpha channel and must not shift the
  // colours of the next pixel.
  f.u8({10, 20, 30, 40, 50, 60, 70, 80});
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadPNM, f.v, b, p));
  ExpectRows(b, {{0, {Rgb(10, 20, 30), Rgb(50, 60, 70)}}});
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[0], 40);
  EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[1], 80);

  TBytes g;
  g.str("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n").u8({1, 0});
  ASSERT_TRUE(Read(ReadPNM, g.v, b, p));
  EXPECT_EQ(b.PixelFormat(), ie1g);
  ExpectRows(b, {{0, {kWhite, kBlack}}});  // PAM: 1 is white
}

// The cases are, in turn: maximum of zero, one pixel byte too few, zero width, a letter instead of
// a sample, a depth that does not fit the tuple type, a width beyond 32 bits, and an unknown magic
// number.
TEST(SmallPnmVariants, MalformedHeadersAreRefused) {
  const char* bad[] = {"P5 2 1 0\n\x01\x02", "P5 2 1 255\n\x01", "P6 0 1 255\n", "P2 1 1 255 x",
                       "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x01\x02\x03",
                       "P5 99999999999 1 255\n", "P8 1 1 255\n"};
  for (const char* s : bad) {
    TIEBitmap b;
    TIOParams p;
    EXPECT_FALSE(Read(ReadPNM, Text(s), b, p)) << s;
  }
}

TEST(SmallWbmpVariants, MultiByteWidth) {
  TBytes f;
  // Sizes are stored seven bits per byte, the top bit meaning that more follow: 0x81, 0x02 is 1 *
  // 128 + 2 = 130. A row then needs 17 bytes.
  f.u8({0, 0, 0x81, 0x02, 1});  // width 130, height 1
  f.zeros(17);
  // The header takes 5 bytes, so index 5 is the first pixel byte. Its top bit makes pixel 0 white.
  f.v[5] = 0x80;
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(Read(ReadWBMP, f.v, b, p));
  EXPECT_EQ(b.Width(), 130);
  ExpectRows(b, {{0, {kWhite, kBlack}}});
}

// DICOM element builders.
TBytes& Implicit(TBytes& b, uint16_t g, uint16_t e, const TBytes& value) {
  // Implicit form has no type code: group, element, a 32-bit length, then the value. DICOM values
  // have even length, which US and Str provide.
  b.le16(g).le16(e).le32(uint32_t(value.size()));
  b.v.insert(b.v.end(), value.v.begin(), value.v.end());
  return b;
}
TBytes& Explicit(TBytes& b, uint16_t g, uint16_t e, const char* vr, const TBytes& value) {
  b.le16(g).le16(e).str(vr);
  // OB and OW have two reserved bytes and a 32-bit length; the other types used here have a 16-bit
  // length directly after the type code.
  if (std::string(vr) == "OB" || std::string(vr) == "OW") b.le16(0).le32(uint32_t(value.size()));
  else b.le16(uint32_t(value.size()));
  b.v.insert(b.v.end(), value.v.begin(), value.v.end());
  return b;
}
TBytes US(uint16_t v) { return TBytes().le16(v); }
TBytes Str(const char* s) {
  TBytes b;
  b.str(s);
  // Pads text to an even length with a space.
  if (b.size() & 1) b.u8({' '});
  return b;
}

// 1 x 4 MONOCHROME* picture of 12 bits in 16: 0, 1024, 2048, 4095.
std::vector<uint8_t> ImplicitGrey16(const char* photometric, const char* center, const char* width,
                                    bool withSequence) {
  TBytes b;
  Implicit(b, 0x0008, 0x0060, Str("OT"));
  Implicit(b, 0x0028, 0x0002, US(1));
  Implicit(b, 0x0028, 0x0004, Str(photometric));
  Implicit(b, 0x0028, 0x0010, US(1));
  Implicit(b, 0x0028, 0x0011, US(4));
  Implicit(b, 0x0028, 0x0100, US(16));
  Implicit(b, 0x0028, 0x0101, US(12));
  Implicit(b, 0x0028, 0x0102, US(11));
  Implicit(b, 0x0028, 0x0103, US(0));
  if (withSequence) {
    // Undefined-length VOI LUT sequence whose item's Rows and Columns must be ignored.
    b.le16(0x0028).le16(0x3010).le32(0xFFFFFFFF);
    // Item and sequence both have undefined length, so they end at the delimiters E00D and E0DD.
    // If the 99s inside leaked out, the picture would no longer be 1 x 4.
    b.le16(0xFFFE).le16(0xE000).le32(0xFFFFFFFF);
    Implicit(b, 0x0028, 0x0010, US(99));
    Implicit(b, 0x0028, 0x0011, US(99));
    b.le16(0xFFFE).le16(0xE00D).le32(0);
    b.le16(0xFFFE).le16(0xE0DD).le32(0);
  }
  // A null center leaves both window elements out; otherwise width must be a valid string too.
  if (center) {
    Implicit(b, 0x0028, 0x1050, Str(center));
    Implicit(b, 0x0028, 0x1051, Str(width));
  }
  Implicit(b, 0x7FE0, 0x0010, TBytes().le16(0).le16(1024).le16(2048).le16(4095));
  return b.v;
}

// Without a window, 0 to 4095 is spread over 0 to 255: 1024 * 255 / 4095 = 63.8, so 64. A window
// centred on 1024 and 1025 wide puts 1024 in the middle, 128, and clips 0 and 2048 to the ends. Of
// several window values the first counts. MONOCHROME1 gives 255 minus the result, so 64 becomes
// 191.
TEST(SmallDicomVariants, ImplicitSixteenBitGreyMapping) {
  struct Case {
    const char* name;
    const char* photometric;
    const char* center;
    const char* width;
    bool sequence;
    std::vector<int> expected;
  } cases[] = {
      {"min-max", "MONOCHROME2", nullptr, nullptr, false, {0, 64, 128, 255}},
      {"window", "MONOCHROME2", "1024", "1025", false, {0, 128, 255, 255}},
      {"multi-valued window", "MONOCHROME2", "1024\\40", "1025\\400", false, {0, 128, 255, 255}},
      {"inverted", "MONOCHROME1", nullptr, nullptr, false, {255, 191, 127, 0}},
      {"nested rows ignored", "MONOCHROME2", nullptr, nullptr, true, {0, 64, 128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadDICOM, ImplicitGrey16(c.photometric, c.center, c.width, c.sequence), b, p));
    ASSERT_EQ(b.PixelFormat(), ie8g);
    ASSERT_EQ(b.Width(), 4);
    ASSERT_EQ(b.Height(), 1);
    // The output is reduced to 8 bits, but the native format must still report 16-bit grey.
    EXPECT_EQ(p.NativePixelFormat, ie16g);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.GetScanline(0)[x], c.expected[size_t(x)]) << x;
  }
}

TEST(SmallDicomVariants, ExplicitPlanarRgbWithoutPreamble) {
  TBytes b;
  Explicit(b, 0x0008, 0x0060, "CS", Str("OT"));
  Explicit(b, 0x0028, 0x0002, "US", US(3));
  Explicit(b, 0x0028, 0x0004, "CS", Str("RGB"));
  // Planar configuration 1 stores whole colour planes: 10 40 red, 20 50 green, 30 60 blue. The
  // data starts directly with group 0008, so no transfer syntax is declared.
  Explicit(b, 0x0028, 0x0006, "US", US(1));
  Explicit(b, 0x0028, 0x0010, "US", US(1));
  Explicit(b, 0x0028, 0x0011, "US", US(2));
  Explicit(b, 0x0028, 0x0100, "US", US(8));
  Explicit(b, 0x0028, 0x0101, "US", US(8));
  Explicit(b, 0x0028, 0x0102, "US", US(7));
  Explicit(b, 0x0028, 0x0103, "US", US(0));
  Explicit(b, 0x7FE0, 0x0010, "OB", TBytes().u8({10, 40, 20, 50, 30, 60}));
  TIEBitmap out;
  TIOParams p;
  ASSERT_TRUE(Read(ReadDICOM, b.v, out, p));
  ExpectRows(out, {{0, {Rgb(10, 20, 30), Rgb(40, 50, 60)}}});
}

TEST(SmallDicomVariants, UncompressedDataUnderACompressedSyntaxIsRefused) {
  // These stand for JPEG baseline, big-endian explicit and RLE. The body is plain little-endian
  // implicit data, so decoding it under any of them would misread the file.
  for (const char* ts : {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.2", "1.2.840.10008.1.2.5"}) {
    TBytes b;
    b.zeros(128).str("DICM");
    // The file meta group is written in explicit form, although the body after it is implicit.
    Explicit(b, 0x0002, 0x0010, "UI", Str(ts));
    const auto body = ImplicitGrey16("MONOCHROME2", nullptr, nullptr, false);
    b.v.insert(b.v.end(), body.begin(), body.end());
    TIEBitmap out;
    TIOParams p;
    EXPECT_FALSE(Read(ReadDICOM, b.v, out, p)) << ts;
    EXPECT_TRUE(out.IsEmpty());
  }
  // The counterpart: the same body under the implicit little-endian syntax must be accepted.
  TBytes ok;
  ok.zeros(128).str("DICM");
  TBytes uid;
  // The UID has 17 characters, so a zero byte makes its length even; the reader has to ignore that
  // byte.
  uid.str("1.2.840.10008.1.2").u8({0});
  Explicit(ok, 0x0002, 0x0010, "UI", uid);
  const auto body = ImplicitGrey16("MONOCHROME2", nullptr, nullptr, false);
  ok.v.insert(ok.v.end(), body.begin(), body.end());
  TIEBitmap out;
  TIOParams p;
  EXPECT_TRUE(Read(ReadDICOM, ok.v, out, p));
}

// An icon/cursor file from (type, entries of raw bytes with directory fields).
struct TIconEntry {
  int w, h, f1, f2;  // f1/f2: planes and bit count, or the cursor hot spot
  std::vector<uint8_t> data;
};
std::vector<uint8_t> IconFile(int type, const std::vector<TIconEntry>& entries) {
  TBytes b;
  b.le16(0).le16(type).le16(uint32_t(entries.size()));
  // Images follow the 6-byte header and the 16-byte directory entries back to back, so with three
  // entries the first starts at 54.
  uint32_t off = uint32_t(6 + 16 * entries.size());
  for (const TIconEntry& e : entries) {
    // Width and height have one byte each in the directory, so 256 would be stored as 0.
    b.u8({e.w & 255, e.h & 255, 0, 0}).le16(e.f1).le16(e.f2).le32(uint32_t(e.data.size())).le32(off);
    off += uint32_t(e.data.size());
  }
  for (const TIconEntry& e : entries) b.v.insert(b.v.end(), e.data.begin(), e.data.end());
  return b.v;
}

// The header height is doubled because it covers the colour rows and the AND mask together. Mask
// rows are padded to 4 bytes, so 4 * h is right for widths up to 32.
std::vector<uint8_t> Dib32(int w, int h, const std::vector<uint8_t>& bgraBottomUp) {
  TBytes b = Info40(w, 2 * h, 32, 0, 0);
  b.v.insert(b.v.end(), bgraBottomUp.begin(), bgraBottomUp.end());
  b.zeros(size_t(4 * h));  // AND mask
  return b.v;
}

TEST(SmallIconVariants, CursorWithAlpha) {
  const auto f = IconFile(2, {{2, 2, 1, 1,
                               Dib32(2, 2, {0, 0, 255, 255, 0, 255, 0, 0,      // bottom: red, green(clear)
                                            255, 0, 0, 128, 0, 0, 0, 255})}});  // top: blue(half), black
  EXPECT_TRUE(TryCUR(f.data(), f.size()));
  EXPECT_FALSE(TryICO(f.data(), f.size()));
  TIEBitmap b;
  TIOParams p;
  // The two formats share their layout and differ in the type field, so the icon reader must turn
  // a cursor down, not just the probe.
  EXPECT_FALSE(Read(ReadICO, f, b, p));
  ASSERT_TRUE(Read(ReadCUR, f, b, p));
  ExpectRows(b, {{1, {kRed, kGreen}}, {0, {kBlue, kBlack}}});
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(1)[1], 0);
  EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[0], 128);
}

std::vector<uint8_t> Png(int w, int h, const std::vector<uint8_t>& rgba) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = uint32_t(w);
  img.height = uint32_t(h);
  img.format = PNG_FORMAT_RGBA;
  // The first call has no buffer and just reports the size needed in n. The second fills the
  // buffer and sets n to the bytes written. EXPECT is used because ASSERT cannot appear in a
  // function that returns a value.
  png_alloc_size_t n = 0;
  EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &n, 0, rgba.data(), 0, nullptr));
  std::vector<uint8_t> out(n);
  EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &n, 0, rgba.data(), 0, nullptr));
  out.resize(n);
  return out;
}

TEST(SmallIconVariants, EntriesOrderedBestFirstWithMaskAndPng) {
  // 2 x 2, 4 bits, two colours; the AND mask clears the bottom-right pixel.
  TBytes dib4 = Info40(2, 4, 4, 0, 2);
  dib4.u8({0, 0, 255, 0, 0, 255, 0, 0});  // red, green
  // Bottom row first: 0x01 is red, green and 0x10 is green, red. In the mask below, 0x40 sets the
  // bit of pixel 1 in the bottom row, which makes it transparent.
  dib4.u8({0x01, 0, 0, 0, 0x10, 0, 0, 0});
  dib4.u8({0x40, 0, 0, 0, 0x00, 0, 0, 0});
  const auto one = Dib32(1, 1, {255, 0, 0, 255});
  const auto png = Png(3, 1, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128});
  const auto f = IconFile(1, {{1, 1, 1, 32, one}, {2, 2, 1, 4, dib4.v}, {3, 1, 1, 32, png}});
  ASSERT_TRUE(TryICO(f.data(), f.size()));
  // The file order is 1 x 1, 2 x 2, 3 x 1, but ImageIndex must follow falling pixel count: 4, 3,
  // 1. The 2 x 2 entry comes first although it has just 4 bits per pixel.
  struct Case { int index, w, h; } cases[] = {{0, 2, 2}, {1, 3, 1}, {2, 1, 1}};
  for (const Case& c : cases) {
    TIEBitmap b;
    TIOParams p;
    p.ImageIndex = c.index;
    ASSERT_TRUE(Read(ReadICO, f, b, p)) << c.index;
    EXPECT_EQ(p.ImageCount, 3);
    ASSERT_EQ(b.Width(), c.w);
    ASSERT_EQ(b.Height(), c.h);
    if (c.index == 0) {
      ExpectRows(b, {{0, {kGreen, kRed}}, {1, {kRed, kGreen}}});
      ASSERT_TRUE(b.HasAlphaChannel());
      EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(1)[1], 0);
      EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[0], 255);
    } else if (c.index == 1) {
      ExpectRows(b, {{0, {kRed, kGreen, kBlue}}});
      ASSERT_TRUE(b.HasAlphaChannel());
      EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[1], 0);
      EXPECT_EQ(b.AlphaChannelOrNull()->GetScanline(0)[2], 128);
    } else {
      ExpectRows(b, {{0, {kBlue}}});
    }
  }
  TIEBitmap b;
  TIOParams p;
  p.ImageIndex = 3;
  EXPECT_FALSE(Read(ReadICO, f, b, p));
}

// Builds the 26-byte big-endian header. Height is written before width.
TBytes PsdHeader(int channels, int w, int h, int depth, int mode) {
  TBytes b;
  b.str("8BPS").be16(1).zeros(6).be16(channels).be32(h).be32(w).be16(depth).be16(mode);
  return b;
}

TEST(SmallPsdVariants, ModesAndDepths) {
  {  // grey, PackBits: one run of three 7s
    TBytes f = PsdHeader(1, 3, 1, 8, 1);
    // The three zeros are empty colour, resource and layer sections. Compression 1 then needs a
    // byte count per row, here 2. 0xFE is -2 as a signed byte, which means 1 + 2 = 3 copies.
    f.be32(0).be32(0).be32(0).be16(1).be16(2).u8({0xFE, 7});
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadPSD, f.v, b, p));
    ASSERT_EQ(b.PixelFormat(), ie8g);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.GetScanline(0)[x], 7);
  }
  {  // CMYK raw: stored inverted, so 0 is full ink
    TBytes f = PsdHeader(4, 1, 1, 8, 4);
    f.be32(0).be32(0).be32(0).be16(0).u8({0, 255, 255, 200});
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadPSD, f.v, b, p));
    ASSERT_EQ(b.PixelFormat(), ieCMYK);
    const uint8_t* px = b.GetScanline(0);
    // Each sample is 255 minus the stored one: 0 becomes 255 and 200 becomes 55.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 55);
  }
  {  // 16-bit RGB raw, with skipped resources and layer sections
    TBytes f = PsdHeader(3, 1, 1, 16, 3);
    // The sections have lengths 4 and 2. Skipping by a wrong amount would misplace the compression
    // word and the samples.
    f.be32(0).be32(4).u8({1, 2, 3, 4}).be32(2).u8({0, 0}).be16(0);
    f.be16(0x1234).be16(0x5678).be16(0x9ABC);
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadPSD, f.v, b, p));
    ASSERT_EQ(b.PixelFormat(), ie48RGB);
    uint16_t v[3];
    std::memcpy(v, b.GetScanline(0), 6);
    // Channels are stored red, green, blue, while the bitmap keeps blue first, so the order comes
    // out reversed.
    EXPECT_EQ(v[0], 0x9ABC);
    EXPECT_EQ(v[1], 0x5678);
    EXPECT_EQ(v[2], 0x1234);
  }
  {  // indexed
    TBytes f = PsdHeader(1, 2, 1, 8, 2);
    f.be32(768);
    TBytes map;
    map.zeros(768);
    map.v[0] = 255;        // entry 0 red
    // The table holds 256 reds, then 256 greens, then 256 blues, so the green of entry 1 is at 256
    // + 1.
    map.v[256 + 1] = 255;  // entry 1 green
    f.v.insert(f.v.end(), map.v.begin(), map.v.end());
    f.be32(0).be32(0).be16(0).u8({0, 1});
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadPSD, f.v, b, p));
    ExpectRows(b, {{0, {kRed, kGreen}}});
  }
  {  // bitmap mode: 1 = black
    TBytes f = PsdHeader(1, 8, 1, 1, 0);
    f.be32(0).be32(0).be32(0).be16(0).u8({0x80});
    TIEBitmap b;
    TIOParams p;
    ASSERT_TRUE(Read(ReadPSD, f.v, b, p));
    ASSERT_EQ(b.PixelFormat(), ie1g);
    // In ie1g a set bit is white, so the stored byte is inverted: 0x80 becomes 0x7F.
    EXPECT_EQ(b.GetScanline(0)[0], 0x7F);
  }
  {  // ZIP compression is not read
    TBytes f = PsdHeader(3, 1, 1, 8, 3);
    // Apart from compression 2 the header is valid, and the 16 bytes exceed the 3 that raw data
    // would need, so a shortage of data cannot explain the refusal.
    f.be32(0).be32(0).be32(0).be16(2).zeros(16);
    TIEBitmap b;
    TIOParams p;
    EXPECT_FALSE(Read(ReadPSD, f.v, b, p));
  }
}

}  // namespace
}  // namespace zz
