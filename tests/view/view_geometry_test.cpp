/*
 * Checks the arithmetic between screen pixels and document pixels, and the layout, scroll limits,
 * scroll bars, events and locks built on it. A hosted view is created from the control size
 * followed by the document size; the control loses two pixels to its borders and 17 for a visible
 * bar. Zoom is set before the scroll position, since the allowed scroll range depends on the zoom
 * and a zoom change moves the position. Results are read from the view, its layout record and the
 * state recorded by the host.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test_host.h"

namespace zz {
namespace {

using test::THostedView;

// The zoom is in percent; the scroll offsets are in zoomed pixels, not document pixels.
struct Offsets {
  double zoom;
  int32_t vx, vy;
};

// The zooms lie on both sides of 100 so that both round-trip directions run; the two rows at
// exactly 100 go through both.
const Offsets kOffsets[] = {{25, 0, 0},    {50, 40, 13},   {75, 3, 100},   {100, 0, 0},
                            {100, 250, 77}, {150, 301, 5},  {200, 100, 40}, {333, 1001, 999},
                            {800, 4321, 1234}};

TEST(ViewConversion, RoundTripsAtSeveralZoomsAndOffsets) {
  for (const Offsets& o : kOffsets) {
    THostedView v(402, 302, 1000, 800);
    v.view.SetZoom(o.zoom);
    v.view.SetViewXY(o.vx, o.vy);
    const int32_t aw = v.view.DrawingAreaWidth(), ah = v.view.DrawingAreaHeight();
    // From 100 % up, a document pixel covers at least one screen pixel, so document to screen and
    // back loses nothing. The opposite trip would lose the position inside an enlarged pixel.
    if (o.zoom >= 100) {
      // Every visible document pixel maps back onto itself.
      const int32_t b0 = static_cast<int32_t>(v.view.XScr2Bmp(0));
      const int32_t b1 = static_cast<int32_t>(v.view.XScr2Bmp(aw - 1));
      for (int32_t b = b0; b <= b1; ++b)
        ASSERT_EQ(v.view.XScr2Bmp(v.view.XBmp2Scr(static_cast<double>(b))), b) << o.zoom << " " << b;
      const int32_t c0 = static_cast<int32_t>(v.view.YScr2Bmp(0));
      const int32_t c1 = static_cast<int32_t>(v.view.YScr2Bmp(ah - 1));
      for (int32_t b = c0; b <= c1; ++b)
        ASSERT_EQ(v.view.YScr2Bmp(v.view.YBmp2Scr(static_cast<double>(b))), b) << o.zoom << " " << b;
    }
    // When reduced, several document pixels share a screen pixel, so only the trip starting on the
    // screen can be exact. The loop stays inside the document's own extent: at 25 % it is 250
    // pixels wide, centred in 400, so it runs from 75 to 324.
    if (o.zoom <= 100) {
      // Every screen pixel showing the document maps back onto itself.
      for (int32_t s = v.view.Layout().X.Off; s < v.view.Layout().X.Off + v.view.Layout().X.Ext; ++s)
        ASSERT_EQ(v.view.XBmp2Scr(v.view.XScr2Bmp(s)), s) << o.zoom << " " << s;
      for (int32_t s = v.view.Layout().Y.Off; s < v.view.Layout().Y.Off + v.view.Layout().Y.Ext; ++s)
        ASSERT_EQ(v.view.YBmp2Scr(v.view.YScr2Bmp(s)), s) << o.zoom << " " << s;
    }
    // Screen -> document never goes backwards and moves by whole pixels.
    for (int32_t s = 1; s < aw; ++s) {
      const double d = v.view.XScr2Bmp(s) - v.view.XScr2Bmp(s - 1);
      ASSERT_GE(d, 0);
      // At 25 % a screen step covers 4 document pixels and 5 are allowed; at 800 % the limit is
      // 1.125, so a step is 0 or 1.
      ASSERT_LE(d, 100.0 / o.zoom + 1);
    }
  }
}

TEST(ViewConversion, KnownValuesAtTwoHundredPercent) {
  THostedView v(402, 302, 1000, 800);
  v.view.SetZoom(200);
  v.view.SetViewXY(101, 40);
  // 101 lies in document pixel 50, whose first zoomed pixel is 100.
  EXPECT_EQ(v.view.Layout().X.Snapped, 100);
  EXPECT_EQ(v.view.Layout().X.Sc, 50);
  EXPECT_EQ(v.view.XBmp2Scr(50.0), 0);
  // Document pixel 60 starts at zoomed pixel 120, and 120 - 100 = 20.
  EXPECT_EQ(v.view.XBmp2Scr(60.0), 20);
  EXPECT_EQ(v.view.YBmp2Scr(20.0), 0);
  EXPECT_EQ(v.view.YBmp2Scr(30.0), 20);
  // Back the other way the result is rounded down: (100 + 21) / 2 = 60.5 gives 60, and (40 + 3) /
  // 2 = 21.5 gives 21.
  EXPECT_EQ(v.view.XScr2Bmp(21), 60);
  EXPECT_EQ(v.view.YScr2Bmp(3), 21);
  // Left of the visible part the conversion still holds.
  EXPECT_EQ(v.view.XBmp2Scr(40.0), -20);
  EXPECT_EQ(v.view.XScr2Bmp(-20), 40);
  // The painting mapping agrees with the tables at whole multiples.
  const TIEViewMapping m = v.view.Layout().PaintMapping();
  for (int32_t b : {50, 51, 77, 200})
    EXPECT_EQ(m.XBmp2Scr(b), v.view.XBmp2Scr(static_cast<double>(b))) << b;
}

TEST(ViewConversion, CurrentLayerConversionIsTheLayers) {
  THostedView v(402, 302, 1000, 800);
  v.view.SetZoom(200);
  const int32_t idx = v.view.LayersAdd(ielkShape, 100, 50, 40, 40);
  ASSERT_EQ(v.view.LayersCurrent(), idx);
  const TIELayer* l = v.view.CurrentLayer();
  // Passing true routes the conversion through the current layer; false gives the plain document
  // conversion even though a layer is current.
  EXPECT_EQ(v.view.XScr2Bmp(30, true), l->ConvXScr2Bmp(30));
  EXPECT_EQ(v.view.YBmp2Scr(7, true), l->ConvYBmp2Scr(7));
  EXPECT_EQ(v.view.XBmp2Scr(7, false), v.view.XBmp2Scr(7.0));
}

TEST(ViewLayout, SmallDocumentIsCentredAndCannotScroll) {
  THostedView v(402, 302, 100, 60);
  int32_t mx, my;
  v.view.GetMaxViewXY(mx, my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 0);
  // The 402 x 302 control leaves 400 x 300 inside its borders, so the offsets are 150 and 120.
  EXPECT_EQ(v.view.Layout().X.Off, (400 - 100) / 2);
  EXPECT_EQ(v.view.Layout().Y.Off, (300 - 60) / 2);
  EXPECT_EQ(v.view.XBmp2Scr(0.0), 150);
  EXPECT_EQ(v.view.YScr2Bmp(120), 0);
  // The whole document is visible, so the limits are zero and the request is clamped back to the
  // origin.
  v.view.SetViewXY(50, 50);
  EXPECT_EQ(v.view.ViewX(), 0);
  EXPECT_EQ(v.view.ViewY(), 0);
  EXPECT_FALSE(v.host.Bars[iesbHorizontal].Visible);
  EXPECT_FALSE(v.host.Bars[iesbVertical].Visible);

  v.view.SetImageHorizAlignment(iehLeft);
  v.view.SetImageVertAlignment(ievBottom);
  EXPECT_EQ(v.view.Layout().X.Off, 0);
  EXPECT_EQ(v.view.Layout().Y.Off, 300 - 60);
  v.view.SetOuterMargin(10);
  // The margin applies on both sides: 400 - 2 * 10 = 380, with the left-aligned document starting
  // at 10.
  EXPECT_EQ(v.view.Layout().X.Off, 10);
  EXPECT_EQ(v.view.DrawingAreaWidth(), 380);
}

TEST(ViewLayout, SourceRectangleAndDestination) {
  THostedView v(402, 302, 1000, 800);  // both bars: area 383 x 283
  ASSERT_EQ(v.view.DrawingAreaWidth(), 383);
  ASSERT_EQ(v.view.DrawingAreaHeight(), 283);
  v.view.SetZoom(50);
  EXPECT_EQ(v.view.Layout().X.ZZ, 500);
  EXPECT_EQ(v.view.Layout().X.Ext, 383);
  // At 50 % the 383 visible pixels take 383 / 0.5 = 766 source columns.
  EXPECT_EQ(v.view.Layout().X.ScW, 766);
  EXPECT_EQ(v.view.Layout().X.RW, 383);
  v.view.SetZoom(300);
  v.view.SetViewXY(30, 0);
  EXPECT_EQ(v.view.Layout().X.ZZ, 3000);
  EXPECT_EQ(v.view.Layout().X.Sc, 10);
  // Enough source columns to cover the area, the last one partly.
  EXPECT_GE(v.view.Layout().X.RW, v.view.Layout().X.Ext);
  // Source columns are counted whole: 383 / 3 = 127.67 needs 128 columns, which paint 384 pixels,
  // one more than the area.
  EXPECT_EQ(v.view.Layout().X.RW, v.view.Layout().X.ScW * 3);
}

TEST(ViewScroll, LimitsClampAndBars) {
  THostedView v(1226, 449, 1024, 768);
  // At 100 % only the height needs scrolling: the vertical bar takes 17 pixels.
  EXPECT_TRUE(v.host.Bars[iesbVertical].Visible);
  // The vertical bar leaves 1224 - 17 = 1207 pixels, still enough for 1024, so it does not force
  // the other bar to appear.
  EXPECT_FALSE(v.host.Bars[iesbHorizontal].Visible);
  int32_t mx, my;
  v.view.GetMaxViewXY(mx, my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 768 - 447);
  v.view.SetViewXY(500, 100000);
  EXPECT_EQ(v.view.ViewX(), 0);
  EXPECT_EQ(v.view.ViewY(), my);
  EXPECT_EQ(v.host.Bars[iesbVertical].Max, 65535);
  // The bar position is the scroll offset as a share of the whole zoomed height: 321 * 65535 / 768
  // is about 27392. One unit of rounding is tolerated.
  EXPECT_NEAR(v.host.Bars[iesbVertical].Position, IERound(my * 65535.0 / (447 + my)), 1);
  v.view.SetViewXY(-40, -40);
  EXPECT_EQ(v.view.ViewX(), 0);
  EXPECT_EQ(v.view.ViewY(), 0);

  v.view.SetZoom(200);
  ASSERT_TRUE(v.host.Bars[iesbHorizontal].Visible);
  // The zoomed document is 2048 x 1536; the extra document pixel adds 2 at this zoom, giving 2050
  // x 1538.
  v.view.GetMaxViewXY(mx, my);
  // Both axes exceed the area by more than 10: one more document pixel each.
  EXPECT_EQ(mx, 2050 - v.view.DrawingAreaWidth());
  EXPECT_EQ(my, 1538 - v.view.DrawingAreaHeight());
  v.view.SetViewX(321);
  // kKeepViewPos leaves its axis alone while the other is clamped, so the 321 set before must
  // survive.
  v.view.SetViewXY(TZuzirIzView::kKeepViewPos, 99999);
  EXPECT_EQ(v.view.ViewY(), my);
  EXPECT_EQ(v.view.ViewX(), 321);
  // Moving a bar scrolls in bar units.
  v.view.HostScrolled(iesbHorizontal, 65535);
  EXPECT_EQ(v.view.ViewX(), mx);
}

TEST(ViewScroll, EventsAndKeepValue) {
  THostedView v(402, 302, 1000, 800);
  std::vector<int> changing, changed;
  v.view.fOnViewChanging = [&](TZuzirIzView*, int32_t c, double) { changing.push_back(c); };
  v.view.fOnViewChange = [&](TZuzirIzView*, int32_t c) { changed.push_back(c); };
  v.view.SetViewXY(10, TZuzirIzView::kKeepViewPos);
  EXPECT_EQ(changing, std::vector<int>{0});
  EXPECT_EQ(changed, std::vector<int>{0});
  // A request for the position already held must not raise the change event again.
  v.view.SetViewXY(10, 0);  // nothing changes
  EXPECT_EQ(changed.size(), 1u);
  v.view.SetViewY(20);
  EXPECT_EQ(v.view.ViewX(), 10);
  EXPECT_EQ(v.view.ViewY(), 20);
  EXPECT_EQ(changed.size(), 2u);
}

TEST(ViewScroll, ShrinkingTheDocumentClampsTheView) {
  THostedView v(402, 302, 1000, 800);
  v.view.SetViewXY(500, 400);
  std::vector<int> changed;
  // The handler is attached after the first scroll so that it records only what the shrinking
  // causes.
  v.view.fOnViewChange = [&](TZuzirIzView*, int32_t c) { changed.push_back(c); };
  v.view.IEBitmap()->Allocate(600, 500, TColor(0xFFFFFF), 255);
  // The layer is updated for its resized bitmap first; the view's Update then recomputes the
  // limits, which now lie below the old 500 and 400, and pulls the position in.
  v.view.Layers(0)->Update(true);
  v.view.Update();
  int32_t mx, my;
  v.view.GetMaxViewXY(mx, my);
  EXPECT_EQ(v.view.ViewX(), mx);
  EXPECT_EQ(v.view.ViewY(), my);
  EXPECT_FALSE(changed.empty());
}

TEST(ViewWithoutHost, DocumentedDefaults) {
  TZuzirIzView view;
  EXPECT_EQ(view.ClientWidth(), 1024);
  EXPECT_EQ(view.ClientHeight(), 768);
  EXPECT_EQ(view.ControlWidth(), 1026);
  view.IEBitmap()->Allocate(1024, 768, TColor(0xFFFFFF), 255);
  view.Update();
  EXPECT_DOUBLE_EQ(view.GetIdealZoom(0), 100.0);
  view.SetZoom(200);
  view.SetViewXY(100, 100);
  EXPECT_EQ(view.ViewX(), 100);
  // Scrolled by 100 zoomed pixels at 200 %, the left edge shows document pixel 50.
  EXPECT_EQ(view.XScr2Bmp(0), 50);
  TIEBitmap out(64, 48, ie24RGB);
  view.PaintToEx(out, nullptr, true, true);
  EXPECT_EQ(out.GetPixelRGB(10, 10), (TRGB{255, 255, 255}));
}

TEST(ViewLocks, NestedUpdateAndPaintLocks) {
  THostedView v(402, 302, 1000, 800);
  v.view.LockUpdate();
  v.view.LockUpdate();
  // Painting cleans the back buffer, so a dirty flag seen later can only come from an update that
  // really ran.
  v.view.Paint();
  ASSERT_FALSE(v.view.BackBufferDirty());
  v.view.Update();
  EXPECT_FALSE(v.view.BackBufferDirty());  // skipped while locked
  v.view.UnlockUpdate();
  EXPECT_FALSE(v.view.BackBufferDirty());
  v.view.UnlockUpdate();
  EXPECT_TRUE(v.view.BackBufferDirty());  // the last unlock updates
  v.view.LockPaint();
  v.view.Paint();
  EXPECT_TRUE(v.view.BackBufferDirty());  // painting skipped
  // Releasing the paint lock only asks the host for a repaint; the buffer stays dirty until the
  // Paint call below.
  const int32_t before = v.host.Invalidations;
  v.view.UnlockPaint();
  EXPECT_GT(v.host.Invalidations, before);
  v.view.Paint();
  EXPECT_FALSE(v.view.BackBufferDirty());
  EXPECT_EQ(v.view.BackBuffer().Width(), v.view.ClientWidth());
}

}  // namespace
}  // namespace zz
