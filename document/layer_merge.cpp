// Composition of the whole stack: the display loop and every form of merging.
#include <algorithm>
#include <cmath>

#include "document/blend.h"
#include "document/colors.h"
#include "document/layer_stack.h"
#include "document/messages.h"

namespace zz {

namespace {

// Restores repainting however the merge ends.
struct RepaintGuard {
  TIELayerStack& s;
  explicit RepaintGuard(TIELayerStack& st) : s(st) { s.SuspendRepaint(); }
  ~RepaintGuard() { s.ResumeRepaint(); }
};

TRect Union(const TRect& a, const TRect& b) {
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

}  // namespace

void TIELayerStack::ResumeRepaint() {
  if (fRepaintSuspended > 0 && --fRepaintSuspended == 0) Repaint();
}

void TIELayerStack::FillPaintContext(TIEPaintContext& ctx, int32_t LayerIndex) const {
  ctx.LayerIndex = LayerIndex;
  ctx.EnableAlpha = fEnableAlphaChannel;
  ctx.Filter = DisplayFilter();
  ctx.RotationFilter = fLayersRotationFilter;
  ctx.LayersCropped = fLayersCropped;
  ctx.BackgroundRect = fLayers[0]->LayerRect();
  ctx.Effects = IEGlobalSettings().LayerFastDrawingEffects;
  ctx.FastDrawingActive = fLayersFastOutput;
}

TRect TIELayerStack::LayersRect() const {
  TRect r = fLayers[0]->LayerRect();
  for (size_t i = 1; i < fLayers.size(); ++i) r = Union(r, fLayers[i]->LayerRect());
  return r;
}

void TIELayerStack::LayersPaintTo(TIEBitmap& Dst, const TIEViewMapping& Map, const TRect* UpdRect,
                                  const std::function<void()>& DrawBackground,
                                  const std::function<void(int32_t)>& AfterLayer) {
  bool first = true;
  const int32_t n = LayersCount();
  for (int32_t i = 0; i < n; ++i) {
    TIELayer* l = fLayers[static_cast<size_t>(i)].get();
    if (!l->Visible() || i == fTextEditingLayer) continue;
    if (l->Kind() == ielkImage) {
      const TIEBitmap* b = l->GetBitmap();
      if (b->Width() < fMinBitmapSize && b->Height() < fMinBitmapSize) continue;
    }
    TIEPaintContext ctx;
    FillPaintContext(ctx, i);
    ctx.Map = Map;
    ctx.UpdRect = UpdRect;
    const bool masksAllowed = !ctx.FastDrawingActive || !(ctx.Effects & ieleNoMasks);
    if (i + 1 < n && fLayers[static_cast<size_t>(i + 1)]->IsMask() && !l->IsMask() &&
        l->Rotate() == 0 && masksAllowed)
      ctx.Mask = fLayers[static_cast<size_t>(i + 1)].get();
    if (first && DrawBackground) DrawBackground();
    first = false;
    l->PaintTo(Dst, ctx);
    if (AfterLayer) AfterLayer(i);
    if (ctx.Mask) ++i;  // the mask shaped the layer below; it is not drawn itself
  }
  if (first && DrawBackground) DrawBackground();
}

void TIELayerStack::LayersDrawTo(TIEBitmap& Destination, bool AdjustBitmap) {
  if (Destination.PixelFormat() != ie24RGB) {
    if (Destination.IsEmpty()) Destination.Allocate(1, 1, ie24RGB, static_cast<double>(fBackground), 255);
    else Destination.SetPixelFormat(ie24RGB);
  }
  TIEViewMapping map;
  if (AdjustBitmap) {
    const TRect u = LayersRect();
    Destination.Allocate(std::max(1, u.Width()), std::max(1, u.Height()), ie24RGB,
                         static_cast<double>(fBackground), 255);
    map.OffsetX = -u.Left;
    map.OffsetY = -u.Top;
  }
  LayersPaintTo(Destination, map, nullptr);
  Destination.Changed();
}

std::unique_ptr<TIELayer> TIELayerStack::CloneLayer(const TIELayer& Source, TIELayerOwner* Owner) const {
  std::unique_ptr<TIELayer> l = Source.Kind() == ielkImage
                                    ? fFactory.CreateImageLayer(Owner, std::make_unique<TIEBitmap>())
                                    : fFactory.CreateLayer(Source.Kind(), Owner);
  l->Assign(Source);
  l->SetGuid(Source.Guid());
  l->SetTag(Source.Tag());
  return l;
}

void TIELayerStack::ConvertToImageLayer(int32_t idx) {
  TIELayer* l = Layers(idx);
  if (l->Kind() == ielkImage) {
    l->ApplyRotationToPixels(fLayersRotationFilter);
    return;
  }
  auto bmp = std::make_unique<TIEBitmap>();
  l->CopyToBitmap(*bmp, l->Width(), l->Height(), true, false);
  if (bmp->PixelFormat() != ie24RGB) bmp->SetPixelFormat(ie24RGB);
  auto img = fFactory.CreateImageLayer(this, std::move(bmp));
  img->Assign(*l);
  img->SetRotate(0);  // the rendering already shows the rotation
  img->SetBorderColor(clNone);
  img->SetWidthD(0);
  img->SetHeightD(0);
  img->SetPosXD(l->PosXD());
  img->SetPosYD(l->PosYD());
  fLayers[static_cast<size_t>(idx)] = std::move(img);
}

std::unique_ptr<TIELayer> TIELayerStack::MergeTwo(int32_t lower, int32_t upper) {
  ConvertToImageLayer(lower);
  ConvertToImageLayer(upper);
  TIELayer* L = Layers(lower);
  TIELayer* U = Layers(upper);
  TIEBitmap upperPixels;
  upperPixels.Assign(*U->GetBitmap());
  if (upper + 1 < LayersCount() && Layers(upper + 1)->IsMask())
    ApplyMask(upperPixels, U->LayerRect(), *Layers(upper + 1));
  const TIEBitmap& lb = *L->GetBitmap();
  const TIEBitmap& ub = upperPixels;

  // An invisible layer contributes nothing: no pixels and no area.
  const bool lVis = L->Visible(), uVis = U->Visible();
  const TRect lr = L->LayerRect(), ur = U->LayerRect();
  TRect R = (fLayersCropped || (U->Cropped() && lower == 0)) ? lr : Union(lr, ur);
  if (!uVis) R = lr;
  else if (!lVis && !(fLayersCropped || (U->Cropped() && lower == 0))) R = ur;
  auto out = std::make_unique<TIEBitmap>();
  out->Allocate(std::max(1, R.Width()), std::max(1, R.Height()), ie24RGB, -1, 255);
  TIEBitmap* oa = out->AlphaChannel();
  const TRGB bg = TColor2TRGB(fBackground);
  const TIEBitmap* la = lb.AlphaChannelOrNull();
  const TIEBitmap* ua = ub.AlphaChannelOrNull();


  const int lCap = std::clamp(L->Transparency(), 0, 255), uCap = std::clamp(U->Transparency(), 0, 255);
  const TBlendColorRow blend = BlendColorRowFor(U->Operation());

  for (int y = 0; y < out->Height(); ++y) {
    const int dy = R.Top + y;
    const int ly = dy - lr.Top, uy = dy - ur.Top;
    const bool lRow = lVis && ly >= 0 && ly < lb.Height();
    const bool uRow = uVis && uy >= 0 && uy < ub.Height();
    uint8_t* op = out->GetScanline(y);
    uint8_t* opa = oa->GetScanline(y);
    const uint8_t* lp = lRow ? lb.GetScanline(ly) : nullptr;
    const uint8_t* up = uRow ? ub.GetScanline(uy) : nullptr;
    const uint8_t* lap = lRow && la ? la->GetScanline(ly) : nullptr;
    const uint8_t* uap = uRow && ua ? ua->GetScanline(uy) : nullptr;
    for (int x = 0; x < out->Width(); ++x) {
      const int dx = R.Left + x;
      const int lx = dx - lr.Left, ux = dx - ur.Left;
      const bool lc = lRow && lx >= 0 && lx < lb.Width();
      const bool uc = uRow && ux >= 0 && ux < ub.Width();
      uint8_t* o = op + 3 * x;
      if (!lc && !uc) {
        o[0] = bg.b; o[1] = bg.g; o[2] = bg.r;
        opa[x] = 0;
        continue;
      }
      const double aL = lc ? std::min(lap ? lap[lx] : 255, lCap) / 255.0 * L->Opacity() : 0;
      const double aU = uc ? std::min(uap ? uap[ux] : 255, uCap) / 255.0 * U->Opacity() : 0;
      if (lc && !uc) {
        std::copy_n(lp + 3 * lx, 3, o);
        opa[x] = static_cast<uint8_t>(std::clamp(Trunc(aL * 255), 0, 255));
        continue;
      }
      if (uc && !lc) {
        std::copy_n(up + 3 * ux, 3, o);
        opa[x] = static_cast<uint8_t>(std::clamp(Trunc(aU * 255), 0, 255));
        continue;
      }
      uint8_t cU[3];
      std::copy_n(up + 3 * ux, 3, cU);
      if (blend) blend(cU, lp + 3 * lx, cU, 1);
      const double aR = aU + (1 - aU) * aL;
      if (aR <= 0) {
        std::copy_n(cU, 3, o);
      } else {
        for (int k = 0; k < 3; ++k)
          o[k] = ClampByte(IERound((cU[k] * aU + lp[3 * lx + k] * aL * (1 - aU)) / aR));
      }
      opa[x] = ClampByte(IERound(aR * 255));
    }
  }
  out->Changed();
  auto result = fFactory.CreateImageLayer(this, std::move(out));
  result->SetPosXD(R.Left);
  result->SetPosYD(R.Top);
  result->SetLocked(L->Locked());
  result->SetVisibleBox(L->VisibleBox());
  result->SetSelectable(L->Selectable());
  result->SetName(L->Name());
  result->SetVisible(lVis || uVis);
  return result;
}

void TIELayerStack::LayersMerge(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer) {
  const int32_t lower = std::min(Layer1, Layer2), upper = std::max(Layer1, Layer2);
  if (lower < 0 || upper >= LayersCount() || lower == upper) return;
  RepaintGuard guard(*this);
  SyncCurrentBitmap();
  auto merged = MergeTwo(lower, upper);
  TIELayer* result = merged.get();
  fLayers[static_cast<size_t>(lower)] = std::move(merged);
  if (RemoveUpperLayer) {
    if (upper + 1 < LayersCount() && fLayers[static_cast<size_t>(upper + 1)]->IsMask()) DestroyLayer(upper + 1);
    DestroyLayer(upper);
  }
  fLayersCurrent = -1;
  SetCurrentLayerEx(OwnerIndexOf(result), false, true, false);
  ImageChange(3);
}

void TIELayerStack::LayersMerge(const std::vector<int32_t>& LayerList) {
  if (LayerList.size() == 1) return;
  if (LayerList.size() == 2 && LayerList[1] == LayerList[0] + 1 && LayerList[1] < LayersCount() &&
      LayerList[0] >= 0 && Layers(LayerList[1])->IsMask()) {
    LayersMerge(LayerList[0], LayerList[1], true);
    return;
  }
  if (LayerList.empty() && LayersCount() == 2 && fLayers[1]->IsMask()) {
    LayersMerge(0, 1, true);
    return;
  }
  if (fAutoUndo && HasLayerOption(loAutoUndoChangesByCode))
    SaveUndo(IEMsg(IEMSG_MERGE_LAYERS), ieuObjectsAndLayers);
  SyncCurrentBitmap();
  fIEBitmapValid = false;
  if (fOnBitmapChange) fOnBitmapChange(this, 0);
  struct Finish {
    TIELayerStack& s;
    ~Finish() { s.ImageChange(3); }
  } finish{*this};
  RepaintGuard guard(*this);

  std::vector<TIELayer*> targets;
  if (LayerList.empty()) {
    for (auto& l : fLayers)
      if (!l->IsMask()) targets.push_back(l.get());
  } else {
    std::vector<int32_t> idx = LayerList;
    std::sort(idx.begin(), idx.end());
    idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
    for (int32_t i : idx)
      if (i >= 0 && i < LayersCount() && !fLayers[static_cast<size_t>(i)]->IsMask())
        targets.push_back(fLayers[static_cast<size_t>(i)].get());
  }
  if (targets.empty()) return;
  TIELayer* base = targets[0];
  const size_t n = targets.size();
  for (size_t k = 1; k < n; ++k) {
    const int32_t bi = OwnerIndexOf(base), ui = OwnerIndexOf(targets[k]);
    auto merged = MergeTwo(bi, ui);
    TIELayer* result = merged.get();
    if (ui + 1 < LayersCount() && fLayers[static_cast<size_t>(ui + 1)]->IsMask()) DestroyLayer(ui + 1);
    DestroyLayer(ui);
    fLayers[static_cast<size_t>(bi)] = std::move(merged);
    base = result;
    if (LayerList.empty() && fOnProgress) fOnProgress(this, IERound(k * 100.0 / (n - 1)));
  }
  if (LayerList.empty() && fOnFinishWork) fOnFinishWork(this);
  fLayersCurrent = -1;
  SetCurrentLayerEx(OwnerIndexOf(base), false, true, false);
}

void TIELayerStack::LayersMergeAll(bool AlphaCompositing) {
  if (AlphaCompositing) {
    LayersMerge(std::vector<int32_t>{});
    return;
  }
  if (fAutoUndo && HasLayerOption(loAutoUndoChangesByCode))
    SaveUndo(IEMsg(IEMSG_MERGE_LAYERS), ieuObjectsAndLayers);
  SetLayersCurrent(0);
  const TRect u = LayersRect();
  TIEBitmap dest;
  dest.Allocate(fIEBitmap->Width(), fIEBitmap->Height(), ie24RGB, static_cast<double>(fBackground), 255);
  LayersDrawTo(dest, true);
  LayersClear(true);
  fLayers[0]->GetBitmap()->Assign(dest);
  fLayers[0]->SetPosXD(u.Left);
  fLayers[0]->SetPosYD(u.Top);
  fLayers[0]->Update(true);
  Repaint();
}

bool TIELayerStack::LayersSaveMergedTo(TIEBitmap& Destination, bool FastOutput) {
  TIELayerStack tmp(fFactory);
  tmp.fBackground = fBackground;
  tmp.fLayersCropped = fLayersCropped;
  tmp.fLayersMergeFilter = fLayersMergeFilter;
  tmp.fLayersRotationFilter = fLayersRotationFilter;
  tmp.fLayersFastOutput = FastOutput;
  tmp.fLayers[0]->Assign(*fLayers[0]);
  for (int32_t i = 1; i < LayersCount(); ++i)
    tmp.fLayers.push_back(CloneLayer(*fLayers[static_cast<size_t>(i)], &tmp));
  tmp.fLayersCurrent = -1;
  tmp.SetCurrentLayerEx(0, false, false, false);
  tmp.LayersMergeAll(true);
  Destination.Assign(*tmp.fLayers[0]->GetBitmap());
  return true;
}

}  // namespace zz
