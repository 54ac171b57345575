// The layer property tabs: fill (layer -> controls) and apply (controls ->
// layer) per kind, the shape lists, Clear All Points and Simplify Polygon.
#include "app/unit1.h"
#include "document/ie_exception.h"
#include "layers/polyline_layer.h"
#include "layers/shape_drawing.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"

namespace zz {

namespace {

// Fill steps set controls without running their apply handlers.
struct TFilling {
  bool& flag;
  explicit TFilling(bool& f) : flag(f) { flag = true; }
  ~TFilling() { flag = false; }
};

}  // namespace

// ---------------------------------------------------------------- fill

void TForm1::FillImageTab() {
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkImage) return;
  TFilling f(fFilling);
  ImageLayerBorderColorBox1->SetSelected(l->BorderColor());
  ImageLayerBorderWidth->SetPosition(l->BorderWidth());
}

void TForm1::FillTextTab() {
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkText) return;
  auto* t = static_cast<TIETextLayer*>(l);
  TFilling f(fFilling);
  TextLayerBorderColor1->SetSelected(l->BorderColor());
  TextLayerFillColor1->SetSelected(l->FillColor());
  TextLayerGradientColor1->SetSelected(l->FillColor2());
  TextBorderWidth->SetPosition(l->BorderWidth());
  const int idx = TextLayerTextFont1->findText(QString::fromStdString(t->Font()->Name), Qt::MatchFixedString);
  TextLayerTextFont1->setCurrentIndex(idx);
  TextFontSize->SetPosition(t->Font()->Size);
  TextLayerFontColor1->SetSelected(t->Font()->Color);
  TextLayerAutoSize1->setChecked(t->AutoSize());
}

void TForm1::FillShapeTab() {
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkShape) return;
  TFilling f(fFilling);
  ShapeLayerBorderColor1->SetSelected(l->BorderColor());
  ShapeLayerFillColor1->SetSelected(l->FillColor());
  ShapeLayerGradientColor1->SetSelected(l->FillColor2());
  ShapeBorderWidth->SetPosition(l->BorderWidth());
}

void TForm1::FillPolyLineTab() {
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkPolyline) return;
  TFilling f(fFilling);
  PolyLineLayerBorderColor1->SetSelected(l->BorderColor());
  PolyLineLayerFillColor1->SetSelected(l->FillColor());
  PolyLineLayerGradientColor1->SetSelected(l->FillColor2());
  PolyLineBorderWidth->SetPosition(l->BorderWidth());
}

void TForm1::FillLineTab() {
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkLine) return;
  TFilling f(fFilling);
  LineLayerBorderColor1->SetSelected(l->BorderColor());
  LineLayerFillColor1->SetSelected(l->FillColor());
  LineLayerGradientFillColor1->SetSelected(l->FillColor2());
  LineBorderWidth->SetPosition(l->BorderWidth());
}

// ---------------------------------------------------------------- apply

void TForm1::ApplyImageTab() {
  if (fFilling) return;
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkImage) return;
  l->SetBorderColor(ImageLayerBorderColorBox1->Selected());
  l->SetBorderWidth(ImageLayerBorderWidth->Position());
  View().Update();
  ScheduleRefresh(View().LayersCurrent());
}

void TForm1::ApplyTextTab() {
  if (fFilling) return;
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkText) return;
  auto* t = static_cast<TIETextLayer*>(l);
  l->SetBorderColor(TextLayerBorderColor1->Selected());
  l->SetFillColor(TextLayerFillColor1->Selected());
  l->SetFillColor2(TextLayerGradientColor1->Selected());
  l->SetBorderWidth(TextBorderWidth->Position());
  TIEFont font = *t->Font();
  // Without a selected font the layer keeps its own font name.
  if (TextLayerTextFont1->currentIndex() >= 0) font.Name = TextLayerTextFont1->currentText().toStdString();
  font.Size = TextFontSize->Position();
  font.Color = TextLayerFontColor1->Selected();
  t->SetFont(font);
  t->SetAutoSize(TextLayerAutoSize1->isChecked());
  View().Update();
  ScheduleRefresh(View().LayersCurrent());
}

void TForm1::ApplyShapeTab() {
  if (fFilling) return;
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() == ielkShape) {
    l->SetBorderColor(ShapeLayerBorderColor1->Selected());
    l->SetFillColor(ShapeLayerFillColor1->Selected());
    l->SetFillColor2(ShapeLayerGradientColor1->Selected());
    l->SetBorderWidth(ShapeBorderWidth->Position());
    View().Update();
    ScheduleRefresh(View().LayersCurrent());
  }
  Shape1->update();
}

void TForm1::ApplyPolyLineTab() {
  if (fFilling) return;
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkPolyline) return;
  l->SetBorderColor(PolyLineLayerBorderColor1->Selected());
  l->SetFillColor(PolyLineLayerFillColor1->Selected());
  l->SetFillColor2(PolyLineLayerGradientColor1->Selected());
  l->SetBorderWidth(PolyLineBorderWidth->Position());
  View().Update();
  ScheduleRefresh(View().LayersCurrent());
}

void TForm1::ApplyLineTab() {
  if (fFilling) return;
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkLine) return;
  l->SetBorderColor(LineLayerBorderColor1->Selected());
  l->SetFillColor(LineLayerFillColor1->Selected());
  l->SetFillColor2(LineLayerGradientFillColor1->Selected());
  l->SetBorderWidth(LineBorderWidth->Position());
  View().Update();
  ScheduleRefresh(View().LayersCurrent());
}

// ---------------------------------------------------------------- lists and buttons

void TForm1::Shape1Change() {
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() == ielkShape && Shape1->currentIndex() >= 0) {
    static_cast<TIEShapeLayer*>(l)->SetShape(static_cast<TIEShape>(Shape1->currentIndex()));
    View().Update();
    ScheduleRefresh(View().LayersCurrent());
  }
}

TColor TForm1::ShapePreviewColor() const {
  const TIELayer* l = View().CurrentLayer();
  return l->Kind() == ielkShape ? l->FillColor() : ShapeLayerBorderColor1->Selected();
}

void TForm1::PolyLineShape1Change() {
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() == ielkPolyline) {
    static_cast<TIEPolylineLayer*>(l)->SetPoints(PolyLineShapeOfItem(PolyLineShape1->currentIndex()), true);
    View().Update();
    ScheduleRefresh(View().LayersCurrent());
  }
}

void TForm1::ClearAllPoints1Click() {
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() == ielkPolyline) static_cast<TIEPolylineLayer*>(l)->ClearAllPoints();
  View().Update();
  ScheduleRefresh(View().LayersCurrent());
}

void TForm1::SimplifyPolygon1Click() {
  TIELayer* l = View().CurrentLayer();
  if (l->Kind() != ielkPolyline) return;
  auto* p = static_cast<TIEPolylineLayer*>(l);
  const int maxPoints = p->PointCount() / 2;
  if (maxPoints < 3) throw EIEException("Polyline does not have enough points to simplify");
  p->SimplifyPolygon(maxPoints);
  View().Update();
  ScheduleRefresh(View().LayersCurrent());
}

// ---------------------------------------------------------------- selection

void TForm1::ShowTabOfCurrentLayer(bool Fill, bool BackgroundShowsImageTab) {
  TZuzirIzView& v = View();
  const TIELayer* l = v.CurrentLayer();
  QWidget* tab = Layers1;
  switch (l->Kind()) {
    case ielkImage:
      if (BackgroundShowsImageTab || v.LayersCurrent() != 0) {
        tab = ImageLayerProperties1;
        if (Fill) {
          ImageLayerProperties1->setEnabled(true);
          FillImageTab();
        }
      }
      break;
    case ielkText:
      tab = TextLayerProperties1;
      if (Fill) FillTextTab();
      break;
    case ielkShape:
      tab = ShapeLayerProperties1;
      if (Fill) FillShapeTab();
      break;
    case ielkPolyline:
      tab = PolyLineLayerProperties1;
      if (Fill) FillPolyLineTab();
      break;
    case ielkLine:
      tab = LineLayerProperties1;
      if (Fill) FillLineTab();
      break;
    default:
      break;
  }
  tab->setEnabled(true);
  PageControl1->setCurrentWidget(tab);
}

void TForm1::ZuzirIzView1LayerNotify(int Layer, TIELayerEvent Event) {
  switch (Event) {
    case ielSelected:
      ShowTabOfCurrentLayer(true, true);
      StatusRefresh();
      return;
    // Changes of the list itself.
    case ielNewLayer:
    case ielRemoved:
    case ielArranged:
    case ielMerged:
    case ielGrouped:
      ScheduleRefresh(-1);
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
      ScheduleRefresh(Layer);
      return;
    default:
      return;
  }
}

void TForm1::ZuzirIzMView1ImageSelect(int Idx) {
  View().SetLayersCurrent(Idx);
  ShowTabOfCurrentLayer(false, false);
  StatusRefresh();
}

void TForm1::ZuzirIzView1LayerSelectionChange() {
  ZuzirIzMView1->SetSelectedImage(View().LayersCurrent());
  StatusRefresh();
}

}  // namespace zz
