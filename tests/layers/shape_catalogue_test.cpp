#include "layers/shape_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "document/ie_exception.h"
#include "document/points_list.h"

namespace zz {
namespace {

std::vector<TDPoint> Outline(TIEShape s, int w = 1000, int h = 1000, int modifier = 0, int angle = 0, int q = 4,
                             bool keep = false, int left = 0, int top = 0) {
  return BuildShapeOutlinePoints(s, static_cast<double>(w) / h, modifier, keep, angle, h, w, top, left, q);
}

struct Box {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};
Box Bounds(const std::vector<TDPoint>& pts) {
  Box b;
  for (const auto& p : pts) {
    if (IsMarker(p)) continue;
    b.minX = std::min(b.minX, p.X), b.maxX = std::max(b.maxX, p.X);
    b.minY = std::min(b.minY, p.Y), b.maxY = std::max(b.maxY, p.Y);
  }
  return b;
}
int CountIf(const std::vector<TDPoint>& pts, bool (*pred)(const TDPoint&)) {
  return static_cast<int>(std::count_if(pts.begin(), pts.end(), pred));
}
std::vector<size_t> MarkerPositions(const std::vector<TDPoint>& pts) {
  std::vector<size_t> r;
  for (size_t i = 0; i < pts.size(); ++i)
    if (IsMarker(pts[i])) r.push_back(i);
  return r;
}
std::string ThrownMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const EIEException& e) {
    return e.what();
  }
  return "";
}

// Every shape, in several boxes and angles: real points only, inside the box,
// and the box is filled edge to edge on both axes (the fit of the bounding box).
TEST(ShapeOutline, EveryShapeFillsItsBox) {
  struct Case {
    int left, top, w, h, angle;
    bool keep;
  };
  const Case cases[] = {{0, 0, 1000, 1000, 0, false}, {10, 20, 300, 200, 0, false}, {5, 7, 120, 260, 90, false},
                        {0, 0, 400, 300, 30, false},  {3, 4, 250, 100, 0, true},    {0, 0, 200, 200, 215, false}};
  for (int s = 0; s < kShapeCount; ++s) {
    for (const Case& c : cases) {
      SCOPED_TRACE("shape " + std::to_string(s) + " box " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                   " angle " + std::to_string(c.angle));
      const auto pts = Outline(static_cast<TIEShape>(s), c.w, c.h, 0, c.angle, 4, c.keep, c.left, c.top);
      ASSERT_GE(pts.size() - MarkerPositions(pts).size(), 3u);
      for (const auto& p : pts) ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
      const Box b = Bounds(pts);
      const bool lightning = s == iesLightningLeft || s == iesLightningRight;
      const double w = (lightning ? std::min(c.w, c.h) : c.w) - 1.0, h = c.h - 1.0;
      const double left = c.left + (lightning ? (c.w - std::min(c.w, c.h)) / 2 : 0);
      const double eps = 1e-6;
      EXPECT_GE(b.minX, left - eps);
      EXPECT_LE(b.maxX, left + w + eps);
      EXPECT_GE(b.minY, c.top - eps);
      EXPECT_LE(b.maxY, c.top + h + eps);
      if (c.keep) {
        // One axis filled, the other centred.
        const bool fillsX = std::fabs((b.maxX - b.minX) - w) < 1e-6, fillsY = std::fabs((b.maxY - b.minY) - h) < 1e-6;
        EXPECT_TRUE(fillsX || fillsY);
        EXPECT_NEAR((b.minX + b.maxX) / 2, left + w / 2, 1e-6);
        EXPECT_NEAR((b.minY + b.maxY) / 2, c.top + h / 2, 1e-6);
      } else {
        EXPECT_NEAR(b.minX, left, eps);
        EXPECT_NEAR(b.maxX, left + w, eps);
        EXPECT_NEAR(b.minY, c.top, eps);
        EXPECT_NEAR(b.maxY, c.top + h, eps);
      }
    }
  }
}

TEST(ShapeOutline, UnknownShapeAndArcSelfChecks) {
  EXPECT_EQ(ThrownMessage([] { Outline(static_cast<TIEShape>(124)); }), "Unexpected Shape:124");
  EXPECT_EQ(ThrownMessage([] { Outline(static_cast<TIEShape>(255)); }), "Unexpected Shape:255");
  std::vector<TDPoint> pts = {{0, 0}};
  EXPECT_EQ(ThrownMessage([&] { AppendEllipseArc(pts, 4, 1, 1, 0, 90); }), "Unexpected SweepAngle");
  EXPECT_EQ(ThrownMessage([&] { AppendEllipseArc(pts, 4, 1, 1, 361, 90); }), "Unexpected SweepAngle");
  EXPECT_EQ(ThrownMessage([&] { AppendEllipseArc(pts, 4, 1, 1, -361, 90); }), "Unexpected SweepAngle");
  EXPECT_EQ(pts.size(), 1u);
  EXPECT_EQ(ThrownMessage([&] { AppendEllipseArc(pts, 4, 1, 1, -360, 90); }), "");
  EXPECT_EQ(ThrownMessage([] { CheckOutlinePointCount(3, 4); }), "Unexpected point count (3<>4)");
  EXPECT_EQ(ThrownMessage([] { CheckOutlinePointCount(7, 7); }), "");
}

TEST(ShapeCatalogue, DisplayNames) {
  const std::pair<int, const char*> sample[] = {
      {0, "Ellipse"},
      {5, "Round Rectangle"},
      {14, "5-Point Star"},
      {21, "Arrow Left and Right"},
      {44, "Left Speech Bubble In"},
      {47, "Right Speech Bubble Out"},
      {48, "Left Caption Bubble In"},
      {51, "Right Caption Bubble Out"},
      {52, "Left Thought Bubble"},
      {76, "Cog 2"},
      {86, "Custom Radiance 2"},
      {90, "Hand Pointing Left"},
      {96, "Shopping Tag Left"},
      {99, "Shopping Tag Down"},
      {113, "Dinosaur"},
      {120, "Magnifying Glass"},
      {123, "Pan"},
  };
  for (const auto& [v, name] : sample) EXPECT_EQ(ShapeDisplayName(static_cast<TIEShape>(v)), name) << v;
  std::set<std::string> names;
  for (int s = 0; s < kShapeCount; ++s) {
    const std::string n = ShapeDisplayName(static_cast<TIEShape>(s));
    EXPECT_FALSE(n.empty()) << s;
    names.insert(n);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kShapeCount));
  EXPECT_EQ(ShapeDisplayName(static_cast<TIEShape>(124)), "");
  EXPECT_EQ(ShapeDisplayName(static_cast<TIEShape>(200)), "");
  EXPECT_EQ(static_cast<int>(iesPan), 123);
  EXPECT_EQ(static_cast<int>(iesTag2Left), 96);
  EXPECT_EQ(static_cast<int>(iesFlag), 112);
}

TEST(ShapeCatalogue, PreferredAspectRatios) {
  std::vector<double> expected(kShapeCount, 0.0);
  auto set = [&](std::initializer_list<int> shapes, double r) {
    for (int s : shapes) expected[s] = r;
  };
  auto range = [&](int a, int b, double r) {
    for (int s = a; s <= b; ++s) expected[s] = r;
  };
  set({67}, 0.375);
  set({66, 116}, 0.45);
  set({1, 43, 98, 99, 100, 101}, 0.5);
  set({63, 64}, 2.0 / 3.0);
  set({112}, 0.8);
  range(120, 123, 0.85);
  set({114}, 0.9);
  set({117}, 20.0 / 21.0);
  set({2, 3, 39, 40, 55, 61, 62, 68, 69, 73, 113, 115, 118, 119}, 1);
  range(9, 16, 1), range(23, 26, 1), range(31, 36, 1), range(75, 86, 1), range(104, 111, 1);
  set({41, 74}, 1.25);
  set({88, 89}, 5.0 / 3.0);
  set({70, 71, 72, 90, 91, 96, 97, 102, 103}, 2);
  for (int s = 0; s < kShapeCount; ++s)
    EXPECT_DOUBLE_EQ(PreferredShapeAspectRatio(static_cast<TIEShape>(s)), expected[s]) << s;
  EXPECT_EQ(PreferredShapeAspectRatio(static_cast<TIEShape>(124)), 0);
  for (int s = 0; s < kShapeCount; ++s) EXPECT_EQ(IsLineArtShape(static_cast<TIEShape>(s)), s >= 116 && s <= 122) << s;
}

TEST(ShapeOutline, SegmentCountRule) {
  EXPECT_EQ(ShapeArcSegments(2, 360, 4), 90);
  EXPECT_EQ(ShapeArcSegments(3, 8, 4), 3);
  EXPECT_EQ(ShapeArcSegments(2, 45, 4), 11);
  EXPECT_EQ(ShapeArcSegments(2, 360, 0), 360);  // a quality below 1 never divides by zero
  EXPECT_EQ(Outline(iesEllipse).size(), 91u);
  EXPECT_EQ(Outline(iesEllipse, 1000, 1000, 0, 0, 8).size(), 46u);
}

// Point counts of the straight tables and the counted families.
TEST(ShapeOutline, PointCounts) {
  const int n90 = 90 / 4;
  const std::pair<TIEShape, size_t> cases[] = {
      {iesRectangle, 5},     {iesTriangle, 4},        {iesCorner, 4},          {iesDiamond, 5},
      {iesStar5, 11},        {iesStar6, 13},          {iesArrowUp, 7},         {iesFatArrowLeft, 7},
      {iesArrowUpDown, 10},  {iesArrowSE, 8},         {iesCross, 13},          {iesBadge, 6},
      {iesShield, 16},       {iesEnvelope, 10},       {iesTagDown, 6},         {iesChevronUp, 6},
      {iesSimpleArrowUp, 9}, {iesSimpleArrowSW, 9},   {iesNamePlate, 21},      {iesFrame, 16},
      {iesFatFrame, 16},     {iesShootingArrowNE, 31}, {iesLightningRight, 12}, {iesExplosion, 25},
      {iesPentagon, 5},      {iesOctagon, 8},         {iesHalfEllipse, 47},    {iesQuarterEllipse, 24},
      {iesRoundRect, static_cast<size_t>(4 * n90 + 5)},
  };
  for (const auto& [s, n] : cases) EXPECT_EQ(Outline(s).size(), n) << ShapeDisplayName(s);
}

TEST(ShapeOutline, ModifierDrivenCounts) {
  struct Case {
    TIEShape shape;
    int modifier;
    size_t points;
  };
  const Case cases[] = {
      {iesEllipseSegment, 0, 1 + 11 + 1},   // 45 degrees
      {iesEllipseSegment, 400, 1 + 90 + 1}, // clamped to a full turn, centre kept
      {iesEllipseSegment, -30, 1 + 2 + 1},  // counter-clockwise, two segments
      {iesEllipseSegment, -400, 1 + 2 + 1},
      {iesCustomShape, 3, 10},
      {iesCustomShape, 4, 4},
      {iesCustomShape, 60, 50},
      {iesCustomStar, 0, 20},
      {iesCustomStar, 7, 14},
      {iesCustomExplosion, 2, 25},
      {iesCustomExplosion, 9, 19},
  };
  for (const Case& c : cases) EXPECT_EQ(Outline(c.shape, 1000, 1000, c.modifier).size(), c.points) << c.modifier;
}

// Curved tables: the entry count follows from the point counts at two qualities
// (a straight entry is one point, an arc entry max(3, A div Q) points).
TEST(ShapeOutline, CurvedTableEntryCounts) {
  struct Case {
    TIEShape shape;
    int entries, angle;
  };
  const Case cases[] = {{iesBanner, 6, 180},  {iesPower, 24, 60},     {iesHandPointLeft, 19, 90},
                        {iesHandPointRight, 19, 90}, {iesFlag, 9, 180}, {iesDinosaur, 38, 60},
                        {iesPineTree, 27, 60}, {iesPalmTree, 18, 60}, {iesBalloon, 15, 90},
                        {iesGladiator, 19, 90}, {iesLink, 30, 30},    {iesEarth, 90, 180}};
  for (const Case& c : cases) {
    const double fine = static_cast<double>(Outline(c.shape, 1000, 1000, 0, 0, 4).size());
    const double coarse = static_cast<double>(Outline(c.shape, 1000, 1000, 0, 0, 1000).size());  // 3 per arc
    const double perArc = std::max(3, c.angle / 4);
    const double arcs = (fine - coarse) / (perArc - 3);
    const double straight = coarse - 3 * arcs;
    EXPECT_DOUBLE_EQ(arcs, std::round(arcs)) << ShapeDisplayName(c.shape);
    EXPECT_EQ(arcs + straight, c.entries) << ShapeDisplayName(c.shape);
    EXPECT_GT(arcs, 0) << ShapeDisplayName(c.shape);
  }
}

TEST(ShapeOutline, MarkersWhereTheyBelong) {
  // Balloon: ball, close marker, knot, close marker, open string.
  auto balloon = Outline(iesBalloon);
  auto m = MarkerPositions(balloon);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_TRUE(IsCloseMarker(balloon[m[0]]) && IsCloseMarker(balloon[m[1]]));
  EXPECT_EQ(m[1] - m[0], 4u);  // three knot points in between
  EXPECT_LT(m[1], balloon.size() - 2);

  // Link: two links, each ended by a close marker.
  auto link = Outline(iesLink);
  m = MarkerPositions(link);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1], link.size() - 1);
  EXPECT_EQ(m[0] + 1, link.size() - m[0] - 1);  // both links alike

  // Magnifier family: lens ended by a close marker, signs after one.
  auto glass = Outline(iesMagnifyingGlass);
  m = MarkerPositions(glass);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0], glass.size() - 1);
  auto zoomIn = Outline(iesZoomIn);
  m = MarkerPositions(zoomIn);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(zoomIn.size() - m[0] - 1, 13u);
  auto zoomOut = Outline(iesZoomOut);
  m = MarkerPositions(zoomOut);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(zoomOut.size() - m[0] - 1, 5u);
  EXPECT_EQ(m[0], MarkerPositions(zoomIn)[0]);
  EXPECT_TRUE(MarkerPositions(Outline(iesPan)).empty());
  EXPECT_EQ(Outline(iesPan).size(), m[0]);

  // Geometric families have no markers; only the close marker is ever used.
  for (int s = 0; s < kShapeCount; ++s) {
    const auto pts = Outline(static_cast<TIEShape>(s));
    EXPECT_EQ(CountIf(pts, IsBreakMarker), 0) << s;
    const bool drawnWithParts = s == iesFemale || s == iesMale || s == iesPower || s == iesHandPointLeft ||
                                s == iesHandPointRight || s >= iesBalloon;
    if (!drawnWithParts) {
      EXPECT_EQ(CountIf(pts, IsCloseMarker), 0) << s;
    }
  }
}

TEST(ShapeOutline, OrientationVariants) {
  auto tip = [](const std::vector<TDPoint>& pts) { return pts[3]; };  // (0.5, 0) of the arrow table
  EXPECT_EQ(tip(Outline(iesArrowUp)).Y, 0);
  EXPECT_NEAR(tip(Outline(iesArrowUp)).X, 499.5, 1e-9);
  EXPECT_EQ(tip(Outline(iesArrowDown)).Y, 999);
  EXPECT_EQ(tip(Outline(iesArrowLeft)).X, 0);
  EXPECT_EQ(tip(Outline(iesArrowRight)).X, 999);
  // Angle 90 sets FlipY and Swap; a variant's own flag is inverted by it.
  EXPECT_EQ(Outline(iesArrowLeft, 1000, 1000, 0, 90), Outline(iesArrowDown));
  EXPECT_EQ(Outline(iesArrowUp, 1000, 1000, 0, 180), Outline(iesArrowUp, 1000, 1000, 0, -180));
  EXPECT_EQ(Outline(iesArrowUp, 1000, 1000, 0, 450), Outline(iesArrowUp, 1000, 1000, 0, 90));
  const auto tri = Outline(iesTriangle, 1000, 1000, 0, 90);  // apex turned to the right
  EXPECT_EQ(tri[0].X, 999);
  EXPECT_NEAR(tri[0].Y, 499.5, 1e-9);
  // Diagonal arrows: head corner (0,0) of NW moves to the matching corner.
  EXPECT_EQ(Outline(iesArrowNE)[0].X, 999);
  EXPECT_EQ(Outline(iesArrowSW)[0].Y, 999);
  const auto se = Outline(iesArrowSE)[0];
  EXPECT_TRUE(se.X == 999 && se.Y == 999);
  // Right-hand variants mirror the left-hand ones.
  const std::pair<TIEShape, TIEShape> mirrors[] = {{iesSpeechBubbleLeftInShort, iesSpeechBubbleRightInShort},
                                                   {iesSpeechBubbleLeftOutLong, iesSpeechBubbleRightOutLong},
                                                   {iesThoughtBubbleLeft, iesThoughtBubbleRight},
                                                   {iesPinLeft, iesPinRight},
                                                   {iesLightningLeft, iesLightningRight},
                                                   {iesHandPointRight, iesHandPointLeft},
                                                   {iesTag2Left, iesTag2Right}};
  for (const auto& [a, b] : mirrors) {
    const auto pa = Outline(a), pb = Outline(b);
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
      if (IsMarker(pa[i])) continue;
      ASSERT_NEAR(pa[i].X, 999 - pb[i].X, 1e-6) << ShapeDisplayName(a) << " " << i;
      ASSERT_NEAR(pa[i].Y, pb[i].Y, 1e-6);
    }
  }
  // Marker is the rain drop upside down; Smile is the moon with axes exchanged.
  const auto drop = Outline(iesRainDrop), marker = Outline(iesMarker);
  EXPECT_EQ(drop.back().Y, 0);
  EXPECT_EQ(marker.back().Y, 999);
  const auto moon = Outline(iesMoon), smile = Outline(iesSmile);
  for (size_t i = 0; i < moon.size(); ++i) {
    ASSERT_NEAR(moon[i].X, smile[i].Y, 1e-6);
    ASSERT_NEAR(moon[i].Y, smile[i].X, 1e-6);
  }
  // Shooting arrows: the head sits in the named corner.
  EXPECT_EQ(Outline(iesShootingArrowNW)[0], (TDPoint{0, 0}));
  EXPECT_EQ(Outline(iesShootingArrowSE)[0], (TDPoint{999, 999}));
  // Lightning ends at the bottom-left corner, starting along the top.
  const auto bolt = Outline(iesLightningLeft);
  EXPECT_EQ(bolt[6], (TDPoint{0, 999}));
  EXPECT_EQ(bolt[1], (TDPoint{999, 0}));
}

TEST(ShapeOutline, LightningIsSquaredInAWideBox) {
  const auto pts = Outline(iesLightningLeft, 200, 100);
  const Box b = Bounds(pts);
  EXPECT_EQ(b.minX, 50);
  EXPECT_EQ(b.maxX, 149);
  EXPECT_EQ(b.maxY, 99);
  EXPECT_EQ(Bounds(Outline(iesLightningLeft, 100, 200)).maxX, 99);  // tall boxes stay as they are
}

TEST(ShapeOutline, NamePlateNotchesKeepTheirSize) {
  for (int w : {200, 400, 1000}) {
    const auto pts = Outline(iesNamePlate, w, 100);
    EXPECT_NEAR(pts[1].X, 0.24 * 99, 1e-9) << w;          // first notch from the left edge
    EXPECT_NEAR(pts[4].X, (w - 1) - 0.24 * 99, 1e-9) << w;  // and from the right edge
    EXPECT_NEAR(pts[2].Y, 0.12 * 99, 1e-9) << w;
  }
  const auto tall = Outline(iesNamePlate, 100, 400);
  EXPECT_NEAR(tall[1].X, 0.24 * 99, 1e-9);
  EXPECT_NEAR(tall[2].Y, 0.12 * 99, 1e-9);
  EXPECT_NEAR(tall[6].Y, 0.24 * 99, 1e-9);
}

TEST(ShapeOutline, RoundPartsStayRound) {
  // Round rectangle in a 2:1 box: corner width in pixels equals corner height.
  const auto rr = Outline(iesRoundRect, 401, 201);
  const double cornerW = rr[0].X;               // (cw/2, 0)
  const double cornerH = 200 - rr[2 + 22].Y;    // (1, 1 - ch/2)
  // The ratio handed in is that of the unreduced box, so allow its 1/400 difference.
  EXPECT_NEAR(cornerW, 10, 0.05);
  EXPECT_NEAR(cornerH, 10, 0.05);
  // Frames: the border is 1/16 of the smaller side on both axes.
  const auto frame = Outline(iesFrame, 801, 401);
  EXPECT_NEAR(frame[2].X, 800 - 25, 0.05);
  EXPECT_NEAR(frame[2].Y, 25, 0.05);
  // Circular frame: inner ring 1/8 of the side inside the outer one.
  const auto ring = Outline(iesCircularFrame, 801, 801);
  double minR = 1e9;
  for (const auto& p : ring) minR = std::min(minR, std::hypot(p.X - 400, p.Y - 400));
  EXPECT_NEAR(minR, 400 - 100, 1e-6);
}

TEST(ShapeOutline, HalfEllipseKeepsItsStraightSideLeft) {
  const auto pts = Outline(iesHalfEllipse, 500, 300);
  int onLeft = 0;
  for (const auto& p : pts) onLeft += std::fabs(p.X) < 1e-9;
  EXPECT_GE(onLeft, 3);  // top, bottom, centre
  EXPECT_EQ(pts.back(), (TDPoint{0, 149.5}));
}

TEST(ShapeOutline, RadialTeeth) {
  // Symmetric rings fit uniformly: the tooth corners are the points farthest out.
  auto teeth = [](TIEShape s, int modifier) {
    const auto pts = Outline(s, 1001, 1001, modifier);
    double maxR = 0;
    for (const auto& p : pts) maxR = std::max(maxR, std::hypot(p.X - 500, p.Y - 500));
    int outer = 0;
    for (const auto& p : pts) outer += std::hypot(p.X - 500, p.Y - 500) > 0.97 * maxR;
    return outer / 2;  // two corners per tooth
  };
  EXPECT_EQ(teeth(iesCog, 0), 8);
  EXPECT_EQ(teeth(iesCustomCog, 7), 8);
  EXPECT_EQ(teeth(iesCustomCog, 13), 15);
  EXPECT_EQ(teeth(iesCustomCog, 0), 12);
  EXPECT_EQ(teeth(iesCustomCog, 31), 12);
  EXPECT_EQ(teeth(iesSun, 0), 12);  // every second ray is shorter
  // Plain rings: per tooth two corner points, then a gap arc and a corner.
  struct Case {
    TIEShape shape;
    int modifier, teeth, gapSegments;
  };
  const Case cases[] = {{iesCustomCog, 3, 3, 15},  {iesCustomCog, 8, 8, 5}, {iesCustomCog, 12, 12, 3},
                        {iesCandy, 0, 2, 35},      {iesSun, 0, 24, 2},      {iesBrooch, 0, 2, 35},
                        {iesAsterisk, 0, 8, 2},    {iesCustomAsterisk, 5, 5, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(Outline(c.shape, 1000, 1000, c.modifier).size(), static_cast<size_t>(c.teeth * (3 + c.gapSegments)))
        << ShapeDisplayName(c.shape) << " " << c.modifier;
  // Rounded rings: each tooth ends in a half-circle tip (the first tooth starts
  // with its corner point instead; the closing tip joins back to it).
  EXPECT_EQ(Outline(iesClover).size(), static_cast<size_t>(4 * (3 + 1 + 45) + 1));
  // Asterisk arms alternate between the two outer radii.
  const auto ast = Outline(iesAsterisk, 1001, 1001);
  std::set<long> radii;
  for (const auto& p : ast) {
    const double r = std::hypot(p.X - 500, p.Y - 500);
    if (r > 100) radii.insert(std::lround(r));
  }
  EXPECT_GE(radii.size(), 2u);
}

TEST(ShapeOutline, ArcPrimitives) {
  std::vector<TDPoint> pts = {{0.5, 0}};
  AppendEllipseArc(pts, 4, 1, 1, -90, 90);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_NEAR(pts.back().X, 1, 1e-12);
  EXPECT_NEAR(pts.back().Y, 0.5, 1e-12);
  EXPECT_NEAR(pts[2].X, 0.5 + 0.5 * std::cos(M_PI / 4), 1e-12);  // clockwise from the top

  std::vector<TDPoint> half = {{0, 0}};
  AppendBulgeArc(half, 2, {1, 0}, 1);  // positive: turns counter-clockwise, through the bottom
  ASSERT_EQ(half.size(), 3u);
  EXPECT_NEAR(half[1].X, 0.5, 1e-3);
  EXPECT_NEAR(half[1].Y, 0.5, 1e-3);
  EXPECT_NEAR(half[2].X, 1, 1e-3);

  std::vector<TDPoint> up = {{0, 0}};
  AppendBulgeArc(up, 2, {1, 0}, -1);
  EXPECT_NEAR(up[1].Y, -0.5, 1e-3);

  std::vector<TDPoint> none = {{0, 0}};
  AppendBulgeArc(none, 8, {1, 0}, 0);
  EXPECT_EQ(none.size(), 1u);

  // Beyond 1 the arc is more than a half circle, below 1 less.
  auto depth = [](double b) {
    std::vector<TDPoint> p = {{0, 0}};
    AppendBulgeArc(p, 64, {1, 0}, b);
    double d = 0;
    for (const auto& q : p) d = std::max(d, q.Y);
    return d;
  };
  EXPECT_GT(depth(2), 0.6);
  EXPECT_LT(depth(0.5), 0.45);
  EXPECT_GT(depth(0.5), 0.05);
}

TEST(ShapeOutline, IntoPointList) {
  TIEDPointsList list;
  list.AddPoint(1, 2);
  int32_t count = -1;
  BuildShapeOutline(list, count, iesBalloon, 1, 0, false, 0, 1000, 450, 0, 0);
  const auto pts = BuildShapeOutlinePoints(iesBalloon, 1, 0, false, 0, 1000, 450, 0, 0);
  ASSERT_EQ(count, static_cast<int32_t>(pts.size()));
  ASSERT_EQ(list.PointCount(), count);
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(list.GetPoint(i), pts[static_cast<size_t>(i)]);
  EXPECT_THROW(BuildShapeOutline(list, count, static_cast<TIEShape>(130), 1, 0, false, 0, 10, 10, 0, 0), EIEException);
}

TEST(ShapeOutline, AspectArgument) {
  // 1 and a meaningless ratio both mean the box's own proportions.
  const auto own = BuildShapeOutlinePoints(iesRoundRect, 401.0 / 201.0, 0, false, 0, 201, 401, 0, 0);
  EXPECT_EQ(BuildShapeOutlinePoints(iesRoundRect, 1, 0, false, 0, 201, 401, 0, 0), own);
  EXPECT_EQ(BuildShapeOutlinePoints(iesRoundRect, 0, 0, false, 0, 201, 401, 0, 0), own);
  // Another ratio changes the corners.
  EXPECT_NE(BuildShapeOutlinePoints(iesRoundRect, 0.5, 0, false, 0, 201, 401, 0, 0), own);
}

}  // namespace
}  // namespace zz
