// The undo store: do -> check -> undo -> check -> redo for the editor's
// commands, every source, limits, captions, hand-over and temporary files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "daz/container.h"
#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "layers/shape_layer.h"
#include "undo/proc.h"

namespace zz {
namespace {

// Snapshots go to a folder of the test's own so that its entries and the
// files this process holds open there can be counted.
struct TempDirEnv {
  std::string path, old;
  // Tells a TMPDIR that was unset from one set to an empty string, so that the destructor can put
  // back either case.
  bool hadOld = false;
  TempDirEnv() {
    char tmpl[] = "/tmp/zz_undo_XXXXXX";
    // mkdtemp writes the final name over the X's, which is why the template is a writable array
    // and not a literal.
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
  // Files of the folder this process has open (the unnamed store file too).
  int OpenFiles() const {
    // Each entry of /proc/self/fd is a link to the open file. For a file without a name Linux
    // still gives a path inside its folder, with a "(deleted)" mark at the end, so comparing the
    // start of the path finds it too.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
      while (dirent* e = readdir(d)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        // readlink adds no terminating zero, so the length must be used. It returns -1 for "." and
        // "..", which are no links, and the test below skips them.
        const ssize_t len = readlink(link.c_str(), target, sizeof(target) - 1);
        // The added slash keeps a neighbour folder whose name merely starts with the same
        // characters from being counted.
        if (len > 0 && std::string(target, size_t(len)).rfind(path + "/", 0) == 0) ++n;
      }
      closedir(d);
    }
    return n;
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
  // The order of these members matters: TMPDIR is redirected before the processor exists, and the
  // folder is removed after the processor and then the stack are gone.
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
    // The snapshot is taken before the change, so an entry holds the state that undoing the
    // command must bring back.
    proc.SaveUndo("Add Shape Layer " + std::to_string(n), ieuObjectsAndLayers, false);
    // The numbers follow n, so each shape is saved differently: n = 2 passes 10, 6, 12, 10. A
    // mix-up of two entries then shows in the compared bytes.
    const int32_t i = stack.LayersAdd(ielkShape, 5 * n, 3 * n, 10 + n, 10);
    stack.Layers(i)->SetName("shape " + std::to_string(n));
  }
  // Writes the whole stack to memory. The tests compare these bytes, which covers every property
  // that reaches the stream without naming it.
  std::vector<uint8_t> State() {
    TIEStream s;
    LayersSaveToStream(stack, s, -2, false, false, false, false, {}, 13600);
    return s.Data();
  }
};

// Undo must move the entry to the redo list with its caption, and redo must move it back. The
// bytes are compared in both directions, since a right layer count alone would not show a wrongly
// restored layer.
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
  // The picture snapshot belongs to the current layer. Index 1 shows that adding the layer also
  // made it current.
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
  // Three different channel values, so that swapped channels would show as well as a lost picture.
  stack.Layers(1)->GetBitmap()->Fill(double(0x123456));
  proc.SaveUndo(ieuImage, false);
  stack.Layers(1)->GetBitmap()->Fill(0);
  proc.UndoList().SetLayerIndexes(0, 7);  // beyond the last layer
  // Index 7 does not exist in a stack of layers 0 and 1, so the picture must land in layer 1.
  proc.Undo(true);
  EXPECT_EQ(stack.Layers(1)->GetBitmap()->GetPixelRGB(0, 0), (TRGB{0x12, 0x34, 0x56}));
}

TEST_F(Editor, LimitDropsTheOldestAndZeroRecordsNothing) {
  for (int n = 1; n <= 120; ++n) AddShape(n);
  EXPECT_EQ(proc.UndoCount(), 99);
  // 120 additions with room for 99 lose the first 21, so 22 is the oldest left. Captions of the
  // list counts from the oldest entry, while proc.UndoCaptions(0) is the newest.
  EXPECT_EQ(proc.UndoList().Captions(0), "Add Shape Layer 22");
  int undone = 0;
  while (proc.CanUndo()) {
    proc.Undo(true);
    ++undone;
  }
  EXPECT_EQ(undone, 99);
  // The background and shapes 1 to 21 remain, because their entries were dropped and cannot be
  // undone.
  EXPECT_EQ(stack.LayersCount(), 22);  // the state before the 22nd addition

  int events = 0;
  proc.fOnSaveUndo = [&](TZuzirIzProc*, TIEUndoSource) { ++events; };
  proc.SetUndoLimit(0);
  const int32_t redo = proc.RedoCount();
  // ClearRedo is true here, yet the redo list must keep its entries and the event must stay
  // silent, because with a limit of 0 nothing is recorded.
  EXPECT_FALSE(proc.SaveUndo("x", ieuObjectsAndLayers, true));
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(proc.RedoCount(), redo);
  EXPECT_EQ(events, 0);
}

TEST_F(Editor, MultiStepUndoHandsTheSnapshotsOver) {
  // states[n] is the document after n additions, with the bare background at 0.
  std::vector<std::vector<uint8_t>> states{State()};
  for (int n = 1; n <= 5; ++n) {
    AddShape(n);
    states.push_back(State());
  }
  // Index 2 is the third newest entry, so additions 5, 4 and 3 are taken back together and
  // states[2] is left. All three entries must reach the redo list, with addition 3 on top, or the
  // single redo steps below would go wrong.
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
    // A whole-stack entry belongs to no single layer, hence -1.
    EXPECT_EQ(index, -1);
    // Tells the processor that the listener has dealt with the restore. The document is then left
    // alone, but the entry still changes lists.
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
  // Three entries make 0 to 2 the valid range. Reads on either side of it give a neutral value and
  // writes are dropped, so callers need no check of their own.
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
  // The additions may have raised the counter, so it starts afresh for the undo.
  changes = 0;
  proc.Undo(true);
  EXPECT_EQ(changes, 1);  // the view hears of the undo once
}

TEST_F(Editor, WithoutAutoUndoRedoTheListsStay) {
  AddShape(1);
  AddShape(2);
  // Index 1 is the older of two entries, so the bare background returns. With false the entries
  // stay where they are and nothing is recorded for redo.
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
  // The redo entry holds the whole stack as it was with shape 1. It replaces shape 2 instead of
  // adding to it, so the count stays at 2.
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
  // The image layer must be current, since the two sources differ in whether they carry that
  // layer's pixels.
  stack.SetLayersCurrent(b);
  for (TIEUndoSource src : {ieuLayer, ieuFullLayer}) {
    SCOPED_TRACE(src);
    stack.Layers(a)->SetName("before");
    // The first pass leaves the picture green, so it is set to blue again before the next
    // snapshot.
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
    // Empty lists for the next source, so that its undo cannot meet an entry of this pass.
    proc.ClearAllUndo();
    proc.ClearAllRedo();
  }
  // Records of layers that no longer exist are skipped.
  ASSERT_TRUE(proc.SaveUndo(ieuLayer, false));
  stack.Layers(a)->SetName("x");
  // The background and the image layer remain. The undo below must not bring the shape back from
  // its record, so the count stays at 2.
  stack.LayersRemove(a);
  proc.Undo(true);
  EXPECT_EQ(stack.LayersCount(), 2);
}

TEST_F(Editor, SourcesThatRecordNothing) {
  for (TIEUndoSource src : {ieuUnknown, ieuObject}) EXPECT_FALSE(proc.SaveUndo(src, false));
  // A 1 x 1 bitmap counts as no picture, so there is nothing to snapshot.
  stack.IEBitmap()->Allocate(1, 1, TColor(0), 255);
  EXPECT_FALSE(proc.SaveUndo(ieuImage, false));  // the empty image
  EXPECT_EQ(proc.UndoCount(), 0);
  int loaded = 0;
  // A selection passes through these two hooks as a stream. The value 77 has to come back through
  // the stored entry, as the load hook alone sets the variable.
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
  // Start values that no checked result equals, so an output left unwritten would be noticed.
  int32_t op = -1, idx = -9;
  std::string cap;
  // Indexes count from the newest entry: 0 is the added shape, 1 the image entry saved before it.
  proc.GetUndoInfo(1, src, op, cap, idx);
  EXPECT_EQ(src, ieuImage);
  EXPECT_EQ(op, 200);
  EXPECT_EQ(cap, "img");
  EXPECT_EQ(idx, 0);  // MViewIndex -1: the layer index
  proc.GetUndoInfo(0, src, op);
  EXPECT_EQ(src, ieuObjectsAndLayers);
  // Drops the image entry tied to layer 0. The whole-stack entry is tied to no layer and stays.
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
  // No SaveUndo call here: the stack asks for the entry itself, and the caption comes from the
  // kind of layer.
  stack.LayersAdd(ielkShape);
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), "New Shape Layer");
  proc.SaveUndo(ieuImage, false);  // an image entry of layer 1
  stack.LayersRemove(1);
  // The removal recorded its own entry and dropped the image entry of layer 1.
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.UndoCaptions(0), "Remove Layer");
  // The removal's entry is the newest, so the shape returns next to the background.
  proc.Undo(true);
  EXPECT_EQ(stack.LayersCount(), 2);
}

TEST_F(Editor, SnapshotsLiveInOneUnnamedPrivateFileUntilTheirEntriesGo) {
  EXPECT_EQ(proc.UndoLocation(), ieFile);
  AddShape(1);
  ASSERT_TRUE(proc.SaveUndo(ieuImage, false));
  ASSERT_TRUE(proc.SaveUndo(ieuFullLayer, false));
  // The same records again: they are the full-layer entry's blocks.
  const uint64_t stored = proc.Blocks().StoredBytes();
  ASSERT_TRUE(proc.SaveUndo(ieuLayer, false));
  EXPECT_EQ(proc.Blocks().StoredBytes(), stored);
  // One file for the whole history, with no name in the folder.
  EXPECT_TRUE(tmp.Files().empty());
  // All four entries share one descriptor. A file for each would make this 4.
  EXPECT_EQ(tmp.OpenFiles(), 1);
  const int fd = proc.Blocks().FileDescriptor();
  ASSERT_GE(fd, 0);
  struct stat st{};
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // With no name left, the system frees the space once the descriptor is closed, even if the
  // process dies.
  EXPECT_EQ(st.st_nlink, 0u);
  EXPECT_EQ(proc.Blocks().FileFolder(), tmp.path);
  // All the data must be in the file, with none kept back in the process.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(proc.UndoList().UndoObjects(i)->MemoryBytes(), 0u) << i;

  const uint64_t before = proc.Blocks().StoredBytes();
  proc.ClearUndoAt(2);  // the image entry: its picture is still held by the first
  EXPECT_EQ(proc.Blocks().StoredBytes(), before);
  proc.ClearAllUndo();
  // When the last entry goes, the store must also close its file; just emptying it would leave a
  // descriptor open.
  EXPECT_EQ(proc.Blocks().StoredBytes(), 0u);
  EXPECT_EQ(proc.Blocks().FileDescriptor(), -1);
  EXPECT_EQ(tmp.OpenFiles(), 0);

  proc.SetUndoLocation(ieMemory);
  AddShape(2);
  EXPECT_EQ(tmp.OpenFiles(), 0);
  // In memory mode the bytes are counted on the snapshot itself, the reverse of the file mode
  // above.
  EXPECT_GT(proc.UndoList().UndoObjects(0)->MemoryBytes(), 0u);
  proc.Undo(true);
  EXPECT_EQ(stack.LayersCount(), 2);
  proc.ClearAllRedo();

  // The folder setting wins over the system's temporary folder.
  TempDirEnv other;
  // The constructor of other has just pointed TMPDIR at its own folder. Setting it back leaves
  // UndoFolder as the one thing that leads there.
  setenv("TMPDIR", tmp.path.c_str(), 1);
  IEGlobalSettings().UndoFolder = other.path;
  proc.SetUndoLocation(ieFile);
  AddShape(3);
  // The setting is global and would reach later tests. The open file keeps the folder it was
  // created in, as the next check shows.
  IEGlobalSettings().UndoFolder.clear();
  EXPECT_EQ(proc.Blocks().FileFolder(), other.path);
  EXPECT_EQ(other.OpenFiles(), 1);
  EXPECT_EQ(tmp.OpenFiles(), 0);
  // Both lists must be empty before other goes out of scope and removes the folder that holds the
  // file.
  proc.ClearAllUndo();
  proc.ClearAllRedo();
}

TEST_F(Editor, ADamagedLayerSnapshotChangesNoLayer) {
  // Layer 0's record is sound, the shape's is not: nothing may be restored.
  AddShape(1);
  stack.SetLayersCurrent(1);
  ASSERT_TRUE(proc.SaveUndo(ieuFullLayer, false));
  // The list counts from the oldest entry, so count - 1 is the one just saved.
  const std::vector<TIEUndoBlockRef> blocks = proc.UndoList().UndoObjects(proc.UndoCount() - 1)->Blocks();
  ASSERT_GE(blocks.size(), 2u);
  ASSERT_TRUE(blocks[1]->InFile());
  stack.Layers(0)->SetName("background, renamed");
  stack.Layers(1)->SetName("shape, renamed");
  const auto changed = State();

  const uint8_t badVersion[4] = {0xFF, 0xFF, 0xFF, 0x7F};
  // The file has no name to open it by, so the bytes go in through the store's own descriptor.
  // They overwrite four bytes at offset 4 of the second record, which read 0x7FFFFFFF in
  // little-endian order.
  ASSERT_EQ(pwrite(proc.Blocks().FileDescriptor(), badVersion, 4, off_t(blocks[1]->FileOffset() + 4)), 4);

  // Layer 0's record comes first and is readable. A restore that applied records one by one would
  // already have renamed the background before failing on the second.
  EXPECT_THROW(proc.Undo(false), EIEException);
  EXPECT_EQ(State(), changed);
  EXPECT_EQ(stack.Layers(0)->Name(), "background, renamed");
}

TEST_F(Editor, NinetyNineAddsOnAPhotoStoreItsPictureOnce) {
  // Every whole-stack entry holds the background; it is written once, and
  // the entries keep no bytes in the process.
  TIEBitmap& bg = *stack.IEBitmap();
  bg.Allocate(640, 480, ie24RGB);
  // Each pixel gets one byte, in channel (x + y) % 3. At x = 1, y = 1 that is channel 2 with the
  // value 7 + 13 = 20.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) bg.GetScanline(y)[3 * x + (x + y) % 3] = uint8_t(x * 7 + y * 13);
  const uint64_t raw = 640 * 480 * 3;
  for (int n = 1; n <= 99; ++n) AddShape(n);
  ASSERT_EQ(proc.UndoCount(), 99);
  // The picture is 921600 bytes, and the extra fifth leaves room for the shape records but not for
  // a second raw copy. 99 raw copies would take about 91 million bytes.
  EXPECT_LE(proc.Blocks().BytesWritten(), raw + raw / 5);
  for (int32_t i = 0; i < 99; ++i) EXPECT_EQ(proc.UndoList().UndoObjects(i)->MemoryBytes(), 0u) << i;
  const auto top = State();
  while (proc.CanUndo()) proc.Undo(true);
  EXPECT_EQ(stack.LayersCount(), 1);
  // The last pixel of the picture: channel 1118 % 3 = 2, value 10700, which is 204 as a byte.
  EXPECT_EQ(bg.GetScanline(479)[3 * 639 + (639 + 479) % 3], uint8_t(639 * 7 + 479 * 13));
  while (proc.CanRedo()) proc.Redo(true);
  EXPECT_EQ(State(), top);
  // Undo and redo record the present state at each step. The bound must still hold, so the
  // background was not written again.
  EXPECT_LE(proc.Blocks().BytesWritten(), raw + raw / 5);
}

// A document whose pictures change between commands, so that entries share
// some blocks and not others.
struct History : Editor {
  void SetUp() override {
    // The base must run first: it sets the limit and a plain 64 x 48 background, which Noise then
    // replaces.
    Editor::SetUp();
    Noise(*stack.IEBitmap(), 120, 90, 1);
  }
  static void Noise(TIEBitmap& b, int w, int h, uint32_t seed) {
    b.Allocate(w, h, ie24RGB);
    for (int y = 0; y < h; ++y)
      for (int64_t i = 0; i < b.RowLen(); ++i) {
        // A linear congruential generator, wrapping at 32 bits. The same seed gives the same
        // picture in every run, and different seeds give pictures that share no content worth
        // storing once. The top byte is used because the low bits of such a generator repeat
        // quickly.
        seed = seed * 1664525u + 1013904223u;
        b.GetScanline(y)[i] = uint8_t(seed >> 24);
      }
  }
  // The commands, each recorded as the editor records a layer command.
  void Command(int k) {
    // A failed ASSERT leaves just this method, not the test that called it.
    ASSERT_TRUE(proc.SaveUndo("step " + std::to_string(k), ieuObjectsAndLayers, false));
    // 18 steps run through each kind of change three times.
    switch (k % 6) {
      case 0: AddShapeOnly(k); break;
      case 1: {  // a new image layer with transparency
        const int32_t i = stack.LayersAdd(ielkImage, k, k, 40, 30);
        Noise(*stack.Layers(i)->GetBitmap(), 40, 30, uint32_t(k));
        TIEBitmap* a = stack.Layers(i)->GetBitmap()->AlphaChannel();
        // Marks the diagonal of the alpha channel: 10 at step 1, 70 at step 7, 130 at step 13. 30
        // rows fit within the 40 columns.
        for (int y = 0; y < 30; ++y) a->GetScanline(y)[y] = uint8_t(10 * k);
        break;
      }
      case 2:  // paint on the background
        // XOR with a value other than 0 is sure to change the byte, so the background's block must
        // differ from the one before.
        stack.Layers(0)->GetBitmap()->GetScanline(k % 90)[k] ^= 0x5A;
        break;
      case 3:  // the top image layer's alpha only
        // Searches from the top and stops above layer 0, so the background is left out. The colour
        // pixels stay as they were, and an entry may share them while its alpha differs.
        for (int32_t i = stack.LayersCount() - 1; i > 0; --i)
          if (stack.Layers(i)->Kind() == ielkImage) {
            stack.Layers(i)->GetBitmap()->AlphaChannel()->GetScanline(3)[5] = uint8_t(k);
            break;
          }
        break;
      case 4:
        stack.Layers(stack.LayersCount() - 1)->SetName("renamed " + std::to_string(k));
        break;
      case 5:
        // Takes the layer just above the background, and keeps at least one layer besides it.
        if (stack.LayersCount() > 2) stack.LayersRemove(1);
        break;
    }
  }
  void AddShapeOnly(int k) { stack.LayersAdd(ielkShape, k, 2 * k, 10 + k, 12); }
};

TEST_F(History, UndoAndRedoGiveBackEveryStateAcrossSharedBlocks) {
  struct Case {
    const char* name;
    int32_t limit;
    int steps;
  };
  // With a limit of 5 the oldest entries, holding pictures the others
  // share, are dropped on the way.
  for (const Case& c : {Case{"all kept", 99, 18}, Case{"oldest dropped", 5, 18}}) {
    SCOPED_TRACE(c.name);
    // The second case carries on with the document the first one left, but with empty lists and a
    // new set of states.
    proc.ClearAllUndo();
    proc.ClearAllRedo();
    proc.SetUndoLimit(c.limit);
    std::vector<std::vector<uint8_t>> states{State()};
    for (int k = 0; k < c.steps; ++k) {
      Command(k);
      states.push_back(State());
    }
    const int kept = std::min(c.limit, c.steps);
    ASSERT_EQ(proc.UndoCount(), kept);
    // states[k] is the document before step k. With a limit of 5 this runs from 17 down to 13,
    // since steps 0 to 12 have lost their entries.
    for (int k = c.steps - 1; k >= c.steps - kept; --k) {
      proc.Undo(true);
      ASSERT_EQ(State(), states[size_t(k)]) << "undo to " << k;
    }
    EXPECT_FALSE(proc.CanUndo());
    for (int k = c.steps - kept + 1; k <= c.steps; ++k) {
      proc.Redo(true);
      ASSERT_EQ(State(), states[size_t(k)]) << "redo to " << k;
    }
    // Several steps at once, then forward one by one.
    proc.UndoAt(2, true);
    // Three entries go back at once, steps 17, 16 and 15, which gives states[15].
    ASSERT_EQ(State(), states[size_t(c.steps - 3)]);
    for (int k = c.steps - 2; k <= c.steps; ++k) {
      proc.Redo(true);
      ASSERT_EQ(State(), states[size_t(k)]) << "redo to " << k;
    }
  }
}

TEST_F(History, APictureChangedWhileTheUndoRunsIsReadBack) {
  const auto before = State();
  ASSERT_TRUE(proc.SaveUndo("add", ieuObjectsAndLayers, false));
  AddShapeOnly(1);
  // A listener paints on the background after the present state was recorded.
  proc.fOnUndoRedo = [&](TZuzirIzProc*, bool, TIEUndoSource, TIEUndoSnapshot*, int32_t, bool&) {
    stack.Layers(0)->GetBitmap()->GetScanline(5)[5] ^= 0xFF;
  };
  // The state recorded for redo still had the same background as the entry. A restore that trusted
  // that record would take the background for unchanged and leave the listener's byte in it, so
  // the real pixels have to count.
  proc.Undo(true);
  EXPECT_EQ(State(), before);
}

TEST_F(History, TheBudgetDropsTheOldestEntriesAndKeepsTheNewest) {
  const uint64_t picture = 120 * 90 * 3;
  struct Reset {
    // Puts back the default, read from freshly made settings, even when an ASSERT ends the test
    // early.
    ~Reset() { IEGlobalSettings().UndoBudget = TIEGlobalSettings().UndoBudget; }
  } reset;
  // Each entry holds a background of its own: about three fit.
  IEGlobalSettings().UndoBudget = 3 * picture + picture / 2;
  std::vector<std::vector<uint8_t>> states{State()};
  for (int k = 0; k < 8; ++k) {
    ASSERT_TRUE(proc.SaveUndo("paint " + std::to_string(k), ieuObjectsAndLayers, false));
    // A new seed each time, so no two entries can share the background.
    Noise(*stack.Layers(0)->GetBitmap(), 120, 90, uint32_t(100 + k));
    states.push_back(State());
    EXPECT_LE(proc.Blocks().StoredBytes(), IEGlobalSettings().UndoBudget) << k;
  }
  ASSERT_EQ(proc.UndoCount(), 3);
  // Entries 0 to 4 were dropped to make room, which leaves paint 5, 6 and 7.
  EXPECT_EQ(proc.UndoList().Captions(0), "paint 5");
  for (int k = 7; k >= 5; --k) {
    proc.Undo(true);
    EXPECT_EQ(State(), states[size_t(k)]);
  }
  // Each undo recorded the present state on the redo list within the budget.
  EXPECT_LE(proc.Blocks().StoredBytes(), IEGlobalSettings().UndoBudget);
  EXPECT_EQ(proc.RedoCount(), 3);
  while (proc.CanRedo()) proc.Redo(true);
  EXPECT_EQ(State(), states[8]);

  // A budget below one entry still keeps the newest.
  IEGlobalSettings().UndoBudget = 1;
  ASSERT_TRUE(proc.SaveUndo("last", ieuObjectsAndLayers, false));
  // The budget of one byte drops the three older entries, but not the one just recorded.
  EXPECT_EQ(proc.UndoCount() + proc.RedoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), "last");
  Noise(*stack.Layers(0)->GetBitmap(), 120, 90, 7);
  // Recording the present state for redo goes over the budget as well. The entry being undone must
  // still be there to restore from.
  proc.Undo(true);
  EXPECT_EQ(State(), states[8]);
}

TEST_F(History, AFailedWriteSaysWhyAndRecordsNothing) {
  // The disk refuses more than 64 KiB: the snapshot of a 120 x 90 picture
  // fits, a 400 x 300 one does not.
  signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error; by default the signal would
  // end the process.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // The hard limit stays as it was, so the soft one can be raised again without special rights.
  // The raw pictures are 32400 and 360000 bytes against 65536.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_TRUE(proc.SaveUndo("fits", ieuObjectsAndLayers, false));
  Noise(*stack.Layers(0)->GetBitmap(), 400, 300, 9);
  const auto now = State();
  std::string error;
  try {
    proc.SaveUndo("too big", ieuObjectsAndLayers, false);
  } catch (const EIEException& e) {
    error = e.what();
  }
  // Lifted before the undo below, which first records the present 400 x 300 picture for redo and
  // would fail in the same way.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(error, "Unable to write the undo history to " + tmp.path + ": File too large");
  // The failed save must leave no half-made entry, and the older one must still work.
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), "fits");
  EXPECT_EQ(State(), now);
  proc.Undo(true);
  EXPECT_EQ(stack.IEBitmap()->Width(), 120);
}

TEST(UndoProc, FilesGoWithTheProcessor) {
  TempDirEnv tmp;
  {
    TIELayerStack stack(DefaultLayerFactory());
    stack.IEBitmap()->Allocate(10, 10, TColor(0), 255);
    // Declared after the stack, so it is destroyed first, while the stack it refers to still
    // exists.
    TZuzirIzProc proc(stack);
    proc.SetUndoLimit(5);
    proc.SaveUndo(ieuObjectsAndLayers, false);
    proc.SaveRedo(ieuImage);
    // The undo and the redo list share the one file.
    EXPECT_EQ(tmp.OpenFiles(), 1);
  }
  EXPECT_EQ(tmp.OpenFiles(), 0);
  EXPECT_TRUE(tmp.Files().empty());
}

TEST(UndoProc, AProcessorWithoutAViewWorksOnItsImage) {
  TempDirEnv tmp;
  TIEBitmap img(4, 3, TColor(0x0000FF), 255);
  TZuzirIzProc proc(&img);
  EXPECT_FALSE(proc.AutoUndo());
  // Without a layer view the processor starts with room for a single entry.
  EXPECT_EQ(proc.UndoLimit(), 1);
  EXPECT_FALSE(proc.SaveUndo(ieuObjectsAndLayers, false));  // not a layer view
  ASSERT_TRUE(proc.SaveUndo(ieuImage, false));
  img.Fill(0);
  proc.Undo(true);
  EXPECT_EQ(img.GetPixelRGB(1, 1), (TRGB{0, 0, 255}));
  ASSERT_TRUE(proc.SaveUndo(ieuImage, false));
  // The second snapshot pushes out the first; the save itself still succeeds.
  ASSERT_TRUE(proc.SaveUndo(ieuImage, false));
  EXPECT_EQ(proc.UndoCount(), 1);  // limit 1
}

TEST(UndoStoreTest, TempFileCreationFailureRaisesAndAddsNothing) {
  TempDirEnv tmp;
  // Set after TempDirEnv has noted the old value, so its destructor undoes this change too.
  setenv("TMPDIR", "/nonexistent/zz", 1);
  TIELayerStack stack(DefaultLayerFactory());
  stack.IEBitmap()->Allocate(10, 10, TColor(0), 255);
  TZuzirIzProc proc(stack);
  try {
    // The file is created at the first save and not with the processor, so the error comes from
    // here. Its text must name the folder and the system's reason.
    proc.SaveUndo(ieuImage, false);
    FAIL() << "no error";
  } catch (const EIEException& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unable to create a temporary file in /nonexistent/zz: No such file or directory");
  }
  EXPECT_EQ(proc.UndoCount(), 0);
}

}  // namespace
}  // namespace zz
