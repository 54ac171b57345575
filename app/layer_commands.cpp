// The layer commands of the window: the five Add buttons, Remove Layer, the
// Delete key, Remove All Layers, Clear, Undo and Redo.
#include <QMessageBox>

#include "app/busy_cursor.h"
#include "app/unit1.h"
#include "view/layer_keys.h"
#include "layers/image_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"

namespace zz {

namespace {

constexpr const char* kBackgroundWarning =
    "The background layer can not be removed.  Only foreground layers can be removed.";

}  // namespace

TIEShape PolyLineShapeOfItem(int Item) {
  static constexpr TIEShape kShapes[36] = {
      iesRectangle, iesRoundRect, iesTriangle, iesCorner, iesDiamond, iesStar5, iesStar6,
      iesArrowLeft, iesArrowRight, iesArrowUp, iesArrowDown, iesFatArrowUp, iesFatArrowLeft,
      iesFatArrowRight, iesFatArrowDown, iesArrowLeftRight, iesArrowUpDown, iesArrowNW, iesArrowNE,
      iesArrowSW, iesArrowSE, iesShootingArrowNW, iesShootingArrowNE, iesShootingArrowSW,
      iesShootingArrowSE, iesLightningLeft, iesLightningRight, iesExplosion, iesCross, iesShield,
      iesBadge, iesNamePlate, iesPentagon, iesHexagon, iesHeptagon, iesOctagon};
  return Item >= 0 && Item < 36 ? kShapes[Item] : iesExplosion;
}

void TForm1::SetUndoHints() {
  const QString hint = QString::fromStdString(View().Proc().UndoCaptions(0));
  Undo1->setToolTip(hint);
  Undo2->setToolTip(hint);
}

int TForm1::AddLayerCommon(TIELayerKind Kind, const char* CaptionText, int Width, int Height) {
  TZuzirIzView& v = View();
  const int n = v.LayersCount() - 1;
  v.Proc().SaveUndo(std::string(CaptionText) + std::to_string(n), ieuObjectsAndLayers, false, 0, nullptr);
  SetUndoHints();
  const int i = v.LayersAdd(Kind, -1, -1, 0, 0);
  TIELayer* l = v.CurrentLayer();
  if (v.LayersCount() < 3) {
    l->SetPosX(10);
    l->SetPosY(10);
  } else {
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

void TForm1::AddImageLayer1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkImage, "Add Image Layer ", 100, 100);
  auto* l = static_cast<TIEImageLayer*>(View().CurrentLayer());
  l->ExecuteOpenDialog();
  View().SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  l->SetSelectable(true);
  l->SetName("Image Layer " + std::to_string(i));
  View().Update();
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::AddTextLayers1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkText, "Add Text Layer ", 200, 25);
  TIELayer* l = View().CurrentLayer();
  View().SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  l->SetSelectable(true);
  l->SetName("Text Layer " + std::to_string(i));
  View().Update();
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::AddShapeLayer1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkShape, "Add Shape Layer ", 100, 100);
  TIELayer* l = View().CurrentLayer();
  l->SetName("Shape Layer " + std::to_string(i + 1));
  if (l->Kind() == ielkShape && Shape1->currentIndex() >= 0)
    static_cast<TIEShapeLayer*>(l)->SetShape(static_cast<TIEShape>(Shape1->currentIndex()));
  View().SetMouseInteractLayers(View().MouseInteractLayers() | ML(mlMoveLayers) | ML(mlResizeLayers));
  l->SetBorderColor(ShapeLayerBorderColor1->Selected());
  l->SetFillColor(ShapeLayerFillColor1->Selected());
  l->SetFillColor2(ShapeLayerGradientColor1->Selected());
  l->SetBorderWidth(ShapeBorderWidth->Position());
  View().Update();
  Shape1->update();
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::AddPolyLineLayer1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkPolyline, "Add Polyline Layer ", 100, 100);
  auto* l = static_cast<TIEPolylineLayer*>(View().CurrentLayer());
  l->SetName("Polyline Layer " + std::to_string(i + 1));
  View().SetMouseInteractLayers(View().MouseInteractLayers() | ML(mlMoveLayers) | ML(mlResizeLayers));
  const TIEShape shape = PolyLineShapeOfItem(PolyLineShape1->currentIndex());
  l->SetBorderColor(PolyLineLayerBorderColor1->Selected());
  l->SetFillColor(PolyLineLayerFillColor1->Selected());
  l->SetFillColor2(PolyLineLayerGradientColor1->Selected());
  l->SetBorderWidth(PolyLineBorderWidth->Position());
  l->SetPoints(shape, true);
  View().Update();
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::AddLineLayer1Click() {
  TBusyCursor busy;
  const int i = AddLayerCommon(ielkLine, "Add Line Layer ", 100, 50);
  TIELayer* l = View().CurrentLayer();
  l->SetName("Line Layer " + std::to_string(i + 1));
  View().SetMouseInteractLayers(View().MouseInteractLayers() | ML(mlMoveLayers) | ML(mlResizeLayers));
  l->SetBorderColor(LineLayerBorderColor1->Selected());
  l->SetFillColor(LineLayerFillColor1->Selected());
  l->SetFillColor2(LineLayerGradientFillColor1->Selected());
  l->SetBorderWidth(LineBorderWidth->Position());
  View().Update();
  RefreshThumbnails();
  StatusRefresh();
}

bool TForm1::RemoveCurrentLayer() {
  TZuzirIzView& v = View();
  if (v.LayersCurrent() == 0) {
    QMessageBox::information(this, "Warning", kBackgroundWarning, QMessageBox::Ok);
    return false;
  }
  // The whole stack, so Undo brings the removed layer back with its pixels.
  v.Proc().SaveUndo("Remove Layer " + std::to_string(v.LayersCount() - 1), ieuObjectsAndLayers, false,
                    0, nullptr);
  SetUndoHints();
  v.LayersRemove(v.LayersCurrent(), false);
  return true;
}

void TForm1::RemoveLayer1Click() {
  TBusyCursor busy;
  RemoveCurrentLayer();
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::ZuzirIzView1KeyDown(int32_t& Key, TShiftState Shift) {
  const int32_t code = ShortCut(Key, Shift);
  const TIEKeyboardShortcuts& keys = IEKeyboardShortcuts();
  // Cut and paste through the view's keys are undoable like Delete.
  if (code != 0 && code == keys[ieksCut]) {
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
  if (View().LayersCurrent() == 0) {
    QMessageBox::information(this, "Warning", kBackgroundWarning, QMessageBox::Ok);
  } else {
    TBusyCursor busy;
    RemoveCurrentLayer();
    RefreshThumbnails();  // never show a layer that is gone
    StatusRefresh();
  }
  Key = 0;  // the view's own Delete shortcut must not act on this press
}

void TForm1::CutCurrentLayer() {
  TZuzirIzView& v = View();
  if (v.LayersCurrent() == 0) {
    QMessageBox::information(this, "Warning", kBackgroundWarning, QMessageBox::Ok);
    return;
  }
  TBusyCursor busy;
  v.Proc().SaveUndo("Cut Layer " + std::to_string(v.LayersCount() - 1), ieuObjectsAndLayers, false, 0, nullptr);
  SetUndoHints();
  v.LayersCutToClipboard();
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::PasteLayers() {
  TZuzirIzView& v = View();
  const TIEClipboard& clip = v.Clipboard();
  // Nothing to paste: no undo entry and no change.
  if (!clip.LayerData() && !clip.PngData()) return;
  TBusyCursor busy;
  v.Proc().SaveUndo("Paste Layer " + std::to_string(v.LayersCount() - 1), ieuObjectsAndLayers, false, 0, nullptr);
  bool pasted = false;
  try {
    pasted = v.LayersPasteFromClipboard();
  } catch (...) {
    v.Proc().ClearUndo();
    throw;
  }
  if (!pasted) v.Proc().ClearUndo();
  else v.SetMouseInteractLayers(v.MouseInteractLayers() | ML(mlMoveLayers) | ML(mlResizeLayers));
  SetUndoHints();
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::RemoveAllLayers1Click() {
  TBusyCursor busy;
  View().Proc().ClearAllUndo();
  View().Proc().ClearAllRedo();
  for (int i = View().LayersCount() - 1; i >= 1; --i) View().LayersRemove(i, false);
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::Clear1Click() {
  View().ClearAll();
  View().IO().Params().FileName.clear();
  StatusRefresh();
}

void TForm1::Undo1Click() {
  TBusyCursor busy;
  View().Proc().Undo(true);
  SetUndoHints();
  RefreshThumbnails();
  StatusRefresh();
}

void TForm1::Redo1Click() {
  TBusyCursor busy;
  View().Proc().Redo(true);
  RefreshThumbnails();
  StatusRefresh();
}

}  // namespace zz
