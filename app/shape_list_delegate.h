// The owner-drawn shape list of the shape tab: every row shows the catalogue
// shape of its index as a preview in the preview colour, then its name.
#pragma once

#include <QComboBox>
#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

#include "document/ie_types.h"

namespace zz {

class TShapeListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // PreviewColor is asked on every paint, so rows follow the current layer.
  explicit TShapeListDelegate(std::function<TColor()> PreviewColor, QObject* parent = nullptr);

  static constexpr int kItemHeight = 20;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Row Index drawn into an image of Size: cleared with the base (or, when
  // selected, the highlight) colour, preview and name in the palette's text.
  QImage RenderRow(int Index, QSize Size, bool Enabled, bool Selected, const QPalette& Palette,
                   const QFont& Font) const;

 private:
  std::function<TColor()> fPreviewColor;
};

// Puts the delegate on the list of Combo and draws the closed box's current
// row the same way; the delegate is owned by Combo.
TShapeListDelegate* InstallShapeListDelegate(QComboBox* Combo, std::function<TColor()> PreviewColor);

}  // namespace zz
