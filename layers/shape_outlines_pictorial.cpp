// The pictorial shapes: small drawings of their subject in the unit square,
// made of point tables and curved tables (bulge arcs).
#include <cmath>
#include <vector>

#include "document/ie_math.h"
#include "layers/shape_outlines_p.h"

namespace zz::shape_detail {

namespace {

using Entries = std::vector<TCurveEntry>;

// Quarter-turn bulges, so that rings built of four arcs are true circles.
const double kQuarterCW = BulgeForSweep(-90);
const double kQuarterCCW = BulgeForSweep(90);

void Curved(TOutlineBuilder& b, const Entries& t, int32_t A) {
  b.Expect(TOutlineBuilder::TableCount(t, b.Seg(3, A)));
  b.Table(t, A);
}

// Head at (0,0), shaft along the diagonal, three feathers on each side of the tail.
void ShootingArrow(TIEShape shape, TOutlineBuilder& b) {
  const int v = shape - iesShootingArrowNW;
  if (v == 1 || v == 3) b.FlipX = !b.FlipX;
  if (v == 2 || v == 3) b.FlipY = !b.FlipY;
  // (along the diagonal, across it)
  const std::vector<TDPoint> half = {{0.30, 0.15}, {0.25, 0.09}, {0.22, 0.03}, {0.60, 0.03}, {0.68, 0.13},
                                     {0.74, 0.13}, {0.70, 0.03}, {0.78, 0.13}, {0.84, 0.13}, {0.80, 0.03},
                                     {0.88, 0.13}, {0.94, 0.13}, {0.90, 0.03}, {1.00, 0.03}};
  b.Expect(31);
  auto put = [&](double s, double w) { b.Pt(s + w, s - w); };
  put(0, 0);
  for (const auto& p : half) put(p.X, p.Y);
  put(0.95, 0);  // the nock
  for (auto it = half.rbegin(); it != half.rend(); ++it) put(it->X, -it->Y);
  put(0, 0);
}

void Lightning(TIEShape shape, TOutlineBuilder& b) {
  if (shape == iesLightningRight) b.FlipX = !b.FlipX;
  b.Expect(12);
  b.Points({{0.55, 0}, {1, 0}, {0.68, 0.32}, {0.85, 0.32}, {0.42, 0.66}, {0.58, 0.66}, {0, 1}, {0.3, 0.58},
            {0.14, 0.58}, {0.42, 0.3}, {0.28, 0.3}, {0.55, 0}});
}

void Explosion(TOutlineBuilder& b) {
  b.Expect(25);
  b.Points({{0.52, 0},    {0.6, 0.27},  {0.8, 0.08},  {0.72, 0.32}, {1, 0.25},    {0.78, 0.45}, {0.96, 0.6},
            {0.75, 0.6},  {0.9, 0.92},  {0.63, 0.72}, {0.6, 1},     {0.5, 0.75},  {0.33, 0.95}, {0.36, 0.7},
            {0.08, 0.82}, {0.27, 0.6},  {0, 0.55},    {0.25, 0.46}, {0.05, 0.28}, {0.3, 0.33},  {0.2, 0.06},
            {0.4, 0.28},  {0.42, 0.1},  {0.46, 0.25}, {0.52, 0}});
}

// Five points with a ball on each; the notches between the points are round.
void Crown(TOutlineBuilder& b) {
  const int32_t n = b.Seg(3, 180);
  b.Expect(1 + 11 * n);
  const TDPoint tips[5] = {{0.0, 0.3}, {0.25, 0.4}, {0.5, 0.2}, {0.75, 0.4}, {1.0, 0.3}};
  const double bulges[6] = {1 / 4.5, 1.25, 1.5, 1.5, 1.25, 1 / 4.5};
  b.Pt(0.16, 1);
  for (int i = 0; i < 5; ++i) {
    b.Bulge(n, tips[i].X, tips[i].Y, bulges[i]);
    const double d = i == 2 ? 0.2 : 0.1;
    b.Arc(n, d * b.XFactor, d * b.YFactor, -350, 270);
  }
  b.Bulge(n, 0.84, 1, bulges[5]);
}

// Head as its own filled sub-path, then the body; x is designed in units of
// the height and divided by the preferred width.
void Person(TIEShape shape, TOutlineBuilder& b) {
  const bool male = shape == iesMale;
  const double ar = male ? 0.375 : 0.45;
  const int32_t n = b.Seg(3, 180);
  const std::vector<TCurveEntry> body =
      male ? Entries{{0, 0.08, 0.19},   {0, 0.295, 0.19},  {-0.4, 0.355, 0.25}, {0, 0.355, 0.56},
                     {0, 0.295, 0.56},  {0, 0.295, 0.30},  {0, 0.28, 0.30},    {0, 0.28, 1.0},
                     {0, 0.1975, 1.0},  {0, 0.1975, 0.58}, {0, 0.1775, 0.58},  {0, 0.1775, 1.0},
                     {0, 0.095, 1.0},   {0, 0.095, 0.30},  {0, 0.08, 0.30},    {0, 0.08, 0.56},
                     {0, 0.02, 0.56},   {0, 0.02, 0.25},   {-0.4, 0.08, 0.19}}
           : Entries{{0, 0.14, 0.19},  {0, 0.31, 0.19},  {-0.4, 0.37, 0.25}, {0, 0.43, 0.52},  {0, 0.38, 0.54},
                     {0, 0.32, 0.32},  {0, 0.31, 0.32},  {0, 0.40, 0.72},    {0, 0.28, 0.72},  {0, 0.28, 1.0},
                     {0, 0.235, 1.0},  {0, 0.235, 0.72}, {0, 0.215, 0.72},   {0, 0.215, 1.0},  {0, 0.17, 1.0},
                     {0, 0.17, 0.72},  {0, 0.05, 0.72},  {0, 0.14, 0.32},    {0, 0.13, 0.32},  {0, 0.07, 0.54},
                     {0, 0.02, 0.52},  {0, 0.08, 0.25},  {-0.4, 0.14, 0.19}};
  b.Expect(2 + n + TOutlineBuilder::TableCount(body, n));
  const double head = 0.16;
  b.Pt(0.5, 0);
  b.Arc(n, head / ar, head, -360, 90);
  b.Close();
  for (const auto& e : body) {
    if (e.Bulge == 0)
      b.Pt(e.X / ar, e.Y);
    else
      b.Bulge(n, e.X / ar, e.Y, e.Bulge);
  }
}

// Two notes on one beam; the heads are the elliptical arcs.
void Music(TOutlineBuilder& b) {
  const int32_t n = b.Seg(3, 280);
  b.Expect(6 + 2 * n);
  b.Pt(0.42, 0.84);
  b.Arc(n, 0.41, 0.28, -300, 0);
  b.Pt(0.3175, 0.16);
  b.Pt(0.99, 0);
  b.Pt(0.99, 0.72);
  b.Arc(n, 0.41, 0.28, -300, 0);
  b.Pt(0.8875, 0.18);
  b.Pt(0.42, 0.30);
}

// A ring open at the top with round ends, then the bar through the gap.
void Power(TOutlineBuilder& b) {
  const double cx = 0.5, cy = 0.55, ro = 0.45, ri = 0.32;
  auto on = [&](double r, double deg) { return IEPointAt(TDPoint{cx, cy}, r, deg); };
  Entries t;
  const TDPoint s = on(ro, 55);
  t.push_back({0, s.X, s.Y});
  const double step = 290.0 / 8, bulge = BulgeForSweep(-step);
  for (int k = 1; k <= 8; ++k) {
    const TDPoint p = on(ro, 55 - k * step);
    t.push_back({bulge, p.X, p.Y});
  }
  TDPoint p = on(ri, 125);
  t.push_back({-1, p.X, p.Y});
  for (int k = 1; k <= 8; ++k) {
    p = on(ri, 125 + k * step);
    t.push_back({-bulge, p.X, p.Y});
  }
  t.push_back({-1, s.X, s.Y});
  t.push_back(kCloseEntry);
  t.insert(t.end(), {{0, 0.44, 0.06}, {-1, 0.56, 0.06}, {0, 0.56, 0.5}, {-1, 0.44, 0.5}});
  Curved(b, t, 60);
}

// A cuff, then a fist with the index finger pointing right.
void Hand(TIEShape shape, TOutlineBuilder& b) {
  if (shape == iesHandPointLeft) b.FlipX = !b.FlipX;
  Curved(b,
         {{0, 0, 0.24},      {0, 0.14, 0.24},   {0, 0.14, 0.96},    {0, 0, 0.96},      {0, 0, 0.24},
          kCloseEntry,       {0, 0.14, 0.36},   {-0.4, 0.26, 0.2},  {-0.6, 0.5, 0.2},  {0, 0.92, 0.2},
          {-1, 0.92, 0.42},  {0, 0.58, 0.42},   {-1, 0.58, 0.6},    {0, 0.56, 0.6},    {-1, 0.56, 0.78},
          {0, 0.54, 0.78},   {-1, 0.54, 0.95},  {0, 0.28, 0.95},    {-0.4, 0.14, 0.8}},
         90);
}

// A pole with a cloth waving in two arcs along the top and the bottom.
void Flag(TOutlineBuilder& b) {
  Curved(b,
         {{0, 0, 1}, {0, 0, 0}, {0, 0.08, 0}, {-0.35, 0.54, 0.06}, {0.35, 1, 0.06}, {0, 1, 0.56},
          {-0.35, 0.54, 0.56}, {0.35, 0.08, 0.5}, {0, 0.08, 1}},
         180);
}

// A long-necked dinosaur with plates along its back, facing right.
void Dinosaur(TOutlineBuilder& b) {
  Curved(b,
         {{0, 0, 0.62},       {-0.25, 0.2, 0.46}, {0, 0.24, 0.34},    {0, 0.29, 0.42},    {0, 0.33, 0.3},
          {0, 0.38, 0.4},     {0, 0.43, 0.28},    {0, 0.48, 0.38},    {0, 0.53, 0.29},    {0, 0.57, 0.38},
          {0, 0.6, 0.34},     {-0.2, 0.64, 0.38}, {0.25, 0.8, 0.07},  {-0.6, 0.9, 0.0},   {0, 1, 0.05},
          {0, 0.98, 0.1},     {0, 0.88, 0.12},    {-0.2, 0.76, 0.42}, {0, 0.8, 0.6},      {0, 0.8, 0.92},
          {0, 0.72, 0.92},    {0, 0.72, 0.74},    {0, 0.66, 0.74},    {0, 0.66, 0.9},     {0, 0.6, 0.9},
          {0, 0.6, 0.7},      {-0.2, 0.4, 0.7},   {0, 0.4, 0.9},      {0, 0.32, 0.9},     {0, 0.32, 0.76},
          {0, 0.28, 0.76},    {0, 0.28, 0.88},    {0, 0.22, 0.88},    {0, 0.22, 0.68},    {0.2, 0.12, 0.66},
          {0.15, 0.04, 0.64}, {0, 0.02, 0.64},    {0, 0, 0.62}},
         60);
}

// Five tiers of branches with curved edges on a trunk with two roots.
void PineTree(TOutlineBuilder& b) {
  Curved(b,
         {{0, 0.5, 0},      {-0.15, 0.6, 0.1}, {-0.15, 0.7, 0.2}, {0, 0.6, 0.2},   {-0.15, 0.78, 0.38},
          {0, 0.68, 0.38},  {-0.15, 0.87, 0.56}, {0, 0.76, 0.56}, {-0.15, 0.95, 0.74}, {0, 0.82, 0.74},
          {-0.15, 1, 0.88}, {0, 0.58, 0.88},  {0, 0.58, 1},      {0, 0.5, 0.97},  {0, 0.42, 1},
          {0, 0.42, 0.88},  {0, 0, 0.88},     {-0.15, 0.18, 0.74}, {0, 0.05, 0.74}, {-0.15, 0.24, 0.56},
          {0, 0.13, 0.56},  {-0.15, 0.32, 0.38}, {0, 0.22, 0.38}, {-0.15, 0.4, 0.2}, {0, 0.3, 0.2},
          {-0.15, 0.4, 0.1}, {-0.15, 0.5, 0}},
         60);
}

// A leaning trunk crowned by six drooping leaves.
void PalmTree(TOutlineBuilder& b) {
  // Each leaf arches upwards: its convex edge bulges more than the other.
  const double convex = 0.45, concave = -0.2;
  Curved(b,
         {{0, 0.62, 1},           {0.12, 0.56, 0.66},       {-0.12, 0.54, 0.33},     {concave, 1, 0.58},
          {convex, 0.55, 0.3},    {concave, 0.95, 0.12},    {convex, 0.53, 0.27},    {concave, 0.66, 0.0},
          {convex, 0.5, 0.25},    {convex, 0.3, 0.0},       {concave, 0.46, 0.26},   {convex, 0.04, 0.14},
          {concave, 0.44, 0.29},  {convex, 0, 0.56},        {concave, 0.44, 0.33},   {0.1, 0.46, 0.55},
          {-0.1, 0.47, 0.78},     {0.1, 0.5, 1}},
         60);
}

void Balloon(TOutlineBuilder& b) {
  Curved(b,
         {{0, 0.5, 0.6},  {BulgeForSweep(-70), 0.02, 0.25}, {BulgeForSweep(-55), 0.5, 0}, {BulgeForSweep(-55), 0.98, 0.25}, {BulgeForSweep(-70), 0.5, 0.6},
          kCloseEntry,    {0, 0.5, 0.6},       {0, 0.58, 0.67}, {0, 0.42, 0.67},     kCloseEntry,
          {0, 0.5, 0.67}, {1, 0.5, 0.75},      {-1, 0.5, 0.83}, {1, 0.5, 0.91},      {-1, 0.5, 1}},
         90);
}

// A crested helmet seen from the front with a T-shaped visor slot.
void Gladiator(TOutlineBuilder& b) {
  Curved(b,
         {{0, 0.3, 0.25},  {-0.5, 0.5, 0},   {-0.5, 0.7, 0.25}, {0, 0.6, 0.22},  {0.4, 0.4, 0.22},
          kCloseEntry,     {0, 0.15, 0.95},  {0, 0.15, 0.55},   {-1, 0.85, 0.55}, {0, 0.85, 0.95},
          {0, 0.56, 0.95}, {0, 0.56, 0.62},  {0, 0.72, 0.62},   {0, 0.72, 0.52}, {0, 0.28, 0.52},
          {0, 0.28, 0.62}, {0, 0.44, 0.62},  {0, 0.44, 0.95},   kCloseEntry},
         90);
}

// One link of a chain: an outer and an inner stadium in one sub-path (the
// alternate fill leaves the middle open), ended by a close marker.
void AddLink(Entries& t, double cx, double cy, double deg) {
  const double ax = std::cos(IEDegToRad(deg)), ay = -std::sin(IEDegToRad(deg));  // along the link
  const double nx = -ay, ny = ax;                                               // across it
  const double half = 0.16;
  auto at = [&](double along, double across) {
    return TDPoint{cx + along * ax + across * nx, cy + along * ay + across * ny};
  };
  auto ring = [&](double r, double quarter) {
    const TDPoint pts[7] = {at(-half, r), at(half, r), at(half + r, 0), at(half, -r),
                            at(-half, -r), at(-half - r, 0), at(-half, r)};
    t.push_back({0, pts[0].X, pts[0].Y});
    t.push_back({0, pts[1].X, pts[1].Y});
    t.push_back({quarter, pts[2].X, pts[2].Y});
    t.push_back({quarter, pts[3].X, pts[3].Y});
    t.push_back({0, pts[4].X, pts[4].Y});
    t.push_back({quarter, pts[5].X, pts[5].Y});
    t.push_back({quarter, pts[6].X, pts[6].Y});
  };
  ring(0.17, kQuarterCCW);
  ring(0.09, kQuarterCCW);
  t.push_back(kCloseEntry);
}

void Link(TOutlineBuilder& b) {
  Entries t;
  AddLink(t, 0.34, 0.66, 45);
  AddLink(t, 0.66, 0.34, 45);
  Curved(b, t, 30);
}

// The globe as a ring, three continents inside, and an equator stroked across.
void Earth(TOutlineBuilder& b) {
  Entries t = {{0, 0.5, 0},          {kQuarterCW, 1, 0.5},     {kQuarterCW, 0.5, 1},   {kQuarterCW, 0, 0.5},
               {kQuarterCW, 0.5, 0}, {0, 0.5, 0.04},           {kQuarterCCW, 0.04, 0.5}, {kQuarterCCW, 0.5, 0.96},
               {kQuarterCCW, 0.96, 0.5}, {kQuarterCCW, 0.5, 0.04}, kCloseEntry};
  const Entries americas = {
      {0, 0.2, 0.18},     {-0.3, 0.32, 0.12}, {0, 0.42, 0.16},   {0, 0.4, 0.24},    {0.3, 0.34, 0.3},
      {0, 0.36, 0.36},    {0, 0.3, 0.42},     {0, 0.27, 0.48},   {0, 0.3, 0.52},    {-0.3, 0.4, 0.62},
      {0, 0.36, 0.72},    {0, 0.32, 0.8},     {0, 0.31, 0.88},   {0, 0.27, 0.82},   {0.2, 0.24, 0.7},
      {0, 0.22, 0.6},     {0, 0.2, 0.52},     {0, 0.16, 0.44},   {-0.2, 0.12, 0.3}, {0, 0.14, 0.22},
      kCloseEntry};
  const Entries eurafrica = {
      {0, 0.55, 0.14},    {-0.2, 0.66, 0.1},  {-0.2, 0.78, 0.14}, {-0.3, 0.88, 0.26}, {0, 0.88, 0.34},
      {0, 0.84, 0.4},     {0, 0.78, 0.38},    {0, 0.74, 0.44},    {0, 0.72, 0.5},     {-0.2, 0.76, 0.6},
      {0, 0.7, 0.72},     {0, 0.64, 0.82},    {0, 0.6, 0.74},     {0.2, 0.58, 0.62},  {0, 0.52, 0.56},
      {-0.3, 0.5, 0.46},  {0, 0.54, 0.38},    {0, 0.6, 0.36},     {0, 0.56, 0.3},     {0, 0.52, 0.24},
      kCloseEntry};
  const Entries australia = {{0, 0.78, 0.66}, {-0.3, 0.86, 0.64}, {0, 0.88, 0.72}, {-0.2, 0.82, 0.77},
                             {0, 0.76, 0.72}, kCloseEntry};
  t.insert(t.end(), americas.begin(), americas.end());
  t.insert(t.end(), eurafrica.begin(), eurafrica.end());
  t.insert(t.end(), australia.begin(), australia.end());
  // The equator takes the remaining entries: a start point and equal gentle arcs.
  const int arcs = 90 - static_cast<int>(t.size()) - 1;
  t.push_back({0, 0.04, 0.5});
  for (int k = 1; k <= arcs; ++k) t.push_back({0.08, 0.04 + 0.92 * k / arcs, 0.5});
  Curved(b, t, 180);
}

}  // namespace

bool BuildPictorialOutline(TIEShape Shape, int32_t ShapeModifier, TOutlineBuilder& b) {
  (void)ShapeModifier;
  switch (Shape) {
    case iesShootingArrowNW: case iesShootingArrowNE: case iesShootingArrowSW: case iesShootingArrowSE:
      ShootingArrow(Shape, b);
      return true;
    case iesLightningLeft: case iesLightningRight: Lightning(Shape, b); return true;
    case iesExplosion: Explosion(b); return true;
    case iesCrown: Crown(b); return true;
    case iesFemale: case iesMale: Person(Shape, b); return true;
    case iesMusic: Music(b); return true;
    case iesPower: Power(b); return true;
    case iesHandPointLeft: case iesHandPointRight: Hand(Shape, b); return true;
    case iesFlag: Flag(b); return true;
    case iesDinosaur: Dinosaur(b); return true;
    case iesPineTree: PineTree(b); return true;
    case iesPalmTree: PalmTree(b); return true;
    case iesBalloon: Balloon(b); return true;
    case iesGladiator: Gladiator(b); return true;
    case iesLink: Link(b); return true;
    case iesEarth: Earth(b); return true;
    default: return false;
  }
}

}  // namespace zz::shape_detail
