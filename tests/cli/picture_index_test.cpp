// "FILE::n" as an input of zuziriz-cli: picture n of a multi-picture file,
// and a clear error beyond the pictures it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "imageio/io.h"

namespace zz {
namespace {

using test::Result;

// Runs the command line program on inputs written as "FILE::n" and judges it by exit code,
// messages and the picture it writes. Fixture names the multi-picture inputs in the source tree,
// and Read decodes what the program wrote so that its size and pixels can be compared. Indices
// count from 0, so the count itself is the first index refused. The tests cover a picture that
// exists, one beyond the end, and the naming of pictures by info and by a run with several inputs.
class PictureIndex : public test::TCliFixture {
 protected:
  static std::string Fixture(const std::string& name) {
    return std::string(ZZ_SOURCE_DIR) + "/tests/imageio/fixtures/" + name;
  }
  // The pixels land in the caller's bitmap, which is attached to a reader that lives only for this
  // call. A failed load comes back as false, so callers assert on it before they look at the
  // bitmap.
  static bool Read(const std::string& path, TIEBitmap& into) {
    TZuzirIzIO io;
    io.AttachedBitmap(&into);
    return io.LoadFromFile(path, true);
  }
};

// Pages of different sizes and colours, so a wrong page cannot pass.
TEST_F(PictureIndex, ConvertReadsThePictureTheIndexNames) {
  struct Case {
    const char* file;
    int index, width, height;
    TRGB centre;
  };
  const std::vector<Case> cases = {
      {"three_pages_magick.tif", 0, 4, 4, {0, 0, 255}},
      {"three_pages_magick.tif", 2, 6, 2, {255, 0, 0}},
      {"three_frames_magick.gif", 1, 4, 4, {0, 255, 0}},
      {"three_frames_magick.gif", 2, 4, 4, {255, 0, 0}},
      {"two_pages_rsvg.pdf", 1, 80, 60, {0, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + "::" + std::to_string(c.index));
    // The cases share one output name. Neighbouring cases differ in centre colour, so a picture
    // left over from the case before would be noticed.
    const std::string out = Path("out.png");
    const Result r = Run({"convert", Fixture(c.file) + "::" + std::to_string(c.index), out});
    ASSERT_EQ(r.code, 0) << r.err;
    TIEBitmap b;
    ASSERT_TRUE(Read(out, b));
    EXPECT_EQ(b.Width(), c.width);
    EXPECT_EQ(b.Height(), c.height);
    const TRGB px = b.GetPixelRGB(c.width / 2, c.height / 2);
    EXPECT_EQ(px.r, c.centre.r);
    EXPECT_EQ(px.g, c.centre.g);
    EXPECT_EQ(px.b, c.centre.b);
  }
}

TEST_F(PictureIndex, AnIndexBeyondThePicturesSaysHowManyThereAre) {
  TIEBitmap one(3, 3, clWhite, 255);
  {
    TZuzirIzIO io;
    io.AttachedBitmap(&one);
    ASSERT_TRUE(io.SaveToFile(Path("one.png"), ioPNG));
  }
  // The "::3" of a three-page file is the nearest miss, since its pages are ::0 to ::2. A file
  // with one picture has a wording of its own.
  const struct {
    std::string input, says;
  } cases[] = {
      {Fixture("three_pages_magick.tif") + "::3", "holds 3 pictures (::0 to ::2); there is no picture 3"},
      {Fixture("three_frames_magick.gif") + "::7", "holds 3 pictures (::0 to ::2); there is no picture 7"},
      {Fixture("two_pages_rsvg.pdf") + "::2", "holds 2 pictures (::0 to ::1); there is no picture 2"},
      {Path("one.png") + "::1", "holds one picture (::0); there is no picture 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    for (const char* command : {"convert", "render"}) {
      const Result r = Run({command, c.input, Path("out.png")});
      EXPECT_EQ(r.code, 3);
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      // Nothing in this test writes out.png with success, so the check holds on each pass of both
      // loops.
      EXPECT_FALSE(test::fs::exists(Path("out.png")));
    }
    const Result info = Run({"info", c.input});
    EXPECT_EQ(info.code, 3);
    EXPECT_NE(info.err.find(c.says), std::string::npos) << info.err;
  }
}

TEST_F(PictureIndex, InfoAndBatchNameThePicture) {
  // The size is that of page 1 alone, while "Images" still counts the whole file.
  const Result info = Run({"info", Fixture("three_pages_magick.tif") + "::1"});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("Size: 5 x 3"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Images: 3"), std::string::npos) << info.out;

  // Two pages of one file into one folder get names of their own.
  const std::string tif = Fixture("three_pages_magick.tif");
  // The number in the output name is the picture's index, not its place in the list: the second
  // input gives "-2", not "-1".
  const Result r = Run({"convert", tif + "::0", tif + "::2", "-o", Path("pages")});
  ASSERT_EQ(r.code, 0) << r.err;
  TIEBitmap first, third;
  ASSERT_TRUE(Read(Path("pages/three_pages_magick-0.png"), first));
  ASSERT_TRUE(Read(Path("pages/three_pages_magick-2.png"), third));
  EXPECT_EQ(first.Width(), 4);
  EXPECT_EQ(third.Width(), 6);
}

}  // namespace
}  // namespace zz
