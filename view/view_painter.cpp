// Painting the view's frame: the background (solid or chessboard), the
// layers, the shading outside the current layer, layer boxes and grips.
#include "view/view_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "document/colors.h"
#include "document/ie_math.h"
#include "layers/canvas.h"
#include "view/pixel_pen.h"
#include "view/view.h"

namespace zz {

namespace {

// Composes one frame of the view in a 24-bit bitmap. PaintTo hands the background and the
// per-layer shading to the view's LayersPaintTo as callbacks, then draws boxes and grips over the
// result. Background and shading are confined to a clip made from the update rectangle, but their
// patterns do not depend on it, so partial repaints join up. LayerScreenCorners supplies the
// corners for outlines, resize grips and the rotation stick. Rectangles are half-open: Right and
// Bottom lie just outside.
TRect Intersect(const TRect& a, const TRect& b) {
  return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
               std::min(a.Bottom, b.Bottom)};
}

// A null UpdRect means the whole bitmap. Cutting to the bitmap keeps scanline writes in bounds.
// Without overlap the result is inverted: on a bitmap 100 wide, columns 120 to 150 give Left 120
// and Right 100, so callers test it or loop with a less-than.
TRect ClipOf(const TIEBitmap& bmp, const TRect* UpdRect) {
  const TRect whole{0, 0, bmp.Width(), bmp.Height()};
  return UpdRect ? Intersect(whole, *UpdRect) : whole;
}

// Bytes are stored blue, green, red. x1 is exclusive, and a span with x0 >= x1 writes nothing.
void FillSpan(uint8_t* row, int32_t x0, int32_t x1, TRGB c) {
  for (uint8_t* p = row + int64_t(x0) * 3; x0 < x1; ++x0, p += 3) {
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  }
}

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
  const bool h = (y & 7) == 0, v = (x & 7) == 0;
  // Point (11, 3) lies on f because the difference is 8, and (3, 5) lies on b because the sum is
  // 8.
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

}  // namespace

double IELayerFrameAngle(const TIELayer& l) { return l.Kind() == ielkImage ? l.Rotate() : 0.0; }

int32_t TIEViewPainter::StyleEdge() const {
  switch (fStyle.BackgroundStyle) {
    case iebsCropped: return 2;  // the system's edge
    case iebsCropShadow: return 5;
    case iebsSoftShadow: return 9;
    default: return -1;
  }
}

// ---------------------------------------------------------------- entry point

void TIEViewPainter::PaintTo(TIEBitmap& ABitmap, const TRect* UpdRect, bool drawBackground,
                             bool drawGadgets) {
  TZuzirIzView& v = fView;
  const TIEViewLayout& L = v.Layout();
  if (v.LayersCount() == 0 || ABitmap.IsEmpty()) return;
  // The fills and the shading write three bytes per pixel straight into scanlines, so the format
  // must be settled before the callbacks run.
  if (ABitmap.PixelFormat() != ie24RGB) ABitmap.SetPixelFormat(ie24RGB);
  const auto background = [&] {
    if (drawBackground) PaintBackground(ABitmap, UpdRect);
  };
  if (L.Canvas.Width() <= 0 || L.Canvas.Height() <= 0) {
    background();
    ABitmap.Changed();
    return;
  }
  const int32_t current = v.fLayersCurrent;
  const auto afterLayer = [&](int32_t i) {
    TIELayer* l = v.Layers(i);
    const TRect box = l->ClientAreaBox();
    // Shading comes before the event, so a handler draws on top of the grey pattern.
    if (drawGadgets && i == current && l->DrawOuter()) ShadeOuter(ABitmap, box, UpdRect);
    if (v.fOnDrawLayer) v.fOnDrawLayer(&v, ABitmap, i, box);
  };
  v.LayersPaintTo(ABitmap, L.PaintMapping(), UpdRect, background, afterLayer);
  if (drawGadgets) DrawGadgets(ABitmap);
  ABitmap.Changed();
}

// ---------------------------------------------------------------- background

TColor TIEViewPainter::ChessboardSecondColor() const {
  if (fStyle.BackgroundColor2 != clNone) return fStyle.BackgroundColor2;
  if (fView.fBackground == clBtnFace) return clWhite;
  if (IsSystemColor(fView.fBackground)) return 0xEEEEEE;
  // Inverts the 24 colour bits, so 0x000000 gives 0xFFFFFF; the mask clears the top byte that ~
  // would set. System colours are handled above because their value holds no RGB bits.
  return ~fView.fBackground & 0xFFFFFFu;
}

void TIEViewPainter::PaintChessboard(TIEBitmap& ABitmap, const TRect& Area, const TRect& Clip) const {
  const TRect r = Intersect(Area, Clip);
  if (r.IsEmpty()) return;
  const TRGB c1 = TColor2TRGB(fView.fBackground), c2 = TColor2TRGB(ChessboardSecondColor());
  // At least 1, since the size is a divisor below.
  const int32_t size = std::max(1, fStyle.ChessboardSize);
  const bool solid = fStyle.ChessboardBrushStyle == bsSolid;
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    uint8_t* row = ABitmap.GetScanline(y);
    // Squares are counted from the corner of Area, not of the clip, so a partial repaint continues
    // the same board.
    const int32_t ay = y - Area.Top, sq = ay / size;
    // The second colour's squares carry the brush; the hatch repeats every 8 pixels.
    bool hatch[8];
    for (int32_t k = 0; k < 8; ++k) hatch[k] = OnHatch(fStyle.ChessboardBrushStyle, k, ay);
    for (int32_t x = r.Left; x < r.Right;) {
      const int32_t ax = x - Area.Left, col = ax / size;
      // A run ends at the next square edge or at the clip. With Area.Left 10, size 16 and x 30, ax
      // is 20, col is 1 and the run ends at 42.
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

void TIEViewPainter::PaintBackground(TIEBitmap& ABitmap, const TRect* UpdRect) {
  const TRect clip = ClipOf(ABitmap, UpdRect);
  if (clip.IsEmpty()) return;
  TRect area{0, 0, ABitmap.Width(), ABitmap.Height()};
  TRect styleClip = clip;
  // With an outer colour the whole clip gets it first, and the style is then confined to the
  // layout's rectangle, which also becomes the chessboard's origin. Without one the style covers
  // the bitmap from (0, 0).
  if (fStyle.BackgroundOuter != clNone) {
    FillRectRGB(ABitmap, clip, TColor2TRGB(fStyle.BackgroundOuter));
    const TIEViewLayout& L = fView.Layout();
    area = TRect{L.X.Off, L.Y.Off, L.X.Off + L.X.Ext, L.Y.Off + L.Y.Ext};
    styleClip = Intersect(clip, area);
  }
  // Styles other than the chessboard are painted in the plain background colour.
  if (fStyle.BackgroundStyle == iebsChessboard) PaintChessboard(ABitmap, area, styleClip);
  else FillRectRGB(ABitmap, styleClip, TColor2TRGB(fView.fBackground));
  if (fView.fOnDrawBackground) fView.fOnDrawBackground(&fView, ABitmap, clip);
}

// Overwrites every second pixel with grey and leaves the others, so the picture outside the box
// stays visible.
void TIEViewPainter::ShadeOuter(TIEBitmap& ABitmap, const TRect& Box, const TRect* UpdRect) const {
  const TRect clip = ClipOf(ABitmap, UpdRect);
  constexpr uint8_t kGrey = 97;
  auto shade = [&](uint8_t* row, int32_t y, int32_t x0, int32_t x1) {
    // Tying the start to the bitmap's coordinates gives the spans on both sides of the box one
    // common pattern. For x0 4 and y 7 the grey pixels are 5, 7 and so on.
    int32_t x = x0 + ((x0 ^ y) & 1);  // same parity of row and column
    for (uint8_t* p = row + int64_t(x) * 3; x < x1; x += 2, p += 6) p[0] = p[1] = p[2] = kGrey;
  };
  for (int32_t y = clip.Top; y < clip.Bottom; ++y) {
    uint8_t* row = ABitmap.GetScanline(y);
    if (y < Box.Top || y >= Box.Bottom || Box.IsEmpty()) {
      shade(row, y, clip.Left, clip.Right);
    } else {
      // Clamping keeps both spans inside the clip. With a clip of 0 to 100, a box from 30 to 60
      // shades 0 to 30 and 60 to 100; a box starting at 120 leaves the second span empty.
      shade(row, y, clip.Left, std::min(clip.Right, std::max(clip.Left, Box.Left)));
      shade(row, y, std::max(clip.Left, std::min(clip.Right, Box.Right)), clip.Right);
    }
  }
}

// ---------------------------------------------------------------- boxes and grips

std::array<TPoint, 4> TIEViewPainter::LayerScreenCorners(int32_t LayerIndex) const {
  const TIELayer* l = fView.Layers(LayerIndex);
  const TRect b = l->ClientAreaBox();
  // Only image layers turn their box; vector kinds draw turned inside it.
  const double rot = IELayerFrameAngle(*l);
  if (rot == 0) return {TPoint{b.Left, b.Top}, TPoint{b.Right, b.Top}, TPoint{b.Right, b.Bottom},
                        TPoint{b.Left, b.Bottom}};
  // Turned about the rotation centre as the layer itself is drawn.
  const double w = b.Width(), h = b.Height();
  const double cx = Trunc(w * l->RotateCenterX()), cy = Trunc(h * l->RotateCenterY());
  const double a = rot * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  auto turn = [&](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    // Positive angles turn counter-clockwise, as y grows downwards. A 100 by 40 box at (0, 0) with
    // its centre at (50, 20), turned by 90 degrees, gets its top-left corner at (30, 70).
    return TPoint{b.Left + IERound(cx + dx * c + dy * s), b.Top + IERound(cy - dx * s + dy * c)};
  };
  return {turn(0, 0), turn(w, 0), turn(w, h), turn(0, h)};
}

TPoint TIEViewPainter::GripCenter(int32_t LayerIndex, TIEGrip Grip) const {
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
      const TIELayer* l = fView.Layers(LayerIndex);
      const double a = IELayerFrameAngle(*l) * M_PI / 180.0, len = 6.0 * fStyle.LayersGripStyle.Size;
      const TPoint m = mid(c[1], c[2]);
      // The vertical part is subtracted because y grows downwards: at 0 degrees the grip lies to
      // the right of the side's middle, at 90 degrees straight above it. A Size of 5 puts it 30
      // pixels away.
      return TPoint{m.X + IERound(len * std::cos(a)), m.Y - IERound(len * std::sin(a))};
    }
    case ieRotationCenter: {
      const TIELayer* l = fView.Layers(LayerIndex);
      return TPoint{fView.XBmp2Scr(l->PosXD() + l->WidthD() * l->RotateCenterX()),
                    fView.YBmp2Scr(l->PosYD() + l->HeightD() * l->RotateCenterY())};
    }
    case ieNone: break;
  }
  return TPoint{};
}

TRect TIEViewPainter::GripRect(int32_t LayerIndex, TIEGrip Grip) const {
  const TPoint p = GripCenter(LayerIndex, Grip);
  const int32_t s = fStyle.LayersGripStyle.Size;
  // The extra 1 makes up for the exclusive right and bottom, so a Size of 5 gives an 11-pixel
  // square with p in its middle.
  return TRect{p.X - s, p.Y - s, p.X + s + 1, p.Y + s + 1};
}

void TIEViewPainter::DrawGrip(TIECanvas& Canvas, const TRect& Rect, uint8_t Shape) const {
  TIECanvasPen& pen = Canvas.Pen();
  // One canvas can serve several grips and is also lent to the box event, so pen and brush start
  // from defaults to drop settings left by earlier drawing.
  pen = TIECanvasPen{};
  pen.Color = fStyle.LayersGripStyle.Color;
  pen.Width = 1;
  TIECanvasBrush& brush = Canvas.Brush();
  brush = TIECanvasBrush{};
  brush.Color = fStyle.LayersGripStyle.FillColor;
  brush.Clear = fStyle.LayersGripStyle.BrushStyle == bsClear;
  // Catalogue shapes other than the ellipse are drawn as squares.
  if (Shape == kGripShapeEllipse) Canvas.Ellipse(Rect.Left, Rect.Top, Rect.Right - 1, Rect.Bottom - 1);
  else Canvas.Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

void TIEViewPainter::DrawDefaultLayerBox(TIEBitmap& ABitmap, int32_t LayerIndex) const {
  const std::array<TPoint, 4> c = LayerScreenCorners(LayerIndex);
  TPixelPen pen(ABitmap, fStyle.LayerBoxPen);
  if (fView.Layers(LayerIndex)->Rotate() == 0) {
    // A toolkit rectangle: the outline runs through the last column and row inside.
    const int32_t l = c[0].X, t = c[0].Y, r = c[2].X - 1, b = c[2].Y - 1;
    pen.Polygon({TPoint{l, t}, TPoint{r, t}, TPoint{r, b}, TPoint{l, b}});
  } else {
    pen.Polygon({c[0], c[1], c[2], c[3]});
  }
}

void TIEViewPainter::DrawGadgets(TIEBitmap& ABitmap) {
  // One canvas at a time is bound to the buffer; pixel drawing releases it first.
  std::optional<TIECanvas> canvas;
  auto Canvas = [&]() -> TIECanvas& {
    // Bound on first use and kept for later drawing. Code that touches ABitmap directly or through
    // TPixelPen must call Release first; with nothing bound that call does nothing.
    if (!canvas) canvas.emplace(ABitmap);
    return *canvas;
  };
  auto Release = [&] { canvas.reset(); };

  const TIEMouseInteractLayers ml = fView.MouseInteractLayers();
  const bool move = ml & ML(mlMoveLayers), resize = ml & ML(mlResizeLayers), rotate = ml & ML(mlRotateLayers);
  auto drawBox = [&](int32_t i) {
    const TIELayer* l = fView.Layers(i);
    // A mask directly above a selected layer with the same box is skipped, because drawing one
    // outline twice with an inverting pen would erase it. The test i > 0 guards the index below.
    if (l->IsMask() && i > 0 && fView.Layers(i - 1)->Selected() &&
        fView.Layers(i - 1)->ClientAreaBox() == l->ClientAreaBox())
      return;
    if (fView.fOnDrawLayerBox) {
      fView.fOnDrawLayerBox(&fView, Canvas(), i);
    } else {
      Release();
      DrawDefaultLayerBox(ABitmap, i);
    }
  };
  auto drawGrip = [&](int32_t i, TIEGrip g, uint8_t shape) {
    const TRect r = GripRect(i, g);
    if (fView.fOnDrawLayerGrip) {
      Release();
      // Handlers get gap-free numbers: ieTopLeft (1) to ieBottomSide (8) become 0 to 7, and
      // ieRotate (10) becomes 8 because the rotation centre is not drawn as a grip.
      fView.fOnDrawLayerGrip(&fView, ABitmap, r, g == ieRotate ? 8 : g - 1, i);
    } else {
      DrawGrip(Canvas(), r, shape);
    }
  };

  for (int32_t i = 0; i < fView.LayersCount(); ++i) {
    TIELayer* l = fView.Layers(i);
    if (!l->VisibleBox()) continue;
    if (!l->Selected()) {
      if (fView.LayersDrawBox()) drawBox(i);
      continue;
    }
    if (move || resize || rotate || fView.LayerEditingFlag()) drawBox(i);
    if (rotate && !l->Locked()) {
      Release();
      const std::array<TPoint, 4> c = LayerScreenCorners(i);
      const TPoint m{(c[1].X + c[2].X) / 2, (c[1].Y + c[2].Y) / 2};
      // Drawn before the grip so that the grip covers the end of the stick.
      TPixelPen(ABitmap, fStyle.LayerBoxPen).Line(m, GripCenter(i, ieRotate));
      drawGrip(i, ieRotate, fStyle.LayersGripStyle.AlternateShape);
    }
    // The loop relies on the eight resize grips being consecutive in TIEGrip. Locked layers can
    // still have a box, but no resize grips.
    if (resize && !l->Locked())
      for (TIEGrip g = ieTopLeft; g <= ieBottomSide; g = static_cast<TIEGrip>(g + 1))
        drawGrip(i, g, fStyle.LayersGripStyle.Shape);
    if (rotate && !move) {
      Release();
      const TPoint p = GripCenter(i, ieRotationCenter);
      const int32_t s = fStyle.LayersGripStyle.Size;
      TPixelPen pen(ABitmap, fStyle.LayerBoxPen);
      pen.Line(TPoint{p.X - s, p.Y}, TPoint{p.X + s, p.Y});
      if (s > 0) {  // the centre pixel once only, an inverting pen would undo it
        // With Size 5 and p.Y 100 the two halves run from 95 to 99 and from 101 to 105.
        pen.Line(TPoint{p.X, p.Y - s}, TPoint{p.X, p.Y - 1});
        pen.Line(TPoint{p.X, p.Y + 1}, TPoint{p.X, p.Y + s});
      }
    }
  }
}

}  // namespace zz
