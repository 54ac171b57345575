/*
 * Drives a polyline layer through its life: points come in through several coordinate bases, are
 * reconciled with the layer's box, then drawn, measured and simplified. Points and box are kept in
 * step lazily, so after an edit or a resize the two may disagree until Update runs, or until a
 * call that needs them settled does so itself. With AutoSize the box follows edited points;
 * without it the points are scaled into the box. Many layers have no owner, which is enough as
 * long as no window coordinates are involved. Rendered results are read back pixel by pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/outline_drawing.h"
#include "layers/polygon_simplify.h"
#include "layers/polyline_layer.h"
#include "layers/shape_catalogue.h"
#include "pixel_probe.h"

namespace zz {
namespace {

using test::At;
using test::IsBlack;
using test::Px;

// A view at 200 % zoom: window pixel x is document pixel x / 2.
struct ZoomedStack : TIELayerStack {
  ZoomedStack() : TIELayerStack(DefaultLayerFactory()) {}
  double ZoomX() const override { return 200; }
  double ZoomY() const override { return 200; }
};

// The layer gets a plain pointer to its owner, so the owner must outlive it. The test below
// declares the view first, which makes it the last to be destroyed.
std::unique_ptr<TIEPolylineLayer> MakeBoxed(TIELayerOwner* owner, double x, double y, double w, double h) {
  auto l = std::make_unique<TIEPolylineLayer>(owner);
  l->SetBounds(x, y, w, h);
  return l;
}

std::unique_ptr<TIEBitmap> Render(TIEPolylineLayer& l) {
  std::unique_ptr<TIEBitmap> out;
  // The second flag asks for an alpha channel, which lets the tests tell untouched pixels from
  // drawn ones.
  l.RenderContent(out, l.Width(), l.Height(), false, true, false, kDrawModeView);
  return out;
}

// Range coordinates are thousandths of the layer's box: 500 in a box at 10 with width 200 is 10 +
// 100 = 110. Client coordinates depend on the zoom instead, so at 200 % the point 300 becomes 150,
// whatever the layer's position.
TEST(PolylineLayer, PointBasesConvertAndRoundTrip) {
  ZoomedStack view;
  auto l = MakeBoxed(&view, 10, 20, 200, 100);
  struct Case {
    TIEPointBase base;
    TDPoint in, doc;
  };
  const Case cases[] = {
      {iepbRange, {500, 500}, {110, 70}},
      {iepbRange, {0, 1000}, {10, 120}},
      {iepbClientArea, {300, 140}, {150, 70}},
      {iepbBitmap, {12.25, -3.5}, {12.25, -3.5}},  // stored form: not rounded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.base));
    const TDPoint doc = l->ToBitmap(c.in.X, c.in.Y, c.base);
    EXPECT_EQ(doc, c.doc);
    EXPECT_EQ(l->FromBitmap(doc, c.base), c.in);
  }
  // Markers pass through every conversion untouched.
  EXPECT_EQ(l->ToBitmap(kBreakMarkerValue, kBreakMarkerValue, iepbRange), kBreakMarker);
  EXPECT_EQ(l->FromBitmap(kCloseMarker, iepbClientArea), kCloseMarker);
}

// A conversion from window pixels needs the owner's zoom. It fails before anything is stored, so
// the layer still has no points afterwards.
TEST(PolylineLayer, WindowPointsNeedAnOwner) {
  TIEPolylineLayer l(nullptr);
  try {
    l.AddPoint(5, 5, iepbClientArea);
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Base Conversion Error");
  }
  EXPECT_EQ(l.PointCount(), 0);
}

// A point equal to the one before it adds nothing and is not stored. Reading outside the list
// gives (-1, -1) instead of throwing, so a caller cannot tell that result from a real point at
// this place.
TEST(PolylineLayer, FirstPointPlacesTheLayerAndRepeatsAreDropped) {
  TIEPolylineLayer l(nullptr);
  l.AddPoint(40, 30, iepbBitmap);
  EXPECT_EQ(l.PosX(), 40);
  EXPECT_EQ(l.PosY(), 30);
  EXPECT_EQ(l.GetPoints(0), (TDPoint{40, 30}));
  l.AddPoint(90, 30, iepbBitmap);
  l.AddPoint(90, 30, iepbBitmap);
  EXPECT_EQ(l.PointCount(), 2);
  EXPECT_EQ(l.GetPoints(5), (TDPoint{-1, -1}));
  EXPECT_EQ(l.GetPoints(-1), (TDPoint{-1, -1}));
}

// Snapping changes the direction but not the distance from the previous point, so x becomes
// hypot(100, 8), about 100.32, and not 100. The second case turns (50, -48) to the exact diagonal,
// about (49, -49), with its length of 69.3 intact.
TEST(PolylineLayer, SnappedPointsKeepTheirDistance) {
  TIEPolylineLayer l(nullptr);
  l.AddPoint(0, 0, iepbBitmap);
  l.AddPoint(100, 8, iepbBitmap, true);  // about 4.6 degrees: snaps to 0
  const TDPoint p = l.GetPoints(1);
  EXPECT_NEAR(p.Y, 0, 1e-9);
  EXPECT_NEAR(p.X, std::hypot(100, 8), 1e-9);
  const TDPoint s = SnapPointToAngle({0, 0}, {50, -48}, 45);  // up and right
  EXPECT_NEAR(s.X, s.X > 0 ? -s.Y : 0, 1e-9);
  EXPECT_NEAR(std::hypot(s.X, s.Y), std::hypot(50, 48), 1e-9);
}

// Follows one layer through its two ways of reconciling. With border 4 the points span 10 to 60,
// so the automatic box starts at 10 - 2 = 8 and is 50 + 4 = 54 wide.
TEST(PolylineLayer, EditsAreReconciledWithTheBox) {
  TIEPolylineLayer l(nullptr);
  l.SetBorderWidth(4);
  l.AddPoint(10, 10, iepbBitmap);
  l.AddPoint(60, 10, iepbBitmap);
  l.AddPoint(60, 40, iepbBitmap);
  EXPECT_TRUE(l.UpdatePending());
  l.Update();
  EXPECT_FALSE(l.UpdatePending());
  // AutoSize: the box is the points' bounds plus half the line width.
  EXPECT_DOUBLE_EQ(l.PosXD(), 8);
  EXPECT_DOUBLE_EQ(l.PosYD(), 8);
  EXPECT_DOUBLE_EQ(l.WidthD(), 54);
  EXPECT_DOUBLE_EQ(l.HeightD(), 34);

  // A resize scales the points into the box, inset by (width + 1) div 2.
  l.SetWidth(104);
  EXPECT_TRUE(l.ScalePending());
  EXPECT_EQ(l.GetPoints(1), (TDPoint{60, 10}));  // not yet
  l.Update();
  EXPECT_EQ(l.GetPoints(0), (TDPoint{10, 10}));
  EXPECT_EQ(l.GetPoints(1), (TDPoint{110, 10}));
  EXPECT_EQ(l.GetPoints(2), (TDPoint{110, 40}));

  // Without AutoSize a point edit is pulled back into the box.
  l.SetAutoSize(false);
  // The edit stretches the outline to x = 200. Scaling it back into the fixed box returns its
  // right end to 110, and the width stays 104.
  l.SetPoint(2, 200, 40, iepbBitmap);
  l.Update();
  EXPECT_EQ(l.GetPoints(2).X, 110);
  EXPECT_EQ(l.Width(), 104);

  // Moving shifts every point at once.
  l.SetPosX(l.PosX() + 5);
  EXPECT_EQ(l.GetPoints(0).X, 15);
  EXPECT_FALSE(l.UpdatePending());
}

// Bad indexes are ignored, with one difference from the point list: a negative insert position
// puts the point in front of the first instead of being dropped.
TEST(PolylineLayer, IndexErrorsAreIgnored) {
  TIEPolylineLayer l(nullptr);
  for (int i = 0; i < 4; ++i) l.AddPoint(i * 10, i % 2 * 10, iepbBitmap);
  l.SetPoint(7, 1, 1, iepbBitmap);
  l.RemovePoint(9);
  l.InsertPoint(10, 1, 1, iepbBitmap);
  l.SetPointCount(10);  // can only shrink
  EXPECT_EQ(l.PointCount(), 4);
  l.SetPointCount(2);
  EXPECT_EQ(l.PointCount(), 2);
  l.InsertPoint(-1, 5, 5, iepbBitmap);  // before the first
  EXPECT_EQ(l.GetPoints(0), (TDPoint{5, 5}));
  // The range includes both ends, so of the three points left at this stage two are removed.
  l.RemovePoint(0, 1);
  EXPECT_EQ(l.PointCount(), 1);
  l.ClearAllPoints();
  EXPECT_EQ(l.PointCount(), 0);
  EXPECT_FALSE(l.UpdatePending());
}

// Reading range coordinates is not a pure read: it first settles what is pending, which changes
// the bitmap coordinates too. The point at 100 is pulled to 99, read as 99 / 100 x 1000 = 990.
TEST(PolylineLayer, RangeBaseFollowsThePendingBox) {
  TIEPolylineLayer l(nullptr);
  l.SetBounds(0, 0, 100, 100);
  l.SetAutoSize(false);
  l.SetPoints(std::vector<TPoint>{{0, 0}, {1000, 1000}}, false, iepbRange);
  EXPECT_EQ(l.GetPoints(1, iepbBitmap), (TDPoint{100, 100}));
  // Reading in the range first pulls the points inside the line inset.
  EXPECT_EQ(l.GetPointR(1), (TPoint{990, 990}));
  EXPECT_EQ(l.GetPoints(1, iepbBitmap), (TDPoint{99, 99}));
  l.SetWidth(300);
  // The new width takes effect in this read: the point lies at 299 of 300, or 996.7 thousandths,
  // rounded to 997. The height has not changed, so y stays 990.
  EXPECT_EQ(l.GetPointR(1), (TPoint{997, 990}));
  EXPECT_EQ(l.GetPoints(1, iepbBitmap), (TDPoint{299, 99}));
}

TEST(PolylineLayer, TextAndArcFormsReplaceThePoints) {
  TIEPolylineLayer l(nullptr);
  l.SetAutoSize(false);
  // Comma, semicolon, space and line break all separate numbers here, and the numbers are taken in
  // pairs.
  l.SetPointsFromText("0,0; 1000,0\n1000 1000", true, iepbRange);
  EXPECT_EQ(l.PointCount(), 3);
  EXPECT_TRUE(l.PolylineClosed());
  EXPECT_EQ(l.GetPoints(2), (TDPoint{100, 100}));
  // An odd count of numbers or a word that is no number is refused, and the three points already
  // in place survive the failed calls.
  EXPECT_THROW(l.SetPointsFromText("1,2,3", false), EIEException);
  EXPECT_THROW(l.SetPointsFromText("1,x", false), EIEException);
  EXPECT_EQ(l.PointCount(), 3);

  // Four segments need five points, here 45 degrees apart. The circle has centre 50 and radius 49
  // in the 100 pixel box, so the arc starts at x = 99, passes the top at y = 1 and ends at x = 1.
  l.SetPointsArc(0, 180, 4, false);  // upper half of the inscribed circle
  ASSERT_EQ(l.PointCount(), 5);
  EXPECT_NEAR(l.GetPoints(0).X, 99, 1e-9);
  EXPECT_NEAR(l.GetPoints(2).Y, 1, 1e-9);
  EXPECT_NEAR(l.GetPoints(4).X, 1, 1e-9);
}

// The fifth point repeats the first. With a one pixel line the box from 10 to 110 is inset by 1,
// giving corners at 11 and 109, and a move by 5 shifts them to 16 and 114.
TEST(PolylineLayer, CatalogueRectangleFitsInsideTheLineInset) {
  TIEPolylineLayer l(nullptr);
  l.SetBounds(10, 10, 100, 100);
  l.SetPoints(iesRectangle, true);
  ASSERT_EQ(l.PointCount(), 5);
  EXPECT_EQ(l.GetPoints(0), (TDPoint{11, 11}));
  EXPECT_EQ(l.GetPoints(2), (TDPoint{109, 109}));
  EXPECT_TRUE(l.PolylineClosed());
  l.SetPosX(15);
  EXPECT_EQ(l.GetPoints(0).X, 16);
  EXPECT_EQ(l.GetPoints(2).X, 114);
  // A resize scales the points to span the new width less the inset.
  l.SetAutoSize(false);
  l.SetWidth(200);
  l.Update();
  EXPECT_NEAR(l.GetPoints(0).X, l.PosX() + 1, 1e-9);
  EXPECT_NEAR(l.GetPoints(2).X, l.PosX() + 199, 1e-9);
}

// Ten corners and the repeated first one make 11 points. Simplifying rounds the coordinates to
// whole numbers, so the surviving ends are compared with their rounded values.
TEST(PolylineLayer, CatalogueStarSimplifiesToFivePoints) {
  TIEPolylineLayer l(nullptr);
  l.SetPoints(iesStar5, true);
  ASSERT_EQ(l.PointCount(), 11);
  const TDPoint first = l.GetPoints(0), last = l.GetPoints(10);
  l.SimplifyPolygon(5);
  EXPECT_LE(l.PointCount(), 5);
  EXPECT_EQ(l.GetPoints(0), (TDPoint{std::nearbyint(first.X), std::nearbyint(first.Y)}));
  EXPECT_EQ(l.GetPoints(l.PointCount() - 1), (TDPoint{std::nearbyint(last.X), std::nearbyint(last.Y)}));
}

// ------------------------------------------------------------------ drawing

TEST(PolylineLayer, ClosedSquareIsFilledOpenOneIsNot) {
  // A square standing on a corner: the box corners lie outside it.
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed);
    TIEPolylineLayer l(nullptr);
    l.SetFillColor(clRed);
    l.SetAutoSize(false);
    l.SetBounds(0, 0, 42, 42);  // corners land on (21, 1), (41, 21) ...
    // The inset box runs from 1 to 41, so range 500 lands on 21 and the corners touch the middle
    // of each side. The probe (11, 11) lies on the side from the last point back to the first,
    // which exists only when the outline is closed.
    l.SetPoints(std::vector<TPoint>{{500, 0}, {1000, 500}, {500, 1000}, {0, 500}}, closed, iepbRange);
    auto bmp = Render(l);
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->Width(), 42);
    const Px centre = At(*bmp, 21, 21);
    if (closed) {
      EXPECT_EQ(centre.a, 255);
      // TRGB lists blue first, so this value is pure red.
      EXPECT_EQ(centre.c, (TRGB{0, 0, 255}));
      EXPECT_TRUE(IsBlack(At(*bmp, 11, 11)));  // the closing edge
      EXPECT_TRUE(IsBlack(At(*bmp, 21, 1)));   // the top corner, at the line inset
    } else {
      EXPECT_EQ(centre.a, 0);
      EXPECT_EQ(At(*bmp, 11, 11).a, 0);  // never closed
    }
    EXPECT_TRUE(IsBlack(At(*bmp, 31, 11)));  // an edge
    EXPECT_EQ(At(*bmp, 3, 3).a, 0);          // outside the outline
    EXPECT_EQ(At(*bmp, 38, 38).a, 0);
  }
}

TEST(PolylineLayer, RenderWithoutAlphaIsOnWhite) {
  TIEPolylineLayer l(nullptr);
  l.SetAutoSize(false);
  l.SetPoints(std::vector<TPoint>{{0, 500}, {1000, 500}}, false, iepbRange);
  std::unique_ptr<TIEBitmap> out;
  // Passing 0 for both sizes uses the layer's own size, here 100.
  l.RenderContent(out, 0, 0, false, false, false, kDrawModeView);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Width(), 100);
  EXPECT_FALSE(out->HasAlphaChannel());
  EXPECT_EQ(At(*out, 50, 10).c, (TRGB{255, 255, 255}));
  // A flat outline lies along the top of its box, inside the line inset.
  EXPECT_TRUE(IsBlack(At(*out, 50, 1)));
}

// With a pen of 2 the dashes and gaps are about 10 pixels each, so roughly half of the 100 columns
// should be covered. The wide limits allow for where the pattern starts and for line ends.
TEST(PolylineLayer, DashStyleLeavesGaps) {
  TIEPolylineLayer l(nullptr);
  l.SetAutoSize(false);
  l.SetBounds(0, 0, 100, 20);
  l.SetBorderWidth(2);
  l.SetPoints(std::vector<TPoint>{{0, 500}, {1000, 500}}, false, iepbRange);
  auto count = [&] {
    auto bmp = Render(l);
    int on = 0;
    for (int x = 0; x < 100; ++x) on += At(*bmp, x, 1).a > 128;  // a flat line lies at the inset
    return on;
  };
  const int solid = count();
  EXPECT_GT(solid, 90);
  l.SetLineStyle(iegpDash);  // 5 on, 5 off in pen widths
  const int dashed = count();
  EXPECT_GT(dashed, 30);
  EXPECT_LT(dashed, 70);
}

// No direction is set, so this also pins the default one, which runs from the first colour at the
// top to the second at the bottom. The border is off and the probes keep a little away from the
// edges.
TEST(PolylineLayer, GradientRunsTopToBottom) {
  TIEPolylineLayer l(nullptr);
  l.SetAutoSize(false);
  l.SetBounds(0, 0, 30, 60);
  l.SetFillColor(clRed);
  l.SetFillColor2(clBlue);
  l.SetBorderColor(clNone);
  l.SetPoints(std::vector<TPoint>{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true, iepbRange);
  auto bmp = Render(l);
  const Px top = At(*bmp, 15, 2), bottom = At(*bmp, 15, 57);
  EXPECT_GT(top.c.r, 200);
  EXPECT_LT(top.c.b, 60);
  EXPECT_GT(bottom.c.b, 200);
  EXPECT_LT(bottom.c.r, 60);
}

// The box is square, so a quarter turn leaves its size alone and the same coordinates can be
// probed before and after.
TEST(PolylineLayer, RotationTurnsTheDrawingCounterClockwise) {
  // A wedge whose tip points right; a quarter turn points it up.
  TIEPolylineLayer l(nullptr);
  l.SetAutoSize(false);
  l.SetBounds(0, 0, 41, 41);
  l.SetFillColor(clBlack);
  l.SetPoints(std::vector<TPoint>{{0, 0}, {1000, 500}, {0, 1000}}, true, iepbRange);
  auto flat = Render(l);
  EXPECT_GT(At(*flat, 36, 20).a, 128);  // near the tip
  EXPECT_EQ(At(*flat, 36, 3).a, 0);
  l.SetRotate(90);
  auto up = Render(l);
  EXPECT_GT(At(*up, 20, 4).a, 128);  // the tip is now at the top
  EXPECT_EQ(At(*up, 36, 4).a, 0);
  EXPECT_GT(At(*up, 36, 38).a, 128);  // the base along the bottom
}

TEST(PolylineLayer, FixRotationBakesTheTurnIntoThePoints) {
  TIEPolylineLayer l(nullptr);
  l.SetBounds(0, 0, 41, 41);
  l.SetPoints(std::vector<TPoint>{{0, 0}, {1000, 500}, {0, 1000}}, true, iepbRange);
  // Settles the pending point edit first, so that the turn starts from points that already fit the
  // box.
  l.Update();
  l.SetRotate(90);
  l.FixRotation();
  EXPECT_DOUBLE_EQ(l.Rotate(), 0);
  // The former tip is now the top-most point.
  const TDPoint tip = l.GetPoints(1);
  // Smaller y is higher up. The order of the points is kept, so the former tip is still index 1
  // and must lie well above the first point, now on the base.
  for (int i = 0; i < l.PointCount(); ++i) EXPECT_LE(tip.Y, l.GetPoints(i).Y);
  EXPECT_LT(tip.Y, l.GetPoints(0).Y - 20);
}

// ------------------------------------------------------------------ measures

TEST(PolylineLayer, LengthAreaAndCentroid) {
  struct Case {
    bool closed;
    std::vector<TDPoint> pts;
    double length, area;
    TDPoint centroid;
  };
  const Case cases[] = {
      {true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 40, 100, {5, 5}},
      {false, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 30, 100, {5, 5}},
      {false, {{0, 0}, {3, 4}}, 5, 0, {1.5, 2}},
      // Two squares split by a close marker: the first is closed, the second open.
      {false, {{0, 0}, {2, 0}, {2, 2}, {0, 2}, kCloseMarker, {10, 0}, {12, 0}, {12, 2}, {10, 2}},
       8 + 6, 8, {6, 1}},
  };
  for (const Case& c : cases) {
    TIEPolylineLayer l(nullptr);
    l.SetPointsD(c.pts, iepbBitmap);
    l.SetPolylineClosed(c.closed);
    EXPECT_NEAR(l.CalculateLength(), c.length, 1e-9);
    EXPECT_NEAR(l.CalculateArea(), c.area, 1e-9);
    // For the two squares the area is 4 + 4 and the centroid lies halfway between the centres (1,
    // 1) and (11, 1), at (6, 1).
    EXPECT_NEAR(l.CalculateCentroid().X, c.centroid.X, 1e-9);
    EXPECT_NEAR(l.CalculateCentroid().Y, c.centroid.Y, 1e-9);
  }
}

// ------------------------------------------------------------------ simplification

// The loop exactly as described, pass by pass, to check the fast one against.
std::vector<TDPoint> NaiveSimplifyToCount(std::vector<TDPoint> p, int maxPoints) {
  if (p.size() <= 2) return p;
  // Rounding comes before the first pass, and lists of two points or fewer have already returned
  // unrounded. A list that is already short enough is rounded but not thinned.
  for (TDPoint& q : p) q = TDPoint{std::nearbyint(q.X), std::nearbyint(q.Y)};
  double t = 0.1;
  // The floor of 2 is what ends the loop for smaller limits, because a pass keeps both end points
  // and can never go below them.
  while (p.size() > size_t(std::max(maxPoints, 2))) {
    p = SimplifyPoints(p, t);
    // The threshold is built by repeated addition, so it carries the rounding errors of each step.
    // The fast version must use the same sums, or a distance close to the threshold could be
    // judged differently.
    t += 0.1;
  }
  return p;
}

TEST(PolygonSimplify, PassKeepsEndsAndDropsNearPoints) {
  struct Case {
    std::vector<TDPoint> in;
    double t;
    std::vector<TDPoint> out;
  };
  // In the closed cases (4, 3) is farthest from the start at distance 5 and is kept. Then (4, 0)
  // is measured against the chord from (0, 0) to (4, 3): 12 / 5 = 2.4, so it goes at 2.5 and stays
  // at 2.
  const Case cases[] = {
      {{{0, 0}, {5, 0.4}, {10, 0}}, 0.5, {{0, 0}, {10, 0}}},
      {{{0, 0}, {5, 0.6}, {10, 0}}, 0.5, {{0, 0}, {5, 0.6}, {10, 0}}},
      // Radial pass: the point 0.2 away is dropped before Douglas-Peucker.
      // Radial pass: the point 0.3 from the start goes before the chord test.
      {{{0, 0}, {0.3, 0}, {5, 3}, {10, 0}}, 0.5, {{0, 0}, {5, 3}, {10, 0}}},
      // A closed outline: the chord is a point, distances are to it.
      {{{0, 0}, {4, 0}, {4, 3}, {0, 0}}, 2.5, {{0, 0}, {4, 3}, {0, 0}}},
      {{{0, 0}, {4, 0}, {4, 3}, {0, 0}}, 2, {{0, 0}, {4, 0}, {4, 3}, {0, 0}}},
      {{{1, 1}, {2, 2}}, 100, {{1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(SimplifyPoints(c.in, c.t), c.out);
}

// The fixed seed repeats the same 200 lists in each run with a given library. Whole coordinates
// from 0 to 60 make equal distances likely, and the limits 0 to 6 include 0 and 1, which both act
// as 2.
TEST(PolygonSimplify, SkippingPassesMatchesThePassByPassLoop) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 60);
  for (int round = 0; round < 200; ++round) {
    std::vector<TDPoint> pts;
    const int n = 3 + round % 40;
    for (int i = 0; i < n; ++i) pts.push_back(TDPoint{double(coord(rng)), double(coord(rng))});
    const int maxPoints = round % 7;
    ASSERT_EQ(SimplifyToCount(pts, maxPoints), NaiveSimplifyToCount(pts, maxPoints)) << round;
  }
}

// Simplification gives the marker no special treatment, and it disappears with the other inner
// points. The threshold must outgrow the marker's distance, which would take very many steps of
// 0.1 if each one were run.
TEST(PolygonSimplify, FarMarkersDoNotStallTheLoop) {
  std::vector<TDPoint> pts{{0, 0}, {10, 0}, {10, 10}, kCloseMarker, {20, 0}, {30, 5}, {20, 10}};
  const auto out = SimplifyToCount(pts, 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.front(), pts.front());
  EXPECT_EQ(out.back(), pts.back());
}

TEST(PolylineLayer, SimplifyNoisyCircleKeepsItsShape) {
  TIEPolylineLayer l(nullptr);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> noise(-1.5, 1.5);
  std::vector<TDPoint> pts;
  const double r = 100, cx = 150, cy = 150;
  // Step 400 returns to the starting angle but draws new noise, so the last point is near the
  // first without being equal to it.
  for (int i = 0; i <= 400; ++i) {
    const double a = 2 * std::numbers::pi * i / 400;
    pts.push_back(TDPoint{cx + (r + noise(rng)) * std::cos(a), cy + (r + noise(rng)) * std::sin(a)});
  }
  l.SetPointsD(pts, iepbBitmap);
  l.SetPolylineClosed(true);
  l.SimplifyPolygon(24);
  ASSERT_LE(l.PointCount(), 24);
  EXPECT_GE(l.PointCount(), 12);
  EXPECT_EQ(l.GetPoints(0), (TDPoint{std::nearbyint(pts.front().X), std::nearbyint(pts.front().Y)}));
  EXPECT_EQ(l.GetPoints(l.PointCount() - 1),
            (TDPoint{std::nearbyint(pts.back().X), std::nearbyint(pts.back().Y)}));
  for (int i = 0; i < l.PointCount(); ++i) {
    const TDPoint p = l.GetPoints(i);
    // The noise moves a point by at most 1.5 from the circle and rounding by at most about 0.71
    // more, which stays under 3.
    EXPECT_NEAR(std::hypot(p.X - cx, p.Y - cy), r, 3);
  }
  // Even a regular polygon of 12 corners inside the circle covers 95.5 % of it, so 5 % is enough
  // for the smallest count accepted above.
  EXPECT_NEAR(l.CalculateArea(), std::numbers::pi * r * r, 0.05 * std::numbers::pi * r * r);
  EXPECT_TRUE(l.UpdatePending());
  l.Update();  // the box follows the simplified points
  EXPECT_NEAR(l.PosXD(), 50, 4);
  EXPECT_NEAR(l.WidthD(), 200, 8);
}

TEST(PolylineLayer, SimplifyStarAndShortLists) {
  // The 11-point outline of a five-point star, closed on its first point.
  std::vector<TDPoint> star;
  // Outer and inner corners alternate at radius 500 and 190, 36 degrees apart. The computed tip
  // may miss (500, 0) by a tiny error, and the rounding in SimplifyPolygon removes it, which
  // allows the exact comparison below.
  for (int i = 0; i <= 10; ++i) {
    const double a = std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double rr = i % 2 ? 190 : 500;
    star.push_back(TDPoint{500 + rr * std::cos(a), 500 - rr * std::sin(a)});
  }
  TIEPolylineLayer l(nullptr);
  l.SetPointsD(star, iepbBitmap);
  l.SimplifyPolygon(5);
  EXPECT_LE(l.PointCount(), 5);
  EXPECT_EQ(l.GetPoints(0), (TDPoint{500, 0}));
  EXPECT_EQ(l.GetPoints(l.PointCount() - 1), (TDPoint{500, 0}));

  TIEPolylineLayer two(nullptr);
  two.SetPointsD({{0.4, 0.4}, {7.6, 1.2}}, iepbBitmap);
  two.SimplifyPolygon(0);
  EXPECT_EQ(two.GetPoints(0), (TDPoint{0.4, 0.4}));  // untouched, not even rounded
  EXPECT_EQ(two.PointCount(), 2);
}

// ------------------------------------------------------------------ assign

TEST(PolylineLayer, TakesTheOutlineOfALine) {
  TIELineLayer line(nullptr);
  line.SetPoints(20, 30, 120, 80, iepbBitmap, false, false);
  line.SetRotate(line.Rotate());  // nothing pending
  TIEPolylineLayer poly(nullptr);
  // A rotation is set beforehand to show that Assign clears it: the copied end points already
  // describe the line as it lies.
  poly.SetRotate(30);
  poly.Assign(line);
  ASSERT_EQ(poly.PointCount(), 2);
  EXPECT_EQ(poly.GetPoints(0), (TDPoint{20, 30}));
  EXPECT_EQ(poly.GetPoints(1), (TDPoint{120, 80}));
  EXPECT_FALSE(poly.PolylineClosed());
  EXPECT_DOUBLE_EQ(poly.Rotate(), 0);
}

// A gradient needs an area to fill, so the feature appears once the outline is closed. The
// preferred ratio is 0 as long as none has been remembered.
TEST(PolylineLayer, FeaturesAndAspectRatio) {
  TIEPolylineLayer l(nullptr);
  EXPECT_FALSE(l.SupportsFeature(ielfGradient));
  l.SetPolylineClosed(true);
  EXPECT_TRUE(l.SupportsFeature(ielfGradient));
  EXPECT_DOUBLE_EQ(l.PreferredAspectRatio(), 0);
  l.SetOriginalAspectRatio(1);
  l.SetWidth(300);
  EXPECT_TRUE(l.SupportsFeature(ielfAspectRatio));  // 3 : 1 against a remembered 1 : 1
  // The box of a 200 x 100 drawing turned by 30 degrees remembers 2 : 1.
  TIEPolylineLayer r(nullptr);
  // A 200 x 100 drawing turned by 30 degrees has a box of about 223.2 x 186.6. Locking the ratio
  // must undo the turn and remember 2, not the box's own ratio of about 1.2.
  const double c = std::cos(std::numbers::pi / 6), sn = 0.5;
  r.SetBounds(0, 0, 200 * c + 100 * sn, 200 * sn + 100 * c);
  r.SetRotate(30);
  r.SetAspectRatioLocked(true);
  EXPECT_NEAR(r.OriginalAspectRatio(), 2, 0.03);
}

}  // namespace
}  // namespace zz
