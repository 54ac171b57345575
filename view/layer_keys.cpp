// The view's keyboard: layer shortcuts, arrow keys, and copying, cutting and
// pasting layers through the clipboard.
#include "view/layer_keys.h"

#include <algorithm>

#include "document/ie_exception.h"
#include "layers/angle_layer.h"
#include "layers/text_layer.h"
#include "undo/proc.h"
#include "view/view.h"

namespace zz {

TIEKeyboardShortcuts DefaultKeyboardShortcuts() {
  TIEKeyboardShortcuts t{};
  const int32_t C = kScCtrl, A = kScAlt, S = kScShift;
  t[ieksLeftAlign] = C | 'L';
  t[ieksCenterAlign] = C | 'E';
  t[ieksRightAlign] = C | 'R';
  t[ieksJustified] = C | 'J';
  t[ieksCopy] = C | 'C';
  t[ieksCut] = C | 'X';
  t[ieksPaste] = C | 'V';
  t[ieksFontSelect] = C | 'D';
  t[ieksBold] = C | 'B';
  t[ieksItalic] = C | 'I';
  t[ieksUnderline] = C | 'U';
  t[ieksBackColorSelect] = C | 'G';
  t[ieksIncreaseFontSize] = C | VK_OEM_PERIOD;
  t[ieksDecreaseFontSize] = C | VK_OEM_COMMA;
  t[ieksClearFormatting] = C | VK_SPACE;
  t[ieksSelectAll] = C | 'A';
  t[ieksProperties] = A | VK_RETURN;
  t[ieksDelete] = VK_DELETE;
  t[ieksUndo] = C | 'Z';
  t[ieksRedo] = C | 'Y';
  t[ieksZoomIn] = C | VK_OEM_PLUS;
  t[ieksZoomOut] = C | VK_OEM_MINUS;
  t[ieksResetZoom] = C | '0';
  t[ieksSendBackward] = C | VK_OEM_4;
  t[ieksBringForward] = C | VK_OEM_6;
  t[ieksEditText] = VK_F2;
  t[ieksIncreaseBorder] = C | VK_OEM_PERIOD;
  t[ieksDecreaseBorder] = C | VK_OEM_COMMA;
  t[ieksIncreaseCurve] = A | VK_UP;
  t[ieksDecreaseCurve] = A | VK_DOWN;
  t[ieksInvertAngle] = A | 'I';
  t[ieksFind] = C | 'F';
  t[ieksFindNext] = S | VK_F4;
  t[ieksReplace] = C | 'H';
  t[ieksRename] = VK_F2;
  t[ieksRefresh] = VK_F5;
  t[ieksOpenParent] = A | VK_LEFT;
  t[ieksSystemMenu] = S | VK_F10;
  t[ieksOpenFile] = VK_RETURN;
  return t;
}

TIEKeyboardShortcuts& IEKeyboardShortcuts() {
  static TIEKeyboardShortcuts table = DefaultKeyboardShortcuts();
  return table;
}

namespace {

bool Matches(TIEKeyboardShortcut Item, int32_t Code) {
  const int32_t v = IEKeyboardShortcuts()[Item];
  return v != 0 && v == Code;
}

}  // namespace

// ---------------------------------------------------------------- key entry

bool TZuzirIzView::KeyDown(int32_t Key, TShiftState Shift) {
  if (fTextEditingLayer >= 0) {
    // The editor has the other keys; these two end it.
    if (Key == VK_ESCAPE) {
      LayersCancelEditor(false);
      return true;
    }
    if (Key == VK_RETURN) {
      const bool apply = HasLayerOption(loAllowReturnsInPlainText) ? (Shift & ssCtrl) != 0
                                                                    : (Shift & ssShift) == 0;
      if (apply) {
        LayersCancelEditor(true);
        return true;
      }
    }
    return false;
  }
  int32_t k = Key;
  if (fOnKeyDown) fOnKeyDown(this, k, Shift);
  if (k == 0) return true;
  LayersProcessKeyDown(k, Shift, true, true, true);
  if (k == 0) return true;
  if (WantsKey(k)) return ProcessSpecialKey(k, Shift);
  return false;
}

void TZuzirIzView::LayersProcessKeyDown(int32_t& Key, TShiftState Shift, bool AllowTextChanges,
                                        bool AllowArrange, bool AllowDelete) {
  if (Key == 0 || LayersCount() == 0) return;
  const int32_t sc = ShortCut(Key, Shift);
  auto is = [sc](TIEKeyboardShortcut i) { return Matches(i, sc); };

  if (fKeyInteract & (1 << 5)) {
    if (is(ieksZoomIn)) {
      ZoomIn();
      Key = 0;
      return;
    }
    if (is(ieksZoomOut)) {
      ZoomOut();
      Key = 0;
      return;
    }
    if (is(ieksResetZoom)) {
      if (fZoomX == 100) Fit();
      else SetZoom(100);
      Key = 0;
      return;
    }
    // Ctrl+R outside layer editing would toggle rulers, which this view has not.
  }
  if (!(fKeyInteract & (1 << 3))) return;

  TIELayer* cur = CurrentLayer();
  bool handled = false;
  if (is(ieksDelete)) {
    handled = AllowDelete && LayersRemoveCurrentByUser();
  } else if (is(ieksUndo) || is(ieksRedo)) {
    const bool undo = is(ieksUndo);
    if (undo ? Proc().CanUndo() : Proc().CanRedo()) {
      if (undo) Proc().Undo();
      else Proc().Redo();
      fLayerListChanged = true;
      Update();
    }
    handled = true;
  } else if (Key == VK_TAB && (Shift & ssCtrl) && !(Shift & ssAlt)) {
    handled = StepCurrentLayer((Shift & ssShift) != 0);
  } else if (is(ieksCopy)) {
    handled = LayersCopyToClipboard();
  } else if (is(ieksCut)) {
    handled = AllowDelete && LayersCutToClipboard();
  } else if (is(ieksPaste)) {
    handled = LayersPasteFromClipboard();
  } else if (is(ieksSelectAll)) {
    // Without multi-selection there is nothing more to select.
    if (HasLayerOption(loAllowMultiSelect)) {
      for (int32_t i = 0; i < LayersCount(); ++i)
        if (Layers(i)->Selectable() && Layers(i)->Visible()) Layers(i)->SetOwnSelectedFlag(true);
      if (fOnLayerSelectionChange) fOnLayerSelectionChange(this);
      Update();
      handled = true;
    }
  } else if (AllowTextChanges && is(ieksEditText) && cur->Kind() == ielkText) {
    handled = LayersActivateTextEditor(fLayersCurrent);
  } else if (is(ieksProperties)) {
    if (fOnLayerProperties) {
      fOnLayerProperties(this, fLayersCurrent);
      handled = true;
    }
  } else if (AllowTextChanges && cur->Kind() == ielkText && TextShortcut(sc)) {
    handled = true;
  } else if (is(ieksIncreaseBorder) || is(ieksDecreaseBorder)) {
    const int32_t v = cur->BorderWidth();
    const int32_t nv = is(ieksIncreaseBorder) ? v + 1 : std::max(0, v - 1);
    if (nv != v) cur->SetBorderWidth(nv);
    LayerNotify(fLayersCurrent, ielEdited);
    Update();
    handled = true;
  } else if (is(ieksInvertAngle) && cur->Kind() == ielkAngle) {
    auto* a = static_cast<TIEAngleLayer*>(cur);
    a->SetAnglePoints(a->AnglePoint(2), a->AnglePoint(1), a->AnglePoint(0));
    LayerNotify(fLayersCurrent, ielEdited);
    Update();
    handled = true;
  } else if (AllowArrange && (Matches(ieksSendBackward, sc & ~kScShift) ||
                              Matches(ieksBringForward, sc & ~kScShift))) {
    handled = ArrangeCurrent(Matches(ieksBringForward, sc & ~kScShift), (Shift & ssShift) != 0);
  } else if (is(ieksBackColorSelect)) {
    if (fOnSelectColor) {
      TColor c = cur->FillColor();
      if (fOnSelectColor(this, c)) {
        cur->SetFillColor(c);
        LayerNotify(fLayersCurrent, ielEdited);
        Update();
      }
      handled = true;
    }
  }
  if (handled) Key = 0;
}

bool TZuzirIzView::TextShortcut(int Code) {
  auto* t = dynamic_cast<TIETextLayer*>(CurrentLayer());
  if (!t || !t->Font()) return false;
  auto is = [Code](TIEKeyboardShortcut i) { return Matches(i, Code); };
  TIEFont f = *t->Font();
  bool fontChange = true;
  if (is(ieksFontSelect)) {
    if (!fOnSelectFont) return false;
    if (!fOnSelectFont(this, f)) return true;
  } else if (is(ieksBold)) {
    f.Style ^= fsBold;
  } else if (is(ieksItalic)) {
    f.Style ^= fsItalic;
  } else if (is(ieksUnderline)) {
    f.Style ^= fsUnderline;
  } else if (is(ieksIncreaseFontSize)) {
    f.Size += 1;
  } else if (is(ieksDecreaseFontSize)) {
    f.Size = std::max(1, f.Size - 1);
  } else if (is(ieksClearFormatting)) {
    f.Style = 0;
  } else {
    fontChange = false;
    if (is(ieksLeftAlign)) t->SetAlignment(iejLeft);
    else if (is(ieksCenterAlign)) t->SetAlignment(iejCenter);
    else if (is(ieksRightAlign) && LayersEditingMode()) t->SetAlignment(iejRight);
    else if (is(ieksJustified)) t->SetAlignment(iejJustify);
    else return false;
  }
  if (fontChange) t->SetFont(f);
  LayerNotify(fLayersCurrent, ielEdited);
  Update();
  return true;
}

bool TZuzirIzView::StepCurrentLayer(bool Backwards) {
  const int32_t n = LayersCount();
  for (int32_t k = 1; k < n; ++k) {
    const int32_t i = ((fLayersCurrent + (Backwards ? -k : k)) % n + n) % n;
    const TIELayer* l = Layers(i);
    if (!l->Visible() || (fLayersSelectConstrains && !l->Selectable())) continue;
    if (SetCurrentLayerEx(i, true, true, true)) LayerNotify(fLayersCurrent, ielSelected);
    Update();
    return true;
  }
  return false;
}

bool TZuzirIzView::ArrangeCurrent(bool Forward, bool ToEnd) {
  const int32_t n = LayersCount(), cur = fLayersCurrent;
  // Only an image layer may become the background.
  const int32_t lowest = CurrentLayer()->Kind() == ielkImage ? 0 : 1;
  int32_t target = Forward ? (ToEnd ? n - 1 : cur + 1) : (ToEnd ? lowest : cur - 1);
  target = std::clamp(target, std::min(lowest, cur), n - 1);
  if (target == cur) return false;
  if (cur == 0 && Layers(1)->Kind() != ielkImage) return false;
  LayersArrange(cur, target, HasLayerOption(loSwapBackgroundProps));
  LayerNotify(fLayersCurrent, ielArranged);
  Update();
  return true;
}

// ---------------------------------------------------------------- arrow keys

bool TZuzirIzView::ProcessSpecialKey(int32_t Key, TShiftState Shift) {
  bool handled = false;
  if (fOnSpecialKey) fOnSpecialKey(this, Key, Shift, handled);
  if (handled) return true;
  if (!WantsKey(Key) || LayersCount() == 0) return false;
  const int32_t step = (Shift & ssShift) ? 10 : 1;
  const bool resize = (Shift & ssCtrl) != 0;
  const int32_t dx = Key == VK_LEFT ? -step : (Key == VK_RIGHT ? step : 0);
  const int32_t dy = Key == VK_UP ? -step : (Key == VK_DOWN ? step : 0);
  if (fLayersCurrent != 0 && (fKeyInteract & (1 << 3))) {
    bool any = false;
    for (int32_t i = 1; i < LayersCount(); ++i) {
      TIELayer* l = Layers(i);
      if (!l->Selected() || l->Locked()) continue;
      double x = l->PosXD(), y = l->PosYD(), w = l->WidthD(), h = l->HeightD();
      if (resize) {
        w = std::max(kMinLayerDragSize, w + dx);
        h = std::max(kMinLayerDragSize, h + dy);
      } else {
        x += dx;
        y += dy;
      }
      if (fOnLayerMoveSize) fOnLayerMoveSize(this, i, resize ? ielResized : ielMoved, x, y, w, h);
      l->SetWidthD(w);
      l->SetHeightD(h);
      l->SetPosXD(x);
      l->SetPosYD(y);
      any = true;
    }
    if (any) {
      Update();
      LayerNotify(fLayersCurrent, resize ? ielResized : ielMoved);
    }
    return true;
  }
  if (fKeyInteract & 1) {
    SetViewXY(fViewX + dx, fViewY + dy);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- removing and the clipboard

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
