// The undo store: do -> check -> undo -> check -> redo for the editor's
// commands, every source, limits, captions, hand-over and temporary files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "daz/container.h"
#include "document/ie_exception.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "layers/shape_layer.h"
#include "undo/proc.h"

namespace zz {
namespace {

// Snapshots go to a folder of the test's own so that their files can be counted.
struct TempDirEnv {
  std::string path, old;
  bool hadOld = false;
  TempDirEnv() {
    char tmpl[] = "/tmp/zz_undo_XXXXXX";
    path = mkdtemp(tmpl);
    if (const char* o = getenv("TMPDIR")) {
      old = o;
      hadOld = true;
    }
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~TempDirEnv() {
    if (hadOld) setenv("TMPDIR", old.c_str(), 1);
    else unsetenv("TMPDIR");
    std::system(("rm -rf '" + path + "'").c_str());
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }
};

// The editor's document: 64 x 48 white background, single selection, limit 99,
// no automatic undo.
struct Editor : ::testing::Test {
  TempDirEnv tmp;
  TIELayerStack stack{DefaultLayerFactory()};
  TZuzirIzProc proc{stack};
  void SetUp() override {
    stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
    stack.IEBitmap()->Allocate(64, 48, TColor(0xFFFFFF), 255);
    proc.SetUndoLimit(99);
    proc.SetAutoUndo(false);
  }
  // "Add Shape Layer n" as the editor does it.
  void AddShape(int n) {
    proc.SaveUndo("Add Shape Layer " + std::to_string(n), ieuObjectsAndLayers, false);
    const int32_t i = stack.LayersAdd(ielkShape, 5 * n, 3 * n, 10 + n, 10);
    stack.Layers(i)->SetName("shape " + std::to_string(n));
  }
  std::vector<uint8_t> State() {
    TIEStream s;
    LayersSaveToStream(stack, s, -2, false, false, false, false, {}, 13600);
    return s.Data();
  }
};

TEST_F(Editor, AddLayerUndoRedo) {
  const auto empty = State();
  AddShape(1);
  const auto one = State();
  ASSERT_EQ(stack.LayersCount(), 2);
  EXPECT_EQ(proc.UndoCaptions(0), "Add Shape Layer 1");
  EXPECT_TRUE(proc.CanUndo());
  EXPECT_FALSE(proc.CanRedo());

  proc.Undo(true);
  EXPECT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(State(), empty);
  EXPECT_EQ(stack.LayersCurrent(), 0);
  EXPECT_EQ(proc.UndoCaptions(0), "");
  EXPECT_EQ(proc.RedoCaptions(0), "Add Shape Layer 1");
  EXPECT_FALSE(proc.CanUndo());

  proc.Redo(true);
  EXPECT_EQ(stack.LayersCount(), 2);
  EXPECT_EQ(State(), one);
  EXPECT_EQ(stack.Layers(1)->Name(), "shape 1");
  EXPECT_EQ(proc.UndoCaptions(0), "Add Shape Layer 1");
  EXPECT_FALSE(proc.CanRedo());
}

TEST_F(Editor, RemoveLayerUndoRedoWithAnImageSnapshot) {
  const int32_t i = stack.LayersAdd(ielkImage, 0, 0, 8, 6);
  stack.Layers(i)->GetBitmap()->Fill(double(0x0000FF));
  proc.SaveUndo("Remove Layer", ieuImage, false);
  EXPECT_EQ(proc.UndoList().LayerIndexes(0), 1);
  stack.Layers(1)->GetBitmap()->Fill(double(0x00FF00));  // the command changes the picture
  EXPECT_EQ(stack.Layers(1)->GetBitmap()->GetPixelRGB(2, 2), (TRGB{0, 255, 0}));

  proc.Undo(true);
  EXPECT_EQ(stack.Layers(1)->GetBitmap()->GetPixelRGB(2, 2), (TRGB{0, 0, 255}));
  EXPECT_EQ(proc.RedoCount(), 1);
  proc.Redo(true);
  EXPECT_EQ(stack.Layers(1)->GetBitmap()->GetPixelRGB(2, 2), (TRGB{0, 255, 0}));
}

TEST_F(Editor, ImageSnapshotOfARemovedLayerGoesToTheLastLayer) {
  stack.LayersAdd(ielkImage, 0, 0, 8, 6);
  stack.Layers(1)->GetBitmap()->Fill(double(0x123456));
  proc.SaveUndo(ieuImage, false);
  stack.Layers(1)->GetBitmap()->Fill(0);
  proc.UndoList().SetLayerIndexes(0, 7);  // beyond the last layer
  proc.Undo(true);
  EXPECT_EQ(stack.Layers(1)->GetBitmap()->GetPixelRGB(0, 0), (TRGB{0x12, 0x34, 0x56}));
}

TEST_F(Editor, LimitDropsTheOldestAndZeroRecordsNothing) {
  for (int n = 1; n <= 120; ++n) AddShape(n);
  EXPECT_EQ(proc.UndoCount(), 99);
  EXPECT_EQ(proc.UndoList().Captions(0), "Add Shape Layer 22");
  int undone = 0;
  while (proc.CanUndo()) {
    proc.Undo(true);
    ++undone;
  }
  EXPECT_EQ(undone, 99);
  EXPECT_EQ(stack.LayersCount(), 22);  // the state before the 22nd addition

  int events = 0;
  proc.fOnSaveUndo = [&](TZuzirIzProc*, TIEUndoSource) { ++events; };
  proc.SetUndoLimit(0);
  const int32_t redo = proc.RedoCount();
  EXPECT_FALSE(proc.SaveUndo("x", ieuObjectsAndLayers, true));
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(proc.RedoCount(), redo);
  EXPECT_EQ(events, 0);
}

TEST_F(Editor, MultiStepUndoHandsTheSnapshotsOver) {
  std::vector<std::vector<uint8_t>> states{State()};
  for (int n = 1; n <= 5; ++n) {
    AddShape(n);
    states.push_back(State());
  }
  proc.UndoAt(2, true);
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.RedoCount(), 3);
  EXPECT_EQ(State(), states[2]);
  EXPECT_EQ(proc.RedoCaptions(0), "Add Shape Layer 3");
  EXPECT_EQ(proc.RedoCaptions(2), "Add Shape Layer 5");
  for (int k = 3; k <= 5; ++k) {
    proc.Redo(true);
    EXPECT_EQ(State(), states[size_t(k)]) << k;
  }
  EXPECT_FALSE(proc.CanRedo());
  EXPECT_EQ(proc.UndoCount(), 5);
}

TEST_F(Editor, HandledKeepsTheDocumentButMovesTheEntry) {
  AddShape(1);
  const auto now = State();
  int calls = 0;
  proc.fOnUndoRedo = [&](TZuzirIzProc*, bool isUndo, TIEUndoSource src, TIEUndoSnapshot* obj,
                         int32_t index, bool& handled) {
    ++calls;
    EXPECT_TRUE(isUndo);
    EXPECT_EQ(src, ieuObjectsAndLayers);
    EXPECT_NE(obj, nullptr);
    EXPECT_EQ(index, -1);
    handled = true;
  };
  proc.Undo(true);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(State(), now);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(proc.RedoCount(), 1);
}

TEST_F(Editor, EmptyListsDoNothingAndOutOfRangeReadsNeutral) {
  int changes = 0;
  stack.fOnImageChangeEx = [&](TIELayerStack*, int32_t) { ++changes; };
  proc.Undo(true);
  proc.Redo(true);
  EXPECT_EQ(changes, 0);
  AddShape(1);
  AddShape(2);
  AddShape(3);
  EXPECT_EQ(proc.UndoCaptions(5), "");
  EXPECT_EQ(proc.UndoCaptions(-1), "");
  proc.SetUndoCaptions(5, "ignored");
  proc.SetUndoCaptions(0, "renamed");
  EXPECT_EQ(proc.UndoCaptions(0), "renamed");
  TIEUndoStore& l = proc.UndoList();
  EXPECT_EQ(l.UndoObjects(3), nullptr);
  EXPECT_EQ(l.UndoSources(-1), ieuUnknown);
  EXPECT_EQ(l.UndoOperations(9), 0);
  EXPECT_EQ(l.MViewIndexes(9), -1);
  EXPECT_EQ(l.LayerIndexes(9), -1);
  changes = 0;
  proc.Undo(true);
  EXPECT_EQ(changes, 1);  // the view hears of the undo once
}

TEST_F(Editor, WithoutAutoUndoRedoTheListsStay) {
  AddShape(1);
  AddShape(2);
  proc.UndoAt(1, false);
  EXPECT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.RedoCount(), 0);
}

TEST_F(Editor, ANewCommandLeavesTheRedoList) {
  AddShape(1);
  proc.Undo(true);
  AddShape(2);
  EXPECT_EQ(proc.RedoCount(), 1);
  EXPECT_EQ(proc.UndoCount(), 1);
  proc.Redo(true);
  EXPECT_EQ(stack.LayersCount(), 2);
  EXPECT_EQ(stack.Layers(1)->Name(), "shape 1");
  // ClearRedo true empties the redo list, but only when an entry is recorded.
  proc.Undo(true);
  EXPECT_TRUE(proc.SaveUndo("c", ieuObjectsAndLayers, true));
  EXPECT_EQ(proc.RedoCount(), 0);
}

TEST_F(Editor, LayerRecordsRestoreByIdentifier) {
  const int32_t a = stack.LayersAdd(ielkShape);
  const int32_t b = stack.LayersAdd(ielkImage, 0, 0, 6, 4);
  stack.Layers(b)->GetBitmap()->Fill(double(0x0000FF));
  stack.SetLayersCurrent(b);
  for (TIEUndoSource src : {ieuLayer, ieuFullLayer}) {
    SCOPED_TRACE(src);
    stack.Layers(a)->SetName("before");
    stack.Layers(b)->GetBitmap()->Fill(double(0x0000FF));
    ASSERT_TRUE(proc.SaveUndo(src, false));
    stack.Layers(a)->SetName("after");
    stack.Layers(b)->GetBitmap()->Fill(double(0x00FF00));
    proc.Undo(true);
    EXPECT_EQ(stack.Layers(a)->Name(), "before");
    // Only ieuFullLayer carries the current layer's pixels.
    EXPECT_EQ(stack.Layers(b)->GetBitmap()->GetPixelRGB(0, 0),
              src == ieuFullLayer ? (TRGB{0, 0, 255}) : (TRGB{0, 255, 0}));
    proc.Redo(true);
    EXPECT_EQ(stack.Layers(a)->Name(), "after");
    proc.ClearAllUndo();
    proc.ClearAllRedo();
  }
  // Records of layers that no longer exist are skipped.
  ASSERT_TRUE(proc.SaveUndo(ieuLayer, false));
  stack.Layers(a)->SetName("x");
  stack.LayersRemove(a);
  proc.Undo(true);
  EXPECT_EQ(stack.LayersCount(), 2);
}

TEST_F(Editor, SourcesThatRecordNothing) {
  for (TIEUndoSource src : {ieuUnknown, ieuObject}) EXPECT_FALSE(proc.SaveUndo(src, false));
  stack.IEBitmap()->Allocate(1, 1, TColor(0), 255);
  EXPECT_FALSE(proc.SaveUndo(ieuImage, false));  // the empty image
  EXPECT_EQ(proc.UndoCount(), 0);
  int loaded = 0;
  proc.fSaveSelection = [](TIEStream& s) { s.WriteInt32(77); };
  proc.fLoadSelection = [&](TIEStream& s) { loaded = s.ReadInt32(); };
  ASSERT_TRUE(proc.SaveUndo(ieuSelection, false));
  proc.Undo(true);
  EXPECT_EQ(loaded, 77);
}

TEST_F(Editor, InfoAndClearing) {
  ASSERT_TRUE(proc.SaveUndo("img", ieuImage, false, 200));
  AddShape(1);
  TIEUndoSource src = ieuUnknown;
  int32_t op = -1, idx = -9;
  std::string cap;
  proc.GetUndoInfo(1, src, op, cap, idx);
  EXPECT_EQ(src, ieuImage);
  EXPECT_EQ(op, 200);
  EXPECT_EQ(cap, "img");
  EXPECT_EQ(idx, 0);  // MViewIndex -1: the layer index
  proc.GetUndoInfo(0, src, op);
  EXPECT_EQ(src, ieuObjectsAndLayers);
  proc.ClearUndoOfLayer(0);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), "Add Shape Layer 1");
  proc.ClearUndoAt(3);
  EXPECT_EQ(proc.UndoCount(), 1);
  proc.ClearUndo();
  EXPECT_FALSE(proc.CanUndo());
}

TEST_F(Editor, StackRecordsThroughTheHooksWhenAutomatic) {
  proc.SetAutoUndo(true);
  stack.SetLayerOptions(stack.LayerOptions() | LO(loAutoUndoChangesByCode));
  stack.LayersAdd(ielkShape);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), "New Shape Layer");
  proc.SaveUndo(ieuImage, false);  // an image entry of layer 1
  stack.LayersRemove(1);
  // The removal recorded its own entry and dropped the image entry of layer 1.
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.UndoCaptions(0), "Remove Layer");
  proc.Undo(true);
  EXPECT_EQ(stack.LayersCount(), 2);
}

TEST_F(Editor, SnapshotsLiveInTemporaryFilesUntilTheirEntryGoes) {
  EXPECT_EQ(proc.UndoLocation(), ieFile);
  AddShape(1);
  ASSERT_TRUE(proc.SaveUndo(ieuImage, false));
  ASSERT_TRUE(proc.SaveUndo(ieuFullLayer, false));
  ASSERT_TRUE(proc.SaveUndo(ieuLayer, false));  // a small stream stays in memory
  const auto files = tmp.Files();
  ASSERT_EQ(files.size(), 3u);
  for (const std::string& f : files) {
    EXPECT_EQ(f.rfind("UND-", 0), 0u) << f;
    EXPECT_EQ(f.substr(f.size() - 4), ".tmp");
    struct stat st{};
    ASSERT_EQ(stat((tmp.path + "/" + f).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  const std::string first = proc.UndoList().UndoObjects(0)->FileName();
  EXPECT_FALSE(first.empty());
  proc.ClearUndoAt(3);  // the oldest
  EXPECT_EQ(tmp.Files().size(), 2u);
  proc.ClearAllUndo();
  EXPECT_TRUE(tmp.Files().empty());

  proc.SetUndoLocation(ieMemory);
  AddShape(2);
  EXPECT_TRUE(tmp.Files().empty());
  proc.Undo(true);
  EXPECT_EQ(stack.LayersCount(), 2);
}

TEST_F(Editor, ADamagedLayerSnapshotChangesNoLayer) {
  // Layer 0's record is sound, the shape's is not: nothing may be restored.
  AddShape(1);
  stack.SetLayersCurrent(1);
  ASSERT_TRUE(proc.SaveUndo(ieuFullLayer, false));
  const std::string file = proc.UndoList().UndoObjects(proc.UndoCount() - 1)->FileName();
  ASSERT_FALSE(file.empty());
  stack.Layers(0)->SetName("background, renamed");
  stack.Layers(1)->SetName("shape, renamed");
  const auto changed = State();

  std::FILE* f = std::fopen(file.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  uint8_t len[4];
  ASSERT_EQ(std::fread(len, 1, 4, f), 4u);
  const long second = long(len[0] | len[1] << 8 | len[2] << 16 | len[3] << 24);
  const uint8_t badVersion[4] = {0xFF, 0xFF, 0xFF, 0x7F};
  std::fseek(f, second + 4, SEEK_SET);
  std::fwrite(badVersion, 1, 4, f);
  std::fclose(f);

  EXPECT_THROW(proc.Undo(false), EIEException);
  EXPECT_EQ(State(), changed);
  EXPECT_EQ(stack.Layers(0)->Name(), "background, renamed");
}

TEST_F(Editor, AHundredSnapshotsLiveOnDiskNotInTheProcess) {
  // A document of 1 MB of pixels: every whole-stack entry is a temporary
  // file of at least that size, and the entries keep no bytes in memory.
  stack.IEBitmap()->Allocate(640, 480, TColor(0x336699), 255);
  proc.SetUndoLimit(100);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(proc.SaveUndo(ieuObjectsAndLayers, false));
  ASSERT_EQ(proc.UndoCount(), 100);
  EXPECT_EQ(tmp.Files().size(), 100u);
  for (int32_t i = 0; i < 100; ++i) {
    const TIEUndoSnapshot* o = proc.UndoList().UndoObjects(i);
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->FileName().empty());
    EXPECT_EQ(o->MemoryBytes(), 0u);
    struct stat st{};
    ASSERT_EQ(stat(o->FileName().c_str(), &st), 0);
    EXPECT_GE(size_t(st.st_size), size_t(640 * 480 * 3));
  }
  proc.Undo(true);
  EXPECT_EQ(stack.IEBitmap()->Width(), 640);
}

TEST(UndoProc, FilesGoWithTheProcessor) {
  TempDirEnv tmp;
  {
    TIELayerStack stack(DefaultLayerFactory());
    stack.IEBitmap()->Allocate(10, 10, TColor(0), 255);
    TZuzirIzProc proc(stack);
    proc.SetUndoLimit(5);
    proc.SaveUndo(ieuObjectsAndLayers, false);
    proc.SaveRedo(ieuImage);
    EXPECT_EQ(tmp.Files().size(), 2u);
  }
  EXPECT_TRUE(tmp.Files().empty());
}

TEST(UndoProc, AProcessorWithoutAViewWorksOnItsImage) {
  TempDirEnv tmp;
  TIEBitmap img(4, 3, TColor(0x0000FF), 255);
  TZuzirIzProc proc(&img);
  EXPECT_FALSE(proc.AutoUndo());
  EXPECT_EQ(proc.UndoLimit(), 1);
  EXPECT_FALSE(proc.SaveUndo(ieuObjectsAndLayers, false));  // not a layer view
  ASSERT_TRUE(proc.SaveUndo(ieuImage, false));
  img.Fill(0);
  proc.Undo(true);
  EXPECT_EQ(img.GetPixelRGB(1, 1), (TRGB{0, 0, 255}));
  ASSERT_TRUE(proc.SaveUndo(ieuImage, false));
  ASSERT_TRUE(proc.SaveUndo(ieuImage, false));
  EXPECT_EQ(proc.UndoCount(), 1);  // limit 1
}

TEST(UndoStoreTest, TempFileCreationFailureRaisesAndAddsNothing) {
  TempDirEnv tmp;
  setenv("TMPDIR", "/nonexistent/zz", 1);
  TIELayerStack stack(DefaultLayerFactory());
  stack.IEBitmap()->Allocate(10, 10, TColor(0), 255);
  TZuzirIzProc proc(stack);
  try {
    proc.SaveUndo(ieuImage, false);
    FAIL() << "no error";
  } catch (const EIEException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unable to create /nonexistent/zz/UND-", 0), 0u) << e.what();
  }
  EXPECT_EQ(proc.UndoCount(), 0);
}

}  // namespace
}  // namespace zz
