// The status refresh, the zoom track bar and label, the Fit toggle, arrow-key
// nudging and Exit.
#include <QCursor>
#include <QLocale>

#include "app/unit1.h"
#include "document/ie_math.h"
#include "view/layer_keys.h"

namespace zz {

// Sets the sign aside, then inserts separators from the right end so that earlier positions stay
// valid: -1234567 gets them at 4 and 1 and, with a comma, reads -1,234,567. Up to three digits
// stay as they are.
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
  // Bits per pixel: 4 samples of 8 bits give 32 and the RGBA text, while 3 of 8 give 24 and, like
  // other totals, the RGB text.
  const int b = p.SamplesPerPixel * p.BitsPerSample;
  const int slash = fileName.lastIndexOf('/');
  const QString folder = slash >= 0 ? fileName.left(slash + 1) : QString();
  const QString file = slash >= 0 ? fileName.mid(slash + 1) : fileName;
  // The panels shorten what does not fit (the folder in the middle).
  TStatusPanels& s = *StatusPanels1;
  s.SetText(0, folder, Qt::ElideMiddle);
  s.SetText(1, file);
  s.SetText(2, b == 32 ? QString("Color: RGBA%1-bit").arg(b) : QString("Color: RGB%1-bit").arg(b));
  const QString zoom = "Zoom: " + QString::number(v.Zoom(), 'f', 1) + "%";
  s.SetText(3, zoom);
  LabelZoom1->setText(zoom);
  // Layer 0 is left out of the count, so a document holding just that layer shows an empty panel.
  s.SetText(4, v.LayersCount() <= 1 ? QString() : QString("Layers: %1").arg(v.LayersCount() - 1));
  s.SetText(5, v.LayersCurrent() == 0 ? QString() : QString("Layer: %1").arg(v.LayersCurrent()));
  const TIELayer* cur = v.CurrentLayer();
  s.SetText(6, cur->Name().empty() ? QString("Layer Name: Layer %1").arg(v.LayersCurrent() + 1)
                                               : "Layer Name: " + QString::fromStdString(cur->Name()));
  s.SetText(7, "Layer Kind: " + KindName(*cur));
  s.SetText(8, "Width: " + ThousandsFormat(p.Width));
  s.SetText(9, "Height: " + ThousandsFormat(p.Height));
  s.SetText(10, v.Layers(0)->GetBitmap()->Modified() ? "Modified" : "");
  s.SetText(11, v.Proc().CanUndo() ? QString("Undo: %1").arg(v.Proc().UndoCount()) : QString());
  Undo1->setEnabled(v.Proc().CanUndo());
  Undo2->setEnabled(v.Proc().CanUndo());
  Redo1->setEnabled(v.Proc().CanRedo());
  Redo2->setEnabled(v.Proc().CanRedo());
}

void TForm1::TrackBarZoom1Change() {
  // Only while the pointer is over the bar: the position follows the pointer.
  const QPoint local = TrackBarZoom1->mapFromGlobal(QCursor::pos());
  if (!TrackBarZoom1->rect().contains(local)) return;
  // Eleven pixels at either end lie outside the scale. On a 257-pixel bar running from 0 to 500, w
  // is 235 and a pointer at x 128 gives 117 / 235 * 500, about 249.
  const int w = TrackBarZoom1->width() - 22;
  if (w <= 0) return;
  const double pos = static_cast<double>(local.x() - 11) / w * (TrackBarZoom1->maximum() - TrackBarZoom1->minimum()) +
                     TrackBarZoom1->minimum();
  // In the end margins the result leaves the range: x 0 gives about -23, which becomes 0.
  const int p = std::clamp(IERound(pos), TrackBarZoom1->minimum(), TrackBarZoom1->maximum());
  {
    // setValue would emit valueChanged and start a second pass for the same move.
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
    // Without the blocker the rounded, range-limited bar value could come back as a new zoom: a
    // view at 33.4 would drop to 33.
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
  // False hands the key back unhandled: layer 0 stays put, as do other layers for keys that are
  // not arrows.
  if (v.LayersCurrent() == 0) return false;
  if (Key != VK_LEFT && Key != VK_UP && Key != VK_RIGHT && Key != VK_DOWN) return false;
  TIELayer* l = v.CurrentLayer();
  const int dx = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : 0;
  const int dy = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : 0;
  l->SetPosX(l->PosX() + dx);
  l->SetPosY(l->PosY() + dy);
  v.Update();
  // Shift adds to the step already made, so Shift+Right moves the layer 11 pixels.
  if (Shift & ssShift) {
    l->SetPosX(l->PosX() + 10 * dx);
    l->SetPosY(l->PosY() + 10 * dy);
    v.Update();
  }
  // Ctrl resizes along the pressed axis on top of the one-pixel move: Ctrl+Left shifts the layer
  // by 1 and takes 10 off its width.
  if (Shift & ssCtrl) {
    if (dx) l->SetWidth(l->Width() + 10 * dx);
    if (dy) l->SetHeight(l->Height() + 10 * dy);
    v.Update();
  }
  ScheduleRefresh(v.LayersCurrent());
  return true;
}

void TForm1::Exit1Click() { close(); }

}  // namespace zz
