/*
 * Builds a window's status bar and rewrites its texts from the document's view on request. The
 * constructor makes the bar with its panels and a hidden note label and hands it to the window.
 * Refresh then reads the view and writes the caption, the panels, the zoom label and the enabled
 * state of the Undo and Redo buttons. It does not watch the document, so a caller has to run it
 * after a change. The note and the undo hints have methods of their own, and Refresh leaves both
 * as they are.
 */
#include "app/status_presenter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>

#include "app/status_panels.h"
#include "imageio/io.h"
#include "undo/proc.h"
#include "view/view.h"

namespace zz {

// The sign is added last so that it does not count as a digit: -123 stays -123 and gets no
// separator after the minus.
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

TStatusPresenter::TStatusPresenter(QMainWindow& Window, TZuzirIzView& View, const TStatusTargets& Targets)
    : fWindow(Window), fView(View), fTargets(Targets) {
  // The 16 panels, then the note of the last file command.
  StatusBar1 = new QStatusBar(&Window);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusPanels1 = new TStatusPanels(StatusBar1);
  StatusPanels1->setObjectName("StatusPanels1");
  for (int i = 0; i < TStatusPanels::kCount; ++i) StatusPanels[static_cast<size_t>(i)] = StatusPanels1->Panel(i);
  // The stretch gives the panels whatever width the note does not take, and they rescale when it
  // changes.
  StatusBar1->addWidget(StatusPanels1, 1);
  StatusNote1 = new QLabel(StatusBar1);
  StatusNote1->setObjectName("StatusNote1");
  StatusNote1->setFixedWidth(0);
  StatusNote1->hide();
  StatusBar1->addPermanentWidget(StatusNote1, 0);
  // The window takes ownership of the bar and so of the widgets inside it; the pointers kept here
  // are valid as long as the window keeps this bar.
  Window.setStatusBar(StatusBar1);
}

void TStatusPresenter::Refresh() {
  TZuzirIzView& v = fView;
  const TIOParams& p = v.IO().Params();
  const QString fileName = QString::fromStdString(p.FileName);
  fWindow.setWindowTitle("ZuzirIz 7.0 Native File Type With Layers And Undo- " + fileName);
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
  fTargets.ZoomLabel->setText(zoom);
  s.SetText(4, v.LayersCount() <= 1 ? QString() : QString("Layers: %1").arg(v.LayersCount() - 1));
  s.SetText(5, v.LayersCurrent() == 0 ? QString() : QString("Layer: %1").arg(v.LayersCurrent()));
  const TIELayer* cur = v.CurrentLayer();
  // The substitute name counts from one while panel 5 shows the index: an unnamed layer 2 reads
  // "Layer 3" here.
  s.SetText(6, cur->Name().empty() ? QString("Layer Name: Layer %1").arg(v.LayersCurrent() + 1)
                                   : "Layer Name: " + QString::fromStdString(cur->Name()));
  s.SetText(7, "Layer Kind: " + KindName(*cur));
  s.SetText(8, "Width: " + ThousandsFormat(p.Width));
  s.SetText(9, "Height: " + ThousandsFormat(p.Height));
  s.SetText(10, v.Layers(0)->GetBitmap()->Modified() ? "Modified" : "");
  s.SetText(11, v.Proc().CanUndo() ? QString("Undo: %1").arg(v.Proc().UndoCount()) : QString());
  for (QAbstractButton* b : fTargets.Undo) b->setEnabled(v.Proc().CanUndo());
  for (QAbstractButton* b : fTargets.Redo) b->setEnabled(v.Proc().CanRedo());
}

void TStatusPresenter::RefreshUndoHints() {
  const QString hint = QString::fromStdString(fView.Proc().UndoCaptions(0));
  for (QAbstractButton* b : fTargets.Undo) b->setToolTip(hint);
}

void TStatusPresenter::SetNote(const QString& Note) {
  StatusNote1->setToolTip(Note);
  StatusNote1->setText(Note);
  // Text 100 pixels wide gets 108, and text of 500 is held to 420; the tooltip still has the whole
  // note.
  StatusNote1->setFixedWidth(Note.isEmpty() ? 0 : std::min(420, StatusNote1->fontMetrics().horizontalAdvance(Note) + 8));
  StatusNote1->setVisible(!Note.isEmpty());
  // The bar lays its widgets out again only when asked.
  StatusBar1->layout()->invalidate();
  StatusBar1->layout()->activate();
}

// SetNote stores the same string in the tooltip and the label, so either would give back the full
// note.
QString TStatusPresenter::Note() const { return StatusNote1->toolTip(); }

}  // namespace zz
