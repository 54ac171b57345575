// Flat pictures read into and written from a layer stack through TStackIOHost.
#include "imageio/stack_io_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "test_pictures.h"

namespace zz {
namespace {

namespace fs = std::filesystem;
using test::MakePicture;
using test::MaxDiff;

// Gives each test a fresh temporary directory and a stack whose background holds a 12 x 9 ramp
// picture, so a background that was overwritten shows up in MaxDiff.
class StackIO : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique suffix into its argument, so the template has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/zz_stackio_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
    MakePicture(*stack.IEBitmap(), 12, 9);
    stack.fOnImageChange = [this](TIELayerStack*) { ++imageChanges; };
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& n) const { return dir + "/" + n; }
  // Writes a w x h test picture as PNG and returns its path.
  std::string PutPNG(const std::string& name, int w, int h, TIEBitmap* keep = nullptr) {
    TIEBitmap pic;
    MakePicture(pic, w, h);
    TZuzirIzIO io;
    io.AttachedBitmap(&pic);
    EXPECT_TRUE(io.SaveToFile(Path(name), 0));
    if (keep) keep->Assign(pic);
    return Path(name);
  }
  // Reads with an IO object attached to a plain bitmap, so the check of a saved file does not pass
  // through the stack or the host.
  static bool Read(const std::string& path, TIEBitmap& into) {
    TZuzirIzIO io;
    io.AttachedBitmap(&into);
    return io.LoadFromFile(path, true);
  }

  std::string dir;
  // Declared before host, which is built from it; members are destroyed in reverse order, so the
  // stack outlives the host.
  TIELayerStack stack{DefaultLayerFactory()};
  TStackIOHost host{stack};
  int imageChanges = 0;
};

TEST_F(StackIO, OpeningWithAShapeCurrentLoadsIntoLayerZero) {
  // Zero width and height ask for a default size: the width of 100 found after the load comes from
  // here.
  const int shape = stack.LayersAdd(ielkShape, 3, 4, 0, 0);
  ASSERT_EQ(stack.LayersCurrent(), shape);
  TIEBitmap expected;
  const std::string png = PutPNG("open.png", 20, 10, &expected);
  const int changesBefore = imageChanges;
  ASSERT_TRUE(host.IO().LoadFromFile(png, true));
  EXPECT_EQ(stack.LayersCurrent(), 0);
  // Compares pointers: after the load the stack's bitmap has to be layer 0's own, not a copy of
  // it.
  EXPECT_EQ(stack.IEBitmap(), stack.Layers(0)->GetBitmap());
  EXPECT_EQ(MaxDiff(*stack.Layers(0)->GetBitmap(), expected), 0);
  EXPECT_EQ(stack.Layers(0)->Width(), 20);
  ASSERT_EQ(stack.LayersCount(), 2);
  EXPECT_EQ(stack.Layers(1)->Kind(), ielkShape);
  EXPECT_EQ(stack.Layers(1)->PosX(), 3);
  EXPECT_EQ(stack.Layers(1)->Width(), 100);
  EXPECT_GT(imageChanges, changesBefore);
  EXPECT_TRUE(stack.Layers(0)->Modified());
}

TEST_F(StackIO, OpeningWithAnImageLayerCurrentLoadsIntoThatLayer) {
  const int img = stack.LayersAdd(ielkImage, 0, 0, 5, 5);
  TIEBitmap background;
  background.Assign(*stack.Layers(0)->GetBitmap());
  ASSERT_TRUE(host.IO().LoadFromFile(PutPNG("into.png", 7, 3), true));
  EXPECT_EQ(stack.LayersCurrent(), img);
  EXPECT_EQ(stack.Layers(img)->GetBitmap()->Width(), 7);
  EXPECT_EQ(MaxDiff(*stack.Layers(0)->GetBitmap(), background), 0);
}

TEST_F(StackIO, UnreadableFileLeavesTheDocument) {
  const std::string bad = Path("broken.png");
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(bad) << "not a picture at all";
  TIEBitmap before;
  before.Assign(*stack.IEBitmap());
  EXPECT_FALSE(host.IO().LoadFromFile(bad, true));
  EXPECT_TRUE(host.IO().Aborting());
  EXPECT_EQ(MaxDiff(*stack.IEBitmap(), before), 0);
}

TEST_F(StackIO, SavingWithATextLayerCurrentWritesLayerZeroOnly) {
  stack.LayersAdd(ielkText, 0, 0, 0, 0);
  ASSERT_EQ(stack.CurrentLayer()->Kind(), ielkText);
  const std::string out = Path("flat.png");
  ASSERT_TRUE(host.IO().SaveToFile(out, 0));
  TIEBitmap back;
  ASSERT_TRUE(Read(out, back));
  EXPECT_EQ(MaxDiff(back, *stack.Layers(0)->GetBitmap()), 0);
  EXPECT_EQ(stack.LayersCount(), 2) << "nothing is merged";
}

TEST_F(StackIO, SavingToReadOnlyTypesWritesNothing) {
  for (const char* name : {"x.cur", "x.wmf", "x.emf"}) {
    const std::string out = Path(name);
    EXPECT_FALSE(host.IO().SaveToFile(out, 0)) << name;
    EXPECT_TRUE(host.IO().Aborting()) << name;
    // A refusal that came after the file was opened would leave an empty file behind.
    EXPECT_FALSE(fs::exists(out)) << name;
  }
}

TEST_F(StackIO, ImageLayerDialogLoadsARealFileThroughTheStack) {
  auto& layer = *static_cast<TIEImageLayer*>(stack.Layers(stack.LayersAdd(ielkImage)));
  layer.SetWidth(100);
  layer.SetHeight(100);
  layer.SetPosX(10);
  layer.SetPosY(10);
  TIEBitmap expected;
  std::string pick = PutPNG("pick.png", 400, 200, &expected);
  // Captures pick by reference, so the later assignment changes what the second dialog returns.
  stack.fOpenPictureDialog = [&](std::string& fn) {
    fn = pick;
    return true;
  };
  ASSERT_TRUE(layer.ExecuteOpenDialog());
  EXPECT_EQ(MaxDiff(layer.Picture(), expected), 0);
  // The 400 x 200 picture has to fit the 100 x 100 box at (10, 10): the scale is 100 / 400 = 0.25,
  // which gives 100 x 50, and centring adds (100 - 50) / 2 = 25 to the top, 10 + 25 = 35.
  EXPECT_EQ(layer.Width(), 100);
  EXPECT_EQ(layer.Height(), 50);
  EXPECT_EQ(layer.PosY(), 35);

  // A layered or unreadable file is no picture: the pixels stay.
  pick = Path("doc.daz");
  std::ofstream(pick) << "ZUZIRIZLAYERS";
  EXPECT_FALSE(layer.ExecuteOpenDialog());
  EXPECT_EQ(MaxDiff(layer.Picture(), expected), 0);
  EXPECT_EQ(stack.LayersCount(), 2);
}

TEST_F(StackIO, HostKeepsAReaderAlreadyInstalled) {
  TIELayerStack other(DefaultLayerFactory());
  int calls = 0;
  // Installed before the host is built; the reader counts the call and reports success without
  // touching the path, so "any" need not exist.
  other.fLoadPicture = [&](const std::string&, TIEBitmap&) { return ++calls > 0; };
  TStackIOHost otherHost(other);
  TIEBitmap b;
  EXPECT_TRUE(other.OwnerLoadPicture("any", b));
  EXPECT_EQ(calls, 1);
}

TEST_F(StackIO, ProgressAndEndOfWorkReachTheStack) {
  // Starts at -1 so that 100 can only have come from the callback.
  int progress = -1, finished = 0;
  stack.fOnProgress = [&](TIELayerStack*, int32_t p) { progress = p; };
  stack.fOnFinishWork = [&](TIELayerStack*) { ++finished; };
  ASSERT_TRUE(host.IO().LoadFromFile(PutPNG("p.png", 2, 2), true));
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace zz
