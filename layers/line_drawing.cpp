/*
 * Measures and draws a line between two points, straight or bent, with end decorations and a
 * label, and returns the rectangle covered. DrawLabeledLine runs in a fixed order: the stroke
 * settles the outward directions, the end shapes use them, and the label goes on top. In a
 * measuring mode the same steps run with a null canvas, so layout and drawing share one geometry.
 * Points arrive unscaled and are worked on in destination pixels; the label rectangle and end
 * shape points are divided by the scales again. The canvas state is borrowed and put back at the
 * end.
 */
#include "layers/line_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "document/ie_math.h"
#include "document/raster_image.h"
#include "layers/outline_drawing.h"

#include "layers/shape_catalogue.h"
#include "layers/text_box.h"

namespace zz {

namespace {

TPoint RoundPt(double x, double y) { return TPoint{IERound(x), IERound(y)}; }

// Far-off points round to the ends of the int32 range: sums saturate there.
int SatAdd(int64_t a, int64_t b) { return TRect::Saturate(a + b); }

// Grows r to hold p (r starts as a point rectangle).
void Enlarge(TRect& r, const TPoint& p) {
  r.Left = std::min(r.Left, p.X);
  r.Top = std::min(r.Top, p.Y);
  r.Right = std::max(r.Right, p.X);
  r.Bottom = std::max(r.Bottom, p.Y);
}

// ---------------------------------------------------------------- curve

struct TArc {
  // Stays false when there is no usable circle; the caller then draws no stroke and keeps the
  // straight line's directions for the end shapes.
  bool Valid = false;
  TDPoint C;
  double R = 0, Start = 0, Sweep = 0;
  TDPoint At(double deg) const { return IEPointAt(C, R, deg); }
};

// The bulge arc from P to E: |B| 1 a half circle, more above 1, flatter below.
TArc BulgeArc(const TDPoint& P, const TDPoint& E, double B) {
  TArc arc;
  if (B == 0) return arc;
  const double c = std::hypot(E.X - P.X, E.Y - P.Y) / 2;
  const TDPoint M{(P.X + E.X) / 2, (P.Y + E.Y) / 2};
  const double alpha = IEScreenDirection(P, E);
  const double aB = std::fabs(B);
  // K is the distance of the centre from the chord's middle, in half chords. For a chord of 100, B
  // = 0.5 gives K = 0.625 and a centre 31.25 away; B = 1 gives 0, so the chord is the diameter; B
  // = 2 gives -1, which puts the centre 50 away on the other side and makes the arc 270 degrees.
  double K = 0;
  if (aB < 1) K = (1 / aB - 1) * 5.0 / 8.0;
  else if (aB > 1) K = -(aB - 1);
  // The sign of B picks the side of the chord for the centre; a negative K flips that side through
  // the negative distance.
  arc.C = IEPointAt(M, c * K, alpha + (B > 0 ? 90 : -90));
  arc.R = std::hypot(P.X - arc.C.X, P.Y - arc.C.Y);
  // Angles from coordinates scaled by 1000 and rounded, as the outlines do.
  auto angleOf = [&](const TDPoint& q) {
    const double dx = IERound64((q.X - arc.C.X) * 1000), dy = IERound64((q.Y - arc.C.Y) * 1000);
    return IEScreenAngle(dx, dy);
  };
  arc.Start = angleOf(P);
  // The raw difference may have the wrong sign, so full turns are added until the sweep runs the
  // way B asks. From 350 to 10 degrees the difference is -340, which becomes 20 for a positive B
  // and stays -340 for a negative one.
  double sweep = angleOf(E) - arc.Start;
  if (B < 0)
    while (sweep >= 0) sweep -= 360;
  else
    while (sweep <= 0) sweep += 360;
  arc.Sweep = sweep;
  arc.Valid = std::isfinite(arc.R) && arc.R >= 1;
  return arc;
}

// ---------------------------------------------------------------- end shapes

struct TEndShapeGeom {
  TIELineEndShape Shape = ieesNone;
  // Filled for round shapes too, because the caller takes the covered area and the reported points
  // from here and not from Discs.
  std::vector<TDPoint> Pts;  // outline, or the bounding square for round shapes
  // Round parts: centre and radius of each disc drawn.
  struct TDisc {
    TDPoint C;
    double R;
  };
  std::vector<TDisc> Discs;
};

// Geometry of Shape of size s at E pointing out along angle t.
TEndShapeGeom EndShapeGeometry(TIELineEndShape Shape, const TDPoint& E, double t, int s) {
  TEndShapeGeom g;
  g.Shape = Shape;
  const double ca = std::cos(IEDegToRad(t)), sa = std::sin(IEDegToRad(t));
  // F points outward along t and N lies across it. The y part of F is negated because angles grow
  // upward while canvas y grows downward.
  const TDPoint F{ca, -sa}, N{sa, ca};
  auto at = [&](double f, double n) { return TDPoint{E.X + f * F.X + n * N.X, E.Y + f * F.Y + n * N.Y}; };
  switch (Shape) {
    // The tip is on E and the body lies behind it. With E = (100, 50), t = 0 and s = 20 the
    // corners are (100, 50), (80, 44) and (80, 56).
    case ieesArrow: g.Pts = {E, at(-s, -0.3 * s), at(-s, 0.3 * s)}; break;
    case ieesCircle: g.Discs = {{E, s / 2.0}}; break;
    case ieesDiamond: g.Pts = {at(s / 2.0, 0), at(0, s / 2.0), at(-s / 2.0, 0), at(0, -s / 2.0)}; break;
    case ieesArrow2: g.Pts = {at(-s, -0.4 * s), E, at(-s, 0.4 * s)}; break;
    case ieesReverseArrow: g.Pts = {at(0, -0.3 * s), at(-s, 0), at(0, 0.3 * s)}; break;
    case ieesBar: g.Pts = {at(0, -s / 2.0), at(0, s / 2.0)}; break;
    // The integer division makes the radius a whole number: size 20 gives 3.
    case ieesDot: g.Discs = {{E, double(s / 6)}}; break;
    case ieesArrowBar: {
      // The arrow is shorter than the bar is wide, again in whole steps: size 20 gives a = 12. The
      // path passes through E twice so that one polyline draws both arrow and bar.
      const double a = 2 * (s / 3);
      g.Pts = {at(-a, -0.4 * a), E, at(0, -s / 2.0), at(0, s / 2.0), E, at(-a, 0.4 * a)};
      break;
    }
    case ieesDecorative: {
      const double r0 = s / 4.0;
      // Three shrinking discs step outward from the line. Size 20 gives radii of 5, 3.33 and 2.22
      // centred at -4, 8 and 17, so this shape reaches well past the end point.
      g.Discs = {{at(-0.2 * s, 0), r0}, {at(0.4 * s, 0), 2 * r0 / 3}, {at(0.85 * s, 0), 4 * r0 / 9}};
      break;
    }
    default: g.Shape = ieesNone; break;
  }
  if (!g.Discs.empty()) {
    // The start values are inverted extremes, so the first disc replaces all four. A circle of
    // size 20 at (100, 50) yields the corners (90, 40) and (110, 60).
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& d : g.Discs) {
      x0 = std::min(x0, d.C.X - d.R);
      y0 = std::min(y0, d.C.Y - d.R);
      x1 = std::max(x1, d.C.X + d.R);
      y1 = std::max(y1, d.C.Y + d.R);
    }
    g.Pts = {{x0, y0}, {x1, y1}};
  }
  return g;
}

// Pen and brush are changed in place through references and restored from copies, so the second
// end shape starts from the same stroke settings as the first. Closed shapes go through Polygon
// and take the fill, open ones go through Polyline.
void DrawEndShape(TIECanvas& cv, const TEndShapeGeom& g, TColor lineColor, TColor fill) {
  TIECanvasPen& pen = cv.Pen();
  TIECanvasBrush& brush = cv.Brush();
  const TIECanvasPen savedPen = pen;
  const TIECanvasBrush savedBrush = brush;
  brush.Clear = false;
  brush.Gradient = false;
  brush.Color = fill;
  brush.Transparency = 255;
  pen.Style = iegpSolid;  // decorations are never dashed
  switch (g.Shape) {
    case ieesArrow:
    case ieesDiamond:
    case ieesReverseArrow: cv.Polygon(g.Pts); break;
    case ieesArrow2:
    case ieesBar:
    case ieesArrowBar: cv.Polyline(g.Pts); break;
    case ieesCircle:
      for (const auto& d : g.Discs) cv.Ellipse(d.C.X - d.R, d.C.Y - d.R, d.C.X + d.R, d.C.Y + d.R);
      break;
    case ieesDot:
    case ieesDecorative:
      // These discs are solid spots in the line's colour, so the end shape fill colour does not
      // reach them.
      brush.Color = lineColor;
      if (g.Shape == ieesDecorative) pen.Width = std::min(pen.Width, 6.0);
      for (const auto& d : g.Discs) cv.Ellipse(d.C.X - d.R, d.C.Y - d.R, d.C.X + d.R, d.C.Y + d.R);
      break;
    default: break;
  }
  pen = savedPen;
  brush = savedBrush;
}

// ---------------------------------------------------------------- label

// Room for measuring a label whose width only the overflow limit bounds.
constexpr int kMeasureBox = 10000;
// Overflow limit of a label drawn into a box already sized for its text.
constexpr int kNoOverflowLimit = 1 << 20;

// Builds the text box settings shared by measuring and drawing. Mode, box and overflow limit are
// left to the callers, which set them differently for each pass.
TIETextBoxParams LabelParams(const TIELabeledLineStyle& st, const std::string& text, double sx, double sy,
                             bool along, int angle) {
  TIETextBoxParams P;
  P.XScale = sx;
  P.YScale = sy;
  P.Text = text;
  P.Font = st.LabelFont;
  P.ScaleFont = st.ScaleFont;
  // Along the line there is no box: no frame, no fill, centred text.
  P.Alignment = along ? iejCenter : st.LabelAlignment;
  P.Layout = ielCenter;
  P.TextAngle = angle;
  P.Overflow = st.TextOverflow;
  P.WordWrap = false;
  P.BorderColor = along ? clNone : st.LabelBorderColor;
  P.BorderWidth = along ? 0 : st.LabelBorderWidth;
  P.BorderOpacity = st.LabelBorderOpacity;
  P.ScaleBorder = st.ScaleLineWidth;
  // A boxed label without a fill colour gets white, so the line that ends under the box does not
  // run through the text.
  P.FillColor = along ? clNone : (st.LabelFillColor == clNone ? clWhite : st.LabelFillColor);
  P.FillColor2 = st.LabelFillColor2;
  P.FillGradient = st.LabelFillGradient;
  P.FillOpacity = st.LabelFillOpacity;
  P.HorzMargin = st.LabelHorzMargin;
  P.VertMargin = st.LabelVertMargin;
  P.AntiAlias = st.TextAntiAlias;
  P.TextStyling = st.TextStyling;
  // The shape is a stored byte and may be past the catalogue's end; such values fall back to a
  // rectangle before the cast.
  P.Shape = st.LabelShape < kShapeCount ? static_cast<TIEShape>(st.LabelShape) : iesRectangle;
  return P;
}

// The label's text after the overflow rules (MaxWidth > 0) and the size of
// its box; an empty text when the rules dropped it.
struct TLabelSize {
  std::string Text;
  TIEFont Font;
  int W = 0, H = 0;
  int FontHeight = 0;
};

// Works in up to two passes: the first applies the overflow rules within MaxWidth, the second
// sizes a box for the text that is left. P is taken by value, so the caller's settings stay as
// they were and the trimmed text and font travel back in the result.
TLabelSize MeasureLabel(TIECanvas* cv, TIETextBoxParams P, double MaxWidth) {
  TIEDPointsList shapePts, drawnPts;
  TLabelSize out;
  if (MaxWidth > 0) {
    P.Mode = kDrawModeCalculate;
    P.Box = TRect{0, 0, kMeasureBox, kMeasureBox};
    P.OverflowWidthLimit = std::max(1, Trunc(MaxWidth));
    const TIETextBoxResult r = DrawTextBox(cv, P, shapePts, drawnPts);
    out.FontHeight = std::abs(r.FontHeight);
    if (r.TextDropped || r.LaidOutText.empty()) return out;
    P.Text = r.LaidOutText;
    // A shrunk font stays shrunk for sizing and drawing.
    const double q = P.ScaleFont ? std::min(P.XScale, P.YScale) : 1.0;
    // The pass reports a scaled height, while the font holds an unscaled one, so the scale is
    // divided out. A height of 16 at q = 0.5 should come back as 8; if it comes back as 6, the
    // font is set to 12.
    if (q > 0 && out.FontHeight > 0 && out.FontHeight != IERound(P.Font.Height() * q))
      P.Font.SetHeight(std::max(1, IERound(out.FontHeight / q)));
  }
  // With an empty box and no limit the pass reports the room the text needs. The limit must be
  // cleared here, or the text already shortened could be cut again.
  P.Mode = kDrawModeSize;
  P.Box = TRect{};
  P.OverflowWidthLimit = 0;
  shapePts.Clear();
  const TIETextBoxResult r = DrawTextBox(cv, P, shapePts, drawnPts);
  out.Text = P.Text;
  out.Font = P.Font;
  out.W = r.NeededSize.X;
  out.H = r.NeededSize.Y;
  out.FontHeight = std::abs(r.FontHeight);
  return out;
}

}  // namespace

// Must agree with the shapes DrawEndShape fills with its fill argument; the line layer decides
// from this whether to offer a fill colour.
bool IsFilledEndShape(TIELineEndShape Shape) {
  return Shape == ieesArrow || Shape == ieesCircle || Shape == ieesDiamond || Shape == ieesReverseArrow;
}

std::string FormatRulerLength(double DX, double DY, TIEUnits Units, double DpiX, double DpiY) {
  // The negated comparisons also catch a NaN resolution, which falls back to pixels like zero and
  // negative ones.
  if (Units == ieuPixels || !(DpiX > 0) || !(DpiY > 0)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f px", std::hypot(DX, DY));
    return buf;
  }
  struct TUnit {
    double PerInch;
    const char* Suffix;
    int Decimals;
  };
  // Indexed by the TIEUnits value, so the rows must keep that enum's order. A value past the end
  // uses the last row.
  static constexpr TUnit kUnits[] = {
      {1, "px", 1},        {1, "in", 2},          {2.54, "cm", 2},       {25.4, "mm", 1},
      {72, "pt", 1},       {6, "pc", 2},          {1.0 / 12, "ft", 3},   {1.0 / 36, "yd", 3},
      {0.0254, "m", 3},    {0.0000254, "km", 6},  {1.0 / 63360, "mi", 6},
  };
  const TUnit& u = kUnits[std::min<int>(Units, int(std::size(kUnits)) - 1)];
  // Each axis is converted before the length is taken, because the two resolutions may differ. DX
  // = 192 and DY = 0 at 96 dpi are 2 inches, shown as "2.00 in" or "5.08 cm".
  const double inches = std::hypot(DX / DpiX, DY / DpiY);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f %s", u.Decimals, inches * u.PerInch, u.Suffix);
  return buf;
}

TRect DrawLabeledLine(TIECanvas* Canvas, const std::array<TPoint, 2>& Points, double SX, double SY,
                      const TIELabeledLineStyle& Style, int Mode, TIELabeledLineOutput& Out) {
  const TIELabeledLineStyle& st = Style;
  // The results are cleared before the early return, so a call that draws nothing does not leave
  // the previous label and end shapes behind.
  Out.LabelRect = TRect{};
  Out.TextPos = TPoint{};
  Out.StartInfo = Out.EndInfo = TIEEndShapeDrawInfo{};
  if (Points[0].X < kNoLineX) return TRect{};
  // Zero, negative, NaN and infinite scales become 1, since results are divided by the scales
  // further down.
  if (!(SX > 0) || !std::isfinite(SX)) SX = 1;
  if (!(SY > 0) || !std::isfinite(SY)) SY = 1;
  const bool calcOnly = Mode == kDrawModeSize || Mode == kDrawModeCalculate || !Canvas;
  TIECanvas* cv = calcOnly ? nullptr : Canvas;

  TIESmoothingMode oldSmoothing = iesmBestRenderingQuality;
  bool oldTextAA = true;
  TIECanvasPen oldPen;
  TIECanvasBrush oldBrush;
  if (cv) {
    oldSmoothing = cv->SmoothingMode();
    oldTextAA = cv->TextAntiAlias();
    oldPen = cv->Pen();
    oldBrush = cv->Brush();
    cv->SetSmoothingMode(st.AntiAlias ? iesmBestRenderingQuality : iesmBestPerformance);
    cv->SetTextAntiAlias(st.TextAntiAlias);
  }

  double pw = st.LineWidth;
  // The stroke grows with the mean of both scales but does not drop below one pixel: width 3 at
  // 0.5 gives 1.5, width 1 at 0.25 stays 1. A width of 0 is left alone, because it means no
  // stroke.
  if (st.ScaleLineWidth && st.LineWidth >= 1) pw = std::max(1.0, st.LineWidth * (SX + SY) / 2);

  if (Out.DrawnPoints && !(Mode == kDrawModeCopy && (SX != 1 || SY != 1))) {
    Out.DrawnPoints->Clear();
    Out.DrawnPoints->SetPoints(std::vector<TPoint>{Points[0], Points[1]});
  }

  // The ends are rounded to whole pixels first, and the direction, length, shapes and label all
  // derive from these rounded points.
  const TPoint a = RoundPt(Points[0].X * SX, Points[0].Y * SY);
  const TPoint b = RoundPt(Points[1].X * SX, Points[1].Y * SY);
  const TDPoint ad{double(a.X), double(a.Y)}, bd{double(b.X), double(b.Y)};
  TRect covered{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
  double theta = IEScreenDirection(ad, bd);
  const double L = std::hypot(bd.X - ad.X, bd.Y - ad.Y);

  // ---- label presence and kind
  std::string text = st.LabelText;
  if (st.RulerLabel)
    text = FormatRulerLength((Points[1].X - Points[0].X), (Points[1].Y - Points[0].Y), st.RulerUnits,
                             st.RulerDpiX, st.RulerDpiY);
  TIELineLabelPos pos = st.LabelPosition;
  const bool hasLabel = !text.empty() && pos != ielpHide;
  const bool autoPos = pos == ielpAutoAbove || pos == ielpAutoBelow;
  if (pos == ielpAutoAbove || pos == ielpAutoBelow) {
    // Above and below are relative to the direction of the line, so they swap on screen when it
    // runs leftward. The automatic positions undo that: at theta = 180, ielpAutoAbove becomes
    // ielpBelow, which lies above the line on screen.
    const bool rightish = theta <= 90 || theta > 270;
    const bool above = pos == ielpAutoAbove ? rightish : !rightish;
    pos = above ? ielpAbove : ielpBelow;
  }
  const bool along = pos == ielpAbove || pos == ielpBelow;
  const bool boxed = pos == ielpAtStart || pos == ielpAtEnd;
  TIELineEndShape startShape = st.StartShape, endShape = st.EndShape;
  // The label box is centred on this end point and takes the place of the decoration there.
  if (hasLabel && pos == ielpAtStart) startShape = ieesNone;
  if (hasLabel && pos == ielpAtEnd) endShape = ieesNone;

  // ---- the line
  const bool penOn = pw > 0 && st.LineColor != clNone;
  if (cv) {
    TIECanvasPen& pen = cv->Pen();
    pen.Clear = !penOn;
    pen.Color = st.LineColor;
    pen.Width = pw;
    pen.Style = st.LineStyle;
    pen.Transparency = 255;
    pen.LineJoin = st.Curve != 0 ? ieljRound : ieljMiter;
    cv->Brush().Clear = true;
    cv->Brush().Gradient = false;
  }
  const int limX = cv ? cv->Width() - 1 : INT32_MAX, limY = cv ? cv->Height() - 1 : INT32_MAX;
  double startDir = theta, endDir = theta + 180;  // outward at point 1 and point 0
  if (st.Curve != 0) {
    const TArc arc = BulgeArc(ad, bd, st.Curve);
    if (arc.Valid) {
      std::vector<TDPoint> samples;
      samples.reserve(kCurveSamples);
      for (int kk = 0; kk < kCurveSamples; ++kk) {
        // Dividing by one less than the sample count puts the first and last samples on the two
        // end points.
        TDPoint p = arc.At(arc.Start + kk * arc.Sweep / (kCurveSamples - 1));
        // The covered area takes the sample before it is clamped to the canvas, so the canvas size
        // does not influence the reported rectangle.
        Enlarge(covered, RoundPt(p.X, p.Y));
        p.X = std::min<double>(p.X, limX);
        p.Y = std::min<double>(p.Y, limY);
        samples.push_back(p);
      }
      if (cv && penOn) cv->Polyline(samples);
      // A tangent is a quarter turn from the radius, on the side the sweep runs to. For a half
      // circle from 180 sweeping 180 degrees, the direction at point 1 is 450, which is straight
      // up; at point 0 the tangent is turned by 180 to point outward.
      const double turn = arc.Sweep > 0 ? 90 : -90;
      startDir = arc.Start + arc.Sweep + turn;
      endDir = arc.Start + turn + 180;
    }
    if (penOn) {
      const int half = IERound(pw / 2);
      covered.Left = SatAdd(covered.Left, -half);
      covered.Top = SatAdd(covered.Top, -half);
      covered.Right = SatAdd(covered.Right, half);
      covered.Bottom = SatAdd(covered.Bottom, half);
    }
  } else {
    if (cv && penOn)
      cv->Line(std::min(a.X, limX), std::min(a.Y, limY), std::min(b.X, limX), std::min(b.Y, limY));
    if (penOn && L > 0) {
      // The stroke's own corners, so a thick line is not cut by its box.
      const double nx = -(bd.Y - ad.Y) / L * pw / 2, ny = (bd.X - ad.X) / L * pw / 2;
      for (const TDPoint& e : {ad, bd}) {
        Enlarge(covered, RoundPt(e.X + nx, e.Y + ny));
        Enlarge(covered, RoundPt(e.X - nx, e.Y - ny));
      }
    }
  }

  // ---- end shapes
  const int s = IERound(std::min(SX, SY) * st.ShapeSize);
  const TColor shapeFill = st.ShapeFillColor == clNone ? clWhite : st.ShapeFillColor;
  auto endShape1 = [&](TIELineEndShape shape, const TDPoint& E, double dir, TIEEndShapeDrawInfo& info) {
    info = TIEEndShapeDrawInfo{};
    if (s < 2 || shape == ieesNone) return;
    const TEndShapeGeom g = EndShapeGeometry(shape, E, dir, s);
    if (g.Shape == ieesNone) return;
    info.Shape = g.Shape;
    info.PointCount = static_cast<int32_t>(std::min<size_t>(g.Pts.size(), info.Points.size()));
    for (int i = 0; i < info.PointCount; ++i) {
      const TPoint p = RoundPt(g.Pts[i].X, g.Pts[i].Y);
      Enlarge(covered, p);
      // The covered area stays in destination pixels, while the reported points go back to
      // unscaled content coordinates for hit testing.
      info.Points[i] = RoundPt(p.X / SX, p.Y / SY);
    }
    if (cv) DrawEndShape(*cv, g, st.LineColor, shapeFill);
  };
  endShape1(startShape, bd, startDir, Out.StartInfo);
  endShape1(endShape, ad, endDir, Out.EndInfo);

  // ---- label
  const double q = st.ScaleFont ? std::min(SX, SY) : 1;
  Out.FontHeight = IERound(st.LabelFont.Height() * q);
  if (hasLabel && (along || boxed)) {
    int textAngle = 0;
    if (along) {
      textAngle = IERound(theta);
      if (autoPos && textAngle >= 91 && textAngle <= 270) textAngle -= 180;  // never upside down
    }
    TIETextBoxParams P = LabelParams(st, text, SX, SY, along, textAngle);
    // A label along the line may take up 90 percent of its length. Zero turns the overflow rules
    // off for a boxed label, which may be as wide as its text.
    const TLabelSize size = MeasureLabel(cv, P, along ? 0.9 * L : 0);
    Out.FontHeight = size.FontHeight;
    if (!size.Text.empty()) {
      const int w = size.W, h = size.H;
      int left = 0, top = 0;
      if (boxed) {
        const bool atStart = pos == ielpAtStart;
        const TDPoint& E = atStart ? bd : ad;
        const bool leftward = theta >= 90 && theta < 270;
        const bool upward = theta < 180;
        // The half size is truncated on the side of the smaller coordinate.
        const bool smallerX = atStart ? leftward : !leftward;
        const bool smallerY = atStart ? upward : !upward;
        // With E.X = 100 and w = 21 the left edge is 90 on the smaller side and 89 on the other.
        left = SatAdd(IERound(E.X), -(smallerX ? w / 2 : (w + 1) / 2));
        top = SatAdd(IERound(E.Y), -(smallerY ? h / 2 : (h + 1) / 2));
      } else {
        // The middle of the two end points is used for a curved line too, so the label follows the
        // chord and not the arc.
        const double cx = (std::min(ad.X, bd.X) + std::max(ad.X, bd.X)) / 2;
        const double cy = (std::min(ad.Y, bd.Y) + std::max(ad.Y, bd.Y)) / 2;
        left = Trunc(cx - w / 2.0);
        top = Trunc(cy - h / 2.0);
        // Moves the label off the line along its normal. With pw = 4 and h = 20, d is 14: at theta
        // = 0 the box rises by 14, at theta = 90 it goes 14 to the left.
        double d = IERound(pw + h / 2.0);
        if (pos == ielpBelow) d = -d;
        left = SatAdd(left, Trunc(d * std::sin(IEDegToRad(-theta))));
        top = SatAdd(top, -int64_t(Trunc(d * std::cos(IEDegToRad(-theta)))));
      }
      const TRect box{left, top, SatAdd(left, w), SatAdd(top, h)};
      Enlarge(covered, TPoint{box.Left, box.Top});
      Enlarge(covered, TPoint{box.Right, box.Bottom});
      // Draws the text and font that MeasureLabel settled on; the original ones would not fit the
      // box computed from them.
      P.Text = size.Text;
      P.Font = size.Font;
      P.Box = box;
      P.OverflowWidthLimit = kNoOverflowLimit;  // sized for its text already
      P.Mode = cv ? Mode : kDrawModeCalculate;
      TIEDPointsList shapePts, drawnPts;
      const TIETextBoxResult r = DrawTextBox(cv, P, shapePts, drawnPts);
      Out.LabelRect = TRect{IERound(box.Left / SX), IERound(box.Top / SY), IERound(box.Right / SX),
                            IERound(box.Bottom / SY)};
      Out.TextPos = TPoint{r.TextPos.Left, r.TextPos.Top};
    }
  }

  if (cv) {
    cv->SetSmoothingMode(oldSmoothing);
    cv->SetTextAntiAlias(oldTextAA);
    cv->Pen() = oldPen;
    cv->Brush() = oldBrush;
  }
  return covered;
}

TRect AdvancedDrawLine(TIECanvas& Canvas, int X1, int Y1, int X2, int Y2, TColor LineColor,
                       int LineWidth, TIEGPPenStyle LineStyle, TIELineEndShape StartingShape,
                       TIELineEndShape EndingShape, int ShapeSize, TColor ShapeFillColor,
                       double LineCurve, bool AntiAlias, bool CalculateOnly) {
  // The style's defaults hide the label, and at scale 1 the returned rectangle is in the same
  // coordinates as the arguments.
  TIELabeledLineStyle st;
  st.LineColor = LineColor;
  st.LineWidth = LineWidth;
  st.LineStyle = LineStyle;
  st.StartShape = StartingShape;
  st.EndShape = EndingShape;
  st.ShapeSize = ShapeSize;
  st.ShapeFillColor = ShapeFillColor;
  st.Curve = LineCurve;
  st.AntiAlias = st.TextAntiAlias = AntiAlias;
  TIELabeledLineOutput out;
  return DrawLabeledLine(&Canvas, {TPoint{X1, Y1}, TPoint{X2, Y2}}, 1, 1, st,
                         CalculateOnly ? kDrawModeCalculate : kDrawModeCopy, out);
}

}  // namespace zz
