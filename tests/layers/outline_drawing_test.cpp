/*
 * Checks the outline and shape drawing routines, first as arithmetic and then as pixels. Many
 * outlines are written on a 0 to 1000 grid, and DrawPointsPath fits them into a target box, so the
 * expected values are box coordinates rather than the written ones. Placed asks for the fitted
 * points without a canvas, while Draw renders into a bitmap that starts out transparent, where
 * alpha tells drawn pixels from untouched ones. Tests that read pixels first flush the canvas or
 * let it go out of scope.
 */
#include "layers/outline_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/raster_image.h"

namespace zz {
namespace {

// A bitmap without an alpha channel counts as opaque, so 255 comes back. The helper checks no
// bounds: x and y must lie inside the bitmap.
int AlphaAt(const TIEBitmap& b, int x, int y) {
  const TIEBitmap* a = b.AlphaChannelOrNull();
  return a ? a->GetScanline(y)[x] : 255;
}

// The tolerance applies to each channel on its own, not to a sum. A tol of 0 demands the exact
// colour and suits pixels that no antialiased edge touches.
bool Near(TRGB c, TColor want, int tol = 2) {
  const TRGB w = TColor2TRGB(want);
  return std::abs(c.r - w.r) <= tol && std::abs(c.g - w.g) <= tol && std::abs(c.b - w.b) <= tol;
}

TIEDPointsList Outline(const std::vector<TDPoint>& pts) {
  TIEDPointsList l;
  l.SetPoints(pts);
  return l;
}

// The last point repeats the first, so the fourth side exists even when the outline is drawn as an
// open path.
const std::vector<TDPoint> kSquare{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};

struct TBox { double x0, y0, x1, y1; };
// The result flag of GetPointsRange is dropped, so the list has to hold at least one real point
// for the box to mean anything.
TBox Bounds(const TIEDPointsList& l) {
  TBox b{};
  l.GetPointsRange(b.x0, b.y0, b.x1, b.y1);
  return b;
}

// Computes the drawn points only (mode 3, no canvas).
TIEDPointsList Placed(const TIEDPointsList& pts, int w, int h, int lineWidth, int angle = 0,
                      double aspect = 0, TColor lineColor = clBlack, double scale = 1) {
  TIEDPointsList drawn;
  // The null canvas is what makes this a pure calculation: the fitted points come back through
  // drawn, already divided by the scale.
  DrawPointsPath(nullptr, 0, 0, w, h, scale, scale, pts, true, drawn, lineColor, lineWidth, iegpSolid,
                 1, true, clRed, clNone, gpgNone, 1, angle, aspect, 0, true, kDrawModeCalculate);
  return drawn;
}

// The extended directions stretch a side by 1.75 and anchor it at the opposite edge. For gpgLeft
// the width 100 becomes 175, measured back from the right edge: 110 - 175 = -65. For gpgTop the
// height 40 becomes 70, so the start is 60 - 70 = -10. The centre variants stop halfway, at 10 +
// 50 = 60.
TEST(OutlineDrawing, GradientPointsTable) {
  const TRect r{10, 20, 110, 60};  // hw 50, hh 20, ew 175, eh 70
  struct Case { TIEGDIPlusGradient d; TPoint p1, p2; };
  const Case cases[] = {
      {gpgNone, {10, 20}, {110, 20}},        {gpgHorizontal, {10, 20}, {110, 20}},
      {gpgVertical, {10, 20}, {10, 60}},     {gpgHorzCenter, {10, 20}, {60, 20}},
      {gpgVertCenter, {10, 20}, {10, 40}},   {gpgDiagonal, {10, 20}, {110, 60}},
      {gpgDiagonal2, {110, 20}, {10, 60}},   {gpgDiagCenter, {10, 20}, {60, 40}},
      {gpgDiagCenter2, {110, 20}, {60, 40}}, {gpgLeft, {-65, 20}, {110, 20}},
      {gpgRight, {10, 20}, {185, 20}},       {gpgTop, {10, -10}, {10, 60}},
      {gpgBottom, {10, 20}, {10, 90}},       {gpgTopLeft, {-65, -10}, {110, 60}},
      {gpgTopRight, {185, -10}, {10, 60}},   {gpgBottomLeft, {110, 20}, {-65, 90}},
      {gpgBottomRight, {10, 20}, {185, 90}},
  };
  for (const Case& c : cases) EXPECT_EQ(GradientPoints(c.d, r), (TIEGradientPoints{c.p1, c.p2})) << int(c.d);
  // 1.75 x an odd side rounds half to even: 2 x 1.75 = 3.5 -> 4, 6 x 1.75 = 10.5 -> 10.
  EXPECT_EQ(GradientPoints(gpgRight, TRect{0, 0, 2, 6}).P2.X, 4);
  EXPECT_EQ(GradientPoints(gpgBottom, TRect{0, 0, 2, 6}).P2.Y, 10);
}

// Opacity is clamped to 0..1 before it is scaled by 255, so 2 gives 255 and -1 gives 0. The halves
// 0.5 x 255 = 127.5 and 0.1 x 255 = 25.5 go to 128 and 26.
TEST(OutlineDrawing, OpacityConversion) {
  struct Case { double o; int t; };
  for (const Case& c : {Case{0, 0}, {1, 255}, {0.5, 128}, {2, 255}, {-1, 0}, {0.1, 26}})
    EXPECT_EQ(OpacityToTransparency(c.o), c.t) << c.o;
}

// The near edge sits at m = (width + 1) div 2 and the span is LW = box - 1 - width, so the far
// edge is m + LW. For width 11 that is 6 + 88 = 94. Without a visible border both corrections
// vanish and the outline spans 0 to 99, whether the colour is clNone or the width is 0.
TEST(OutlineDrawing, BorderInsetsTheOutline) {
  struct Case { int width; TColor color; double lo, hi; };
  const Case cases[] = {
      {1, clBlack, 1, 99},   // m = 1, LW = 98
      {11, clBlack, 6, 94},  // m = 6, LW = 88
      {5, clNone, 0, 99},    // no border, no inset
      {0, clBlack, 0, 99},
  };
  for (const Case& c : cases) {
    const TBox b = Bounds(Placed(Outline(kSquare), 100, 100, c.width, 0, 0, c.color));
    EXPECT_EQ(b.x0, c.lo) << c.width;
    EXPECT_EQ(b.y0, c.lo) << c.width;
    EXPECT_EQ(b.x1, c.hi) << c.width;
    EXPECT_EQ(b.y1, c.hi) << c.width;
  }
}

TEST(OutlineDrawing, ScaledBorderWidensTheInset) {
  // Width 2 at scale 3 becomes 6: m = 3, LW = 299 - 6.
  TIEDPointsList drawn;
  // The box is given in scaled pixels, while the returned points are in unscaled units: 3 / 3 = 1
  // on the left and (3 + 293) / 3, about 98.67, on the right.
  DrawPointsPath(nullptr, 0, 0, 300, 300, 3, 3, Outline(kSquare), true, drawn, clBlack, 2, iegpSolid, 1,
                 true, clRed, clNone, gpgNone, 1, 0, 0, 0, true, kDrawModeCalculate);
  const TBox b = Bounds(drawn);  // divided back by the scale
  EXPECT_DOUBLE_EQ(b.x0, 1);
  EXPECT_DOUBLE_EQ(b.x1, (3 + 293) / 3.0);
}

// Positive angles turn counter-clockwise, so 90 moves the apex to the left side. Angles outside 0
// to 359 wrap round: -90 equals 270 and 450 equals 90.
TEST(OutlineDrawing, QuarterTurnsMoveTheApex) {
  // A triangle pointing up; its apex is the first point.
  const auto tri = Outline({{500, 0}, {1000, 1000}, {0, 1000}});
  struct Case { int angle; TDPoint apex; };
  const Case cases[] = {{0, {50, 1}}, {90, {1, 50}}, {180, {50, 99}}, {270, {99, 50}}, {-90, {99, 50}}, {450, {1, 50}}};
  for (const Case& c : cases) {
    const TIEDPointsList d = Placed(tri, 100, 100, 1, c.angle);
    EXPECT_EQ(d.GetPoint(0), c.apex) << c.angle;
    const TBox b = Bounds(d);
    // A quarter turn must still fill the same inset box, 1 to 99 on both axes, whichever side the
    // apex ends up on.
    EXPECT_EQ((std::vector<double>{b.x0, b.y0, b.x1, b.y1}), (std::vector<double>{1, 1, 99, 99})) << c.angle;
  }
}

// With aspect 0 the turned outline is stretched to fill the box on both axes. A non-zero aspect
// scales both axes alike, so the tighter one decides: the height is 98, and the width becomes 98 x
// 220.5 / 183.9, about 117.5, centred on x = 99.
TEST(OutlineDrawing, FreeRotationFillsTheBoxOrKeepsProportions) {
  const auto rect = Outline(kSquare);
  // Box 200 x 100, width 1: inset box (0, 0)-(198, 98).
  const TBox free = Bounds(Placed(rect, 200, 100, 1, 30, 0));
  EXPECT_NEAR(free.x0, 0, 1e-9);
  EXPECT_NEAR(free.y0, 0, 1e-9);
  EXPECT_NEAR(free.x1, 198, 1e-9);
  EXPECT_NEAR(free.y1, 98, 1e-9);

  const TBox kept = Bounds(Placed(rect, 200, 100, 1, 30, 1.0));
  // The 198 x 98 rectangle turned by 30 degrees spans 220.5 x 183.9.
  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  const double ratio = (198 * c + 98 * s) / (198 * s + 98 * c);
  EXPECT_NEAR(kept.y0, 0, 1e-9);
  EXPECT_NEAR(kept.y1, 98, 1e-9);
  EXPECT_NEAR((kept.x1 - kept.x0) / (kept.y1 - kept.y0), ratio, 1e-6);
  EXPECT_NEAR((kept.x0 + kept.x1) / 2, 99, 1e-6);
}

// Shows when the caller's list is overwritten. View and calculate modes replace it even at scale
// 2, but copy mode does so only at scale 1 here and otherwise leaves the earlier content alone.
TEST(OutlineDrawing, DrawnPointsRules) {
  const auto sq = Outline({{0, 0}, {10, 0}, kCloseMarker, {10, 10}});
  struct Case { int mode; double scale; bool replaced; };
  const Case cases[] = {{kDrawModeView, 2, true}, {kDrawModeCopy, 1, true}, {kDrawModeCopy, 2, false},
                        {kDrawModeCalculate, 2, true}};
  for (const Case& c : cases) {
    TIEDPointsList drawn;
    // A recognisable old point, so that a list left untouched can be told from one that was
    // refilled.
    drawn.AddPoint(-7, -7);
    TIEBitmap bmp(50, 50, clNone, 255);
    TIECanvas canvas(bmp);
    DrawPointsPath(&canvas, 0, 0, 41, 41, c.scale, c.scale, sq, true, drawn, clNone, 0, iegpSolid, 1, true,
                   clRed, clNone, gpgNone, 1, 0, 0, 0, true, c.mode);
    if (!c.replaced) {
      EXPECT_EQ(drawn.ToVector(), (std::vector<TDPoint>{{-7, -7}})) << c.mode;
      continue;
    }
    ASSERT_EQ(drawn.PointCount(), 4) << c.mode;
    // With no border the 41 pixel box gives a span of 40, so the corner at 10 lands on 40 and
    // comes back as 20 at scale 2.
    EXPECT_EQ(drawn.GetPoint(1), (TDPoint{40 / c.scale, 0})) << c.mode;
    EXPECT_TRUE(IsCloseMarker(drawn.GetPoint(2))) << c.mode;  // markers are not divided
  }
  TIEDPointsList drawn;
  drawn.AddPoint(3, 3);
  DrawPointsPath(nullptr, 0, 0, 10, 10, 1, 1, Outline({kCloseMarker}), true, drawn, clBlack, 1, iegpSolid, 1,
                 true, clRed, clNone, gpgNone, 1, 0, 0, 0, true, kDrawModeCalculate);
  EXPECT_EQ(drawn.ToVector(), (std::vector<TDPoint>{{3, 3}}));  // nothing to draw, untouched
}

void Draw(TIEBitmap& bmp, const TIEDPointsList& pts, bool closed, TColor fill, TColor fill2,
          TIEGDIPlusGradient g, int lineWidth = 1, bool antialias = true, int curving = 0) {
  TIECanvas canvas(bmp);
  TIEDPointsList drawn;
  DrawPointsPath(&canvas, 0, 0, bmp.Width(), bmp.Height(), 1, 1, pts, closed, drawn, clBlack, lineWidth,
                 iegpSolid, 1, true, fill, fill2, g, 1, 0, 0, curving, antialias, kDrawModeView);
}

// On the 100 pixel box x = 400 lands near 40.2 and x = 600 near 59.8. The closed block therefore
// covers x = 20, and the open one surrounds x = 80 without filling it. Columns 59 and 60 are where
// the missing closing side of the right block would run.
TEST(OutlineDrawing, CloseMarkerFillsOnlyTheSubPathItEnds) {
  // Left block ends with a close marker; the right block is open.
  const auto pts = Outline({{0, 0}, {400, 0}, {400, 1000}, {0, 1000}, kCloseMarker,
                            {600, 0}, {1000, 0}, {1000, 1000}, {600, 1000}});
  TIEBitmap bmp(100, 100, clNone, 255);
  Draw(bmp, pts, false, clRed, clNone, gpgNone);
  EXPECT_TRUE(Near(bmp.GetPixelRGB(20, 50), clRed, 0));
  EXPECT_EQ(AlphaAt(bmp, 80, 50), 0);  // only stroked
  EXPECT_GT(AlphaAt(bmp, 99, 50), 0);  // the stroke of the open part
  EXPECT_GT(AlphaAt(bmp, 80, 1), 0);
  EXPECT_GT(AlphaAt(bmp, 80, 99), 0);
  EXPECT_EQ(AlphaAt(bmp, 59, 50), 0);  // its closing segment is not drawn
  EXPECT_EQ(AlphaAt(bmp, 60, 50), 0);
}

// A one pixel pen at coordinate 1 has to cover row 1 completely and nothing of row 0. If the line
// straddled two rows, row 0 would pick up partial alpha and row 1 would lose its pure black.
TEST(OutlineDrawing, CrispBorderFromOneTo99) {
  TIEBitmap bmp(100, 100, clNone, 255);
  Draw(bmp, Outline(kSquare), true, clRed, clNone, gpgNone);
  for (int i = 1; i <= 99; ++i) {
    if (i > 1 && i < 99) {  // round joins leave the corner pixels partly covered
      ASSERT_TRUE(Near(bmp.GetPixelRGB(i, 1), clBlack, 0)) << i;
      ASSERT_TRUE(Near(bmp.GetPixelRGB(99, i), clBlack, 0)) << i;
      ASSERT_EQ(AlphaAt(bmp, i, 1), 255) << i;
      ASSERT_TRUE(Near(bmp.GetPixelRGB(i, 2), clRed, 0)) << i;
    }
    ASSERT_EQ(AlphaAt(bmp, i, 0), 0) << i;
    ASSERT_EQ(AlphaAt(bmp, 0, i), 0) << i;
  }
  EXPECT_TRUE(Near(bmp.GetPixelRGB(50, 50), clRed, 0));
}

// Two equal colours leave no gradient to show, even though a direction is given. The slanted sides
// must still be antialiased, hence the count of pixels that are neither empty nor opaque.
TEST(OutlineDrawing, EqualGradientColoursDrawAPlainAntialiasedFill) {
  const auto diamond = Outline({{500, 0}, {1000, 500}, {500, 1000}, {0, 500}});
  TIEBitmap bmp(60, 60, clNone, 255);
  Draw(bmp, diamond, true, clRed, clRed, gpgVertical, 0);
  EXPECT_TRUE(Near(bmp.GetPixelRGB(30, 10), clRed, 0));
  EXPECT_TRUE(Near(bmp.GetPixelRGB(30, 50), clRed, 0));
  int partial = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) partial += AlphaAt(bmp, x, y) > 0 && AlphaAt(bmp, x, y) < 255;
  EXPECT_GT(partial, 20);
}

TEST(OutlineDrawing, VerticalGradientRunsTopToBottom) {
  TIEBitmap bmp(50, 100, clNone, 255);
  Draw(bmp, Outline(kSquare), true, clRed, clBlue, gpgVertical, 0);
  const TRGB top = bmp.GetPixelRGB(25, 1), bottom = bmp.GetPixelRGB(25, 97);
  EXPECT_GT(top.r, 240);
  EXPECT_LT(top.b, 15);
  EXPECT_GT(bottom.b, 240);
  EXPECT_LT(bottom.r, 15);
}

// Both routines are asked to draw on a canvas whose mode the caller has chosen. Whatever they
// switch to for their own drawing, that choice has to be back in place when they return.
TEST(OutlineDrawing, SmoothingModeIsRestored) {
  TIEBitmap bmp(20, 20, clNone, 255);
  TIECanvas canvas(bmp);
  canvas.SetSmoothingMode(iesmBestPerformance);
  TIEDPointsList drawn;
  DrawPointsPath(&canvas, 0, 0, 20, 20, 1, 1, Outline(kSquare), true, drawn, clBlack, 1, iegpSolid, 1, true,
                 clRed, clNone, gpgNone, 1, 0, 0, 0, true, kDrawModeView);
  EXPECT_EQ(canvas.SmoothingMode(), iesmBestPerformance);
  DrawSimpleShape(canvas, 0, 0, true, 0, kSimpleShapeEllipse, 1, gpgNone, clNone, clRed, 1, 1, clBlack, 20, 20);
  EXPECT_EQ(canvas.SmoothingMode(), iesmBestPerformance);
}

TEST(OutlineDrawing, FormattedPathDrawsArcs) {
  // A half disc: line across the bottom, then an arc back over the top.
  TIEDPointsList pts(true);
  pts.AddPoint(TIEPointFormat{iepaMoveTo}, 0, 500);
  pts.AddPoint(TIEPointFormat{iepaLineTo}, 1000, 500);
  TIEPointFormat arc;
  arc.Action = iepaArcTo;
  arc.CurveX1 = arc.CurveY1 = 500;
  arc.ClosePath = true;
  pts.AddPoint(arc, 0, 500);  // anticlockwise from the right: over the top
  // The bounding box holds only the two end points (1000 x 1 after max(1, ..)),
  // so the arc is scaled with the box and still bulges upwards past the line.
  TIEBitmap bmp(100, 100, clNone, 255);
  TIECanvas canvas(bmp);
  TIEDPointsList drawn;
  DrawPointsPath(&canvas, 0, 40, 100, 60, 1, 1, pts, true, drawn, clNone, 0, iegpSolid, 1, true, clBlue,
                 clNone, gpgNone, 1, 0, 0, 0, true, kDrawModeView);
  // The canvas is still alive here, so the drawing is flushed before the bitmap is read.
  canvas.Flush();
  EXPECT_GT(AlphaAt(bmp, 50, 30), 200);  // inside the bulge above the chord at y 40
  EXPECT_EQ(AlphaAt(bmp, 50, 60), 0);    // nothing below the chord
}

// Curving 0 returns the input unchanged. At higher values points are added between the given ones,
// and the given ones must reappear exactly, since std::find compares without a tolerance.
TEST(OutlineDrawing, CurvingPassesThroughThePoints) {
  const std::vector<TDPoint> sq{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  EXPECT_EQ(CurvePoints(sq, true, 0), sq);
  const auto curved = CurvePoints(sq, true, 100);
  EXPECT_GT(curved.size(), 20u);
  for (const TDPoint& p : sq) EXPECT_NE(std::find(curved.begin(), curved.end(), p), curved.end());
  // Smoothing bulges the sides outwards a little (control distance t = 0.5).
  double minX = 0;
  for (const TDPoint& p : curved) minX = std::min(minX, p.X);
  EXPECT_LT(minX, -5);
  EXPECT_GT(minX, -30);
  const auto open = CurvePoints({{0, 0}, {50, 50}, {100, 0}}, false, 50);
  EXPECT_EQ(open.front(), (TDPoint{0, 0}));
  EXPECT_EQ(open.back(), (TDPoint{100, 0}));
}

// Smoothing pushes the sides beyond their points, as the previous test shows. Row 0 and column 0
// stay clear only if the fit into the box allows for that bulge.
TEST(OutlineDrawing, CurvedOutlineWithoutMarkersStaysInTheBox) {
  TIEBitmap bmp(80, 80, clNone, 255);
  Draw(bmp, Outline(kSquare), true, clRed, clNone, gpgNone, 1, true, 100);
  for (int i = 0; i < 80; ++i) {
    ASSERT_EQ(AlphaAt(bmp, i, 0), 0) << i;
    ASSERT_EQ(AlphaAt(bmp, 0, i), 0) << i;
  }
  EXPECT_TRUE(Near(bmp.GetPixelRGB(40, 40), clRed, 0));
  EXPECT_EQ(AlphaAt(bmp, 3, 3), 0);  // the corners are rounded off
}

// A chain of cubic segments needs 3n + 1 points: four make one segment, while three cannot and are
// refused with an exception.
TEST(OutlineDrawing, BezierListLengthIsChecked) {
  EXPECT_NO_THROW(FlattenBezier({{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 0.25));
  try {
    FlattenBezier({{0, 0}, {1, 1}, {3, 0}}, 0.25);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "rsInvalidCBezier");
  }
}

TEST(OutlineDrawing, SimpleShapes) {
  // Strokes along a curve cover their pixels nearly, not exactly.
  struct Probe { int x, y; TColor color; int alpha; int tol = 0; };
  struct Case { const char* name; int shape, border; std::vector<Probe> probes; };
  const Case cases[] = {
      {"ellipse", kSimpleShapeEllipse, 1,
       {{50, 50, clRed, 255}, {50, 0, clBlack, 255, 8}, {0, 50, clBlack, 255, 8}, {2, 2, 0, 0}, {97, 97, 0, 0}}},
      {"rectangle", kSimpleShapeRectangle, 1,
       {{50, 50, clRed, 255}, {0, 0, clBlack, 255}, {99, 99, clBlack, 255}, {50, 1, clRed, 255}}},
      {"thick rectangle", kSimpleShapeRectangle, 11,
       {{0, 0, clBlack, 255}, {10, 50, clBlack, 255}, {11, 50, clRed, 255}, {99, 50, clBlack, 255},
        {89, 50, clBlack, 255}, {88, 50, clRed, 255}}},
      {"round rect", kSimpleShapeRoundRect, 1,
       {{50, 50, clRed, 255}, {0, 50, clBlack, 255}, {0, 0, 0, 0}, {50, 99, clBlack, 255}}},
  };
  for (const Case& c : cases) {
    TIEBitmap bmp(100, 100, clNone, 255);
    {
      TIECanvas canvas(bmp);
      DrawSimpleShape(canvas, 0, 0, true, 20, c.shape, 1, gpgNone, clNone, clRed, 1, c.border, clBlack, 100, 100);
    }
    for (const Probe& p : c.probes) {
      EXPECT_NEAR(AlphaAt(bmp, p.x, p.y), p.alpha, p.tol) << c.name << " " << p.x << "," << p.y;
      // The colour of a fully transparent pixel carries no meaning, so it is compared only where
      // something was drawn.
      if (p.alpha) {
        EXPECT_TRUE(Near(bmp.GetPixelRGB(p.x, p.y), p.color, p.tol)) << c.name << " " << p.x << "," << p.y;
      }
    }
  }
}

TEST(OutlineDrawing, SimpleShapeOfWidthOneIsABar) {
  TIEBitmap bmp(10, 12, clNone, 255);
  {
    TIECanvas canvas(bmp);
    // The last two arguments are height, then width: 10 and 1. The bar therefore fills rows 0 to
    // 10 and starts at column 4, stopping before column 6, although an ellipse was requested.
    DrawSimpleShape(canvas, 4, 0, true, 0, kSimpleShapeEllipse, 1, gpgNone, clNone, clRed, 1, 0, clNone, 10, 1);
  }
  // A rectangle of (X, Y, X + max(W + 1, 2), Y + H + 1): no rounded ends.
  for (int y = 0; y <= 10; ++y) {
    EXPECT_EQ(AlphaAt(bmp, 4, y), 255) << y;
    EXPECT_EQ(AlphaAt(bmp, 3, y), 0) << y;
    EXPECT_EQ(AlphaAt(bmp, 6, y), 0) << y;
  }
  EXPECT_EQ(AlphaAt(bmp, 4, 11), 0);
}

// Unlike DrawPointsPath, this call takes no box, and the points are canvas pixels used as they
// stand. The fill must cover the middle of 10 to 40 and leave 5 and 45 empty.
TEST(OutlineDrawing, AdvancedDrawPolylineKeepsPointsWithoutBorder) {
  TIEBitmap bmp(50, 50, clNone, 255);
  {
    TIECanvas canvas(bmp);
    AdvancedDrawPolyline(&canvas, {{10, 10}, {40, 10}, {40, 40}, {10, 40}}, true, clNone, 0, iegpSolid, 1,
                         clBlue, clNone, gpgNone, 1, 0, 0, false, false);
  }
  EXPECT_EQ(AlphaAt(bmp, 25, 25), 255);
  EXPECT_EQ(AlphaAt(bmp, 5, 25), 0);
  EXPECT_EQ(AlphaAt(bmp, 45, 25), 0);
}

}  // namespace
}  // namespace zz
