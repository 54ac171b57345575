/*
 * Fits outlines, given as point lists with optional curve formats and marker entries between
 * figures, into a box and draws them on a canvas. DrawPointsPath does the main work in a fixed
 * order: normalise to the points' bounds, scale and turn, report the resulting points, then stroke
 * and fill. AdvancedDrawPolyline feeds it a box taken from the points themselves, while
 * DrawSimpleShape draws ellipses and rectangles directly. CurvePoints and FlattenBezier turn
 * corners into smooth polylines. The smoothing mode is restored after drawing, but the canvas's
 * pen and brush keep the last settings.
 */
#include "layers/outline_drawing.h"

#include <algorithm>
#include <cmath>

#include "document/ie_exception.h"
#include "document/ie_math.h"

namespace zz {

namespace {


// Puts the canvas's smoothing mode back however drawing ends.
class TSmoothingGuard {
 public:
  // The old mode is read in the initialiser list, before the body replaces it. The canvas is held
  // by reference and must outlive the guard.
  TSmoothingGuard(TIECanvas& c, TIESmoothingMode mode) : fCanvas(c), fOld(c.SmoothingMode()) {
    c.SetSmoothingMode(mode);
  }
  ~TSmoothingGuard() { fCanvas.SetSmoothingMode(fOld); }
  // A copy would put the mode back a second time, possibly after other code had changed it.
  TSmoothingGuard(const TSmoothingGuard&) = delete;
  TSmoothingGuard& operator=(const TSmoothingGuard&) = delete;

 private:
  TIECanvas& fCanvas;
  TIESmoothingMode fOld;
};

// A working copy of the outline: points and, with formatting, their formats.
struct TOutline {
  std::vector<TDPoint> Pts;
  // When filled, it runs parallel to Pts: entry i formats point i, and marker positions have an
  // entry too.
  std::vector<TIEPointFormat> Fmts;  // empty without formatting

  // The callback gets references into the outline, so it can move points in place. Markers are
  // skipped because their coordinates are codes, not positions.
  template <class F>
  void ForEachPoint(F&& f) {  // real points and curve control points
    for (size_t i = 0; i < Pts.size(); ++i) {
      if (IsMarker(Pts[i])) continue;
      f(Pts[i].X, Pts[i].Y);
      if (Fmts.empty()) continue;
      const int c = ControlPointCount(Fmts[i]);
      if (c >= 1) f(Fmts[i].CurveX1, Fmts[i].CurveY1);
      if (c >= 2) f(Fmts[i].CurveX2, Fmts[i].CurveY2);
    }
  }
  // Arc radii are lengths, so they are scaled here without the offset that points get. Without
  // formatting the loop has nothing to visit.
  template <class F>
  void ForEachArc(F&& f) {
    for (size_t i = 0; i < Fmts.size(); ++i)
      if (!IsMarker(Pts[i]) && Fmts[i].Action == iepaArcTo) f(Fmts[i]);
  }
  // Bounding box of the real points only (not the control points).
  bool Bounds(double& x0, double& y0, double& x1, double& y1) const {
    // With no real points it returns false and leaves the four outputs untouched, so callers must
    // test the result first.
    bool any = false;
    for (const TDPoint& p : Pts) {
      if (IsMarker(p)) continue;
      if (!any) {
        x0 = x1 = p.X;
        y0 = y1 = p.Y;
        any = true;
      }
      x0 = std::min(x0, p.X);
      x1 = std::max(x1, p.X);
      y0 = std::min(y0, p.Y);
      y1 = std::max(y1, p.Y);
    }
    return any;
  }
};

TDPoint Unit(const TDPoint& a, const TDPoint& b, double& len) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  len = std::hypot(dx, dy);
  // Coinciding points give a zero vector instead of a division by zero.
  return len > 0 ? TDPoint{dx / len, dy / len} : TDPoint{0, 0};
}

// Fits the points' bounding box into (l, t)-(r, b); KeepAspect uses one
// scale and centres. Arc radii follow the scales.
void FitInto(TOutline& o, double l, double t, double r, double b, bool keepAspect) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!o.Bounds(x0, y0, x1, y1)) return;
  const double rx = x1 - x0, ry = y1 - y0;
  // A flat outline has no extent in one direction, and scale 1 avoids dividing by zero there.
  double sx = rx > 0 ? (r - l) / rx : 1, sy = ry > 0 ? (b - t) / ry : 1;
  double ox = l, oy = t;
  if (keepAspect) {
    // The smaller scale fits both ways and the spare room is halved. A 100 x 50 outline in a 200 x
    // 200 box has scales 2 and 4, so k is 2 and oy moves down by (200 - 100) / 2 = 50.
    const double k = std::min(sx, sy);
    ox += ((r - l) - rx * k) / 2;
    oy += ((b - t) - ry * k) / 2;
    sx = sy = k;
  }
  o.ForEachPoint([&](double& x, double& y) {
    x = ox + (x - x0) * sx;
    y = oy + (y - y0) * sy;
  });
  o.ForEachArc([&](TIEPointFormat& f) {
    f.CurveX1 *= std::fabs(sx);
    f.CurveY1 *= std::fabs(sy);
  });
}

void DrawSubPath(TIECanvas& canvas, const std::vector<TDPoint>& pts, bool closed) {
  if (pts.size() < 2) return;
  TIECanvasPath path;
  path.AddPolygon(pts, closed);
  if (closed) canvas.DrawPath(path);
  else canvas.StrokePath(path);
}

// The formats' actions as one path; markers and ClosePath close figures.
TIECanvasPath FormattedPath(const TOutline& o, bool closed) {
  TIECanvasPath path;
  bool figureOpen = false;
  for (size_t i = 0; i < o.Pts.size(); ++i) {
    const TDPoint& p = o.Pts[i];
    if (IsMarker(p)) {
      // Either kind of marker ends the figure, but only a close marker joins it back to its start.
      // The next real point then begins a new one.
      if (figureOpen && IsCloseMarker(p)) path.CloseFigure();
      figureOpen = false;
      continue;
    }
    const TIEPointFormat& f = o.Fmts[i];
    if (!figureOpen || f.Action == iepaMoveTo) {
      // A curve with no start point begins its figure at its end point.
      path.MoveTo(p.X, p.Y);
      figureOpen = true;
    } else {
      switch (f.Action) {
        case iepaBezierCurveTo: path.BezierTo(f.CurveX1, f.CurveY1, f.CurveX2, f.CurveY2, p.X, p.Y); break;
        case iepaQuadraticCurveTo: path.QuadraticTo(f.CurveX1, f.CurveY1, p.X, p.Y); break;
        case iepaArcTo:
          // For an arc, CurveX1 and CurveY1 hold the radii and CurveX2 the tilt of the ellipse in
          // degrees.
          path.ArcTo(f.CurveX1, f.CurveY1, f.CurveX2, f.ArcLarge, f.ArcSweepCW, p.X, p.Y);
          break;
        default: path.LineTo(p.X, p.Y); break;
      }
    }
    if (f.ClosePath) {
      path.CloseFigure();
      figureOpen = false;
    }
  }
  // This reaches only the last figure, as earlier ones were already ended by their marker or
  // ClosePath.
  if (closed && figureOpen) path.CloseFigure();
  return path;
}

}  // namespace

// The result grows with opacity: 0.2 gives 51 and 1 or more gives 255. The negated test also sends
// NaN to 0.
int OpacityToTransparency(double Opacity) {
  if (!(Opacity > 0)) return 0;
  return std::min(255, IERound(Opacity * 255));
}

std::vector<TDPoint> FlattenBezier(const std::vector<TDPoint>& Bezier, double Tolerance) {
  // The list is one start point plus three points per segment, so 1, 4 or 7 points pass, while an
  // empty list throws.
  if (Bezier.size() % 3 != 1) throw EIEException("rsInvalidCBezier");
  TIECanvasPath path;
  path.MoveTo(Bezier[0].X, Bezier[0].Y);
  for (size_t i = 1; i + 2 < Bezier.size(); i += 3)
    path.BezierTo(Bezier[i].X, Bezier[i].Y, Bezier[i + 1].X, Bezier[i + 1].Y, Bezier[i + 2].X,
                  Bezier[i + 2].Y);
  auto figures = path.Flatten(Tolerance);
  // One MoveTo means one figure, so the first holds the whole curve.
  return figures.empty() ? std::vector<TDPoint>{} : std::move(figures.front());
}

std::vector<TDPoint> CurvePoints(const std::vector<TDPoint>& Points, bool Closed, int Curving) {
  Curving = std::clamp(Curving, 0, 100);
  // Repeated points have no direction; the curve passes through each place once.
  std::vector<TDPoint> p;
  p.reserve(Points.size());
  for (const TDPoint& q : Points)
    if (p.empty() || p.back() != q) p.push_back(q);
  // The modulo indexing below already joins the last point to the first, so a repeated start would
  // add a segment of no length.
  if (Closed && p.size() > 1 && p.front() == p.back()) p.pop_back();
  // With fewer than three distinct points there is no corner to smooth, and the caller's list
  // comes back as given, repeats included.
  if (Curving == 0 || p.size() < 3) return Points;
  // The handle length is a share of the segment, at most half. Curving 50 gives t = 0.25, so a
  // segment 40 long gets handles of 10.
  const double t = Curving / 200.0;
  const size_t n = p.size();
  std::vector<TDPoint> tangent(n);
  for (size_t i = 0; i < n; ++i) {
    // The end points of an open curve have one neighbour and take their direction from that
    // segment alone.
    const bool hasPrev = Closed || i > 0, hasNext = Closed || i + 1 < n;
    double len;
    TDPoint in{0, 0}, out{0, 0};
    if (hasPrev) in = Unit(p[(i + n - 1) % n], p[i], len);
    if (hasNext) out = Unit(p[i], p[(i + 1) % n], len);
    TDPoint s{in.X + out.X, in.Y + out.Y};
    const double sl = std::hypot(s.X, s.Y);
    // Summing unit vectors gives the bisector whatever the segment lengths. Where the line doubles
    // back they cancel, and the zero tangent leaves the handles on the point.
    tangent[i] = sl > 1e-12 ? TDPoint{s.X / sl, s.Y / sl} : TDPoint{0, 0};
  }
  std::vector<TDPoint> bez{p[0]};
  const size_t segments = Closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const TDPoint& a = p[i];
    const TDPoint& b = p[(i + 1) % n];
    const double d = std::hypot(b.X - a.X, b.Y - a.Y) * t;
    const TDPoint& ta = tangent[i];
    const TDPoint& tb = tangent[(i + 1) % n];
    // Each pass adds two handles and an end point, keeping the 3n + 1 count that FlattenBezier
    // demands.
    bez.push_back({a.X + ta.X * d, a.Y + ta.Y * d});
    bez.push_back({b.X - tb.X * d, b.Y - tb.Y * d});
    bez.push_back(b);
  }
  return FlattenBezier(bez, kCurveFlatteningTolerance);
}

void DrawPointsPath(TIECanvas* Canvas, int X, int Y, int W, int H, double XScale, double YScale,
                    const TIEDPointsList& Points, bool Closed, TIEDPointsList& DrawnPoints,
                    TColor LineColor, int LineWidth, TIEGPPenStyle LineStyle, double LineOpacity,
                    bool ScaleBorder, TColor FillColor, TColor FillColor2,
                    TIEGDIPlusGradient FillGradient, double FillOpacity, int Angle,
                    double AspectRatio, int Curving, bool AntiAlias, int Mode) {
  TOutline o;
  o.Pts = Points.ToVector();
  if (Points.PointFormattingActive()) {
    const TIEPointFormat* f = Points.FormatData();
    o.Fmts.assign(f, f + o.Pts.size());
  }
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  // Returning here leaves DrawnPoints with its previous contents.
  if (!o.Bounds(minX, minY, maxX, maxY)) return;

  // From here W and H are distances between the first and last pixel, not pixel counts: 101 pixels
  // span 100.
  W -= 1;
  H -= 1;
  // Turns the counter-clockwise Angle into a clockwise one in 0..359, also for negative input: 90
  // becomes 270 and -90 becomes 90.
  const int A = ((360 - Angle % 360) % 360 + 360) % 360;
  // A negative width would push the outline out of its box.
  int width = LineColor == clNone ? 0 : std::clamp(LineWidth, 0, kMaxStrokeWidth);
  // A scaled border never drops below one pixel, so width 4 at scale 0.1 still shows.
  if (width > 0 && ScaleBorder)
    width = std::clamp(IERound(std::min(XScale, YScale) * width), 1, kMaxStrokeWidth);
  const bool gradient = UsesGradient(FillGradient, FillColor, FillColor2);

  bool flipX = false, flipY = false, swap = false;
  // Quarter turns that may stretch are done exactly by mirroring and swapping axes. For A = 90 the
  // top left (0, 0) gets ny = 1 and, after the swap, lands at (1, 0), the top right.
  if (AspectRatio == 0) {
    flipX = A == 180 || A == 270;
    flipY = A == 90 || A == 180;
    swap = A == 90 || A == 270;
  }
  // The path is inset so the stroke stays in the box. With W now 100 and width 4, LW is 96 and m
  // is 2, so x runs from X + 2 to X + 98.
  const double LW = std::max(0, W - width), LH = std::max(0, H - width);
  const int m = Div(width + 1, 2);
  // The floor of 1 keeps a horizontal or vertical line from dividing by zero.
  const double RX = std::max(1.0, maxX - minX), RY = std::max(1.0, maxY - minY);

  o.ForEachPoint([&](double& x, double& y) {
    double nx = (x - minX) / RX, ny = (y - minY) / RY;
    if (flipX) nx = 1 - nx;
    if (flipY) ny = 1 - ny;
    x = X + m + LW * (swap ? ny : nx);
    y = Y + m + LH * (swap ? nx : ny);
  });
  o.ForEachArc([&](TIEPointFormat& f) {
    // A quarter turn exchanges the ellipse's axes before they are scaled.
    if (swap) std::swap(f.CurveX1, f.CurveY1);
    // After the swap CurveX1 holds the former vertical radius, so it is normalised by RY but
    // scaled by LW.
    f.CurveX1 *= swap ? LW / RY : LW / RX;
    f.CurveY1 *= swap ? LH / RX : LH / RY;
  });

  // No outline is turned twice: the flips above need AspectRatio 0 and a quarter turn, which this
  // test excludes. Turning can push points out of the box, hence the refit.
  if (A % 90 != 0 || AspectRatio != 0) {
    const double cx = IERound(width / 2.0 + X + W / 2.0), cy = IERound(width / 2.0 + Y + H / 2.0);
    const TIETurn t(-double(A));  // clockwise on screen, y down
    o.ForEachPoint([&](double& x, double& y) {
      const TDPoint q = t.About(TDPoint{cx, cy}, x, y);
      x = q.X;
      y = q.Y;
    });
    o.ForEachArc([&](TIEPointFormat& f) { f.CurveX2 += A; });
    FitInto(o, IERound(width / 2.0 + X), IERound(width / 2.0 + Y), IERound(X + LW), IERound(Y + LH),
            AspectRatio != 0);
  }

  // Points are reported with the canvas scale divided out, so x = 50 at XScale 2 is stored as 25.
  // A copy at another scale must not overwrite them.
  if (Mode != kDrawModeCopy || XScale == 1) {
    const double sx = XScale != 0 ? XScale : 1, sy = YScale != 0 ? YScale : 1;
    std::vector<TDPoint> drawn = o.Pts;
    for (TDPoint& p : drawn)
      if (!IsMarker(p)) p = TDPoint{p.X / sx, p.Y / sy};
    DrawnPoints.Clear();
    DrawnPoints.SetPoints(drawn);
  }

  if (Mode == kDrawModeSize || Mode == kDrawModeCalculate || !Canvas) return;
  TIECanvas& cv = *Canvas;
  TSmoothingGuard smoothing(cv, AntiAlias ? iesmBestRenderingQuality : iesmBestPerformance);

  TIECanvasPen& pen = cv.Pen();
  pen.Clear = width < 1;
  pen.Style = LineStyle;
  pen.Width = width;
  pen.Color = LineColor;
  pen.LineJoin = o.Fmts.empty() ? ieljRound : ieljBevel;
  pen.Transparency = OpacityToTransparency(LineOpacity);

  TIECanvasBrush& brush = cv.Brush();
  brush.Clear = FillColor == clNone;
  brush.Color = FillColor;
  brush.Transparency = OpacityToTransparency(FillOpacity);
  // The canvas's brush is reused between drawings, so a gradient left from an earlier one is
  // switched off first.
  brush.Gradient = false;
  if (gradient)
    brush.SetGradient(FillGradient, TRect{X, Y, X + W, Y + H}, FillColor, FillColor2,
                      brush.Transparency, brush.Transparency);

  if (!o.Fmts.empty()) {
    // Formatted figures form one path, so overlapping figures fill together under the winding
    // rule, while the plain ones below are drawn one by one.
    brush.FillMode = ieFillWinding;
    const TIECanvasPath path = FormattedPath(o, Closed);
    if (Closed) cv.DrawPath(path);
    else cv.StrokePath(path);
    return;
  }

  brush.FillMode = ieFillAlternate;
  const bool hasMarkers = std::any_of(o.Pts.begin(), o.Pts.end(), IsMarker);
  std::vector<TDPoint> sub;
  auto flush = [&](bool closeIt) {
    if (Curving > 0) {
      TOutline curved;
      curved.Pts = CurvePoints(sub, closeIt, Curving);
      // Smoothing can bulge past the corners, so a single figure is fitted back into the box. With
      // several, each would be blown up to the whole box and lose its place among the others.
      if (!hasMarkers) FitInto(curved, X + m, Y + m, X + m + LW, Y + m + LH, true);
      sub = std::move(curved.Pts);
    }
    DrawSubPath(cv, sub, closeIt);
    sub.clear();
  };
  for (const TDPoint& p : o.Pts) {
    // Adjacent markers flush an empty list, which DrawSubPath ignores.
    if (IsMarker(p)) flush(IsCloseMarker(p) || Closed);
    else sub.push_back(p);
  }
  if (!sub.empty()) flush(Closed);
}

void AdvancedDrawPolyline(TIECanvas* Canvas, const std::vector<TPoint>& Points, bool PolylineClosed,
                          TColor LineColor, int LineWidth, TIEGPPenStyle LineStyle,
                          double LineOpacity, TColor FillColor, TColor FillColor2,
                          TIEGDIPlusGradient FillGradient, double FillOpacity, int Angle,
                          double AspectRatio, bool AntiAlias, bool CalculateOnly) {
  TIEDPointsList pts;
  pts.SetPoints(Points);
  double x0, y0, x1, y1;
  // x0 to y1 are set only on success. Points from 10 to 50 give a width of 41, which
  // DrawPointsPath cuts back to 40.
  if (!pts.GetPointsRange(x0, y0, x1, y1)) return;
  TIEDPointsList drawn;
  // The box spans the points inclusively, so without a border they map onto themselves.
  DrawPointsPath(Canvas, IERound(x0), IERound(y0), IERound(x1 - x0) + 1, IERound(y1 - y0) + 1, 1, 1,
                 pts, PolylineClosed, drawn, LineColor, LineWidth, LineStyle, LineOpacity, true,
                 FillColor, FillColor2, FillGradient, FillOpacity, Angle, AspectRatio, 0, AntiAlias,
                 CalculateOnly ? kDrawModeCalculate : kDrawModeCopy);
}

// H comes before W and FillColor2 before FillColor; swapped arguments would still compile.
void DrawSimpleShape(TIECanvas& Canvas, int X, int Y, bool AntiAlias, int CornerSize, int Shape,
                     double FillOpacity, TIEGDIPlusGradient FillGradient, TColor FillColor2,
                     TColor FillColor, double BorderOpacity, int BorderWidth, TColor BorderColor,
                     int H, int W) {
  if (Shape != kSimpleShapeEllipse && Shape != kSimpleShapeRectangle && Shape != kSimpleShapeRoundRect)
    return;
  const bool gradient = UsesGradient(FillGradient, FillColor, FillColor2);
  const bool smooth = AntiAlias && Shape != kSimpleShapeRectangle && !gradient;
  TSmoothingGuard smoothing(Canvas, smooth ? iesmBestRenderingQuality : iesmBestPerformance);
  // Comes after the smoothing choice, which thus still depends on the shape asked for.
  if (W == 1 || H == 1) Shape = kSimpleShapeRectangle;

  const int width = BorderColor == clNone ? 0 : std::clamp(BorderWidth, 0, kMaxStrokeWidth);
  TIECanvasPen& pen = Canvas.Pen();
  pen.Clear = width <= 0;
  pen.Style = iegpSolid;
  pen.Width = width;
  pen.Color = BorderColor;
  pen.LineJoin = ieljMiter;
  pen.Transparency = OpacityToTransparency(BorderOpacity);
  TIECanvasBrush& brush = Canvas.Brush();
  brush.Clear = FillColor == clNone;
  brush.Color = FillColor;
  brush.Transparency = OpacityToTransparency(FillOpacity);
  brush.FillMode = ieFillAlternate;
  brush.Gradient = false;

  // Moves the box in by half the pen so the border stays inside. W = 20 with width 2 leaves W =
  // 18, shifted by 1.
  X += Div(width, 2);
  Y += Div(width, 2);
  W -= width;
  H -= width;
  if (gradient)
    brush.SetGradient(FillGradient, TRect{X, Y, X + W, Y + H}, FillColor, FillColor2,
                      brush.Transparency, brush.Transparency);
  // A border as thick as the box leaves nothing to draw, though pen and brush have already been
  // changed.
  if (W <= 0 || H <= 0) return;
  switch (Shape) {
    case kSimpleShapeEllipse: Canvas.Ellipse(X, Y, X + std::max(W, 2), Y + std::max(H, 2)); break;
    case kSimpleShapeRectangle:
      // The right and bottom edges go one further than for the ellipse: a remaining W of 18 ends
      // at X + 19 here, at X + 18 there.
      Canvas.Rectangle(X, Y, X + std::max(W + 1, 2), Y + std::max(H + 1, 2));
      break;
    default:
      Canvas.RoundRect(X, Y, X + std::max(W + 1, 2), Y + std::max(H + 1, 2), CornerSize, CornerSize);
      break;
  }
}

}  // namespace zz
