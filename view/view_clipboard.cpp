// Removing the current layer as the user does, and copying, cutting and
// pasting layers through the clipboard.
#include <memory>
#include <vector>

#include "view/view.h"

namespace zz {

bool TZuzirIzView::LayersRemoveCurrentByUser() {
  if (LayersCount() < 2 || HasLayerOption(loPreventLayerDelete)) return false;
  const int32_t idx = fLayersCurrent;
  if (Layers(idx)->Locked()) return false;
  if (idx == 0 && HasLayerOption(loProtectBackground)) return false;
  const bool undo = AutoUndo() && HasLayerOption(loAutoUndoChangesByUser);
  LayersRemoveEx(idx, undo, true, HasLayerOption(loSwapBackgroundProps), true);
  fLayerListChanged = true;
  fModified = true;
  Update();
  return true;
}

bool TZuzirIzView::LayersCopyToClipboard() {
  if (LayersCount() == 0) return false;
  std::vector<const TIELayer*> layers;
  if (HasLayerOption(loAllowMultiSelect)) {
    for (int32_t i = 0; i < LayersCount(); ++i)
      if (Layers(i)->Selected()) layers.push_back(Layers(i));
  }
  if (layers.empty()) layers.push_back(CurrentLayer());
  const std::vector<uint8_t> data = EncodeLayers(layers);
  // Other programs get the top copied layer as drawn on its own.
  TIEBitmap picture;
  const_cast<TIELayer*>(layers.back())->CopyToBitmap(picture);
  Clipboard().SetContent(data, EncodePng(picture));
  return true;
}

bool TZuzirIzView::LayersCutToClipboard() {
  if (!LayersCopyToClipboard()) return false;
  LayersRemoveCurrentByUser();
  return true;
}

bool TZuzirIzView::LayersPasteFromClipboard() {
  std::vector<std::unique_ptr<TIELayer>> layers;
  if (const auto data = Clipboard().LayerData()) {
    layers = DecodeLayers(*data, fFactory);
  } else if (const auto png = Clipboard().PngData()) {
    auto picture = std::make_unique<TIEBitmap>();
    if (!DecodePng(*png, *picture)) return false;
    layers.push_back(fFactory.CreateImageLayer(nullptr, std::move(picture)));
  }
  if (layers.empty()) return false;
  CancelInteractions();
  int32_t last = -1;
  for (std::unique_ptr<TIELayer>& l : layers) {
    // A pasted layer is a new layer, never a second copy of the same identity.
    l->SetGuid(NewGuid());
    const TIELayerKind kind = l->Kind();
    last = LayersInsertLayer(LayersCount(), std::move(l));
    if (fOnNewLayer) fOnNewLayer(this, last, kind);
  }
  SetCurrentLayerEx(last, true, true, true);
  LayerNotify(last, ielNewLayer);
  ImageChange(3);
  Update();
  return true;
}


}  // namespace zz
