// zuziriz-cli on layered documents and many files: convert keeps layers,
// info describes OpenRaster, batch goes on after a failure.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "daz/container.h"
#include "imageio/editor_defaults.h"
#include "imageio/io.h"
#include "imageio/stack_io_host.h"
#include "layers/layer_factory.h"

namespace zz {
namespace {

namespace fs = std::filesystem;
using test::Result;

// Supplies a document with known layer properties and a loader that runs inside the test, so what
// the program wrote is read back without running it again.
class LayeredCli : public test::TCliFixture {
 protected:
  // Background, two image layers and a shape layer, each with its own name,
  // place, opacity, visibility and blend mode.
  void BuildDocument(TIELayerStack& doc) {
    // The canvas is 60 x 40; the info and render checks depend on this size.
    doc.IEBitmap()->Allocate(60, 40, TColor(0xFFFFFF), 255);
    doc.Layers(0)->SetName("Paper");
    // The values are chosen to differ from layer to layer, so a swap or a dropped property shows.
    // The negative x puts one layer partly off the canvas, and its sign must survive the
    // conversions.
    struct L {
      TIELayerKind kind;
      int x, y, w, h;
      const char* name;
      double opacity;
      bool visible;
      TIERenderOperation op;
    } layers[] = {
        {ielkImage, 5, 4, 20, 10, "glass", 0.5, true, ielMul},
        {ielkImage, -3, 22, 12, 6, "hidden one", 1.0, false, ielScreen},
        {ielkShape, 30, 10, 16, 16, "disc", 0.75, true, ielDarken},
    };
    for (const L& l : layers) {
      const int32_t i = doc.LayersAdd(l.kind, l.x, l.y, l.w, l.h);
      TIELayer* layer = doc.Layers(i);
      // Only image layers are given pixels here, filling exactly the layer's box.
      if (l.kind == ielkImage) layer->GetBitmap()->Allocate(l.w, l.h, TColor(0x3050A0), 255);
      layer->SetName(l.name);
      layer->SetOpacity(l.opacity);
      layer->SetVisible(l.visible);
      layer->SetOperation(l.op);
    }
  }
  bool Load(const std::string& file, TIELayerStack& into) {
    // The host works on the caller's stack and lives only for this call; the loaded layers stay in
    // into.
    TStackIOHost host(into);
    return host.IO().LoadFromFile(file, true);
  }
};

TEST_F(LayeredCli, DazToOpenRasterAndBackKeepsEveryLayer) {
  TIELayerStack doc(DefaultLayerFactory());
  BuildDocument(doc);
  LayersSaveToFile(doc, Path("doc.daz"), -1);
  Result r = Run({"convert", Path("doc.daz"), Path("doc.ora")});
  ASSERT_EQ(r.code, 0) << r.err;
  // The second leg starts from the .ora alone, so whatever the first conversion dropped cannot
  // reappear in back.daz.
  r = Run({"convert", Path("doc.ora"), Path("back.daz"), "--compression", "-1"});
  ASSERT_EQ(r.code, 0) << r.err;
  TIELayerStack back(DefaultLayerFactory());
  ASSERT_TRUE(Load(Path("back.daz"), back));
  // Asserted first, since the loop indexes both stacks with the same i.
  ASSERT_EQ(back.LayersCount(), doc.LayersCount());
  for (int32_t i = 0; i < doc.LayersCount(); ++i) {
    SCOPED_TRACE(i);
    const TIELayer* o = doc.Layers(i);
    const TIELayer* l = back.Layers(i);
    // Vector layers reach OpenRaster as pictures and come back as images.
    EXPECT_EQ(l->Kind(), ielkImage);
    EXPECT_EQ(l->Name(), o->Name());
    EXPECT_EQ(l->PosX(), o->PosX());
    EXPECT_EQ(l->PosY(), o->PosY());
    EXPECT_EQ(l->Width(), o->Width());
    EXPECT_EQ(l->Height(), o->Height());
    // The opacity may come back split between a fraction and a 0 to 255 transparency, so their
    // product is compared. For "glass", 0.5 with 255 gives 0.5. The tolerance is finer than a byte
    // step: 128/255 is about 0.502 and would fail.
    EXPECT_NEAR(l->Opacity() * l->Transparency() / 255.0, o->Opacity(), 1e-4);
    EXPECT_EQ(l->Visible(), o->Visible());
    EXPECT_EQ(l->Operation(), o->Operation());
  }
  // The picture of the image layer survives both trips (deflate is lossless).
  EXPECT_EQ(back.Layers(1)->GetBitmap()->GetPixelRGB(3, 3), doc.Layers(1)->GetBitmap()->GetPixelRGB(3, 3));
}

TEST_F(LayeredCli, InfoListsTheLayersOfAnOpenRasterFile) {
  TIELayerStack doc(DefaultLayerFactory());
  BuildDocument(doc);
  LayersSaveToFile(doc, Path("doc.daz"), -1);
  ASSERT_EQ(Run({"convert", Path("doc.daz"), Path("doc.ora")}).code, 0);
  const Result r = Run({"info", Path("doc.ora")});
  ASSERT_EQ(r.code, 0) << r.err;
  // Plain substring search, so the spacing after each colon is part of what is expected. A match
  // shows that the text occurs, not which layer it belongs to. The count of 4 is the background
  // plus three layers.
  for (const char* want : {"\"LayerCount\": 4", "\"Width\": 60", "\"Height\": 40", "\"Name\": \"Paper\"",
                           "\"Name\": \"glass\"", "\"Name\": \"hidden one\"", "\"Name\": \"disc\"",
                           "\"Visible\": false", "\"Operation\": \"ielMul\"", "\"Operation\": \"ielDarken\"",
                           "\"PosX\": -3", "\"Opacity\": 0.5"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
}

TEST_F(LayeredCli, APictureBecomesAOneLayerDocument) {
  TIEBitmap pic(7, 5, TColor(0x00FF00), 255);
  TZuzirIzIO io;
  io.AttachedBitmap(&pic);
  ASSERT_TRUE(io.SaveToFile(Path("p.png"), 0));
  for (const char* out : {"p.daz", "p.ora"}) {
    SCOPED_TRACE(out);
    const Result r = Run({"convert", Path("p.png"), Path(out)});
    ASSERT_EQ(r.code, 0) << r.err;
    TIELayerStack back(DefaultLayerFactory());
    ASSERT_TRUE(Load(Path(out), back));
    ASSERT_EQ(back.LayersCount(), 1);
    EXPECT_EQ(back.Layers(0)->Width(), 7);
    // The picture was filled with 0x00FF00, so full green shows that the pixels arrived along with
    // the size.
    EXPECT_EQ(back.Layers(0)->GetBitmap()->GetPixelRGB(2, 2).g, 255);
  }
}

TEST_F(LayeredCli, ThirtyTwoBitBmpKeepsItsAlpha) {
  TIEBitmap pic(6, 4, TColor(0x0000FF), 255);
  // Row 1 gets alpha 0, 40, 80, 120, 160 and 200, all within a byte; the other rows stay at 255.
  for (int x = 0; x < 6; ++x) pic.SetAlpha(x, 1, uint8_t(40 * x));
  TZuzirIzIO io;
  // The editor defaults are applied to the parameters before saving, and again below before each
  // load.
  IEApplyEditorDefaults(io.Params());
  io.AttachedBitmap(&pic);
  ASSERT_TRUE(io.SaveToFile(Path("a.bmp"), 0));
  for (const char* out : {"a.png", "b.bmp"}) {
    SCOPED_TRACE(out);
    const Result r = Run({"convert", Path("a.bmp"), Path(out)});
    ASSERT_EQ(r.code, 0) << r.err;
    TIEBitmap back;
    TZuzirIzIO in;
    IEApplyEditorDefaults(in.Params());
    in.AttachedBitmap(&back);
    ASSERT_TRUE(in.LoadFromFile(Path(out), true));
    ASSERT_TRUE(back.HasAlphaChannel());
    for (int x = 0; x < 6; ++x) EXPECT_EQ(back.GetAlpha(x, 1), 40 * x) << x;
    // A pixel outside the graded row must still be opaque, so a result that is transparent
    // throughout or has its rows shifted by one does not pass.
    EXPECT_EQ(back.GetAlpha(0, 0), 255);
  }
}

TEST_F(LayeredCli, BatchConvertsTheGoodFilesAndNamesTheBadOne) {
  TIEBitmap pic(5, 5, TColor(0xFF0000), 255);
  TZuzirIzIO io;
  io.AttachedBitmap(&pic);
  ASSERT_TRUE(io.SaveToFile(Path("one.png"), 0));
  ASSERT_TRUE(io.SaveToFile(Path("two.jpg"), 0));
  // The extension says PNG but the content does not, so the failure comes from reading the file.
  std::ofstream(Path("bad.png")) << "not a picture at all";
  // One job and three jobs must give the same result. Each run has its own output directory, so
  // files from the first cannot satisfy the checks of the second.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const std::string out = Path(std::string("out") + jobs);
    const Result r = Run({"convert", Path("one.png"), Path("bad.png"), Path("two.jpg"), "-o", out,
                          "--format", "bmp", "--jobs", jobs});
    // One unreadable input decides the exit code, although the other two files are written.
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(fs::exists(out + "/one.bmp"));
    EXPECT_TRUE(fs::exists(out + "/two.bmp"));
    EXPECT_FALSE(fs::exists(out + "/bad.bmp"));
    EXPECT_NE(r.err.find("cannot read '" + Path("bad.png") + "': "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("one.png"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 of 3 files failed"), std::string::npos) << r.err;
  }
  // Render flattens a layered document among pictures; two inputs of one name
  // do not overwrite each other.
  TIELayerStack doc(DefaultLayerFactory());
  BuildDocument(doc);
  LayersSaveToFile(doc, Path("doc.daz"), -1);
  // one.png is given twice and both would become flat/one.png. The repeat is refused with code 4,
  // while the three distinct outputs are still written.
  const Result r = Run({"render", Path("doc.daz"), Path("one.png"), Path("two.jpg"), Path("one.png"), "-o",
                        Path("flat")});
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("would write over"), std::string::npos) << r.err;
  for (const char* f : {"doc.png", "one.png", "two.png"}) EXPECT_TRUE(fs::exists(Path("flat") + "/" + f)) << f;
  TIEBitmap flat;
  TZuzirIzIO in;
  in.AttachedBitmap(&flat);
  ASSERT_TRUE(in.LoadFromFile(Path("flat/doc.png"), true));
  // The width is that of the canvas: the layer starting at x = -3 does not widen the picture to
  // 63.
  EXPECT_EQ(flat.Width(), 60);
}

// A PNG declaring Side x Side RGB pixels, padded with a private chunk so
// that its size is plausible for that many, and without their data.
[[maybe_unused]] std::vector<uint8_t> HugePng(uint32_t Side, size_t Padding) {
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Appends one chunk to f: body length, type, body, checksum. The checksum covers type and body
  // but not the length, which is why start is taken after the length is written.
  auto chunk = [&f](const char* type, const std::vector<uint8_t>& body) {
    // Most significant byte first, as PNG requires: 16384 becomes 00 00 40 00.
    auto be = [&f](uint32_t v) {
      for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(v >> s));
    };
    be(uint32_t(body.size()));
    const size_t start = f.size();
    f.insert(f.end(), type, type + 4);
    f.insert(f.end(), body.begin(), body.end());
    // The checksum is computed before be appends to f, so its own bytes are not included and a
    // reallocation cannot disturb the pointer.
    be(uint32_t(crc32(0, f.data() + start, uInt(f.size() - start))));
  };
  std::vector<uint8_t> ihdr;
  // Width, then height, both equal to Side. With the five bytes below, the header has the 13 bytes
  // PNG prescribes.
  for (int i = 0; i < 2; ++i)
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t(Side >> s));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  // The lower-case first letter marks the chunk as ancillary, so a PNG reader may skip it without
  // knowing it.
  chunk("prIv", std::vector<uint8_t>(Padding, 0));
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});  // an empty zlib stream
  chunk("IEND", {});
  return f;
}

#if !defined(__SANITIZE_ADDRESS__)
// Compiled out under AddressSanitizer, which itself reserves far more address space than the limit
// allows; HugePng then has no caller, hence its maybe_unused.
TEST_F(LayeredCli, APictureTooBigForMemoryExitsWithFive) {
  // 16384 x 16384 RGB wants 768 MiB; the tool runs with 512 MiB of address space.
  const std::vector<uint8_t> png = HugePng(16384, 800 << 10);
  std::ofstream(Path("huge.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // ulimit -v counts in KiB, so 524288 is 512 MiB. It is set in the child shell and binds only the
  // program, not the test process. The paths sit in single quotes inside a double-quoted command
  // and must contain neither kind of quote.
  const std::string cmd = "ulimit -v 524288; '" + test::CliPath().string() + "' convert '" +
                          Path("huge.png") + "' '" + Path("out.bmp") + "' 2>'" + Path("err") + "'";
  // system returns a wait status, not an exit code; WEXITSTATUS has a meaning only once WIFEXITED
  // holds.
  const int status = std::system(("sh -c \"" + cmd + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_NE(test::Slurp(Path("err")).find("not enough memory for a 16384 \u00d7 16384 picture"),
            std::string::npos)
      << test::Slurp(Path("err"));
  // Running out of memory must not leave an output file behind.
  EXPECT_FALSE(fs::exists(Path("out.bmp")));
}
#endif

}  // namespace
}  // namespace zz
