#include "layers/image_layer.h"

#include <algorithm>
#include <cmath>

#include "document/composition.h"
#include "document/ie_math.h"

namespace zz {

TIEImageLayer::TIEImageLayer(TIELayerOwner* Owner, std::unique_ptr<TIEBitmap> Bitmap)
    : TIELayer(Owner, ielkImage), fBitmap(std::move(Bitmap)) {
  if (!fBitmap) {
    fBitmap = std::make_unique<TIEBitmap>();
    fBitmap->Allocate(1, 1, ie24RGB, -1, 255);
  }
  SetUpdating(true);
  SetDefaults();
  SetUpdating(false);
}

void TIEImageLayer::SetKindDefaults() {
  fBorderColor = clNone;
  fBorderWidth = 1;
  fFillColor = 0;
  fFillColor2 = 0;
  fFillGradient = gpgNone;
}

double TIEImageLayer::WidthD() const {
  return fResizedWidth == 0 ? static_cast<double>(fBitmap->Width()) : fResizedWidth;
}

double TIEImageLayer::HeightD() const {
  return fResizedHeight == 0 ? static_cast<double>(fBitmap->Height()) : fResizedHeight;
}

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
    case ielfAspectRatio:
      return IsResized() && TIELayer::SupportsFeature(Feature);
    default:
      return TIELayer::SupportsFeature(Feature);
  }
}

bool TIEImageLayer::Modified() const { return fModified || fBitmap->Modified(); }

void TIEImageLayer::SetModified(bool v) {
  TIELayer::SetModified(v);
  if (!v) fBitmap->SetModified(false);
}

void TIEImageLayer::BeforeLayerChanged() { fBitmap->SetModifiedUpdateLayer(false); }

void TIEImageLayer::InvertMaskPixels() {
  for (int y = 0; y < fBitmap->Height(); ++y) {
    uint8_t* row = fBitmap->GetScanline(y);
    const int64_t n = fBitmap->RowLen();
    for (int64_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(255 - row[i]);
  }
  fBitmap->Changed();
}

void TIEImageLayer::EnsureAlphaForFeathering() { fBitmap->AlphaChannel(); }

void TIEImageLayer::AssignKindData(const TIELayer& Source) {
  const auto& src = static_cast<const TIEImageLayer&>(Source);
  fBitmap->Assign(*src.fBitmap);
  fResampleFilter = src.fResampleFilter;
}

void TIEImageLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                                  bool FastOutput, bool EnableAlpha, bool /*UseDisplayAR*/,
                                  uint8_t /*Mode*/) {
  if (!Dest) Dest = std::make_unique<TIEBitmap>();
  Dest->Assign(*fBitmap);
  if (!EnableAlpha) Dest->RemoveAlphaChannel();
  if (Width > 0 && Height > 0 && (Dest->Width() != Width || Dest->Height() != Height))
    Dest->Resample(Width, Height, FastOutput ? rfNone : fResampleFilter);
}

void TIEImageLayer::Update(bool ForceUpdate) {
  if (fBitmap->ModifiedUpdateLayer()) {
    fBitmap->SetModifiedUpdateLayer(false);
    InvalidateCache();
  }
  TIELayer::Update(ForceUpdate);
}

void TIEImageLayer::Clear() {
  fBitmap->Allocate(1, 1, ie24RGB, static_cast<double>(clWhite), 255);
  fBitmap->RemoveAlphaChannel();
  LayerChanged(true, true);
}

namespace {

// Rotates (x, y) counter-clockwise on screen (y down) by a degrees about c.
TDPoint RotateAbout(double x, double y, double cx, double cy, double a) {
  const double r = a * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
  const double dx = x - cx, dy = y - cy;
  return TDPoint{cx + dx * c + dy * s, cy - dx * s + dy * c};
}

}  // namespace

void TIEImageLayer::PaintTo(TIEBitmap& Dst, const TIEPaintContext& ctx) {
  fHasRotatedCorners = false;
  if (fBitmap->IsEmpty()) return;
  const TRect box = LayerScreenBox(*this, ctx.Map);
  const int32_t bw = fBorderColor == clNone ? 0 : IERound(fBorderWidth * ctx.Map.ZoomX / 100.0);
  const bool alone = ctx.LayerIndex == 0 && fOwner && fOwner->OwnerLayerCount() == 1;
  const double rot = Rotate();
  if (alone && rot == 0 && !IsResized() && PosX() == 0 && PosY() == 0 && !fSoftShadow.Enabled &&
      !fInnerGlow.Enabled) {
    PlaceLayerContent(*this, *fBitmap, box, Dst, ctx);
    if (bw >= 1) DrawImageBorder(Dst, box.Left, box.Top, box.Width(), box.Height(), bw, fBorderColor);
    return;
  }
  const int32_t dw = std::max(1, box.Width()), dh = std::max(1, box.Height());
  TResampleFilter filter = ctx.Filter;
  if (ctx.FastDrawingActive && (ctx.Effects & ieleNoImageFilters)) filter = rfNone;
  auto sized = [&](TIEBitmap& out) {
    out.Assign(*fBitmap);
    if (!ctx.EnableAlpha) out.RemoveAlphaChannel();
    if (out.PixelFormat() != ie24RGB) out.SetPixelFormat(ie24RGB);
    if (out.Width() != dw || out.Height() != dh) out.Resample(dw, dh, filter == rfNone ? rfNearest : filter);
    if (bw >= 1) DrawImageBorder(out, 0, 0, dw, dh, bw, fBorderColor);
  };
  if (rot == 0) {
    const bool direct = fBitmap->Width() == dw && fBitmap->Height() == dh && bw < 1 &&
                        fBitmap->PixelFormat() == ie24RGB && !ctx.Mask;
    if (direct) {
      PlaceLayerContent(*this, *fBitmap, box, Dst, ctx);
      return;
    }
    TIEBitmap copy;
    sized(copy);
    if (ctx.Mask) ApplyMask(copy, LayerRect(), const_cast<TIELayer&>(*ctx.Mask));
    PlaceLayerContent(*this, copy, box, Dst, ctx);
    return;
  }
  TIEBitmap copy;
  sized(copy);
  TIEAntialiasMode rf = ctx.RotationFilter;
  if (ctx.FastDrawingActive && (ctx.Effects & ieleNoRotationFilter)) rf = ierNone;
  copy.Rotate(rot, rf, clNone);
  const double cx = Trunc(dw * fRotateCenterX), cy = Trunc(dh * fRotateCenterY);
  const TDPoint c[4] = {RotateAbout(0, 0, cx, cy, rot), RotateAbout(dw, 0, cx, cy, rot),
                        RotateAbout(dw, dh, cx, cy, rot), RotateAbout(0, dh, cx, cy, rot)};
  double minx = c[0].X, miny = c[0].Y;
  for (const auto& p : c) {
    minx = std::min(minx, p.X);
    miny = std::min(miny, p.Y);
  }
  const int32_t left = box.Left + IERound(minx), top = box.Top + IERound(miny);
  for (int i = 0; i < 4; ++i)
    fRotatedCorners[static_cast<size_t>(i)] = TPoint{box.Left + IERound(c[i].X), box.Top + IERound(c[i].Y)};
  fHasRotatedCorners = true;
  PlaceLayerContent(*this, copy, TRect{left, top, left + copy.Width(), top + copy.Height()}, Dst, ctx);
}

void TIEImageLayer::ApplyRotationToPixels(TIEAntialiasMode Filter) {
  const double rot = Rotate();
  const int32_t w = Width(), h = Height();
  if (fBitmap->Width() != w || fBitmap->Height() != h) fBitmap->Resample(w, h, fResampleFilter);
  if (fBitmap->PixelFormat() != ie24RGB) fBitmap->SetPixelFormat(ie24RGB);
  const bool upd = fUpdating;
  fUpdating = true;
  if (rot != 0) {
    const double cx = Trunc(w * fRotateCenterX), cy = Trunc(h * fRotateCenterY);
    const TDPoint c[4] = {RotateAbout(0, 0, cx, cy, rot), RotateAbout(w, 0, cx, cy, rot),
                          RotateAbout(w, h, cx, cy, rot), RotateAbout(0, h, cx, cy, rot)};
    double minx = c[0].X, miny = c[0].Y;
    for (const auto& p : c) {
      minx = std::min(minx, p.X);
      miny = std::min(miny, p.Y);
    }
    fBitmap->Rotate(rot, Filter, clNone);
    fPosX += IERound(minx);
    fPosY += IERound(miny);
    fRotate = 0;
  }
  fResizedWidth = 0;
  fResizedHeight = 0;
  fUpdating = upd;
  LayerChanged(true, true);
}

}  // namespace zz
