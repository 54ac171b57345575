#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/ie_exception.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "test_host.h"
#include "undo/proc.h"
#include "view/layer_keys.h"

namespace zz {
namespace {

// A host with a pointer, a hint and an in-place editor whose text the test types.
class TEditorHost : public test::TTestHost {
 public:
  using TTestHost::TTestHost;
  void HostSetCursor(int32_t c) override { Cursor = c; }
  void HostSetMouseCapture(bool c) override { Captured = c; }
  void HostSetFocus() override { ++Focus; }
  void HostShowHint(const std::string& t, int32_t, int32_t) override { Hint = t; }
  void HostShowTextEditor(const TRect& b, const std::string& t, const TIEFont& f) override {
    EditorOpen = true;
    EditorBox = b;
    EditorText = t;
    EditorFont = f;
  }
  std::string HostTextEditorText() const override { return EditorText; }
  void HostHideTextEditor() override { EditorOpen = false; }

  int32_t Cursor = -1;
  bool Captured = false;
  int32_t Focus = 0;
  std::string Hint;
  bool EditorOpen = false;
  TRect EditorBox{};
  std::string EditorText;
  TIEFont EditorFont;
};

using TNote = std::pair<int32_t, TIELayerEvent>;

// The view set up as the editor runs it: 1024 x 768 white background, locked
// and not selectable, single selection, moving and resizing on.
struct TEditor {
  explicit TEditor(int32_t controlW = 1026, int32_t controlH = 770) : host(controlW, controlH) {
    view.SetLayerOptions(view.LayerOptions() & ~LO(loAllowMultiSelect));
    view.IEBitmap()->Allocate(1024, 768, TColor(0xFFFFFF), 255);
    view.Layers(0)->SetSelectable(false);
    view.SetLayersDrawBox(true);
    view.SetSelectionOptions(view.SelectionOptions() | SO(iesoSelectTranspLayers));
    view.Proc().SetAutoUndo(false);
    view.Proc().SetUndoLimit(99);
    view.SetHost(&host);
    view.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
    view.fOnLayerNotify = [this](TIELayerStack*, int32_t l, TIELayerEvent e) { notes.push_back({l, e}); };
    view.fOnLayerNotifyEx = [this](TIELayerStack*, int32_t l, TIELayerEvent e) { notesEx.push_back({l, e}); };
    view.fOnLayerSelectionChange = [this](TIELayerStack*) { ++selectionChanges; };
    view.fOnNewLayer = [this](TIELayerStack*, int32_t i, TIELayerKind k) { newLayers.push_back({i, k}); };
  }
  ~TEditor() { view.SetHost(nullptr); }

  TIEShapeLayer* AddShape(double x, double y, double w, double h, TIEShape shape = iesRectangle) {
    const int32_t i = view.LayersAdd(ielkShape, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                     static_cast<int32_t>(w), static_cast<int32_t>(h));
    auto* l = static_cast<TIEShapeLayer*>(view.Layers(i));
    l->SetShape(shape);
    return l;
  }
  void Press(int32_t x, int32_t y, TShiftState s = 0) { view.MouseDown(mbLeft, s | ssLeft, x, y); }
  void Move(int32_t x, int32_t y, TShiftState s = 0) { view.MouseMove(s | ssLeft, x, y); }
  void Release(int32_t x, int32_t y, TShiftState s = 0) { view.MouseUp(mbLeft, s, x, y); }
  void Click(int32_t x, int32_t y) {
    Press(x, y);
    Release(x, y);
  }
  // Press, move in Steps equal steps by (dx, dy) on screen, release.
  void Drag(int32_t x, int32_t y, int32_t dx, int32_t dy, TShiftState s = 0, int Steps = 4) {
    Press(x, y, s);
    for (int i = 1; i <= Steps; ++i) Move(x + dx * i / Steps, y + dy * i / Steps, s);
    Release(x + dx, y + dy, s);
  }
  TPoint Grip(TIEGrip g) const { return view.GripCenter(view.LayersCurrent(), g); }
  bool Saw(const std::vector<TNote>& list, TIELayerEvent e, int32_t layer = -1) const {
    for (const TNote& n : list)
      if (n.second == e && (layer < 0 || n.first == layer)) return true;
    return false;
  }
  int Count(const std::vector<TNote>& list, TIELayerEvent e) const {
    int c = 0;
    for (const TNote& n : list) c += n.second == e;
    return c;
  }
  void ClearNotes() {
    notes.clear();
    notesEx.clear();
    selectionChanges = 0;
    newLayers.clear();
  }

  TEditorHost host;
  TZuzirIzView view;
  std::vector<TNote> notes, notesEx;
  int selectionChanges = 0;
  std::vector<std::pair<int32_t, TIELayerKind>> newLayers;
};

// ---------------------------------------------------------------- behaviour sets

TEST(InteractionSets, ExclusionRules) {
  struct Case {
    TIEMouseInteract general;
    TIEMouseInteractLayers layers;
    bool layersFirst;
    TIEMouseInteract wantGeneral;
    TIEMouseInteractLayers wantLayers;
  };
  const TIEMouseInteractLayers mr = ML(mlMoveLayers) | ML(mlResizeLayers);
  const Case cases[] = {
      // The editor: click zoom and drag scroll, then the first layer command.
      {MI(miZoom) | MI(miScroll), mr, false, 0, mr},
      // Layer editing keeps selections, moving scroll and double-click zoom.
      {MI(miSelect) | MI(miMovingScroll) | MI(miDblClickZoom), mr, false,
       MI(miSelect) | MI(miMovingScroll) | MI(miDblClickZoom), mr},
      // Setting click zoom afterwards ends layer editing.
      {MI(miZoom), mr, true, MI(miZoom), 0},
      // ... unless a tool sits beside it: then zoom gives way.
      {MI(miZoom) | MI(miSelectLasso), mr, true, MI(miSelectLasso), mr},
      {MI(miSmoothZoom) | MI(miBrushTool), mr, true, MI(miBrushTool), mr},
      // Only the rotation set items count for the first rule.
      {MI(miZoom) | MI(miScroll), ML(mlEditLayerPoints), false, MI(miZoom) | MI(miScroll),
       ML(mlEditLayerPoints)},
      // Two tools at once: one stays, with the items allowed beside a tool.
      {MI(miSelect) | MI(miCropTool) | MI(miDblClickZoom) | MI(miMovingScroll), 0, true,
       MI(miSelect) | MI(miDblClickZoom) | MI(miMovingScroll), 0},
  };
  for (const Case& c : cases) {
    TEditor e;
    e.view.SetMouseInteractLayers(0);
    if (c.layersFirst) {
      e.view.SetMouseInteractLayers(c.layers);
      e.view.SetMouseInteractGeneral(c.general);
    } else {
      e.view.SetMouseInteractGeneral(c.general);
      e.view.SetMouseInteractLayers(c.layers);
    }
    EXPECT_EQ(e.view.MouseInteractGeneral(), c.wantGeneral) << c.general;
    EXPECT_EQ(e.view.MouseInteractLayers(), c.wantLayers) << c.general;
  }
}

TEST(InteractionSets, NewToolReplacesTheOldOne) {
  TEditor e;
  e.view.SetMouseInteractLayers(0);
  e.view.SetMouseInteractGeneral(MI(miScroll) | MI(miZoom));
  e.view.SetMouseInteractGeneral(e.view.MouseInteractGeneral() | MI(miSelect));
  EXPECT_EQ(e.view.MouseInteractGeneral(), MI(miSelect) | MI(miZoom));
}

// Before layer editing a click zooms and a drag scrolls; afterwards a click
// selects and a drag moves.
TEST(InteractionSets, ClickZoomsBeforeAndSelectsAfter) {
  TEditor e;
  e.view.SetMouseInteractLayers(0);
  e.view.SetMouseInteractGeneral(MI(miZoom) | MI(miScroll));
  e.Click(500, 300);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 150);
  const int32_t vx = e.view.ViewX();
  e.Drag(500, 300, -40, 0);
  EXPECT_EQ(e.view.ViewX(), vx + 40);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 150);

  e.view.SetZoom(100);
  e.AddShape(100, 100, 100, 100);
  e.view.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  EXPECT_EQ(e.view.MouseInteractGeneral(), 0u);
  e.view.SetLayersCurrent(0);
  e.Click(150, 150);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 100);
  EXPECT_EQ(e.view.LayersCurrent(), 1);
}

// ---------------------------------------------------------------- selecting

TEST(InteractionSelect, ClickSelectsTheUpperOfTwoOverlappingLayers) {
  TEditor e;
  e.AddShape(100, 100, 100, 100);
  e.AddShape(150, 150, 100, 100);
  e.view.SetLayersCurrent(0);
  e.ClearNotes();

  e.Click(175, 175);  // on both
  EXPECT_EQ(e.view.LayersCurrent(), 2);
  EXPECT_TRUE(e.Saw(e.notes, ielSelected, 2));
  EXPECT_TRUE(e.Saw(e.notes, ielLeftClicked, 2));
  EXPECT_EQ(e.selectionChanges, 1);

  e.ClearNotes();
  e.Click(120, 120);  // the lower one alone
  EXPECT_EQ(e.view.LayersCurrent(), 1);
  EXPECT_TRUE(e.Saw(e.notes, ielSelected, 1));

  e.ClearNotes();
  e.Click(120, 120);  // again: no change, still a selection click
  EXPECT_FALSE(e.Saw(e.notes, ielSelected));
  EXPECT_EQ(e.selectionChanges, 1);

  e.ClearNotes();
  e.Click(600, 600);  // the bare background
  EXPECT_EQ(e.view.LayersCurrent(), 0);
  EXPECT_TRUE(e.Saw(e.notes, ielSelected, 0));
  EXPECT_FALSE(e.Saw(e.notes, ielLeftClicked));  // nothing selectable under the pointer
  EXPECT_EQ(e.view.FindLayerAt(600, 600, true, true), -1);
}

TEST(InteractionSelect, TransparentPixelsCountOnlyWhenAsked) {
  TEditor e;
  e.view.LayersAdd(ielkImage, 100, 100, 200, 200);  // opaque, below
  const int32_t top = e.view.LayersAdd(ielkImage, 100, 100, 100, 100);
  // The upper picture is clear in its top-left 10 x 10 pixels.
  TIEBitmap& pic = static_cast<TIEImageLayer*>(e.view.Layers(top))->Picture();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) pic.SetAlpha(x, y, 0);
  EXPECT_EQ(e.view.FindLayerAt(103, 103, true, true), 2);
  EXPECT_EQ(e.view.FindLayerAt(103, 103, false, true), 1);
  EXPECT_EQ(e.view.FindLayerAt(150, 150, false, true), 2);

  e.view.SetLayersCurrent(0);
  e.Click(103, 103);
  EXPECT_EQ(e.view.LayersCurrent(), 2);
  e.view.SetSelectionOptions(e.view.SelectionOptions() & ~SO(iesoSelectTranspLayers));
  e.view.SetLayersCurrent(0);
  e.Click(103, 103);
  EXPECT_EQ(e.view.LayersCurrent(), 1);

  // At 200 % the clear block covers 20 screen pixels.
  e.view.SetZoom(200);
  const int32_t x = e.view.XBmp2Scr(109.0), y = e.view.YBmp2Scr(109.0);
  EXPECT_EQ(e.view.FindLayerAt(x, y, false, true), 1);
  EXPECT_EQ(e.view.FindLayerAt(x + 2, y + 2, false, true), 2);
}

TEST(InteractionSelect, HiddenAndUnselectableLayersAreSkipped) {
  TEditor e;
  e.AddShape(100, 100, 100, 100);
  TIEShapeLayer* top = e.AddShape(100, 100, 100, 100);
  e.view.SetLayersCurrent(1);
  top->SetVisible(false);
  EXPECT_EQ(e.view.FindLayerAt(150, 150, true, true), 1);
  top->SetVisible(true);
  top->SetSelectable(false);
  EXPECT_EQ(e.view.FindLayerAt(150, 150, true, true), 1);
  EXPECT_EQ(e.view.FindLayerAt(150, 150, true, false), 2);
}

// The layer box of a turned image layer is turned with it.
TEST(InteractionSelect, RotatedImageLayerIsHitInItsTurnedBox) {
  TEditor e;
  const int32_t i = e.view.LayersAdd(ielkImage, 300, 300, 200, 20);
  e.view.Layers(i)->SetRotate(90);
  // Centre (400, 310); turned upright it spans x 390..410, y 210..410.
  EXPECT_EQ(e.view.FindLayerAt(400, 230, true, true), i);
  EXPECT_EQ(e.view.FindLayerAt(480, 310, true, true), -1);
}

TEST(InteractionSelect, CtrlTabStepsThroughSelectableVisibleLayers) {
  TEditor e;
  e.AddShape(10, 10, 50, 50);
  e.AddShape(20, 20, 50, 50)->SetVisible(false);
  e.AddShape(30, 30, 50, 50);
  e.view.SetLayersCurrent(1);
  std::vector<int32_t> seen;
  for (int k = 0; k < 3; ++k) {
    e.view.KeyDown(VK_TAB, ssCtrl);
    seen.push_back(e.view.LayersCurrent());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 1, 3}));
  e.view.KeyDown(VK_TAB, ssCtrl | ssShift);
  EXPECT_EQ(e.view.LayersCurrent(), 1);
}

// ---------------------------------------------------------------- moving

TEST(InteractionMove, DragMovesByTheMouseDistanceInDocumentPixelsAt200) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 100, 100);
  e.view.SetZoom(200);
  const int32_t sx = e.view.XBmp2Scr(150.0), sy = e.view.YBmp2Scr(150.0);
  e.ClearNotes();
  e.Press(sx, sy);
  EXPECT_TRUE(e.host.Captured);
  EXPECT_EQ(e.host.Cursor, crIEMove);
  EXPECT_EQ(e.view.MovingLayer(), 1);
  for (int i = 1; i <= 5; ++i) e.Move(sx + 8 * i, sy + 4 * i);
  EXPECT_EQ(e.host.Hint, "X:120  Y:110");
  e.Release(sx + 40, sy + 20);
  EXPECT_DOUBLE_EQ(l->PosXD(), 120);
  EXPECT_DOUBLE_EQ(l->PosYD(), 110);
  EXPECT_FALSE(e.host.Captured);
  EXPECT_EQ(e.host.Hint, "");
  EXPECT_EQ(e.view.MovingLayer(), -1);

  EXPECT_EQ(e.Count(e.notes, ielMoving), 5);
  EXPECT_EQ(e.Count(e.notes, ielMoved), 1);
  EXPECT_FALSE(e.Saw(e.notes, ielBeginMoving));  // only the extended event gets it
  ASSERT_FALSE(e.notesEx.empty());
  EXPECT_EQ(e.notesEx.front(), (TNote{1, ielBeginMoving}));
  EXPECT_EQ(e.notesEx.back(), (TNote{1, ielMoved}));
  EXPECT_TRUE(e.view.LayerListChanged());
}

TEST(InteractionMove, ClickWithoutMovingSendsNoMoved) {
  TEditor e;
  e.AddShape(100, 100, 100, 100);
  e.ClearNotes();
  e.Click(150, 150);
  EXPECT_FALSE(e.Saw(e.notes, ielMoved));
}

TEST(InteractionMove, CtrlDragMovesACopyAndLeavesTheOriginal) {
  TEditor e;
  TIEShapeLayer* orig = e.AddShape(100, 100, 100, 100);
  orig->SetFillColor(0x00FF00);
  const TGuid guid = orig->Guid();
  e.ClearNotes();
  e.Drag(150, 150, 30, 5, ssCtrl);
  ASSERT_EQ(e.view.LayersCount(), 3);
  EXPECT_EQ(e.view.Layers(1), orig);
  EXPECT_DOUBLE_EQ(orig->PosXD(), 100);
  EXPECT_DOUBLE_EQ(orig->PosYD(), 100);
  auto* copy = static_cast<TIEShapeLayer*>(e.view.Layers(2));
  EXPECT_EQ(copy->Kind(), ielkShape);
  EXPECT_DOUBLE_EQ(copy->PosXD(), 140);
  EXPECT_DOUBLE_EQ(copy->PosYD(), 115);
  EXPECT_EQ(copy->FillColor(), TColor(0x00FF00));
  EXPECT_NE(copy->Guid(), guid);
  EXPECT_EQ(e.view.LayersCurrent(), 2);
  ASSERT_EQ(e.newLayers.size(), 1u);
  EXPECT_EQ(e.newLayers[0], (std::pair<int32_t, TIELayerKind>{2, ielkShape}));
  EXPECT_TRUE(e.Saw(e.notes, ielMoved, 2));
}

TEST(InteractionMove, LockedLayersAndTheBackgroundStayPut) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 100, 100);
  l->SetLocked(true);
  e.ClearNotes();
  e.Drag(150, 150, 60, 60);
  EXPECT_DOUBLE_EQ(l->PosXD(), 100);
  EXPECT_FALSE(e.Saw(e.notes, ielMoved));
  EXPECT_EQ(e.view.LayersCurrent(), 1);  // still selected by the click
  // A Ctrl-drag of a locked layer copies nothing.
  e.Drag(150, 150, 60, 60, ssCtrl);
  EXPECT_EQ(e.view.LayersCount(), 2);
  // Keys do not move or delete it either.
  e.view.KeyDown(VK_RIGHT, 0);
  EXPECT_DOUBLE_EQ(l->PosXD(), 100);
  e.view.KeyDown(VK_DELETE, 0);
  EXPECT_EQ(e.view.LayersCount(), 2);

  // The background, even when selectable, is locked: never moved.
  e.view.Layers(0)->SetSelectable(true);
  e.Drag(600, 600, -50, -50);
  EXPECT_EQ(e.view.LayersCurrent(), 0);
  EXPECT_DOUBLE_EQ(e.view.Layers(0)->PosXD(), 0);
  EXPECT_DOUBLE_EQ(e.view.Layers(0)->PosYD(), 0);
  EXPECT_FALSE(e.Saw(e.notes, ielMoved));
}

TEST(InteractionMove, OnLayerMoveSizeCorrectsThePosition) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 100, 100);
  e.view.fOnLayerMoveSize = [](TZuzirIzView*, int32_t, TIELayerEvent ev, double& x, double& y,
                               double&, double&) {
    EXPECT_EQ(ev, ielMoving);
    x = std::min(x, 110.0);
    y = 100;
  };
  e.Drag(150, 150, 50, 50);
  EXPECT_DOUBLE_EQ(l->PosXD(), 110);
  EXPECT_DOUBLE_EQ(l->PosYD(), 100);
}

TEST(InteractionMove, PreventOutOfBoundsKeepsTheLayerInside) {
  TEditor e;
  e.view.SetLayerOptions(e.view.LayerOptions() | LO(loPreventOutOfBounds));
  TIEShapeLayer* l = e.AddShape(50, 50, 100, 100);
  e.Drag(100, 100, -200, 900, 0, 1);
  EXPECT_DOUBLE_EQ(l->PosXD(), 0);
  EXPECT_DOUBLE_EQ(l->PosYD(), 668);
}

TEST(InteractionMove, HoverCursorsAndMouseOver) {
  TEditor e;
  e.AddShape(100, 100, 100, 50);
  e.ClearNotes();
  struct Case {
    TPoint at;
    int32_t cursor;
  };
  const Case cases[] = {{e.Grip(ieRightSide), crIESizeWE},    {e.Grip(ieTopSide), crIESizeNS},
                        {e.Grip(ieTopRight), crIESizeNESW},   {e.Grip(ieBottomRight), crIESizeNWSE},
                        {e.Grip(ieTopLeft), crIESizeNWSE},    {{150, 125}, crIEMove},
                        {{600, 600}, crDefault}};
  for (const Case& c : cases) {
    e.view.MouseMove(0, c.at.X, c.at.Y);
    EXPECT_EQ(e.host.Cursor, c.cursor) << c.at.X << "," << c.at.Y;
  }
  EXPECT_TRUE(e.Saw(e.notes, ielMouseOver, 1));
  const int overs = e.Count(e.notes, ielMouseOver);
  e.view.MouseMove(0, 600, 600);
  EXPECT_EQ(e.Count(e.notes, ielMouseOver), overs);  // nothing under the pointer

  // The grips of a turned image layer turn their cursors.
  const int32_t i = e.view.LayersAdd(ielkImage, 300, 300, 200, 20);
  e.view.Layers(i)->SetRotate(90);
  const TPoint p = e.view.GripCenter(i, ieRightSide);
  e.view.MouseMove(0, p.X, p.Y);
  EXPECT_EQ(e.host.Cursor, crIESizeNS);
}

// ---------------------------------------------------------------- resizing

TEST(InteractionResize, RightGripWidensAndAltKeepsTheRatio) {
  struct Case {
    TShiftState shift;
    TIELayersResizeAspectRatio rule;
    TIEGrip grip;
    int32_t dx, dy;
    double x, y, w, h;
  };
  const Case cases[] = {
      {0, iearALTKey, ieRightSide, 40, 13, 100, 100, 140, 50},
      {ssAlt, iearALTKey, ieRightSide, 40, 13, 100, 100, 140, 70},
      {0, iearAlways, ieRightSide, 40, 0, 100, 100, 140, 70},
      {0, iearDisabled, ieLeftSide, -20, 0, 80, 100, 120, 50},
      {ssAlt, iearDisabled, ieLeftSide, -20, 0, 80, 100, 120, 50},
      {0, iearALTKey, ieTopSide, 7, -30, 100, 70, 100, 80},
      {ssAlt, iearALTKey, ieBottomSide, 0, 50, 100, 100, 200, 100},
      {0, iearALTKey, ieTopLeft, -10, -20, 90, 80, 110, 70},
      {0, iearAlwaysOnCornerGrip, ieBottomRight, 100, 0, 100, 100, 200, 100},
      {0, iearAlwaysOnCornerGrip, ieRightSide, 100, 0, 100, 100, 200, 50},
      // Never below the smallest size; the opposite edge stays.
      {0, iearALTKey, ieRightSide, -500, 0, 100, 100, 1, 50},
      {0, iearALTKey, ieTopSide, 0, 400, 100, 149, 100, 1},
  };
  for (const Case& c : cases) {
    TEditor e;
    TIEShapeLayer* l = e.AddShape(100, 100, 100, 50);
    e.view.SetLayersResizeAspectRatio(c.rule);
    const TPoint g = e.Grip(c.grip);
    e.ClearNotes();
    e.Press(g.X, g.Y, c.shift);
    EXPECT_EQ(e.view.LayerResizing(), c.grip);
    e.Move(g.X + c.dx / 2, g.Y + c.dy / 2, c.shift);
    e.Move(g.X + c.dx, g.Y + c.dy, c.shift);
    e.Release(g.X + c.dx, g.Y + c.dy, c.shift);
    const std::string what = std::to_string(c.grip) + " shift " + std::to_string(c.shift);
    EXPECT_DOUBLE_EQ(l->PosXD(), c.x) << what;
    EXPECT_DOUBLE_EQ(l->PosYD(), c.y) << what;
    EXPECT_DOUBLE_EQ(l->WidthD(), c.w) << what;
    EXPECT_DOUBLE_EQ(l->HeightD(), c.h) << what;
    EXPECT_EQ(e.notesEx.front(), (TNote{1, ielBeginResizing})) << what;
    EXPECT_FALSE(e.Saw(e.notes, ielBeginResizing)) << what;
    EXPECT_EQ(e.Count(e.notes, ielResizing), 2) << what;
    EXPECT_EQ(e.Count(e.notes, ielResized), 1) << what;
    EXPECT_FALSE(e.Saw(e.notes, ielMoved)) << what;
    EXPECT_EQ(e.view.LayerResizing(), ieNone);
  }
}

TEST(InteractionResize, HintShowsTheSize) {
  TEditor e;
  e.AddShape(100, 100, 100, 50);
  const TPoint g = e.Grip(ieBottomRight);
  e.Press(g.X, g.Y);
  e.Move(g.X + 25, g.Y + 5);
  EXPECT_EQ(e.host.Hint, "125 x 55");
  e.Release(g.X + 25, g.Y + 5);
  EXPECT_EQ(e.host.Hint, "");
}

TEST(InteractionResize, LockedRatioOnCornersOnly) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 100, 50);
  l->SetAspectRatioLocked(true);
  TPoint g = e.Grip(ieBottomRight);
  e.Drag(g.X, g.Y, 60, 0);
  EXPECT_DOUBLE_EQ(l->WidthD(), 160);
  EXPECT_DOUBLE_EQ(l->HeightD(), 80);
  g = e.Grip(ieRightSide);
  e.Drag(g.X, g.Y, 40, 0);
  EXPECT_DOUBLE_EQ(l->WidthD(), 200);
  EXPECT_DOUBLE_EQ(l->HeightD(), 80);
}

TEST(InteractionResize, LineLayerNeverKeepsTheRatio) {
  TEditor e;
  const int32_t i = e.view.LayersAdd(ielkLine, -1, -1, 0, 0);
  auto* line = static_cast<TIELineLayer*>(e.view.Layers(i));
  line->SetLinePointsD({100, 100}, {300, 200});
  line->SetAspectRatioLocked(true);
  e.view.Update();
  const double w0 = line->WidthD(), h0 = line->HeightD();
  for (TIELayersResizeAspectRatio rule : {iearALTKey, iearAlways}) {
    e.view.SetLayersResizeAspectRatio(rule);
    const double w = line->WidthD();
    const TPoint g = e.Grip(ieBottomRight);
    e.Drag(g.X, g.Y, 50, 0, ssAlt);
    EXPECT_NEAR(line->WidthD(), w + 50, 1) << rule;
    EXPECT_NEAR(line->HeightD(), h0, 1) << rule;
  }
  EXPECT_GT(line->WidthD(), w0 + 90);
}

TEST(InteractionResize, LockedLayerHasNoGrips) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 100, 50);
  l->SetLocked(true);
  const TPoint g = e.Grip(ieRightSide);
  EXPECT_EQ(e.view.GetGripAt(g.X, g.Y), ieNone);
  e.Drag(g.X, g.Y, 40, 0);
  EXPECT_DOUBLE_EQ(l->WidthD(), 100);
}

// A turned image layer is resized along its own axes; the side opposite the
// grip stays where it is on screen.
TEST(InteractionResize, RotatedImageLayerResizesInItsFrame) {
  TEditor e;
  const int32_t i = e.view.LayersAdd(ielkImage, 300, 300, 100, 50);
  TIELayer* l = e.view.Layers(i);
  l->SetRotate(90);
  const TPoint fixed = e.Grip(ieLeftSide);
  const TPoint g = e.Grip(ieRightSide);  // on screen above the centre
  EXPECT_LT(g.Y, fixed.Y);
  e.Drag(g.X, g.Y, 0, -40);
  EXPECT_NEAR(l->WidthD(), 140, 1e-9);
  EXPECT_NEAR(l->HeightD(), 50, 1e-9);
  const TPoint after = e.Grip(ieLeftSide);
  EXPECT_NEAR(after.X, fixed.X, 1);
  EXPECT_NEAR(after.Y, fixed.Y, 1);
}

// ---------------------------------------------------------------- notifications

TEST(InteractionNotify, InvalidIndexAndBeginEventsReachOnlyTheExtendedEvent) {
  TEditor e;
  e.view.LayerNotify(99, ielMoved);
  e.view.LayerNotify(-1, ielSelected);
  e.view.LayerNotify(0, ielBeginMoving);
  EXPECT_TRUE(e.notes.empty());
  EXPECT_EQ(e.notesEx.size(), 3u);
  e.view.SetLayerListChanged(false);
  e.view.LayerNotify(0, ielMouseOver);
  EXPECT_FALSE(e.view.LayerListChanged());
  e.view.LayerNotify(0, ielEdited);
  EXPECT_TRUE(e.view.LayerListChanged());
  EXPECT_EQ(e.notes.size(), 2u);
}

TEST(InteractionNotify, RightClickNotifiesWithoutSelectingOrMoving) {
  TEditor e;
  e.AddShape(100, 100, 100, 100);
  e.view.SetLayersCurrent(0);
  e.ClearNotes();
  e.view.MouseDown(mbRight, ssRight, 150, 150);
  e.view.MouseMove(ssRight, 190, 190);
  e.view.MouseUp(mbRight, 0, 190, 190);
  EXPECT_EQ(e.view.LayersCurrent(), 0);
  EXPECT_DOUBLE_EQ(e.view.Layers(1)->PosXD(), 100);
  EXPECT_TRUE(e.Saw(e.notes, ielRightClicked, 1));
}

// ---------------------------------------------------------------- text editing

TEST(InteractionText, DoubleClickOpensTheEditorEnterAppliesEscapeCancels) {
  TEditor e;
  const int32_t i = e.view.LayersAdd(ielkText, 200, 200, 0, 0);
  auto* t = static_cast<TIETextLayer*>(e.view.Layers(i));
  t->SetText("Double-click to edit text");
  e.view.SetZoom(200);
  const int32_t x = e.view.XBmp2Scr(250.0), y = e.view.YBmp2Scr(250.0);

  auto dblClick = [&] {
    e.Press(x, y);
    e.Release(x, y);
    e.Press(x, y, ssDouble);
    e.view.MouseDblClick(0, x, y);
    e.Release(x, y);
  };
  e.ClearNotes();
  dblClick();
  ASSERT_TRUE(e.host.EditorOpen);
  EXPECT_EQ(e.view.TextEditingLayer(), i);
  EXPECT_EQ(e.host.EditorText, "Double-click to edit text");
  EXPECT_EQ(e.host.EditorBox, t->ClientAreaBox());
  EXPECT_EQ(e.host.EditorFont.Size, 2 * t->Font()->Size);
  EXPECT_TRUE(e.Saw(e.notes, ielDblClicked, i));
  EXPECT_FALSE(e.Saw(e.notes, ielMoved));

  e.host.EditorText = "Hello";
  EXPECT_TRUE(e.view.KeyDown(VK_RETURN, 0));
  EXPECT_FALSE(e.host.EditorOpen);
  EXPECT_EQ(e.view.TextEditingLayer(), -1);
  EXPECT_EQ(t->Text(), "Hello");
  EXPECT_TRUE(e.Saw(e.notes, ielEdited, i));

  e.ClearNotes();
  dblClick();
  ASSERT_TRUE(e.host.EditorOpen);
  e.host.EditorText = "Discarded";
  EXPECT_TRUE(e.view.KeyDown(VK_ESCAPE, 0));
  EXPECT_FALSE(e.host.EditorOpen);
  EXPECT_EQ(t->Text(), "Hello");
  EXPECT_FALSE(e.Saw(e.notes, ielEdited));

  // A press elsewhere applies the typed text.
  dblClick();
  e.host.EditorText = "Kept";
  e.Click(800, 700);
  EXPECT_FALSE(e.host.EditorOpen);
  EXPECT_EQ(t->Text(), "Kept");

  // While editing the layer keys are the editor's.
  e.view.LayersActivateTextEditor(i);
  EXPECT_FALSE(e.view.KeyDown(VK_DELETE, 0));
  EXPECT_EQ(e.view.LayersCount(), 2);
  e.view.LayersCancelEditor(false);
}

TEST(InteractionText, F2EditsAndNoEditorOpensOnShapesOrWithoutHost) {
  TEditor e;
  e.AddShape(100, 100, 100, 100);
  e.view.MouseDblClick(0, 150, 150);
  EXPECT_FALSE(e.host.EditorOpen);
  EXPECT_TRUE(e.Saw(e.notes, ielDblClicked, 1));
  const int32_t i = e.view.LayersAdd(ielkText, 400, 400, 0, 0);
  EXPECT_TRUE(e.view.KeyDown(VK_F2, 0));
  EXPECT_TRUE(e.host.EditorOpen);
  EXPECT_EQ(e.view.TextEditingLayer(), i);
  e.view.LayersCancelEditor(false);

  TZuzirIzView bare;
  const int32_t j = bare.LayersAdd(ielkText, 10, 10, 0, 0);
  EXPECT_FALSE(bare.LayersActivateTextEditor(j));
  EXPECT_EQ(bare.TextEditingLayer(), -1);
}

// ---------------------------------------------------------------- keys

TEST(InteractionKeys, DeleteRemovesTheCurrentLayer) {
  TEditor e;
  e.AddShape(10, 10, 50, 50);
  e.AddShape(20, 20, 50, 50);
  e.AddShape(30, 30, 50, 50);
  e.view.SetLayersCurrent(2);
  TIELayer* third = e.view.Layers(3);
  e.ClearNotes();
  EXPECT_TRUE(e.view.KeyDown(VK_DELETE, 0));
  ASSERT_EQ(e.view.LayersCount(), 3);
  EXPECT_EQ(e.view.Layers(2), third);
  EXPECT_EQ(e.view.LayersCurrent(), 2);
  EXPECT_TRUE(e.Saw(e.notesEx, ielBeforeRemove, 2));
  EXPECT_TRUE(e.Saw(e.notesEx, ielRemoved, 2));
  EXPECT_FALSE(e.Saw(e.notes, ielRemoved));
  EXPECT_TRUE(e.view.LayerListChanged());

  e.view.SetLayerOptions(e.view.LayerOptions() | LO(loPreventLayerDelete));
  EXPECT_FALSE(e.view.KeyDown(VK_DELETE, 0));
  EXPECT_EQ(e.view.LayersCount(), 3);
}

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
  for (int k = 0; k < 4; ++k) e.view.KeyDown(VK_OEM_COMMA, ssCtrl);
  EXPECT_EQ(s->BorderWidth(), 0);

  // On a text layer the same keys step the font size.
  const int32_t i = e.view.LayersAdd(ielkText, 100, 100, 0, 0);
  auto* t = static_cast<TIETextLayer*>(e.view.Layers(i));
  const int32_t size = t->Font()->Size, border = t->BorderWidth();
  e.view.KeyDown(VK_OEM_PERIOD, ssCtrl);
  EXPECT_EQ(t->Font()->Size, size + 1);
  EXPECT_EQ(t->BorderWidth(), border);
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
  ASSERT_EQ(e.view.LayersCurrent(), 3);
  e.ClearNotes();
  EXPECT_TRUE(e.view.KeyDown(VK_OEM_4, ssCtrl));
  EXPECT_EQ(e.view.Layers(2), c);
  EXPECT_EQ(e.view.LayersCurrent(), 2);
  EXPECT_TRUE(e.Saw(e.notes, ielArranged, 2));
  e.view.KeyDown(VK_OEM_4, ssCtrl | ssShift);  // to the bottom: a shape stops at 1
  EXPECT_EQ(e.view.Layers(1), c);
  EXPECT_EQ(e.view.Layers(2), a);
  EXPECT_FALSE(e.view.KeyDown(VK_OEM_4, ssCtrl));
  e.view.KeyDown(VK_OEM_6, ssCtrl | ssShift);
  EXPECT_EQ(e.view.Layers(3), c);
  e.view.KeyDown(VK_OEM_6, ssCtrl);
  EXPECT_EQ(e.view.Layers(3), c);
}

TEST(InteractionKeys, ZoomKeys) {
  TEditor e;
  e.view.KeyDown(VK_OEM_PLUS, ssCtrl);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 150);
  e.view.KeyDown(VK_OEM_MINUS, ssCtrl);
  e.view.KeyDown(VK_OEM_MINUS, ssCtrl);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 75);
  e.view.KeyDown('0', ssCtrl);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 100);
  TEditor small(614, 300);
  small.view.KeyDown('0', ssCtrl);  // at 100 %: fit
  EXPECT_NEAR(small.view.Zoom(), 298.0 / 7.68, 1e-9);
  e.view.SetKeyInteract(e.view.KeyInteract() & ~(1 << 5));
  EXPECT_FALSE(e.view.KeyDown(VK_OEM_PLUS, ssCtrl));
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 100);
}

TEST(InteractionKeys, OnKeyDownMayConsumeTheKey) {
  TEditor e;
  e.AddShape(10, 10, 50, 50);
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
  const Case cases[] = {
      {VK_RIGHT, 0, 101, 100, 50, 40},        {VK_DOWN, ssShift, 101, 110, 50, 40},
      {VK_LEFT, ssShift, 91, 110, 50, 40},    {VK_UP, 0, 91, 109, 50, 40},
      {VK_RIGHT, ssCtrl, 91, 109, 51, 40},    {VK_UP, ssCtrl | ssShift, 91, 109, 51, 30},
  };
  for (const Case& c : cases) {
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
  e.view.MouseWheel(-120, 0, 150, 150);  // toward the user
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 108);
  e.view.MouseWheel(120, 0, 150, 150);  // 108 - round(8.64)
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 99);
  e.view.SetZoom(100);
  e.view.MouseWheel(120, 0, 150, 150);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 92);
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
  TIEMemoryClipboard& mem = static_cast<TIEMemoryClipboard&>(e.view.Clipboard());
  ASSERT_TRUE(mem.LayerData().has_value());
  ASSERT_TRUE(mem.PngData().has_value());
  TIEBitmap png;
  ASSERT_TRUE(DecodePng(*mem.PngData(), png));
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
  EXPECT_EQ(p->LayerRect(), s->LayerRect());
  EXPECT_NE(p->Guid(), s->Guid());
  EXPECT_EQ(p->Owner(), &e.view);
  ASSERT_EQ(e.newLayers.size(), 1u);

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
  clip.Clear();
  EXPECT_FALSE(e.view.LayersPasteFromClipboard());
  e.view.SetClipboard(nullptr);
}

TEST(InteractionClipboard, DamagedLayerDataIsRefusedAndChangesNothing) {
  TEditor e;
  TIEShapeLayer* s = e.AddShape(10, 10, 50, 50);
  const std::vector<uint8_t> good = EncodeLayers({s});
  std::vector<std::vector<uint8_t>> bad = {
      {}, {'Z', 'Z'}, std::vector<uint8_t>(good.begin(), good.end() - 10)};
  std::vector<uint8_t> huge = good;
  huge[12] = 0xFF, huge[13] = 0xFF, huge[14] = 0xFF, huge[15] = 0x7F;  // count
  bad.push_back(huge);
  std::vector<uint8_t> foreign = good;
  foreign[0] = 'X';
  bad.push_back(foreign);
  for (const auto& data : bad) {
    EXPECT_THROW(DecodeLayers(data, e.view.Factory()), EIEException) << data.size();
    TIEMemoryClipboard clip;
    clip.SetContent(data.empty() ? std::vector<uint8_t>{0} : data, {});
    e.view.SetClipboard(&clip);
    EXPECT_THROW(e.view.LayersPasteFromClipboard(), EIEException);
    EXPECT_EQ(e.view.LayersCount(), 2);
    e.view.SetClipboard(nullptr);
  }
  EXPECT_EQ(DecodeLayers(good, e.view.Factory()).size(), 1u);
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

// Render caches never change the picture, still or while a layer is dragged.
TEST(InteractionCaches, PicturesAreTheSameWithAndWithoutCaches) {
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
    e.view.PaintToEx(out, nullptr, true, true);  // caches filled
    if (dragging) {
      const int32_t x = e.view.XBmp2Scr(250.0), y = e.view.YBmp2Scr(200.0);
      e.Press(x, y);
      e.Move(x + 20, y + 10);
    }
    e.view.PaintToEx(out, nullptr, true, true);
    std::vector<uint8_t> bytes;
    for (int y = 0; y < out.Height(); ++y)
      bytes.insert(bytes.end(), out.GetScanline(y), out.GetScanline(y) + 3 * out.Width());
    return bytes;
  };
  for (bool dragging : {false, true}) EXPECT_EQ(render(0, dragging), render(-1, dragging)) << dragging;
}

}  // namespace
}  // namespace zz
