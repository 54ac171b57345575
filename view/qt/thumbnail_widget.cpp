/*
 * Paints the model's images as a scrolling column of captioned rows and maps mouse positions back
 * to image indexes. Painting, hit testing and the scroll range share one row height, so they agree
 * on where an image lies. A click goes to the model as a user selection, and the model's callbacks
 * bring back repaints and the selected index. The hovered row is the widget's own state.
 */
#include "view/qt/thumbnail_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "document/colors.h"
#include "view/qt/thumbnail_accessible.h"

namespace zz {

namespace {

QColor QColorOf(TColor c) {
  // The low byte is red: a value of 0x0000FF gives pure red.
  const TColor v = ColorToRGBValue(c);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

QImage ImageOf(const TIEBitmap& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
  const TIEBitmap* a = b.AlphaChannelOrNull();
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* s = b.GetScanline(y);
    const uint8_t* sa = a ? a->GetScanline(y) : nullptr;
    auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    // The bitmap stores blue, green, red, while qRgba takes red first. Alpha comes from a separate
    // one-byte-per-pixel bitmap; without one the pixels are opaque.
    for (int x = 0; x < b.Width(); ++x) d[x] = qRgba(s[3 * x + 2], s[3 * x + 1], s[3 * x], sa ? sa[x] : 255);
  }
  return img;
}

constexpr int kCaptionHeight = 16;

}  // namespace

TZuzirIzMViewWidget::TZuzirIzMViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallThumbnailAccessibility();
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  fModel.SetThumbSize(96, 72);
  fModel.fOnChange = [this](TZuzirIzMView*) {
    UpdateScrollRange();
    viewport()->update();
  };
  fModel.fOnImageSelect = [this](TZuzirIzMView*, int32_t idx) {
    if (fOnImageSelect) fOnImageSelect(idx);
  };
}

int TZuzirIzMViewWidget::ItemHeight() const {
  const TIEMStyling& st = fModel.Styling();
  // With a thumb height of 72, a text margin of 4 and a vertical border of 6, a row is 72 + 16 + 4
  // + 12 = 104 pixels.
  return fModel.ThumbHeight() + kCaptionHeight + st.TextMargin + 2 * st.VertBorder;
}

QRect TZuzirIzMViewWidget::ItemRect(int idx) const {
  const int top = idx * ItemHeight() - verticalScrollBar()->value();
  return QRect(0, top, viewport()->width(), ItemHeight());
}

int TZuzirIzMViewWidget::ImageAt(const QPoint& p) const {
  const int h = ItemHeight();
  // A negative y must be refused here, because integer division rounds towards zero and would turn
  // -1 into row 0. The height test prevents a division by zero.
  if (h <= 0 || p.y() < 0) return -1;
  // With rows of 100 pixels scrolled by 250, y = 70 gives 320 / 100 = image 3.
  const int idx = (p.y() + verticalScrollBar()->value()) / h;
  return idx < fModel.ImageCount() ? idx : -1;
}

void TZuzirIzMViewWidget::UpdateScrollRange() {
  const int total = fModel.ImageCount() * ItemHeight();
  // Ten rows of 100 in a viewport of 300 scroll from 0 to 700; a column that fits gets the range 0
  // to 0.
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(ItemHeight() / 4 + 1);
}

void TZuzirIzMViewWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollRange();
}

void TZuzirIzMViewWidget::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const TIEMStyling& st = fModel.Styling();
  p.fillRect(viewport()->rect(), QColorOf(st.Background));
  for (int i = 0; i < fModel.ImageCount(); ++i) {
    const QRect item = ItemRect(i);
    // Rows out of view are skipped before their picture is converted, which is the costly part.
    if (item.bottom() < 0 || item.top() > viewport()->height()) continue;
    const TIEMImage& img = fModel.Image(i);
    const bool selected = i == fModel.SelectedImage() || img.Selected;
    const QRect cell = item.adjusted(st.HorizBorder / 2, st.VertBorder / 2, -st.HorizBorder / 2, -st.VertBorder / 2);
    TColor bg = st.ThumbnailsBackground;
    // Selection wins over hover, and a hover colour of clNone keeps the normal background.
    if (selected) bg = st.ThumbnailsBackgroundSelected;
    else if (i == fHover && st.ThumbnailsBackgroundHover != clNone) bg = st.ThumbnailsBackgroundHover;
    if (bg != clNone) p.fillRect(cell, QColorOf(bg));
    if (selected) {
      p.setPen(QPen(QColorOf(st.SelectionColor), 1));
      // A one-pixel outline covers one pixel more than its rectangle on the right and bottom, so
      // the rectangle is shrunk to stay within the cell.
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    // Caption on top, picture below it, centred.
    p.setPen(QColorOf(st.CaptionColor));
    const QRect caption(cell.left() + st.TextMargin, cell.top() + st.TextMargin, cell.width() - 2 * st.TextMargin,
                        kCaptionHeight);
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter,
               p.fontMetrics().elidedText(QString::fromStdString(img.TopText), Qt::ElideRight, caption.width()));
    if (img.Picture && !img.Picture->IsEmpty()) {
      const QImage pic = ImageOf(*img.Picture);
      const int x = cell.left() + (cell.width() - pic.width()) / 2;
      const int y = caption.bottom() + 1 + (cell.bottom() - caption.bottom() - pic.height()) / 2;
      if (st.SoftShadow.Enabled) {
        // The intensity is limited to 0..100 and reaches half opacity at most: 100 gives an alpha
        // of 127. The shadow is drawn before the picture, which covers it except for the offset.
        QColor shadow(0, 0, 0, std::clamp(st.SoftShadow.Intensity, 0, 100) * 255 / 200);
        p.fillRect(QRect(x + st.SoftShadow.OffsetX, y + st.SoftShadow.OffsetY, pic.width(), pic.height()), shadow);
      }
      p.drawImage(x, y, pic);
      if (st.ThumbnailsBorderWidth > 0) {
        p.setPen(QPen(QColorOf(st.ThumbnailsBorderColor), st.ThumbnailsBorderWidth));
        p.drawRect(QRect(x, y, pic.width(), pic.height()).adjusted(0, 0, -1, -1));
      }
    }
  }
}

void TZuzirIzMViewWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int idx = ImageAt(e->position().toPoint());
  if (idx >= 0) fModel.UserSelect(idx);
}

void TZuzirIzMViewWidget::mouseMoveEvent(QMouseEvent* e) {
  const int idx = ImageAt(e->position().toPoint());
  // Moves within one row cause no repaint.
  if (idx != fHover) {
    fHover = idx;
    viewport()->update();
  }
}

void TZuzirIzMViewWidget::leaveEvent(QEvent* e) {
  fHover = -1;
  viewport()->update();
  QAbstractScrollArea::leaveEvent(e);
}

}  // namespace zz
