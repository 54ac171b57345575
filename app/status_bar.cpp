// The status refresh, the zoom track bar and label, the Fit toggle, arrow-key
// nudging and Exit.
#include <QCursor>
#include <QFontMetrics>
#include <QLocale>

#include "app/unit1.h"
#include "document/ie_math.h"
#include "view/layer_keys.h"

namespace zz {

QString ThousandsFormat(int64_t v) {
  QString digits = QString::number(v < 0 ? -v : v);
  const QString sep = QLocale::system().groupSeparator();
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, sep);
  return v < 0 ? "-" + digits : digits;
}

QString KindName(const TIELayer& l) {
  switch (l.Kind()) {
    case ielkImage: return "Image";
    case ielkShape: return "Shape";
    case ielkLine: return "Line";
    case ielkPolyline: return "Polyline";
    case ielkText: return "Text";
    default: return QString();
  }
}

void TForm1::StatusRefresh() {
  TZuzirIzView& v = View();
  const TIOParams& p = v.IO().Params();
  const QString fileName = QString::fromStdString(p.FileName);
  setWindowTitle("ZuzirIz 7.0 Native File Type With Layers And Undo- " + fileName);
  const int b = p.SamplesPerPixel * p.BitsPerSample;
  const int slash = fileName.lastIndexOf('/');
  const QString folder = slash >= 0 ? fileName.left(slash + 1) : QString();
  const QString file = slash >= 0 ? fileName.mid(slash + 1) : fileName;
  const QFontMetrics fm(font());
  StatusPanels[0]->setText(fm.elidedText(folder, Qt::ElideMiddle, 300 - 10));
  StatusPanels[1]->setText(fm.elidedText(file, Qt::ElideRight, 200 - 10));
  StatusPanels[2]->setText(b == 32 ? QString("Color: RGBA%1-bit").arg(b) : QString("Color: RGB%1-bit").arg(b));
  const QString zoom = "Zoom: " + QString::number(v.Zoom(), 'f', 1) + "%";
  StatusPanels[3]->setText(zoom);
  LabelZoom1->setText(zoom);
  StatusPanels[4]->setText(v.LayersCount() <= 1 ? QString() : QString("Layers: %1").arg(v.LayersCount() - 1));
  StatusPanels[5]->setText(v.LayersCurrent() == 0 ? QString() : QString("Layer: %1").arg(v.LayersCurrent()));
  const TIELayer* cur = v.CurrentLayer();
  StatusPanels[6]->setText(cur->Name().empty() ? QString("Layer Name: Layer %1").arg(v.LayersCurrent() + 1)
                                               : "Layer Name: " + QString::fromStdString(cur->Name()));
  StatusPanels[7]->setText("Layer Kind: " + KindName(*cur));
  StatusPanels[8]->setText("Width: " + ThousandsFormat(p.Width));
  StatusPanels[9]->setText("Height: " + ThousandsFormat(p.Height));
  StatusPanels[10]->setText(v.Layers(0)->GetBitmap()->Modified() ? "Modified" : "");
  StatusPanels[11]->setText(v.Proc().CanUndo() ? QString("Undo: %1").arg(v.Proc().UndoCount()) : QString());
  Undo1->setEnabled(v.Proc().CanUndo());
  Undo2->setEnabled(v.Proc().CanUndo());
  Redo1->setEnabled(v.Proc().CanRedo());
  Redo2->setEnabled(v.Proc().CanRedo());
}

void TForm1::TrackBarZoom1Change() {
  // Only while the pointer is over the bar: the position follows the pointer.
  const QPoint local = TrackBarZoom1->mapFromGlobal(QCursor::pos());
  if (!TrackBarZoom1->rect().contains(local)) return;
  const int w = TrackBarZoom1->width() - 22;
  if (w <= 0) return;
  const double pos = static_cast<double>(local.x() - 11) / w * (TrackBarZoom1->maximum() - TrackBarZoom1->minimum()) +
                     TrackBarZoom1->minimum();
  const int p = std::clamp(IERound(pos), TrackBarZoom1->minimum(), TrackBarZoom1->maximum());
  {
    const QSignalBlocker block(TrackBarZoom1);
    TrackBarZoom1->setValue(p);
  }
  View().SetZoom(p);
  StatusRefresh();
}

void TForm1::TrackBarZoom1Stepped() {
  View().SetZoom(TrackBarZoom1->value());
  StatusRefresh();
}

void TForm1::ZuzirIzView1ViewChange() {
  {
    const QSignalBlocker block(TrackBarZoom1);
    TrackBarZoom1->setValue(IERound(View().Zoom()));
  }
  StatusRefresh();
}

void TForm1::Fit1Click() {
  if (Fit1->isChecked()) View().Fit(true, 0);
  else View().SetZoom(TrackBarZoom1->value());
}

bool TForm1::ZuzirIzView1SpecialKey(int32_t Key, TShiftState Shift) {
  TZuzirIzView& v = View();
  if (v.LayersCurrent() == 0) return false;
  if (Key != VK_LEFT && Key != VK_UP && Key != VK_RIGHT && Key != VK_DOWN) return false;
  TIELayer* l = v.CurrentLayer();
  const int dx = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : 0;
  const int dy = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : 0;
  l->SetPosX(l->PosX() + dx);
  l->SetPosY(l->PosY() + dy);
  v.Update();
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
  return true;
}

void TForm1::Exit1Click() { close(); }

}  // namespace zz
