// HEIF/AVIF, JPEG XR, DDS, SVG and PDF: round trips through our writers and
// reads of files made by other programs (fixtures/, with the reference
// picture they were made from).
#include <string>

#include <gtest/gtest.h>

#include "imageio/codecs/codecs.h"
#include "imageio/file_types.h"
#include "imageio/io.h"
#include "test_pictures.h"

namespace zz {
namespace {

using test::MakePicture;
using test::MaxDiff;

std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> b;
  EXPECT_TRUE(IEReadFileBytes(std::string(ZZ_SOURCE_DIR) + "/tests/imageio/fixtures/" + name, b)) << name;
  return b;
}

bool ReadFixture(const std::string& name, TCodecRead read, TIEBitmap& out, TIOParams& p) {
  const std::vector<uint8_t> b = Fixture(name);
  return !b.empty() && read(b.data(), b.size(), out, p);
}

TEST(PlatformCodecs, RoundTripsThroughOurWriters) {
  struct Case {
    const char* name;
    TCodecWrite write;
    TCodecRead read;
    const char* ext;
    bool lossless;
    int maxDiff;
  };
  const Case cases[] = {
      {"HEIC lossless", WriteHEIF, ReadHEIF, "heic", true, 0},
      {"HEIC lossy", WriteHEIF, ReadHEIF, "heic", false, 24},
      {"AVIF lossy", WriteHEIF, ReadHEIF, "avif", false, 24},
      {"JPEG XR", WriteHDP, ReadHDP, "jxr", true, 0},
      {"DDS", WriteDDS, ReadDDS, "dds", true, 0},
  };
  for (const auto& c : cases) {
    for (bool alpha : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (alpha ? " alpha" : ""));
      TIEBitmap src;
      MakePicture(src, 37, 23, 0, alpha);
      TIOParams p;
      p.TargetExtension = c.ext;
      p.HEIF_Lossless = c.lossless;
      p.HEIF_Quality = 90;
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(c.write(src, p, bytes)) << p.ErrorReason;
      TIEBitmap back;
      TIOParams q;
      ASSERT_TRUE(c.read(bytes.data(), bytes.size(), back, q)) << q.ErrorReason;
      EXPECT_EQ(back.AlphaChannelOrNull() != nullptr, alpha);
      EXPECT_LE(MaxDiff(src, back), c.maxDiff);
    }
  }
}

TEST(PlatformCodecs, HeifWriterNamesTheBrandOfTheExtension) {
  TIEBitmap src;
  MakePicture(src, 8, 8);
  for (const char* ext : {"heic", "avif"}) {
    TIOParams p;
    p.TargetExtension = ext;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteHEIF(src, p, bytes)) << p.ErrorReason;
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), ext);
    EXPECT_EQ(FindBufferFormat(bytes.data(), bytes.size()), ioHEIF);
  }
}

TEST(PlatformCodecs, SaveToFileWritesAvifForAnAvifName) {
  TIEBitmap bmp;
  MakePicture(bmp, 8, 8);
  TZuzirIzIO io;
  io.AttachedBitmap(&bmp);
  char dir[] = "/tmp/zz_avif_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string name = std::string(dir) + "/p.avif";
  ASSERT_TRUE(io.SaveToFile(name, 0));
  const std::vector<uint8_t> b = [&] {
    std::vector<uint8_t> v;
    IEReadFileBytes(name, v);
    return v;
  }();
  ::unlink(name.c_str());
  ::rmdir(dir);
  ASSERT_GT(b.size(), 12u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "avif");
  EXPECT_TRUE(io.Params().TargetExtension.empty());
}

TEST(PlatformCodecs, ReadsFilesOfOtherPrograms) {
  TIEBitmap ref;
  TIOParams rp;
  ASSERT_TRUE(ReadFixture("gradient_rgba.png", ReadPNG, ref, rp));
  TIEBitmap refOpaque;
  refOpaque.Assign(ref);
  refOpaque.RemoveAlphaChannel();
  struct Case {
    const char* file;
    TCodecRead read;
    const char* reference;  // null: the gradient itself
    bool alpha;
    int maxDiff;
  };
  const Case cases[] = {
      {"gradient_heif_enc.heic", ReadHEIF, nullptr, true, 16},
      {"gradient_heif_enc.avif", ReadHEIF, nullptr, true, 18},
      {"gradient_rgb_jxrencapp.jxr", ReadHDP, nullptr, false, 0},
      {"gradient_rgba_jxrencapp.wdp", ReadHDP, nullptr, true, 0},
      {"gradient_magick_none.dds", ReadDDS, nullptr, true, 0},
      // Block formats: ImageMagick's own decode of the same file.
      // ImageMagick's DXT1 of this picture uses no transparent texel.
      {"gradient_magick_dxt1_mipmaps.dds", ReadDDS, "gradient_magick_dxt1.png", false, 1},
      {"gradient_magick_dxt3.dds", ReadDDS, "gradient_magick_dxt3.png", true, 1},
      {"gradient_magick_dxt5.dds", ReadDDS, "gradient_magick_dxt5.png", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TIEBitmap got, other;
    TIOParams p;
    ASSERT_TRUE(ReadFixture(c.file, c.read, got, p)) << p.ErrorReason;
    EXPECT_EQ(got.AlphaChannelOrNull() != nullptr, c.alpha);
    const TIEBitmap* want = c.alpha ? &ref : &refOpaque;
    if (c.reference) {
      TIOParams q;
      ASSERT_TRUE(ReadFixture(c.reference, ReadPNG, other, q));
      want = &other;
    }
    EXPECT_EQ(p.Width, 16);
    EXPECT_EQ(p.Height, 12);
    EXPECT_LE(MaxDiff(*want, got), c.maxDiff);
  }
}

TEST(PlatformCodecs, PhoneHeicWithExifOrientationOpensUpright) {
  // Stored 16 x 8, red left and blue right, EXIF orientation 6 (turn right).
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(ReadFixture("phone_exif_rotate90.heic", ReadHEIF, b, p)) << p.ErrorReason;
  ASSERT_EQ(b.Width(), 8);
  ASSERT_EQ(b.Height(), 16);
  EXPECT_EQ(p.Width, 8);
  const TRGB top = b.GetPixelRGB(4, 2), bottom = b.GetPixelRGB(4, 13);
  EXPECT_GT(top.r, 200);
  EXPECT_LT(top.b, 50);
  EXPECT_GT(bottom.b, 200);
  EXPECT_LT(bottom.r, 50);
}

TEST(PlatformCodecs, SvgRendersAtItsOwnSize) {
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(ReadFixture("halves.svg", ReadSVG, b, p)) << p.ErrorReason;
  ASSERT_EQ(b.Width(), 40);
  ASSERT_EQ(b.Height(), 30);
  const TIEBitmap* a = b.AlphaChannelOrNull();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b.GetPixelRGB(5, 5).r, 255);
  EXPECT_EQ(a->GetScanline(5)[5], 255);
  const TRGB half = b.GetPixelRGB(30, 5);  // blue at 50 % opacity: straight blue
  EXPECT_EQ(half.b, 255);
  EXPECT_EQ(half.r, 0);
  EXPECT_NEAR(a->GetScanline(5)[30], 128, 1);
  EXPECT_EQ(a->GetScanline(25)[30], 0);

  TIEBitmap box;
  ASSERT_TRUE(ReadFixture("view_box_only.svg", ReadSVG, box, p)) << p.ErrorReason;
  EXPECT_EQ(box.Width(), 24);
  EXPECT_EQ(box.Height(), 12);
}

TEST(PlatformCodecs, PdfPagesRenderAt96Dpi) {
  const std::vector<uint8_t> pdf = Fixture("two_pages_rsvg.pdf");
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(ReadPDF(pdf.data(), pdf.size(), b, p)) << p.ErrorReason;
  EXPECT_EQ(p.ImageCount, 2);
  ASSERT_EQ(b.Width(), 40);  // 30 pt
  ASSERT_EQ(b.Height(), 30);
  EXPECT_EQ(b.AlphaChannelOrNull(), nullptr);  // paper is white
  EXPECT_EQ(b.GetPixelRGB(5, 5).r, 255);
  EXPECT_EQ(b.GetPixelRGB(5, 5).g, 0);
  const TRGB paper = b.GetPixelRGB(30, 25);
  EXPECT_EQ(paper.r + paper.g + paper.b, 3 * 255);

  p.ImageIndex = 1;
  ASSERT_TRUE(ReadPDF(pdf.data(), pdf.size(), b, p)) << p.ErrorReason;
  EXPECT_EQ(b.Width(), 80);  // 60 pt
  EXPECT_EQ(b.Height(), 60);
  EXPECT_EQ(b.GetPixelRGB(40, 30).g, 255);

  p.ImageIndex = 2;
  EXPECT_FALSE(ReadPDF(pdf.data(), pdf.size(), b, p));
  EXPECT_NE(p.ErrorReason.find("2 pages"), std::string::npos) << p.ErrorReason;
  EXPECT_EQ(b.Width(), 80);  // untouched by the failure
}

TEST(PlatformCodecs, TypesAreFoundByContentAndExtension) {
  struct Case {
    const char* file;
    const char* ext;
    TIOFileType type;
  };
  const Case cases[] = {
      {"gradient_heif_enc.heic", "HEIC", ioHEIF}, {"gradient_heif_enc.avif", "avif", ioHEIF},
      {"gradient_rgb_jxrencapp.jxr", "jxr", ioHDP}, {"gradient_rgba_jxrencapp.wdp", "wdp", ioHDP},
      {"gradient_magick_dxt5.dds", "dds", ioDDS},  {"halves.svg", "svg", ioSVG},
      {"two_pages_rsvg.pdf", "pdf", ioPDF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> b = Fixture(c.file);
    EXPECT_EQ(FindBufferFormat(b.data(), b.size()), c.type);
    EXPECT_EQ(IEExtToFileFormat(c.ext), c.type);
    const TIEFileFormatInfo* info = IEFileFormatInfo(c.type);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->ReadFunction, nullptr);
  }
  EXPECT_EQ(IESaveExtToFileFormat("avif"), ioHEIF);
  EXPECT_EQ(IESaveExtToFileFormat("hdp"), ioHDP);
}

TEST(PlatformCodecs, DamagedInputFailsWithAReason) {
  struct Case {
    const char* file;
    TCodecRead read;
  };
  const Case cases[] = {
      {"gradient_heif_enc.heic", ReadHEIF}, {"gradient_rgba_jxrencapp.wdp", ReadHDP},
      {"gradient_magick_dxt5.dds", ReadDDS}, {"gradient_magick_none.dds", ReadDDS},
      {"halves.svg", ReadSVG},               {"two_pages_rsvg.pdf", ReadPDF},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> whole = Fixture(c.file);
    for (size_t keep : {size_t(0), size_t(16), whole.size() / 2}) {
      SCOPED_TRACE(std::string(c.file) + " cut to " + std::to_string(keep));
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
      TIEBitmap out;
      MakePicture(out, 3, 3);
      TIOParams p;
      EXPECT_FALSE(c.read(cut.data(), cut.size(), out, p));
      EXPECT_FALSE(p.ErrorReason.empty());
      EXPECT_EQ(out.Width(), 3);
    }
  }
}

TEST(PlatformCodecs, JpegXrValuesTheLibraryWouldAbortOnAreRefused) {
  // Found by fuzzing: an orientation of 0x04000000 (or stored as a short
  // with more in the high bytes), a Software tag that is not text, a rating
  // without a value and directories cut by the end of the file trip
  // assertions in jxrlib; a tag named twice leaks its first value.
  for (const char* file : {"jxr_bad_orientation.jxr", "jxr_orientation_in_high_bytes.jxr", "jxr_bad_software_tag.jxr",
                           "jxr_rating_without_value.jxr", "jxr_cut_directory.jxr",
                           "jxr_orientation_past_the_end.jxr", "jxr_tag_named_twice.jxr"}) {
    SCOPED_TRACE(file);
    TIEBitmap out;
    TIOParams p;
    EXPECT_FALSE(ReadFixture(file, ReadHDP, out, p));
    EXPECT_NE(p.ErrorReason.find("damaged"), std::string::npos) << p.ErrorReason;
  }
}

TEST(PlatformCodecs, JpegXrDataThatCrashesTheDecoderIsReportedAsDamaged) {
  // Found by fuzzing: headers that pass every check, then codestreams on
  // which jxrlib asserts, divides by zero or writes through a null pointer.
  // Each would end this test program if decoded in it.
  for (const char* file : {"jxr_decoder_assertion.jxr", "jxr_decoder_division_by_zero.jxr",
                           "jxr_decoder_null_write.jxr"}) {
    SCOPED_TRACE(file);
    TIEBitmap out;
    MakePicture(out, 3, 2, 0, true);
    TIEBitmap before;
    before.Assign(out);
    TIOParams p;
    EXPECT_FALSE(ReadFixture(file, ReadHDP, out, p));
    EXPECT_EQ(p.ErrorReason, "the JPEG XR data is damaged (the decoder stopped on it)");
    EXPECT_EQ(out.Width(), 3);
    EXPECT_EQ(MaxDiff(out, before), 0);
    ASSERT_NE(out.AlphaChannelOrNull(), nullptr);
  }
}

TEST(PlatformCodecs, HeifDataThatCrashesTheDecoderIsReportedAsDamaged) {
  // Found by fuzzing: an item layout on which libheif asserts while decoding
  // (it would end this test program if decoded in it).
  TIEBitmap out;
  MakePicture(out, 3, 2, 0, true);
  TIEBitmap before;
  before.Assign(out);
  TIOParams p;
  EXPECT_FALSE(ReadFixture("heif_decoder_assertion.heic", ReadHEIF, out, p));
  EXPECT_EQ(p.ErrorReason, "the HEIF data is damaged (the decoder stopped on it)");
  EXPECT_EQ(out.Width(), 3);
  EXPECT_EQ(MaxDiff(out, before), 0);
}

TEST(PlatformCodecs, JpegXrAlphaPlaneOfGigapixelsIsRefused) {
  // Found by fuzzing: a 16 x 12 picture whose alpha codestream states
  // 1.6 G x 1.4 G pixels, for which jxrlib would reserve 200 GB; a
  // codestream stating 4 G x 4 G, whose pixel count overflowed (UBSan).
  for (const char* file : {"jxr_huge_alpha_plane.wdp", "jxr_codestream_size_overflow.jxr"}) {
    SCOPED_TRACE(file);
    TIEBitmap out;
    TIOParams p;
    EXPECT_FALSE(ReadFixture(file, ReadHDP, out, p));
    EXPECT_NE(p.ErrorReason.find("too short for its picture size"), std::string::npos) << p.ErrorReason;
  }
}

TEST(PlatformCodecs, HeifCanvasesLargerThanThePictureAreRefused) {
  // Found by fuzzing: a 947-byte file whose 16 x 8 overlay describes a
  // canvas of gigapixels, which libheif would allocate before decoding.
  TIEBitmap out;
  TIOParams p;
  EXPECT_FALSE(ReadFixture("overlay_huge_canvas.heic", ReadHEIF, out, p));
  EXPECT_NE(p.ErrorReason.find("exceeds the maximum image size"), std::string::npos) << p.ErrorReason;
}

TEST(PlatformCodecs, DdsRefusesSizesTheDataCannotHold) {
  std::vector<uint8_t> b = Fixture("gradient_magick_none.dds");
  ASSERT_GE(b.size(), 128u);
  for (uint32_t side : {uint32_t(1) << 20, uint32_t(1) << 31, 0u}) {
    SCOPED_TRACE(side);
    std::vector<uint8_t> big = b;
    for (int i = 0; i < 4; ++i) big[12 + i] = uint8_t(side >> (8 * i));  // height
    TIEBitmap out;
    TIOParams p;
    EXPECT_FALSE(ReadDDS(big.data(), big.size(), out, p));
    EXPECT_FALSE(p.ErrorReason.empty());
  }
}

TEST(PlatformCodecs, TiffUnassociatedAlphaKeepsTheStoredColours) {
  // Written by PIL (LZW, unassociated alpha): faint pixels keep their colour.
  TIEBitmap b;
  TIOParams p;
  ASSERT_TRUE(ReadFixture("faint_alpha_pil.tif", ReadTIFF, b, p));
  ASSERT_EQ(b.Width(), 4);
  ASSERT_EQ(b.Height(), 2);
  const TIEBitmap* a = b.AlphaChannelOrNull();
  ASSERT_NE(a, nullptr);
  struct Px {
    int x, y;
    TRGB c;  // b, g, r
    uint8_t alpha;
  };
  const Px want[] = {{0, 0, {20, 2, 64}, 2},   {1, 0, {50, 100, 200}, 1}, {2, 0, {90, 250, 10}, 128},
                     {1, 1, {70, 80, 90}, 3},  {2, 1, {255, 0, 0}, 254},  {3, 1, {55, 44, 33}, 9}};
  for (const auto& w : want) {
    SCOPED_TRACE(std::to_string(w.x) + "," + std::to_string(w.y));
    const TRGB c = b.GetPixelRGB(w.x, w.y);
    EXPECT_EQ(c.r, w.c.r);
    EXPECT_EQ(c.g, w.c.g);
    EXPECT_EQ(c.b, w.c.b);
    EXPECT_EQ(a->GetScanline(w.y)[w.x], w.alpha);
  }
}

TEST(PlatformCodecs, MetafilesSayTheyCannotBeRead) {
  for (TIOFileType t : {ioWMF, ioEMF}) {
    const TIEFileFormatInfo* info = IEFileFormatInfo(t);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Readable);
    TIEBitmap out;
    TIOParams p;
    const uint8_t bytes[4] = {0xD7, 0xCD, 0xC6, 0x9A};
    EXPECT_FALSE(info->ReadFunction(bytes, sizeof bytes, out, p));
    EXPECT_NE(p.ErrorReason.find("cannot be read"), std::string::npos);
  }
}

}  // namespace
}  // namespace zz
