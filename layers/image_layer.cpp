/*
 * Keeps a layer's own bitmap together with an optional displayed size, and draws, renders, crops
 * and rotates it. Screen drawing enters at PaintTo, which may swap the picture for a magnified
 * view and then hands it to PaintPicture for scaling, border, mask, rotation and placement.
 * Rendering to a separate bitmap goes through RenderContent instead. A displayed size of 0 stands
 * for the bitmap's own size, so code that replaces the pixels must also decide what happens to
 * fResizedWidth and fResizedHeight. Editing methods change pixels and geometry first and call
 * LayerChanged last, apart from the open dialog and the methods that leave notifying to their
 * caller.
 */
#include "layers/image_layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "document/composition.h"
#include "document/ie_math.h"

namespace zz {

namespace {

// The value Fill takes for white in a pixel format.
double WhiteFillValue(TIEPixelFormat pf) { return pf == ie32f ? 1.0 : static_cast<double>(clWhite); }

// The rectangle (x0, y0, w, h) of Src into Out (same format, palette and alpha).
void CropInto(const TIEBitmap& Src, int x0, int y0, int w, int h, TIEBitmap& Out) {
  // On failure Out is left without the cropped pixels; CropAlpha tests IsEmpty before it touches
  // the layer.
  if (!Out.Allocate(w, h, Src.PixelFormat())) return;
  Out.Palette() = Src.Palette();
  const int bits = Src.BitCount();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.GetScanline(y0 + y);
    uint8_t* d = Out.GetScanline(y);
    if (bits % 8 == 0) {
      const int bpp = bits / 8;
      std::copy_n(s + static_cast<int64_t>(x0) * bpp, static_cast<int64_t>(w) * bpp, d);
    } else {  // ie1g, most significant bit first
      // The loop below only sets bits, so the row has to start at zero.
      std::fill_n(d, Out.RowLen(), uint8_t{0});
      for (int x = 0; x < w; ++x) {
        const int sx = x0 + x;
        // With x0 = 3, output pixel 0 reads bit 0x10 of source byte 0 and writes bit 0x80 of
        // output byte 0.
        if (s[sx >> 3] & (0x80 >> (sx & 7))) d[x >> 3] = static_cast<uint8_t>(d[x >> 3] | (0x80 >> (x & 7)));
      }
    }
  }
  if (const TIEBitmap* a = Src.AlphaChannelOrNull()) {
    TIEBitmap* oa = Out.AlphaChannel();
    for (int y = 0; y < h; ++y) std::copy_n(a->GetScanline(y0 + y) + x0, w, oa->GetScanline(y));
  }
}

}  // namespace

// The bitmap must exist before anything else runs, because the size methods dereference fBitmap
// without a test. Virtual calls made from this body reach this class's overrides, which they would
// not do from the base constructor.
TIEImageLayer::TIEImageLayer(TIELayerOwner* Owner, std::unique_ptr<TIEBitmap> Bitmap)
    : TIELayer(Owner, ielkImage), fBitmap(std::move(Bitmap)) {
  if (!fBitmap) {
    fBitmap = std::make_unique<TIEBitmap>();
    fBitmap->Allocate(1, 1, ie24RGB, -1, 255);
  }
  SetUpdating(true);
  SetDefaults();
  RotatedClientAreaPts[0] = TPoint{-1, -1};
  SetUpdating(false);
}

// Delegates with an empty bitmap so the defaults are in place, then gives that same bitmap its
// size and format. An empty template yields an empty 0 x 0 picture, and a template without a pixel
// format falls back to ie24RGB.
TIEImageLayer::TIEImageLayer(TIELayerOwner* Owner, const TIEBitmap& Template)
    : TIEImageLayer(Owner, std::make_unique<TIEBitmap>()) {
  const TIEPixelFormat pf = Template.PixelFormat() == ieNull ? ie24RGB : Template.PixelFormat();
  if (Template.IsEmpty()) fBitmap->Allocate(0, 0, pf);
  else fBitmap->Allocate(Template.Width(), Template.Height(), pf, WhiteFillValue(pf), 255);
  fBitmap->SetLocation(Template.Location());
  // Modified() also asks the bitmap, so without this a new blank layer could report unsaved
  // changes.
  fBitmap->SetModified(false);
}

TIEImageLayer::TIEImageLayer(TIELayerOwner* Owner, int32_t Width, int32_t Height)
    : TIEImageLayer(Owner, std::make_unique<TIEBitmap>()) {
  fBitmap->Allocate(std::max(1, Width), std::max(1, Height), ie24RGB, static_cast<double>(clWhite), 255);
  fBitmap->SetModified(false);
}

void TIEImageLayer::SetKindDefaults() {
  fBorderColor = clNone;
  fBorderWidth = 1;
  fFillColor = 0;
  fFillColor2 = 0;
  fFillGradient = gpgNone;
  fResampleFilter = rfFastLinear;
  fUseResampleFilter = false;
  Magnify = TIELayerMagnification{};
}

// Zero is the marker for "not resized", so the width then follows the bitmap whenever the bitmap
// changes. Width and height are tested separately, and one may be fixed while the other is
// natural.
double TIEImageLayer::WidthD() const {
  return fResizedWidth == 0 ? static_cast<double>(fBitmap->Width()) : fResizedWidth;
}

double TIEImageLayer::HeightD() const {
  return fResizedHeight == 0 ? static_cast<double>(fBitmap->Height()) : fResizedHeight;
}

// Taken from the bitmap and not from the displayed box, so it still gives the picture's true
// proportions after the layer was stretched. A bitmap without height gives 0 instead of a division
// by zero.
double TIEImageLayer::PreferredAspectRatio() const {
  return fBitmap->Height() > 0 ? static_cast<double>(fBitmap->Width()) / fBitmap->Height() : 0;
}

bool TIEImageLayer::IsResized() const {
  return Width() != fBitmap->Width() || Height() != fBitmap->Height();
}

bool TIEImageLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfMoveRotationCenter:
      return true;
    // At natural size the proportions are already those of the picture, so there is nothing to
    // restore.
    case ielfAspectRatio:
      return IsResized() && TIELayer::SupportsFeature(Feature);
    default:
      return TIELayer::SupportsFeature(Feature);
  }
}

bool TIEImageLayer::Modified() const { return fModified || fBitmap->Modified(); }

// Only clearing is passed on to the bitmap. Setting the flag marks the layer alone, which is
// enough because Modified() combines both.
void TIEImageLayer::SetModified(bool v) {
  TIELayer::SetModified(v);
  if (!v) fBitmap->SetModified(false);
}

// Clears the flag that Update reads, so a change being announced now is not announced a second
// time by a later Update.
void TIEImageLayer::BeforeLayerChanged() { fBitmap->SetModifiedUpdateLayer(false); }

void TIEImageLayer::InvertMaskPixels() {
  for (int y = 0; y < fBitmap->Height(); ++y) {
    uint8_t* row = fBitmap->GetScanline(y);
    const int64_t n = fBitmap->RowLen();
    // Works on bytes, not pixels: 200 becomes 55, and in a 1-bit row 255 minus the byte flips all
    // eight pixels at once.
    for (int64_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
  }
  fBitmap->Changed();
}

void TIEImageLayer::EnsureAlphaForFeathering() { fBitmap->AlphaChannel(); }

// The cast is unchecked, so Source must be an image layer. Assign copies into the existing bitmap
// object, which keeps pointers handed out by GetBitmap valid.
void TIEImageLayer::AssignKindData(const TIELayer& Source) {
  const auto& src = static_cast<const TIEImageLayer&>(Source);
  fBitmap->Assign(*src.fBitmap);
  fResampleFilter = src.fResampleFilter;
  fUseResampleFilter = src.fUseResampleFilter;
  Magnify = src.Magnify;
}

// ---------------------------------------------------------------- operations

bool TIEImageLayer::ExecuteOpenDialog() {
  if (!fOwner) return false;
  std::string fileName;
  if (!fOwner->OwnerOpenPictureDialog(fileName) || fileName.empty()) return false;
  LayerChanged(true, true);
  // A failed load only shows in the result: the proportions are refitted and the owner repaints
  // either way.
  const bool ok = fOwner->OwnerLoadPicture(fileName, *fBitmap);
  RestoreAspectRatio(true);
  fOwner->OwnerRepaint();
  return ok;
}

void TIEImageLayer::RestoreSize() {
  fResizedWidth = 0;
  fResizedHeight = 0;
}

bool TIEImageLayer::CropAlpha() {
  if (fBitmap->IsEmpty()) return false;
  const int W = fBitmap->Width(), H = fBitmap->Height();
  // These full bounds stand when there is no alpha channel; nothing is cut then, but the layer is
  // still notified and the result is true.
  int x0 = 0, y0 = 0, x1 = W - 1, y1 = H - 1;  // inclusive bounds
  if (const TIEBitmap* a = fBitmap->AlphaChannelOrNull()) {
    // The bounds start inside out so that the first visible pixel sets them all. If no row has
    // one, x1 stays -1 and the method leaves without a change.
    x0 = W;
    y0 = H;
    x1 = y1 = -1;
    for (int y = 0; y < H; ++y) {
      const uint8_t* row = a->GetScanline(y);
      int first = 0;
      while (first < W && row[first] == 0) ++first;
      if (first == W) continue;
      // This backward scan needs no lower limit, since the forward scan has already found a
      // visible pixel in the row.
      int last = W - 1;
      while (row[last] == 0) --last;
      x0 = std::min(x0, first);
      x1 = std::max(x1, last);
      y0 = std::min(y0, y);
      y1 = y;
    }
    if (x1 < 0) return false;
  }
  const int nw = x1 - x0 + 1, nh = y1 - y0 + 1;
  if (nw != W || nh != H) {
    TIEBitmap cropped;
    CropInto(*fBitmap, x0, y0, nw, nh, cropped);
    if (cropped.IsEmpty()) return false;
    // Assign keeps the bitmap object, which the owner may alias.
    fBitmap->Assign(cropped);
    // The scales need the old displayed size and so come before it is reduced. A bitmap 200 wide
    // shown at 400 and cropped to columns 50 to 149 has sx = 2: the layer moves right by 100 and
    // its displayed width becomes 200.
    const double sx = fResizedWidth != 0 ? fResizedWidth / W : 1.0;
    const double sy = fResizedHeight != 0 ? fResizedHeight / H : 1.0;
    fPosX += x0 * sx;
    fPosY += y0 * sy;
    if (fResizedWidth != 0) fResizedWidth *= static_cast<double>(nw) / W;
    if (fResizedHeight != 0) fResizedHeight *= static_cast<double>(nh) / H;
  }
  LayerChanged(true, true);
  return true;
}

void TIEImageLayer::Clear(TColor FillColor, int32_t Width, int32_t Height) {
  fBitmap->Allocate(std::max(1, Width), std::max(1, Height), FillColor, 255);
  // A real colour is opaque everywhere, so the channel is dropped; for clNone it has to stay, as
  // it carries the transparency.
  if (FillColor != clNone) fBitmap->RemoveAlphaChannel();
  fResizedWidth = 0;
  fResizedHeight = 0;
  LayerChanged(true, true);
}

// Taking the object destroys the former bitmap, so pointers and references got earlier from
// GetBitmap or Picture become invalid. Copying keeps the object. The displayed size is left alone
// in both cases, so a resized layer shows the new picture stretched into its old box.
void TIEImageLayer::SetBitmapEx(std::unique_ptr<TIEBitmap>& Bitmap, bool DoCopy) {
  if (!Bitmap) return;
  if (DoCopy) fBitmap->Assign(*Bitmap);
  else fBitmap = std::move(Bitmap);
  LayerChanged(true, true);
}

// Does not notify, and leaves fResizedWidth and fResizedHeight as they are: they still describe
// the same displayed size.
void TIEImageLayer::ResampleToLayerSize() {
  const int32_t w = Width(), h = Height();
  if (fBitmap->IsEmpty() || (fBitmap->Width() == w && fBitmap->Height() == h)) return;
  fBitmap->Resample(w, h, fUseResampleFilter ? fResampleFilter : rfNone);
}

void TIEImageLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                                  bool /*FastOutput*/, bool EnableAlpha, bool UseDisplayAR,
                                  uint8_t Mode) {
  if (Mode == 2 || Mode == 3) return;  // calculate-only requests
  // A size below 1 asks for the bitmap's own size, not for the layer's displayed size.
  if (Width < 1) Width = fBitmap->Width();
  if (Height < 1) Height = fBitmap->Height();
  if (!Dest) {
    Dest = std::make_unique<TIEBitmap>();
    Dest->Allocate(1, 1, ie24RGB, static_cast<double>(clWhite), 255);
  }
  if (fBitmap->IsEmpty()) {
    Dest->Allocate(0, 0, ie24RGB);
    return;
  }
  Dest->Assign(*fBitmap);
  if (Dest->PixelFormat() != ie24RGB) Dest->SetPixelFormat(ie24RGB);
  // The border goes on the full-size copy, so it scales with the picture.
  const int32_t b = fBorderColor == clNone ? 0 : fBorderWidth;
  if (b >= 1) DrawImageBorder(*Dest, 0, 0, Dest->Width(), Dest->Height(), b, fBorderColor);
  // Without alpha the picture shows on white; flattening first spares
  // resampling a channel that is dropped anyway.
  if (!EnableAlpha) Dest->RemoveAlphaChannel(true, clWhite);
  if (UseDisplayAR) {
    // The ratio is that of the displayed box. A 200 x 100 layer asked for at 100 x 100 gives ratio
    // 2, so it is resampled to 100 x 50 and centred on white. For a 100 x 200 layer the first
    // height would be 200, so the height is held at 100 and the width becomes 50.
    const double ratio = HeightD() > 0 ? WidthD() / HeightD() : 1.0;
    int32_t fw = Width, fh = std::max(1, IERound(Width / ratio));
    if (fh > Height) {
      fh = Height;
      fw = std::max(1, std::min(Width, IERound(Height * ratio)));
    }
    if (Dest->Width() != fw || Dest->Height() != fh) Dest->Resample(fw, fh, fResampleFilter);
    if (fw != Width || fh != Height)
      Dest->Resize(Width, Height, static_cast<double>(clWhite), 255, iehCenter, ievCenter);
  } else if (Dest->Width() != Width || Dest->Height() != Height) {
    Dest->Resample(Width, Height, fResampleFilter);
  }
  if (Dest->PixelFormat() != ie24RGB) Dest->SetPixelFormat(ie24RGB);
}

void TIEImageLayer::Update(bool ForceUpdate) {
  const bool pending = fBitmap->ModifiedUpdateLayer();
  // Both a forced call and a pending change during layer editing take the full notification. A
  // pending change without an owner falls through to the cheaper branch below.
  if (ForceUpdate || (pending && fOwner && fOwner->OwnerLayerEditingMode())) {
    LayerChanged(true, true);
    return;
  }
  if (pending) {
    // Outside layer editing nothing is cached by the view, but our own caches
    // must not show the old pixels later.
    fBitmap->SetModifiedUpdateLayer(false);
    InvalidateCache();
  }
}

namespace {

// The corners of a w x h box turned by a degrees about c, and their least X and Y.
struct TTurnedBox {
  std::array<TDPoint, 4> Corners;
  double MinX = 0, MinY = 0;
};

// The corners run from the top left by way of top right and bottom right to bottom left. A 100 x
// 50 box turned by 90 degrees about its centre (50, 25) spans 25 to 75 across and -25 to 75 down,
// so MinX is 25 and MinY is -25: the shift from the old top left to that of the turned box.
TTurnedBox TurnBox(double w, double h, const TDPoint& c, double a) {
  const TIETurn t(a);
  TTurnedBox b{{t.About(c, 0, 0), t.About(c, w, 0), t.About(c, w, h), t.About(c, 0, h)}};
  b.MinX = b.Corners[0].X;
  b.MinY = b.Corners[0].Y;
  for (const TDPoint& p : b.Corners) {
    b.MinX = std::min(b.MinX, p.X);
    b.MinY = std::min(b.MinY, p.Y);
  }
  return b;
}

// Whether PaintPicture may hand the unresized picture to the placement step
// and let the renderer scale the visible part: no border, mask, effect, flip
// or cropping works on the resized copy, and the renderer's scaling matches
// Resample's (the same kernels; rfNone scales as rfNearest in both).
bool ScalesWhileDrawing(const TIELayer& l, const TIEBitmap& Pic, int32_t bw, const TIEPaintContext& ctx) {
  const bool effects = l.AlphaEdgeFeathering() > 0 || l.SoftShadow().Enabled || l.InnerGlow().Enabled;
  return bw < 1 && !ctx.Mask && !effects && l.Flip() == fdNone && !l.Cropped() && !ctx.LayersCropped &&
         Pic.PixelFormat() == ie24RGB;
}

// Packs what a rotated copy depends on besides its size and the layer's own
// properties (whose changes clear the cache) into one exactly comparable number.
double RotatedCopyKey(int32_t bw, TIEAntialiasMode rf, TResampleFilter filter, bool alpha) {
  // Each part gets its own range, so different settings cannot share a key as long as rf stays
  // below 16 and filter below 64. Border 2, rf 1, filter 3 with alpha gives ((2 * 16 + 1) * 64 +
  // 3) * 2 + 1 = 4231. The clamp keeps the result near 2^31, which a double holds exactly.
  const double packed = (static_cast<double>(std::clamp(bw, 0, 1 << 20)) * 16 + static_cast<int>(rf)) * 64 + static_cast<int>(filter);
  return packed * 2 + (alpha ? 1 : 0);
}

// Alpha of Lens: 255 inside the ellipse filling it (pixel centres), else 0.
void MakeEllipticLens(TIEBitmap& Lens) {
  TIEBitmap* a = Lens.AlphaChannel();
  const int W = Lens.Width(), H = Lens.Height();
  const double rx = W / 2.0, ry = H / 2.0;
  for (int y = 0; y < H; ++y) {
    uint8_t* row = a->GetScanline(y);
    const double dy = (y + 0.5 - ry) / ry;
    const double q = 1.0 - dy * dy;
    if (q < 0) {
      std::fill_n(row, W, uint8_t{0});
      continue;
    }
    // Half the ellipse's width at this row. For a 4 x 4 lens, row 0 has dy = -0.75 and half is
    // about 1.32, so the two middle pixels at distance 0.5 are opaque and the outer two at 1.5 are
    // not.
    const double half = rx * std::sqrt(q);
    for (int x = 0; x < W; ++x) row[x] = std::abs(x + 0.5 - rx) <= half ? 255 : 0;
  }
}

}  // namespace

void TIEImageLayer::RenderMagnifier(TIEBitmap& Lens, const TIEBitmap& Dst,
                                    const TIEPaintContext& ctx) const {
  const int32_t W = Width(), H = Height();
  // The layer's own picture is the fallback: it stays in the lens when there is no usable layer 0,
  // when the region leaves that layer's bitmap, or when Dst is empty.
  Lens.Assign(*fBitmap);
  Lens.RemoveAlphaChannel();
  if (Lens.PixelFormat() != ie24RGB) Lens.SetPixelFormat(ie24RGB);
  if (Lens.Width() != W || Lens.Height() != H) Lens.Resample(W, H, fResampleFilter);
  // Region under the lens, in destination pixels, centred on the box.
  const TRect box = LayerScreenBox(*this, ctx.Map);
  // The rate counts against document size, so the view's zoom is divided out. A lens 200 wide with
  // rate 2 covers 100 screen pixels at 100% zoom and 50 at 50% zoom.
  const int32_t sw = std::max(1, Trunc(W / (Magnify.Rate / (ctx.Map.ZoomX / 100.0))));
  const int32_t sh = std::max(1, Trunc(H / (Magnify.Rate / (ctx.Map.ZoomY / 100.0))));
  const int32_t cx = box.Left + Div(box.Width(), 2), cy = box.Top + Div(box.Height(), 2);
  const int32_t sx = cx - Div(sw, 2), sy = cy - Div(sh, 2);
  if (Magnify.Source == iemBackgroundLayer) {
    TIELayer* l0 = fOwner ? fOwner->OwnerLayerAt(0) : nullptr;
    const TIEBitmap* bg = l0 ? l0->GetBitmap() : nullptr;
    if (bg && !bg->IsEmpty() && l0->Width() > 0 && l0->Height() > 0) {
      // View pixels -> document -> layer 0's bitmap pixels.
      const double kx = static_cast<double>(bg->Width()) / l0->Width();
      const double ky = static_cast<double>(bg->Height()) / l0->Height();
      const double dx0 = (ctx.Map.XScr2Bmp(sx) - l0->PosXD()) * kx;
      const double dy0 = (ctx.Map.YScr2Bmp(sy) - l0->PosYD()) * ky;
      const double dx1 = (ctx.Map.XScr2Bmp(sx + sw) - l0->PosXD()) * kx;
      const double dy1 = (ctx.Map.YScr2Bmp(sy + sh) - l0->PosYD()) * ky;
      const int32_t bx = Trunc(dx0), by = Trunc(dy0);
      const int32_t bw = std::max(1, IERound(dx1 - dx0)), bh = std::max(1, IERound(dy1 - dy0));
      // The fractional starts are tested because a value such as -0.4 would truncate to 0 and
      // pass. A region only partly on the background is not drawn at all.
      if (dx0 >= 0 && dy0 >= 0 && bx + bw <= bg->Width() && by + bh <= bg->Height()) {
        Lens.Fill(static_cast<double>(clWhite));
        bg->RenderToTIEBitmap(Lens, nullptr, nullptr, nullptr, 0, 0, W, H, bx, by, bw, bh, false,
                              true, 255, ctx.Filter, ielNormal, 1.0);
      }
    }
  } else if (!Dst.IsEmpty()) {
    // What has been drawn so far at that place; kept inside the destination.
    const int32_t cw = std::min(sw, Dst.Width()), ch = std::min(sh, Dst.Height());
    // Near an edge the region is pushed inwards, not cut, so the enlargement stays the same: a
    // start of -10 becomes 0 with the width unchanged.
    const int32_t x = std::clamp(sx, 0, Dst.Width() - cw), y = std::clamp(sy, 0, Dst.Height() - ch);
    Dst.RenderToTIEBitmap(Lens, nullptr, nullptr, nullptr, 0, 0, W, H, x, y, cw, ch, false, true,
                          255, ctx.Filter, ielNormal, 1.0);
  }
  if (Magnify.Style == iemEllipse) MakeEllipticLens(Lens);
  else Lens.RemoveAlphaChannel();
}

void TIEImageLayer::PaintTo(TIEBitmap& Dst, const TIEPaintContext& ctx) {
  // Reset before any return, so corners from an earlier rotated drawing do not outlive it.
  fHasRotatedCorners = false;
  if (fBitmap->IsEmpty()) return;
  // Layer 0 has nothing beneath it to enlarge. A rate below 1 would shrink, so such a layer shows
  // its own picture.
  if (Magnify.Enabled && Magnify.Rate >= 1 && ctx.LayerIndex != 0) {
    TIEBitmap lens;
    RenderMagnifier(lens, Dst, ctx);
    // The lens takes the same path as a normal picture and so gets border, mask and rotation as
    // well.
    PaintPicture(lens, Dst, ctx);
    return;
  }
  PaintPicture(*fBitmap, Dst, ctx);
}

void TIEImageLayer::PaintPicture(const TIEBitmap& Pic, TIEBitmap& Dst, const TIEPaintContext& ctx) {
  const TRect box = LayerScreenBox(*this, ctx.Map);
  // Set before the early returns, so every path leaves valid corners; the rotated path overwrites
  // them at the end.
  RotatedClientAreaPts = {TPoint{box.Left, box.Top}, TPoint{box.Right, box.Top},
                          TPoint{box.Right, box.Bottom}, TPoint{box.Left, box.Bottom}};
  // The border follows the horizontal zoom and can vanish: a width of 1 at 25% rounds to 0.
  const int32_t bw = fBorderColor == clNone ? 0 : IERound(fBorderWidth * ctx.Map.ZoomX / 100.0);
  const bool alone = ctx.LayerIndex == 0 && fOwner && fOwner->OwnerLayerCount() == 1;
  const bool resized = Pic.Width() != Width() || Pic.Height() != Height();
  const double rot = Rotate();
  // A lone background at its natural place needs no working copy, so its border is drawn straight
  // onto Dst after the picture.
  if (alone && rot == 0 && !resized && PosX() == 0 && PosY() == 0 && !fSoftShadow.Enabled &&
      !fInnerGlow.Enabled) {
    PlaceLayerContent(*this, Pic, box, Dst, ctx);
    if (bw >= 1) DrawImageBorder(Dst, box.Left, box.Top, box.Width(), box.Height(), bw, fBorderColor);
    return;
  }
  const int32_t dw = std::max(1, box.Width()), dh = std::max(1, box.Height());
  // The working copy stays bounded at very high zoom; placement scales it.
  int32_t ww = dw, wh = dh;
  CapPaintSize(ww, wh);
  TResampleFilter filter = ctx.Filter;
  if (ctx.FastDrawingActive && (ctx.Effects & ieleNoImageFilters)) filter = rfNone;
  // Builds the working copy. The border has to come after resampling, or it would be scaled and
  // blurred with the picture.
  auto sized = [&](TIEBitmap& out) {
    out.Assign(Pic);
    if (!ctx.EnableAlpha) out.RemoveAlphaChannel();
    if (out.PixelFormat() != ie24RGB) out.SetPixelFormat(ie24RGB);
    if (out.Width() != ww || out.Height() != wh) out.Resample(ww, wh, filter == rfNone ? rfNearest : filter);
    // On a capped copy the border shrinks in step, since placement enlarges it again. Border 4
    // with dw = 20000 and ww = 5000 is drawn 1 wide, and a border that would round to 0 is kept at
    // 1.
    const int32_t wbw = ww == dw ? bw : std::max(bw > 0 ? 1 : 0, IERound(bw * double(ww) / dw));
    if (wbw >= 1) DrawImageBorder(out, 0, 0, ww, wh, wbw, fBorderColor);
  };
  if (rot == 0) {
    // When the picture already has the screen size and nothing has to be drawn or masked on it, it
    // is placed without a copy.
    const bool direct = Pic.Width() == dw && Pic.Height() == dh && bw < 1 &&
                        Pic.PixelFormat() == ie24RGB && !ctx.Mask;
    if (direct) {
      PlaceLayerContent(*this, Pic, box, Dst, ctx);
      return;
    }
    // Scaling only the visible part while drawing gives the pixels a whole
    // resized copy would, as long as nothing works on the copy first.
    if (ScalesWhileDrawing(*this, Pic, bw, ctx)) {
      PlaceLayerContent(*this, Pic, box, Dst, ctx);
      return;
    }
    TIEBitmap copy;
    sized(copy);
    // Masking changes alpha, so it works on the copy and leaves the layer's bitmap as it was.
    if (ctx.Mask) ApplyMask(copy, LayerRect(), const_cast<TIELayer&>(*ctx.Mask));
    PlaceLayerContent(*this, copy, box, Dst, ctx);
    return;
  }
  TIEAntialiasMode rf = ctx.RotationFilter;
  if (ctx.FastDrawingActive && (ctx.Effects & ieleNoRotationFilter)) rf = ierNone;
  // The rendering cache keeps the rotated copy; the layer's own changes clear
  // it, and everything else the copy depends on is part of its key.
  const bool cacheable = ctx.UseCaches && &Pic == fBitmap.get() && dw < 32768 && dh < 32768;
  const int32_t sizeKey = cacheable ? (dw << 16 | dh) : 0;
  const double drawKey = RotatedCopyKey(bw, rf, filter, ctx.EnableAlpha);
  TIEBitmap local;
  TIEBitmap* rotated = &local;
  if (cacheable) {
    if (!fCachedDrawBitmap) fCachedDrawBitmap = std::make_unique<TIEBitmap>();
    rotated = fCachedDrawBitmap.get();
  }
  if (!cacheable || !fCachedDrawBitmapValid || fCachedDrawBitmapZoom != sizeKey ||
      fCachedDrawBitmapScaling != drawKey) {
    sized(*rotated);
    // Turning comes after sizing, so the angle is right on screen even when the layer is stretched
    // unevenly. The uncovered corners become transparent.
    rotated->Rotate(rot, rf, clNone);
    if (cacheable) {
      // An empty result is not marked valid, so the next drawing tries again.
      fCachedDrawBitmapValid = !rotated->IsEmpty();
      fCachedDrawBitmapZoom = sizeKey;
      fCachedDrawBitmapScaling = drawKey;
    }
  }
  const TIEBitmap& copy = *rotated;
  // The corners are computed at full screen size, not at the capped size, because they are used as
  // screen positions.
  const double cx = Trunc(dw * fRotateCenterX), cy = Trunc(dh * fRotateCenterY);
  const TTurnedBox turned = TurnBox(dw, dh, TDPoint{cx, cy}, rot);
  const int32_t left = box.Left + IERound(turned.MinX), top = box.Top + IERound(turned.MinY);
  for (size_t i = 0; i < 4; ++i)
    fRotatedCorners[i] = TPoint{box.Left + IERound(turned.Corners[i].X), box.Top + IERound(turned.Corners[i].Y)};
  fHasRotatedCorners = true;
  RotatedClientAreaPts = fRotatedCorners;
  // A capped working copy covers the same rotated box at full size.
  const int32_t outW = ww == dw ? copy.Width() : IERound(copy.Width() * double(dw) / ww);
  const int32_t outH = wh == dh ? copy.Height() : IERound(copy.Height() * double(dh) / wh);
  PlaceLayerContent(*this, copy, TRect{left, top, left + outW, top + outH}, Dst, ctx);
}

void TIEImageLayer::ApplyRotationToPixels(TIEAntialiasMode Filter) {
  const double rot = Rotate();
  const int32_t w = Width(), h = Height();
  // The pixels must have the displayed shape before they are turned, or an unevenly stretched
  // layer would come out skewed. It also makes one bitmap pixel equal one document pixel, so the
  // shift below fits.
  if (fBitmap->Width() != w || fBitmap->Height() != h) fBitmap->Resample(w, h, fResampleFilter);
  if (fBitmap->PixelFormat() != ie24RGB) fBitmap->SetPixelFormat(ie24RGB);
  // The old value is kept and put back, not just set to false, so a caller's own updating state
  // survives.
  const bool upd = fUpdating;
  fUpdating = true;
  if (rot != 0) {
    const double cx = Trunc(w * fRotateCenterX), cy = Trunc(h * fRotateCenterY);
    const TTurnedBox turned = TurnBox(w, h, TDPoint{cx, cy}, rot);
    fBitmap->Rotate(rot, Filter, clNone);
    // The turned bitmap starts at the least corner, so the layer moves there. In the 100 x 50 case
    // of TurnBox the position changes by 25 and -25.
    fPosX += IERound(turned.MinX);
    fPosY += IERound(turned.MinY);
    fRotate = 0;
  }
  // The bitmap now has the size to be shown, and the old displayed size would squeeze the turned
  // picture back into the unturned box.
  fResizedWidth = 0;
  fResizedHeight = 0;
  fUpdating = upd;
  LayerChanged(true, true);
}


std::unique_ptr<TIEImageLayer> CreateImageLayerFrom(TIELayerOwner* Owner, TIELayer& Template,
                                                    bool CropAlpha, double QualityFactor) {
  // Zero, negative, infinite and not-a-number factors all count as 1.
  double q = QualityFactor > 0 && std::isfinite(QualityFactor) ? QualityFactor : 1.0;
  // A 500 x 400 template has 200000 pixels, so a factor of 2 is dropped to 1; factors below 1 are
  // kept at any size.
  if (q > 1 && static_cast<double>(Template.Width()) * Template.Height() < 1000000.0) q = 1.0;
  const int32_t w = std::max(1, Trunc(Template.Width() * q));
  const int32_t h = std::max(1, Trunc(Template.Height() * q));
  TIEBitmap rendered;
  Template.CopyToBitmap(rendered, w, h, true, false);
  if (!rendered.IsEmpty() && rendered.PixelFormat() != ie24RGB) rendered.SetPixelFormat(ie24RGB);

  auto layer = std::make_unique<TIEImageLayer>(Owner, std::make_unique<TIEBitmap>());
  layer->Assign(Template);
  layer->SetUpdating(true);
  // Has to follow Assign, which for an image template copies the template's own pixels into this
  // bitmap.
  layer->fBitmap->Assign(rendered);
  if (Template.Kind() != ielkImage) layer->fRotate = 0;  // the rendering shows the rotation
  layer->fMaskInverted = Template.MaskInverted();
  layer->fBorderColor = clNone;  // the rendering already carries the border
  // Shown at the template's size: natural when rendered 1:1.
  layer->fResizedWidth = q == 1.0 ? 0 : Template.WidthD();
  layer->fResizedHeight = q == 1.0 ? 0 : Template.HeightD();
  layer->fApplySmoothing = Template.FillColor() != clNone ? Template.FillColor() : Template.BorderColor();
  layer->SetUpdating(false);
  // Runs after the displayed size is set, because cropping scales its shift and the new size from
  // it.
  if (CropAlpha) layer->CropAlpha();
  // Needed as well as the notification in CropAlpha, which is skipped when cropping is off or
  // finds nothing visible.
  layer->LayerChanged(true, true);
  return layer;
}

}  // namespace zz
