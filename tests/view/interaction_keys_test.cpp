// Keys, wheel, clipboard and render caches of layer interaction.
#include "interaction_fixture.h"

namespace zz {
namespace {

// ---------------------------------------------------------------- keys

TEST(InteractionKeys, DeleteRemovesTheCurrentLayer) {
  TEditor e;
  e.AddShape(10, 10, 50, 50);
  e.AddShape(20, 20, 50, 50);
  e.AddShape(30, 30, 50, 50);
  e.view.SetLayersCurrent(2);
  // Taken before the delete, because the layer above slides down: the shape at 3 lands at 2, and
  // the current index stays 2 and now names it.
  TIELayer* third = e.view.Layers(3);
  e.ClearNotes();
  EXPECT_TRUE(e.view.KeyDown(VK_DELETE, 0));
  ASSERT_EQ(e.view.LayersCount(), 3);
  EXPECT_EQ(e.view.Layers(2), third);
  EXPECT_EQ(e.view.LayersCurrent(), 2);
  // Removal is reported through the Ex callback, with the index the layer had; the plain callback
  // gets no ielRemoved.
  EXPECT_TRUE(e.Saw(e.notesEx, ielBeforeRemove, 2));
  EXPECT_TRUE(e.Saw(e.notesEx, ielRemoved, 2));
  EXPECT_FALSE(e.Saw(e.notes, ielRemoved));
  EXPECT_TRUE(e.view.LayerListChanged());

  // With the option set the key is refused: KeyDown returns false and the three layers stay.
  e.view.SetLayerOptions(e.view.LayerOptions() | LO(loPreventLayerDelete));
  EXPECT_FALSE(e.view.KeyDown(VK_DELETE, 0));
  EXPECT_EQ(e.view.LayersCount(), 3);
}

// The first Delete, with auto undo off, takes 3 layers to 2 and records nothing. The second goes
// to 1 and records one entry, so Ctrl+Z brings back just that layer and ends at 2. Nothing is
// selected in between, so the first Delete must leave the other shape current.
TEST(InteractionKeys, DeleteRecordsUndoOnlyWithAutoUndo) {
  TEditor e;
  e.AddShape(10, 10, 50, 50);
  e.AddShape(20, 20, 50, 50);
  e.view.KeyDown(VK_DELETE, 0);
  EXPECT_EQ(e.view.Proc().UndoCount(), 0);
  e.view.Proc().SetAutoUndo(true);
  e.view.KeyDown(VK_DELETE, 0);
  EXPECT_EQ(e.view.LayersCount(), 1);
  ASSERT_EQ(e.view.Proc().UndoCount(), 1);
  e.view.KeyDown('Z', ssCtrl);
  EXPECT_EQ(e.view.LayersCount(), 2);
}

TEST(InteractionKeys, UndoAndRedoGoThroughTheUndoStore) {
  TEditor e;
  // Saved by hand and before the shape is added, as the fixture turns auto undo off. Undo
  // therefore returns to the background alone, and the state with the shape waits in the redo
  // store.
  e.view.Proc().SaveUndo("Add Shape Layer 1", ieuObjectsAndLayers, true);
  e.AddShape(10, 10, 50, 50);
  ASSERT_EQ(e.view.LayersCount(), 2);
  EXPECT_TRUE(e.view.KeyDown('Z', ssCtrl));
  EXPECT_EQ(e.view.LayersCount(), 1);
  EXPECT_EQ(e.view.Proc().RedoCount(), 1);
  EXPECT_TRUE(e.view.KeyDown('Y', ssCtrl));
  EXPECT_EQ(e.view.LayersCount(), 2);
}

TEST(InteractionKeys, BorderAndFontSteps) {
  TEditor e;
  TIEShapeLayer* s = e.AddShape(10, 10, 50, 50);
  ASSERT_EQ(s->BorderWidth(), 1);
  e.ClearNotes();
  EXPECT_TRUE(e.view.KeyDown(VK_OEM_PERIOD, ssCtrl));
  EXPECT_EQ(s->BorderWidth(), 2);
  EXPECT_TRUE(e.Saw(e.notes, ielEdited, 1));
  // From 2 the width goes 1, 0 and then stays at 0 for the last two presses.
  for (int k = 0; k < 4; ++k) e.view.KeyDown(VK_OEM_COMMA, ssCtrl);
  EXPECT_EQ(s->BorderWidth(), 0);

  // On a text layer the same keys step the font size.
  const int32_t i = e.view.LayersAdd(ielkText, 100, 100, 0, 0);
  auto* t = static_cast<TIETextLayer*>(e.view.Layers(i));
  // The starting values are read from the layer, so the test doesn't depend on the defaults.
  const int32_t size = t->Font()->Size, border = t->BorderWidth();
  e.view.KeyDown(VK_OEM_PERIOD, ssCtrl);
  EXPECT_EQ(t->Font()->Size, size + 1);
  EXPECT_EQ(t->BorderWidth(), border);
  // B and U each toggle their own style bit: both on, then a second B leaves the underline alone.
  // Ctrl+Space clears whatever is left.
  e.view.KeyDown('B', ssCtrl);
  e.view.KeyDown('U', ssCtrl);
  EXPECT_EQ(t->Font()->Style, fsBold | fsUnderline);
  e.view.KeyDown('B', ssCtrl);
  EXPECT_EQ(t->Font()->Style, fsUnderline);
  e.view.KeyDown(VK_SPACE, ssCtrl);
  EXPECT_EQ(t->Font()->Style, 0);
  e.view.KeyDown('E', ssCtrl);
  EXPECT_EQ(t->Alignment(), iejCenter);
  e.view.KeyDown('R', ssCtrl);
  EXPECT_EQ(t->Alignment(), iejRight);

  bool asked = false;
  // The handler edits the font in place, and returning true lets the change reach the layer.
  e.view.fOnSelectFont = [&](TZuzirIzView*, TIEFont& f) {
    asked = true;
    f.Name = "DejaVu Sans";
    return true;
  };
  e.view.KeyDown('D', ssCtrl);
  EXPECT_TRUE(asked);
  EXPECT_EQ(t->Font()->Name, "DejaVu Sans");
}

TEST(InteractionKeys, SendBackwardAndBringForward) {
  TEditor e;
  TIELayer* a = e.AddShape(10, 10, 50, 50);
  e.AddShape(20, 20, 50, 50);
  TIELayer* c = e.AddShape(30, 30, 50, 50);
  // A newly added layer becomes current, so the keys below act on c. The order is now background,
  // a, b, c.
  ASSERT_EQ(e.view.LayersCurrent(), 3);
  e.ClearNotes();
  // One step back swaps c with b, giving background, a, c, b. The note carries the new index, 2.
  EXPECT_TRUE(e.view.KeyDown(VK_OEM_4, ssCtrl));
  EXPECT_EQ(e.view.Layers(2), c);
  EXPECT_EQ(e.view.LayersCurrent(), 2);
  EXPECT_TRUE(e.Saw(e.notes, ielArranged, 2));
  e.view.KeyDown(VK_OEM_4, ssCtrl | ssShift);  // to the bottom: a shape stops at 1
  EXPECT_EQ(e.view.Layers(1), c);
  EXPECT_EQ(e.view.Layers(2), a);
  // At index 1 there is nowhere lower to go, as the background keeps 0, and the key is refused.
  EXPECT_FALSE(e.view.KeyDown(VK_OEM_4, ssCtrl));
  e.view.KeyDown(VK_OEM_6, ssCtrl | ssShift);
  EXPECT_EQ(e.view.Layers(3), c);
  // Already on top, so the order stays as it is.
  e.view.KeyDown(VK_OEM_6, ssCtrl);
  EXPECT_EQ(e.view.Layers(3), c);
}

TEST(InteractionKeys, ZoomKeys) {
  TEditor e;
  e.view.KeyDown(VK_OEM_PLUS, ssCtrl);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 150);
  // The steps run down from 150 to 100 and then 75.
  e.view.KeyDown(VK_OEM_MINUS, ssCtrl);
  e.view.KeyDown(VK_OEM_MINUS, ssCtrl);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 75);
  e.view.KeyDown('0', ssCtrl);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 100);
  TEditor small(614, 300);
  small.view.KeyDown('0', ssCtrl);  // at 100 %: fit
  // The height decides: 300 less 2 border pixels over 768 rows is about 38.8 %, while the width
  // would allow 612 / 1024, about 59.8 %.
  EXPECT_NEAR(small.view.Zoom(), 298.0 / 7.68, 1e-9);
  // With this bit cleared Ctrl+Plus is no longer taken, and the zoom stays at 100.
  e.view.Keys().SetKeyInteract(e.view.Keys().KeyInteract() & ~(1 << 5));
  EXPECT_FALSE(e.view.KeyDown(VK_OEM_PLUS, ssCtrl));
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 100);
}

TEST(InteractionKeys, OnKeyDownMayConsumeTheKey) {
  TEditor e;
  e.AddShape(10, 10, 50, 50);
  // Key comes by reference; setting it to 0 swallows the Delete, so the background and the shape
  // both remain.
  e.view.fOnKeyDown = [](TZuzirIzView*, int32_t& Key, TShiftState) {
    if (Key == VK_DELETE) Key = 0;
  };
  e.view.KeyDown(VK_DELETE, 0);
  EXPECT_EQ(e.view.LayersCount(), 2);
}

TEST(InteractionKeys, ArrowsNudgeLayersOrScrollTheView) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 50, 40);
  struct Case {
    int32_t key;
    TShiftState shift;
    double x, y, w, h;
  };
  // The rows build on each other, so their order matters: each starts from the rectangle the row
  // before left. A plain arrow moves by 1 and Shift makes it 10; Ctrl changes the size instead, so
  // Ctrl+Shift+Up takes the height from 40 to 30 and leaves the position alone.
  const Case cases[] = {
      {VK_RIGHT, 0, 101, 100, 50, 40},        {VK_DOWN, ssShift, 101, 110, 50, 40},
      {VK_LEFT, ssShift, 91, 110, 50, 40},    {VK_UP, 0, 91, 109, 50, 40},
      {VK_RIGHT, ssCtrl, 91, 109, 51, 40},    {VK_UP, ssCtrl | ssShift, 91, 109, 51, 30},
  };
  for (const Case& c : cases) {
    // Cleared for each row, or an ielMoved from an earlier row would satisfy the check.
    e.ClearNotes();
    EXPECT_TRUE(e.view.KeyDown(c.key, c.shift));
    EXPECT_DOUBLE_EQ(l->PosXD(), c.x) << c.key;
    EXPECT_DOUBLE_EQ(l->PosYD(), c.y) << c.key;
    EXPECT_DOUBLE_EQ(l->WidthD(), c.w) << c.key;
    EXPECT_DOUBLE_EQ(l->HeightD(), c.h) << c.key;
    EXPECT_TRUE(e.Saw(e.notes, (c.shift & ssCtrl) ? ielResized : ielMoved, 1)) << c.key;
  }

  // The background current: arrows scroll.
  e.view.SetZoom(300);
  // At 300 % the canvas is 3072 x 2304, far larger than the control, so 500 is within the scroll
  // range and there is room to move both ways.
  e.view.SetViewXY(500, 500);
  e.view.SetLayersCurrent(0);
  e.view.KeyDown(VK_LEFT, 0);
  EXPECT_EQ(e.view.ViewX(), 499);
  e.view.KeyDown(VK_LEFT, ssShift);
  EXPECT_EQ(e.view.ViewX(), 489);
  e.view.KeyDown(VK_DOWN, 0);
  EXPECT_EQ(e.view.ViewY(), 501);

  // A handler that takes the key stops everything else.
  e.view.fOnSpecialKey = [](TZuzirIzView*, int32_t, TShiftState, bool& Handled) { Handled = true; };
  e.view.KeyDown(VK_LEFT, 0);
  EXPECT_EQ(e.view.ViewX(), 489);
}

// A shortcut packs the key code and its modifiers into one number: 'Z' is 0x5A, so with Ctrl it is
// 0x405A. ssLeft is a mouse button, and ShortCut leaves it out of the value.
TEST(InteractionKeys, DefaultShortcutTable) {
  const TIEKeyboardShortcuts t = DefaultKeyboardShortcuts();
  EXPECT_EQ(t[ieksDelete], 46);
  EXPECT_EQ(t[ieksUndo], 0x4000 | 'Z');
  EXPECT_EQ(t[ieksIncreaseCurve], 0x8000 | 38);
  EXPECT_EQ(t[ieksFindNext], 0x2000 | 0x73);
  EXPECT_EQ(ShortCut('Z', ssCtrl | ssLeft), 0x4000 | 'Z');
}

// ---------------------------------------------------------------- wheel

TEST(InteractionWheel, ZoomsInBothStatesWithoutMovingLayers) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 100, 100);
  // The step is 8 % of the current zoom, rounded, so a turn in and a turn out don't cancel: 100
  // goes to 108, and 108 comes back to 99.
  e.view.MouseWheel(-120, 0, 150, 150);  // toward the user
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 108);
  e.view.MouseWheel(120, 0, 150, 150);  // 108 - round(8.64)
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 99);
  e.view.SetZoom(100);
  e.view.MouseWheel(120, 0, 150, 150);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 92);
  // The pointer was over the current layer all along, yet the wheel changed just the zoom.
  EXPECT_DOUBLE_EQ(l->PosXD(), 100);
}

// ---------------------------------------------------------------- clipboard

TEST(InteractionClipboard, CopyPasteCutRoundTrip) {
  TEditor e;
  TIEShapeLayer* s = e.AddShape(100, 120, 80, 60, static_cast<TIEShape>(6));
  s->SetFillColor(0x0000FF);
  s->SetFillColor2(0x00FF00);
  s->SetFillGradient(gpgHorizontal);
  s->SetBorderWidth(3);
  s->SetName("Triangle");
  e.ClearNotes();
  EXPECT_TRUE(e.view.KeyDown('C', ssCtrl));
  // The cast is unchecked and relies on the view's own clipboard, as this test sets no other.
  TIEMemoryClipboard& mem = static_cast<TIEMemoryClipboard&>(e.view.Clipboard());
  ASSERT_TRUE(mem.LayerData().has_value());
  ASSERT_TRUE(mem.PngData().has_value());
  TIEBitmap png;
  ASSERT_TRUE(DecodePng(*mem.PngData(), png));
  // The picture has the layer's size, 80 x 60; the 3-pixel border doesn't enlarge it.
  EXPECT_EQ(png.Width(), 80);
  EXPECT_EQ(png.Height(), 60);

  EXPECT_TRUE(e.view.KeyDown('V', ssCtrl));
  ASSERT_EQ(e.view.LayersCount(), 3);
  auto* p = dynamic_cast<TIEShapeLayer*>(e.view.Layers(2));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(e.view.LayersCurrent(), 2);
  EXPECT_EQ(p->Shape(), 6);
  EXPECT_EQ(p->FillColor(), TColor(0x0000FF));
  EXPECT_EQ(p->FillColor2(), TColor(0x00FF00));
  EXPECT_EQ(p->FillGradient(), gpgHorizontal);
  EXPECT_EQ(p->BorderWidth(), 3);
  EXPECT_EQ(p->Name(), "Triangle");
  // The copy lies exactly over the original, with no offset, but gets a Guid of its own.
  EXPECT_EQ(p->LayerRect(), s->LayerRect());
  EXPECT_NE(p->Guid(), s->Guid());
  EXPECT_EQ(p->Owner(), &e.view);
  ASSERT_EQ(e.newLayers.size(), 1u);

  // Cutting the original takes the count from 3 to 2, and pasting makes it 3 again.
  e.view.SetLayersCurrent(1);
  EXPECT_TRUE(e.view.KeyDown('X', ssCtrl));
  EXPECT_EQ(e.view.LayersCount(), 2);
  EXPECT_TRUE(e.view.KeyDown('V', ssCtrl));
  EXPECT_EQ(e.view.LayersCount(), 3);
}

TEST(InteractionClipboard, PictureAloneBecomesAnImageLayer) {
  TEditor e;
  TIEBitmap pic(7, 5, TColor(0x336699), 255);
  pic.AlphaChannel()->Fill(128);
  TIEMemoryClipboard clip;
  // The layer data is left empty, so the paste has just the PNG to work from and must make an
  // image layer that keeps the alpha of 128.
  clip.SetContent({}, EncodePng(pic));
  e.view.SetClipboard(&clip);
  ASSERT_TRUE(e.view.LayersPasteFromClipboard());
  ASSERT_EQ(e.view.LayersCount(), 2);
  TIELayer* l = e.view.Layers(1);
  ASSERT_EQ(l->Kind(), ielkImage);
  TIEBitmap& b = static_cast<TIEImageLayer*>(l)->Picture();
  EXPECT_EQ(b.Width(), 7);
  EXPECT_EQ(b.Height(), 5);
  EXPECT_EQ(b.GetAlpha(3, 3), 128);
  // An empty clipboard is no error: the paste returns false and doesn't throw.
  clip.Clear();
  EXPECT_FALSE(e.view.LayersPasteFromClipboard());
  // clip is declared after e and so destroyed first; the view must not be left pointing at it.
  e.view.SetClipboard(nullptr);
}

TEST(InteractionClipboard, DamagedLayerDataIsRefusedAndChangesNothing) {
  TEditor e;
  TIEShapeLayer* s = e.AddShape(10, 10, 50, 50);
  const std::vector<uint8_t> good = EncodeLayers({s});
  std::vector<std::vector<uint8_t>> bad = {
      {}, {'Z', 'Z'}, std::vector<uint8_t>(good.begin(), good.end() - 10)};
  std::vector<uint8_t> huge = good;
  // Bytes 12 to 15 hold the layer count, low byte first, so this claims 0x7FFFFFFF layers in data
  // that holds one. It has to be refused, not believed.
  huge[12] = 0xFF, huge[13] = 0xFF, huge[14] = 0xFF, huge[15] = 0x7F;  // count
  bad.push_back(huge);
  std::vector<uint8_t> foreign = good;
  foreign[0] = 'X';
  bad.push_back(foreign);
  for (const auto& data : bad) {
    EXPECT_THROW(DecodeLayers(data, e.view.Factory()), EIEException) << data.size();
    TIEMemoryClipboard clip;
    // Empty data with no picture would be an empty clipboard, where the paste returns false, so a
    // single zero byte stands in to make it throw.
    clip.SetContent(data.empty() ? std::vector<uint8_t>{0} : data, {});
    e.view.SetClipboard(&clip);
    EXPECT_THROW(e.view.LayersPasteFromClipboard(), EIEException);
    // Still the background and the shape: a refused paste leaves no layer behind.
    EXPECT_EQ(e.view.LayersCount(), 2);
    e.view.SetClipboard(nullptr);
  }
  // The undamaged data still decodes, so the refusals above come from the damage.
  EXPECT_EQ(DecodeLayers(good, e.view.Factory()).size(), 1u);
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

// Render caches never change the picture, still or while a layer is dragged.
TEST(InteractionCaches, PicturesAreTheSameWithAndWithoutCaches) {
  // Gives the colour bytes of one frame; caching 0 draws without layer caches and -1 caches every
  // layer.
  auto render = [](int32_t caching, bool dragging) {
    TEditor e(402, 302);
    e.view.SetLayersCaching(caching);
    e.view.SetBackgroundStyle(iebsChessboard);
    auto pic = std::make_unique<TIEBitmap>(120, 80, TColor(0x3070A0), 255);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) pic->SetAlpha(x, y, static_cast<uint8_t>(2 * x + y));
    const int32_t i = e.view.LayersInsertEx(1, ielkImage, 30, 40, 0, 0, std::move(pic), false,
                                            false, false, true);
    e.view.Layers(i)->SetRotate(25);
    e.AddShape(200, 150, 100, 100)->SetFillColor2(0x00FF00);
    e.view.SetZoom(37);
    TIEBitmap out(e.view.ClientWidth(), e.view.ClientHeight(), TColor(0), 255);
    // This paint just fills the caches. The one that counts comes later and can draw from them,
    // which is where a stale cache would show.
    e.view.PaintToEx(out, nullptr, true, true);  // caches filled
    if (dragging) {
      // Document point (250, 200) is the middle of the shape at (200, 150), so the press takes
      // hold of it. There is no release, so the next paint falls in mid-drag.
      const int32_t x = e.view.XBmp2Scr(250.0), y = e.view.YBmp2Scr(200.0);
      e.Press(x, y);
      e.Move(x + 20, y + 10);
    }
    e.view.PaintToEx(out, nullptr, true, true);
    std::vector<uint8_t> bytes;
    // Copied row by row, 3 bytes a pixel, so any padding at the end of a row stays out of the
    // comparison.
    for (int y = 0; y < out.Height(); ++y)
      bytes.insert(bytes.end(), out.GetScanline(y), out.GetScanline(y) + 3 * out.Width());
    return bytes;
  };
  for (bool dragging : {false, true}) EXPECT_EQ(render(0, dragging), render(-1, dragging)) << dragging;
}

}  // namespace
}  // namespace zz
