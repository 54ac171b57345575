// Every small-format reader on truncated and randomly damaged files: it
// either fails and leaves the target bitmap alone, or returns a sound bitmap.
#include <gtest/gtest.h>
#include <png.h>

#include <random>
#include <string>
#include <vector>

#include "imageio/codecs/codecs.h"
#include "small_test_util.h"

namespace zz {
namespace {

using namespace small_test;

// Feeds every reader intact, shortened and randomly altered files and holds each read to one
// contract. Samples builds the inputs, partly with the writers and partly from bytes spelled out
// here, and pairs each with its reader and parameters. CheckRead does the judging for all tests: a
// failed read must leave a prefilled bitmap as it was, and a successful one must give a picture
// whose sizes agree with the reported ones. The tests differ only in how they change the bytes and
// in whether they demand success, failure or neither.
struct TSample {
  std::string Name;
  TCodecRead Read;
  std::vector<uint8_t> File;
  TIOParams Params;
};

std::vector<uint8_t> Written(TCodecWrite write, TIEPixelFormat pf, bool alpha, bool handle = false,
                             int w = 37, int h = 23) {
  TIEBitmap b(w, h, pf);
  FillPattern(b, uint32_t(w + 100 * pf), alpha);
  // Long runs so that the RLE writers produce run packets too.
  for (int y = 0; y < h / 2; ++y) std::fill(b.GetScanline(y), b.GetScanline(y) + UsedRowBytes(b), 0x5A);
  TIOParams p;
  p.BMP_HandleTransparency = handle;
  std::vector<uint8_t> o;
  // An ASSERT would need a function returning void, so a failed write is only recorded here and
  // the bytes are returned regardless.
  EXPECT_TRUE(write(b, p, o));
  return o;
}

std::vector<uint8_t> PngBytes() {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = 5;
  img.height = 4;
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(5 * 4 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 37);
  png_alloc_size_t n = 0;
  // With a null buffer libpng only reports the size needed in n. The second call fills a buffer of
  // that size and sets n to the bytes really written, which the final resize follows.
  png_image_write_to_memory(&img, nullptr, &n, 0, rgba.data(), 0, nullptr);
  std::vector<uint8_t> out(n);
  png_image_write_to_memory(&img, out.data(), &n, 0, rgba.data(), 0, nullptr);
  out.resize(n);
  return out;
}

std::vector<TSample> Samples() {
  std::vector<TSample> s;
  auto add = [&](std::string name, TCodecRead read, std::vector<uint8_t> file) {
    TIOParams p;
    // Set for every sample, though it matters to the 32-bit BMP, whose alpha is otherwise ignored.
    p.BMP_HandleTransparency = true;
    s.push_back({std::move(name), read, std::move(file), p});
  };
  add("BMP 1", ReadBMP, Written(WriteBMP, ie1g, false));
  add("BMP 8", ReadBMP, Written(WriteBMP, ie8p, false));
  add("BMP 24", ReadBMP, Written(WriteBMP, ie24RGB, false));
  add("BMP 32", ReadBMP, Written(WriteBMP, ie24RGB, true, true));
  // This and the RLE4 sample are spelled out as bytes, so the run-length decoders are tested
  // whatever the BMP writer chooses to produce.
  add("BMP RLE8", ReadBMP,
      {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0,
       1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0,
       0, 0, 3, 1, 1, 0, 0, 0, 0, 3, 0, 1, 1, 0, 0, 2, 1, 0, 0, 1});
  add("BMP RLE4", ReadBMP,
      {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0,
       2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0,
       0, 0, 4, 0x10, 0, 0, 0, 5, 0x10, 0x10, 0x10, 0, 0, 1});
  add("PCX 1", ReadPCX, Written(WritePCX, ie1g, false));
  add("PCX 8", ReadPCX, Written(WritePCX, ie8p, false));
  add("PCX 24", ReadPCX, Written(WritePCX, ie24RGB, false));
  add("DCX", ReadDCX, Written(WriteDCX, ie24RGB, false));
  add("TGA 24", ReadTGA, Written(WriteTGA, ie24RGB, false));
  add("TGA 32", ReadTGA, Written(WriteTGA, ie24RGB, true));
  add("TGA map", ReadTGA, {0, 1, 9, 0, 0, 2, 0, 24, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0, 0, 0, 255, 255, 0, 0,
                           0x82, 1, 0x02, 0, 1, 0});
  add("PNM P4", ReadPNM, Written(WritePNM, ie1g, false));
  add("PNM P5", ReadPNM, Written(WritePNM, ie8g, false));
  add("PNM P5 16", ReadPNM, Written(WritePNM, ie16g, false));
  add("PNM P6", ReadPNM, Written(WritePNM, ie24RGB, false));
  add("PNM P7", ReadPNM, Written(WritePNM, ie24RGB, true));
  // A maximum of 300 makes samples that do not fit in one byte, and the comment line tests header
  // parsing. 3 x 2 pixels need 18 numbers, which is exactly what follows.
  const std::string ascii = "P3\n# c\n3 2 300\n1 2 3 4 5 6 7 8 9\n10 11 12 299 300 0 1 1 1\n";
  add("PNM P3", ReadPNM, {ascii.begin(), ascii.end()});
  const std::string p1 = "P1 5 2\n10101\n01010\n";
  add("PNM P1", ReadPNM, {p1.begin(), p1.end()});
  add("WBMP", ReadWBMP, Written(WriteWBMP, ie1g, false));
  add("ICO", ReadICO, Written(WriteICO, ie24RGB, true));
  std::vector<uint8_t> cur = Written(WriteICO, ie24RGB, false);
  // Icons and cursors share their layout, and the type at byte 2 is 1 for an icon and 2 for a
  // cursor.
  cur[2] = 2;
  add("CUR", ReadCUR, cur);
  std::vector<uint8_t> pngIcon = {0, 0, 1, 0, 1, 0, 5, 4, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 22, 0, 0, 0};
  const std::vector<uint8_t> png = PngBytes();
  // The PNG follows the 6-byte header and one 16-byte directory entry. Only the two low bytes of
  // the entry's length are filled in, so the PNG must stay below 65536 bytes.
  pngIcon[14] = uint8_t(png.size());
  pngIcon[15] = uint8_t(png.size() >> 8);
  pngIcon.insert(pngIcon.end(), png.begin(), png.end());
  add("ICO PNG", ReadICO, pngIcon);
  add("PSD", ReadPSD, Written(WritePSD, ie24RGB, true));
  add("DICOM grey", ReadDICOM, Written(WriteDICOM, ie8g, false));
  add("DICOM RGB", ReadDICOM, Written(WriteDICOM, ie24RGB, false));
  TSample raw{"Raw", ReadRawBitmap, std::vector<uint8_t>(7 * 5 * 3, 0x33), TIOParams()};
  raw.Params.RAW_Width = 7;
  raw.Params.RAW_Height = 5;
  raw.Params.RAW_RowAlign = 32;
  // Aligned to 32 bits, a row of 7 * 3 = 21 bytes takes 24, so five rows need 120 bytes. Without
  // the extra 15 the intact sample would be too short to read.
  raw.File.resize(8 * 3 * 5);
  s.push_back(raw);
  return s;
}

// Returns whether the read succeeded; checks the contract either way.
bool CheckRead(const TSample& s, const std::vector<uint8_t>& data) {
  // The target starts with a known size and colour so that a failed read which touched it is
  // noticed. The low byte of the number is red, so 0x123456 reads back as 0x56, 0x34, 0x12.
  TIEBitmap out(3, 3, ie24RGB, double(0x123456));
  // Readers write sizes into their parameters, so each read gets its own copy and the sample can
  // be used again.
  TIOParams p = s.Params;
  const bool ok = s.Read(data.data(), data.size(), out, p);
  if (!ok) {
    EXPECT_EQ(out.Width(), 3);
    EXPECT_EQ(out.PixelFormat(), ie24RGB);
    EXPECT_EQ(out.GetPixelRGB(2, 2), Rgb(0x56, 0x34, 0x12));
    EXPECT_FALSE(out.HasAlphaChannel());
    return false;
  }
  EXPECT_FALSE(out.IsEmpty());
  EXPECT_EQ(out.Width(), p.Width);
  EXPECT_EQ(out.Height(), p.Height);
  EXPECT_LE(int64_t(out.Width()) * out.Height(), kMaxBitmapPixels);
  if (out.HasAlphaChannel()) {
    EXPECT_EQ(out.AlphaChannelOrNull()->Width(), out.Width());
    EXPECT_EQ(out.AlphaChannelOrNull()->Height(), out.Height());
  }
  return true;
}

TEST(SmallCodecCorruption, SamplesAreReadable) {
  // If an intact sample did not read, the damage tests would exercise little more than its early
  // rejection.
  for (const TSample& s : Samples()) EXPECT_TRUE(CheckRead(s, s.File)) << s.Name;
}

TEST(SmallCodecCorruption, TruncationsFailCleanly) {
  for (const TSample& s : Samples()) {
    SCOPED_TRACE(s.Name);
    const size_t n = s.File.size();
    const size_t step = std::max<size_t>(1, n / 300);
    int succeeded = 0;
    // The first 64 lengths are tried one by one, since headers are short, and then about 300 steps
    // cover the rest: a file of 3000 bytes moves on by 10. Length 0 is included, the full length
    // is not.
    for (size_t len = 0; len < n; len += (len < 64 ? 1 : step)) {
      std::vector<uint8_t> cut(s.File.begin(), s.File.begin() + long(len));
      succeeded += CheckRead(s, cut);
    }
    // Cutting into the header never yields a picture.
    std::vector<uint8_t> tiny(s.File.begin(), s.File.begin() + long(std::min<size_t>(n, 6)));
    EXPECT_FALSE(CheckRead(s, tiny));
    EXPECT_LT(succeeded, int(n));
  }
}

TEST(SmallCodecCorruption, RandomByteDamageNeverBreaksTheContract) {
  // The fixed seed makes every run damage the same bytes. The generator runs on across samples, so
  // adding or moving one changes the damage done to those after it.
  std::mt19937 rng(20240607);
  for (const TSample& s : Samples()) {
    SCOPED_TRACE(s.Name);
    for (int round = 0; round < 400; ++round) {
      std::vector<uint8_t> bad = s.File;
      const int flips = 1 + int(rng() % 4);
      for (int i = 0; i < flips; ++i) {
        // Bias damage towards the header, where the counts and sizes live.
        const size_t span = (rng() & 1) ? std::min<size_t>(bad.size(), 160) : bad.size();
        const size_t at = rng() % span;
        bad[at] = (rng() & 1) ? uint8_t(rng()) : uint8_t(bad[at] ^ (1u << (rng() % 8)));
      }
      // The result is ignored because damage may miss anything that matters, or even put back the
      // same byte. Only the contract is checked.
      CheckRead(s, bad);
      // Stopping at the first failure keeps the log to one broken input.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Sizes within the pixel caps but far beyond what the few bytes can expand to.
TEST(SmallCodecCorruption, HugeDeclaredSizesAreRefusedBeforeAllocating) {
  struct Case { const char* name; TCodecRead read; std::vector<uint8_t> file; } cases[] = {
      {"BMP RLE8 40000 x 40000", ReadBMP,
       {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0x40, 0x9C, 0, 0, 0x40, 0x9C, 0, 0, 1, 0, 8, 0,
        1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"TGA RLE 40000 x 40000", ReadTGA, {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x9C, 0x40, 0x9C, 24, 0, 0xFF, 1, 2, 3}},
      {"PNM 40000 x 40000", ReadPNM, {'P', '5', ' ', '4', '0', '0', '0', '0', ' ', '4', '0', '0', '0', '0',
                                      ' ', '2', '5', '5', '\n', 0}},
      {"PSD 30000 x 30000 RLE", ReadPSD, {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0x75, 0x30, 0, 0,
                                          0x75, 0x30, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (auto& c : cases) {
    // 40000 x 40000 is 1.6 billion pixels, or 4.8 GB at three bytes each, from files of well under
    // a hundred bytes.
    TSample s{c.name, c.read, c.file, TIOParams()};
    EXPECT_FALSE(CheckRead(s, c.file)) << c.name;
  }
}

// Inputs minimised from fuzz runs; each once broke the contract (the
// sanitizer build reports the undefined behaviour they used to cause).
TEST(SmallCodecCorruption, FuzzFindingsFollowTheContract) {
  struct Case { const char* name; TCodecRead read; std::vector<uint8_t> file; } cases[] = {
      // Two embedded PNGs declaring near-2^32 sizes: ordering the directory
      // by area overflowed.
      {"ICO huge PNG sizes", ReadICO, {
         0x00, 0x00, 0x01, 0x00, 0x0C, 0x00, 0x07, 0x05, 0x00, 0x00, 0x01, 0x00, 0x16, 0x00, 0x28, 0x00,
         0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0xAA, 0x0B,
         0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xCE, 0x3E, 0x8D, 0x49, 0xFC, 0x7F, 0x00, 0x00, 0xC8, 0x00,
         0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0A, 0x00,
         0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x07, 0x05, 0x00, 0x47, 0x47, 0x47, 0x47, 0x47, 0x47, 0x47,
         0x47, 0x47, 0x47, 0x47, 0x47, 0x47, 0x47, 0x47, 0x00, 0x01, 0x00, 0x20, 0x00, 0xC8, 0x00, 0x00,
         0x00, 0xAA, 0xAA, 0xFF, 0xD4, 0xD4, 0xD4, 0x16, 0xEF, 0xFF, 0x16, 0xEF, 0x16, 0x16, 0x16, 0x00,
         0x00, 0xFF, 0x3B, 0x8D, 0x49, 0xFC, 0x7F, 0x08, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x13, 0x0B, 0x00,
         0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x20, 0x00, 0xC8, 0x00,
         0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x28, 0x3E, 0x8D, 0x49, 0xFC, 0x7F, 0x00, 0x00, 0xC8, 0x00,
         0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x07, 0x05, 0x00,
         0x00, 0x01, 0x00, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD4, 0x16, 0x16, 0x20, 0x00, 0x00, 0x00,
         0x01, 0x00, 0x04, 0x00, 0x07, 0x05, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x07, 0x00, 0x00,
         0x00, 0x0A, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00,
      }},
  };
  for (auto& c : cases) {
    TSample s{c.name, c.read, c.file, TIOParams()};
    // Either outcome is allowed here, so only the checks inside CheckRead can fail the test.
    CheckRead(s, c.file);
  }
}

}  // namespace
}  // namespace zz
