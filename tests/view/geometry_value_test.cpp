// The geometry value on its own: no view, no host, only sizes.
#include <gtest/gtest.h>

#include "layers/layer_factory.h"
#include "view/view.h"
#include "view/view_geometry.h"

namespace zz {
namespace {

// A control of 402 x 302 with a 1-pixel border and no bars shown.
TIEViewMetrics Sizes(int32_t docW, int32_t docH) {
  TIEViewMetrics m;
  m.ControlWidth = 402;
  m.ControlHeight = 302;
  m.ClientWidth = 400;
  m.ClientHeight = 300;
  m.Canvas = TRect{0, 0, docW, docH};
  m.LayersWidth = docW;
  m.LayersHeight = docH;
  m.LayerCount = 1;
  return m;
}

TEST(GeometryValue, LayoutCentresASmallCanvasAndMapsBothWays) {
  struct Case {
    double zoom;
    TIEHAlign h;
    int32_t off, ext;
  };
  const Case cases[] = {{100, iehCenter, 100, 200}, {50, iehCenter, 150, 100},
                        {100, iehLeft, 0, 200},     {100, iehRight, 200, 200},
                        {300, iehCenter, 0, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    TIEViewGeometry g;
    const TIEViewMetrics m = Sizes(200, 100);
    g.Placement().HAlign = c.h;
    g.StoreZoomKeepCentre(m, c.zoom, c.zoom);
    const TIEViewLayout& L = g.Layout(m);
    EXPECT_EQ(L.X.Off, c.off);
    EXPECT_EQ(L.X.Ext, c.ext);
    // Document pixel 10 starts at its zoomed place and maps back to itself.
    const int32_t s = L.XBmp2Scr(10.0);
    EXPECT_EQ(s, L.X.Off - L.X.Snapped + int32_t(10 * c.zoom / 100));
    EXPECT_EQ(L.XScr2Bmp(s), 10);
    EXPECT_EQ(L.PaintMapping().XBmp2Scr(10.0), s);
  }
}

TEST(GeometryValue, ZoomKeepsTheCentreAndScrollingStaysInRange) {
  TIEViewGeometry g;
  const TIEViewMetrics m = Sizes(1000, 800);
  g.StoreZoomKeepCentre(m, 200, 200);
  int32_t mx, my;
  g.GetMaxViewXY(m, mx, my);
  // 2000 x 1600 zoomed (plus one document pixel) less the 400 x 300 area.
  EXPECT_EQ(mx, 2002 - 400);
  EXPECT_EQ(my, 1602 - 300);
  // The document point at the area's centre before, (200, 150), stays there.
  const TIEViewLayout& L = g.Layout(m);
  EXPECT_NEAR(L.XScr2Bmp(200), 200, 1);
  EXPECT_NEAR(L.YScr2Bmp(150), 150, 1);
  g.SetViewPos(-50, 99999);
  EXPECT_TRUE(g.ClampView(m));
  EXPECT_EQ(g.ViewX(), 0);
  EXPECT_EQ(g.ViewY(), my);
  EXPECT_FALSE(g.ClampView(m));
}

TEST(GeometryValue, IdealZoomStepsAndScrollBars) {
  TIEViewGeometry g;
  const TIEViewMetrics m = Sizes(800, 300);
  // The width decides: 400 - 2 border pixels over 800.
  EXPECT_DOUBLE_EQ(g.GetIdealZoom(m, 0), 50.0);
  EXPECT_DOUBLE_EQ(g.GetIdealZoom(m, false, true, iefmBoth), 50.0);
  EXPECT_DOUBLE_EQ(g.GetIdealZoom(m, true, false, iefmBoth), 0.0);
  EXPECT_DOUBLE_EQ(TIEViewGeometry::ZoomStepUp(33), 50);
  EXPECT_DOUBLE_EQ(TIEViewGeometry::ZoomStepDown(600), 500);
  // A step stops at the fit zoom only when it passes it.
  EXPECT_DOUBLE_EQ(g.ApplyFitStop(m, 100, 75), 75);
  EXPECT_DOUBLE_EQ(g.ApplyFitStop(m, 75, 33), 50);

  g.StoreZoomKeepCentre(m, 100, 100);
  const TIEScrollBarState h = g.ScrollBarState(m, iesbHorizontal);
  const TIEScrollBarState v = g.ScrollBarState(m, iesbVertical);
  EXPECT_TRUE(h.Visible);
  EXPECT_FALSE(v.Visible);  // 300 rows fit the 300-pixel area
  EXPECT_EQ(h.Max, 65535);
  // A bar position maps back to the view position it shows.
  EXPECT_NEAR(g.ScrollPositionToView(iesbHorizontal, h.Position), g.ViewX(), 1);
  g.Placement().ScrollBars = ssNone;
  EXPECT_FALSE(g.ScrollBarState(m, iesbHorizontal).Visible);
}

TEST(LayerEditingMode, OneRuleForTheStackTheViewAndImageLayers) {
  struct Case {
    const char* what;
    int32_t layers;
    bool moveBackground, interactions, measuring;
    bool expected;
  };
  const Case cases[] = {
      {"a plain picture", 1, false, false, false, false},
      {"layer mouse behaviours", 1, false, true, false, true},
      {"a moved background", 1, true, false, false, true},
      {"two layers", 2, false, false, false, true},
      {"two layers while measuring", 2, false, true, true, false},
      {"three layers while measuring", 3, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZuzirIzView v(DefaultLayerFactory());
    v.IEBitmap()->Allocate(50, 40, TColor(0xFFFFFF), 255);
    for (int32_t i = 1; i < c.layers; ++i) v.LayersAdd(ielkShape, 5, 5, 10, 10);
    if (c.moveBackground) v.Layers(0)->SetPosXD(3);
    if (c.interactions) v.SetMouseInteractLayers(ML(mlMoveLayers));
    if (c.measuring) v.SetMouseInteractGeneral(MI(miMeasureLength));
    EXPECT_EQ(v.LayerEditingMode(), c.expected);
    // The layers ask their owner the same question.
    EXPECT_EQ(static_cast<TIELayerOwner&>(v).OwnerLayerEditingMode(), c.expected);
  }
}

}  // namespace
}  // namespace zz
