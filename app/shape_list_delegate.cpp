/*
 * Draws the rows of a shape combo box as pictures, both in the open list and in the closed box.
 * RenderRow paints a row into a bitmap and returns it as an image; the delegate's paint uses it
 * for the list, and an event filter uses it for the closed box, which Qt does not draw through the
 * delegate. Rows outside the catalogue are left to Qt, and a failed drawing falls back to text.
 */
#include "app/shape_list_delegate.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontInfo>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "document/raster_image.h"
#include "layers/canvas.h"
#include "layers/shape_catalogue.h"
#include "layers/shape_drawing.h"

namespace zz {

namespace {

// Packs red into the lowest byte, then green, then blue: (255, 128, 0) becomes 255 + 128 * 256 =
// 33023.
TColor TColorOf(const QColor& c) {
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Draws the current row into the edit field of the closed box.
class TClosedBoxPainter : public QObject {
 public:
  TClosedBoxPainter(QComboBox* Combo, TShapeListDelegate* Delegate)
      : QObject(Combo), fCombo(Combo), fDelegate(Delegate) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    // Returning false lets the combo box paint itself; true below suppresses its own painting,
    // which would cover this one.
    if (watched != fCombo || e->type() != QEvent::Paint || fCombo->isEditable()) return false;
    const int row = fCombo->currentIndex();
    if (row < 0 || row >= kShapeCount) return false;
    QStylePainter p(fCombo);
    QStyleOptionComboBox opt;
    opt.initFrom(fCombo);
    opt.editable = false;
    opt.frame = fCombo->hasFrame();
    opt.subControls = QStyle::SC_All;
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = fCombo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                       QStyle::SC_ComboBoxEditField, fCombo);
    if (field.width() <= 0 || field.height() <= 0) return true;
    try {
      p.drawImage(field.topLeft(), fDelegate->RenderRow(row, field.size(), fCombo->isEnabled(), false,
                                                        fCombo->palette(), fCombo->font()));
    } catch (const std::exception&) {
      // The frame is already drawn, so only the name is added. Catching here also keeps the
      // exception out of Qt's event loop.
      p.drawText(field, Qt::AlignLeft | Qt::AlignVCenter, fCombo->currentText());
    }
    return true;
  }

 private:
  QComboBox* fCombo;
  TShapeListDelegate* fDelegate;
};

}  // namespace

TShapeListDelegate::TShapeListDelegate(std::function<TColor()> PreviewColor, QObject* parent)
    : QStyledItemDelegate(parent), fPreviewColor(std::move(PreviewColor)) {}

QImage TShapeListDelegate::RenderRow(int Index, QSize Size, bool Enabled, bool Selected,
                                     const QPalette& Palette, const QFont& Font) const {
  // An empty size still yields a valid image of at least 1 by 1.
  const int w = std::max(1, Size.width()), h = std::max(1, Size.height());
  TIEBitmap row(w, h, clWhite, 255);
  {
    // The inner block ends the canvas's life before the bitmap is copied out.
    TIECanvas canvas(row);
    const QPalette::ColorGroup group = Enabled ? QPalette::Active : QPalette::Disabled;
    canvas.Brush().Color = TColorOf(Palette.color(group, Selected ? QPalette::Highlight : QPalette::Base));
    canvas.Brush().Clear = false;
    canvas.Font().Name = Font.family().toStdString();
    // QFontInfo gives the pixel size even for a font set in points, where QFont::pixelSize()
    // returns -1.
    canvas.Font().Height = -std::max(1, QFontInfo(Font).pixelSize());
    canvas.Font().Bold = Font.bold();
    canvas.Font().Italic = Font.italic();
    canvas.Font().Color =
        TColorOf(Palette.color(group, Selected ? QPalette::HighlightedText : QPalette::Text));
    const TColor colour = fPreviewColor ? fPreviewColor() : clBlack;
    DrawShapePreview(canvas, TRect{0, 0, w, h}, Enabled, true, colour, static_cast<TIEShape>(Index));
  }
  QImage image(w, h, QImage::Format_RGB32);
  row.DrawToCanvas(image.bits(), image.bytesPerLine(), w, h, 0, 0);
  return image;
}

void TShapeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  if (index.row() < 0 || index.row() >= kShapeCount) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const bool enabled = option.state & QStyle::State_Enabled;
  const bool selected = option.state & QStyle::State_Selected;
  try {
    painter->drawImage(option.rect.topLeft(), RenderRow(index.row(), option.rect.size(), enabled,
                                                        selected, option.palette, option.font));
  } catch (const std::exception&) {
    // A row that cannot be drawn still shows its name.
    QStyledItemDelegate::paint(painter, option, index);
  }
}

QSize TShapeListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Every row is 20 high and 20 wider than Qt's hint: a hint of 80 becomes 100 by 20.
  return QSize(QStyledItemDelegate::sizeHint(option, index).width() + kItemHeight, kItemHeight);
}

TShapeListDelegate* InstallShapeListDelegate(QComboBox* Combo, std::function<TColor()> PreviewColor) {
  auto* delegate = new TShapeListDelegate(std::move(PreviewColor), Combo);
  Combo->setItemDelegate(delegate);
  // The filter is a child of Combo and is deleted with it, as is the delegate, whose ownership
  // setItemDelegate does not take.
  Combo->installEventFilter(new TClosedBoxPainter(Combo, delegate));
  return delegate;
}

}  // namespace zz
