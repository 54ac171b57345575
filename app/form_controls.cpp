/*
 * Builds the window's buttons, labels, colour boxes and scrolling tab pages, then lets a finished
 * row's labels name the controls that follow them.
 */
#include "app/form_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/color_box.h"
#include "app/up_down_edit.h"

namespace zz {

QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption, const char* Hint, int Width) {
  auto* b = new QPushButton(QString::fromUtf8(Caption), Parent);
  b->setObjectName(Name);
  b->setToolTip(QString::fromUtf8(Hint));
  b->setFixedSize(Width, 25);
  return b;
}

QLabel* Label(QWidget* Parent, const char* Text) { return new QLabel(QString::fromUtf8(Text), Parent); }

TColorBox* ColorBox(QWidget* Parent, const char* Name, const char* Hint, bool WithNone, TColor Initial) {
  auto* c = new TColorBox(WithNone, Parent);
  c->setObjectName(Name);
  c->setToolTip(QString::fromUtf8(Hint));
  c->SetSelected(Initial);
  return c;
}

// Row is an output: it receives a new layout inside the scrolled widget, while the returned page
// is what goes into the tab.
QWidget* Page(QHBoxLayout*& Row) {
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  auto* v = new QVBoxLayout(inner);
  v->setContentsMargins(4, 4, 4, 0);
  Row = new QHBoxLayout;
  Row->setSpacing(4);
  v->addLayout(Row);
  // The stretch takes the spare height, keeping the row at the top.
  v->addStretch(1);
  scroll->setWidget(inner);
  // QScrollArea::setWidget turns this property on, so it can be turned off only after that call.
  inner->setAutoFillBackground(false);
  outer->addWidget(scroll);
  return page;
}

void NameByLabels(QHBoxLayout* Row) {
  QLabel* pending = nullptr;
  for (int i = 0; i < Row->count(); ++i) {
    // Spacers and nested layouts give no widget and leave the pending label waiting.
    QWidget* w = Row->itemAt(i)->widget();
    if (!w) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      pending = label;
      continue;
    }
    if (!pending) continue;
    if (auto* ud = qobject_cast<TUpDownEdit*>(w)) {
      pending->setBuddy(ud->Edit());
      ud->Edit()->setAccessibleName(pending->text());
      ud->UpDown()->setAccessibleName(pending->text());
    } else if (!qobject_cast<QAbstractButton*>(w)) {
      pending->setBuddy(w);
      w->setAccessibleName(pending->text());
    }
    // A label serves only the next control. A button uses it up too, but keeps its own caption as
    // its name.
    pending = nullptr;
  }
}

}  // namespace zz
