/*
 * Fills and maintains a list of small pictures with captions and selection marks. Each layer's
 * picture is taken whole or drawn at thumbnail size, fitted to the thumbnail box by ScaledCopy and
 * stored with its caption in one of three text slots. List changes report through Changed(), which
 * raises fOnChange at once or, under a lock, leaves one call to the last UnlockUpdate. Selection
 * is a mark on each item plus one selected index; a batch writes the index only at its outermost
 * EndSelectImages, so Begin and End must be paired.
 */
#include "view/thumbnail_model.h"

#include <algorithm>

#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/layer_stack.h"

namespace zz {

namespace {

// Unlocks in the destructor, so the lock count stays balanced even when a layer throws in the
// middle of a fill.
struct UpdateGuard {
  TZuzirIzMView& v;
  explicit UpdateGuard(TZuzirIzMView& m) : v(m) { v.LockUpdate(); }
  ~UpdateGuard() { v.UnlockUpdate(); }
};

}  // namespace

// ---------------------------------------------------------------- items

const TIEMImage& TZuzirIzMView::Image(int32_t idx) const {
  if (idx < 0 || idx >= ImageCount()) throw EIEException(FormatIndexOutOfBounds(idx));
  return fImages[static_cast<size_t>(idx)];
}

TIEMImage& TZuzirIzMView::At(int32_t idx) {
  if (idx < 0 || idx >= ImageCount()) throw EIEException(FormatIndexOutOfBounds(idx));
  return fImages[static_cast<size_t>(idx)];
}

void TZuzirIzMView::Clear() {
  fImages.clear();
  fSelectedImage = -1;
  // An open batch forgets its last pick too; otherwise EndSelectImages would store the index of an
  // item that is gone.
  fBatchLast = -1;
  Changed();
}

std::unique_ptr<TIEBitmap> TZuzirIzMView::ScaledCopy(const TIEBitmap& src) const {
  auto out = std::make_unique<TIEBitmap>();
  out->Assign(src);
  if (out->IsEmpty()) return out;
  if (out->PixelFormat() != ie24RGB) out->SetPixelFormat(ie24RGB);
  out->HasAlphaChannel(true);  // an all-opaque channel carries nothing
  // The smaller ratio makes both sides fit: 400 x 200 in a 100 x 100 box gives k = min(0.25, 0.5)
  // and a 100 x 50 picture. Small pictures grow: 50 x 20 gives k = 2 and 100 x 40.
  const double k = std::min(static_cast<double>(fThumbWidth) / out->Width(),
                            static_cast<double>(fThumbHeight) / out->Height());
  // Each side keeps at least one pixel: 1000 x 2 gives k = 0.1, and the height 0.2 would otherwise
  // round to 0.
  const int32_t w = std::max(1, IERound(out->Width() * k));
  const int32_t h = std::max(1, IERound(out->Height() * k));
  if (w != out->Width() || h != out->Height()) out->Resample(w, h, rfFastLinear);
  return out;
}

int32_t TZuzirIzMView::AppendImage(const TIEBitmap& Picture) {
  TIEMImage item;
  item.Picture = ScaledCopy(Picture);
  fImages.push_back(std::move(item));
  Changed();
  return ImageCount() - 1;
}

void TZuzirIzMView::SetImageTopText(int32_t idx, const std::string& s) {
  At(idx).TopText = s;
  Changed();
}

void TZuzirIzMView::SetImageBottomText(int32_t idx, const std::string& s) {
  At(idx).BottomText = s;
  Changed();
}

void TZuzirIzMView::SetImageInfoText(int32_t idx, const std::string& s) {
  At(idx).InfoText = s;
  Changed();
}

void TZuzirIzMView::SetThumbSize(int32_t w, int32_t h) {
  if (w > 0) fThumbWidth = w;
  if (h > 0) fThumbHeight = h;
  Changed();
}

// ---------------------------------------------------------------- layers

std::string TZuzirIzMView::LayerCaption(const TIELayerStack& Source, int32_t LayerIndex) {
  const TIELayer* l = Source.Layers(LayerIndex);
  if (!l->Name().empty()) return l->Name();
  if (LayerIndex == 0) return "Background";
  if (l->IsMask()) return l->KindStr();
  return "Layer " + std::to_string(LayerIndex + 1);
}

void TZuzirIzMView::AssignLayers(TIELayerStack& Source, bool HighlightSel, bool DoClear,
                                 TIEMTextPos TextPos, bool Reversed) {
  UpdateGuard guard(*this);
  if (DoClear) Clear();
  // Counted after the optional Clear, so base + k is the item of step k even when older items are
  // kept.
  const int32_t base = ImageCount();
  const int32_t n = Source.LayersCount();
  const bool fullPictures = FullPictures(Source);
  auto layerOf = [&](int32_t k) { return Reversed ? n - 1 - k : k; };

  TIEBitmap work;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t idx = layerOf(k);
    TakePicture(Source, idx, fullPictures, work);
    const int32_t at = AppendImage(work);
    SetCaption(At(at), LayerCaption(Source, idx), TextPos);
  }

  if (HighlightSel && n > 0) {
    BeginSelectImages();
    for (int32_t k = 0; k < n; ++k)
      if (Source.Layers(layerOf(k))->Selected()) SelectImage(base + k);
    // The current layer is picked last, because the last pick of a batch becomes the selected
    // image. With n = 4, cur = 1 and Reversed it is item base + 2.
    const int32_t cur = Source.LayersCurrent();
    SelectImage(base + (Reversed ? n - 1 - cur : cur));
    EndSelectImages();
  }
}

void TZuzirIzMView::UpdateLayerImage(TIELayerStack& Source, int32_t LayerIndex, TIEMTextPos TextPos) {
  if (LayerIndex < 0 || LayerIndex >= ImageCount() || LayerIndex >= Source.LayersCount()) return;
  TIEBitmap work;
  TakePicture(Source, LayerIndex, FullPictures(Source), work);
  TIEMImage& item = At(LayerIndex);
  // Only picture and caption are replaced, so the item keeps its place and its selection mark.
  item.Picture = ScaledCopy(work);
  SetCaption(item, LayerCaption(Source, LayerIndex), TextPos);
  Changed();
}

bool TZuzirIzMView::FullPictures(const TIELayerStack& Source) const {
  const int32_t caching = Source.LayersCaching();
  // Thumbnail store types also use full pictures when caching is -1 or exceeds the layer count:
  // with 5 layers, 6 does and 5 does not.
  return fStoreType == ietNormal || caching == -1 || caching > Source.LayersCount();
}

void TZuzirIzMView::TakePicture(TIELayerStack& Source, int32_t LayerIndex, bool Full, TIEBitmap& Into) const {
  TIELayer* l = Source.Layers(LayerIndex);
  if (Full) Into.Assign(*l->GetBitmap());
  else l->CopyToBitmap(Into, fThumbWidth, fThumbHeight, true, true);
}

void TZuzirIzMView::SetCaption(TIEMImage& Item, const std::string& Caption, TIEMTextPos TextPos) {
  if (TextPos == iemtpTop) Item.TopText = Caption;
  else if (TextPos == iemtpBottom) Item.BottomText = Caption;
  else Item.InfoText = Caption;
}

// ---------------------------------------------------------------- selection

void TZuzirIzMView::SetSelectedImage(int32_t idx) {
  const bool valid = idx >= 0 && idx < ImageCount();
  // In multi-select mode older marks stay, even when an invalid idx sets the selected index to -1.
  if (!fMultiSelect)
    for (TIEMImage& i : fImages) i.Selected = false;
  fSelectedImage = valid ? idx : -1;
  if (valid) fImages[static_cast<size_t>(idx)].Selected = true;
  Changed();
}

void TZuzirIzMView::DeselectNone() {
  for (TIEMImage& i : fImages) i.Selected = false;
  fSelectedImage = -1;
  Changed();
}

void TZuzirIzMView::BeginSelectImages() {
  // Only the outermost call clears the marks; a nested one adds to the running batch.
  if (fBatchSelecting++ > 0) return;
  for (TIEMImage& i : fImages) i.Selected = false;
  fBatchLast = -1;
}

void TZuzirIzMView::SelectImage(int32_t idx) {
  At(idx).Selected = true;
  // Outside a batch the index moves at once, but the marks of other items stay, whatever
  // fMultiSelect says.
  if (fBatchSelecting > 0) {
    fBatchLast = idx;
    return;
  }
  fSelectedImage = idx;
  Changed();
}

void TZuzirIzMView::EndSelectImages() {
  // A call without an open batch is ignored; a batch without a pick ends with index -1.
  if (fBatchSelecting == 0 || --fBatchSelecting > 0) return;
  fSelectedImage = fBatchLast;
  Changed();
}

void TZuzirIzMView::UserSelect(int32_t idx) {
  if (idx < 0 || idx >= ImageCount()) return;
  SetSelectedImage(idx);
  if (fOnImageSelect) fOnImageSelect(this, idx);
}

// ---------------------------------------------------------------- styling

void TZuzirIzMView::SetModernStyling(bool bAutoGridWidth, int32_t iThumbWidth, int32_t iThumbHeight,
                                     bool bSoftShadow, bool DarkColors) {
  fAutoGridWidth = bAutoGridWidth;
  if (iThumbWidth > 0) fThumbWidth = iThumbWidth;
  if (iThumbHeight > 0) fThumbHeight = iThumbHeight;
  // Both palettes set the same six colours, so switching leaves none behind. ThumbnailsBorderWidth
  // is not written and keeps its value.
  TIEMStyling& s = fStyling;
  s.Style = iemsFlat;
  s.ThumbnailsBackground = clNone;
  if (DarkColors) {
    // Our own dark palette: the same roles on a charcoal ground.
    s.Background = 0x2B2B2B;
    s.ThumbnailsBackgroundSelected = 0x5C4632;
    s.ThumbnailsBackgroundHover = 0x3D3D3D;
    s.SelectionColor = 0xB88A5C;
    s.ThumbnailsBorderColor = 0x3D3D3D;
    s.CaptionColor = 0xF0F0F0;
  } else {
    s.Background = clWindow;
    s.ThumbnailsBackgroundSelected = 0xFCEADA;
    s.ThumbnailsBackgroundHover = 0xFFF3E5;
    s.SelectionColor = 0xCEA27D;
    s.ThumbnailsBorderColor = clBtnFace;
    s.CaptionColor = clWindowText;
  }
  s.TextMargin = 4;
  s.HorizBorder = s.VertBorder = 8;
  s.Frame3D = false;
  s.CaptionBackground = false;
  s.ThumbnailsInternalBorder = false;
  s.SoftShadow = TIEMSoftShadow{bSoftShadow, 2, 1, 1, 50};
  Changed();
}

// ---------------------------------------------------------------- change

void TZuzirIzMView::UnlockUpdate() {
  if (fLockUpdate == 0 || --fLockUpdate > 0) return;
  if (fChangedWhileLocked) {
    // Cleared before the handler runs, so a lock and unlock inside it does not raise the same
    // change again.
    fChangedWhileLocked = false;
    if (fOnChange) fOnChange(this);
  }
}

void TZuzirIzMView::Changed() {
  if (fLockUpdate > 0) {
    fChangedWhileLocked = true;
    return;
  }
  if (fOnChange) fOnChange(this);
}

}  // namespace zz
