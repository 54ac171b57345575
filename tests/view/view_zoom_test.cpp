/*
 * Covers the ways a view's zoom can change: fixed steps, fitting, automatic fitting, direct
 * setting, the wheel and the mouse buttons. Steps come from a table of stops, to which the zoom
 * that fits the document is added as a further stop. Zooming keeps the centre or a chosen point in
 * place by moving the scroll position, so those tests record a document coordinate first and look
 * for it again afterwards. Control sizes are chosen to make the fit zoom a round number where a
 * test depends on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_host.h"

namespace zz {
namespace {

using test::THostedView;

TEST(ViewZoomSteps, TablesAndGroups) {
  struct Case {
    double z, up, down;
  };
  // Each step goes to the next stop strictly above or below, so a value on a stop moves off it:
  // 100 gives 150 and 75, while 201 gives 300 and 200. At the bottom, 1 stays at 1, and 0.5 is
  // brought to 1 in both directions.
  const Case cases[] = {
      {0.5, 1, 1},    {1, 5, 1},       {3, 5, 1},       {5, 10, 1},     {33, 50, 25},
      {64, 75, 50},   {100, 150, 75},  {149, 150, 100}, {150, 200, 100}, {200, 300, 150},
      {201, 300, 200}, {300, 400, 200}, {450, 500, 400}, {500, 750, 400}, {750, 1000, 500},
      {1000, 1250, 750},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TIEViewGeometry::ZoomStepUp(c.z), c.up) << c.z;
    EXPECT_EQ(TIEViewGeometry::ZoomStepDown(c.z), c.down) << c.z;
  }
}

// A 1024 x 768 document in a control of 1026 x 770 with 1-pixel borders fits
// at exactly 100 %.
TEST(ViewZoomSteps, FitAtHundredIsNoStop) {
  THostedView v(1026, 770, 1024, 768);
  ASSERT_DOUBLE_EQ(v.view.GetIdealZoom(0), 100.0);
  std::vector<double> seen;
  for (int i = 0; i < 7; ++i) {
    v.view.ZoomIn();
    seen.push_back(v.view.Zoom());
  }
  // The fit zoom coincides with the starting value here, so it must not add a stop or hold the
  // zoom in place.
  EXPECT_EQ(seen, (std::vector<double>{150, 200, 300, 400, 500, 750, 1000}));
  seen.clear();
  for (int i = 0; i < 15; ++i) {
    v.view.ZoomOut();
    seen.push_back(v.view.Zoom());
  }
  // Fifteen steps are one more than there are stops below 1000, which shows that the last step
  // remains at 1.
  EXPECT_EQ(seen, (std::vector<double>{750, 500, 400, 300, 200, 150, 100, 75, 50, 33, 25, 10, 5,
                                       1, 1}));
}

// Width 1000 in a control 642 wide: (642 - 2) / 10 = 64 %.
TEST(ViewZoomSteps, FitZoomIsAStopBothWays) {
  THostedView v(642, 2000, 1000, 500);
  ASSERT_DOUBLE_EQ(v.view.GetIdealZoom(0), 64.0);
  v.view.SetZoom(50);
  // The table alone would go from 50 to 75, but the fit zoom of 64 lies between them and is taken
  // first; it is met again on the way down. The tall control makes the width the governing side.
  v.view.ZoomIn();
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 64);
  v.view.ZoomIn();
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 75);
  v.view.ZoomOut();
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 64);
  v.view.ZoomOut();
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 50);
}

TEST(ViewZoomSteps, FitAndFullOnlyToggles) {
  THostedView v(642, 2000, 1000, 500);  // fit 64
  v.view.SetZoom(30);
  // With true the steps stop only at the fit zoom and at 100, and zooming in ends at 100. Zooming
  // out from 300 goes straight to 64 without halting at 100.
  v.view.ZoomIn(true);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 64);
  v.view.ZoomIn(true);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 100);
  v.view.ZoomIn(true);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 100);
  v.view.SetZoom(300);
  v.view.ZoomOut(true);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 64);
}

TEST(ViewZoomSteps, MaxZoomAndEventCanChangeTheStep) {
  THostedView v(1026, 770, 1024, 768);
  v.view.SetMaxZoom(120);
  v.view.ZoomIn();
  // The table step would be 150; the limit cuts it to 120.
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 120);
  // The handler receives the proposed zoom by reference, and the value it leaves is applied even
  // though 42 is no stop.
  v.view.fOnZoomOut = [](TZuzirIzView*, double& z) { z = 42; };
  v.view.ZoomOut();
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 42);
}

TEST(ViewFit, IdealZoomAndFit) {
  {
    THostedView v(1226, 449, 1024, 768);
    v.view.Fit(true, 0);
    EXPECT_NEAR(v.view.Zoom(), 447 / 7.68, 1e-9);  // min(1224 / 10.24, 447 / 7.68)
    EXPECT_FALSE(v.view.FitSettings().TempDisableAutoFit);
    // The fitted document needs no scrolling.
    int32_t mx, my;
    v.view.GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 0);
    EXPECT_FALSE(v.host.Bars[iesbHorizontal].Visible);
    EXPECT_FALSE(v.host.Bars[iesbVertical].Visible);
  }
  {
    THostedView v(1226, 449, 100, 100);
    // The first argument permits enlarging. Without it a document smaller than the area stays at
    // 100; with it the zoom grows to min(1224, 447) = 447.
    v.view.Fit(false, 0);
    EXPECT_DOUBLE_EQ(v.view.Zoom(), 100);
    v.view.Fit(true, 0);
    EXPECT_DOUBLE_EQ(v.view.Zoom(), 447.0);
  }
  {
    THostedView v(1226, 449, 1, 1);
    v.view.SetZoom(250);
    v.view.Fit();
    EXPECT_DOUBLE_EQ(v.view.Zoom(), 250);  // too small to fit
    // The ideal zoom is still calculated for a 1 x 1 document, but Fit does not apply it.
    EXPECT_DOUBLE_EQ(v.view.GetIdealZoom(0), 447 / 0.01);
  }
}

TEST(ViewFit, LayerOutsideTheBackgroundEnlargesTheFitAreaOnly) {
  THostedView v(1026, 770, 1024, 768);
  const int32_t idx = v.view.LayersAdd(ielkShape, 1024, 0, 1024, 768);
  ASSERT_EQ(v.view.Layers(idx)->PosX(), 1024);
  // The background and the layer beside it span 2048 pixels, so 1024 / 20.48 = 50. The scrollable
  // area does not grow with the layer.
  EXPECT_DOUBLE_EQ(v.view.GetIdealZoom(0), 50.0);  // 2048 wide
  EXPECT_EQ(v.view.LayersRectView(), (TRect{0, 0, 1024, 768}));
  int32_t mx, my;
  v.view.GetMaxViewXY(mx, my);
  EXPECT_EQ(mx, 0);  // the canvas is still the background
}

TEST(ViewFit, IdealZoomForAutomaticFitting) {
  {
    THostedView v(1026, 770, 2048, 384);
    // Wider than the area: only reducing applies.
    EXPECT_DOUBLE_EQ(v.view.Geometry().GetIdealZoom(v.view.Metrics(), false, true, iefmBoth), 50.0);
    // The two flags permit enlarging and reducing, in that order. A result of 0 means that the
    // permitted direction does not apply to this document.
    EXPECT_DOUBLE_EQ(v.view.Geometry().GetIdealZoom(v.view.Metrics(), true, false, iefmBoth), 0.0);
    double x, y;
    v.view.Geometry().GetIdealZoom(v.view.Metrics(), x, y, false);
    // This overload gives one zoom for each axis: 1024 / 20.48 = 50 and 768 / 3.84 = 200. The
    // combined result above takes the smaller.
    EXPECT_DOUBLE_EQ(x, 50.0);
    EXPECT_DOUBLE_EQ(y, 200.0);
  }
  {
    THostedView v(1026, 770, 512, 384);
    // Smaller on the governing axis: only enlarging applies.
    EXPECT_DOUBLE_EQ(v.view.Geometry().GetIdealZoom(v.view.Metrics(), true, false, iefmHeight), 200.0);
    EXPECT_DOUBLE_EQ(v.view.Geometry().GetIdealZoom(v.view.Metrics(), false, true, iefmHeight), 0.0);
    EXPECT_DOUBLE_EQ(v.view.Geometry().GetIdealZoom(v.view.Metrics(), true, false, iefmWidth), 200.0);
    EXPECT_DOUBLE_EQ(v.view.Geometry().GetIdealZoom(v.view.Metrics(), true, true, iefmBoth), 200.0);
  }
}

TEST(ViewFit, AutoFitFollowsTheDocumentUntilTheUserZooms) {
  THostedView v(1026, 770, 2048, 1536);
  v.view.SetAutoFit(true);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 50.0);
  v.view.IEBitmap()->Allocate(4096, 3072, TColor(0xFFFFFF), 255);
  // The layer has to take up the new bitmap size before the view's Update can fit to it; the
  // doubled document halves the zoom to 25.
  v.view.Layers(0)->Update(true);
  v.view.Update();
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 25.0);
  v.view.SetZoom(80);
  v.view.Update();
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 80.0);  // hand zoom suspends fitting
  // Calling Fit lifts the suspension caused by the manual zoom.
  v.view.Fit();
  EXPECT_FALSE(v.view.FitSettings().TempDisableAutoFit);
}

TEST(ViewFit, AutoStretchAloneLeavesALargeDocumentAlone) {
  THostedView v(1026, 770, 2048, 1536);
  v.view.SetAutoStretch(true);
  // Fitting would need 50 %, but stretching only enlarges, so the zoom stays as it was.
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 100.0);
}

TEST(ViewZoom, SameValueAndBadValues) {
  THostedView v(1026, 770, 1024, 768);
  std::vector<int> changing, changed;
  v.view.fOnViewChanging = [&](TZuzirIzView*, int32_t c, double) { changing.push_back(c); };
  v.view.fOnViewChange = [&](TZuzirIzView*, int32_t c) { changed.push_back(c); };
  v.view.SetZoom(100);
  v.view.SetZoom(0);
  v.view.SetZoom(-5);
  // The event before a change comes with code 2 for any requested zoom, even one that is then
  // dropped. The event after a change comes only when the zoom really differs.
  EXPECT_EQ(changing, (std::vector<int>{2, 2, 2}));
  EXPECT_TRUE(changed.empty());
  v.view.SetZoom(200);
  EXPECT_EQ(changed.back(), 1);
  EXPECT_DOUBLE_EQ(v.view.Geometry().ZoomD100X(), 2.0);
}

TEST(ViewZoom, CentreIsKept) {
  struct Case {
    double from, to;
    int32_t vx, vy;
  };
  const Case cases[] = {{200, 400, 300, 200}, {400, 200, 1500, 900}, {100, 300, 0, 100},
                        {300, 150, 700, 500}, {150, 250, 333, 77}};
  for (const Case& c : cases) {
    THostedView v(402, 302, 1000, 800);
    v.view.SetZoom(c.from);
    v.view.SetViewXY(c.vx, c.vy);
    const int32_t cx = v.view.DrawingAreaWidth() / 2, cy = v.view.DrawingAreaHeight() / 2;
    // For the first case the centre is 383 / 2 = 191, and (300 + 191) / 2 = 245.5 gives document
    // column 245, which must be near the middle again at 400 %.
    const double bx = v.view.XScr2Bmp(cx), by = v.view.YScr2Bmp(cy);
    v.view.SetZoom(c.to);
    // The area shrinks or grows by bars; compare at its new centre.
    const int32_t ncx = v.view.DrawingAreaWidth() / 2, ncy = v.view.DrawingAreaHeight() / 2;
    // Snapping of the origin to whole document pixels costs at most two.
    EXPECT_NEAR(v.view.XScr2Bmp(ncx), bx, 2.0) << c.from << "->" << c.to;
    EXPECT_NEAR(v.view.YScr2Bmp(ncy), by, 2.0) << c.from << "->" << c.to;
  }
}

TEST(ViewZoom, ZoomAtKeepsThePointUnderThePointer) {
  THostedView v(402, 302, 1000, 800);
  v.view.SetZoom(200);
  v.view.SetViewXY(500, 400);
  const double bx = v.view.XScr2Bmp(120), by = v.view.YScr2Bmp(90);
  v.view.ZoomAt(120, 90, 400, false);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 400);
  // The formula adds zoom/100 pixels: the point moves by at most one pixel.
  EXPECT_NEAR(v.view.XScr2Bmp(120), bx, 1.0);
  EXPECT_NEAR(v.view.YScr2Bmp(90), by, 1.0);
  // With true the point under the pointer is moved to the middle of the area instead of staying at
  // (120, 90).
  v.view.ZoomAt(120, 90, 100, true);
  EXPECT_NEAR(v.view.XScr2Bmp(v.view.DrawingAreaWidth() / 2), bx, 1.0);
}

TEST(ViewWheel, PercentageSteps) {
  struct Case {
    double from;
    int32_t delta;
    double to;
  };
  // A negative delta zooms in. The step is 8 % of the current zoom, 20 points at 250, but not less
  // than one point: 5 would change by only 0.4 and goes to 6 or 4.
  const Case cases[] = {{100, -120, 108}, {100, 120, 92}, {5, -120, 6}, {5, 120, 4}, {250, -120, 270}};
  for (const Case& c : cases) {
    THostedView v(1026, 770, 1024, 768);
    v.view.SetZoom(c.from);
    EXPECT_TRUE(v.view.MouseWheel(c.delta, 0, 10, 10));
    EXPECT_DOUBLE_EQ(v.view.Zoom(), c.to) << c.from << " " << c.delta;
  }
}

TEST(ViewWheel, CtrlSettingsOnlyWhenTheyAct) {
  THostedView v(1026, 770, 1024, 768);
  EXPECT_TRUE(v.view.MouseWheel(-120, ssCtrl, 0, 0));  // Ctrl action none: normal zoom
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 108);
  v.view.Interaction().MouseWheelParamsCtrl().Action = iemwZoom;
  v.view.Interaction().MouseWheelParamsCtrl().Variation = iemwAbsolute;
  v.view.Interaction().MouseWheelParamsCtrl().Value = 20;
  v.view.MouseWheel(-120, ssCtrl, 0, 0);
  // An absolute variation adds points rather than a percentage: 108 + 20 = 128. The next notch
  // would reach 148 and is held at the limit of 130.
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 128);
  v.view.SetMaxZoom(130);
  v.view.MouseWheel(-120, ssCtrl, 0, 0);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 130);
  v.view.Interaction().MouseWheelParams().InvertDirection = true;
  // Without Ctrl the general settings apply, so the inverted direction turns this notch into
  // zooming out.
  v.view.MouseWheel(-120, 0, 0, 0);
  EXPECT_LT(v.view.Zoom(), 130);
}

TEST(ViewWheel, ScrollAction) {
  THostedView v(402, 302, 1000, 2000);
  v.view.Interaction().MouseWheelParams().Action = iemwVScroll;
  v.view.Interaction().MouseWheelParams().Value = 10;  // percent of the area height
  v.view.MouseWheel(-120, 0, 0, 0);
  // The area is 283 pixels high beside both bars, so 10 % rounds to 28. With Alt the same action
  // moves the view sideways.
  EXPECT_EQ(v.view.ViewY(), IERound(v.view.DrawingAreaHeight() * 0.1));
  EXPECT_EQ(v.view.ViewX(), 0);
  v.view.MouseWheel(-120, ssAlt, 0, 0);
  EXPECT_GT(v.view.ViewX(), 0);
}

TEST(ViewMouse, ClickZoomsAndDragScrolls) {
  THostedView v(402, 302, 1000, 800);
  v.view.SetMouseInteractGeneral(MI(miZoom) | MI(miScroll));
  // Press and release at the same point count as a click: the left button steps in from 100 to
  // 150, the right one steps back.
  v.view.MouseDown(mbLeft, ssLeft, 100, 100);
  v.view.MouseUp(mbLeft, 0, 100, 100);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 150);
  v.view.MouseDown(mbRight, ssRight, 50, 50);
  v.view.MouseUp(mbRight, 0, 50, 50);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 100);
  v.view.SetViewXY(100, 100);
  v.view.MouseDown(mbLeft, ssLeft, 200, 200);
  v.view.MouseMove(ssLeft, 170, 190);
  // The document follows the pointer, so moving 30 left and 10 up raises the scroll position from
  // (100, 100) to (130, 110).
  EXPECT_EQ(v.view.ViewX(), 130);
  EXPECT_EQ(v.view.ViewY(), 110);
  v.view.MouseUp(mbLeft, 0, 170, 190);
  EXPECT_DOUBLE_EQ(v.view.Zoom(), 100);  // a drag is no click
}

}  // namespace
}  // namespace zz
