// Behaviour sets, selecting, moving, resizing, notifications and text editing of layer interaction.
#include "interaction_fixture.h"

namespace zz {
namespace {

// ---------------------------------------------------------------- behaviour sets

TEST(InteractionSets, ExclusionRules) {
  // Each row gives both sets, which of them is set first, and what the two getters must return
  // afterwards. The order matters, because the setter called last settles a conflict against the
  // set already held.
  struct Case {
    TIEMouseInteract general;
    TIEMouseInteractLayers layers;
    bool layersFirst;
    TIEMouseInteract wantGeneral;
    TIEMouseInteractLayers wantLayers;
  };
  // Moving and resizing are the layer items that conflict with click zoom and drag scroll in these
  // rows; the row with mlEditLayerPoints shows a layer item that does not.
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
  // Each row gets a new editor with its layer set emptied, so no default layer item joins the
  // conflict. In the first row, zoom and scroll are held when move and resize arrive, and the
  // general set drops to 0. In the third, click zoom arrives last and the layer set drops to 0
  // instead.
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

// Adding miSelect to a held set of scroll and zoom drops the scroll but keeps the zoom. Zoom gives
// way beside a tool only when layer moving and resizing are on, as in the rows above.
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
  // Read after the click, since zooming may shift the view. Dragging 40 pixels to the left must
  // then raise the view offset by 40 and leave the zoom alone.
  const int32_t vx = e.view.ViewX();
  e.Drag(500, 300, -40, 0);
  EXPECT_EQ(e.view.ViewX(), vx + 40);
  EXPECT_DOUBLE_EQ(e.view.Zoom(), 150);

  // Back at 100 %, the click at (150, 150) lands inside the new shape, which covers 100..200 both
  // ways.
  e.view.SetZoom(100);
  e.AddShape(100, 100, 100, 100);
  e.view.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  EXPECT_EQ(e.view.MouseInteractGeneral(), 0u);
  // Makes the background current, so that the 1 expected below can come only from the click.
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

  // The boxes cover 100..200 and 150..250, so 175 lies in both and the layer with the higher index
  // wins.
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
  // ClearNotes also restarts selectionChanges, so the 1 below belongs to this click alone:
  // choosing the current layer again raises the selection change but no ielSelected.
  e.Click(120, 120);  // again: no change, still a selection click
  EXPECT_FALSE(e.Saw(e.notes, ielSelected));
  EXPECT_EQ(e.selectionChanges, 1);

  e.ClearNotes();
  e.Click(600, 600);  // the bare background
  EXPECT_EQ(e.view.LayersCurrent(), 0);
  EXPECT_TRUE(e.Saw(e.notes, ielSelected, 0));
  EXPECT_FALSE(e.Saw(e.notes, ielLeftClicked));  // nothing selectable under the pointer
  // The background does cover this point, but it is not selectable by default, so a search limited
  // to selectable layers returns -1 although the click made layer 0 current.
  EXPECT_EQ(e.view.FindLayerAt(600, 600, true, true), -1);
}

// The third argument of FindLayerAt says whether clear pixels count as a hit. For clicks the same
// choice comes from iesoSelectTranspLayers, so both routes are checked at the same point.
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
  // Removes this one option and keeps the others. The same click now falls through the clear pixel
  // to the opaque picture below.
  e.view.SetSelectionOptions(e.view.SelectionOptions() & ~SO(iesoSelectTranspLayers));
  e.view.SetLayersCurrent(0);
  e.Click(103, 103);
  EXPECT_EQ(e.view.LayersCurrent(), 1);

  // At 200 % the clear block covers 20 screen pixels.
  e.view.SetZoom(200);
  // Document pixel 109 is the last clear one, at offset 9 in the picture. At 200 % it is two
  // screen pixels wide, so adding 2 reaches pixel 110, which is opaque.
  const int32_t x = e.view.XBmp2Scr(109.0), y = e.view.YBmp2Scr(109.0);
  EXPECT_EQ(e.view.FindLayerAt(x, y, false, true), 1);
  EXPECT_EQ(e.view.FindLayerAt(x + 2, y + 2, false, true), 2);
}

// Two shapes share one box, so whatever rules out the upper one shows at once as index 1. Passing
// false as the last argument lets unselectable layers be found again.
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
  // This point lies in the unturned box, x 300..500 and y 300..320, so a hit test that ignored the
  // rotation would find the layer here.
  EXPECT_EQ(e.view.FindLayerAt(480, 310, true, true), -1);
}

TEST(InteractionSelect, CtrlTabStepsThroughSelectableVisibleLayers) {
  TEditor e;
  e.AddShape(10, 10, 50, 50);
  e.AddShape(20, 20, 50, 50)->SetVisible(false);
  e.AddShape(30, 30, 50, 50);
  e.view.SetLayersCurrent(1);
  std::vector<int32_t> seen;
  // Layer 2 is hidden and the background is not selectable, so stepping from 1 goes to 3, wraps
  // round to 1 and reaches 3 again. With Shift the step goes backwards, from 3 past the hidden
  // layer to 1.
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
  // The press point is given in document pixels and converted, so it stays inside the shape
  // whatever the scroll position at 200 %.
  const int32_t sx = e.view.XBmp2Scr(150.0), sy = e.view.YBmp2Scr(150.0);
  e.ClearNotes();
  e.Press(sx, sy);
  EXPECT_TRUE(e.host.Captured);
  EXPECT_EQ(e.host.Cursor, crIEMove);
  // The press alone marks the layer as moving and captures the mouse, before any movement has
  // come.
  EXPECT_EQ(e.view.MovingLayer(), 1);
  // Five steps of (8, 4) add up to (40, 20) on screen, which is (20, 10) in the document at 200 %,
  // so the layer goes from (100, 100) to (120, 110).
  for (int i = 1; i <= 5; ++i) e.Move(sx + 8 * i, sy + 4 * i);
  EXPECT_EQ(e.host.Hint, "X:120  Y:110");
  e.Release(sx + 40, sy + 20);
  EXPECT_DOUBLE_EQ(l->PosXD(), 120);
  EXPECT_DOUBLE_EQ(l->PosYD(), 110);
  EXPECT_FALSE(e.host.Captured);
  EXPECT_EQ(e.host.Hint, "");
  EXPECT_EQ(e.view.MovingLayer(), -1);

  // One ielMoving for each of the five mouse moves. The release comes at the point of the last
  // move and adds only the single ielMoved.
  EXPECT_EQ(e.Count(e.notes, ielMoving), 5);
  EXPECT_EQ(e.Count(e.notes, ielMoved), 1);
  EXPECT_FALSE(e.Saw(e.notes, ielBeginMoving));  // only the extended event gets it
  ASSERT_FALSE(e.notesEx.empty());
  EXPECT_EQ(e.notesEx.front(), (TNote{1, ielBeginMoving}));
  EXPECT_EQ(e.notesEx.back(), (TNote{1, ielMoved}));
  EXPECT_TRUE(e.view.LayerListChanged());
}

// A press on a layer already prepares a move, so the release has to tell a plain click from a real
// drag.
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
  // Kept for comparison below, because the copy takes over the fill colour but must have an
  // identity of its own.
  const TGuid guid = orig->Guid();
  e.ClearNotes();
  // The copy starts 10 pixels right of and below the original, and the drag is added to that: 100
  // + 10 + 30 = 140 and 100 + 10 + 5 = 115.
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

// A lock stops dragging, copying, arrow keys and deleting, but not selecting. The notes are
// cleared once near the start, so the last check for ielMoved covers every attempt in the test.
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
  // Still just the background and the one shape.
  EXPECT_EQ(e.view.LayersCount(), 2);
  // Keys do not move or delete it either.
  e.view.KeyDown(VK_RIGHT, 0);
  EXPECT_DOUBLE_EQ(l->PosXD(), 100);
  e.view.KeyDown(VK_DELETE, 0);
  EXPECT_EQ(e.view.LayersCount(), 2);

  // The background, even when selectable, is locked: never moved.
  e.view.Layers(0)->SetSelectable(true);
  // The press lies outside the shape, so it goes to the background, which is now selectable and
  // becomes current.
  e.Drag(600, 600, -50, -50);
  EXPECT_EQ(e.view.LayersCurrent(), 0);
  EXPECT_DOUBLE_EQ(e.view.Layers(0)->PosXD(), 0);
  EXPECT_DOUBLE_EQ(e.view.Layers(0)->PosYD(), 0);
  EXPECT_FALSE(e.Saw(e.notes, ielMoved));
}

TEST(InteractionMove, OnLayerMoveSizeCorrectsThePosition) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 100, 100);
  // The handler receives the proposed position by reference and the view uses what it leaves
  // there. The drag asks for (150, 150); x is capped at 110 and y is put back to 100.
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
  // Adds the option to those already set instead of replacing them.
  e.view.SetLayerOptions(e.view.LayerOptions() | LO(loPreventOutOfBounds));
  TIEShapeLayer* l = e.AddShape(50, 50, 100, 100);
  // Without the limit the layer would end at (-150, 950). It stops with its left edge at 0 and its
  // bottom edge at 668 + 100 = 768.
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
    // No button is held, so the move only hovers: it may change the cursor and send ielMouseOver,
    // but starts no drag.
    e.view.MouseMove(0, c.at.X, c.at.Y);
    EXPECT_EQ(e.host.Cursor, c.cursor) << c.at.X << "," << c.at.Y;
  }
  EXPECT_TRUE(e.Saw(e.notes, ielMouseOver, 1));
  // The earlier hovers have already raised the count, so only a difference from this value shows
  // whether the bare background sends a note.
  const int overs = e.Count(e.notes, ielMouseOver);
  e.view.MouseMove(0, 600, 600);
  EXPECT_EQ(e.Count(e.notes, ielMouseOver), overs);  // nothing under the pointer

  // The grips of a turned image layer turn their cursors.
  const int32_t i = e.view.LayersAdd(ielkImage, 300, 300, 200, 20);
  e.view.Layers(i)->SetRotate(90);
  // After a turn of 90 degrees the right side grip lies above the centre, so pulling it is a
  // vertical movement and needs the north-south cursor.
  const TPoint p = e.view.GripCenter(i, ieRightSide);
  e.view.MouseMove(0, p.X, p.Y);
  EXPECT_EQ(e.host.Cursor, crIESizeNS);
}

// ---------------------------------------------------------------- resizing

TEST(InteractionResize, RightGripWidensAndAltKeepsTheRatio) {
  // Each row drags one grip of a 100 x 50 shape at (100, 100); x, y, w and h are the box expected
  // afterwards.
  struct Case {
    TShiftState shift;
    TIELayersResizeAspectRatio rule;
    TIEGrip grip;
    int32_t dx, dy;
    double x, y, w, h;
  };
  // Side grips use only their own axis. Without the ratio, 40 to the right gives 140 x 50 and the
  // 13 down is ignored; with it the height follows as 50 * 1.4 = 70. The left and top grips also
  // move the position: 20 to the left gives x 80 and width 120. At the smallest size the far edge
  // holds, so the top grip pulled 400 down gives y 149 and height 1, with the bottom still at 150.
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
    e.view.Interaction().SetLayersResizeAspectRatio(c.rule);
    const TPoint g = e.Grip(c.grip);
    e.ClearNotes();
    e.Press(g.X, g.Y, c.shift);
    EXPECT_EQ(e.view.Interaction().LayerResizing(), c.grip);
    // The second move gives the full distance from the press point, not a further step. Sizes must
    // be worked out from the start of the drag: 20 and then 40 give width 140, not 160.
    e.Move(g.X + c.dx / 2, g.Y + c.dy / 2, c.shift);
    e.Move(g.X + c.dx, g.Y + c.dy, c.shift);
    e.Release(g.X + c.dx, g.Y + c.dy, c.shift);
    const std::string what = std::to_string(c.grip) + " shift " + std::to_string(c.shift);
    EXPECT_DOUBLE_EQ(l->PosXD(), c.x) << what;
    EXPECT_DOUBLE_EQ(l->PosYD(), c.y) << what;
    EXPECT_DOUBLE_EQ(l->WidthD(), c.w) << what;
    EXPECT_DOUBLE_EQ(l->HeightD(), c.h) << what;
    // The extended event gets the begin note before anything else, while the plain event does not
    // get it at all.
    EXPECT_EQ(e.notesEx.front(), (TNote{1, ielBeginResizing})) << what;
    EXPECT_FALSE(e.Saw(e.notes, ielBeginResizing)) << what;
    EXPECT_EQ(e.Count(e.notes, ielResizing), 2) << what;
    EXPECT_EQ(e.Count(e.notes, ielResized), 1) << what;
    EXPECT_FALSE(e.Saw(e.notes, ielMoved)) << what;
    // The release must clear the active grip, or later mouse moves would go on resizing.
    EXPECT_EQ(e.view.Interaction().LayerResizing(), ieNone);
  }
}

// With no Alt and no locked ratio both axes are free, so the corner drag gives 100 + 25 by 50 + 5.
// The hint disappears on release.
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

// The layer's own lock works without Alt, but only on corners: width 160 brings the height to 50 *
// 1.6 = 80. The side grip then widens to 200 and leaves the height at 80.
TEST(InteractionResize, LockedRatioOnCornersOnly) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 100, 50);
  l->SetAspectRatioLocked(true);
  TPoint g = e.Grip(ieBottomRight);
  e.Drag(g.X, g.Y, 60, 0);
  EXPECT_DOUBLE_EQ(l->WidthD(), 160);
  EXPECT_DOUBLE_EQ(l->HeightD(), 80);
  // The grip has to be looked up again, since the first drag moved the right edge from 200 to 260.
  g = e.Grip(ieRightSide);
  e.Drag(g.X, g.Y, 40, 0);
  EXPECT_DOUBLE_EQ(l->WidthD(), 200);
  EXPECT_DOUBLE_EQ(l->HeightD(), 80);
}

// The layer's lock, the Alt key and, in the second round, iearAlways all ask for the ratio, yet a
// corner drag of (50, 0) must change the width alone.
TEST(InteractionResize, LineLayerNeverKeepsTheRatio) {
  TEditor e;
  const int32_t i = e.view.LayersAdd(ielkLine, -1, -1, 0, 0);
  auto* line = static_cast<TIELineLayer*>(e.view.Layers(i));
  line->SetLinePointsD({100, 100}, {300, 200});
  line->SetAspectRatioLocked(true);
  e.view.Update();
  const double w0 = line->WidthD(), h0 = line->HeightD();
  for (TIELayersResizeAspectRatio rule : {iearALTKey, iearAlways}) {
    e.view.Interaction().SetLayersResizeAspectRatio(rule);
    const double w = line->WidthD();
    const TPoint g = e.Grip(ieBottomRight);
    e.Drag(g.X, g.Y, 50, 0, ssAlt);
    EXPECT_NEAR(line->WidthD(), w + 50, 1) << rule;
    // Compared with the height before both drags, so a small drift in each round cannot add up
    // unnoticed.
    EXPECT_NEAR(line->HeightD(), h0, 1) << rule;
  }
  // The rounds build on each other: two drags of 50 add about 100, and 90 leaves room for the
  // tolerance of one pixel in each.
  EXPECT_GT(line->WidthD(), w0 + 90);
}

TEST(InteractionResize, LockedLayerHasNoGrips) {
  TEditor e;
  TIEShapeLayer* l = e.AddShape(100, 100, 100, 50);
  l->SetLocked(true);
  // The place where the grip would be can still be worked out for a locked layer; it is the hit
  // test that must find nothing there.
  const TPoint g = e.Grip(ieRightSide);
  EXPECT_EQ(e.view.Interaction().GetGripAt(g.X, g.Y), ieNone);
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
  // Up on screen is along the width of the turned layer, so the width grows from 100 to 140 and
  // the height stays 50. To keep the opposite side in place the centre has to move up by half of
  // that, 20 pixels.
  e.Drag(g.X, g.Y, 0, -40);
  EXPECT_NEAR(l->WidthD(), 140, 1e-9);
  EXPECT_NEAR(l->HeightD(), 50, 1e-9);
  const TPoint after = e.Grip(ieLeftSide);
  // Grip positions are whole pixels, so a rounding difference of one is allowed.
  EXPECT_NEAR(after.X, fixed.X, 1);
  EXPECT_NEAR(after.Y, fixed.Y, 1);
}

// ---------------------------------------------------------------- notifications

TEST(InteractionNotify, InvalidIndexAndBeginEventsReachOnlyTheExtendedEvent) {
  TEditor e;
  // An index without a layer still reaches the extended event, so a handler there must check the
  // index before using it.
  e.view.LayerNotify(99, ielMoved);
  e.view.LayerNotify(-1, ielSelected);
  e.view.LayerNotify(0, ielBeginMoving);
  EXPECT_TRUE(e.notes.empty());
  EXPECT_EQ(e.notesEx.size(), 3u);
  // Cleared so that the two notes below can be told apart: hovering leaves the list unchanged, an
  // edit marks it as changed.
  e.view.SetLayerListChanged(false);
  e.view.LayerNotify(0, ielMouseOver);
  EXPECT_FALSE(e.view.LayerListChanged());
  e.view.LayerNotify(0, ielEdited);
  EXPECT_TRUE(e.view.LayerListChanged());
  EXPECT_EQ(e.notes.size(), 2u);
}

// The pointer moves 40 pixels with the right button down, which would drag the layer with the left
// one. The release at (190, 190) is still inside the shape, so both ends of the gesture hit layer
// 1.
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

  // Sends the whole run of events, so both presses also pass through the selecting and moving
  // code. The last release arrives with the editor already open and must neither close it nor send
  // ielMoved.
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
  // The font is scaled with the zoom, so at 200 % the editor shows the text at the size at which
  // the layer is drawn.
  EXPECT_EQ(e.host.EditorFont.Size, 2 * t->Font()->Size);
  EXPECT_TRUE(e.Saw(e.notes, ielDblClicked, i));
  EXPECT_FALSE(e.Saw(e.notes, ielMoved));

  // Stands for typing: the view takes the text from the host only when the edit is applied.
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
  // Escape counts as handled, like Enter, but the layer keeps its old text and no ielEdited is
  // sent.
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
  // False means that the view did not take the key, so the host can pass it to the editor.
  // Otherwise Delete would remove the layer in the middle of an edit.
  EXPECT_FALSE(e.view.KeyDown(VK_DELETE, 0));
  EXPECT_EQ(e.view.LayersCount(), 2);
  e.view.LayersCancelEditor(false);
}

// A double click on a shape is still notified, but only a text layer opens the editor.
TEST(InteractionText, F2EditsAndNoEditorOpensOnShapesOrWithoutHost) {
  TEditor e;
  e.AddShape(100, 100, 100, 100);
  e.view.MouseDblClick(0, 150, 150);
  EXPECT_FALSE(e.host.EditorOpen);
  EXPECT_TRUE(e.Saw(e.notes, ielDblClicked, 1));
  const int32_t i = e.view.LayersAdd(ielkText, 400, 400, 0, 0);
  // F2 works on the current layer, which is the text layer just added, so no click is needed
  // first.
  EXPECT_TRUE(e.view.KeyDown(VK_F2, 0));
  EXPECT_TRUE(e.host.EditorOpen);
  EXPECT_EQ(e.view.TextEditingLayer(), i);
  e.view.LayersCancelEditor(false);

  // A view without a host has nothing to show an editor in, so the call returns false and no layer
  // is left marked as being edited.
  TZuzirIzView bare;
  const int32_t j = bare.LayersAdd(ielkText, 10, 10, 0, 0);
  EXPECT_FALSE(bare.LayersActivateTextEditor(j));
  EXPECT_EQ(bare.TextEditingLayer(), -1);
}

}  // namespace
}  // namespace zz
