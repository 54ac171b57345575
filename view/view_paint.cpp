// Painting the view into its back buffer: the background (solid or
// chessboard), the layers, the shading outside the current layer, layer
// boxes and grips.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "document/colors.h"
#include "document/ie_math.h"
#include "layers/canvas.h"
#include "view/view.h"

namespace zz {

namespace {

// Rectangles that do not meet give a result with Right below Left or Bottom below Top, not a zero
// rectangle, so callers test IsEmpty or use loops that then never start.
TRect Intersect(const TRect& a, const TRect& b) {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

TRect ClipOf(const TIEBitmap& bmp, const TRect* UpdRect) {
  const TRect whole{0, 0, bmp.Width(), bmp.Height()};
  return UpdRect ? Intersect(whole, *UpdRect) : whole;
}

// Fills columns x0 up to but not including x1, in the byte order blue, green, red. Nothing is
// clipped here; the span must already lie inside the row.
void FillSpan(uint8_t* row, int32_t x0, int32_t x1, TRGB c) {
  for (uint8_t* p = row + int64_t(x0) * 3; x0 < x1; ++x0, p += 3) {
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  }
}

// Colours the top row pixel by pixel and copies it to the rows below. The rectangle must lie
// within the bitmap, which callers ensure by intersecting with the clip first.
void FillRectRGB(TIEBitmap& bmp, const TRect& r, TRGB c) {
  if (r.IsEmpty()) return;
  FillSpan(bmp.GetScanline(r.Top), r.Left, r.Right, c);
  const size_t bytes = size_t(r.Width()) * 3;
  const uint8_t* first = bmp.GetScanline(r.Top) + int64_t(r.Left) * 3;
  for (int32_t y = r.Top + 1; y < r.Bottom; ++y)
    std::memcpy(bmp.GetScanline(y) + int64_t(r.Left) * 3, first, bytes);
}

// Whether (x, y) lies on the 8-pixel hatch of a brush style.
bool OnHatch(TBrushStyle s, int32_t x, int32_t y) {
  // The mask also works for negative differences, so the diagonals continue across the axes. Point
  // (3, 3) lies on the forward diagonal, (3, 5) on the backward one.
  const bool h = (y & 7) == 0, v = (x & 7) == 0;
  const bool f = ((x - y) & 7) == 0, b = ((x + y) & 7) == 0;
  switch (s) {
    case bsSolid: return true;
    case bsClear: return false;
    case bsHorizontal: return h;
    case bsVertical: return v;
    case bsFDiagonal: return f;
    case bsBDiagonal: return b;
    case bsCross: return h || v;
    case bsDiagCross: return f || b;
  }
  return true;
}

// On/off runs of the pen styles, in pixels along the line.
std::vector<int32_t> DashPattern(TPenStyle s) {
  // Entries alternate between on and off, starting with on, so a list needs an even length. An
  // empty list means an unbroken line.
  switch (s) {
    case psDot: return {1, 1};
    case psDash: return {6, 2};
    case psDashDot: return {6, 2, 1, 2};
    case psDashDotDot: return {6, 2, 1, 2, 1, 2};
    default: return {};
  }
}

// Draws one-pixel polylines with a dash pattern, each pixel at most once, so
// an inverting pen never undoes itself where segments meet.
class TPixelPen {
 public:
  // Bitmap and pen are held by reference and must outlive this object. The dash counter starts at
  // 0 here, so each new pen object starts its pattern afresh.
  TPixelPen(TIEBitmap& bmp, const TIEViewPen& pen)
      : fBmp(bmp), fPen(pen), fColor(TColor2TRGB(pen.Color)), fDash(DashPattern(pen.Style)) {}

  // The modulo closes the outline. As each segment leaves out its end point, every corner is
  // plotted by one segment only, and the dash runs on round the corners.
  void Polygon(const std::vector<TPoint>& pts) {
    for (size_t i = 0; i < pts.size(); ++i) Segment(pts[i], pts[(i + 1) % pts.size()]);
  }
  // No segment follows to draw the end point, so it is plotted separately. Equal points therefore
  // still give one pixel.
  void Line(TPoint a, TPoint b) {
    Segment(a, b);
    Plot(b.X, b.Y);
  }

 private:
  // From a to b, b itself excluded (the next segment starts there). A
  // segment reaching outside the bitmap is walked only where it can show, so
  // a box at a high zoom costs its visible length; the dash keeps its phase.
  void Segment(TPoint a, TPoint b) {
    // The longer axis gives the number of pixels Walk plots, and so also how far the dash advances
    // over the segment.
    const int64_t steps = std::max(std::abs(int64_t(b.X) - a.X), std::abs(int64_t(b.Y) - a.Y));
    const int32_t W = fBmp.Width(), H = fBmp.Height();
    const bool inside = std::min(a.X, b.X) >= -1 && std::max(a.X, b.X) <= W && std::min(a.Y, b.Y) >= -1 &&
                        std::max(a.Y, b.Y) <= H;
    if (!inside && steps > 0) {
      // The part of the segment within the bitmap and a margin of 2 pixels.
      double t0 = 0, t1 = 1;
      const double px = a.X, py = a.Y, ex = double(b.X) - a.X, ey = double(b.Y) - a.Y;
      // Each call cuts the range t0 to t1 by one bitmap side and returns false once nothing is
      // left. With px = -98 and ex = 400 the left side gives t = -96 / -400 = 0.24, the point
      // where x reaches -2. For p = 0 the segment runs parallel to the side and is wholly in or
      // out.
      auto clip = [&](double p, double q) {  // keeps the t with p * t <= q
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        return t0 <= t1;
      };
      if (!clip(-ex, px + 2) || !clip(ex, W + 1 - px) || !clip(-ey, py + 2) || !clip(ey, H + 1 - py)) {
        // A segment that never shows still uses up its steps, so the next one starts at the dash
        // position it would have had.
        fStep += steps;
        return;
      }
      // Rounding outwards to whole steps keeps pixels at the cut from being lost; Plot drops those
      // that fall outside.
      const int64_t k0 = static_cast<int64_t>(std::floor(t0 * steps));
      const int64_t k1 = std::min<int64_t>(steps, static_cast<int64_t>(std::ceil(t1 * steps)));
      const TPoint c{static_cast<int32_t>(std::lround(px + ex * k0 / steps)),
                     static_cast<int32_t>(std::lround(py + ey * k0 / steps))};
      const TPoint d{static_cast<int32_t>(std::lround(px + ex * k1 / steps)),
                     static_cast<int32_t>(std::lround(py + ey * k1 / steps))};
      const int64_t start = fStep;
      // The counter jumps over the skipped steps before the walk and is then set to the full
      // length, however many pixels were walked. For 400 steps with k0 = 96, the visible part
      // starts at dash step 96 and the next segment at 400.
      fStep = start + k0;
      Walk(c, d);
      fStep = start + steps;
      return;
    }
    Walk(a, b);
  }
  // Integer line stepping: err tracks the distance from the ideal line, with dy kept negative.
  // Both tests below can hold in one round, which makes a diagonal step. The loop ends on reaching
  // b without plotting it.
  void Walk(TPoint a, TPoint b) {
    int32_t x = a.X, y = a.Y;
    const int32_t dx = std::abs(b.X - x), dy = -std::abs(b.Y - y);
    const int32_t sx = x < b.X ? 1 : -1, sy = y < b.Y ? 1 : -1;
    int32_t err = dx + dy;
    while (x != b.X || y != b.Y) {
      Plot(x, y);
      const int32_t e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }
  void Plot(int32_t x, int32_t y) {
    // The dash must advance before the bounds are tested, or pixels outside the bitmap would shift
    // the pattern of those inside.
    const bool on = DashOn();
    if (!on || fPen.Style == psClear || x < 0 || y < 0 || x >= fBmp.Width() || y >= fBmp.Height())
      return;
    uint8_t* p = fBmp.GetScanline(y) + int64_t(x) * 3;
    // Inverting the same pixel twice restores it, which is why the callers take care to plot no
    // pixel twice.
    if (fPen.Mode == pmNot) {
      p[0] = static_cast<uint8_t>(255 - p[0]);
      p[1] = static_cast<uint8_t>(255 - p[1]);
      p[2] = static_cast<uint8_t>(255 - p[2]);
    } else {
      p[0] = fColor.b;
      p[1] = fColor.g;
      p[2] = fColor.r;
    }
  }
  bool DashOn() {
    if (fDash.empty()) return true;
    int32_t total = 0;
    for (int32_t d : fDash) total += d;
    // For psDash the total is 8: steps 0 to 5 fall in the first run and are drawn, 6 and 7 in the
    // second and are skipped, and step 8 starts again.
    int32_t pos = fStep++ % total;
    for (size_t i = 0; i < fDash.size(); ++i) {
      if (pos < fDash[i]) return i % 2 == 0;
      pos -= fDash[i];
    }
    return true;
  }

  TIEBitmap& fBmp;
  const TIEViewPen& fPen;
  TRGB fColor;
  std::vector<int32_t> fDash;
  int64_t fStep = 0;
};

}  // namespace

// ---------------------------------------------------------------- entry points

void TZuzirIzView::Paint(const TRect* /*Clip*/) {
  // While painting is locked nothing is touched, so a pending fUpdateBackBuffer stays set for the
  // next paint.
  if (fLockPaint > 0) return;
  try {
    // The back buffer is always rendered whole; the host copies the clip.
    const int32_t w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
    // A newly allocated buffer holds no picture yet, so it is marked for repainting even if
    // nothing else changed.
    if (fBackBuffer.Width() != w || fBackBuffer.Height() != h || fBackBuffer.PixelFormat() != ie24RGB) {
      fBackBuffer.Allocate(w, h, ie24RGB);
      fUpdateBackBuffer = true;
    }
    fFullUpdateRequest = false;
    if (fUpdateBackBuffer) {
      // The flag is cleared only after both the painting and the handler have returned. If either
      // throws, it stays set and the next Paint draws the buffer again.
      PaintToEx(fBackBuffer, nullptr, true, true);
      if (fOnDrawBackBuffer) fOnDrawBackBuffer(this);
      fUpdateBackBuffer = false;
    }
  } catch (...) {
    // A paint never fails; the buffer stays dirty and is tried again.
  }
}

void TZuzirIzView::PaintToEx(TIEBitmap& ABitmap, const TRect* UpdRect, bool drawBackground,
                             bool drawGadgets) {
  const TLayout& L = Layout();
  // Without layers the bitmap is left untouched; not even the background is painted.
  if (LayersCount() == 0 || ABitmap.IsEmpty()) return;
  // The background, shading and pen code writes three bytes per pixel directly, so the format has
  // to be right before any of it runs.
  if (ABitmap.PixelFormat() != ie24RGB) ABitmap.SetPixelFormat(ie24RGB);
  const auto background = [&] {
    if (drawBackground) PaintBackground(ABitmap, UpdRect);
  };
  // Layers without a canvas area have nothing to map, but the background must still replace the
  // old picture.
  if (L.Canvas.Width() <= 0 || L.Canvas.Height() <= 0) {
    background();
    ABitmap.Changed();
    return;
  }
  const int32_t current = fLayersCurrent;
  // Handed to LayersPaintTo to finish a layer. The shading counts as a gadget and belongs to the
  // current layer alone, and it comes before the handler, so the handler can draw over it.
  const auto afterLayer = [&](int32_t i) {
    TIELayer* l = Layers(i);
    const TRect box = l->ClientAreaBox();
    if (drawGadgets && i == current && l->DrawOuter()) ShadeOuter(ABitmap, box, UpdRect);
    if (fOnDrawLayer) fOnDrawLayer(this, ABitmap, i, box);
  };
  LayersPaintTo(ABitmap, PaintMapping(), UpdRect, background, afterLayer);
  // Boxes and grips come after all layers, so that no layer hides them.
  if (drawGadgets) DrawGadgets(ABitmap);
  ABitmap.Changed();
}

// ---------------------------------------------------------------- background

TColor TZuzirIzView::ChessboardSecondColor() const {
  // An explicit colour wins. System colours get a fixed partner; others get their complement
  // within 24 bits, so 0xC0C0C0 is paired with 0x3F3F3F.
  if (fBackgroundColor2 != clNone) return fBackgroundColor2;
  if (fBackground == clBtnFace) return clWhite;
  if (IsSystemColor(fBackground)) return 0xEEEEEE;
  return ~fBackground & 0xFFFFFFu;
}

void TZuzirIzView::SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle, TColor Color1,
                                      TColor Color2) {
  // The size is kept at 1 or more, as it is used as a divisor. clNone leaves a colour as it was,
  // and Color1 replaces the general background colour, which the other styles use too.
  fChessboardSize = std::max(1, Size);
  fChessboardBrushStyle = BrushStyle;
  if (Color1 != clNone) fBackground = Color1;
  if (Color2 != clNone) fBackgroundColor2 = Color2;
  Update();
}

void TZuzirIzView::SetBackgroundStyle(TIEBackgroundStyle v) {
  fBackgroundStyle = v;
  Update();
}

void TZuzirIzView::SetBackgroundOuter(TColor v) {
  fBackgroundOuter = v;
  Update();
}

// Squares are counted from the corner of Area, not of Clip, so repainting a part lines up with
// what is already there.
void TZuzirIzView::PaintChessboard(TIEBitmap& ABitmap, const TRect& Area, const TRect& Clip) const {
  const TRect r = Intersect(Area, Clip);
  if (r.IsEmpty()) return;
  const TRGB c1 = TColor2TRGB(fBackground), c2 = TColor2TRGB(ChessboardSecondColor());
  const int32_t size = std::max(1, fChessboardSize);
  const bool solid = fChessboardBrushStyle == bsSolid;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* row = ABitmap.GetScanline(y);
    const int32_t ay = y - Area.Top, sq = ay / size;
    // The second colour's squares carry the brush; the hatch repeats every 8 pixels.
    bool hatch[8];
    // Within one row the hatch depends only on the column modulo 8, so eight tests serve the whole
    // width.
    for (int32_t k = 0; k < 8; ++k) hatch[k] = OnHatch(fChessboardBrushStyle, k, ay);
    for (int32_t x = r.Left; x < r.Right;) {
      const int32_t ax = x - Area.Left, col = ax / size;
      // Each round handles one square or the part of it inside the clip. With size 16 and
      // Area.Left 0, a start at x = 20 gives column 1 and an end at 32.
      const int32_t end = std::min(r.Right, Area.Left + (col + 1) * size);
      const bool second = ((sq + col) & 1) == 0;  // the top-left square
      if (!second || solid) {
        FillSpan(row, x, end, second ? c2 : c1);
      } else {
        uint8_t* p = row + int64_t(x) * 3;
        for (int32_t xx = x; xx < end; ++xx, p += 3) {
          const TRGB c = hatch[(xx - Area.Left) & 7] ? c2 : c1;
          p[0] = c.b;
          p[1] = c.g;
          p[2] = c.r;
        }
      }
      x = end;
    }
  }
}

void TZuzirIzView::PaintBackground(TIEBitmap& ABitmap, const TRect* UpdRect) {
  const TRect clip = ClipOf(ABitmap, UpdRect);
  if (clip.IsEmpty()) return;
  TRect area{0, 0, ABitmap.Width(), ABitmap.Height()};
  TRect styleClip = clip;
  // Without an outer colour the style covers the whole bitmap. With one, the outer colour fills
  // the clip first and the style is then limited to the rectangle the canvas occupies, which also
  // becomes the origin of the chessboard.
  if (fBackgroundOuter != clNone) {
    FillRectRGB(ABitmap, clip, TColor2TRGB(fBackgroundOuter));
    const TLayout& L = Layout();
    area = TRect{L.X.Off, L.Y.Off, L.X.Off + L.X.Ext, L.Y.Off + L.Y.Ext};
    styleClip = Intersect(clip, area);
  }
  // Styles other than the chessboard are painted in the plain background colour.
  if (fBackgroundStyle == iebsChessboard) PaintChessboard(ABitmap, area, styleClip);
  else FillRectRGB(ABitmap, styleClip, TColor2TRGB(fBackground));
  // The handler draws last and gets the full clip, so it can also paint over the outer part.
  if (fOnDrawBackground) fOnDrawBackground(this, ABitmap, clip);
}

// Greys every second pixel outside the box in a checker pattern, so half of what lies there stays
// visible.
void TZuzirIzView::ShadeOuter(TIEBitmap& ABitmap, const TRect& Box, const TRect* UpdRect) const {
  const TRect clip = ClipOf(ABitmap, UpdRect);
  constexpr uint8_t kGrey = 97;
  auto shade = [&](uint8_t* row, int32_t y, int32_t x0, int32_t x1) {
    // Moves the start by one if row and column differ in parity: x0 = 5 in row 2 starts at 6. The
    // pattern thus depends on bitmap coordinates alone and joins up between spans and repaints.
    int32_t x = x0 + ((x0 ^ y) & 1);  // same parity of row and column
    for (uint8_t* p = row + int64_t(x) * 3; x < x1; x += 2, p += 6) p[0] = p[1] = p[2] = kGrey;
  };
  for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
    uint8_t* row = ABitmap.GetScanline(y);
    if (y < Box.Top || y >= Box.Bottom || Box.IsEmpty()) {
      shade(row, y, clip.Left, clip.Right);
    } else {
      // Box edges are clamped into the clip, so a box partly or wholly beyond it gives empty or
      // full spans, never writes outside the row.
      shade(row, y, clip.Left, std::min(clip.Right, std::max(clip.Left, Box.Left)));
      shade(row, y, std::max(clip.Left, std::min(clip.Right, Box.Right)), clip.Right);
    }
  }
}

// ---------------------------------------------------------------- boxes and grips

void TZuzirIzView::SetLayersGripStyle(TColor BorderColor, TColor FillColor, TBrushStyle BrushStyle,
                                      int32_t Size, uint8_t Shape, uint8_t AlternateShape) {
  fLyrGripStyle.Color = BorderColor;
  fLyrGripStyle.FillColor = FillColor;
  fLyrGripStyle.BrushStyle = BrushStyle;
  // Size is the reach from the grip's centre, not its width, and it also sets the length of the
  // rotate stick. 0 still leaves a grip of one pixel.
  fLyrGripStyle.Size = std::max(0, Size);
  fLyrGripStyle.Shape = Shape;
  fLyrGripStyle.AlternateShape = AlternateShape;
  Update();
}

// The corners come in the order top left, top right, bottom right, bottom left, as seen before
// turning. GripCenter and the box drawing rely on this order.
std::array<TPoint, 4> TZuzirIzView::LayerScreenCorners(int32_t LayerIndex) const {
  const TIELayer* l = Layers(LayerIndex);
  const TRect b = l->ClientAreaBox();
  // Only image layers turn their box; vector kinds draw turned inside it.
  const double rot = LayerFrameAngle(*l);
  if (rot == 0) return {TPoint{b.Left, b.Top}, TPoint{b.Right, b.Top}, TPoint{b.Right, b.Bottom},
                        TPoint{b.Left, b.Bottom}};
  // Turned about the rotation centre as the layer itself is drawn.
  const double w = b.Width(), h = b.Height();
  // The centre is measured in pixels from the box's corner and cut to whole pixels.
  const double cx = Trunc(w * l->RotateCenterX()), cy = Trunc(h * l->RotateCenterY());
  const double a = rot * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  auto turn = [&](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    // Screen y grows downwards, so a positive angle turns counterclockwise: at 90 degrees a point
    // right of the centre moves to above it.
    return TPoint{b.Left + IERound(cx + dx * c + dy * s), b.Top + IERound(cy - dx * s + dy * c)};
  };
  return {turn(0, 0), turn(w, 0), turn(w, h), turn(0, h)};
}

// Grips follow the turned corners, so ieTopLeft stays with the layer's own corner even when
// turning has moved that elsewhere on screen.
TPoint TZuzirIzView::GripCenter(int32_t LayerIndex, TIEGrip Grip) const {
  const std::array<TPoint, 4> c = LayerScreenCorners(LayerIndex);
  auto mid = [](TPoint a, TPoint b) { return TPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2}; };
  switch (Grip) {
    case ieTopLeft: return c[0];
    case ieTopRight: return c[1];
    case ieBottomRight: return c[2];
    case ieBottomLeft: return c[3];
    case ieLeftSide: return mid(c[0], c[3]);
    case ieRightSide: return mid(c[1], c[2]);
    case ieTopSide: return mid(c[0], c[1]);
    case ieBottomSide: return mid(c[3], c[2]);
    case ieRotate: {
      // At the end of a stick from the right side, pointing the way the layer is turned.
      const TIELayer* l = Layers(LayerIndex);
      // With a Size of 5 the stick is 30 pixels long: straight right of the side's middle at angle
      // 0, straight up at 90.
      const double a = LayerFrameAngle(*l) * M_PI / 180.0, len = 6.0 * fLyrGripStyle.Size;
      const TPoint m = mid(c[1], c[2]);
      return TPoint{m.X + IERound(len * std::cos(a)), m.Y - IERound(len * std::sin(a))};
    }
    case ieRotationCenter: {
      const TIELayer* l = Layers(LayerIndex);
      // The centre is taken from the layer's document position, fractions included, and then
      // converted, not derived from the corners.
      return TPoint{XBmp2Scr(l->PosXD() + l->WidthD() * l->RotateCenterX()),
                    YBmp2Scr(l->PosYD() + l->HeightD() * l->RotateCenterY())};
    }
    case ieNone: break;
  }
  return TPoint{};
}

TRect TZuzirIzView::GripRect(int32_t LayerIndex, TIEGrip Grip) const {
  const TPoint p = GripCenter(LayerIndex, Grip);
  const int32_t s = fLyrGripStyle.Size;
  // Right and bottom are exclusive, hence the extra 1: Size 5 around 100 spans 95 to 106, 11
  // pixels with 100 in the middle.
  return TRect{p.X - s, p.Y - s, p.X + s + 1, p.Y + s + 1};
}

void TZuzirIzView::DrawGrip(TIECanvas& Canvas, const TRect& Rect, uint8_t Shape) const {
  TIECanvasPen& pen = Canvas.Pen();
  // Pen and brush start from their defaults because DrawGadgets may reuse a canvas that a box
  // handler has drawn with; its settings must not carry over to the grips.
  pen = TIECanvasPen{};
  pen.Color = fLyrGripStyle.Color;
  pen.Width = 1;
  TIECanvasBrush& brush = Canvas.Brush();
  brush = TIECanvasBrush{};
  brush.Color = fLyrGripStyle.FillColor;
  brush.Clear = fLyrGripStyle.BrushStyle == bsClear;
  // Catalogue shapes other than the ellipse are drawn as squares.
  if (Shape == kGripShapeEllipse) Canvas.Ellipse(Rect.Left, Rect.Top, Rect.Right - 1, Rect.Bottom - 1);
  else Canvas.Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

void TZuzirIzView::DrawDefaultLayerBox(TIEBitmap& ABitmap, int32_t LayerIndex) const {
  const std::array<TPoint, 4> c = LayerScreenCorners(LayerIndex);
  TPixelPen pen(ABitmap, fLayerBoxPen);
  if (Layers(LayerIndex)->Rotate() == 0) {
    // A toolkit rectangle: the outline runs through the last column and row inside.
    const int32_t l = c[0].X, t = c[0].Y, r = c[2].X - 1, b = c[2].Y - 1;
    pen.Polygon({TPoint{l, t}, TPoint{r, t}, TPoint{r, b}, TPoint{l, b}});
  } else {
    pen.Polygon({c[0], c[1], c[2], c[3]});
  }
}

void TZuzirIzView::DrawGadgets(TIEBitmap& ABitmap) {
  // One canvas at a time is bound to the buffer; pixel drawing releases it first.
  std::optional<TIECanvas> canvas;
  auto Canvas = [&]() -> TIECanvas& {
    if (!canvas) canvas.emplace(ABitmap);
    return *canvas;
  };
  auto Release = [&] { canvas.reset(); };

  const TIEMouseInteractLayers ml = fMouseInteractLayers;
  const bool move = ml & ML(mlMoveLayers), resize = ml & ML(mlResizeLayers), rotate = ml & ML(mlRotateLayers);
  auto drawBox = [&](int32_t i) {
    const TIELayer* l = Layers(i);
    // A mask directly above a selected layer with the same box gets no outline of its own. A
    // second pass over the same pixels with an inverting pen would erase the first.
    if (l->IsMask() && i > 0 && Layers(i - 1)->Selected() &&
        Layers(i - 1)->ClientAreaBox() == l->ClientAreaBox())
      return;
    if (fOnDrawLayerBox) {
      fOnDrawLayerBox(this, Canvas(), i);
    } else {
      Release();
      DrawDefaultLayerBox(ABitmap, i);
    }
  };
  auto drawGrip = [&](int32_t i, TIEGrip g, uint8_t shape) {
    const TRect r = GripRect(i, g);
    if (fOnDrawLayerGrip) {
      Release();
      // The handler gets the bitmap itself, so the canvas is released first. The rotate grip is
      // always passed as 8, the others as one below their enum value.
      fOnDrawLayerGrip(this, ABitmap, r, g == ieRotate ? 8 : g - 1, i);
    } else {
      DrawGrip(Canvas(), r, shape);
    }
  };

  for (int32_t i = 0; i < LayersCount(); ++i) {
    TIELayer* l = Layers(i);
    if (!l->VisibleBox()) continue;
    // Unselected layers can get a box if fLayersDrawBox is set, but never grips.
    if (!l->Selected()) {
      if (fLayersDrawBox) drawBox(i);
      continue;
    }
    if (move || resize || rotate || LayersEditingMode()) drawBox(i);
    // Locked layers keep their box but get no rotate or resize grips. The stick is drawn before
    // its grip, so the grip covers the stick's end.
    if (rotate && !l->Locked()) {
      Release();
      const std::array<TPoint, 4> c = LayerScreenCorners(i);
      const TPoint m{(c[1].X + c[2].X) / 2, (c[1].Y + c[2].Y) / 2};
      TPixelPen(ABitmap, fLayerBoxPen).Line(m, GripCenter(i, ieRotate));
      drawGrip(i, ieRotate, fLyrGripStyle.AlternateShape);
    }
    // Stepping through the enum relies on the resize grips having consecutive values from
    // ieTopLeft to ieBottomSide.
    if (resize && !l->Locked())
      for (TIEGrip g = ieTopLeft; g <= ieBottomSide; g = static_cast<TIEGrip>(g + 1))
        drawGrip(i, g, fLyrGripStyle.Shape);
    // The cross marking the rotation centre appears only when rotating is enabled without moving.
    // With a grip size of 0 it shrinks to the single pixel that Line plots for equal ends.
    if (rotate && !move) {
      Release();
      const TPoint p = GripCenter(i, ieRotationCenter);
      const int32_t s = fLyrGripStyle.Size;
      TPixelPen pen(ABitmap, fLayerBoxPen);
      pen.Line(TPoint{p.X - s, p.Y}, TPoint{p.X + s, p.Y});
      if (s > 0) {  // the centre pixel once only, an inverting pen would undo it
        pen.Line(TPoint{p.X, p.Y - s}, TPoint{p.X, p.Y - 1});
        pen.Line(TPoint{p.X, p.Y + 1}, TPoint{p.X, p.Y + s});
      }
    }
  }
}

}  // namespace zz
