// Round trips through every small-format writer and its reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imageio/codecs/codecs.h"
#include "small_test_util.h"

namespace zz {
namespace {

using namespace small_test;

// Sends generated bitmaps through each writer and its reader in memory and compares the result
// with the source. The main test runs every row of the table below at three sizes, and the row
// says which format and alpha must come back and whether bits or only colours have to match. Raw
// bitmaps have no header, so their tests carry the layout in the parameters instead. The remaining
// tests cover refused input, appending to a filled buffer and recognising a format from its bytes.
struct TRoundTrip {
  const char* Name;
  TCodecWrite Write;
  TCodecRead Read;
  TIEPixelFormat In;
  bool Alpha;
  bool HandleTransparency;
  TIEPixelFormat Expected;  // format read back
  bool ExpectAlpha;
  bool Exact;               // same bits; else same colours
};

// Exact is false just where the format read back differs from the one written, as with palettes
// and 48-bit colour that return as 24-bit. "BMP alpha ignored" stays exact because its alpha plane
// is taken off the expected picture before comparing.
const TRoundTrip kRoundTrips[] = {
    {"BMP 24", WriteBMP, ReadBMP, ie24RGB, false, false, ie24RGB, false, true},
    {"BMP 1", WriteBMP, ReadBMP, ie1g, false, false, ie1g, false, true},
    {"BMP 8 grey", WriteBMP, ReadBMP, ie8g, false, false, ie8g, false, true},
    {"BMP 8 palette", WriteBMP, ReadBMP, ie8p, false, false, ie24RGB, false, false},
    {"BMP 32 alpha", WriteBMP, ReadBMP, ie24RGB, true, true, ie24RGB, true, true},
    {"BMP alpha ignored", WriteBMP, ReadBMP, ie24RGB, true, false, ie24RGB, false, true},
    {"BMP 48 to 24", WriteBMP, ReadBMP, ie48RGB, false, false, ie24RGB, false, false},
    {"PCX 24", WritePCX, ReadPCX, ie24RGB, false, false, ie24RGB, false, true},
    {"PCX 1", WritePCX, ReadPCX, ie1g, false, false, ie1g, false, true},
    {"PCX 8 grey", WritePCX, ReadPCX, ie8g, false, false, ie8g, false, true},
    {"PCX 8 palette", WritePCX, ReadPCX, ie8p, false, false, ie24RGB, false, false},
    {"DCX 24", WriteDCX, ReadDCX, ie24RGB, false, false, ie24RGB, false, true},
    {"TGA 24", WriteTGA, ReadTGA, ie24RGB, false, false, ie24RGB, false, true},
    {"TGA 32 alpha", WriteTGA, ReadTGA, ie24RGB, true, false, ie24RGB, true, true},
    {"TGA grey to 24", WriteTGA, ReadTGA, ie8g, false, false, ie24RGB, false, false},
    {"PNM P4", WritePNM, ReadPNM, ie1g, false, false, ie1g, false, true},
    {"PNM P5", WritePNM, ReadPNM, ie8g, false, false, ie8g, false, true},
    {"PNM P5 16", WritePNM, ReadPNM, ie16g, false, false, ie16g, false, true},
    {"PNM P6", WritePNM, ReadPNM, ie24RGB, false, false, ie24RGB, false, true},
    {"PNM P6 16", WritePNM, ReadPNM, ie48RGB, false, false, ie48RGB, false, true},
    {"PNM P7 grey alpha", WritePNM, ReadPNM, ie8g, true, false, ie8g, true, true},
    {"PNM P7 RGB alpha", WritePNM, ReadPNM, ie24RGB, true, false, ie24RGB, true, true},
    {"WBMP", WriteWBMP, ReadWBMP, ie1g, false, false, ie1g, false, true},
    {"ICO", WriteICO, ReadICO, ie24RGB, false, false, ie24RGB, false, true},
    {"ICO alpha", WriteICO, ReadICO, ie24RGB, true, false, ie24RGB, true, true},
    {"PSD", WritePSD, ReadPSD, ie24RGB, false, false, ie24RGB, false, true},
    {"PSD alpha", WritePSD, ReadPSD, ie24RGB, true, false, ie24RGB, true, true},
    {"DICOM grey", WriteDICOM, ReadDICOM, ie8g, false, false, ie8g, false, true},
    {"DICOM RGB", WriteDICOM, ReadDICOM, ie24RGB, false, false, ie24RGB, false, true},
};

TEST(SmallCodecRoundTrip, EveryWriterReadsBack) {
  // Odd sizes exercise row padding and partial bit bytes; 130 wide makes the
  // RLE encoders split runs and literals at their limits.
  const int sizes[][2] = {{1, 1}, {13, 7}, {130, 3}};
  for (const TRoundTrip& c : kRoundTrips) {
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(w) + "x" + std::to_string(h));
      TIEBitmap src(w, h, c.In);
      FillPattern(src, static_cast<uint32_t>(w * 31 + h), c.Alpha);
      // Neither all opaque nor all clear: both mean "no alpha" to BMP readers.
      if (c.Alpha) src.AlphaChannel()->GetScanline(0)[0] = w * h > 1 ? 0 : 77;
      TIOParams wp;
      wp.BMP_HandleTransparency = c.HandleTransparency;
      std::vector<uint8_t> file;
      ASSERT_TRUE(c.Write(src, wp, file));
      ASSERT_FALSE(file.empty());

      // The reader gets fresh parameters, so the sizes checked below can only come from the reader
      // and not be left over from the writer.
      TIOParams rp;
      rp.BMP_HandleTransparency = c.HandleTransparency;
      TIEBitmap back;
      ASSERT_TRUE(c.Read(file.data(), file.size(), back, rp));
      EXPECT_EQ(rp.Width, w);
      EXPECT_EQ(rp.Height, h);
      EXPECT_EQ(rp.OriginalWidth, w);
      EXPECT_EQ(back.PixelFormat(), c.Expected);
      EXPECT_EQ(back.HasAlphaChannel(), c.ExpectAlpha);
      if (c.Exact) {
        TIEBitmap expected;
        expected.Assign(src);
        // The writer was given a picture with alpha, so when the format drops it the expected copy
        // must lose it too. Working on a copy leaves src as it was written.
        if (!c.ExpectAlpha) expected.RemoveAlphaChannel();
        ExpectSameBitmap(expected, back);
      } else {
        TIEBitmap expected;
        expected.Assign(src);
        // Converting the copy makes the same loss the format makes, for example 48-bit down to
        // 24-bit, so both sides have comparable precision.
        expected.SetPixelFormat(c.Expected);
        ExpectSameColours(expected, back);
      }
    }
  }
}

TEST(SmallCodecRoundTrip, RawBitmapEveryLayout) {
  const TIEPixelFormat formats[] = {ie1g, ie8g, ie16g, ie24RGB, ie32RGB, ie48RGB, ieCMYK};
  const int aligns[] = {8, 32, 64};
  for (TIEPixelFormat pf : formats)
    for (int align : aligns)
      for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(std::to_string(pf) + " align " + std::to_string(align) + (bottomUp ? " bottom-up" : ""));
        TIEBitmap src(11, 5, pf);
        FillPattern(src, 7u + pf, false);
        // One parameter set serves both directions. The writer records the width and height in it,
        // and the reader depends on them because the file holds nothing but rows.
        TIOParams p;
        p.RAW_PixelFormat = pf;
        p.RAW_RowAlign = align;
        p.RAW_BottomUp = bottomUp;
        std::vector<uint8_t> file;
        ASSERT_TRUE(WriteRawBitmap(src, p, file));
        const int64_t rowBits = int64_t(11) * BitCountOf(pf);
        // Rows are padded up to a multiple of align bits. For 24-bit pixels and align 32, 11 * 24
        // = 264 bits round up to 288, which is 36 bytes a row and 180 for the five rows. Row order
        // does not change the size.
        EXPECT_EQ(file.size(), size_t((rowBits + align - 1) / align * align / 8 * 5));
        EXPECT_EQ(p.RAW_Width, 11);
        EXPECT_EQ(p.RAW_Height, 5);
        TIEBitmap back;
        ASSERT_TRUE(ReadRawBitmap(file.data(), file.size(), back, p));
        ExpectSameBitmap(src, back);
        // One byte short of the last row is refused.
        TIEBitmap none;
        EXPECT_FALSE(ReadRawBitmap(file.data(), file.size() - 1, none, p));
      }
}

TEST(SmallCodecRoundTrip, RawBitmapBottomUpStoresLastRowFirst) {
  TIEBitmap src(1, 2, ie8g);
  src.GetScanline(0)[0] = 10;
  src.GetScanline(1)[0] = 20;
  TIOParams p;
  p.RAW_PixelFormat = ie8g;
  p.RAW_BottomUp = true;
  std::vector<uint8_t> file;
  ASSERT_TRUE(WriteRawBitmap(src, p, file));
  // Just two bytes are expected, so this also relies on the default row alignment adding no
  // padding to a one-byte row.
  EXPECT_EQ(file, (std::vector<uint8_t>{20, 10}));
}

TEST(SmallCodecRoundTrip, RawBitmapRefusesBadOptions) {
  const uint8_t data[64] = {};
  struct Case { int w, h, align; TIEPixelFormat pf; } cases[] = {
      {0, 1, 8, ie8g}, {4, 4, 12, ie8g}, {4, 4, 0, ie8g}, {4, 4, 8, ieNull}, {9, 9, 8, ie8g}};
  // Each case breaks one thing: a zero width, an alignment of 12 bits that is no whole number of
  // bytes, a zero alignment, no pixel format, and more pixels than data. The last needs 9 * 9 = 81
  // bytes against 64, while the 4 x 4 cases would need only 16, so those cannot fail for lack of
  // data.
  for (const Case& c : cases) {
    TIOParams p;
    p.RAW_Width = c.w;
    p.RAW_Height = c.h;
    p.RAW_RowAlign = c.align;
    p.RAW_PixelFormat = c.pf;
    TIEBitmap out;
    EXPECT_FALSE(ReadRawBitmap(data, sizeof data, out, p)) << c.w << " " << c.align;
    EXPECT_TRUE(out.IsEmpty());
  }
}

TEST(SmallCodecRoundTrip, WritersRefuseWhatTheFormatCannotHold) {
  TIEBitmap empty;
  TIEBitmap big(257, 2, ie24RGB, 0.0);
  TIOParams p;
  std::vector<uint8_t> o;
  for (TCodecWrite w : {WriteBMP, WritePCX, WriteDCX, WriteTGA, WritePNM, WriteWBMP, WriteICO, WritePSD,
                        WriteDICOM, WriteRawBitmap})
    EXPECT_FALSE(w(empty, p, o));
  EXPECT_FALSE(WriteICO(big, p, o));
  // All the calls above share this one vector, so it also proves that no refused write left a
  // partial header behind.
  EXPECT_TRUE(o.empty());
}

TEST(SmallCodecRoundTrip, WritersAppendToExistingBytes) {
  TIEBitmap src(3, 2, ie24RGB);
  FillPattern(src, 5, false);
  TIOParams p;
  std::vector<uint8_t> o = {1, 2, 3};
  ASSERT_TRUE(WriteBMP(src, p, o));
  ASSERT_GT(o.size(), 3u);
  EXPECT_EQ(o[0], 1);
  EXPECT_EQ(o[3], 'B');
  TIEBitmap back;
  // The reader starts at the 'B', so offsets stored in the file have to count from there and not
  // from the front of the vector.
  EXPECT_TRUE(ReadBMP(o.data() + 3, o.size() - 3, back, p));
}

TEST(SmallCodecRoundTrip, TryFunctionsRecogniseTheirOwnOutput) {
  struct Case { const char* name; TCodecWrite w; TCodecTry t; } cases[] = {
      {"BMP", WriteBMP, TryBMP}, {"PCX", WritePCX, TryPCX}, {"DCX", WriteDCX, TryDCX},
      {"TGA", WriteTGA, TryTGA}, {"PNM", WritePNM, TryPNM}, {"WBMP", WriteWBMP, TryWBMP},
      {"ICO", WriteICO, TryICO}, {"PSD", WritePSD, TryPSD}, {"DICOM", WriteDICOM, TryDICOM}};
  TIEBitmap src(9, 4, ie24RGB);
  FillPattern(src, 3, false);
  for (const Case& c : cases) {
    TIOParams p;
    std::vector<uint8_t> o;
    ASSERT_TRUE(c.w(src, p, o)) << c.name;
    EXPECT_TRUE(c.t(o.data(), o.size())) << c.name;
    // Signature-bearing formats are not confused with each other.
    for (const Case& other : cases) {
      // TGA and WBMP have no signature at their start, so their checks may accept foreign bytes
      // and both are left out on either side of a pair. The address comparison skips a format
      // against itself, which works because both loops take references into the same array.
      if (&other != &c && other.t != TryTGA && other.t != TryWBMP && c.t != TryTGA && c.t != TryWBMP) {
        EXPECT_FALSE(other.t(o.data(), o.size())) << other.name << " claims " << c.name;
      }
    }
  }
  // With no data at all the check must answer false without reading through the pointer.
  EXPECT_FALSE(TryCUR(nullptr, 0));
}

}  // namespace
}  // namespace zz
