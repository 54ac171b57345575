// The view's keyboard: the shortcut table, zoom keys, layer shortcuts, the
// keys of a text layer and the arrow keys.
#include "view/layer_keys.h"

#include <algorithm>

#include "document/ie_exception.h"
#include "layers/angle_layer.h"
#include "layers/text_layer.h"
#include "undo/proc.h"
#include "view/view.h"

namespace zz {

// A code is a virtual key combined with modifier flags; letters and digits are their own key
// codes. Entries not set here stay 0, which Matches reads as unassigned. Some codes appear twice,
// and the order of the tests in LayersProcessKeyDown then decides.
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
  // The same keys as for the font size. TextShortcut is asked first, so they change the font on a
  // text layer and the border on other kinds.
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

// One table for the whole program, built at the first call. It is handed out by reference and
// Matches reads it afresh, so a changed entry applies from the next key press.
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

bool TIEViewKeys::KeyDown(int32_t Key, TShiftState Shift) {
  // While the editor is open, neither fOnKeyDown nor the shortcuts see the key. Returning false
  // leaves it to the editor.
  if (fView.fTextEditingLayer >= 0) {
    // The editor has the other keys; these two end it.
    if (Key == VK_ESCAPE) {
      fView.LayersCancelEditor(false);
      return true;
    }
    if (Key == VK_RETURN) {
      // If returns are allowed in the text, Return alone is left to the editor and Ctrl+Return
      // applies. Otherwise Return applies and Shift+Return is left to the editor.
      const bool apply = fView.HasLayerOption(loAllowReturnsInPlainText) ? (Shift & ssCtrl) != 0
                                                                    : (Shift & ssShift) == 0;
      if (apply) {
        fView.LayersCancelEditor(true);
        return true;
      }
    }
    return false;
  }
  // A copy that the listener and then the shortcuts may change; zero from either means the key is
  // used up. What remains is tried as a special key last.
  int32_t k = Key;
  if (fView.fOnKeyDown) fView.fOnKeyDown(&fView, k, Shift);
  if (k == 0) return true;
  LayersProcessKeyDown(k, Shift, true, true, true);
  if (k == 0) return true;
  if (WantsKey(k)) return ProcessSpecialKey(k, Shift);
  return false;
}

// Sets Key to 0 once a shortcut has been handled and otherwise leaves it for the caller. Bit 5 of
// fKeyInteract admits the zoom keys and bit 3 the layer keys. The first matching branch wins, so
// moving one can change what a shared code does.
void TIEViewKeys::LayersProcessKeyDown(int32_t& Key, TShiftState Shift, bool AllowTextChanges,
                                        bool AllowArrange, bool AllowDelete) {
  if (Key == 0 || fView.LayersCount() == 0) return;
  const int32_t sc = ShortCut(Key, Shift);
  auto is = [sc](TIEKeyboardShortcut i) { return Matches(i, sc); };

  if (fKeyInteract & (1 << 5)) {
    if (is(ieksZoomIn)) {
      fView.ZoomIn();
      Key = 0;
      return;
    }
    if (is(ieksZoomOut)) {
      fView.ZoomOut();
      Key = 0;
      return;
    }
    if (is(ieksResetZoom)) {
      // At 100 percent already, the same key fits the image, so pressing it repeatedly can switch
      // between the two.
      if (fView.Zoom() == 100) fView.Fit();
      else fView.SetZoom(100);
      Key = 0;
      return;
    }
    // Ctrl+R outside layer editing would toggle rulers, which this view has not.
  }
  if (!(fKeyInteract & (1 << 3))) return;

  TIELayer* cur = fView.CurrentLayer();
  bool handled = false;
  if (is(ieksDelete)) {
    // With AllowDelete off, the key stays unhandled and is passed on.
    handled = AllowDelete && fView.LayersRemoveCurrentByUser();
  } else if (is(ieksUndo) || is(ieksRedo)) {
    const bool undo = is(ieksUndo);
    if (undo ? fView.Proc().CanUndo() : fView.Proc().CanRedo()) {
      if (undo) fView.Proc().Undo();
      else fView.Proc().Redo();
      fView.fLayerListChanged = true;
      fView.Update();
    }
    // The key is used up even when there is nothing to undo or redo.
    handled = true;
  } else if (Key == VK_TAB && (Shift & ssCtrl) && !(Shift & ssAlt)) {
    handled = StepCurrentLayer((Shift & ssShift) != 0);
  } else if (is(ieksCopy)) {
    handled = fView.LayersCopyToClipboard();
  } else if (is(ieksCut)) {
    handled = AllowDelete && fView.LayersCutToClipboard();
  } else if (is(ieksPaste)) {
    handled = fView.LayersPasteFromClipboard();
  } else if (is(ieksSelectAll)) {
    // Without multi-selection there is nothing more to select.
    if (fView.HasLayerOption(loAllowMultiSelect)) {
      for (int32_t i = 0; i < fView.LayersCount(); ++i)
        if (fView.Layers(i)->Selectable() && fView.Layers(i)->Visible()) fView.Layers(i)->SetOwnSelectedFlag(true);
      // The listener is told once after the loop, not for each layer.
      if (fView.fOnLayerSelectionChange) fView.fOnLayerSelectionChange(&fView);
      fView.Update();
      handled = true;
    }
  } else if (AllowTextChanges && is(ieksEditText) && cur->Kind() == ielkText) {
    handled = fView.LayersActivateTextEditor(fView.fLayersCurrent);
  } else if (is(ieksProperties)) {
    if (fView.fOnLayerProperties) {
      fView.fOnLayerProperties(&fView, fView.fLayersCurrent);
      handled = true;
    }
  } else if (AllowTextChanges && cur->Kind() == ielkText && TextShortcut(sc)) {
    handled = true;
  } else if (is(ieksIncreaseBorder) || is(ieksDecreaseBorder)) {
    const int32_t v = cur->BorderWidth();
    const int32_t nv = is(ieksIncreaseBorder) ? v + 1 : std::max(0, v - 1);
    if (nv != v) cur->SetBorderWidth(nv);
    fView.LayerNotify(fView.fLayersCurrent, ielEdited);
    fView.Update();
    handled = true;
  } else if (is(ieksInvertAngle) && cur->Kind() == ielkAngle) {
    auto* a = static_cast<TIEAngleLayer*>(cur);
    // Exchanges the outer points and keeps point 1 in the middle, which inverts the angle about
    // the same vertex.
    a->SetAnglePoints(a->AnglePoint(2), a->AnglePoint(1), a->AnglePoint(0));
    fView.LayerNotify(fView.fLayersCurrent, ielEdited);
    fView.Update();
    handled = true;
  } else if (AllowArrange && (Matches(ieksSendBackward, sc & ~kScShift) ||
                              Matches(ieksBringForward, sc & ~kScShift))) {
    // Shift is masked out of the code for the comparison and read separately: without it the layer
    // goes one step, with it all the way to the end.
    handled = ArrangeCurrent(Matches(ieksBringForward, sc & ~kScShift), (Shift & ssShift) != 0);
  } else if (is(ieksBackColorSelect)) {
    if (fView.fOnSelectColor) {
      TColor c = cur->FillColor();
      // The colour is applied only if the listener returns true, but the key counts as handled
      // either way.
      if (fView.fOnSelectColor(&fView, c)) {
        cur->SetFillColor(c);
        fView.LayerNotify(fView.fLayersCurrent, ielEdited);
        fView.Update();
      }
      handled = true;
    }
  }
  if (handled) Key = 0;
}

// Returns false if the code is no text shortcut, so that the caller goes on to the border and
// later branches. Font changes are made on a copy and set in one call at the end.
bool TIEViewKeys::TextShortcut(int Code) {
  auto* t = dynamic_cast<TIETextLayer*>(fView.CurrentLayer());
  if (!t || !t->Font()) return false;
  auto is = [Code](TIEKeyboardShortcut i) { return Matches(i, Code); };
  TIEFont f = *t->Font();
  bool fontChange = true;
  if (is(ieksFontSelect)) {
    if (!fView.fOnSelectFont) return false;
    // A refused font choice still uses up the key, but changes nothing and sends no event.
    if (!fView.fOnSelectFont(&fView, f)) return true;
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
    // Right alignment also needs layer editing mode; outside it the code falls through to false
    // and stays unhandled.
    if (is(ieksLeftAlign)) t->SetAlignment(iejLeft);
    else if (is(ieksCenterAlign)) t->SetAlignment(iejCenter);
    else if (is(ieksRightAlign) && fView.LayerEditingMode()) t->SetAlignment(iejRight);
    else if (is(ieksJustified)) t->SetAlignment(iejJustify);
    else return false;
  }
  if (fontChange) t->SetFont(f);
  fView.LayerNotify(fView.fLayersCurrent, ielEdited);
  fView.Update();
  return true;
}

// Tries each other layer once, wrapping round at the ends, and selects the first that is visible
// and allowed. Returns false if there is none.
bool TIEViewKeys::StepCurrentLayer(bool Backwards) {
  const int32_t n = fView.LayersCount();
  for (int32_t k = 1; k < n; ++k) {
    // The remainder of a negative number is negative in C++, hence the added n. With 4 layers,
    // current 0 and one step back, -1 becomes 3, the top layer.
    const int32_t i = ((fView.fLayersCurrent + (Backwards ? -k : k)) % n + n) % n;
    const TIELayer* l = fView.Layers(i);
    if (!l->Visible() || (fView.fLayersSelectConstrains && !l->Selectable())) continue;
    if (fView.SetCurrentLayerEx(i, true, true, true)) fView.LayerNotify(fView.fLayersCurrent, ielSelected);
    fView.Update();
    return true;
  }
  return false;
}

bool TIEViewKeys::ArrangeCurrent(bool Forward, bool ToEnd) {
  const int32_t n = fView.LayersCount(), cur = fView.fLayersCurrent;
  // Only an image layer may become the background.
  const int32_t lowest = fView.CurrentLayer()->Kind() == ielkImage ? 0 : 1;
  int32_t target = Forward ? (ToEnd ? n - 1 : cur + 1) : (ToEnd ? lowest : cur - 1);
  // The lower limit includes cur itself, so a background that is not an image is not pushed up by
  // a backward step: cur = 0 and target = -1 clamp to 0, and nothing is moved.
  target = std::clamp(target, std::min(lowest, cur), n - 1);
  if (target == cur) return false;
  // Raising the background makes layer 1 the new one, so that must be an image. Layer 1 exists
  // here, because a target other than 0 needs at least two layers.
  if (cur == 0 && fView.Layers(1)->Kind() != ielkImage) return false;
  fView.LayersArrange(cur, target, fView.HasLayerOption(loSwapBackgroundProps));
  fView.LayerNotify(fView.fLayersCurrent, ielArranged);
  fView.Update();
  return true;
}

// ---------------------------------------------------------------- arrow keys

bool TIEViewKeys::ProcessSpecialKey(int32_t Key, TShiftState Shift) {
  bool handled = false;
  // The listener comes first and can claim the key by setting handled.
  if (fView.fOnSpecialKey) fView.fOnSpecialKey(&fView, Key, Shift, handled);
  if (handled) return true;
  if (!WantsKey(Key) || fView.LayersCount() == 0) return false;
  const int32_t step = (Shift & ssShift) ? 10 : 1;
  const bool resize = (Shift & ssCtrl) != 0;
  const int32_t dx = Key == VK_LEFT ? -step : (Key == VK_RIGHT ? step : 0);
  const int32_t dy = Key == VK_UP ? -step : (Key == VK_DOWN ? step : 0);
  // With the background current, the arrows fall through to scrolling. The loop starts at 1, so a
  // selected background is not moved along with other layers.
  if (fView.fLayersCurrent != 0 && (fKeyInteract & (1 << 3))) {
    bool any = false;
    for (int32_t i = 1; i < fView.LayersCount(); ++i) {
      TIELayer* l = fView.Layers(i);
      if (!l->Selected() || l->Locked()) continue;
      double x = l->PosXD(), y = l->PosYD(), w = l->WidthD(), h = l->HeightD();
      if (resize) {
        // Ctrl+Right and Ctrl+Down enlarge, Ctrl+Left and Ctrl+Up shrink as far as the minimum;
        // the position stays.
        w = std::max(kMinLayerDragSize, w + dx);
        h = std::max(kMinLayerDragSize, h + dy);
      } else {
        x += dx;
        y += dy;
      }
      // Called before the values are applied, so the listener can still adjust them for each
      // layer.
      if (fView.fOnLayerMoveSize) fView.fOnLayerMoveSize(&fView, i, resize ? ielResized : ielMoved, x, y, w, h);
      l->SetWidthD(w);
      l->SetHeightD(h);
      l->SetPosXD(x);
      l->SetPosYD(y);
      any = true;
    }
    // One event for the current layer covers the whole selection, and none is sent if nothing
    // could be changed. The key is used up even then, so it does not scroll the view instead.
    if (any) {
      fView.Update();
      fView.LayerNotify(fView.fLayersCurrent, resize ? ielResized : ielMoved);
    }
    return true;
  }
  // Bit 0 of fKeyInteract admits scrolling, by 1 or, with Shift, by 10.
  if (fKeyInteract & 1) {
    fView.SetViewXY(fView.ViewX() + dx, fView.ViewY() + dy);
    return true;
  }
  return false;
}

}  // namespace zz
