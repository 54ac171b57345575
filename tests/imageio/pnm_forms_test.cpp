// The Netpbm writer writes the form the file name asks for, so other readers
// (which seldom know PAM) can open ".ppm", ".pgm" and ".pbm" files.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "imageio/codecs/codecs.h"
#include "test_pictures.h"

namespace zz {
namespace {

using test::MakePicture;

TEST(PNMForms, TheExtensionNamesTheForm) {
  enum Kind { rgb, rgba, grey };
  struct Case {
    Kind kind;
    const char* ext;
    const char* magic;
    TIEPixelFormat readBack;
    bool alpha;
  };
  const Case cases[] = {
      {rgba, "ppm", "P6", ie24RGB, false}, {rgba, "pgm", "P5", ie8g, false},
      {rgba, "pbm", "P4", ie1g, false},    {rgb, "pgm", "P5", ie8g, false},
      {rgb, "pbm", "P4", ie1g, false},     {grey, "ppm", "P6", ie24RGB, false},
      {rgb, "pam", "P7", ie24RGB, false},  {rgba, "pam", "P7", ie24RGB, true},
      {rgba, "pxm", "P7", ie24RGB, true},  {rgba, "", "P7", ie24RGB, true},
      {rgb, "", "P6", ie24RGB, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " of kind " + std::to_string(c.kind));
    TIEBitmap src;
    MakePicture(src, 13, 7, 0, c.kind == rgba);
    if (c.kind == grey) src.SetPixelFormat(ie8g);
    TIOParams p;
    p.TargetExtension = c.ext;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePNM(src, p, bytes));
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), c.magic);
    TIEBitmap back;
    TIOParams q;
    ASSERT_TRUE(ReadPNM(bytes.data(), bytes.size(), back, q));
    EXPECT_EQ(back.PixelFormat(), c.readBack);
    EXPECT_EQ(back.AlphaChannelOrNull() != nullptr, c.alpha);
    ASSERT_EQ(back.Width(), 13);
    // Colour forms keep the colours exactly, alpha or not.
    if (c.readBack == ie24RGB && c.kind != grey) {
      for (int y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(back.GetScanline(y), src.GetScanline(y), 13 * 3), 0) << "row " << y;
    }
    EXPECT_EQ(src.AlphaChannelOrNull() != nullptr, c.kind == rgba);  // the picture is left as it was
  }
}

}  // namespace
}  // namespace zz
