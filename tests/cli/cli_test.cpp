// zuziriz-cli run as a program: commands, outputs and exit codes.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "daz/container.h"
#include "daz/stream.h"
#include "layers/layer_factory.h"
#include "imageio/io.h"
#include "layers/shape_catalogue.h"

namespace zz {
namespace {

namespace fs = std::filesystem;
using test::Result;

// The helpers write into the fixture's temporary folder and return full paths, ready to be passed
// to Run. Each test gets an empty folder, so names may repeat between tests.
class Cli : public test::TCliFixture {
 protected:


  // A w x h picture with a red left half and a blue right half, as PNG.
  std::string PutPicture(const std::string& name, int w, int h) {
    TIEBitmap b(w, h, clBlue, 255);
    // Columns 0 to w / 2 - 1 turn red and the rest stay blue; with an odd width the middle column
    // is blue. TRGB lists blue first, so {0, 0, 255} is red.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w / 2; ++x) b.SetPixelRGB(x, y, TRGB{0, 0, 255});
    TZuzirIzIO io;
    io.AttachedBitmap(&b);
    // ASSERT_TRUE can't be used in a function that returns a value, so a failed save is recorded
    // and the path is returned all the same.
    EXPECT_TRUE(io.SaveToFile(Path(name), 0));
    return Path(name);
  }
  // The type is set even when loading fails, so callers check the result before they use it.
  static bool Read(const std::string& path, TIEBitmap& into, TIOFileType& type) {
    TZuzirIzIO io;
    io.AttachedBitmap(&into);
    const bool ok = io.LoadFromFile(path, true);
    type = io.Params().FileType;
    return ok;
  }
  // A DAZ stream at version 13600 with records of the given kinds.
  std::string PutDAZ(const std::string& name, const std::vector<int32_t>& kinds, size_t truncateTo = 0) {
    TIEStream s;
    // The tag is written as 13 bare bytes, with no length in front and no terminating zero.
    s.WriteBytes("ZUZIRIZLAYERS", 13);
    s.WriteInt32(13600);
    s.WriteInt32(-1);
    s.WriteInt32(static_cast<int32_t>(kinds.size()));
    s.WriteInt32(640);
    s.WriteInt32(480);
    s.WriteWideString("Holiday");
    s.WriteBool(true);
    s.WriteBool(false);  // no thumbnail
    for (int32_t k : kinds) {
      // The length isn't known yet, so a zero holds its place and is patched afterwards. It counts
      // the whole record, itself included: kind 1 gives 12 bytes of numbers and 28 of filler, so
      // 40.
      const size_t start = s.Position();
      s.WriteInt32(0);
      s.WriteInt32(13600);
      s.WriteInt32(k);
      for (int i = 0; i < 16 + 12 * k; ++i) s.WriteByte(uint8_t(i));
      s.PatchInt32(start, static_cast<int32_t>(s.Position() - start));
    }
    std::vector<uint8_t> bytes = s.Data();
    // Zero keeps the whole stream. A value above the stream's size would lengthen it with zeros
    // instead of cutting it.
    if (truncateTo) bytes.resize(truncateTo);
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the path is returned.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Path(name);
  }

};

// No command at all exits with 1, a wrong command or option with 2. An empty expected text is
// found in any output, so it leaves that stream unchecked.
TEST_F(Cli, HelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string inOut, inErr;
  } cases[] = {
      {{"--version"}, 0, "zuziriz-cli " ZZ_VERSION, ""},
      {{"--help"}, 0, "render IN... OUT", ""},
      {{}, 1, "", "Usage:"},
      {{"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
      {{"info"}, 2, "", "usage: zuziriz-cli info FILE"},
      {{"convert", "a.png"}, 2, "", "convert IN... OUT"},
      {{"convert", "a.png", "b.png", "c.png"}, 2, "", "several inputs need -o DIR"},
      {{"render", "a.png", "b.png", "--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
      {{"convert", "a.png", "-o", "d", "--jobs", "0"}, 2, "", "--jobs must be"},
      {{"shapes", "a.png", "--size"}, 2, "", "usage"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.code, c.code) << what;
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << what << ": " << r.out;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << what << ": " << r.err;
  }
}

TEST_F(Cli, ShapesListsTheWholeCatalogue) {
  const Result r = Run({"shapes"});
  ASSERT_EQ(r.code, 0);
  std::istringstream lines(r.out);
  std::string line;
  int i = 0;
  while (std::getline(lines, line)) {
    // Stops before a surplus line is turned into a shape number outside the catalogue; the count
    // after the loop catches missing lines.
    ASSERT_LT(i, kShapeCount);
    EXPECT_EQ(line, ShapeDisplayName(static_cast<TIEShape>(i))) << i;
    ++i;
  }
  EXPECT_EQ(i, 124);
}

TEST_F(Cli, InfoDescribesAPicture) {
  const Result r = Run({"info", PutPicture("p.png", 20, 10)});
  ASSERT_EQ(r.code, 0) << r.err;
  // The picture was saved with alpha 255 throughout, and such a file is reported as having no
  // alpha channel.
  for (const char* want : {"Type: 8 (Portable Network Graphics)", "Size: 20 x 10",
                           "Pixel format: ie24RGB", "Images: 1", "Alpha channel: no"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
}

TEST_F(Cli, InfoDescribesADAZDocument) {
  // A real document; daz_json_test.cpp checks every key of the JSON.
  TIELayerStack doc(DefaultLayerFactory());
  // The background is a layer of its own, which is why ielkImage is expected below although only a
  // shape and a text are added.
  doc.IEBitmap()->Allocate(64, 48, TColor(0xFFFFFF), 255);
  doc.LayersAdd(ielkShape, 2, 2, 10, 10);
  doc.LayersAdd(ielkText, 2, 20, 40, 12);
  LayersSaveToFile(doc, Path("doc.daz"), -2);
  const Result r = Run({"info", Path("doc.daz")});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* want : {"\"Version\"", "13600", "\"Layers\"", "\"ielkImage\"", "\"ielkShape\"",
                           "\"ielkText\""})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
}

TEST_F(Cli, InfoRefusesDamagedOrUnknownInput) {
  std::ofstream(Path("junk.bin")) << "nothing recognisable here";
  // Three stages of failure: the file can't be opened, its type isn't recognised, or its header
  // breaks off. Thirty bytes end one byte into the height (13 for the tag, 16 for four numbers, 1
  // more), so no record is reached.
  struct Case {
    std::string file, err;
  } cases[] = {{Path("missing.png"), "cannot read"},
               {Path("junk.bin"), "not a picture of a known type"},
               {PutDAZ("cut.daz", {0, 1}, 30), "damaged DAZ header"}};
  for (const Case& c : cases) {
    const Result r = Run({"info", c.file});
    EXPECT_EQ(r.code, 3) << c.file;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.file << ": " << r.err;
  }
}

TEST_F(Cli, ConvertWritesTheTypeOfTheExtension) {
  const std::string in = PutPicture("in.png", 8, 4);
  for (const char* name : {"out.bmp", "out.tif", "out.pcx"}) {
    const Result r = Run({"convert", in, Path(name)});
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    TIEBitmap back;
    TIOFileType type = 0;
    ASSERT_TRUE(Read(Path(name), back, type)) << name;
    EXPECT_EQ(type, IESaveExtToFileFormat(IEExtractExtension(name))) << name;
    // Opposite corners are compared, so swapped colour channels or a mirrored picture would both
    // fail.
    EXPECT_EQ(back.GetPixelRGB(0, 0), (TRGB{0, 0, 255})) << name;
    EXPECT_EQ(back.GetPixelRGB(7, 3), (TRGB{255, 0, 0})) << name;
  }
}

// Exit code 3 blames the input and 4 the output. A layered document is refused by convert when the
// target is a flat picture, and render refuses layered targets; each message names the other
// command.
TEST_F(Cli, ConvertAndRenderReportBadInputAndOutput) {
  const std::string in = PutPicture("in.png", 4, 4);
  const std::string daz = PutDAZ("doc.daz", {0});
  struct Case {
    std::string cmd, in, out;
    int code;
    std::string err;
  } cases[] = {
      {"convert", Path("missing.png"), Path("o.bmp"), 3, "cannot read"},
      {"convert", daz, Path("o.bmp"), 3, "use 'render'"},
      {"convert", in, Path("o.unknownext"), 4, "cannot write pictures of the type"},
      {"convert", in, Path("o.cur"), 4, "cannot write pictures of the type"},
      {"convert", in, Path("no/such/dir/o.bmp"), 4, "No such file or directory"},
      {"render", Path("missing.png"), Path("o.png"), 3, "cannot read"},
      {"render", in, Path("o.daz"), 4, "use 'convert'"},
      {"render", in, Path("o.ora"), 4, "use 'convert'"},
      {"render", in, Path("no/such/dir/o.png"), 4, "No such file or directory"},
  };
  for (const Case& c : cases) {
    const Result r = Run({c.cmd, c.in, c.out});
    EXPECT_EQ(r.code, c.code) << c.cmd << " " << c.in << " " << c.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // A failed run must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(c.out)) << c.out;
  }
}

TEST_F(Cli, RenderFlattensAPicture) {
  const std::string in = PutPicture("in.png", 6, 2);
  const Result r = Run({"render", in, Path("flat.bmp")});
  ASSERT_EQ(r.code, 0) << r.err;
  TIEBitmap back;
  TIOFileType type = 0;
  ASSERT_TRUE(Read(Path("flat.bmp"), back, type));
  // The type number is spelled out here, so the test also fails if the number for BMP changes.
  EXPECT_EQ(type, 5);
  ASSERT_EQ(back.Width(), 6);
  EXPECT_EQ(back.GetPixelRGB(1, 1), (TRGB{0, 0, 255}));
  EXPECT_EQ(back.GetPixelRGB(5, 0), (TRGB{255, 0, 0}));
}

TEST_F(Cli, ShapesDrawsAContactSheet) {
  const Result r = Run({"shapes", Path("sheet.png"), "--size", "32"});
  ASSERT_EQ(r.code, 0) << r.err;
  TIEBitmap sheet;
  TIOFileType type = 0;
  ASSERT_TRUE(Read(Path("sheet.png"), sheet, type));
  // Eight cells a row, each 32 + 8 + 200 = 240 wide, give 1920. The 124 shapes need 15.5 rows, so
  // 16 rows of 38 give 608, with the last one half filled.
  EXPECT_EQ(sheet.Width(), 8 * (32 + 8 + 200));
  EXPECT_EQ(sheet.Height(), 16 * (32 + 6));
  // The first preview (an ellipse) is filled at its centre; the corner of its cell is not.
  EXPECT_NE(sheet.GetPixelRGB(3 + 16, 3 + 16), (TRGB{255, 255, 255}));
  // Previews start 3 pixels into the cell, so (19, 19) is the middle of the first one and (1, 1)
  // lies in the margin before it.
  EXPECT_EQ(sheet.GetPixelRGB(1, 1), (TRGB{255, 255, 255}));
  // 8 is too small, 5000 too large and x no number; all three count as wrong usage. A type that
  // can't be written is an output error instead, hence 4 below.
  for (const char* bad : {"8", "x", "5000"}) {
    const Result b = Run({"shapes", Path("s2.png"), "--size", bad});
    EXPECT_EQ(b.code, 2) << bad;
  }
  EXPECT_EQ(Run({"shapes", Path("s.unknownext")}).code, 4);
}

TEST_F(Cli, RenderFlattensALayeredDocument) {
  TIELayerStack doc(DefaultLayerFactory());
  doc.IEBitmap()->Allocate(20, 10, TColor(0xFFFFFF), 255);
  // The layer covers columns 5 to 8 and rows 2 to 5. Pixel (6, 3) therefore shows its red and (1,
  // 1) the white background.
  const int32_t i = doc.LayersAdd(ielkImage, 5, 2, 4, 4);
  doc.Layers(i)->GetBitmap()->Fill(clRed);
  const std::string daz = Path("doc.daz");
  LayersSaveToFile(doc, daz, -2);
  const Result r = Run({"render", daz, Path("flat.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  TIEBitmap back;
  TIOFileType type = 0;
  ASSERT_TRUE(Read(Path("flat.png"), back, type));
  ASSERT_EQ(back.Width(), 20);
  EXPECT_EQ(back.GetPixelRGB(6, 3), (TRGB{0, 0, 255}));
  EXPECT_EQ(back.GetPixelRGB(1, 1), (TRGB{255, 255, 255}));
}

TEST_F(Cli, TypesListWhatThisSystemReadsAndWrites) {
  const Result r = Run({"types"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Returns the rest of the line from head on, or an empty string when head is absent, so that the
  // search for the expected words fails instead of substr throwing.
  auto line = [&](const std::string& head) {
    const size_t at = r.out.find(head);
    return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
  };
  // The spaces count: type numbers are right-aligned in three columns, and a type that can only be
  // read has blanks where "write" would stand.
  struct Case {
    const char* head;
    const char* has;
  } cases[] = {
      {" 33  High Efficiency Image File", "read write  heic heif"},
      {" 29  Microsoft HD Photo", "read write  hdp wdp jxr"},
      {" 32  DirectDraw Surface", "read write  dds"},
      {" 31  Scalable Vector Graphics", "read write  svg"},
      {"  9  Windows Metafile", "(cannot be read on this system)"},
      {"  7  Windows Cursor", "read        cur"},
      {" 26  ZuzirIz Layers", "read write"},
  };
  for (const Case& c : cases) EXPECT_NE(line(c.head).find(c.has), std::string::npos) << line(c.head);
  EXPECT_EQ(r.out.find("Raw Bitmap"), std::string::npos);  // no extension, not for files
  EXPECT_EQ(Run({"types", "x"}).code, 2);
}

TEST_F(Cli, ProbeTellsTheExtensionTypeFromTheContentType) {
  // A PNG under a .jpg name makes the two answers differ, 3 by extension and 8 by content, so
  // neither can be copied from the other.
  fs::copy_file(PutPicture("p.png", 4, 4), Path("photo.jpg"));
  std::ofstream(Path("notes")) << "plain words";
  struct Case {
    std::string file, ext, content;
  } cases[] = {
      {Path("photo.jpg"), "extension: 3 JPEG Image\n", "content: 8 Portable Network Graphics\n"},
      {Path("p.png"), "extension: 8 Portable Network Graphics\n",
       "content: 8 Portable Network Graphics\n"},
      {Path("notes"), "extension: 0 unknown\n", "content: 0 unknown\n"},
  };
  for (const Case& c : cases) {
    const Result r = Run({"probe", c.file});
    ASSERT_EQ(r.code, 0) << c.file << ": " << r.err;
    // The whole output is compared, so an extra line or the reverse order fails too.
    EXPECT_EQ(r.out, c.ext + c.content) << c.file;
  }
  // With an unreadable file nothing may reach standard output, not even the type its extension
  // would give.
  const Result missing = Run({"probe", Path("missing.png")});
  EXPECT_EQ(missing.code, 3);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "zuziriz-cli: cannot read '" + Path("missing.png") + "': No such file or directory\n");
  EXPECT_EQ(Run({"probe"}).code, 2);
}

}  // namespace
}  // namespace zz
