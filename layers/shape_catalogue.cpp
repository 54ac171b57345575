/*
 * Turns a shape number and a pixel box into the points of an outline, and answers simple questions
 * about shapes: display name, preferred proportions, line art or not. BuildShapeOutline fills a
 * points list from BuildShapeOutlinePoints, which lets one of three builder groups draw the shape
 * around a unit square and then turns and stretches the result into the box. The arc helpers
 * continue from the last point already in the list, so the order of appends matters. Names, ratios
 * and range tests depend on the numeric order of the shape values.
 */
#include "layers/shape_catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "layers/shape_outlines_p.h"

namespace zz {

namespace {

// Indexed by shape value, so the order must match the enumeration. An entry left out at the end
// would be a null pointer, which std::string cannot be built from.
constexpr std::array<const char*, kShapeCount> kShapeNames = {
    "Ellipse", "Half Ellipse", "Quarter Ellipse", "Ellipse Segment", "Rectangle", "Round Rectangle",
    "Triangle", "Corner", "Diamond", "Pentagon", "Hexagon", "Heptagon", "Octagon", "Custom Shape",
    "5-Point Star", "6-Point Star", "Custom Star", "Arrow Left", "Arrow Right", "Arrow Up", "Arrow Down",
    "Arrow Left and Right", "Arrow Up and Down", "Arrow NW", "Arrow NE", "Arrow SW", "Arrow SE",
    "Fat Arrow Left", "Fat Arrow Right", "Fat Arrow Up", "Fat Arrow Down", "Shooting Arrow NW",
    "Shooting Arrow NE", "Shooting Arrow SW", "Shooting Arrow SE", "Lightning Left", "Lightning Right",
    "Explosion", "Custom Explosion", "Cross", "Heart", "Double Heart", "Cloud", "Moon",
    "Left Speech Bubble In", "Left Speech Bubble Out", "Right Speech Bubble In", "Right Speech Bubble Out",
    "Left Caption Bubble In", "Left Caption Bubble Out", "Right Caption Bubble In",
    "Right Caption Bubble Out", "Left Thought Bubble", "Right Thought Bubble", "Shield", "Badge",
    "Name Plate", "Frame", "Narrow Frame", "Fat Frame", "Circular Frame", "Pin Left", "Pin Right", "Marker",
    "Rain Drop", "Banner", "Female", "Male", "Music", "Power", "Smile", "Rainbow", "Candy", "Sun", "Brooch",
    "Cog", "Cog 2", "Custom Cog", "Asterisk", "Custom Asterisk", "Clover", "Flower", "Flower 2",
    "Custom Flower", "Radiance", "Custom Radiance", "Custom Radiance 2", "Splat", "Crown", "Envelope",
    "Hand Pointing Left", "Hand Pointing Right", "Tag Left", "Tag Right", "Tag Up", "Tag Down",
    "Shopping Tag Left", "Shopping Tag Right", "Shopping Tag Up", "Shopping Tag Down", "Chevron Left",
    "Chevron Right", "Chevron Up", "Chevron Down", "Simple Arrow Left", "Simple Arrow Right",
    "Simple Arrow Up", "Simple Arrow Down", "Simple Arrow NW", "Simple Arrow NE", "Simple Arrow SW",
    "Simple Arrow SE", "Flag", "Dinosaur", "Pine Tree", "Palm Tree", "Balloon", "Gladiator", "Link", "Earth",
    "Magnifying Glass", "Zoom In", "Zoom Out", "Pan"};

}  // namespace

std::string ShapeDisplayName(TIEShape Shape) {
  return Shape < kShapeCount ? kShapeNames[Shape] : std::string();
}

// Width divided by height, or 0 when the shape has no preference.
double PreferredShapeAspectRatio(TIEShape Shape) {
  switch (Shape) {
    case iesMale: return 0.375;
    case iesFemale: case iesBalloon: return 0.45;
    case iesHalfEllipse: case iesMoon: case iesTag2Up: case iesTag2Down: case iesChevronLeft:
    case iesChevronRight:
      return 0.5;
    case iesMarker: case iesRainDrop: return 2.0 / 3.0;
    case iesFlag: return 0.8;
    case iesMagnifyingGlass: case iesZoomIn: case iesZoomOut: case iesPan: return 0.85;
    case iesPineTree: return 0.9;
    case iesGladiator: return 20.0 / 21.0;
    case iesDoubleHeart: case iesBrooch: return 1.25;
    case iesCrown: case iesEnvelope: return 5.0 / 3.0;
    case iesSmile: case iesRainbow: case iesCandy: case iesHandPointLeft: case iesHandPointRight:
    case iesTag2Left: case iesTag2Right: case iesChevronUp: case iesChevronDown:
      return 2;
    default: break;
  }
  // These shapes prefer a square box and are given by number, so inserting a shape in the middle
  // of the enumeration shifts them; 9 to 16, for example, runs from Pentagon to Custom Star.
  const int s = Shape;
  const bool one = s == 2 || s == 3 || (s >= 9 && s <= 16) || (s >= 23 && s <= 26) || (s >= 31 && s <= 36) ||
                   s == 39 || s == 40 || s == 55 || s == 61 || s == 62 || s == 68 || s == 69 || s == 73 ||
                   (s >= 75 && s <= 86) || (s >= 104 && s <= 111) || s == 113 || s == 115 || s == 118 ||
                   s == 119;
  return one ? 1.0 : 0.0;
}

bool IsLineArtShape(TIEShape Shape) { return Shape >= iesBalloon && Shape <= iesZoomOut; }

// Quality is the number of degrees one segment may span, so a larger value gives a coarser arc.
// With a minimum of 3, a 90 degree sweep gives 18 segments at quality 5 and 3 at quality 45.
int32_t ShapeArcSegments(int32_t MinSegments, int32_t SweepDegrees, int32_t Quality) {
  return std::max(MinSegments, Div(SweepDegrees, std::max(1, Quality)));
}

// The list's last point is taken as lying at StartAngle, and the centre is worked back from it; an
// empty list starts from the origin, which is not added itself. A positive sweep runs
// counter-clockwise on a y-down screen: from (0,0) with W = H = 2, start 0 and sweep 90, the
// centre is (-1,0) and the arc ends at (-1,-1).
void AppendEllipseArc(std::vector<TDPoint>& Points, int32_t Segments, double W, double H, double Sweep,
                      double StartAngle) {
  // Checked before anything is appended, so a throw leaves the list unchanged. NaN passes the
  // first two tests and is caught by the last.
  if (Sweep == 0 || std::fabs(Sweep) > 360 || !std::isfinite(Sweep))
    throw EIEException("Unexpected SweepAngle");
  const int32_t n = std::max(1, Segments);
  const TDPoint last = Points.empty() ? TDPoint{} : Points.back();
  const double rx = W / 2, ry = H / 2;
  const double cx = last.X - rx * std::cos(IEDegToRad(StartAngle));
  const double cy = last.Y + ry * std::sin(IEDegToRad(StartAngle));
  for (int32_t k = 1; k <= n; ++k) {
    // Each angle is computed from the start rather than accumulated, so rounding errors do not add
    // up along the arc.
    const double t = IEDegToRad(StartAngle + k * Sweep / n);
    Points.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
  }
}

// Draws a circular arc from the last point to End. The size of Bulge sets how far it bows out, 1
// being a half circle, and the sign sets the direction. A Bulge of 0 appends nothing, not even
// End.
void AppendBulgeArc(std::vector<TDPoint>& Points, int32_t Segments, const TDPoint& End, double Bulge) {
  if (Bulge == 0) return;
  const TDPoint p = Points.empty() ? TDPoint{} : Points.back();
  const double c = std::hypot(End.X - p.X, End.Y - p.Y) / 2;
  if (c == 0) {
    // No chord, no circle: keep the promised number of points.
    Points.insert(Points.end(), static_cast<size_t>(std::max(1, Segments)), End);
    return;
  }
  const double b = std::fabs(Bulge);
  // Distance of the centre from the chord's midpoint, in half chords. A bulge of 1 gives 0, the
  // midpoint itself; 0.5 gives 0.625; 2 gives -1, which puts the centre on the other side and
  // makes a 270 degree arc.
  const double k = b == 1 ? 0.0 : (b < 1 ? (1 / b - 1) * 5.0 / 8.0 : -(b - 1));
  const double alpha = IEScreenAngle(End.X - p.X, End.Y - p.Y);
  const TDPoint centre = IEPointAt(TDPoint{(p.X + End.X) / 2, (p.Y + End.Y) / 2}, c * k, Bulge > 0 ? alpha + 90 : alpha - 90);
  const double cx = centre.X, cy = centre.Y;
  const double r = std::hypot(p.X - cx, p.Y - cy);
  auto angle = [&](const TDPoint& q) {
    // Both coordinates are rounded to thousandths before subtracting, so floating-point noise
    // between nearly equal values cancels to exactly 0.
    return IEScreenAngle(std::round(q.X * 1000) - std::round(cx * 1000), std::round(q.Y * 1000) - std::round(cy * 1000));
  };
  const double start = angle(p);
  double sweep = angle(End) - start;
  // Full turns are added until the sweep has the sign of Bulge: from 350 to 10 degrees the
  // difference of -340 becomes 20 for a positive bulge. Equal angles become a full turn, never the
  // zero sweep that AppendEllipseArc rejects.
  if (Bulge < 0) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  // AppendEllipseArc finds the centre again from the last point, so nothing may be appended
  // between reading p and this call.
  AppendEllipseArc(Points, Segments, 2 * r, 2 * r, sweep, start);
}

void CheckOutlinePointCount(int64_t Written, int64_t Length) {
  if (Written != Length)
    throw EIEException("Unexpected point count (" + std::to_string(Written) + "<>" + std::to_string(Length) + ")");
}

namespace shape_detail {

// Inverse of the centre formula in AppendBulgeArc; 1.6 here cancels the 5/8 there. A sweep of 90
// gives 1/2.6, which leads back to a centre one half chord away; 180 gives 1 and 270 gives 2.
double BulgeForSweep(double Sweep) {
  const double a = std::fabs(Sweep);
  const double s = Sweep < 0 ? -1 : 1;
  if (a <= 180) return s / (1 + 1.6 / std::tan(IEDegToRad(a / 2)));
  return s * (1 + 1 / std::tan(IEDegToRad((360 - a) / 2)));
}

// Entries with a bulge share one segment count, derived from A; a zero bulge marks a plain point.
void TOutlineBuilder::Table(const std::vector<TCurveEntry>& t, int32_t A) {
  const int32_t n = Seg(3, A);
  for (const auto& e : t) {
    if (e.Bulge == 0)
      Pt(e.X, e.Y);
    else
      Bulge(n, e.X, e.Y, e.Bulge);
  }
}

}  // namespace shape_detail

namespace {

// A negative name-plate coordinate is a distance measured by the box's smaller side.
double ResolvePlate(double v, double along, double across) {
  // With along 200 and across 100, -0.1 becomes 0.05 and -0.9 becomes 0.95, both 10 pixels from
  // their edge. Values below -0.5 are measured from the far edge.
  if (v >= 0) return v;
  if (across < along) {
    const double a = std::fabs(v);
    return v < -0.5 ? 1 - (1 - a) * across / along : a * across / along;
  }
  return std::fabs(v);
}

}  // namespace

// Quarter turns are done by flips and a swap on the unit outline, other angles by a real rotation.
// The final fit uses the bounds of the turned points, so the outline fills the box at any angle
// unless KeepAspect is set.
std::vector<TDPoint> BuildShapeOutlinePoints(TIEShape Shape, double AspectRatio, int32_t ShapeModifier,
                                             bool KeepAspect, int32_t Angle, int32_t Height, int32_t Width,
                                             int32_t Top, int32_t Left, int32_t CurveQuality) {
  if (Shape >= kShapeCount) throw EIEException("Unexpected Shape:" + std::to_string(static_cast<int>(Shape)));
  Angle %= 360;
  if (Angle < 0) Angle += 360;

  shape_detail::TOutlineBuilder b;
  b.Q = std::max(1, CurveQuality);
  // The flips are applied before the swap. At 90 degrees (x,y) becomes (1-y,x), so the top left
  // corner moves to the top right, a clockwise turn.
  b.FlipX = Angle == 180 || Angle == 270;
  b.FlipY = Angle == 90 || Angle == 180;
  b.Swap = Angle == 90 || Angle == 270;
  // A ratio of 1 (and a meaningless one) means "the box's own proportions".
  if (AspectRatio == 1 || !(AspectRatio > 0) || !std::isfinite(AspectRatio))
    AspectRatio = Height > 0 && Width > 0 ? static_cast<double>(Width) / Height : 1.0;
  // Scales the longer direction down so that equal lengths come out equal in pixels: a 2:1 box
  // gives 0.5 and 1, a 1:2 box 1 and 0.5.
  b.XFactor = AspectRatio > 1 ? 1 / AspectRatio : 1;
  b.YFactor = AspectRatio <= 1 ? AspectRatio : 1;

  // Each group returns false for a shape it does not draw, and the first to accept ends the
  // search.
  if (!shape_detail::BuildBasicOutline(Shape, ShapeModifier, b) &&
      !shape_detail::BuildRadialOutline(Shape, ShapeModifier, b) &&
      !shape_detail::BuildPictorialOutline(Shape, ShapeModifier, b))
    throw EIEException("Unexpected Shape:" + std::to_string(static_cast<int>(Shape)));
  b.Done();

  // In a wide box the lightning shapes use a centred square: 300 by 100 moves Left by 100 and sets
  // Width to 100.
  if ((Shape == iesLightningLeft || Shape == iesLightningRight) && Height < Width) {
    Left += Div(Width - Height, 2);
    Width = Height;
  }
  // The outline ends on the last pixel inside the box, so a width of 100 at Left 10 spans 10 to
  // 109.
  const double w = Width - 1.0, h = Height - 1.0;

  std::vector<TDPoint>& pts = b.P;
  for (TDPoint& p : pts) {
    // Markers separate sub-paths and are recognised by their value, so every pass must leave them
    // untouched.
    if (IsMarker(p)) continue;
    if (Shape == iesNamePlate) {
      p.X = ResolvePlate(p.X, w, h);
      p.Y = ResolvePlate(p.Y, h, w);
    }
    if (b.FlipX) p.X = 1 - p.X;
    if (b.FlipY) p.Y = 1 - p.Y;
    if (b.Swap) std::swap(p.X, p.Y);
  }

  if (Angle % 90 != 0) {
    // The choice of centre only shifts the points, and the fit below removes that shift by
    // subtracting the minimum.
    const double cx = Left + w / 2, cy = Top + h / 2;
    const TIETurn t(-double(Angle));  // clockwise on a y-down screen
    for (TDPoint& p : pts)
      if (!IsMarker(p)) p = t.About(TDPoint{cx, cy}, p.X, p.Y);
  }

  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  for (const TDPoint& p : pts) {
    if (IsMarker(p)) continue;
    if (!any) {
      minX = maxX = p.X;
      minY = maxY = p.Y;
      any = true;
    }
    minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
  }
  const double ex = maxX - minX, ey = maxY - minY;
  // An outline with no extent in one direction keeps scale 1 there, avoiding a division by zero.
  double sx = ex == 0 ? 1 : w / ex, sy = ey == 0 ? 1 : h / ey;
  double ox = Left, oy = Top;
  // The smaller scale serves both directions and the spare room is split evenly: a unit square in
  // 200 by 100 is scaled by 100 and moved 50 to the right.
  if (KeepAspect) {
    const double s = std::min(sx, sy);
    sx = sy = s;
    ox += (w - ex * s) / 2;
    oy += (h - ey * s) / 2;
  }
  for (TDPoint& p : pts) {
    if (IsMarker(p)) continue;
    p = {ox + (p.X - minX) * sx, oy + (p.Y - minY) * sy};
  }
  // The move is needed because a member of a local object would otherwise be copied on return.
  return std::move(b.P);
}

void BuildShapeOutline(TIEDPointsList& Points, int32_t& Count, TIEShape Shape, double AspectRatio,
                       int32_t ShapeModifier, bool KeepAspect, int32_t Angle, int32_t Height, int32_t Width,
                       int32_t Top, int32_t Left, int32_t CurveQuality) {
  // Built before the list is cleared, so an exception for a bad shape leaves Points and Count as
  // they were.
  const std::vector<TDPoint> pts = BuildShapeOutlinePoints(Shape, AspectRatio, ShapeModifier, KeepAspect, Angle,
                                                           Height, Width, Top, Left, CurveQuality);
  Points.Clear();
  Points.AddPoints(pts);
  Count = Points.PointCount();
}

}  // namespace zz
