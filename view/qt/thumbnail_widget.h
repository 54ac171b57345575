// TZuzirIzMViewWidget: draws the layer thumbnail list (TZuzirIzMView) as one
// scrolling column of flat thumbnails with captions on top, and turns clicks
// into the model's user selection.
#pragma once

#include <QAbstractScrollArea>
#include <functional>

#include "view/thumbnail_model.h"

namespace zz {

class TZuzirIzMViewWidget : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TZuzirIzMViewWidget(QWidget* parent = nullptr);

  TZuzirIzMView& Model() { return fModel; }
  const TZuzirIzMView& Model() const { return fModel; }
  void SetSelectedImage(int idx) { fModel.SetSelectedImage(idx); }

  // The item rectangle of image idx in viewport coordinates.
  QRect ItemRect(int idx) const;
  // The image at a viewport point, or -1.
  int ImageAt(const QPoint& p) const;

  std::function<void(int idx)> fOnImageSelect;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int ItemHeight() const;
  void UpdateScrollRange();

  TZuzirIzMView fModel;
  int fHover = -1;
};

}  // namespace zz
