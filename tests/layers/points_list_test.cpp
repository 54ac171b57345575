/*
 * Exercises the point list that outlines are stored in: its storage growth, its optional per-point
 * formats, its editing by index and its geometry. Count, capacity, formats and the permission to
 * use formats are separate pieces of state, and many checks make sure that changing one leaves the
 * others as they should be. Break and close markers sit among the points as special values, so the
 * geometric operations have to step over them. A format can hold control points or arc radii,
 * which move and scale by different rules.
 */
#include "layers/points_list.h"

#include <gtest/gtest.h>

#include <functional>

#include "document/ie_exception.h"

namespace zz {
namespace {

// Holds just the two control points. The end of the curve is the list point that the format is
// attached to, and its start is the point before.
TIEPointFormat Cubic(double x1, double y1, double x2, double y2) {
  TIEPointFormat f;
  f.Action = iepaBezierCurveTo;
  f.CurveX1 = x1;
  f.CurveY1 = y1;
  f.CurveX2 = x2;
  f.CurveY2 = y2;
  return f;
}

// Only EIEException is caught, and the whole text must match. FAIL leaves this helper but not the
// calling test, which goes on with its next check.
void ExpectThrowsMessage(const std::function<void()>& fn, const std::string& text) {
  try {
    fn();
    FAIL() << "no exception, expected " << text;
  } catch (const EIEException& e) {
    EXPECT_EQ(e.what(), text);
  }
}

// Pins the numeric values, so that reordering the enumeration or inserting a member in the middle
// fails here. A default format means a straight line.
TEST(PointsList, PathActionOrdinalsMatchStoredForm) {
  EXPECT_EQ(int(iepaMoveTo), 0);
  EXPECT_EQ(int(iepaLineTo), 1);
  EXPECT_EQ(int(iepaBezierCurveTo), 2);
  EXPECT_EQ(int(iepaQuadraticCurveTo), 3);
  EXPECT_EQ(int(iepaArcTo), 4);
  EXPECT_EQ(TIEPointFormat{}.Action, iepaLineTo);
}

// Storage grows only when the new count no longer fits, and then to twice that count. The step
// that adds three points fills the 6 places exactly and must not trigger growth.
TEST(PointsList, GrowthDoublesTheNewCountAndKeepsPoints) {
  TIEDPointsList l;
  EXPECT_EQ(l.PointCount(), 0);
  EXPECT_EQ(l.Capacity(), 0);
  EXPECT_EQ(l.Data(), nullptr);
  struct Step { int add; int count; int capacity; };
  // 1st point -> capacity 2, 3rd -> 6, 7th -> 14.
  const Step steps[] = {{1, 1, 2}, {1, 2, 2}, {1, 3, 6}, {3, 6, 6}, {1, 7, 14}};
  int next = 0;
  for (const Step& s : steps) {
    for (int i = 0; i < s.add; ++i, ++next) l.AddPoint(next, -next);
    EXPECT_EQ(l.PointCount(), s.count);
    EXPECT_EQ(l.Capacity(), s.capacity);
  }
  // The running number makes each point different, so this loop shows that the regrowths at the
  // 3rd and 7th point carried over all earlier ones in order.
  for (int i = 0; i < next; ++i) EXPECT_EQ(l.GetPoint(i), (TDPoint{double(i), double(-i)}));
}

// Unlike growth through AddPoint, Allocate does not carry the old content over when it needs a
// larger block: the points start again at zero and the formats are gone. Callers that need the old
// points must save them first.
TEST(PointsList, AllocateReplacesStorageOnlyWhenTooSmall) {
  TIEDPointsList l(true);
  l.SetPoints(std::vector<TDPoint>{{1, 1}, {2, 2}, {3, 3}});
  l.SetFormat(0, Cubic(1, 2, 3, 4));
  const int cap = l.Capacity();  // 6
  l.Allocate(2);                 // fits: count changes, points and formats stay
  EXPECT_EQ(l.PointCount(), 2);
  EXPECT_EQ(l.Capacity(), cap);
  EXPECT_TRUE(l.PointFormattingActive());
  EXPECT_EQ(l.GetPoint(1), (TDPoint{2, 2}));
  l.Allocate(10);  // too small: fresh storage of 20, formatting off
  EXPECT_EQ(l.PointCount(), 10);
  EXPECT_EQ(l.Capacity(), 20);
  EXPECT_FALSE(l.PointFormattingActive());
  EXPECT_EQ(l.GetPoint(0), (TDPoint{0, 0}));
}

// Capacity is the limit here, not the number of points ever added: after three additions the count
// may be set to 6. Asking for 7 throws and leaves the count as it was, and an empty list, with
// capacity 0, refuses even 1.
TEST(PointsList, PointCountWritesWithinCapacityOnly) {
  TIEDPointsList l;
  l.AddPoint(1, 1);
  l.AddPoint(2, 2);
  l.AddPoint(3, 3);  // capacity 6
  l.SetPointCount(1);
  EXPECT_EQ(l.PointCount(), 1);
  l.SetPointCount(6);
  EXPECT_EQ(l.PointCount(), 6);
  ExpectThrowsMessage([&] { l.SetPointCount(7); }, "Cannot increase count beyond allocation");
  EXPECT_EQ(l.PointCount(), 6);
  TIEDPointsList empty;
  ExpectThrowsMessage([&] { empty.SetPointCount(1); }, "Cannot increase count beyond allocation");
}

// Permission to use formats is given at construction, while their use is switched on and off
// later. Without permission each of the three routes throws, and the refused AddPoint must not
// leave its point behind.
TEST(PointsList, FormattingSwitch) {
  TIEDPointsList plain(false);
  plain.AddPoint(1, 1);
  ExpectThrowsMessage([&] { plain.SetPointFormattingActive(true); }, "Attributes cannot be enabled");
  ExpectThrowsMessage([&] { plain.SetFormat(0, Cubic(0, 0, 0, 0)); }, "Attributes cannot be enabled");
  ExpectThrowsMessage([&] { plain.AddPoint(TIEPointFormat{}, 2, 2); }, "Attributes cannot be enabled");
  EXPECT_FALSE(plain.PointFormattingActive());
  EXPECT_EQ(plain.PointCount(), 1);
  plain.SetPointFormattingActive(false);  // switching off is always fine

  TIEDPointsList l(true);
  l.AddPoint(1, 1);
  l.AddPoint(2, 2);
  l.SetFormat(1, Cubic(5, 6, 7, 8));  // switches on; the other point gets the default
  EXPECT_TRUE(l.PointFormattingActive());
  EXPECT_EQ(l.GetFormat(0), TIEPointFormat{});
  EXPECT_EQ(l.GetFormat(1), Cubic(5, 6, 7, 8));
  // Two points fill the capacity of 2, so this third one forces new storage, to which the formats
  // must be copied along with the points.
  l.AddPoint(3, 3);  // beyond capacity: formats travel with the points
  EXPECT_EQ(l.GetFormat(1), Cubic(5, 6, 7, 8));
  EXPECT_EQ(l.GetFormat(2), TIEPointFormat{});
  l.SetPointFormattingActive(false);
  EXPECT_EQ(l.GetFormat(1), TIEPointFormat{});
  l.SetPointFormattingActive(true);
  EXPECT_EQ(l.GetFormat(1), TIEPointFormat{});  // discarded, not kept aside
}

// Valid insert positions run from 0 to the count, so 4 appends to the four points and 5 is
// ignored. Bad positions are dropped without an exception, and a removal range includes both ends.
TEST(PointsList, InsertAndRemoveFollowIndexRules) {
  struct Case {
    const char* name;
    std::function<void(TIEDPointsList&)> op;
    std::vector<TDPoint> expected;
  };
  const std::vector<TDPoint> base{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  const std::vector<Case> cases = {
      {"insert at 0", [](TIEDPointsList& l) { l.InsertPoint(0, {9, 9}); },
       {{9, 9}, {0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"insert at end", [](TIEDPointsList& l) { l.InsertPoint(4, {9, 9}); },
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {9, 9}}},
      {"insert past end ignored", [](TIEDPointsList& l) { l.InsertPoint(5, {9, 9}); }, base},
      {"insert negative ignored", [](TIEDPointsList& l) { l.InsertPoint(-1, {9, 9}); }, base},
      {"insert many", [](TIEDPointsList& l) { l.InsertPoints(2, {{7, 7}, {8, 8}}); },
       {{0, 0}, {1, 1}, {7, 7}, {8, 8}, {2, 2}, {3, 3}}},
      {"remove middle", [](TIEDPointsList& l) { l.RemovePoint(1); }, {{0, 0}, {2, 2}, {3, 3}}},
      {"remove outside ignored", [](TIEDPointsList& l) { l.RemovePoint(4); }, base},
      {"remove range inclusive", [](TIEDPointsList& l) { l.RemovePoints(1, 2); }, {{0, 0}, {3, 3}}},
      {"remove range clipped", [](TIEDPointsList& l) { l.RemovePoints(2, 99); }, {{0, 0}, {1, 1}}},
      {"remove reversed ignored", [](TIEDPointsList& l) { l.RemovePoints(2, 1); }, base},
  };
  for (const Case& c : cases) {
    TIEDPointsList l;
    l.SetPoints(base);
    c.op(l);
    EXPECT_EQ(l.ToVector(), c.expected) << c.name;
  }
}

TEST(PointsList, InsertedPointsGetLineFormatAndFormatsShiftWithPoints) {
  TIEDPointsList l(true);
  l.SetPoints({{0, 0}, {1, 1}}, {TIEPointFormat{iepaMoveTo}, Cubic(1, 1, 2, 2)});
  // The cubic format moves from index 1 to 2 with its point, and back to 1 after the removal
  // below. If formats stayed in place, curves would attach to the wrong ends.
  l.InsertPoint(1, {5, 5});
  ASSERT_EQ(l.PointCount(), 3);
  EXPECT_EQ(l.GetFormat(0).Action, iepaMoveTo);
  EXPECT_EQ(l.GetFormat(1), TIEPointFormat{});
  EXPECT_EQ(l.GetFormat(2), Cubic(1, 1, 2, 2));
  l.RemovePoint(0);
  EXPECT_EQ(l.GetFormat(1), Cubic(1, 1, 2, 2));
}

// The second list is shorter than the first, so a leftover third point would show up.
TEST(PointsList, SetPointsFromIntegersReplacesAll) {
  TIEDPointsList l;
  l.SetPoints(std::vector<TDPoint>{{5, 5}, {6, 6}, {7, 7}});
  l.SetPoints(std::vector<TPoint>{{1, 2}, {3, 4}});
  EXPECT_EQ(l.ToVector(), (std::vector<TDPoint>{{1, 2}, {3, 4}}));
}

// A list that is empty or holds nothing but markers has no range and returns false. The control
// point (-4, 50) then widens the box on two sides, although the curve itself need not reach it.
TEST(PointsList, RangeSkipsMarkersAndCountsControlPoints) {
  TIEDPointsList l(true);
  double x0, y0, x1, y1;
  EXPECT_FALSE(l.GetPointsRange(x0, y0, x1, y1));
  l.AddPoint(kCloseMarker);
  EXPECT_FALSE(l.GetPointsRange(x0, y0, x1, y1));
  l.AddPoint(10, 20);
  l.AddPoint(30, 5);
  l.AddPoint(kBreakMarker);
  ASSERT_TRUE(l.GetPointsRange(x0, y0, x1, y1));
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{10, 5, 30, 20}));
  l.AddPoint(Cubic(-4, 50, 12, 12), 15, 15);
  TIEPointFormat arc;
  arc.Action = iepaArcTo;
  arc.CurveX1 = 500;  // radii are no points
  arc.CurveY1 = 500;
  l.AddPoint(arc, 20, 10);
  ASSERT_TRUE(l.GetPointsRange(x0, y0, x1, y1));
  EXPECT_EQ((std::vector<double>{x0, y0, x1, y1}), (std::vector<double>{-4, 5, 30, 50}));
}

// The source is 10 x 20. Keeping the aspect ratio in a 100 x 100 target takes the smaller factor,
// 5 rather than 10, so the width is 50 and the offset is (100 - 50) / 2 = 25. A target of zero
// size counts as 1 x 1, which puts (10, 20) at (6, 6).
TEST(PointsList, ScalePointsMapsBoxAndLeavesMarkers) {
  struct Case {
    bool keepAR;
    double l, t, r, b;
    std::vector<TDPoint> expected;
  };
  // Source box (0,0)-(10,20), with a close marker in the middle.
  const std::vector<Case> cases = {
      {false, 100, 100, 120, 140, {{100, 100}, {120, 140}, kCloseMarker, {110, 120}}},
      {false, 5, 5, 5, 5, {{5, 5}, {6, 6}, kCloseMarker, {5.5, 5.5}}},  // degenerate widened
      {true, 0, 0, 100, 100, {{25, 0}, {75, 100}, kCloseMarker, {50, 50}}},  // centred in x
  };
  for (const Case& c : cases) {
    TIEDPointsList l;
    l.SetPoints(std::vector<TDPoint>{{0, 0}, {10, 20}, kCloseMarker, {5, 10}});
    l.ScalePoints(c.keepAR, c.l, c.t, c.r, c.b);
    EXPECT_EQ(l.ToVector(), c.expected) << c.l << "," << c.t << " " << c.keepAR;
  }
}

// A source without width would mean a division by zero, so x keeps the factor 1 and is merely
// moved to 50, while y scales by 100 / 10.
TEST(PointsList, ScalePointsDegenerateSourceKeepsScaleOne) {
  TIEDPointsList l;
  l.SetPoints(std::vector<TDPoint>{{3, 0}, {3, 10}});  // zero width
  l.ScalePoints(false, 50, 0, 60, 100);
  EXPECT_EQ(l.ToVector(), (std::vector<TDPoint>{{50, 0}, {50, 100}}));
}

TEST(PointsList, ScaleAndShiftMoveControlPointsAndArcRadii) {
  TIEDPointsList l(true);
  l.AddPoint(TIEPointFormat{iepaMoveTo}, 0, 0);
  l.AddPoint(Cubic(2, 0, 4, 10), 10, 10);
  TIEPointFormat arc;
  arc.Action = iepaArcTo;
  arc.CurveX1 = 5;
  arc.CurveY1 = 2;
  arc.CurveX2 = 30;  // rotation: unchanged by scaling
  l.AddPoint(arc, 0, 10);
  // The factors are 20 / 10 = 2 in x and 30 / 10 = 3 in y, so the radii 5 and 2 become 10 and 6.
  l.ScalePoints(false, 0, 0, 20, 30);
  EXPECT_EQ(l.GetFormat(1), Cubic(4, 0, 8, 30));
  EXPECT_EQ(l.GetFormat(2).CurveX1, 10);
  EXPECT_EQ(l.GetFormat(2).CurveY1, 6);
  EXPECT_EQ(l.GetFormat(2).CurveX2, 30);
  l.ShiftPoints(1, -1);
  EXPECT_EQ(l.GetPoint(1), (TDPoint{21, 29}));
  EXPECT_EQ(l.GetFormat(1), Cubic(5, -1, 9, 29));
  EXPECT_EQ(l.GetFormat(2).CurveX1, 10);  // radii do not move
}

// Markers are recognised by their value, so adding an offset to one would turn it into an ordinary
// point far from the outline.
TEST(PointsList, ShiftSkipsMarkers) {
  TIEDPointsList l;
  l.SetPoints(std::vector<TDPoint>{{1, 1}, kBreakMarker, {2, 3}});
  l.ShiftPoints(5, 0);
  EXPECT_EQ(l.ToVector(), (std::vector<TDPoint>{{6, 1}, kBreakMarker, {7, 3}}));
}

// The probe (5, 3) lies in the notch of the U, so testing the bounding box alone would give the
// wrong answer. The list ending in a marker checks that the marker does not count as a corner.
TEST(PointsList, PointInPolygon) {
  TIEDPointsList square;
  square.SetPoints(std::vector<TDPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  TIEDPointsList concave;  // a U opening upwards
  concave.SetPoints(std::vector<TDPoint>{{0, 0}, {3, 0}, {3, 7}, {7, 7}, {7, 0}, {10, 0}, {10, 10}, {0, 10}});
  TIEDPointsList closedWithMarker;
  closedWithMarker.SetPoints(std::vector<TDPoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, kCloseMarker});
  struct Case { const TIEDPointsList* l; double x, y; bool inside; };
  const Case cases[] = {
      {&square, 5, 5, true},   {&square, 11, 5, false}, {&square, -1, 5, false},
      {&square, 5, 12, false}, {&concave, 5, 3, false}, {&concave, 5, 9, true},
      {&concave, 1, 2, true},  {&closedWithMarker, 5, 5, true}, {&closedWithMarker, 20, 5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.l->PointInPolygon(c.x, c.y), c.inside) << c.x << "," << c.y;
  TIEDPointsList empty;
  EXPECT_FALSE(empty.PointInPolygon(0, 0));
}

// The copy takes over the permission as well as the formats. Clear also gives up the storage, so
// the capacity drops to 0 and not just the count.
TEST(PointsList, AssignCopiesEverythingAndClearFrees) {
  TIEDPointsList a(true);
  a.AddPoint(Cubic(1, 2, 3, 4), 5, 6);
  TIEDPointsList b;
  b.Assign(a);
  EXPECT_TRUE(b.AllowPointFormatting());
  EXPECT_TRUE(b.PointFormattingActive());
  EXPECT_EQ(b.GetFormat(0), Cubic(1, 2, 3, 4));
  EXPECT_EQ(b.ToVector(), a.ToVector());
  b.SetPoint(0, {0, 0});
  EXPECT_EQ(a.GetPoint(0), (TDPoint{5, 6}));  // a deep copy
  b.Clear();
  EXPECT_EQ(b.PointCount(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_FALSE(b.PointFormattingActive());
}

}  // namespace
}  // namespace zz
