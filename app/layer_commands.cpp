/*
 * Carries out the window's layer commands on the view's layer stack and keeps the thumbnails,
 * property panels and status in step. Commands that add, remove, cut or paste a layer first save
 * the objects and layers for Undo, then change the stack, then refresh. Index 0 is the background,
 * which can be neither removed, cut nor nudged. The view and the thumbnail strip report back
 * through the handlers at the end, which pass a new selection or a changed layer on to the other
 * parts.
 */
#include "app/layer_commands.h"

#include <QComboBox>
#include <QMessageBox>

#include "app/busy_cursor.h"
#include "app/property_panels.h"
#include "app/property_tabs.h"
#include "app/status_presenter.h"
#include "app/window_refresh.h"
#include "document/ie_exception.h"
#include "layers/image_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "imageio/io.h"
#include "undo/proc.h"
#include "view/layer_keys.h"
#include "view/qt/thumbnail_widget.h"
#include "view/view.h"

namespace zz {

namespace {

constexpr const char* kBackgroundWarning =
    "The background layer can not be removed.  Only foreground layers can be removed.";

}  // namespace

// The view is dereferenced here, so Parts.View must already be set and must outlive this object.
TLayerCommands::TLayerCommands(const TLayerCommandsParts& Parts) : fParts(Parts), fView(*Parts.View) {}

void TLayerCommands::Refreshed() {
  fParts.Refresh->Thumbnails();
  fParts.Status->Refresh();
}

void TLayerCommands::WarnBackground() {
  QMessageBox::information(fParts.Window, "Warning", kBackgroundWarning, QMessageBox::Ok);
}

// Shared start of the Add commands: saves the undo state, adds the layer, places and sizes it, and
// returns its index. The callers then reach the new layer through CurrentLayer, so it must still
// be the current one when this returns.
int TLayerCommands::AddLayerCommon(TIELayerKind Kind, const char* CaptionText, int Width, int Height) {
  TZuzirIzView& v = fView;
  const int n = v.LayersCount() - 1;
  // Saved before LayersAdd, so that Undo returns to the stack without the new layer. The number in
  // the caption is the count of layers above the background before the addition.
  v.Proc().SaveUndo(std::string(CaptionText) + std::to_string(n), ieuObjectsAndLayers, false, 0, nullptr);
  fParts.Status->RefreshUndoHints();
  const int i = v.LayersAdd(Kind, -1, -1, 0, 0);
  TIELayer* l = v.CurrentLayer();
  // The count already includes the new layer, so below 3 means it is the only one above the
  // background.
  if (v.LayersCount() < 3) {
    l->SetPosX(10);
    l->SetPosY(10);
  } else {
    // Later layers step down and to the right of the layer just beneath. If that one is 100 by 100
    // at (10, 10), the new one goes to x = 33 + 10 + 10 = 53 and y = 10 + 100 + 10 = 120. The sums
    // are made in 64 bits so that the range check comes before the narrowing.
    const TIELayer* p = v.Layers(i - 1);
    const int64_t x = int64_t(p->Width()) / 3 + p->PosX() + 10;
    const int64_t y = int64_t(p->PosY()) + p->Height() + 10;
    if (x > INT32_MAX || y > INT32_MAX || x < INT32_MIN || y < INT32_MIN) throw EIEException("Integer overflow");
    l->SetPosX(static_cast<int32_t>(x));
    l->SetPosY(static_cast<int32_t>(y));
  }
  l->SetWidth(Width);
  l->SetHeight(Height);
  return i;
}

void TLayerCommands::AddImageLayer1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkImage, "Add Image Layer ", 100, 100);
  auto* l = static_cast<TIEImageLayer*>(fView.CurrentLayer());
  l->ExecuteOpenDialog();
  // This replaces the whole set of mouse modes, so any other mode is switched off; the shape,
  // polyline and line commands add to the set instead.
  fView.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  l->SetSelectable(true);
  l->SetName("Image Layer " + std::to_string(i));
  fView.Update();
  Refreshed();
}

void TLayerCommands::AddTextLayers1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkText, "Add Text Layer ", 200, 25);
  TIELayer* l = fView.CurrentLayer();
  fView.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  l->SetSelectable(true);
  l->SetName("Text Layer " + std::to_string(i));
  fView.Update();
  Refreshed();
}

void TLayerCommands::AddShapeLayer1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkShape, "Add Shape Layer ", 100, 100);
  TIELayer* l = fView.CurrentLayer();
  l->SetName("Shape Layer " + std::to_string(i + 1));
  // The list index is cast straight to TIEShape, so the items must stand in the order of that
  // enumeration. With nothing selected the index is -1 and the layer keeps the shape it was
  // created with.
  QComboBox* shapes = fParts.Tabs->Shape1;
  if (l->Kind() == ielkShape && shapes->currentIndex() >= 0)
    static_cast<TIEShapeLayer*>(l)->SetShape(static_cast<TIEShape>(shapes->currentIndex()));
  fView.SetMouseInteractLayers(fView.MouseInteractLayers() | ML(mlMoveLayers) | ML(mlResizeLayers));
  fParts.Panels->ApplyTo(*l);
  fView.Update();
  shapes->update();
  Refreshed();
}

void TLayerCommands::AddPolyLineLayer1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkPolyline, "Add Polyline Layer ", 100, 100);
  auto* l = static_cast<TIEPolylineLayer*>(fView.CurrentLayer());
  l->SetName("Polyline Layer " + std::to_string(i + 1));
  fView.SetMouseInteractLayers(fView.MouseInteractLayers() | ML(mlMoveLayers) | ML(mlResizeLayers));
  // Unlike the shape list, this list's index is translated to a shape by PolyLineShapeOfItem.
  const TIEShape shape = PolyLineShapeOfItem(fParts.Tabs->PolyLineShape1->currentIndex());
  fParts.Panels->ApplyTo(*l);
  l->SetPoints(shape, true);
  fView.Update();
  Refreshed();
}

void TLayerCommands::AddLineLayer1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkLine, "Add Line Layer ", 100, 50);
  TIELayer* l = fView.CurrentLayer();
  l->SetName("Line Layer " + std::to_string(i + 1));
  fView.SetMouseInteractLayers(fView.MouseInteractLayers() | ML(mlMoveLayers) | ML(mlResizeLayers));
  fParts.Panels->ApplyTo(*l);
  fView.Update();
  Refreshed();
}

// Returns false, with a warning and no undo entry, when the background is current. The callers do
// the refresh.
bool TLayerCommands::RemoveCurrentLayer() {
  TZuzirIzView& v = fView;
  if (v.LayersCurrent() == 0) {
    WarnBackground();
    return false;
  }
  // The whole stack, so Undo brings the removed layer back with its pixels.
  v.Proc().SaveUndo("Remove Layer " + std::to_string(v.LayersCount() - 1), ieuObjectsAndLayers, false,
                    0, nullptr);
  fParts.Status->RefreshUndoHints();
  v.LayersRemove(v.LayersCurrent(), false);
  return true;
}

void TLayerCommands::RemoveLayer1Click() {
  TBusyCursor busy;
  RemoveCurrentLayer();
  Refreshed();
}

void TLayerCommands::ZuzirIzView1KeyDown(int32_t& Key, TShiftState Shift) {
  // Key and modifiers are joined into one code to compare with the configurable shortcuts. The
  // test for 0 keeps an empty code from matching a shortcut entry that is 0.
  const int32_t code = ShortCut(Key, Shift);
  const TIEKeyboardShortcuts& keys = IEKeyboardShortcuts();
  // Cut and paste through the view's keys are undoable like Delete.
  if (code != 0 && code == keys[ieksCut]) {
    // Cleared before the command runs, so the view does not cut a second time for the same press.
    Key = 0;
    CutCurrentLayer();
    return;
  }
  if (code != 0 && code == keys[ieksPaste]) {
    Key = 0;
    PasteLayers();
    return;
  }
  if (Key != VK_DELETE) return;
  if (fView.LayersCurrent() == 0) {
    WarnBackground();
  } else {
    TBusyCursor busy;
    RemoveCurrentLayer();
    Refreshed();  // never show a layer that is gone
  }
  Key = 0;  // the view's own Delete shortcut must not act on this press
}

void TLayerCommands::CutCurrentLayer() {
  TZuzirIzView& v = fView;
  if (v.LayersCurrent() == 0) {
    WarnBackground();
    return;
  }
  TBusyCursor busy;
  // The state must be saved while the layer is still in the stack, as LayersCutToClipboard takes
  // it out.
  v.Proc().SaveUndo("Cut Layer " + std::to_string(v.LayersCount() - 1), ieuObjectsAndLayers, false, 0, nullptr);
  fParts.Status->RefreshUndoHints();
  v.LayersCutToClipboard();
  Refreshed();
}

void TLayerCommands::PasteLayers() {
  TZuzirIzView& v = fView;
  const TIEClipboard& clip = v.Clipboard();
  // Nothing to paste: no undo entry and no change.
  if (!clip.LayerData() && !clip.PngData()) return;
  TBusyCursor busy;
  v.Proc().SaveUndo("Paste Layer " + std::to_string(v.LayersCount() - 1), ieuObjectsAndLayers, false, 0, nullptr);
  bool pasted = false;
  try {
    // The undo state is saved before the outcome is known, so both a false result and an exception
    // call ClearUndo, leaving no entry for a paste that did not happen. The hints are refreshed
    // only after that.
    pasted = v.LayersPasteFromClipboard();
  } catch (...) {
    v.Proc().ClearUndo();
    throw;
  }
  if (!pasted) v.Proc().ClearUndo();
  else v.SetMouseInteractLayers(v.MouseInteractLayers() | ML(mlMoveLayers) | ML(mlResizeLayers));
  fParts.Status->RefreshUndoHints();
  Refreshed();
}

void TLayerCommands::RemoveAllLayers1Click() {
  TBusyCursor busy;
  // Both histories are emptied and no new entry is saved, so this command can't be undone, unlike
  // Remove Layer.
  fView.Proc().ClearAllUndo();
  fView.Proc().ClearAllRedo();
  // Going from the top down keeps the remaining indexes valid, and stopping at 1 spares the
  // background.
  for (int i = fView.LayersCount() - 1; i >= 1; --i) fView.LayersRemove(i, false);
  Refreshed();
}

void TLayerCommands::Clear1Click() {
  fView.ClearAll();
  fView.IO().Params().FileName.clear();
  fParts.Status->Refresh();
}

void TLayerCommands::Undo1Click() {
  TBusyCursor busy;
  fView.Proc().Undo(true);
  fParts.Status->RefreshUndoHints();
  Refreshed();
}

void TLayerCommands::Redo1Click() {
  TBusyCursor busy;
  fView.Proc().Redo(true);
  Refreshed();
}

bool TLayerCommands::ZuzirIzView1SpecialKey(int32_t Key, TShiftState Shift) {
  TZuzirIzView& v = fView;
  // False tells the caller that the key was not used here, which also holds for keys other than
  // the arrows.
  if (v.LayersCurrent() == 0) return false;
  if (Key != VK_LEFT && Key != VK_UP && Key != VK_RIGHT && Key != VK_DOWN) return false;
  TIELayer* l = v.CurrentLayer();
  const int dx = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : 0;
  const int dy = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : 0;
  l->SetPosX(l->PosX() + dx);
  l->SetPosY(l->PosY() + dy);
  v.Update();
  // The modifiers add to the first one-pixel step. Shift+Right moves 1 + 10 = 11 pixels;
  // Ctrl+Right moves 1 and widens by 10; with both held, the layer moves 11 and widens by 10.
  if (Shift & ssShift) {
    l->SetPosX(l->PosX() + 10 * dx);
    l->SetPosY(l->PosY() + 10 * dy);
    v.Update();
  }
  if (Shift & ssCtrl) {
    if (dx) l->SetWidth(l->Width() + 10 * dx);
    if (dy) l->SetHeight(l->Height() + 10 * dy);
    v.Update();
  }
  fParts.Refresh->Schedule(v.LayersCurrent());
  return true;
}

// ---------------------------------------------------------------- selection

void TLayerCommands::ZuzirIzView1LayerNotify(int Layer, TIELayerEvent Event) {
  // A selection updates the panels and status at once, while other handled events only schedule a
  // refresh: -1 stands for no single layer, otherwise the changed layer's index is passed.
  switch (Event) {
    case ielSelected:
      fParts.Panels->ShowTabOfCurrentLayer(true, true);
      fParts.Status->Refresh();
      return;
    // Changes of the list itself.
    case ielNewLayer:
    case ielRemoved:
    case ielArranged:
    case ielMerged:
    case ielGrouped:
      fParts.Refresh->Schedule(-1);
      return;
    // Changes of one layer's look.
    case ielMoved:
    case ielResized:
    case ielResizing:
    case ielRotated:
    case ielRotating:
    case ielEdited:
    case ielEditedPoints:
    case ielAddedPoint:
    case ielMovedPoint:
    case ielEditedProps:
    case ielCreated:
      fParts.Refresh->Schedule(Layer);
      return;
    default:
      return;
  }
}

void TLayerCommands::ZuzirIzMView1ImageSelect(int Idx) {
  // The current layer must be set first, since the panels then show the tab that belongs to it.
  fView.SetLayersCurrent(Idx);
  fParts.Panels->ShowTabOfCurrentLayer(false, false);
  fParts.Status->Refresh();
}

void TLayerCommands::ZuzirIzView1LayerSelectionChange() {
  fParts.Thumbnails->SetSelectedImage(fView.LayersCurrent());
  fParts.Status->Refresh();
}

}  // namespace zz
