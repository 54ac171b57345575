/*
 * Turns a layer into pixels on the destination bitmap. PaintTo works out the screen box and
 * drawing size, gets the layer's picture from its cache or a fresh rendering, applies a mask if
 * there is one, and hands the result to PlaceLayerContent, which adds effects, crops and renders
 * it. Effects and masks work on copies, so the cached picture stays plain and can be reused. Box
 * coordinates are screen pixels, while masks are positioned in document coordinates. Shadow and
 * inner glow share one alpha blur built from repeated box passes.
 */
#include "document/composition.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/colors.h"
#include "document/layer.h"

namespace zz {

// The right and bottom edges are mapped from the layer's far corner rather than from a scaled
// width, so they follow the same rounding as the near edges.
TRect LayerScreenBox(const TIELayer& layer, const TIEViewMapping& map) {
  const int32_t px = layer.PosX(), py = layer.PosY();
  const int32_t w = layer.Width(), h = layer.Height();
  TRect r;
  r.Left = map.XBmp2Scr(px);
  r.Top = map.YBmp2Scr(py);
  // With the size locked only the position follows the zoom; width and height are used directly as
  // screen pixels.
  if (layer.ScaleLocking() & ieslSize) {
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
    return r;
  }
  r.Right = map.XBmp2Scr(px + w);
  r.Bottom = map.YBmp2Scr(py + h);
  // Mapping to the screen rounds, so each edge is mapped back and checked. If Left comes back as
  // px + 1, the layer's first column would be cut off, and the edge moves out by one screen pixel.
  if (map.XScr2Bmp(r.Left) > px) --r.Left;
  if (map.YScr2Bmp(r.Top) > py) --r.Top;
  if (map.XScr2Bmp(r.Right) < px + w) ++r.Right;
  if (map.YScr2Bmp(r.Bottom) < py + h) ++r.Bottom;
  return r;
}

// Shrinks W and H in place by one common factor, keeping the proportions apart from truncation. A
// width of twice kMaxPaintSide gives a factor of at most 0.5.
void CapPaintSize(int32_t& W, int32_t& H) {
  W = std::max(1, W);
  H = std::max(1, H);
  // The factor applies to both sides, so the area shrinks by its square; hence the square root for
  // the pixel limit. The product is taken in double because W * H could overflow int32_t.
  double k = std::min({1.0, double(kMaxPaintSide) / W, double(kMaxPaintSide) / H,
                       std::sqrt(double(kMaxPaintPixels) / (double(W) * H))});
  if (k < 1.0) {
    // Truncating keeps the result within the limits, and the floor of 1 keeps a very thin picture
    // from vanishing.
    W = std::max(1, static_cast<int32_t>(W * k));
    H = std::max(1, static_cast<int32_t>(H * k));
  }
}

// ---------------------------------------------------------------- blur

namespace {

// One horizontal box pass of radius r over every row, using a running sum.
void BoxPassRows(const uint8_t* src, uint8_t* dst, int w, int h, int64_t stride, int r) {
  const int win = 2 * r + 1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src + y * stride;
    uint8_t* d = dst + y * stride;
    int sum = 0;
    // Fills the window for x = 0, repeating the edge pixel outside the row. With r = 2 on a long
    // row it sums s[0] three times, then s[1] and s[2].
    for (int i = -r; i <= r; ++i) sum += s[std::clamp(i, 0, w - 1)];
    for (int x = 0; x < w; ++x) {
      d[x] = static_cast<uint8_t>((sum + win / 2) / win);
      // Slides the window by adding the sample that enters and dropping the one that leaves, so
      // the cost does not grow with r. Both indexes clamp like the initial fill, or the sum would
      // drift. Old samples are read after d[x] is written, so src and dst must be different
      // buffers.
      sum += s[std::min(x + r + 1, w - 1)] - s[std::max(x - r, 0)];
    }
  }
}

// w and h are the source's dimensions; the destination has h columns and w rows. This lets
// BoxPassRows blur vertically while still walking along memory.
void Transpose(const uint8_t* src, int64_t sstride, uint8_t* dst, int64_t dstride, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dst[x * dstride + y] = src[y * sstride + x];
}

}  // namespace

// Blurs in place, and leaves the bitmap untouched if it is empty, is not 8-bit grey or has no
// positive radius. A small radius still blurs: 0.4 rounds to 0 and is raised to 1.
void BlurAlpha(TIEBitmap& alpha, double Radius) {
  if (alpha.IsEmpty() || alpha.PixelFormat() != ie8g || Radius <= 0) return;
  const int w = alpha.Width(), h = alpha.Height();
  // Three box passes of this radius approximate a Gaussian of sigma ~ Radius / 2.
  const int r = std::max(1, static_cast<int>(std::lround(Radius / 2.0)));
  // The work buffers are packed with a stride of exactly w, so rows are copied one at a time
  // instead of assuming the bitmap's scanlines are contiguous.
  std::vector<uint8_t> a(static_cast<size_t>(w) * h), b(a.size());
  for (int y = 0; y < h; ++y) std::copy_n(alpha.GetScanline(y), w, a.data() + static_cast<size_t>(y) * w);
  for (int pass = 0; pass < 3; ++pass) {
    BoxPassRows(a.data(), b.data(), w, h, w, r);
    // After each swap the newest result is in a, so a holds the final one whatever the number of
    // passes.
    std::swap(a, b);
  }
  std::vector<uint8_t> t(a.size());
  Transpose(a.data(), w, t.data(), h, w, h);
  std::vector<uint8_t> t2(a.size());
  for (int pass = 0; pass < 3; ++pass) {
    // In the transposed buffer rows are h long and there are w of them, so width and height trade
    // places and the stride is h.
    BoxPassRows(t.data(), t2.data(), h, w, h, r);
    std::swap(t, t2);
  }
  Transpose(t.data(), h, a.data(), w, h, w);
  for (int y = 0; y < h; ++y) std::copy_n(a.data() + static_cast<size_t>(y) * w, w, alpha.GetScanline(y));
  alpha.Changed();
}

// ---------------------------------------------------------------- effects

namespace {

// Tints the inside edge of the picture towards the glow colour.
void AddInnerGlow(TIEBitmap& bmp, const TIEVSoftShadow& glow) {
  TIEBitmap* alpha = bmp.AlphaChannel();
  TIEBitmap edge;
  edge.Allocate(bmp.Width(), bmp.Height(), ie8g, 0, 255);
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* a = alpha->GetScanline(y);
    uint8_t* e = edge.GetScanline(y);
    // Inverted alpha is bright where the picture is transparent; blurring then lets that
    // brightness bleed inwards across the edge.
    for (int x = 0; x < bmp.Width(); ++x) e[x] = static_cast<uint8_t>(255 - a[x]);
  }
  BlurAlpha(edge, glow.Radius);
  const int strength = std::clamp(glow.Intensity, 0, 100);
  const TRGB c = glow.ShadowColor;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.GetScanline(y);
    const uint8_t* e = edge.GetScanline(y);
    const uint8_t* a = alpha->GetScanline(y);
    for (int x = 0; x < bmp.Width(); ++x, p += 3) {
      // Weighting by the pixel's own alpha keeps the glow off transparent pixels. With e = 128, a
      // = 255 and strength 50, g is 64, and a channel of 100 moves towards 200 by 100 * 64 / 255 =
      // 25.
      const int g = e[x] * a[x] / 255 * strength / 100;
      p[0] = static_cast<uint8_t>(p[0] + (c.b - p[0]) * g / 255);
      p[1] = static_cast<uint8_t>(p[1] + (c.g - p[1]) * g / 255);
      p[2] = static_cast<uint8_t>(p[2] + (c.r - p[2]) * g / 255);
    }
  }
}

}  // namespace

// Builds only the shadow, in a bitmap enlarged to hold both the blur and the offset content.
// Returns where the content's top left corner belongs in it, or (-1, -1) if the bitmap cannot be
// allocated.
TPoint MakeSoftShadow(const TIEBitmap& Content, const TIEVSoftShadow& sh, TIEBitmap& Shadow) {
  const int r = static_cast<int>(std::ceil(std::max(0.0, sh.Radius)));
  // A NaN or infinite offset counts as 0, and the clamp keeps the conversion to int in range.
  auto whole = [](double v) { return std::isfinite(v) ? IERound(std::clamp(v, -1048576.0, 1048576.0)) : 0; };
  const int ox = whole(sh.OffsetX), oy = whole(sh.OffsetY);
  // A negative offset pushes the content away from the edge to make room. With r = 5 and ox = -3,
  // left is 8 and the shadow starts at column 8 - 3 = 5, leaving exactly r columns for the blur.
  const int left = r + std::max(0, -ox), top = r + std::max(0, -oy);
  const int nw = Content.Width() + 2 * r + std::abs(ox), nh = Content.Height() + 2 * r + std::abs(oy);
  if (!Shadow.Allocate(nw, nh, ie24RGB, static_cast<double>(clNone), 255)) return TPoint{-1, -1};
  TIEBitmap blur;
  blur.Allocate(nw, nh, ie8g, 0, 255);
  const TIEBitmap* a = Content.AlphaChannelOrNull();
  for (int y = 0; y < Content.Height(); ++y) {
    uint8_t* d = blur.GetScanline(y + top + oy) + left + ox;
    // Without an alpha channel the content counts as solid and casts a rectangular shadow.
    if (a) std::copy_n(a->GetScanline(y), Content.Width(), d);
    else std::fill_n(d, Content.Width(), uint8_t(255));
  }
  BlurAlpha(blur, sh.Radius);
  const int intensity = std::clamp(sh.Intensity, 0, 100);
  TIEBitmap* oa = Shadow.AlphaChannel();
  for (int y = 0; y < nh; ++y) {
    uint8_t* p = Shadow.GetScanline(y);
    uint8_t* pa = oa->GetScanline(y);
    const uint8_t* s = blur.GetScanline(y);
    for (int x = 0; x < nw; ++x) {
      // Colour is written to every pixel, even fully transparent ones; the shadow's shape and
      // strength are carried by the alpha alone.
      p[3 * x] = sh.ShadowColor.b;
      p[3 * x + 1] = sh.ShadowColor.g;
      p[3 * x + 2] = sh.ShadowColor.r;
      pa[x] = static_cast<uint8_t>(s[x] * intensity / 100);
    }
  }
  return TPoint{left, top};
}

namespace {

// Puts a blurred, offset shadow under the picture; returns how far the
// layer's own pixels moved inside the enlarged bitmap.
TPoint AddSoftShadow(TIEBitmap& bmp, const TIEVSoftShadow& sh) {
  TIEBitmap out;
  const TPoint shift = MakeSoftShadow(bmp, sh, out);
  // A negative X is the allocation failure signal, since a real shift is zero or more. The picture
  // then stays as it was, with no shift to correct for.
  if (shift.X < 0) return TPoint{0, 0};
  const int left = shift.X, top = shift.Y;
  const TIEBitmap* a = bmp.AlphaChannel();
  TIEBitmap* oa = out.AlphaChannel();
  // The picture over its shadow.
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* sp = bmp.GetScanline(y);
    const uint8_t* sa = a->GetScanline(y);
    uint8_t* dp = out.GetScanline(y + top) + 3 * left;
    uint8_t* da = oa->GetScanline(y + top) + left;
    for (int x = 0; x < bmp.Width(); ++x) {
      const int au = sa[x], al = da[x];
      // Combined coverage of the picture over its shadow. With au = 128 and al = 100, ar is 32640
      // + 12700 = 45340, which is stored as alpha 178.
      const int ar = au * 255 + (255 - au) * al;  // scaled by 255
      if (ar > 0)
        for (int k = 0; k < 3; ++k)
          dp[3 * x + k] = static_cast<uint8_t>((sp[3 * x + k] * au * 255 + dp[3 * x + k] * al * (255 - au) + ar / 2) / ar);
      // Colours are not premultiplied, so the weighted sum above is divided by ar; where ar is 0
      // there is nothing to divide by and the shadow colour stays.
      da[x] = static_cast<uint8_t>((ar + 127) / 255);
    }
  }
  bmp.Assign(out);
  return TPoint{left, top};
}

}  // namespace

// Multiplies the content's alpha by the mask, with pixels outside the mask made fully transparent.
// Where is the content's rectangle in the same coordinates as the mask's position, not on screen.
// An empty mask bitmap, content or rectangle changes nothing.
void ApplyMask(TIEBitmap& Content, const TRect& Where, TIELayer& Mask) {
  TIEBitmap* m = Mask.GetBitmap();
  if (!m || m->IsEmpty() || Content.IsEmpty() || Where.IsEmpty()) return;
  TIEBitmap* alpha = Content.AlphaChannel();
  const int cw = Content.Width(), ch = Content.Height();
  const double mx0 = Mask.PosXD(), my0 = Mask.PosYD();
  const double msx = static_cast<double>(m->Width()) / Mask.Width();
  const double msy = static_cast<double>(m->Height()) / Mask.Height();
  // The mask column for each x is the same in every row, so it is computed once; -1 marks columns
  // outside the mask.
  std::vector<int> col(static_cast<size_t>(cw));
  for (int x = 0; x < cw; ++x) {
    // Samples at the pixel centre: with Where.Left = 10, a width of 100 and cw = 50, x = 0 falls
    // at 11.
    const double dx = Where.Left + (x + 0.5) * Where.Width() / cw;
    const double mx = (dx - mx0) * msx;
    // The sign is tested before the cast, because truncation would turn -0.5 into column 0.
    col[static_cast<size_t>(x)] = mx >= 0 && mx < m->Width() ? static_cast<int>(mx) : -1;
  }
  for (int y = 0; y < ch; ++y) {
    const double dy = Where.Top + (y + 0.5) * Where.Height() / ch;
    const double my = (dy - my0) * msy;
    uint8_t* a = alpha->GetScanline(y);
    if (my < 0 || my >= m->Height()) {
      std::fill_n(a, cw, uint8_t(0));
      continue;
    }
    const uint8_t* mrow = m->GetScanline(static_cast<int>(my));
    for (int x = 0; x < cw; ++x) {
      const int c = col[static_cast<size_t>(x)];
      a[x] = c < 0 ? 0 : static_cast<uint8_t>(a[x] * mrow[c] / 255);
    }
  }
  Content.Changed();
}

void DrawImageBorder(TIEBitmap& bmp, int32_t x, int32_t y, int32_t W, int32_t H, int32_t w,
                     TColor color) {
  if (w < 1 || color == clNone || bmp.PixelFormat() != ie24RGB) return;
  const TRGB c = TColor2TRGB(color);
  // Pen of width w centred on the rectangle from (x + w div 2, y + w div 2) to
  // (x + W - ceil(w / 2) + 1, y + H - ceil(w / 2) + 1): it covers exactly the
  // outer w pixels of the box.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  // Only the loops are clipped to the bitmap. The band tests keep using the original box, so a
  // side lying off the bitmap is not redrawn along the bitmap's edge.
  const int x1 = std::min(bmp.Width(), x + W), y1 = std::min(bmp.Height(), y + H);
  for (int yy = y0; yy < y1; ++yy) {
    uint8_t* row = bmp.GetScanline(yy);
    const bool band = yy < y + w || yy >= y + H - w;
    for (int xx = x0; xx < x1; ++xx) {
      if (band || xx < x + w || xx >= x + W - w) {
        row[3 * xx] = c.b;
        row[3 * xx + 1] = c.g;
        row[3 * xx + 2] = c.r;
      }
    }
  }
  // The border is made opaque as well, or it would stay invisible over transparent pixels.
  if (bmp.HasAlphaChannel()) {
    TIEBitmap* a = bmp.AlphaChannel();
    for (int yy = y0; yy < y1; ++yy) {
      uint8_t* row = a->GetScanline(yy);
      const bool band = yy < y + w || yy >= y + H - w;
      for (int xx = x0; xx < x1; ++xx)
        if (band || xx < x + w || xx >= x + W - w) row[xx] = 255;
    }
  }
  bmp.Changed();
}

// Content may be the layer's cached picture, so it is not modified; flip and effects work on a
// copy made only when one of them is needed.
void PlaceLayerContent(TIELayer& layer, const TIEBitmap& Content, TRect Box, TIEBitmap& Dst,
                       const TIEPaintContext& ctx) {
  if (Content.IsEmpty() || Box.IsEmpty()) return;
  bool feather = layer.AlphaEdgeFeathering() > 0;
  bool shadow = layer.SoftShadow().Enabled && ctx.LayerIndex != 0;
  bool glow = layer.InnerGlow().Enabled;
  // Beyond 500 percent zoom the effects are dropped, but the flip still applies because it is part
  // of the content's geometry.
  if (ctx.Map.ZoomX > 500.0) feather = shadow = glow = false;
  if (ctx.FastDrawingActive) {
    if (ctx.Effects & ieleNoFeathering) feather = false;
    if (ctx.Effects & ieleNoSoftShadows) shadow = glow = false;
  }
  const bool flip = layer.Flip() != fdNone;

  const TIEBitmap* src = &Content;
  TIEBitmap work;
  if (feather || shadow || glow || flip) {
    work.Assign(Content);
    // The order matters. Flipping first keeps the shadow offset from being mirrored, feathering
    // changes the alpha that glow and shadow are built from, and the shadow goes last because it
    // enlarges the bitmap.
    if (flip) work.Flip(layer.Flip());
    if (feather) work.FeatherAlphaEdges(layer.AlphaEdgeFeathering());
    if (glow) AddInnerGlow(work, layer.InnerGlow());
    if (shadow) {
      const int cw = Content.Width(), ch = Content.Height();
      const TPoint shift = AddSoftShadow(work, layer.SoftShadow());
      // Grow the box so the layer's own pixels stay where they were.
      const double sx = static_cast<double>(Box.Width()) / cw;
      // The shift is in content pixels and must be scaled to the screen. For content 100 wide in a
      // box 200 wide, sx is 2, so a shift of 8 moves the left edge out by 16.
      const double sy = static_cast<double>(Box.Height()) / ch;
      const int bl = Box.Left - IERound(shift.X * sx);
      const int bt = Box.Top - IERound(shift.Y * sy);
      Box = TRect{bl, bt, bl + IERound(work.Width() * sx), bt + IERound(work.Height() * sy)};
    }
    src = &work;
  }

  int sx0 = 0, sy0 = 0, sw = src->Width(), sh = src->Height();
  if (layer.Cropped() || ctx.LayersCropped) {
    const TRect bg{ctx.Map.XBmp2Scr(ctx.BackgroundRect.Left), ctx.Map.YBmp2Scr(ctx.BackgroundRect.Top),
                   ctx.Map.XBmp2Scr(ctx.BackgroundRect.Right), ctx.Map.YBmp2Scr(ctx.BackgroundRect.Bottom)};
    const TRect clipped{std::max(Box.Left, bg.Left), std::max(Box.Top, bg.Top),
                        std::min(Box.Right, bg.Right), std::min(Box.Bottom, bg.Bottom)};
    if (clipped.IsEmpty()) return;
    // Source pixels per screen pixel, taken from the uncropped box, so it must come before Box is
    // replaced. A box of 0..200 with a source 100 wide, cropped at 150, gives kx = 0.5 and sw =
    // 75.
    const double kx = static_cast<double>(sw) / Box.Width(), ky = static_cast<double>(sh) / Box.Height();
    sx0 = Trunc((clipped.Left - Box.Left) * kx);
    sy0 = Trunc((clipped.Top - Box.Top) * ky);
    // At high zoom the visible part can be less than one source pixel, so at least one is kept.
    sw = std::max(1, Trunc(clipped.Width() * kx));
    sh = std::max(1, Trunc(clipped.Height() * ky));
    Box = clipped;
  }
  TResampleFilter filter = ctx.Filter;
  if (ctx.FastDrawingActive && (ctx.Effects & ieleNoImageFilters)) filter = rfNone;
  src->RenderToTIEBitmap(Dst, nullptr, nullptr, ctx.UpdRect, Box.Left, Box.Top, Box.Width(),
                         Box.Height(), sx0, sy0, sw, sh, ctx.EnableAlpha, ctx.SolidBackground,
                         layer.Transparency(), filter, layer.Operation(), layer.Opacity());
}

// ---------------------------------------------------------------- vector kinds

namespace {

// The box on screen and the size a vector kind's picture is drawn at.
struct TContentSize {
  TRect Box;
  int32_t W, H;
};

// The cache check and the rendering both take their size from here; if they differed, the cache
// would look stale on every paint.
TContentSize ContentSizeFor(const TIELayer& l, const TIEPaintContext& ctx) {
  TContentSize c{LayerScreenBox(l, ctx.Map), l.Width(), l.Height()};
  if (!(l.ScaleLocking() & ieslSize)) {
    c.W = std::max(1, IERound(l.Width() * ctx.Map.ZoomX / 100.0));
    c.H = std::max(1, IERound(l.Height() * ctx.Map.ZoomY / 100.0));
  }
  // Drawn at the box size whether or not caches are in use, so a cached
  // picture is never different from a fresh one (text keeps the zoomed size
  // its font scaling is based on).
  if (l.Kind() != ielkText) {
    c.W = std::max(1, c.Box.Width());
    c.H = std::max(1, c.Box.Height());
  }
  // A picture beyond the limits is drawn smaller, while Box keeps its full size and
  // PlaceLayerContent stretches the picture to it.
  CapPaintSize(c.W, c.H);
  return c;
}

}  // namespace

// Returns false when caches are off, since there is then nothing to prepare.
bool TIELayer::CachedContentMissing(const TIEPaintContext& ctx) const {
  if (!ctx.UseCaches) return false;
  const TContentSize c = ContentSizeFor(*this, ctx);
  // A picture drawn the fast way is not reused for a full-quality repaint, nor
  // the other way round.
  return !fCachedLayerBitmapValid || !fCachedLayerBitmap || fCachedLayerBitmap->Width() != c.W ||
         fCachedLayerBitmap->Height() != c.H || fCachedLayerBitmapFastDrawn != ctx.FastDrawingActive;
}

void TIELayer::PrepareCachedContent(const TIEPaintContext& ctx) {
  if (!ctx.UseCaches) return;
  UpdateLayout();
  EnsureOriginalAspectRatio();
  if (!CachedContentMissing(ctx)) return;
  const TContentSize c = ContentSizeFor(*this, ctx);
  // The size passed here must be the one CachedContentMissing compares with, so both come from
  // ContentSizeFor with the same context.
  RenderContent(fCachedLayerBitmap, c.W, c.H, ctx.FastDrawingActive, ctx.EnableAlpha, false, 0);
  fCachedLayerBitmapValid = true;
  fCachedLayerBitmapFastDrawn = ctx.FastDrawingActive;
}

void TIELayer::PaintTo(TIEBitmap& Dst, const TIEPaintContext& ctx) {
  UpdateLayout();
  EnsureOriginalAspectRatio();
  const TContentSize c = ContentSizeFor(*this, ctx);
  const TRect box = c.Box;
  // A reference to the owning pointer, not to the bitmap, so it sees a bitmap that the calls below
  // create or replace.
  std::unique_ptr<TIEBitmap>& target = ctx.UseCaches ? fCachedLayerBitmap : fScratch;
  if (ctx.UseCaches) PrepareCachedContent(ctx);
  else RenderContent(target, c.W, c.H, ctx.FastDrawingActive, ctx.EnableAlpha, false, 0);
  // With no picture after rendering, the destination is left unchanged.
  if (!target) return;
  if (ctx.Mask) {
    TIEBitmap masked;
    // The mask is applied to a copy because target may be the cache, and masking it in place would
    // multiply the alpha again on each repaint.
    masked.Assign(*target);
    // LayerRect gives the position for the mask, while box, in screen pixels, is used only for
    // placing the result.
    ApplyMask(masked, LayerRect(), const_cast<TIELayer&>(*ctx.Mask));
    PlaceLayerContent(*this, masked, box, Dst, ctx);
    return;
  }
  PlaceLayerContent(*this, *target, box, Dst, ctx);
}

}  // namespace zz
