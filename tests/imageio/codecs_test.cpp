// Library codec adapters: round trips, format details and hostile input.
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "imageio/codecs/codecs.h"
#include "test_pictures.h"

namespace zz {
namespace {

using test::MakePicture;
using test::MaxDiff;

// One row of the round-trip table: a writer, the reader that undoes it, the source picture to use
// and the largest MaxDiff accepted.
struct RoundTrip {
  const char* name;
  TCodecWrite write;
  TCodecRead read;
  int colours;  // 0 = full range, else a palette-sized picture
  bool alpha;
  int maxDiff;
  // GIF marks transparency with a single palette index, so a pixel is either opaque or clear;
  // partial alpha could not come back unchanged.
  bool binaryAlpha;
  // Left empty where the default parameters will do.
  std::function<void(TIOParams&)> setup;
};

TEST(LibraryCodecs, RoundTripsStayWithinTolerance) {
  // Lossless formats must return the picture exactly, hence 0. The GIF rows can ask for this too,
  // because 40 colours fit in a 256-entry palette. Only lossy WebP and JPEG get a margin.
  const RoundTrip cases[] = {
      {"PNG", WritePNG, ReadPNG, 0, false, 0, false, {}},
      {"PNG alpha", WritePNG, ReadPNG, 0, true, 0, false, {}},
      {"TIFF", WriteTIFF, ReadTIFF, 0, false, 0, false, {}},
      {"TIFF alpha", WriteTIFF, ReadTIFF, 0, true, 0, false, {}},
      {"GIF palette", WriteGIF, ReadGIF, 40, false, 0, false, {}},
      {"GIF palette alpha", WriteGIF, ReadGIF, 40, true, 0, true, {}},
      {"WebP lossless", WriteWebP, ReadWebP, 0, false, 0, false, [](TIOParams& p) { p.WEBP_Lossless = true; }},
      {"WebP lossless alpha", WriteWebP, ReadWebP, 0, true, 0, false, [](TIOParams& p) { p.WEBP_Lossless = true; }},
      {"WebP lossy", WriteWebP, ReadWebP, 0, false, 40, false, [](TIOParams& p) { p.WEBP_Quality = 95; }},
      {"JPEG q95", WriteJPEG, ReadJPEG, 0, false, 16, false, [](TIOParams& p) { p.JPEG_Quality = 95; }},
      {"JP2 lossless", WriteJP2, ReadJP2, 0, false, 0, false, {}},
      {"JP2 lossless alpha", WriteJP2, ReadJP2, 0, true, 0, false, {}},
      {"J2K lossless", WriteJ2K, ReadJ2K, 0, false, 0, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap src;
    // Neither side is a multiple of 4 or 8: a 24-bit row takes 37 * 3 = 111 bytes, and block-based
    // codecs end in partial blocks, so padding mistakes show.
    MakePicture(src, 37, 23, c.colours, c.alpha, c.binaryAlpha);
    TIOParams p;
    // Calling an empty std::function throws, so rows without a setup are skipped here.
    if (c.setup) c.setup(p);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(c.write(src, p, bytes));
    ASSERT_FALSE(bytes.empty());
    TIEBitmap back;
    // Fresh parameters, so the size checked below comes from the reader and not from the write.
    TIOParams rp;
    ASSERT_TRUE(c.read(bytes.data(), bytes.size(), back, rp));
    EXPECT_EQ(rp.Width, 37);
    EXPECT_EQ(rp.Height, 23);
    EXPECT_EQ(back.HasAlphaChannel(), c.alpha);
    EXPECT_LE(MaxDiff(src, back), c.maxDiff);
    // A negative result would pass the upper bound above unnoticed, so it is ruled out separately.
    EXPECT_GE(MaxDiff(src, back), 0);
  }
}

TEST(LibraryCodecs, NaturalFormatsSurvivePNG) {
  for (TIEPixelFormat pf : {ie1g, ie8g, ie16g, ie48RGB}) {
    SCOPED_TRACE(int(pf));
    TIEBitmap src(9, 5, pf, 0.0);
    // The largest value is 8 * 30 = 240, so the ramp stays within a byte.
    for (int x = 0; x < 9; ++x) src.SetPixelRGB(x, 2, TRGB{uint8_t(x * 30), uint8_t(x * 30), uint8_t(x * 30)});
    // 12345 is 0x3039. Its two bytes differ, so it cannot come from repeating an 8-bit value. It
    // goes in row 1, clear of the ramp in row 2.
    if (pf == ie16g) reinterpret_cast<uint16_t*>(src.GetScanline(1))[3] = 12345;  // needs all 16 bits
    TIOParams p;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePNG(src, p, bytes));
    TIEBitmap back;
    ASSERT_TRUE(ReadPNG(bytes.data(), bytes.size(), back, p));
    // The format must survive as well as the values: a grey picture returned as RGB could match in
    // colour and still fail here.
    EXPECT_EQ(back.PixelFormat(), pf);
    EXPECT_EQ(p.NativePixelFormat, pf);
    EXPECT_EQ(MaxDiff(src, back), 0);
  }
}

TEST(LibraryCodecs, JpegQualityChangesSize) {
  TIEBitmap src;
  MakePicture(src, 64, 64);
  // The fixed seed gives the same texture on each run, so the sizes compared below do not vary by
  // chance.
  uint32_t seed = 1;  // texture, so that quality has something to trade
  for (int y = 0; y < 64; ++y)
    for (int i = 0; i < 64 * 3; ++i) {
      // Unsigned arithmetic wraps by definition. The next line takes the top byte, as the low bits
      // of such a generator repeat after short periods.
      seed = seed * 1103515245u + 12345u;
      // Each half is at most 127, so the sum cannot exceed 254. For the first byte seed >> 24 is
      // 65, so a picture value of 200 becomes 100 + 32 = 132.
      src.GetScanline(y)[i] = uint8_t(src.GetScanline(y)[i] / 2 + (seed >> 24) / 2);
    }
  std::vector<uint8_t> low, high;
  TIOParams p;
  p.JPEG_Quality = 15;
  ASSERT_TRUE(WriteJPEG(src, p, low));
  p.JPEG_Quality = 95;
  ASSERT_TRUE(WriteJPEG(src, p, high));
  // A factor of two is asked for, so that a few bytes of difference do not count as quality taking
  // effect.
  EXPECT_LT(low.size() * 2, high.size());
}

TEST(LibraryCodecs, GreyJpegStaysGrey) {
  TIEBitmap src(16, 8, ie8g, 0.0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) src.GetScanline(y)[x] = uint8_t(x * 16);
  TIOParams p;
  p.JPEG_Quality = 100;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteJPEG(src, p, bytes));
  TIEBitmap back;
  ASSERT_TRUE(ReadJPEG(bytes.data(), bytes.size(), back, p));
  // A one-component JPEG must not be widened to 24 bits on reading.
  EXPECT_EQ(back.PixelFormat(), ie8g);
  // Even at quality 100 the transform and its rounding shift values slightly, so equality is not
  // asked for.
  EXPECT_LE(MaxDiff(src, back), 3);
}

// libjpeg writes CMYK with an Adobe marker (inverted ink, the Photoshop
// convention) unless told not to; both must decode to the same RGB.
std::vector<uint8_t> MakeCmykJpeg(bool adobe, const uint8_t cmyk[4]) {
  jpeg_compress_struct ci;
  jpeg_error_mgr err;
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it. The standard one ends the process on a fatal error, so no setjmp is needed here.
  ci.err = jpeg_std_error(&err);
  jpeg_create_compress(&ci);
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  // With a null buffer and zero length libjpeg allocates the memory itself and grows it as needed;
  // the caller frees it.
  jpeg_mem_dest(&ci, &buf, &len);
  ci.image_width = 16;
  ci.image_height = 16;
  ci.input_components = 4;
  ci.in_color_space = JCS_CMYK;
  // The defaults are derived from in_color_space, so that field has to be set before this call.
  jpeg_set_defaults(&ci);
  jpeg_set_quality(&ci, 100, TRUE);
  jpeg_set_colorspace(&ci, JCS_CMYK);
  // jpeg_set_colorspace turns this flag on for CMYK, so the choice must come after it or it would
  // be overwritten.
  ci.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_start_compress(&ci, TRUE);
  std::vector<uint8_t> row(16 * 4);
  // With the marker the samples are stored as 255 minus the ink: {0, 255, 255, 0} becomes {255, 0,
  // 0, 255}.
  for (int x = 0; x < 16; ++x)
    for (int c = 0; c < 4; ++c) row[size_t(x * 4 + c)] = adobe ? uint8_t(255 - cmyk[c]) : cmyk[c];
  while (ci.next_scanline < 16) {
    // The same row is written 16 times, which gives a flat picture. jpeg_write_scanlines advances
    // next_scanline and so ends the loop.
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&ci, &r, 1);
  }
  jpeg_finish_compress(&ci);
  jpeg_destroy_compress(&ci);
  // buf and len are final once jpeg_finish_compress has run; the bytes are copied out before the
  // buffer is freed.
  std::vector<uint8_t> out(buf, buf + len);
  free(buf);
  return out;
}

TEST(LibraryCodecs, CmykJpegDecodesToRgb) {
  const uint8_t red[4] = {0, 255, 255, 0};      // magenta + yellow ink
  const uint8_t darkBlue[4] = {255, 255, 0, 128};
  struct Case {
    const uint8_t* ink;
    // TRGB is initialised in the order b, g, r, so {0, 0, 255} is red. The dark blue has no yellow
    // ink, leaving 255 * (255 - 128) / 255 = 127 of blue, while full cyan and magenta bring red
    // and green to 0.
    TRGB expect;
  } cases[] = {{red, TRGB{0, 0, 255}}, {darkBlue, TRGB{127, 0, 0}}};
  for (bool adobe : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(adobe);
      std::vector<uint8_t> bytes = MakeCmykJpeg(adobe, c.ink);
      TIEBitmap back;
      TIOParams p;
      ASSERT_TRUE(ReadJPEG(bytes.data(), bytes.size(), back, p));
      EXPECT_EQ(back.PixelFormat(), ie24RGB);
      // The bitmap is RGB by now; the parameters still report what the file held.
      EXPECT_EQ(p.NativePixelFormat, ieCMYK);
      TRGB got = back.GetPixelRGB(8, 8);
      EXPECT_NEAR(got.r, c.expect.r, 3);
      EXPECT_NEAR(got.g, c.expect.g, 3);
      EXPECT_NEAR(got.b, c.expect.b, 3);
    }
  }
}

std::vector<uint8_t> ReadWholeFile(const std::string& name) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen(name.c_str(), "rb");
  // A file that cannot be opened gives an empty vector, which the test using the result asserts
  // against.
  if (!f) return v;
  // An int, because EOF must stay distinct from the byte 0xFF.
  int ch;
  while ((ch = std::fgetc(f)) != EOF) v.push_back(uint8_t(ch));
  std::fclose(f);
  return v;
}

// Three pages of different sizes and grey levels, one of them tiled.
std::vector<uint8_t> MakeMultiPageTiff() {
  // The handler is global to libtiff, so warnings stay off for the rest of the process.
  TIFFSetWarningHandler(nullptr);
  std::string name = testing::TempDir() + "zz_multipage.tif";
  TIFF* t = TIFFOpen(name.c_str(), "w");
  for (int page = 0; page < 3; ++page) {
    // The pages are 16, 32 and 48 pixels wide with grey levels 50, 130 and 210, so a page taken
    // for another fails on both size and colour.
    const uint32_t w = 16 + 16 * page, h = 16;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    std::vector<uint8_t> buf(size_t(w) * h, uint8_t(50 + 80 * page));
    if (page == 1) {
      // TIFF wants tile sides in multiples of 16. Page 1 is 32 x 16 and so needs two tiles, at x =
      // 0 and x = 16, of 256 bytes each.
      TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
      TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
      std::vector<uint8_t> tile(256, uint8_t(50 + 80 * page));
      for (uint32_t x = 0; x < w; x += 16) TIFFWriteTile(t, tile.data(), x, 0, 0, 0);
    } else {
      for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, buf.data() + y * w, y, 0);
    }
    // Ends the page and starts an empty directory, which is why the loop sets each tag again for
    // the next page.
    TIFFWriteDirectory(t);
  }
  // Closing flushes what is still buffered, so it has to come before the file is read back.
  TIFFClose(t);
  std::vector<uint8_t> v = ReadWholeFile(name);
  std::remove(name.c_str());
  return v;
}

TEST(LibraryCodecs, TiffPagesAreImages) {
  std::vector<uint8_t> bytes = MakeMultiPageTiff();
  ASSERT_FALSE(bytes.empty());
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    TIOParams p;
    p.ImageIndex = page;
    TIEBitmap b;
    ASSERT_TRUE(ReadTIFF(bytes.data(), bytes.size(), b, p));
    EXPECT_EQ(p.ImageCount, 3);
    EXPECT_EQ(b.Width(), 16 + 16 * page);
    EXPECT_EQ(p.NativePixelFormat, ie8g);
    EXPECT_EQ(b.GetPixelRGB(5, 5).g, 50 + 80 * page);
  }
  TIOParams p;
  // Pages count from 0, so 3 is the first index past the end.
  p.ImageIndex = 3;
  TIEBitmap b;
  EXPECT_FALSE(ReadTIFF(bytes.data(), bytes.size(), b, p));
}

// giflib's output callback. UserData is the vector handed to EGifOpen, and the return value must
// equal n, as giflib takes a smaller count for a failed write.
int AppendGif(GifFileType* g, const GifByteType* buf, int n) {
  auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
  v->insert(v->end(), buf, buf + n);
  return n;
}

// Frame 0: 6 x 6 red; frame 1: a 2 x 2 blue patch at (2, 2) whose first pixel
// is the transparent index.
std::vector<uint8_t> MakeTwoFrameGif() {
  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, AppendGif, &err);
  // GIF colour tables have a power of two entries, so black fills the fourth place. Index 2 is
  // green, a colour that would stand out if the transparent pixel were painted.
  GifColorType colours[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
  ColorMapObject* cm = GifMakeMapObject(4, colours);
  // The transparency block belongs to GIF89a. The version has to be chosen before the screen
  // descriptor, since the file signature is written along with it.
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, 6, 6, 2, 0, cm);
  EGifPutImageDesc(g, 0, 0, 6, 6, false, nullptr);
  std::vector<GifPixelType> line(6, 0);
  for (int y = 0; y < 6; ++y) EGifPutLine(g, line.data(), 6);
  // Flag bit 0 switches transparency on, the next two bytes are a delay of 0, and the last byte
  // names index 2 as transparent.
  GifByteType gce[4] = {1, 0, 0, 2};
  // A graphics control block applies to the image after it, so it is written between the two
  // frames and leaves frame 0 opaque.
  EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  EGifPutImageDesc(g, 2, 2, 2, 2, false, nullptr);
  // Index 2 lands on pixel (2, 2); the other three pixels of the patch are index 1, blue.
  GifPixelType r0[2] = {2, 1}, r1[2] = {1, 1};
  EGifPutLine(g, r0, 2);
  EGifPutLine(g, r1, 2);
  GifFreeMapObject(cm);
  // Closing writes the trailer into out, so the vector is complete only after this call.
  EGifCloseFile(g, &err);
  return out;
}

TEST(LibraryCodecs, GifFramesAreImages) {
  std::vector<uint8_t> bytes = MakeTwoFrameGif();
  TIOParams p;
  TIEBitmap b;
  ASSERT_TRUE(ReadGIF(bytes.data(), bytes.size(), b, p));
  EXPECT_EQ(p.ImageCount, 2);
  // Red, in b, g, r order. The point lies outside the patch of frame 1, which must not show in
  // frame 0.
  EXPECT_EQ(b.GetPixelRGB(4, 4), (TRGB{0, 0, 255}));
  EXPECT_FALSE(b.HasAlphaChannel());
  p.ImageIndex = 1;
  ASSERT_TRUE(ReadGIF(bytes.data(), bytes.size(), b, p));
  // The second image has the size of the whole screen, not that of its 2 x 2 patch, and the patch
  // keeps its offset within it.
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.GetPixelRGB(3, 3), (TRGB{255, 0, 0}));
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetAlpha(3, 3), 255);
  EXPECT_EQ(b.GetAlpha(2, 2), 0);  // transparent index
  EXPECT_EQ(b.GetAlpha(0, 0), 0);  // outside the frame
  // One past the last frame.
  p.ImageIndex = 2;
  EXPECT_FALSE(ReadGIF(bytes.data(), bytes.size(), b, p));
}

TEST(LibraryCodecs, GifQuantisesManyColours) {
  TIEBitmap src;
  MakePicture(src, 64, 64);  // thousands of colours
  TIOParams p;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteGIF(src, p, bytes));
  TIEBitmap back;
  ASSERT_TRUE(ReadGIF(bytes.data(), bytes.size(), back, p));
  EXPECT_LE(MaxDiff(src, back), 24);  // smooth ramps stay close with 256 entries
}

TEST(LibraryCodecs, VectorWritersProduceTheirFormats) {
  TIEBitmap src;
  MakePicture(src, 20, 10, 0, true);
  struct Case {
    TCodecWrite write;
    // The opening bytes by which each format is recognised.
    const char* lead;
  } cases[] = {{WritePS, "%!PS"}, {WritePDF, "%PDF"}, {WriteSVG, "<?xml"}};
  for (const auto& c : cases) {
    TIOParams p;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(c.write(src, p, bytes));
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + long(std::strlen(c.lead))), c.lead);
  }
  std::vector<uint8_t> svg;
  TIOParams p;
  ASSERT_TRUE(WriteSVG(src, p, svg));
  EXPECT_TRUE(TrySVG(svg.data(), svg.size()));
  // What we write as SVG or PDF reads back as the same picture.
  TIEBitmap opaque;
  MakePicture(opaque, 20, 10);
  // Only the two formats with a reader here make the trip back; PostScript is checked by its
  // opening bytes alone.
  for (auto [write, read] : {std::pair<TCodecWrite, TCodecRead>{WriteSVG, ReadSVG}, {WritePDF, ReadPDF}}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(write(opaque, p, bytes));
    TIEBitmap back;
    TIOParams q;
    ASSERT_TRUE(read(bytes.data(), bytes.size(), back, q)) << q.ErrorReason;
    // The source is opaque, so an alpha channel added by the reader is dropped before the colours
    // are compared.
    back.RemoveAlphaChannel();
    EXPECT_LE(MaxDiff(opaque, back), 2);
  }
}

// Every reader must refuse damaged data without crashing and leave its
// target untouched.
TEST(LibraryCodecs, DamagedInputFailsCleanly) {
  struct Case {
    const char* name;
    TCodecWrite write;
    TCodecRead read;
  } cases[] = {{"PNG", WritePNG, ReadPNG},   {"JPEG", WriteJPEG, ReadJPEG}, {"TIFF", WriteTIFF, ReadTIFF},
               {"GIF", WriteGIF, ReadGIF},   {"WebP", WriteWebP, ReadWebP}, {"JP2", WriteJP2, ReadJP2},
               {"J2K", WriteJ2K, ReadJ2K}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap src;
    // GIF gets a picture of 200 colours, which fits its palette; the others use the full range.
    MakePicture(src, 48, 40, c.write == WriteGIF ? 200 : 0);
    TIOParams p;
    std::vector<uint8_t> good;
    ASSERT_TRUE(c.write(src, p, good));
    const size_t n = good.size();
    // Covers no data, less than a signature (7 is one byte short of PNG's), a bare start, and cuts
    // through the body. n - 8 drops just the tail, so a file that is nearly whole must be refused
    // too.
    for (size_t len : {size_t(0), size_t(1), size_t(7), size_t(16), n / 4, n / 2, n * 3 / 4, n - 8}) {
      SCOPED_TRACE(len);
      std::vector<uint8_t> cut(good.begin(), good.begin() + long(len));
      // A 3 x 2 bitmap serves as a marker: if a failed read had replaced it, the width would no
      // longer be 3.
      TIEBitmap out(3, 2, ie24RGB, 0.0);
      TIOParams rp;
      EXPECT_FALSE(c.read(cut.data(), cut.size(), out, rp));
      EXPECT_EQ(out.Width(), 3);
    }
    for (int k = 0; k < 32; ++k) {
      std::vector<uint8_t> bad = good;
      // Spreads the damage evenly: with n = 3200, k = 1 flips bits in bytes 100 and 103. The
      // modulo below wraps the second position when it passes the end.
      bad[n * size_t(k) / 32] ^= 0xA5;
      bad[(n * size_t(k) / 32 + 3) % n] ^= 0xFF;
      TIEBitmap out;
      TIOParams rp;
      // Damage may fall on data that no checksum covers, so success is allowed here, but it must
      // then deliver a picture.
      if (c.read(bad.data(), bad.size(), out, rp)) {
        EXPECT_FALSE(out.IsEmpty());
      }
    }
    TIEBitmap out;
    EXPECT_FALSE(c.read(nullptr, 0, out, p));
  }
}

TEST(LibraryCodecs, HugeClaimsAreRefused) {
  // A PNG header claiming 100000 x 100000 pixels with no data behind it.
  TIEBitmap src(1, 1, ie24RGB, 0.0);
  TIOParams p;
  std::vector<uint8_t> png;
  ASSERT_TRUE(WritePNG(src, p, png));
  // PNG stores its integers with the high byte first: 100000 is written as 00 01 86 A0.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  // The width sits at 16, after the 8-byte signature and the chunk's 4-byte length and 4-byte
  // type; the height follows at 20.
  put32(16, 100000);
  put32(20, 100000);
  TIEBitmap out;
  EXPECT_FALSE(ReadPNG(png.data(), png.size(), out, p));
}

// A chunk after IHDR, with its CRC right, so only its length can stop it.
std::vector<uint8_t> PngWithChunk(const char* type, uint32_t claimed, const std::string& body) {
  TIEBitmap src(2, 2, ie24RGB, 0.0);
  TIOParams p;
  std::vector<uint8_t> png;
  EXPECT_TRUE(WritePNG(src, p, png));
  std::vector<uint8_t> chunk;
  // The length is written as claimed, whatever the size of the body; the two differ on purpose in
  // the refused cases.
  for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(claimed >> (24 - 8 * i)));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), body.begin(), body.end());
  // A PNG checksum covers the type and the data but not the length, so the first four bytes are
  // left out.
  const uLong crc = crc32(0, chunk.data() + 4, uInt(chunk.size() - 4));
  for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(crc >> (24 - 8 * i)));
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // signature 8 + IHDR 25
  return png;
}

// A small file whose text chunk claims 1.86 GB made libpng reserve it all;
// a chunk longer than the rest of the file is refused before that.
TEST(PngCodec, ChunksLongerThanTheFileAreRefusedWithTheReason) {
  const std::string text = "Comment\0hello";
  const struct Case {
    const char* type;
    // 1860000000 is below PNG's own limit of 2147483647, so just the size of the file shows it to
    // be impossible. 0x80000000 is one above that limit, and 4000 is a modest claim that this
    // small file still cannot meet.
    uint32_t claimed;
    bool reads;
  } cases[] = {{"tEXt", uint32_t(text.size()), true},
               {"tEXt", 1860000000u, false},
               {"zTXt", 4000u, false},
               {"tEXt", 0x80000000u, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.claimed));
    const std::vector<uint8_t> png = PngWithChunk(c.type, c.claimed, text);
    TIEBitmap out;
    TIOParams p;
    EXPECT_EQ(ReadPNG(png.data(), png.size(), out, p), c.reads);
    if (c.reads) {
      EXPECT_EQ(out.Width(), 2);
    } else {
      // The reason must name the offending chunk in quotes, so that a refusal on other grounds
      // does not pass.
      EXPECT_NE(p.ErrorReason.find(std::string("\"") + c.type + "\" claims"), std::string::npos)
          << p.ErrorReason;
    }
  }
}

// Found by fuzzing: 148 bytes claiming a 16647 x 64260 picture reserved over
// three gigabytes before failing; such a claim is refused up front.
TEST(JpegCodec, TinyFileClaimingAGigapixelIsRefused) {
  const std::vector<uint8_t> data = {
      0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
      0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x10, 0x0B, 0x0C, 0x0E, 0x0C, 0x0A, 0x10,
      0x0E, 0x0D, 0x0E, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1A, 0x18, 0x16, 0x16, 0x18, 0x31, 0xD4,
      0x25, 0x1D, 0x28, 0x3A, 0x33, 0x3D, 0x3C, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5C, 0x4E, 0x40,
      0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6D, 0x51, 0x57, 0x5F, 0x62, 0x67, 0x68, 0x67, 0x3E, 0x4D,
      0x71, 0x79, 0x70, 0x64, 0x78, 0x5C, 0x65, 0x67, 0x63, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0xFB, 0x04,
      0x41, 0x07, 0x01, 0x01, 0x11, 0x00, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x05, 0x04, 0x04,
      0x00, 0x00, 0x01, 0x7D, 0x01, 0x02, 0x03, 0xFA, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00,
      0x3F, 0x00, 0x89, 0xE5, 0x1A, 0x64, 0x56, 0x99, 0x56, 0xD9, 0x70, 0x18, 0x84, 0xB6, 0xFF, 0x00,
      0x5B, 0xCE, 0xFF, 0xD9};
  TIEBitmap out;
  TIOParams params;
  EXPECT_FALSE(ReadJPEG(data.data(), data.size(), out, params));
  // The refusal must also leave the target without a picture.
  EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
}  // namespace zz
