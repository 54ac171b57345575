#include "app/status_panels.h"

#include <QFontMetrics>

#include <numeric>

namespace zz {

namespace {

// Room left between a shortened text and the panel's edges: the designed
// folder and file panels keep 10 pixels (290 of 300, 190 of 200), the others
// their frame.
constexpr int kNameInset = 10;
constexpr int kFrameInset = 4;

}  // namespace

TStatusPanels::TStatusPanels(QWidget* Parent) : QWidget(Parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  int h = 0;
  for (int i = 0; i < kCount; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QString("StatusPanel%1").arg(i));
    l->setFrameShape(QFrame::StyledPanel);
    h = std::max(h, l->sizeHint().height());
    fPanels[static_cast<size_t>(i)] = l;
    fModes[static_cast<size_t>(i)] = Qt::ElideRight;
  }
  setFixedHeight(h);
  Place();
}

void TStatusPanels::SetText(int i, const QString& Text, Qt::TextElideMode Mode) {
  const auto k = static_cast<size_t>(i);
  if (fTexts[k] == Text && fModes[k] == Mode) return;
  fTexts[k] = Text;
  fModes[k] = Mode;
  Show(i);
}

void TStatusPanels::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Place();
}

void TStatusPanels::Place() {
  static const int kTotal = std::accumulate(kWidths.begin(), kWidths.end(), 0);
  // Wider than designed: the designed widths; narrower: all in proportion.
  const int room = std::min(width(), kTotal);
  int x = 0, used = 0;
  for (int i = 0; i < kCount; ++i) {
    used += kWidths[static_cast<size_t>(i)];
    // Rounding the running edge keeps the row exactly as wide as the room.
    const int right = static_cast<int>(static_cast<int64_t>(used) * room / kTotal);
    fSlots[static_cast<size_t>(i)] = right - x;
    fPanels[static_cast<size_t>(i)]->setGeometry(x, 0, std::max(0, right - x - 2), height());
    x = right;
    Show(i);
  }
}

void TStatusPanels::Show(int i) {
  const auto k = static_cast<size_t>(i);
  QLabel* l = fPanels[k];
  const int room = std::max(0, fSlots[k] - (i <= 1 ? kNameInset : kFrameInset));
  const QString shown = l->fontMetrics().elidedText(fTexts[k], fModes[k], room);
  l->setText(shown);
  l->setToolTip(shown == fTexts[k] ? QString() : fTexts[k]);
}

}  // namespace zz
