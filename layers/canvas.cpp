/*
 * Draws shapes and text on a bitmap through Cairo and Pango. A canvas copies the bitmap into a
 * premultiplied surface, draws there, and writes the pixels back in Flush or on destruction, so
 * the bitmap lags behind until then and must keep its size and format. While a TIECanvasRedirect
 * of the same size is active, the first matching canvas draws straight onto the redirect's Cairo
 * context instead and the bitmap is left alone. Shapes are collected in a TIECanvasPath and go
 * through TDrawState, which fills before it strokes; text goes through a Pango layout shared by
 * measuring and drawing. Integer coordinates mean pixel centres throughout.
 */
#include "layers/canvas.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/raster_image.h"

namespace zz {

namespace {

// Control distance of a quarter circle drawn as one cubic curve.
constexpr double kKappa = 0.5522847498307936;

// Despite the name the value is an opacity: 0 is invisible, 255 opaque, and values outside are
// clamped.
double Alpha01(int transparency) { return std::clamp(transparency, 0, 255) / 255.0; }

// Red sits in the lowest byte of the colour value and blue in the third: 0x0000FF is pure red.
void SetSourceColor(cairo_t* cr, TColor c, int transparency) {
  const TColor rgb = ColorToRGBValue(c);
  cairo_set_source_rgba(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                        ((rgb >> 16) & 0xFF) / 255.0, Alpha01(transparency));
}

void AddColorStop(cairo_pattern_t* p, double offset, TColor c, int transparency) {
  const TColor rgb = ColorToRGBValue(c);
  cairo_pattern_add_color_stop_rgba(p, offset, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                    ((rgb >> 16) & 0xFF) / 255.0, Alpha01(transparency));
}

cairo_line_join_t CairoJoin(TIECanvasPenLineJoin j) {
  switch (j) {
    case ieljBevel: return CAIRO_LINE_JOIN_BEVEL;
    case ieljRound: return CAIRO_LINE_JOIN_ROUND;
    default: return CAIRO_LINE_JOIN_MITER;
  }
}

// Dash lengths in pen widths.
std::vector<double> DashPattern(TIEGPPenStyle s) {
  // Stroke multiplies these by the pen width, so iegpDash with a pen of 2 draws 10 on and 10 off.
  // The empty list for other styles makes Cairo draw a solid line.
  switch (s) {
    case iegpDash: return {5, 5};
    case iegpDot: return {1, 1};
    case iegpDashDot: return {3, 1, 1, 1};
    case iegpDashDotDot: return {3, 1, 1, 1, 1, 1};
    case iegpNarrowDash: return {3, 1};
    case iegpWideDash: return {10, 5};
    default: return {};
  }
}

// Replaces whatever path the context holds. Cairo transforms points as they are added, so the
// transform must be in place before this call.
void AppendPath(cairo_t* cr, const TIECanvasPath& path) {
  cairo_new_path(cr);
  for (const TIECanvasPath::TElement& e : path.Elements()) {
    switch (e.Kind) {
      case TIECanvasPath::pkMove: cairo_move_to(cr, e.P[0].X, e.P[0].Y); break;
      case TIECanvasPath::pkLine: cairo_line_to(cr, e.P[0].X, e.P[0].Y); break;
      case TIECanvasPath::pkCubic:
        cairo_curve_to(cr, e.P[0].X, e.P[0].Y, e.P[1].X, e.P[1].Y, e.P[2].X, e.P[2].Y);
        break;
      case TIECanvasPath::pkClose: cairo_close_path(cr); break;
    }
  }
}

// Distance to the endless line through a and b, taken as the cross product over the length; when a
// and b coincide there is no line, and the distance to that point is used.
double DistToLine(const TDPoint& p, const TDPoint& a, const TDPoint& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double len = std::hypot(dx, dy);
  if (len == 0) return std::hypot(p.X - a.X, p.Y - a.Y);
  return std::fabs((p.X - a.X) * dy - (p.Y - a.Y) * dx) / len;
}

// Splits the curve at its middle until both control points lie within tol of the chord. Only end
// points are appended, so the caller must have put p0 into out already. The depth limit ends the
// recursion for curves that never get flat enough, at no more than 65536 points.
void FlattenCubic(const TDPoint& p0, const TDPoint& p1, const TDPoint& p2, const TDPoint& p3,
                  double tol, int depth, std::vector<TDPoint>& out) {
  if (depth >= 16 || (DistToLine(p1, p0, p3) <= tol && DistToLine(p2, p0, p3) <= tol)) {
    out.push_back(p3);
    return;
  }
  auto mid = [](const TDPoint& a, const TDPoint& b) { return TDPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2}; };
  const TDPoint p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
  const TDPoint p012 = mid(p01, p12), p123 = mid(p12, p23), m = mid(p012, p123);
  FlattenCubic(p0, p01, p012, m, tol, depth + 1, out);
  FlattenCubic(m, p123, p23, p3, tol, depth + 1, out);
}

// Signed angle from u to v within -pi .. pi, from cross and dot product; the vectors need not have
// unit length. Positive turns clockwise on screen, as y grows downwards.
double VectorAngle(double ux, double uy, double vx, double vy) {
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

}  // namespace

// ---------------------------------------------------------------------------
// Brush, font, text styling

void TIECanvasBrush::SetGradient(TIEGDIPlusGradient Direction, const TRect& Rect, TColor From,
                                 TColor To, int FromTransparency, int ToTransparency) {
  // The end points are kept in drawing coordinates, so the gradient belongs to Rect and not to the
  // shape filled later. If both fall together, Fill uses the plain Color, which is From.
  const TIEGradientPoints gp = GradientPoints(Direction, Rect);
  Gradient = true;
  GradientP1 = TDPoint{double(gp.P1.X), double(gp.P1.Y)};
  GradientP2 = TDPoint{double(gp.P2.X), double(gp.P2.Y)};
  Color = From;
  Color2 = To;
  Transparency = FromTransparency;
  Transparency2 = ToTransparency;
}

// Points become pixels at 96 per inch, stored negative: 12 points give -16. Rounding makes it
// lossy, as 10 points are stored as -13 and Size then returns 9.75.
void TIECanvasFont::SetSize(double Points) { Height = -IERound(Points * 96.0 / 72.0); }

double TIECanvasFont::Size() const { return std::abs(Height) * 72.0 / 96.0; }


// ---------------------------------------------------------------------------
// Path geometry

void TIECanvasPath::Clear() {
  fElements.clear();
  fHasCurrent = false;
}

void TIECanvasPath::MoveTo(double X, double Y) {
  fElements.push_back({pkMove, {{X, Y}}});
  fCurrent = fFigureStart = TDPoint{X, Y};
  fHasCurrent = true;
}

void TIECanvasPath::LineTo(double X, double Y) {
  // Without a current point the line has no start, so its end opens a figure instead. This keeps a
  // move as the first element of a path, which Flatten relies on.
  if (!fHasCurrent) return MoveTo(X, Y);
  fElements.push_back({pkLine, {{X, Y}}});
  fCurrent = TDPoint{X, Y};
}

void TIECanvasPath::BezierTo(double X1, double Y1, double X2, double Y2, double X, double Y) {
  if (!fHasCurrent) MoveTo(X1, Y1);
  fElements.push_back({pkCubic, {{X1, Y1}, {X2, Y2}, {X, Y}}});
  fCurrent = TDPoint{X, Y};
}

// Raises the curve to an equal cubic, whose control points lie two thirds of the way from each end
// to the quadratic one: (0,0) to (30,30) with control (30,0) gives (20,0) and (30,10).
void TIECanvasPath::QuadraticTo(double CX, double CY, double X, double Y) {
  if (!fHasCurrent) MoveTo(CX, CY);
  const TDPoint p0 = fCurrent;
  BezierTo(p0.X + 2.0 / 3.0 * (CX - p0.X), p0.Y + 2.0 / 3.0 * (CY - p0.Y),
           X + 2.0 / 3.0 * (CX - X), Y + 2.0 / 3.0 * (CY - Y), X, Y);
}

// Turns an arc given by its end points into cubic curves: it moves into the ellipse's own axes,
// finds the centre, derives start angle and sweep from it, and emits one curve for at most a
// quarter turn each.
void TIECanvasPath::ArcTo(double RX, double RY, double RotationDeg, bool LargeArc, bool SweepCW,
                          double X, double Y) {
  if (!fHasCurrent) return MoveTo(X, Y);
  const double x1 = fCurrent.X, y1 = fCurrent.Y;
  // Equal end points leave the centre undetermined, so nothing is added; a full ellipse needs
  // AddEllipse or two arcs.
  if (x1 == X && y1 == Y) return;
  RX = std::fabs(RX);
  RY = std::fabs(RY);
  if (RX == 0 || RY == 0 || !std::isfinite(RX) || !std::isfinite(RY)) return LineTo(X, Y);
  // Endpoint to centre parameterisation (SVG implementation notes).
  const double phi = IEDegToRad(RotationDeg), cp = std::cos(phi), sp = std::sin(phi);
  const double dx2 = (x1 - X) / 2, dy2 = (y1 - Y) / 2;
  const double x1p = cp * dx2 + sp * dy2, y1p = -sp * dx2 + cp * dy2;
  const double lambda = (x1p * x1p) / (RX * RX) + (y1p * y1p) / (RY * RY);
  // Radii too small to span the end points grow until they just do: a chord of 10 with both radii
  // 2 gives lambda 6.25, a factor of 2.5 and radii of 5.
  if (lambda > 1) {
    const double s = std::sqrt(lambda);
    RX *= s;
    RY *= s;
  }
  const double rx2 = RX * RX, ry2 = RY * RY;
  const double den = rx2 * y1p * y1p + ry2 * x1p * x1p;
  // Rounding can push the difference slightly below zero when the radii only just reach; the max
  // keeps the square root from yielding NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, (rx2 * ry2 - den) / den)) : 0;
  // Two ellipses fit the same end points and radii; the two flags together pick the centre, and
  // the sign selects it.
  if (LargeArc == SweepCW) coef = -coef;
  const double cxp = coef * RX * y1p / RY, cyp = -coef * RY * x1p / RX;
  const double cx = cp * cxp - sp * cyp + (x1 + X) / 2, cy = sp * cxp + cp * cyp + (y1 + Y) / 2;
  const double ux = (x1p - cxp) / RX, uy = (y1p - cyp) / RY;
  const double vx = (-x1p - cxp) / RX, vy = (-y1p - cyp) / RY;
  const double theta1 = VectorAngle(1, 0, ux, uy);
  double dtheta = VectorAngle(ux, uy, vx, vy);
  // VectorAngle returns the shorter way round, so a result against the wanted direction is taken
  // the other way: -90 degrees with SweepCW becomes 270.
  if (!SweepCW && dtheta > 0) dtheta -= 2 * std::numbers::pi;
  if (SweepCW && dtheta < 0) dtheta += 2 * std::numbers::pi;
  // The small subtraction keeps a quarter turn from being rounded up to two segments; a half turn
  // gives two.
  const int segments = std::max(1, int(std::ceil(std::fabs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
  const double step = dtheta / segments;
  // Control distance on the unit circle for one segment; for a quarter turn it equals kKappa.
  const double alpha = 4.0 / 3.0 * std::tan(step / 4);
  // Takes a point on the unit circle to the scaled, turned and shifted ellipse.
  auto map = [&](double ex, double ey) {
    return TDPoint{cx + RX * cp * ex - RY * sp * ey, cy + RX * sp * ex + RY * cp * ey};
  };
  double t = theta1;
  for (int i = 0; i < segments; ++i) {
    const double t2 = t + step;
    const double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(t2), s2 = std::sin(t2);
    const TDPoint a = map(c1 - alpha * s1, s1 + alpha * c1);
    const TDPoint b = map(c2 + alpha * s2, s2 - alpha * c2);
    // The last end point is exact so following segments join without a gap.
    const TDPoint e = i == segments - 1 ? TDPoint{X, Y} : map(c2, s2);
    BezierTo(a.X, a.Y, b.X, b.Y, e.X, e.Y);
    t = t2;
  }
}

// The current point goes back to the figure's start and stays valid, so a LineTo after closing
// draws on from there without a MoveTo.
void TIECanvasPath::CloseFigure() {
  if (!fHasCurrent) return;
  fElements.push_back({pkClose, {}});
  fCurrent = fFigureStart;
}

void TIECanvasPath::AddPolygon(const std::vector<TDPoint>& Points, bool Close) {
  if (Points.empty()) return;
  MoveTo(Points[0].X, Points[0].Y);
  for (size_t i = 1; i < Points.size(); ++i) LineTo(Points[i].X, Points[i].Y);
  if (Close) CloseFigure();
}

// The corners may come in any order, since the radii are absolute. Four quarter curves run from
// the rightmost point, clockwise on screen.
void TIECanvasPath::AddEllipse(double X1, double Y1, double X2, double Y2) {
  const double cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2;
  const double rx = std::fabs(X2 - X1) / 2, ry = std::fabs(Y2 - Y1) / 2;
  const double kx = rx * kKappa, ky = ry * kKappa;
  MoveTo(cx + rx, cy);
  BezierTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  BezierTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  BezierTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  BezierTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  CloseFigure();
}

// Gives one point list per figure, with curves replaced by chords within Tolerance.
std::vector<std::vector<TDPoint>> TIECanvasPath::Flatten(double Tolerance) const {
  std::vector<std::vector<TDPoint>> figures;
  TDPoint current{};
  bool closed = false;
  for (const TElement& e : fElements) {
    // Drawing on after a close starts a new figure at the closing point.
    if (closed && e.Kind != pkMove && e.Kind != pkClose) figures.push_back({current});
    closed = e.Kind == pkClose;
    switch (e.Kind) {
      case pkMove:
        figures.push_back({e.P[0]});
        current = e.P[0];
        break;
      case pkLine:
        figures.back().push_back(e.P[0]);
        current = e.P[0];
        break;
      case pkCubic:
        FlattenCubic(current, e.P[0], e.P[1], e.P[2], Tolerance, 0, figures.back());
        current = e.P[2];
        break;
      case pkClose:
        if (!figures.empty() && !figures.back().empty()) {
          current = figures.back().front();
          // A closed figure repeats its first point at the end, unless the drawing already arrived
          // there, so no segment of zero length appears.
          if (figures.back().back() != current) figures.back().push_back(current);
        }
        break;
    }
  }
  return figures;
}

// ---------------------------------------------------------------------------
// Canvas

struct TIECanvas::TImpl {
  // Not owned: a canvas that is not redirected reads and writes it again in Flush, so the bitmap
  // must outlive the canvas.
  TIEBitmap* Bitmap = nullptr;
  cairo_surface_t* Surface = nullptr;
  cairo_t* Cr = nullptr;
  bool AlphaTouched = false;  // transparency made on a bitmap without alpha channel
  // Drawing onto a caller's context: its transform and the picture's extent
  // there stand for the bitmap's pixel grid.
  bool Redirected = false;
  // Identity for a bitmap, the caller's transform when redirected; ResetTransform and BaseClip go
  // back to it.
  cairo_matrix_t Base;
  int W = 0, H = 0;

  TImpl() { cairo_matrix_init_identity(&Base); }
  // Also runs when the canvas constructor throws halfway, hence the null tests. The restore pairs
  // with the cairo_save made on taking over the caller's context, and the destroy only drops this
  // canvas's own reference to it.
  ~TImpl() {
    if (Cr) {
      if (Redirected) cairo_restore(Cr);
      cairo_destroy(Cr);
    }
    if (Surface) cairo_surface_destroy(Surface);
  }
};

namespace {

// The innermost redirect of this thread; outer ones are reached through fPrevious.
thread_local TIECanvasRedirect* tActiveRedirect = nullptr;

// Pixel memory of canvas surfaces, kept per thread for the next canvas: a
// frame draws many shapes one after another, and a fresh surface costs its
// page faults and zero fill although LoadSurface writes every pixel anyway.
struct TSurfaceBlock {
  std::unique_ptr<uint8_t[]> Data;
  size_t Size = 0;
};
constexpr size_t kKeptSurfaceBlocks = 4;
// 64 MiB, the size of a 4096 x 4096 surface at 4 bytes a pixel, which is still kept.
constexpr size_t kLargestKeptBlock = size_t(64) << 20;
thread_local std::vector<TSurfaceBlock> tFreeSurfaceBlocks;
// Only the address matters to Cairo, as the key under which the block hangs on its surface.
const cairo_user_data_key_t kSurfaceBlockKey{};

// Picks the smallest kept block that is large enough: with 4, 8 and 16 MiB kept, a request for 6
// gets the 8. The caller owns the result, whose Data is null when memory ran out and otherwise
// holds leftover bytes.
TSurfaceBlock* TakeSurfaceBlock(size_t size) {
  auto& free = tFreeSurfaceBlocks;
  auto best = free.end();
  for (auto it = free.begin(); it != free.end(); ++it)
    if (it->Size >= size && (best == free.end() || it->Size < best->Size)) best = it;
  auto* block = new TSurfaceBlock;
  if (best != free.end()) {
    *block = std::move(*best);
    free.erase(best);
  } else {
    block->Data.reset(new (std::nothrow) uint8_t[size]);
    block->Size = block->Data ? size : 0;
  }
  return block;
}

// The surface's destroy callback: the block goes back to the thread that
// destroys the surface, the largest ones are freed.
void ReturnSurfaceBlock(void* p) {
  // Ownership is taken first, so an early return below frees the memory.
  std::unique_ptr<TSurfaceBlock> block(static_cast<TSurfaceBlock*>(p));
  if (!block->Data || block->Size > kLargestKeptBlock) return;
  auto& free = tFreeSurfaceBlocks;
  // When the list is full, a larger block replaces the smallest kept one: with 1, 2, 4 and 8 MiB
  // kept, a returned 3 drops the 1, while a returned block of 1 is itself freed.
  if (free.size() >= kKeptSurfaceBlocks) {
    auto smallest = std::min_element(free.begin(), free.end(),
                                     [](const TSurfaceBlock& a, const TSurfaceBlock& b) { return a.Size < b.Size; });
    if (smallest->Size >= block->Size) return;
    free.erase(smallest);
  }
  free.push_back(std::move(*block));
}

// An ARGB32 surface whose pixels are not cleared: the caller writes them all.
cairo_surface_t* CreateUnclearedSurface(int w, int h) {
  // Cairo returns -1 for a width it cannot handle; its own create call then reports the error
  // through the surface status, which the canvas constructor tests.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  if (stride <= 0) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  TSurfaceBlock* block = TakeSurfaceBlock(size_t(stride) * size_t(h));
  if (!block->Data) {
    delete block;
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  }
  // Cairo does not own this memory. Attaching the block as user data ties its life to the surface,
  // and ReturnSurfaceBlock gets it back once the surface is gone.
  cairo_surface_t* surf = cairo_image_surface_create_for_data(block->Data.get(), CAIRO_FORMAT_ARGB32, w, h, stride);
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surf, &kSurfaceBlockKey, block, ReturnSurfaceBlock) != CAIRO_STATUS_SUCCESS) {
    // The callback was not attached in this case, so the block is deleted by hand, and only after
    // the surface that points into it.
    cairo_surface_destroy(surf);
    delete block;
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  }
  return surf;
}

// The half pixel is added inside the base transform and scales with it: under a base scale of 3 it
// shifts by 1.5 target units.
void BaseTransform(cairo_t* cr, const cairo_matrix_t& base) {
  cairo_set_matrix(cr, &base);
  cairo_translate(cr, 0.5, 0.5);  // integer coordinates are pixel centres
}

// The picture's own extent as the clip, as a bitmap's edges clip it.
void BaseClip(cairo_t* cr, const TIECanvas::TImpl& impl) {
  // The rectangle is set under the plain base transform, without the half pixel shift, so it meets
  // the picture's outer edges. The present transform is put back afterwards; the clip itself can
  // only narrow what was there.
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_set_matrix(cr, &impl.Base);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, impl.W, impl.H);
  cairo_clip(cr);
  cairo_set_matrix(cr, &m);
}

// Needs a 24 bit bitmap with blue first in memory and a surface of the same size. Without an alpha
// channel the pixels become opaque; otherwise the colours are multiplied by alpha, as Cairo
// expects.
void LoadSurface(TIEBitmap& bmp, cairo_surface_t* surf) {
  unsigned char* data = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  const int w = bmp.Width(), h = bmp.Height();
  TIEBitmap* alpha = bmp.HasAlphaChannel() ? bmp.AlphaChannel() : nullptr;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = bmp.GetScanline(y);
    uint32_t* dst = reinterpret_cast<uint32_t*>(data + int64_t(y) * stride);
    if (!alpha) {
      for (int x = 0; x < w; ++x, src += 3)
        dst[x] = 0xFF000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
      continue;
    }
    const uint8_t* a = alpha->GetScanline(y);
    // Freshly allocated content is transparent throughout: premultiplied, a
    // transparent row is all zero.
    if (a[0] == 0 && std::all_of(a, a + w, [](uint8_t v) { return v == 0; })) {
      std::memset(dst, 0, size_t(w) * 4);
      continue;
    }
    for (int x = 0; x < w; ++x, src += 3) {
      const uint32_t av = a[x];
      // Rounded to the nearest level, which can cost one on the way back: 200 at alpha 128 is
      // stored as 100, and Unpremultiply returns 199.
      const uint32_t r = (src[2] * av + 127) / 255, g = (src[1] * av + 127) / 255,
                     b = (src[0] * av + 127) / 255;
      dst[x] = (av << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // Cairo must be told that its pixels were written directly, or it may go on with older cached
  // contents.
  cairo_surface_mark_dirty(surf);
}

// Alpha must not be zero; StoreSurface handles that case before. The limit of 255 covers a colour
// part larger than its alpha.
inline uint8_t Unpremultiply(uint32_t c, uint32_t a) {
  return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
}

void StoreSurface(cairo_surface_t* surf, TIEBitmap& bmp, bool writeAlpha) {
  // Drawing still pending in Cairo must reach the memory before it is read directly.
  cairo_surface_flush(surf);
  const unsigned char* data = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  const int w = bmp.Width(), h = bmp.Height();
  // Without writeAlpha the surface's alpha is dropped and only the colours are kept.
  TIEBitmap* alpha = writeAlpha ? bmp.AlphaChannel() : nullptr;
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(data + int64_t(y) * stride);
    uint8_t* dst = bmp.GetScanline(y);
    uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
    for (int x = 0; x < w; ++x, dst += 3) {
      const uint32_t p = src[x];
      const uint32_t av = p >> 24;
      if (a) a[x] = static_cast<uint8_t>(av);
      if (av == 255) {
        dst[0] = p & 0xFF;
        dst[1] = (p >> 8) & 0xFF;
        dst[2] = (p >> 16) & 0xFF;
      } else if (av == 0) {
        dst[0] = dst[1] = dst[2] = 255;  // transparent pixels read as white
      } else {
        dst[0] = Unpremultiply(p & 0xFF, av);
        dst[1] = Unpremultiply((p >> 8) & 0xFF, av);
        dst[2] = Unpremultiply((p >> 16) & 0xFF, av);
      }
    }
  }
  bmp.Changed();
}

}  // namespace

// The constructor itself rejects only an empty bitmap up front, so callers test here first to
// avoid an exception for one that is too large.
bool TIECanvas::CanBind(const TIEBitmap& Bitmap) {
  return !Bitmap.IsEmpty() && Bitmap.Width() <= kMaxSide && Bitmap.Height() <= kMaxSide;
}

// Redirects nest as a stack, so they must be destroyed in reverse order on the thread that made
// them. The context is only borrowed and must stay valid while the redirect is active.
TIECanvasRedirect::TIECanvasRedirect(int Width, int Height, _cairo* Context)
    : fWidth(Width), fHeight(Height), fContext(Context), fPrevious(tActiveRedirect) {
  tActiveRedirect = this;
}

TIECanvasRedirect::~TIECanvasRedirect() { tActiveRedirect = fPrevious; }

_cairo* TIECanvasRedirect::Take(const TIEBitmap& Bitmap) {
  TIECanvasRedirect* r = tActiveRedirect;
  // The size tells the awaited bitmap from helper bitmaps drawn meanwhile, and fUsed lets just one
  // canvas through; others draw on their own bitmaps as usual.
  if (!r || r->fUsed || Bitmap.Width() != r->fWidth || Bitmap.Height() != r->fHeight) return nullptr;
  r->fUsed = true;
  return r->fContext;
}

TIECanvas::TIECanvas(TIEBitmap& Bitmap) : fImpl(std::make_unique<TImpl>()) {
  if (Bitmap.IsEmpty()) throw EIEException("Canvas cannot bind to bitmap");
  if (cairo_t* target = TIECanvasRedirect::Take(Bitmap)) {
    fImpl->Bitmap = &Bitmap;
    fImpl->Redirected = true;
    fImpl->W = Bitmap.Width();
    fImpl->H = Bitmap.Height();
    fImpl->Cr = cairo_reference(target);
    // Saved before clip, line cap and transform change, so the destructor can hand the context
    // back as it was lent.
    cairo_save(fImpl->Cr);
    // Must be read before BaseTransform adds the half pixel shift, and before BaseClip, which uses
    // it along with W and H.
    cairo_get_matrix(fImpl->Cr, &fImpl->Base);
    BaseClip(fImpl->Cr, *fImpl);
    cairo_set_line_cap(fImpl->Cr, CAIRO_LINE_CAP_BUTT);
    BaseTransform(fImpl->Cr, fImpl->Base);
    return;
  }
  // LoadSurface and StoreSurface step through rows by 3 bytes a pixel, so other formats are
  // converted first.
  if (Bitmap.PixelFormat() != ie24RGB) Bitmap.SetPixelFormat(ie24RGB);
  fImpl->Bitmap = &Bitmap;
  fImpl->Surface = CreateUnclearedSurface(Bitmap.Width(), Bitmap.Height());
  if (cairo_surface_status(fImpl->Surface) != CAIRO_STATUS_SUCCESS)
    throw EIEException("Canvas cannot bind to bitmap");
  // The surface starts with leftover memory; this fills it completely and must come before any
  // drawing.
  LoadSurface(Bitmap, fImpl->Surface);
  fImpl->Cr = cairo_create(fImpl->Surface);
  if (cairo_status(fImpl->Cr) != CAIRO_STATUS_SUCCESS) throw EIEException("Canvas cannot bind to bitmap");
  cairo_set_line_cap(fImpl->Cr, CAIRO_LINE_CAP_BUTT);
  BaseTransform(fImpl->Cr, fImpl->Base);
}

TIECanvas::~TIECanvas() {
  // The caller's context goes back to the state it lent, whatever was left saved.
  if (fImpl->Redirected)
    for (size_t i = 0; i < fSavedSmoothing.size(); ++i) cairo_restore(fImpl->Cr);
  // For a bitmap this is the last write-back, so a caller who needs to know of a failure must call
  // Flush before.
  try {
    Flush();
  } catch (...) {
    // A destructor must not throw; Flush only fails when the bitmap was freed.
  }
}

// The canvas stays usable afterwards but does not load the bitmap again: pixels changed directly
// in the bitmap in between are overwritten by the next Flush.
void TIECanvas::Flush() {
  if (fImpl->Redirected) return;  // the target keeps the drawing
  TIEBitmap& bmp = *fImpl->Bitmap;
  if (bmp.Width() != cairo_image_surface_get_width(fImpl->Surface) ||
      bmp.Height() != cairo_image_surface_get_height(fImpl->Surface) || bmp.PixelFormat() != ie24RGB)
    throw EIEException("Canvas bitmap changed size");
  // Alpha is also written after ClearAll on a bitmap that had no alpha channel, as otherwise the
  // cleared area would only turn white.
  StoreSurface(fImpl->Surface, bmp, bmp.HasAlphaChannel() || fImpl->AlphaTouched);
}

int TIECanvas::Width() const {
  return fImpl->Redirected ? fImpl->W : cairo_image_surface_get_width(fImpl->Surface);
}
int TIECanvas::Height() const {
  return fImpl->Redirected ? fImpl->H : cairo_image_surface_get_height(fImpl->Surface);
}

namespace {

// Made for a single call; it refers to the canvas's pen and brush, so the settings at the time of
// the call apply.
struct TDrawState {
  cairo_t* cr;
  const TIECanvasPen& pen;
  const TIECanvasBrush& brush;
  TIESmoothingMode smoothing;

  void Antialias() const {
    cairo_set_antialias(cr, smoothing == iesmBestRenderingQuality ? CAIRO_ANTIALIAS_GOOD
                                                                  : CAIRO_ANTIALIAS_NONE);
  }
  bool CanFill() const { return !brush.Clear && brush.Color != clNone; }
  bool CanStroke() const { return !pen.Clear && pen.Width > 0 && pen.Color != clNone; }

  // Consumes the context's current path unless preserve is set, which Draw uses to stroke the same
  // path afterwards.
  void Fill(bool preserve) const {
    cairo_set_fill_rule(cr, brush.FillMode == ieFillWinding ? CAIRO_FILL_RULE_WINDING
                                                            : CAIRO_FILL_RULE_EVEN_ODD);
    if (brush.Gradient && brush.GradientP1 != brush.GradientP2 && brush.Color2 != clNone) {
      cairo_pattern_t* p = cairo_pattern_create_linear(brush.GradientP1.X, brush.GradientP1.Y,
                                                       brush.GradientP2.X, brush.GradientP2.Y);
      AddColorStop(p, 0, brush.Color, brush.Transparency);
      AddColorStop(p, 1, brush.Color2, brush.Transparency2);
      // Beyond the two end points the colours run back and forth instead of stopping at the last
      // one.
      cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
      cairo_set_source(cr, p);
      // The context holds its own reference since cairo_set_source, so this releases only the
      // local one.
      cairo_pattern_destroy(p);
    } else {
      SetSourceColor(cr, brush.Color, brush.Transparency);
    }
    if (preserve) cairo_fill_preserve(cr);
    else cairo_fill(cr);
  }

  // The width counts in the coordinates current at stroking, so Scale also scales the pen. Dashes
  // follow the pen width: iegpDashDot at width 3 becomes 9, 3, 3, 3.
  void Stroke() const {
    SetSourceColor(cr, pen.Color, pen.Transparency);
    cairo_set_line_width(cr, pen.Width);
    cairo_set_line_join(cr, CairoJoin(pen.LineJoin));
    cairo_set_miter_limit(cr, 10);
    std::vector<double> dashes = DashPattern(pen.Style);
    for (double& d : dashes) d *= pen.Width;
    cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
    cairo_stroke(cr);
  }

  // The fill comes first, so the inner half of the outline lies over it. A clear brush, a pen
  // without width or the colour clNone switches off its own part only.
  void Draw(const TIECanvasPath& path, bool fill, bool stroke) const {
    fill = fill && CanFill();
    stroke = stroke && CanStroke();
    if (path.IsEmpty() || (!fill && !stroke)) return;
    Antialias();
    AppendPath(cr, path);
    if (fill) Fill(stroke);
    if (stroke) Stroke();
    cairo_new_path(cr);
  }
};

}  // namespace

void TIECanvas::FillPath(const TIECanvasPath& Path) {
  TDrawState{fImpl->Cr, fPen, fBrush, fSmoothing}.Draw(Path, true, false);
}

void TIECanvas::StrokePath(const TIECanvasPath& Path) {
  TDrawState{fImpl->Cr, fPen, fBrush, fSmoothing}.Draw(Path, false, true);
}

void TIECanvas::DrawPath(const TIECanvasPath& Path) {
  TDrawState{fImpl->Cr, fPen, fBrush, fSmoothing}.Draw(Path, true, true);
}

void TIECanvas::Polygon(const std::vector<TDPoint>& Points) {
  TIECanvasPath p;
  p.AddPolygon(Points, true);
  DrawPath(p);
}

void TIECanvas::Polygon(const std::vector<TPoint>& Points) {
  std::vector<TDPoint> d;
  d.reserve(Points.size());
  for (const TPoint& p : Points) d.push_back(TDPoint{double(p.X), double(p.Y)});
  Polygon(d);
}

void TIECanvas::Polyline(const std::vector<TDPoint>& Points) {
  TIECanvasPath p;
  p.AddPolygon(Points, false);
  StrokePath(p);
}

void TIECanvas::Line(double X1, double Y1, double X2, double Y2) {
  TIECanvasPath p;
  p.MoveTo(X1, Y1);
  p.LineTo(X2, Y2);
  StrokePath(p);
}

void TIECanvas::Ellipse(double X1, double Y1, double X2, double Y2) {
  TIECanvasPath p;
  p.AddEllipse(X1, Y1, X2, Y2);
  DrawPath(p);
}

// Right and bottom are exclusive: (0,0) to (10,5) fills pixels 0 .. 9 by 0 .. 4, and the outline
// runs through the centres of columns 0 and 9 and of rows 0 and 4.
void TIECanvas::Rectangle(double X1, double Y1, double X2, double Y2) {
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  // The fill covers whole pixels; the outline runs through the edge pixels.
  TIECanvasPath cells;
  cells.AddPolygon({{X1 - 0.5, Y1 - 0.5}, {X2 - 0.5, Y1 - 0.5}, {X2 - 0.5, Y2 - 0.5}, {X1 - 0.5, Y2 - 0.5}}, true);
  FillPath(cells);
  TIECanvasPath edge;
  edge.AddPolygon({{X1, Y1}, {X2 - 1, Y1}, {X2 - 1, Y2 - 1}, {X1, Y2 - 1}}, true);
  StrokePath(edge);
}

// CornerW and CornerH are full widths of the corner ellipse, halved here and limited to half the
// side: with X from 0 to 21 a CornerW of 50 gives a radius of 10. Right and bottom are exclusive
// as in Rectangle.
void TIECanvas::RoundRect(double X1, double Y1, double X2, double Y2, double CornerW, double CornerH) {
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  const double r = X2 - 1, b = Y2 - 1;
  const double rx = std::clamp(CornerW / 2, 0.0, std::max(0.0, (r - X1) / 2));
  const double ry = std::clamp(CornerH / 2, 0.0, std::max(0.0, (b - Y1) / 2));
  if (rx <= 0 || ry <= 0) return Rectangle(X1, Y1, X2, Y2);
  // The control points are measured from the box's corner here, hence one minus kKappa.
  const double kx = rx * (1 - kKappa), ky = ry * (1 - kKappa);
  TIECanvasPath p;
  p.MoveTo(X1 + rx, Y1);
  p.LineTo(r - rx, Y1);
  p.BezierTo(r - kx, Y1, r, Y1 + ky, r, Y1 + ry);
  p.LineTo(r, b - ry);
  p.BezierTo(r, b - ky, r - kx, b, r - rx, b);
  p.LineTo(X1 + rx, b);
  p.BezierTo(X1 + kx, b, X1, b - ky, X1, b - ry);
  p.LineTo(X1, Y1 + ry);
  p.BezierTo(X1, Y1 + ky, X1 + kx, Y1, X1 + rx, Y1);
  p.CloseFigure();
  DrawPath(p);
}

// Fills whole pixels without an outline; right and bottom are exclusive, so 0 .. 2 covers pixels 0
// and 1.
void TIECanvas::FillRect(const TRect& R) {
  TIECanvasPath cells;
  const double l = R.Left - 0.5, t = R.Top - 0.5, r = R.Right - 0.5, b = R.Bottom - 0.5;
  cells.AddPolygon({{l, t}, {r, t}, {r, b}, {l, b}}, true);
  FillPath(cells);
}

// Clears past any clip set with SetClipRect; the save and restore bring that clip and the drawing
// operator back.
void TIECanvas::ClearAll() {
  cairo_t* cr = fImpl->Cr;
  cairo_save(cr);
  cairo_reset_clip(cr);
  // Without this clip the paint would reach beyond the picture on the caller's page.
  if (fImpl->Redirected) BaseClip(cr, *fImpl);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
  fImpl->AlphaTouched = true;
}

// Cairo intersects clips, so repeated calls only narrow the area until ResetClip or Restore. A
// rectangle of no or negative size clips everything away.
void TIECanvas::SetClipRect(const TRect& R) {
  cairo_t* cr = fImpl->Cr;
  cairo_new_path(cr);
  cairo_rectangle(cr, R.Left - 0.5, R.Top - 0.5, std::max(0, R.Width()), std::max(0, R.Height()));
  cairo_clip(cr);
}

void TIECanvas::ResetClip() {
  cairo_reset_clip(fImpl->Cr);
  if (fImpl->Redirected) BaseClip(fImpl->Cr, *fImpl);
}

// Covers the transform, the clip and the smoothing mode; pen, brush and font are not saved. The
// smoothing mode lives outside Cairo, so it has its own stack, whose length also counts the open
// saves for the destructor.
void TIECanvas::Save() {
  cairo_save(fImpl->Cr);
  fSavedSmoothing.push_back(fSmoothing);
}

void TIECanvas::Restore() {
  if (fSavedSmoothing.empty()) return;  // unbalanced restore: nothing saved
  cairo_restore(fImpl->Cr);
  fSmoothing = fSavedSmoothing.back();
  fSavedSmoothing.pop_back();
}

void TIECanvas::Translate(double DX, double DY) { cairo_translate(fImpl->Cr, DX, DY); }
void TIECanvas::Scale(double SX, double SY) {
  // A zero or infinite factor would leave Cairo with a transform it cannot invert and put the
  // context into a lasting error state, so such calls are ignored.
  if (SX != 0 && SY != 0 && std::isfinite(SX) && std::isfinite(SY)) cairo_scale(fImpl->Cr, SX, SY);
}

// Cairo applies the last transform first: a point is moved so that the centre is the origin,
// turned and moved back, which leaves (CX, CY) in place.
void TIECanvas::RotateAt(double AngleDeg, double CX, double CY) {
  cairo_t* cr = fImpl->Cr;
  cairo_translate(cr, CX, CY);
  cairo_rotate(cr, IEDegToRad(-AngleDeg));  // y grows downwards: negative turns counter-clockwise
  cairo_translate(cr, -CX, -CY);
}

void TIECanvas::ResetTransform() { BaseTransform(fImpl->Cr, fImpl->Base); }

// ---------------------------------------------------------------------------
// Text

namespace {

struct TLayout {
  PangoLayout* L = nullptr;
  ~TLayout() {
    if (L) g_object_unref(L);
  }
};

// Builds the one layout used by both MeasureText and DrawText, so that measured and drawn sizes
// agree. It must get an empty TLayout, which then owns the result; wrapWidth 0 means no wrapping.
void MakeLayout(cairo_t* cr, const TIECanvasFont& font, bool antialias, const std::string& text,
                int wrapWidth, TIEAlignment align, TLayout& out) {
  out.L = pango_cairo_create_layout(cr);
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_antialias(opts, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Unhinted metrics keep measured sizes independent of the transform.
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  // Hinted outlines snap to the device pixel grid, which moves with the zoom.
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  PangoContext* ctx = pango_layout_get_context(out.L);
  pango_cairo_context_set_font_options(ctx, opts);
  cairo_font_options_destroy(opts);
  // Glyph positions rounded to device pixels would make a scaled drawing
  // measure differently from the unscaled one and break lines elsewhere.
  pango_context_set_round_glyph_positions(ctx, FALSE);
  // The options above were changed behind the layout's back; this makes it drop anything computed
  // with the old ones.
  pango_layout_context_changed(out.L);

  PangoFontDescription* fd = pango_font_description_new();
  pango_font_description_set_family(fd, font.Name.empty() ? "Sans" : font.Name.c_str());
  // The sign of Height is ignored; only its size counts, as pixels and not points, so the size
  // does not depend on Pango's resolution.
  const int px = std::clamp(std::abs(font.Height), 1, 10000);
  pango_font_description_set_absolute_size(fd, double(px) * PANGO_SCALE);
  pango_font_description_set_weight(fd, font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(fd, font.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(out.L, fd);
  pango_font_description_free(fd);

  if (font.Underline || font.StrikeOut) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.Underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.StrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(out.L, attrs);
    pango_attr_list_unref(attrs);
  }

  // Pango needs valid UTF-8; damaged bytes become replacement characters.
  gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
  pango_layout_set_text(out.L, valid, -1);
  // Pango has copied the text, so the repaired string can go.
  g_free(valid);

  if (wrapWidth > 0) {
    // The limit keeps the product within an int: 1048576 times Pango's 1024 units is 2 to the
    // power of 30.
    pango_layout_set_width(out.L, std::min(wrapWidth, 1 << 20) * PANGO_SCALE);
    pango_layout_set_wrap(out.L, PANGO_WRAP_WORD);
  }
  pango_layout_set_justify(out.L, align == iejJustify);
  pango_layout_set_alignment(out.L, align == iejRight    ? PANGO_ALIGN_RIGHT
                                    : align == iejCenter ? PANGO_ALIGN_CENTER
                                                         : PANGO_ALIGN_LEFT);
}

}  // namespace

// Returns the logical size, which includes line height and spacing and not just the inked area, in
// whole pixels. Empty text gives a zero size.
TIETextSize TIECanvas::MeasureText(const std::string& Text, int WrapWidth) {
  if (Text.empty()) return {};
  TLayout lay;
  MakeLayout(fImpl->Cr, fFont, fTextAntiAlias, Text, WrapWidth, iejLeft, lay);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(lay.L, nullptr, &logical);
  return {logical.width, logical.height};
}

void TIECanvas::DrawText(const std::string& Text, const TRect& R, TIEAlignment Alignment,
                         bool WordWrap, double Angle) {
  if (Text.empty() || fFont.Color == clNone) return;
  cairo_t* cr = fImpl->Cr;
  // At least 1, as a width of 0 would switch wrapping off in MakeLayout.
  const int wrap = WordWrap ? std::max(1, R.Width()) : 0;
  TLayout lay;
  MakeLayout(cr, fFont, fTextAntiAlias, Text, wrap, Alignment, lay);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(lay.L, nullptr, &logical);
  const double bw = WordWrap ? wrap : logical.width, bh = logical.height;

  cairo_save(cr);
  // Text boxes are laid on pixel edges: pixel L spans L - 0.5 .. L + 0.5 here.
  if (Angle == 0) {
    double x = R.Left - 0.5;
    if (!WordWrap) {
      // Negative when the text is wider than the box; right-aligned text then sticks out on the
      // left. A box of 100 with text of 40 leaves 60 to shift by.
      const int room = R.Width() - logical.width;
      if (Alignment == iejRight) x += room;
      else if (Alignment == iejCenter || Alignment == iejJustify) x += Div(room, 2);
    }
    cairo_translate(cr, x, R.Top - 0.5);
  } else {
    // Turned text is centred on the middle of the box and rotated about it, so Alignment affects
    // only the lines among themselves.
    cairo_translate(cr, (R.Left + R.Right) / 2.0 - 0.5, (R.Top + R.Bottom) / 2.0 - 0.5);
    cairo_rotate(cr, IEDegToRad(-Angle));
    cairo_translate(cr, -bw / 2, -bh / 2);
  }
  // Removes the layout's own horizontal offset, so the text starts exactly at the position worked
  // out above.
  if (!WordWrap) cairo_translate(cr, -logical.x, 0);
  cairo_move_to(cr, 0, 0);

  const TIECanvasTextStyling& st = fTextStyling;
  const bool gradient = st.GradientSet(fFont.Color);
  if (!st.OutlineVisible() && !gradient) {
    // Plain text is shown as glyphs, which lets a vector target keep it as text; the other branch
    // turns it into outlines. The fill transparency of the styling is not used here.
    SetSourceColor(cr, fFont.Color, 255);
    pango_cairo_show_layout(cr, lay.L);
  } else {
    // Filled outlines ignore the layout's font options, so smoothing has to be set on the context
    // as well.
    cairo_set_antialias(cr, fTextAntiAlias ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    pango_cairo_layout_path(cr, lay.L);
    // Glyph contours that overlap stay solid; the even-odd rule would cut holes where they cross.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (gradient) {
      // The gradient box is given in layout coordinates, where unwrapped text begins at logical.x
      // because of the shift above.
      const double ox = WordWrap ? 0 : logical.x;
      const TIEGradientPoints gp =
          GradientPoints(st.FillGradient, TRect{IERound(ox), 0, IERound(ox + bw), IERound(bh)});
      cairo_pattern_t* p = cairo_pattern_create_linear(gp.P1.X, gp.P1.Y, gp.P2.X, gp.P2.Y);
      AddColorStop(p, 0, fFont.Color, st.FillTransparency1);
      AddColorStop(p, 1, st.FillColor2, st.FillTransparency2);
      cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
      cairo_set_source(cr, p);
      cairo_pattern_destroy(p);
    } else {
      SetSourceColor(cr, fFont.Color, st.FillTransparency1);
    }
    cairo_fill_preserve(cr);
    if (st.OutlineVisible()) {
      SetSourceColor(cr, st.BorderColor, 255);
      cairo_set_line_width(cr, st.BorderWidth());
      cairo_set_line_join(cr, CairoJoin(st.BorderLineJoin));
      // A dash pattern left in the context by an earlier shape would otherwise break up the text
      // outline.
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_stroke(cr);
    }
    cairo_new_path(cr);
  }
  cairo_restore(cr);
}

}  // namespace zz
