// Composition of the whole stack: the display loop and every form of merging.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "document/blend.h"
#include "document/colors.h"
#include "document/composition.h"
#include "document/layer_flatten.h"
#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "document/messages.h"
#include "document/pixel_budget.h"
#include "document/thread_pool.h"

namespace zz {

namespace {

// Restores repainting however the merge ends.
struct RepaintGuard {
  TIELayerStack& s;
  // Suspensions are counted, so a guard inside another suspended section leaves the picture alone
  // and the outermost one repaints.
  explicit RepaintGuard(TIELayerStack& st) : s(st) { s.SuspendRepaint(); }
  ~RepaintGuard() { s.ResumeRepaint(); }
};

// An image layer already at its own size, unrotated and in ie24RGB: the merge
// can read its bitmap as it is.
bool IsMergeReady(TIELayer& l) {
  // Any rotation rules a layer out, because the merge copies rows straight from the bitmap to the
  // layer's rectangle.
  if (l.Kind() != ielkImage || l.Rotate() != 0) return false;
  const TIEBitmap* b = l.GetBitmap();
  return b && b->PixelFormat() == ie24RGB && b->Width() == l.Width() && b->Height() == l.Height();
}

// A merge-ready layer as a merge source; with a mask, over a masked copy.
struct TPreparedLayer {
  TMergeSource Src;
  TIEBitmap Masked;
};

// The heap object matters: Src.Pixels may point at Masked in the same object, and that address has
// to survive the vector of prepared layers growing. Without a mask, Src points into the layer's
// own bitmap, so the layer must outlive the result.
std::unique_ptr<TPreparedLayer> PrepareForMerge(TIELayer& l, TIELayer* mask) {
  auto p = std::make_unique<TPreparedLayer>();
  const TIEBitmap* pix = l.GetBitmap();
  if (mask) {
    // The mask is applied to a copy, so the layer keeps its own pixels if the merge fails or only
    // reads the document.
    p->Masked.Assign(*pix);
    ApplyMask(p->Masked, l.LayerRect(), *mask);
    pix = &p->Masked;
  }
  TMergeSource& s = p->Src;
  s.Pixels = pix;
  // Taken after masking and from whichever bitmap was chosen, so the alpha belongs to the same
  // picture as the pixels.
  s.Alpha = pix->AlphaChannelOrNull();
  s.Rect = l.LayerRect();
  s.Transparency = l.Transparency();
  s.Opacity = l.Opacity();
  s.Operation = l.Operation();
  s.Visible = l.Visible();
  s.Cropped = l.Cropped();
  return p;
}

// Copies only the descriptors. Their pointers still lead into prep and the layers, so both have to
// stay alive until FlattenLayers returns.
std::vector<TMergeSource> Sources(const std::vector<std::unique_ptr<TPreparedLayer>>& prep) {
  std::vector<TMergeSource> v;
  v.reserve(prep.size());
  for (const auto& p : prep) v.push_back(p->Src);
  return v;
}

// The merge result as a new image layer; placement flags follow the base.
std::unique_ptr<TIELayer> MakeMergedLayer(TIELayerFactory& factory, TIELayerOwner* owner,
                                          std::unique_ptr<TIEBitmap> bmp, const TMergeResult& res,
                                          const TIELayer& base) {
  // Opacity, transparency and operation are not carried over from the base: the flattening has
  // already worked them into the pixels, and setting them again would apply them twice.
  auto result = factory.CreateImageLayer(owner, std::move(bmp));
  result->SetPosXD(res.Rect.Left);
  result->SetPosYD(res.Rect.Top);
  result->SetLocked(base.Locked());
  result->SetVisibleBox(base.VisibleBox());
  result->SetSelectable(base.Selectable());
  result->SetName(base.Name());
  result->SetVisible(res.Visible);
  return result;
}

}  // namespace

// Repaints only on the step from 1 to 0. With two suspensions open, the first call goes from 2 to
// 1 and draws nothing; a call with none open is ignored.
void TIELayerStack::ResumeRepaint() {
  if (fRepaintSuspended > 0 && --fRepaintSuspended == 0) Repaint();
}

// Fills in what depends on the stack and the layer. Map, UpdRect and Mask are left for the caller
// to set, and the stack must hold at least layer 0.
void TIELayerStack::FillPaintContext(TIEPaintContext& ctx, int32_t LayerIndex) const {
  ctx.LayerIndex = LayerIndex;
  ctx.EnableAlpha = fEnableAlphaChannel;
  ctx.Filter = DisplayFilter();
  ctx.RotationFilter = fLayersRotationFilter;
  ctx.LayersCropped = fLayersCropped;
  ctx.BackgroundRect = fLayers[0]->LayerRect();
  ctx.Effects = IEGlobalSettings().LayerFastDrawingEffects;
  ctx.FastDrawingActive = fLayersFastOutput;
  // Caches serve only in layer editing mode; the view adds its own
  // conditions on top.
  const TIELayer* l = fLayers[static_cast<size_t>(LayerIndex)].get();
  const TIECacheMethods methods = IEGlobalSettings().LayerCacheMethods;
  const TIECacheMethods wanted = l->Kind() == ielkImage ? (iecmImageLayerRendering | iecmImageLayerContent)
                                                        : (iecmOtherLayerRendering | iecmOtherLayerContent);
  // A layer needs a matching cache method or its own ForceLayerCaching, and in both cases editing
  // mode and the index limit. fLayersCaching of -1 means no limit; 3 admits layers 0, 1 and 2.
  ctx.UseCaches = ((methods & wanted) || l->ForceLayerCaching()) && LayerEditingMode() &&
                  (fLayersCaching == -1 || LayerIndex < fLayersCaching);
}

void TIELayerStack::LayoutLayers() const {
  for (const auto& l : fLayers) l->UpdateLayout();
}

// Lays the layers out first, so the rectangles are current. Hidden layers and masks count towards
// the union too.
TRect TIELayerStack::LayersRect() const {
  LayoutLayers();
  TRect r = fLayers[0]->LayerRect();
  for (size_t i = 1; i < fLayers.size(); ++i) r = UnionRect(r, fLayers[i]->LayerRect());
  return r;
}

// Must run after LayoutLayers and with the same map and update rectangle as the paint pass, so
// that the pictures prepared here are the ones the pass asks for.
void TIELayerStack::PrepareShapePictures(const TIEViewMapping& Map, const TRect* UpdRect) {
  if (PoolThreads() <= 1) return;
  // A shape's drawing reads the layer alone, so shapes whose cached picture
  // is missing (after a zoom change: all of them) are drawn side by side on
  // the pool; the pass that follows only places them.
  std::vector<std::pair<TIELayer*, TIEPaintContext>> jobs;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TIELayer* l = fLayers[static_cast<size_t>(i)].get();
    // The same visibility and text editing conditions as in LayersPaintTo, so no picture is
    // prepared for a layer the pass will skip.
    if (!l->Visible() || i == fTextEditingLayer || l->Kind() != ielkShape) continue;
    TIEPaintContext ctx;
    FillPaintContext(ctx, i);
    ctx.Map = Map;
    ctx.UpdRect = UpdRect;
    // A warm frame hands the pool nothing.
    if (l->CachedContentMissing(ctx)) jobs.emplace_back(l, ctx);
  }
  // A single missing picture gains nothing from the pool; the paint pass draws it when it gets
  // there.
  if (jobs.size() < 2) return;
  ParallelFor(static_cast<int>(jobs.size()),
              [&](int k) { jobs[static_cast<size_t>(k)].first->PrepareCachedContent(jobs[static_cast<size_t>(k)].second); });
}

// Paints from layer 0 upwards, each layer over the result of those below. DrawBackground, when
// given, runs exactly once, and AfterLayer gets the index of each layer painted.
void TIELayerStack::LayersPaintTo(TIEBitmap& Dst, const TIEViewMapping& Map, const TRect* UpdRect,
                                  const std::function<void()>& DrawBackground,
                                  const std::function<void(int32_t)>& AfterLayer) {
  LayoutLayers();
  const int32_t n = LayersCount();
  PrepareShapePictures(Map, UpdRect);
  bool first = true;
  for (int32_t i = 0; i < n; ++i) {
    TIELayer* l = fLayers[static_cast<size_t>(i)].get();
    if (!l->Visible() || i == fTextEditingLayer) continue;
    if (l->Kind() == ielkImage) {
      const TIEBitmap* b = l->GetBitmap();
      // Skipped only when both sides are below the minimum: with a minimum of 8, a 4 x 4 bitmap is
      // left out but a 4 x 20 one is drawn.
      if (b->Width() < fMinBitmapSize && b->Height() < fMinBitmapSize) continue;
    }
    TIEPaintContext ctx;
    FillPaintContext(ctx, i);
    ctx.Map = Map;
    ctx.UpdRect = UpdRect;
    // Masks are dropped only when fast drawing is active and its effects include ieleNoMasks;
    // either one alone keeps them.
    const bool masksAllowed = !ctx.FastDrawingActive || !(ctx.Effects & ieleNoMasks);
    // A mask acts on the layer directly below it, and only if that layer is unrotated and no mask
    // itself. Otherwise the loop comes to the mask as to any other layer.
    if (i + 1 < n && fLayers[static_cast<size_t>(i + 1)]->IsMask() && !l->IsMask() &&
        l->Rotate() == 0 && masksAllowed)
      ctx.Mask = fLayers[static_cast<size_t>(i + 1)].get();
    if (first && DrawBackground) DrawBackground();
    first = false;
    l->PaintTo(Dst, ctx);
    if (AfterLayer) AfterLayer(i);
    if (ctx.Mask) ++i;  // the mask shaped the layer below; it is not drawn itself
  }
  // No layer was painted, so the background has not been drawn yet.
  if (first && DrawBackground) DrawBackground();
}

// With AdjustBitmap the destination is resized to the union of all layers. Without it the size
// stays and the layers are painted over what the bitmap holds, with the default mapping.
void TIELayerStack::LayersDrawTo(TIEBitmap& Destination, bool AdjustBitmap) {
  if (Destination.PixelFormat() != ie24RGB) {
    // An empty bitmap has no pixels to convert, so it starts as one pixel of the background
    // colour.
    if (Destination.IsEmpty()) Destination.Allocate(1, 1, ie24RGB, static_cast<double>(fBackground), 255);
    else Destination.SetPixelFormat(ie24RGB);
  }
  TIEViewMapping map;
  if (AdjustBitmap) {
    const TRect u = LayersRect();
    Destination.Allocate(std::max(1, u.Width()), std::max(1, u.Height()), ie24RGB,
                         static_cast<double>(fBackground), 255);
    // Moves the union's corner to pixel (0, 0): a union starting at (-20, 10) gives offsets 20 and
    // -10.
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
  // Guid and tag are set after Assign, so the copy ends up with the source's values whatever
  // Assign does with them.
  l->Assign(Source);
  l->SetGuid(Source.Guid());
  l->SetTag(Source.Tag());
  return l;
}

// An image layer is changed in place, but any other kind is replaced by a new object at the same
// index. Pointers to the old layer are then dangling, so callers must look the layer up again.
void TIELayerStack::ConvertToImageLayer(int32_t idx) {
  TIELayer* l = Layers(idx);
  // The rendering below is made at the layer's width and height, so these have to be up to date
  // first.
  l->UpdateLayout();
  if (l->Kind() == ielkImage) {
    l->ApplyRotationToPixels(fLayersRotationFilter);
    return;
  }
  auto bmp = std::make_unique<TIEBitmap>();
  l->CopyToBitmap(*bmp, l->Width(), l->Height(), true, false);
  if (bmp->PixelFormat() != ie24RGB) bmp->SetPixelFormat(ie24RGB);
  auto img = fFactory.CreateImageLayer(this, std::move(bmp));
  // Assign has to come before the resets below; done after them, it could bring back the old
  // rotation, border and size.
  img->Assign(*l);
  img->SetRotate(0);  // the rendering already shows the rotation
  img->SetBorderColor(clNone);
  img->SetWidthD(0);
  img->SetHeightD(0);
  img->SetPosXD(l->PosXD());
  img->SetPosYD(l->PosYD());
  // Destroys the old layer, so l must not be used after this.
  fLayers[static_cast<size_t>(idx)] = std::move(img);
}

// Builds the merged layer without putting it in the stack; the caller does that. Null means the
// result could not be built. Both layers are already converted to image layers by then, whatever
// the outcome.
std::unique_ptr<TIELayer> TIELayerStack::MergeTwo(int32_t lower, int32_t upper) {
  ConvertToImageLayer(lower);
  ConvertToImageLayer(upper);
  // Fetched only after both conversions, since each may have replaced its layer.
  TIELayer* L = Layers(lower);
  TIELayer* U = Layers(upper);
  // Only a mask above the upper layer takes effect; the lower layer goes in unmasked.
  TIELayer* mask = upper + 1 < LayersCount() && Layers(upper + 1)->IsMask() ? Layers(upper + 1) : nullptr;
  std::vector<std::unique_ptr<TPreparedLayer>> prep;
  prep.push_back(PrepareForMerge(*L, nullptr));
  prep.push_back(PrepareForMerge(*U, mask));
  auto out = std::make_unique<TIEBitmap>();
  TMergeResult res;
  if (!FlattenLayers(Sources(prep), fLayersCropped, lower == 0, fBackground, *out, res)) return nullptr;
  return MakeMergedLayer(fFactory, this, std::move(out), res, *L);
}

// The order of the two indices does not matter. Equal or out-of-range indices do nothing, not even
// a repaint.
void TIELayerStack::LayersMerge(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer) {
  const int32_t lower = std::min(Layer1, Layer2), upper = std::max(Layer1, Layer2);
  if (lower < 0 || upper >= LayersCount() || lower == upper) return;
  RepaintGuard guard(*this);
  SyncCurrentBitmap();
  auto merged = MergeTwo(lower, upper);
  if (!merged) {  // no memory for the result: the layers stay as they are
    ImageChange(3);
    return;
  }
  // Kept because the index is looked up only after the move and the removals.
  TIELayer* result = merged.get();
  fLayers[static_cast<size_t>(lower)] = std::move(merged);
  if (RemoveUpperLayer) {
    // The mask goes before its layer, while upper + 1 still names it. Both lie above lower, so the
    // result's place is not disturbed.
    if (upper + 1 < LayersCount() && fLayers[static_cast<size_t>(upper + 1)]->IsMask()) DestroyLayer(upper + 1);
    DestroyLayer(upper);
  }
  // The old index may now name another layer or none, so it is cleared before the result is
  // selected.
  fLayersCurrent = -1;
  SetCurrentLayerEx(OwnerIndexOf(result), false, true, false);
  ImageChange(3);
}

// An empty list means every layer that is not a mask, while a list of one does nothing. Otherwise
// the result takes the place of the lowest listed layer, and layers in between that are not listed
// stay.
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
  // Declared before the repaint guard, so it is destroyed after it: repainting resumes first, then
  // ImageChange is called, on each way out from here on.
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
    // Ascending indices give the merge order from bottom to top, whatever order the caller used.
    // In a stack of six layers without masks, {4, 1, 9, 4} becomes 1, 4.
    std::sort(idx.begin(), idx.end());
    idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
    for (int32_t i : idx)
      if (i >= 0 && i < LayersCount() && !fLayers[static_cast<size_t>(i)]->IsMask())
        targets.push_back(fLayers[static_cast<size_t>(i)].get());
  }
  if (targets.empty()) return;
  const size_t n = targets.size();
  // A single target skips conversion and merging and is merely selected below.
  if (n > 1) {
    // Make every target an image layer first (a vector layer is replaced,
    // so its pointer is looked up again).
    for (TIELayer*& t : targets) {
      const int32_t i = OwnerIndexOf(t);
      ConvertToImageLayer(i);
      t = Layers(i);
    }
    std::vector<std::unique_ptr<TPreparedLayer>> prep;
    for (size_t k = 0; k < n; ++k) {
      const int32_t i = OwnerIndexOf(targets[k]);
      // The mask of the lowest target is not applied, just as in MergeTwo.
      TIELayer* mask = k > 0 && i + 1 < LayersCount() && Layers(i + 1)->IsMask() ? Layers(i + 1) : nullptr;
      prep.push_back(PrepareForMerge(*targets[k], mask));
    }
    auto out = std::make_unique<TIEBitmap>();
    TMergeResult res;
    auto progress = [&](size_t k) {
      // Reported only when the whole stack is merged. With five targets k runs from 1 to 4, giving
      // 25, 50, 75 and 100.
      if (LayerList.empty() && fOnProgress) fOnProgress(this, IERound(k * 100.0 / (n - 1)));
    };
    const int32_t bi = OwnerIndexOf(targets[0]);
    // Without memory for the result the layers stay as they are.
    const bool done = FlattenLayers(Sources(prep), fLayersCropped, bi == 0, fBackground, *out, res, progress);
    // Frees the masked copies and drops the pointers into layers that are about to be destroyed.
    prep.clear();
    if (done) {
      // Reads the base layer's settings, so it has to happen before the merged layer replaces the
      // base.
      auto merged = MakeMergedLayer(fFactory, this, std::move(out), res, *targets[0]);
      // Everything removed lies above the base, so bi stays valid for the replacement after the
      // loop.
      for (size_t k = n - 1; k > 0; --k) {
        const int32_t ui = OwnerIndexOf(targets[k]);
        if (ui + 1 < LayersCount() && fLayers[static_cast<size_t>(ui + 1)]->IsMask()) DestroyLayer(ui + 1);
        DestroyLayer(ui);
      }
      // The upper pointers are dangling by now, and the base's will be after the next move; only
      // the merged layer is left for the selection at the end.
      targets.resize(1);
      targets[0] = merged.get();
      fLayers[static_cast<size_t>(bi)] = std::move(merged);
    }
  }
  if (LayerList.empty() && fOnFinishWork) fOnFinishWork(this);
  fLayersCurrent = -1;
  SetCurrentLayerEx(OwnerIndexOf(targets[0]), false, true, false);
}

// With AlphaCompositing the layers are merged pixel by pixel and the result keeps an alpha
// channel. Without it the stack is painted over the background colour, as for display, and that
// picture becomes layer 0.
void TIELayerStack::LayersMergeAll(bool AlphaCompositing) {
  if (AlphaCompositing) {
    LayersMerge(std::vector<int32_t>{});
    return;
  }
  if (fAutoUndo && HasLayerOption(loAutoUndoChangesByCode))
    SaveUndo(IEMsg(IEMSG_MERGE_LAYERS), ieuObjectsAndLayers);
  SetLayersCurrent(0);
  // Taken before the layers are cleared, because the picture's position is needed afterwards.
  const TRect u = LayersRect();
  TIEBitmap dest;
  dest.Allocate(fIEBitmap->Width(), fIEBitmap->Height(), ie24RGB, static_cast<double>(fBackground), 255);
  LayersDrawTo(dest, true);
  // The lines below rely on a layer 0 with a bitmap being there after the clear.
  LayersClear(true);
  fLayers[0]->GetBitmap()->Assign(dest);
  // Puts the picture back at the corner of the old union, so the content does not move in the
  // document.
  fLayers[0]->SetPosXD(u.Left);
  fLayers[0]->SetPosYD(u.Top);
  fLayers[0]->Update(true);
  Repaint();
}

// The layers LayersSaveMergedTo merges, in order.
std::vector<int32_t> TIELayerStack::MergedOrder() const {
  std::vector<int32_t> order;
  const int32_t count = LayersCount();
  // Here the mask counts as a second source; skipping it would leave one entry, which the callers
  // treat as nothing to merge.
  if (count == 2 && fLayers[1]->IsMask()) return {0, 1};
  for (int32_t i = 0; i < count; ++i)
    if (!fLayers[static_cast<size_t>(i)]->IsMask()) order.push_back(i);
  return order;
}

// Returns an empty string when the merge fits the budget, otherwise the message for the first
// excess found. It works from rectangles and sizes alone and allocates no picture.
std::string TIELayerStack::MergedPixelBudgetExcess() const {
  const std::vector<int32_t> order = MergedOrder();
  if (order.size() < 2) return {};  // layer 0's own picture, no merge
  // With cropping and layer 0 as the base, the canvas is that layer's rectangle. Otherwise it is
  // the union, which can exceed the real result because hidden layers count here.
  TRect canvas = fLayers[static_cast<size_t>(order[0])]->LayerRect();
  if (!(fLayersCropped && order[0] == 0))
    for (int32_t i : order) canvas = UnionRect(canvas, fLayers[static_cast<size_t>(i)]->LayerRect());
  // Widened before subtracting: edges at 2000000000 and -2000000000 are 4000000000 apart, too much
  // for 32 bits.
  std::string excess =
      IEPixelBudgetExcess(int64_t(canvas.Right) - canvas.Left, int64_t(canvas.Bottom) - canvas.Top);
  // Each layer is checked as well, since a large one can lie on a small cropped canvas and still
  // have to be rendered at its full size.
  for (size_t k = 0; k < order.size() && excess.empty(); ++k) {
    const TIELayer& l = *fLayers[static_cast<size_t>(order[k])];
    excess = IEPixelBudgetExcess(l.Width(), l.Height(), "layer " + std::to_string(order[k]));
  }
  return excess;
}

// Leaves the stack's list of layers as it is. False means there was no bitmap to copy or
// Destination could not be allocated; a canvas or layer over the budget throws.
bool TIELayerStack::LayersSaveMergedTo(TIEBitmap& Destination, bool FastOutput) {
  LayoutLayers();
  // The layers LayersMergeAll (true) would merge, in order.
  const std::vector<int32_t> order = MergedOrder();
  const int32_t count = LayersCount();
  if (order.size() < 2) {
    const TIEBitmap* b = fLayers[0]->GetBitmap();
    if (b) Destination.Assign(*b);
    return b != nullptr;
  }
  // A file that only declares a huge canvas fails here, before any work.
  if (std::string excess = MergedPixelBudgetExcess(); !excess.empty()) throw EIEException(excess);
  // Layers that are not plain image layers are converted on copies owned by
  // a scratch stack with this document's settings; the rest are read in place.
  TIELayerStack tmp(fFactory);
  // The conversions run on the scratch stack with its own settings, so the rotation filter has to
  // match for a rotated layer to come out the same.
  tmp.fBackground = fBackground;
  tmp.fLayersCropped = fLayersCropped;
  tmp.fLayersMergeFilter = fLayersMergeFilter;
  tmp.fLayersRotationFilter = fLayersRotationFilter;
  tmp.fLayersFastOutput = FastOutput;
  // Declared after tmp, so it is destroyed first; its entries may point into bitmaps the scratch
  // stack owns.
  std::vector<std::unique_ptr<TPreparedLayer>> prep;
  for (size_t k = 0; k < order.size(); ++k) {
    const int32_t i = order[k];
    TIELayer* l = fLayers[static_cast<size_t>(i)].get();
    TIELayer* mask =
        k > 0 && i + 1 < count && fLayers[static_cast<size_t>(i + 1)]->IsMask() ? fLayers[static_cast<size_t>(i + 1)].get()
                                                                                : nullptr;
    if (!IsMergeReady(*l)) {
      tmp.fLayers.push_back(CloneLayer(*l, &tmp));
      // The clone is the last entry, whatever the scratch stack already held. Later additions may
      // move the list's pointers but not the layers, so sources prepared earlier stay valid.
      const int32_t ti = tmp.LayersCount() - 1;
      tmp.ConvertToImageLayer(ti);
      l = tmp.fLayers[static_cast<size_t>(ti)].get();
    }
    // The mask is taken from this document's stack even when the layer itself is a converted copy.
    prep.push_back(PrepareForMerge(*l, mask));
  }
  TMergeResult res;
  // Whether the base is layer 0 is judged by its index in the document, not by its place in the
  // scratch stack.
  return FlattenLayers(Sources(prep), fLayersCropped, order[0] == 0, fBackground, Destination, res);
}

}  // namespace zz
