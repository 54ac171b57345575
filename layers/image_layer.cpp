#include "layers/image_layer.h"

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

}  // namespace zz
