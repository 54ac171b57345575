// Geometric families of the shape catalogue: point tables, ellipses, polygons
// and stars, bubbles, frames and the small curved drawings built from arcs.
#include <algorithm>
#include <cmath>
#include <vector>

#include "document/ie_math.h"
#include "layers/shape_outlines_p.h"

namespace zz::shape_detail {

namespace {

using Pts = std::vector<TDPoint>;

// The first point is repeated at the end. Zoom Out reuses this table as its minus sign, an open
// stroked sub-path that would lack one side without the repeat, and Magnifier counts on exactly 5
// points.
const Pts kRectangle = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
const Pts kTriangle = {{0.5, 0}, {1, 1}, {0, 1}, {0.5, 0}};
const Pts kCorner = {{0, 0}, {1, 0}, {0, 1}, {0, 0}};
const Pts kDiamond = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}, {0.5, 0}};
const Pts kStar5 = {{0.5, 0},     {0.62, 0.38}, {1, 0.38},    {0.7, 0.62},  {0.81, 1},  {0.5, 0.77},
                    {0.19, 1},    {0.31, 0.62}, {0, 0.38},    {0.39, 0.38}, {0.5, 0}};
const Pts kStar6 = {{0.5, 0},     {0.625, 0.25}, {0.9, 0.25},   {0.75, 0.5}, {0.9, 0.75},
                    {0.625, 0.75}, {0.5, 1},      {0.375, 0.75}, {0.1, 0.75}, {0.25, 0.5},
                    {0.1, 0.25},  {0.375, 0.25}, {0.5, 0}};
// Points up, with the tip at (0.5, 0); ToggleLRUD derives the other directions. The first point is
// not repeated, so the base of the shaft is the edge from the last point back to the first.
const Pts kArrow = {{0.33, 1}, {0.33, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.67, 0.4}, {0.67, 1}};
const Pts kFatArrow = {{0.16, 1}, {0.16, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.84, 0.4}, {0.84, 1}};
const Pts kDoubleArrow = {{0.5, 0}, {0, 0.3},   {0.33, 0.3}, {0.33, 0.7},  {0, 0.7},
                          {0.5, 1}, {1, 0.7}, {0.67, 0.7}, {0.67, 0.3}, {1, 0.3}};
const Pts kDiagonalArrow = {{0, 0}, {0.4, 0}, {0.3, 0.1}, {1, 0.8}, {0.8, 1}, {0.1, 0.3}, {0, 0.4}, {0, 0}};
// Also the plus sign of Zoom In, so it must stay closed and keep its 13 points, which Magnifier
// adds to its count as a plain number.
const Pts kCross = {{0.33, 0}, {0.67, 0},    {0.67, 0.33}, {1, 0.33},    {1, 0.67}, {0.67, 0.67}, {0.67, 1},
                    {0.33, 1}, {0.33, 0.67}, {0, 0.67},    {0, 0.33}, {0.33, 0.33}, {0.33, 0}};
const Pts kBadge = {{0.25, 0}, {0.75, 0}, {1, 0.25}, {0.5, 1}, {0, 0.25}, {0.25, 0}};
const Pts kShield = {{0, 0},     {0.25, 0.125}, {0.5, 0},  {0.75, 0.125}, {1, 0},   {0.875, 0.25},
                     {1, 0.5},   {0.875, 0.75}, {1, 1},    {0.75, 0.875}, {0.5, 1}, {0.25, 0.875},
                     {0, 1},     {0.125, 0.75}, {0, 0.5},  {0.125, 0.25}};
// After the rectangle the flap is run to the right and then back 0.005 lower, so the V is a thin
// strip with an area of its own instead of a line.
const Pts kEnvelope = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {0.5, 0.6}, {1, 0}, {1, 0.005}, {0.5, 0.605}, {0, 0.005}};
const Pts kTag = {{0.5, 0}, {1, 0.2}, {1, 1}, {0, 1}, {0, 0.2}, {0.5, 0}};
const Pts kChevron = {{0.5, 0}, {1, 0.77617}, {0.900115, 1}, {0.5, 0.402091}, {0.099885, 1}, {0, 0.77617}};
const Pts kSimpleArrow = {{0.5, 0},      {1, 0.5},  {0.787836, 0.712164}, {0.65, 0.5742},       {0.65, 1},
                          {0.35, 1},     {0.35, 0.5742}, {0.212164, 0.712164}, {0, 0.5}};
const Pts kSimpleDiagonal = {{0, 0},   {1, 0},   {1, 0.3},  {0.512164, 0.3}, {1, 0.787836},
                             {0.787836, 1}, {0.3, 0.512164}, {0.3, 1}, {0, 1}};
// Unlike the other tables this one holds negative coordinates, which set the notch measures apart
// from plain fractions of the box. PointTable copies them unchanged, so their sign has to survive
// until the points are placed.
const Pts kNamePlate = {{0, 0},       {-0.24, 0},     {-0.24, -0.12}, {-0.76, -0.12}, {-0.76, 0},  {1, 0},
                        {1, -0.24},   {-0.88, -0.24}, {-0.88, -0.76}, {1, -0.76},     {1, 1},      {-0.76, 1},
                        {-0.76, -0.88}, {-0.24, -0.88}, {-0.24, 1},   {0, 1},         {0, -0.76},  {-0.12, -0.76},
                        {-0.12, -0.24}, {0, -0.24},   {0, 0}};

// Irregularity of the custom explosion's spikes. Radiate cycles through the table with i % 30, so
// a change of its length must be made there too.
const double kExplosionT[30] = {0.82, 0.74, 0.62, 0.99, 0.52, 0.43, 0.99, 0.46, 0.98, 0.7,
                                0.56, 0.76, 0.95, 0.59, 0.35, 0.98, 0.84, 0.44, 0.72, 0.79,
                                0.17, 0.96, 0.07, 0.84, 0.35, 0.58, 0.39, 0.55, 0.27, 0.62};

// The points are copied in directly and the expected count comes from the table itself, so a table
// can grow without a second number to adjust.
void PointTable(TOutlineBuilder& b, const Pts& t) {
  b.Expect(static_cast<int64_t>(t.size()));
  b.P.insert(b.P.end(), t.begin(), t.end());
}

// Up as listed; Down FlipY; Left Swap; Right FlipY and Swap (the arrows, tags,
// chevrons and simple arrows share this order: Left, Right, Up, Down).
void ToggleLRUD(TOutlineBuilder& b, int variant) {
  // The flags are toggled, not set, so an orientation already held by the builder is combined with
  // this one and not lost.
  switch (variant) {
    case 0: b.Swap = !b.Swap; break;
    case 1: b.FlipY = !b.FlipY; b.Swap = !b.Swap; break;
    case 3: b.FlipY = !b.FlipY; break;
    default: break;
  }
}

// NW as listed, NE FlipX, SW FlipY, SE both.
void ToggleDiagonal(TOutlineBuilder& b, int variant) {
  if (variant == 1 || variant == 3) b.FlipX = !b.FlipX;
  if (variant == 2 || variant == 3) b.FlipY = !b.FlipY;
}

// Starts at the top and sweeps clockwise, hence -s. All but the full ellipse end at the centre,
// which makes them slices. The modifier matters only for the segment: 0 means 45 degrees, other
// values are limited to a full turn, and a negative one runs counter-clockwise in two segments.
void Ellipses(TIEShape shape, int32_t modifier, TOutlineBuilder& b) {
  int32_t s = 360;
  if (shape == iesHalfEllipse) s = 180;
  if (shape == iesQuarterEllipse) s = 90;
  if (shape == iesEllipseSegment) s = modifier == 0 ? 45 : std::clamp(modifier, -360, 360);
  const int32_t n = s < 0 ? 2 : b.Seg(2, s);
  const bool centre = shape != iesEllipse;
  // Start point, arc points and the optional centre: a quarter with n = 22 has 1 + 22 + 1 = 24
  // points. Here and in the other generators the count must match what is appended afterwards.
  b.Expect(1 + n + (centre ? 1 : 0));
  b.Pt(0.5, 0);
  b.Arc(n, 1, 1, -s, 90);
  if (centre) b.Pt(0.5, 0.5);
}

void RoundRect(TOutlineBuilder& b) {
  // cw and ch are full corner diameters, so the straight edges stop half of that from each corner.
  // The separate factors allow the two to differ in an oblong box.
  const double cw = b.XFactor / 10, ch = b.YFactor / 10;
  const int32_t n = std::max(1, Div(90, b.Q));
  b.Expect(4 * n + 5);
  b.Pt(cw / 2, 0);
  b.Pt(1 - cw / 2, 0);
  // Each arc continues from the point before it, which must lie at the arc's start angle. Going
  // clockwise, the corners start at 90, 0, -90 and -180 degrees, and the last one ends on the
  // first point.
  b.Arc(n, cw, ch, -90, 90);
  b.Pt(1, 1 - ch / 2);
  b.Arc(n, cw, ch, -90, 0);
  b.Pt(cw / 2, 1);
  b.Arc(n, cw, ch, -90, -90);
  b.Pt(0, ch / 2);
  b.Arc(n, cw, ch, -90, -180);
}

// Limits a custom number of corners or spikes to 4 to 50. Anything up to 3, including the default
// modifier 0 and negative values, selects the shape's fallback.
int32_t RingCount(int32_t n, int32_t fallback) {
  if (n <= 3) return fallback;
  return std::min(n, 50);
}

void Radiate(TOutlineBuilder& b, TIEShape shape, int32_t modifier) {
  const double rx = 0.5, ry = 0.5;
  // Places a point at an angle and a fraction k of the radius. The sine is subtracted because y
  // grows downwards, so 90 degrees is the top of the box.
  auto at = [&](double deg, double k) { b.Pt(0.5 + rx * k * std::cos(IEDegToRad(deg)), 0.5 - ry * k * std::sin(IEDegToRad(deg))); };
  if (shape >= iesPentagon && shape <= iesCustomShape) {
    // Relies on pentagon to octagon being consecutive in the enum: the heptagon is 2 after the
    // pentagon and gets 5 + 2 = 7 corners.
    const int32_t n = shape == iesCustomShape ? RingCount(modifier, 10) : 5 + (shape - iesPentagon);
    b.Expect(n);
    for (int32_t i = 0; i < n; ++i) at(90 + i * 360.0 / n, 1);
  } else if (shape == iesCustomStar) {
    const int32_t n = RingCount(modifier, 10);
    b.Expect(2 * n);
    // Even steps are the inner corners at half radius, odd steps the tips. Starting from an inner
    // corner at the bottom puts a tip at the top when n is odd, as step n is then 270 + 180
    // degrees.
    for (int32_t i = 0; i < 2 * n; ++i) at(270 + i * 180.0 / n, i % 2 == 0 ? 0.5 : 1);
  } else {  // custom explosion
    const int32_t n = RingCount(modifier, 12);
    b.Expect(2 * n + 1);
    // Runs one step further than the star, so that the last point falls on the first, both being
    // inner corners.
    for (int32_t i = 0; i <= 2 * n; ++i) {
      const double t = kExplosionT[i % 30];
      // Long and short spikes alternate: step 1 uses 0.74 and reaches 0.85 - 0.074 = 0.776 of the
      // radius, step 3 uses 0.99 and reaches 1 - 0.0495 = 0.9505.
      const double k = i % 2 == 0 ? 0.5 : (i % 4 == 1 ? 0.85 - t / 10 : 1 - t / 20);
      at(270 + i * 180.0 / n, k);
    }
  }
}

void SpeechBubble(TIEShape shape, TOutlineBuilder& b) {
  // The variant is read from the enum order: the upper half is long, odd is outward, and the
  // second pair of each half is mirrored to the right. RightInLong is 6, so long, inward and
  // mirrored.
  const int idx = shape - iesSpeechBubbleLeftInShort;  // 0..7
  const bool lng = idx >= 4;
  const bool inward = idx % 2 == 0;
  if ((idx % 4) >= 2) b.FlipX = !b.FlipX;
  const double cw = lng ? b.XFactor * 0.1 : 0.6;
  const double ch = lng ? b.YFactor * 0.1 : b.YFactor * 0.6;
  const double h = lng ? 0.5 : 0.6;
  // Keeps the tail's base off the rounded corner. A short bubble has cw / 2 = 0.3, so the base
  // runs from 0.3 to 0.42; the two points at its left end then coincide, but both still count.
  const double f = std::max(cw / 2, 0.18);
  const int32_t n = std::max(1, Div(90, b.Q));
  b.Expect(4 * n + 8);
  b.Pt(cw / 2, 0);
  b.Pt(1 - cw / 2, 0);
  b.Arc(n, cw, ch, -90, 90);
  b.Pt(1, h - ch / 2);
  b.Arc(n, cw, ch, -90, 0);
  b.Pt(f + 0.12, h);
  if (inward)
    b.Pt(0.45, 1);
  else
    b.Pt(0.08, 1);
  b.Pt(f, h);
  b.Pt(cw / 2, h);
  b.Arc(n, cw, ch, -90, -90);
  b.Pt(0, ch / 2);
  b.Arc(n, cw, ch, -90, -180);
}

void SquareFrame(TOutlineBuilder& b, double k) {
  const double bx = b.XFactor * k, by = b.YFactor * k;
  // Outer and inner edges alternate, and each corner diagonal is run twice, the one at the top
  // left by the closing edge. With alternate filling the diagonals cancel out and the middle stays
  // open, so the order of the points matters.
  PointTable(b, {{0, 0}, {1, 0}, {1 - bx, by}, {1 - bx, 1 - by}, {1, 1}, {0, 1}, {bx, 1 - by}, {bx, by},
                 {0, 0}, {0, 1}, {bx, 1 - by}, {1 - bx, 1 - by}, {1, 1}, {1, 0}, {1 - bx, by}, {bx, by}});
}

// Outer and inner quarters alternate; every radial connector is run twice, so
// the alternate fill cancels it and only the ring stays filled.
void CircularFrame(TOutlineBuilder& b) {
  const double bx = b.XFactor / 8, by = b.YFactor / 8;
  // The inner ellipse loses the ring's thickness on both sides, hence twice bx and by.
  const double iw = 1 - 2 * bx, ih = 1 - 2 * by;
  const int32_t n = std::max(3, std::max(1, Div(90, b.Q)));
  b.Expect(8 * n + 8);
  b.Pt(0.5, 0);
  b.Arc(n, 1, 1, -90, 90);    // outer top -> right
  b.Pt(1 - bx, 0.5);
  b.Arc(n, iw, ih, -90, 0);   // inner right -> bottom
  b.Pt(0.5, 1);
  b.Arc(n, 1, 1, -90, -90);   // outer bottom -> left
  b.Pt(bx, 0.5);
  b.Arc(n, iw, ih, -90, 180); // inner left -> top
  b.Pt(0.5, 0);
  b.Arc(n, 1, 1, 90, 90);     // outer top -> left
  b.Pt(bx, 0.5);
  b.Arc(n, iw, ih, 90, 180);  // inner left -> bottom
  b.Pt(0.5, 1);
  b.Arc(n, 1, 1, 90, 270);    // outer bottom -> right
  b.Pt(1 - bx, 0.5);
  // Ends at the inner top; the closing edge to the first point is the second run of the top
  // connector.
  b.Arc(n, iw, ih, 90, 0);    // inner right -> top
}

void Hearts(TIEShape shape, TOutlineBuilder& b) {
  const int32_t n = b.Seg(2, 180);
  if (shape == iesHeart) {
    b.Expect(2 + 2 * n);
    b.Pt(0.1, 0.5);
    b.Bulge(n, 0.5, 0.2, -1);
    b.Bulge(n, 0.9, 0.5, -1);
    b.Pt(0.5, 1);
  } else {
    // Both hearts form one outline: the lobes of the left heart, then the right heart with its
    // tip, and back to the left heart's tip at (0.275, 0.625). Five single points and four arcs
    // make 5 + 4 * n.
    b.Expect(5 + 4 * n);
    b.Pt(0.05, 0.25);
    b.Bulge(n, 0.275, 0.125, -1);
    b.Bulge(n, 0.5, 0.25, -1);
    b.Pt(0.495, 0.26);
    b.Bulge(n, 0.625, 0.325, -2);
    b.Bulge(n, 0.85, 0.45, -1);
    b.Pt(0.625, 0.825);
    b.Pt(0.402, 0.434);
    b.Pt(0.275, 0.625);
  }
}

void Clouds(TIEShape shape, TOutlineBuilder& b) {
  const int32_t n = b.Seg(1, 180);
  const bool thought = shape != iesCloud;
  if (shape == iesThoughtBubbleRight) b.FlipX = !b.FlipX;
  // Counted in units of n: the cloud has 8 bulges. The thought bubble has 13 and one arc of 2 * n,
  // which makes 15.
  b.Expect(1 + (thought ? 15 : 8) * n);
  b.Pt(0.17, 0.4);
  b.Bulge(n, 0.35, 0.16, -1);
  b.Bulge(n, 0.63, 0.13, -1.6);
  b.Bulge(n, 0.91, 0.25, -1.4);
  b.Bulge(n, 0.94, 0.6, -1);
  b.Bulge(n, 0.65, 0.74, -1.5);
  b.Bulge(n, 0.36, 0.72, -1.5);
  if (thought) {
    b.Bulge(n, 0.3, 0.75, -3);
    b.Bulge(n, 0.24, 0.82, -2);
    b.Bulge(n, 0.19, 0.91, -1.7);
    // The small bubble at the end of the tail. It sweeps only 300 degrees, which leaves an opening
    // where the way down and the way back up join it.
    b.Arc(2 * n, 0.075 * b.XFactor, 0.075 * b.YFactor, -300, 30);
    b.Bulge(n, 0.19, 0.8, -2);
    b.Bulge(n, 0.23, 0.69, -2);
    b.Bulge(n, 0.22, 0.62, -3);
  } else {
    b.Bulge(n, 0.22, 0.62, -1);
  }
  b.Bulge(n, 0.17, 0.4, -1);
}

void Crescent(TIEShape shape, TOutlineBuilder& b) {
  // The smile is the moon with its axes exchanged.
  if (shape == iesSmile) b.Swap = !b.Swap;
  const int32_t n = b.Seg(2, 180);
  b.Expect(1 + 2 * n);
  b.Pt(0.5, 0);
  b.Arc(n, 1, 1, -180, 90);
  // Returns from the bottom to the starting point along an ellipse of half the width, bulging the
  // same way. The crescent is therefore 1 - 0.75 = 0.25 wide at its middle.
  b.Arc(n, 0.5, 1, 180, -90);
}

void Rainbow(TOutlineBuilder& b) {
  const int32_t n = b.Seg(2, 180);
  b.Expect(2 + 2 * n);
  b.Pt(0, 1);
  b.Arc(n, 1, 1, -180, 180);
  b.Pt(0.75, 1);
  // The inner arch runs back from right to left around the same centre (0.5, 1), and the closing
  // edge forms the left foot. The drawing reaches up only to y = 0.5.
  b.Arc(n, 0.5, 0.5, 180, 0);
}

void Pin(TIEShape shape, TOutlineBuilder& b) {
  if (shape == iesPinRight) b.FlipX = !b.FlipX;
  const int32_t n = b.Seg(3, 360);
  b.Expect(2 + n);
  b.Pt(0.4, 0.6);
  // The circle stops 5 degrees short of a full turn; the gap from 217.5 to 222.5 degrees faces the
  // lower left, where the lines to the tip at (0, 1) leave.
  b.Arc(n, 0.6, 0.6, 355, 222.5);
  b.Pt(0, 1);
}

void Drop(TIEShape shape, TOutlineBuilder& b) {
  if (shape == iesMarker) b.FlipY = !b.FlipY;
  const int32_t n = b.Seg(3, 180);
  b.Expect(2 + n);
  b.Pt(0.15, 0.4);
  // Runs from 140 degrees by the left, bottom and right sides to 40 degrees. The opening at the
  // top is closed by the two lines to the tip.
  b.Arc(n, 0.9, 0.6, 260, 140);
  b.Pt(0.5, 0);
}

void ShoppingTag(TIEShape shape, TOutlineBuilder& b) {
  const int v = shape - iesTag2Left;  // Left, Right, Up, Down
  if (v == 1 || v == 3) b.FlipX = !b.FlipX;
  if (v >= 2) b.Swap = !b.Swap;
  const int32_t n = b.Seg(3, 90);
  // Five single points, two corner arcs of n and the hole's 4 * n.
  b.Expect(5 + 2 * n + 4 * n);
  b.Pt(0, 0.5);
  b.Bulge(n, 0.175, 0, -3.5);
  b.Pt(1, 0);
  b.Pt(1, 1);
  b.Pt(0.175, 1);
  b.Bulge(n, 0, 0.5, -3.5);
  // A line leads from the left end into the tag and the hole starts there. As the hole ends almost
  // where it began, the closing edge runs back nearly along the same line.
  b.Pt(0.175, 0.5);
  b.Arc(4 * n, 0.1 * b.XFactor, 0.1 * b.YFactor, -359.5, 180);
}

// Handle and ring of the magnifier family; with Lens the glass is cut out.
void Magnifier(TIEShape shape, TOutlineBuilder& b) {
  if (shape != iesPan) b.FlipX = !b.FlipX;
  const int32_t n = b.Seg(3, 360);
  // The handle and ring take 4 single points and n arc points. The additions below must follow the
  // switch at the end, where Close counts as one point.
  int64_t count = 4 + n;
  if (shape == iesMagnifyingGlass) count += 2 + n;
  if (shape == iesZoomIn) count += 1 + 13;
  if (shape == iesZoomOut) count += 1 + 5;
  b.Expect(count);
  b.Pt(0, 0.89);
  b.Pt(0.27, 0.51);
  // The missing 30 degrees of the ring, between 215 and 245, are where the handle joins.
  b.Arc(n, 0.62, 0.62, -330, 215);
  b.Pt(0.122222, 1);
  b.Pt(0, 0.89);
  auto fitted = [&](const Pts& t, double x0, double x1, double y0, double y1) {
    // Maps a unit-square table into the given box: the cross's first point, x = 0.33, becomes
    // 0.346 + 0.33 * 0.35 = 0.4615.
    for (const auto& p : t) b.Pt(x0 + p.X * (x1 - x0), y0 + p.Y * (y1 - y0));
  };
  switch (shape) {
    case iesMagnifyingGlass:
      b.Pt(0.4124, 0.47);
      b.Arc(n, 0.35, 0.35, 360, 230);
      // Closed only after the lens, so ring and lens belong to one filled sub-path. The zoom
      // shapes close before their sign, which makes the sign the last sub-path and thus only
      // stroked.
      b.Close();
      break;
    case iesZoomIn:
      b.Close();
      fitted(kCross, 0.346, 0.696, 0.16, 0.51);
      break;
    case iesZoomOut:
      b.Close();
      fitted(kRectangle, 0.3655, 0.6855, 0.25, 0.41);
      break;
    default: break;
  }
}

void Banner(TOutlineBuilder& b) {
  // Runs along the upper edge at 0.15 from left to right and back along the lower edge at 0.85.
  // The sign changes halfway along each edge.
  const std::vector<TCurveEntry> t = {{0, 0, 0.15}, {3, 0.5, 0.15}, {-3, 1, 0.15},
                                      {0, 1, 0.85}, {3, 0.5, 0.85}, {-3, 0, 0.85}};
  b.Expect(TOutlineBuilder::TableCount(t, b.Seg(3, 180)));
  b.Table(t, 180);
}

}  // namespace

// Returns false, with the builder untouched, for a shape that is not one of these families. The
// differences passed to the toggles rely on the enum listing directions as Left, Right, Up, Down
// and NW, NE, SW, SE.
bool BuildBasicOutline(TIEShape Shape, int32_t ShapeModifier, TOutlineBuilder& b) {
  switch (Shape) {
    case iesEllipse: case iesHalfEllipse: case iesQuarterEllipse: case iesEllipseSegment:
      Ellipses(Shape, ShapeModifier, b);
      return true;
    case iesRectangle: PointTable(b, kRectangle); return true;
    case iesRoundRect: RoundRect(b); return true;
    case iesTriangle: PointTable(b, kTriangle); return true;
    case iesCorner: PointTable(b, kCorner); return true;
    case iesDiamond: PointTable(b, kDiamond); return true;
    case iesPentagon: case iesHexagon: case iesHeptagon: case iesOctagon: case iesCustomShape:
    case iesCustomStar: case iesCustomExplosion:
      Radiate(b, Shape, ShapeModifier);
      return true;
    case iesStar5: PointTable(b, kStar5); return true;
    case iesStar6: PointTable(b, kStar6); return true;
    case iesArrowLeft: case iesArrowRight: case iesArrowUp: case iesArrowDown:
      ToggleLRUD(b, Shape - iesArrowLeft);
      PointTable(b, kArrow);
      return true;
    case iesFatArrowLeft: case iesFatArrowRight: case iesFatArrowUp: case iesFatArrowDown:
      ToggleLRUD(b, Shape - iesFatArrowLeft);
      PointTable(b, kFatArrow);
      return true;
    // The table stands upright, so only the horizontal arrow exchanges the axes.
    case iesArrowLeftRight: b.Swap = !b.Swap; PointTable(b, kDoubleArrow); return true;
    case iesArrowUpDown: PointTable(b, kDoubleArrow); return true;
    case iesArrowNW: case iesArrowNE: case iesArrowSW: case iesArrowSE:
      ToggleDiagonal(b, Shape - iesArrowNW);
      PointTable(b, kDiagonalArrow);
      return true;
    case iesCross: PointTable(b, kCross); return true;
    case iesHeart: case iesDoubleHeart: Hearts(Shape, b); return true;
    case iesCloud: case iesThoughtBubbleLeft: case iesThoughtBubbleRight: Clouds(Shape, b); return true;
    case iesMoon: case iesSmile: Crescent(Shape, b); return true;
    case iesSpeechBubbleLeftInShort: case iesSpeechBubbleLeftOutShort: case iesSpeechBubbleRightInShort:
    case iesSpeechBubbleRightOutShort: case iesSpeechBubbleLeftInLong: case iesSpeechBubbleLeftOutLong:
    case iesSpeechBubbleRightInLong: case iesSpeechBubbleRightOutLong:
      SpeechBubble(Shape, b);
      return true;
    case iesShield: PointTable(b, kShield); return true;
    case iesBadge: PointTable(b, kBadge); return true;
    case iesNamePlate: PointTable(b, kNamePlate); return true;
    // The factor is the border's thickness: 1/16 for the normal frame, half of that for the narrow
    // one and double for the fat one.
    case iesFrame: SquareFrame(b, 1.0 / 16); return true;
    case iesNarrowFrame: SquareFrame(b, 1.0 / 32); return true;
    case iesFatFrame: SquareFrame(b, 1.0 / 8); return true;
    case iesCircularFrame: CircularFrame(b); return true;
    case iesPinLeft: case iesPinRight: Pin(Shape, b); return true;
    case iesMarker: case iesRainDrop: Drop(Shape, b); return true;
    case iesBanner: Banner(b); return true;
    case iesRainbow: Rainbow(b); return true;
    case iesEnvelope: PointTable(b, kEnvelope); return true;
    case iesTagLeft: case iesTagRight: case iesTagUp: case iesTagDown:
      ToggleLRUD(b, Shape - iesTagLeft);
      PointTable(b, kTag);
      return true;
    case iesTag2Left: case iesTag2Right: case iesTag2Up: case iesTag2Down: ShoppingTag(Shape, b); return true;
    case iesChevronLeft: case iesChevronRight: case iesChevronUp: case iesChevronDown:
      ToggleLRUD(b, Shape - iesChevronLeft);
      PointTable(b, kChevron);
      return true;
    case iesSimpleArrowLeft: case iesSimpleArrowRight: case iesSimpleArrowUp: case iesSimpleArrowDown:
      ToggleLRUD(b, Shape - iesSimpleArrowLeft);
      PointTable(b, kSimpleArrow);
      return true;
    case iesSimpleArrowNW: case iesSimpleArrowNE: case iesSimpleArrowSW: case iesSimpleArrowSE:
      ToggleDiagonal(b, Shape - iesSimpleArrowNW);
      PointTable(b, kSimpleDiagonal);
      return true;
    case iesMagnifyingGlass: case iesZoomIn: case iesZoomOut: case iesPan: Magnifier(Shape, b); return true;
    default: return false;
  }
}

}  // namespace zz::shape_detail
