// The composite of a document written as one flat picture.
#include "imageio/merged_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "imageio/io.h"
#include "document/global_settings.h"
#include "layers/layer_factory.h"

namespace zz {
namespace {

namespace fs = std::filesystem;

// Each test gets a new fixture, and so its own directory and its own two-layer document: a 20 x 10
// white background at index 0 and a 4 x 4 red layer above it. The tests use these indices and
// sizes as plain numbers, so a change in SetUp has to be followed through ExpectComposite and the
// test bodies.
class MergedSave : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zz_merged_XXXXXX";
    // mkdtemp writes the final name into tmpl itself, so dir can be taken only after the call. A
    // failed ASSERT here makes gtest skip the test body.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
    stack.IEBitmap()->Allocate(20, 10, clWhite, 255);
    // The square covers x 5 to 8 and y 2 to 5.
    const int red = stack.LayersAdd(ielkImage, 5, 2, 4, 4);
    stack.Layers(red)->GetBitmap()->Fill(clRed);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& n) const { return dir + "/" + n; }
  static bool Decode(const std::vector<uint8_t>& bytes, TIEBitmap& into) {
    TZuzirIzIO io;
    io.AttachedBitmap(&into);
    return io.LoadFromBuffer(bytes.data(), bytes.size(), 0);
  }
  static bool Read(const std::string& path, TIEBitmap& into) {
    TZuzirIzIO io;
    io.AttachedBitmap(&into);
    return io.LoadFromFile(path, true);
  }
  // The merged picture: red square over white at (5, 2).
  static void ExpectComposite(TIEBitmap& b) {
    // An ASSERT in a helper leaves only the helper: it protects the pixel reads below from a wrong
    // size, but the calling test carries on.
    ASSERT_EQ(b.Width(), 20);
    ASSERT_EQ(b.Height(), 10);
    // TRGB lists blue first, so {0, 0, 255} is red.
    EXPECT_EQ(b.GetPixelRGB(6, 3), (TRGB{0, 0, 255}));
    EXPECT_EQ(b.GetPixelRGB(1, 1), (TRGB{255, 255, 255}));
    // x = 9 is the first column right of the square (5 + 4), so a square drawn too wide or shifted
    // right shows up here.
    EXPECT_EQ(b.GetPixelRGB(9, 3), (TRGB{255, 255, 255}));
  }

  std::string dir;
  TIELayerStack stack{DefaultLayerFactory()};
};

TEST_F(MergedSave, FileTakesTheTypeFromTheExtensionAndKeepsTheDocument) {
  const int current = stack.LayersCurrent();
  const std::string out = Path("merged.png");
  ASSERT_TRUE(LayersSaveMergedTo(stack, out));
  EXPECT_EQ(FindFileFormat(out), ioPNG);
  TIEBitmap back;
  ASSERT_TRUE(Read(out, back));
  ExpectComposite(back);
  EXPECT_EQ(stack.LayersCount(), 2);
  EXPECT_EQ(stack.LayersCurrent(), current);
  EXPECT_EQ(stack.Layers(1)->PosX(), 5);
  // This pixel is red in the saved file but lies under the square in the document: the background
  // must still be white, or the merge was drawn into the layer itself.
  EXPECT_EQ(stack.Layers(0)->GetBitmap()->GetPixelRGB(6, 3), (TRGB{255, 255, 255}));
}

TEST_F(MergedSave, UnknownExtensionWritesJPEG) {
  const std::string out = Path("merged.unknownext");
  ASSERT_TRUE(LayersSaveMergedTo(stack, out));
  EXPECT_EQ(FindFileFormat(out), ioJPEG);
}

TEST_F(MergedSave, BufferAndStreamFormsRoundTrip) {
  // ExpectComposite compares exact colours, so a lossy type such as JPEG cannot join this list.
  for (TIOFileType t : {TIOFileType(ioPNG), TIOFileType(ioBMP), TIOFileType(ioTIFF)}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LayersSaveMergedTo(stack, bytes, t)) << t;
    EXPECT_EQ(FindBufferFormat(bytes.data(), bytes.size()), t);
    TIEBitmap back;
    ASSERT_TRUE(Decode(bytes, back)) << t;
    ExpectComposite(back);

    std::ostringstream os;
    // The six characters put the stream past its start. The picture must follow them and equal the
    // buffer form byte for byte, so offsets stored inside it count from the picture, not from the
    // stream.
    os << "prefix";
    ASSERT_TRUE(LayersSaveMergedTo(stack, os, t)) << t;
    EXPECT_EQ(os.str().substr(6), std::string(bytes.begin(), bytes.end())) << t;
  }
}

TEST_F(MergedSave, AbortedSavesReportFalseAndKeepTheOldFile) {
  const std::string out = Path("keep.cur");  // no writer for cursors
  // The temporary stream closes at the end of this statement, so "old" is on disk before the save
  // is tried.
  std::ofstream(out) << "old";
  EXPECT_FALSE(LayersSaveMergedTo(stack, out));
  std::ifstream in(out);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "old");

  EXPECT_FALSE(LayersSaveMergedTo(stack, Path("no/such/dir/x.png")));
  EXPECT_FALSE(LayersSaveMergedTo(stack, std::string()));
  // Starts filled, to show that a refused save empties the caller's buffer.
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_FALSE(LayersSaveMergedTo(stack, bytes, ioWMF));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(LayersSaveMergedTo(stack, bytes, ioDAZ)) << "a merged picture is no layered file";
}

TEST_F(MergedSave, ProgressAndEndOfWorkReachTheCaller) {
  int finished = 0, last = -1;
  stack.fOnProgress = [&](TIELayerStack*, int32_t p) { last = p; };
  stack.fOnFinishWork = [&](TIELayerStack*) { ++finished; };
  ASSERT_TRUE(LayersSaveMergedTo(stack, Path("p.bmp")));
  EXPECT_EQ(last, 100);
  // The end of work may be signalled more than once, but the last progress value has to be exactly
  // 100.
  EXPECT_GE(finished, 1);
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

// Restores the process-wide budget however a test ends.
struct BudgetGuard {
  // Read when the guard is constructed, so the guard must be declared before a test changes the
  // budget.
  int64_t saved = IEGlobalSettings().MaxDocumentPixels;
  ~BudgetGuard() { IEGlobalSettings().MaxDocumentPixels = saved; }
};

// A one-pixel picture shown at a huge size is the cheapest decompression
// bomb: the composite is refused before any pixel is made, with the reason.
TEST(PixelBudget, HugeCanvasesAreRefusedUpFrontWithTheReason) {
  BudgetGuard guard;
  TIELayerStack stack{DefaultLayerFactory()};
  stack.IEBitmap()->Allocate(1, 1, clWhite, 255);
  // Only the shown size grows, the bitmap stays 1 x 1. 65536 x 7168 is 469,762,048 pixels, which
  // the message rounds to 470 megapixels.
  stack.Layers(0)->SetWidthD(65536);
  stack.Layers(0)->SetHeightD(7168);
  stack.LayersAdd(ielkImage, 0, 0, 4, 4);
  std::vector<uint8_t> out;
  std::string reason;
  auto merge = [&] {
    // A new report for each call, so that an earlier refusal cannot leave its text in reason.
    TIEVectorExportReport report;
    const bool ok = LayersSaveMergedTo(stack, out, ioPNG, TMergedSaveOptions{}, &report);
    reason = report.Error;
    return ok;
  };
  EXPECT_FALSE(merge());
  EXPECT_EQ(reason,
            "the document's canvas is 65536 \u00D7 7168 (470 megapixels), above the limit of 256 "
            "megapixels");
  // The budget is a setting: the same document within a small one, and a
  // small document above it.
  const struct Case {
    // The limit is inclusive: 40 x 30 is 1200 pixels, which passes a budget of 1200 and fails one
    // of 1000.
    int64_t budget;
    int w, h;
    const char* reason;
  } cases[] = {
      {1200, 40, 30, ""},
      {1000, 40, 30, "the document's canvas is 40 \u00D7 30 (0.0012 megapixels), above the limit of "
                     "0.001 megapixels"},
      {2'500'000, 2000, 1300, "the document's canvas is 2000 \u00D7 1300 (2.6 megapixels), above the "
                              "limit of 2.5 megapixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    IEGlobalSettings().MaxDocumentPixels = c.budget;
    stack.Layers(0)->SetWidthD(c.w);
    stack.Layers(0)->SetHeightD(c.h);
    // An empty expected reason stands for a merge that succeeds.
    EXPECT_EQ(merge(), *c.reason == 0);
    EXPECT_EQ(reason, c.reason);
  }
  // A layer that would be drawn above the budget, in a small cropped canvas.
  IEGlobalSettings().MaxDocumentPixels = 10'000;
  // The canvas of 2500 pixels fits the budget of 10,000, while the shape of 200 x 100 has 20,000,
  // so the refusal must name the layer and not the canvas.
  stack.Layers(0)->SetWidthD(50);
  stack.Layers(0)->SetHeightD(50);
  stack.SetLayersCropped(true);
  const int shape = stack.LayersAdd(ielkShape, 0, 0, 200, 100);
  EXPECT_FALSE(merge());
  EXPECT_EQ(reason, "layer " + std::to_string(shape) +
                        " is 200 \u00D7 100 (0.02 megapixels), above the limit of 0.01 megapixels");
}

}  // namespace
}  // namespace zz
