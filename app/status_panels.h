// TStatusPanels: the status bar's row of sixteen panels. At full width each
// panel has its designed width; a narrower row shrinks every panel in the
// same proportion, so all of them stay in view in their order. A text wider
// than its panel is shortened with an ellipsis and shown whole as tooltip.
#pragma once

#include <QLabel>
#include <QWidget>

#include <array>

namespace zz {

class TStatusPanels : public QWidget {
 public:
  static constexpr int kCount = 16;
  // The designed widths; together 1,990 pixels.
  static constexpr std::array<int, kCount> kWidths = {300, 200, 120, 100, 75, 75, 200, 125,
                                                      100, 100, 100, 75,  75,  100, 100, 50};

  explicit TStatusPanels(QWidget* Parent = nullptr);

  QLabel* Panel(int i) const { return fPanels[static_cast<size_t>(i)]; }
  // Sets panel i's whole text; Mode says where it is shortened (the folder
  // panel shortens in the middle).
  void SetText(int i, const QString& Text, Qt::TextElideMode Mode = Qt::ElideRight);
  // The whole text of panel i.
  QString FullText(int i) const { return fTexts[static_cast<size_t>(i)]; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Place();
  void Show(int i);

  std::array<QLabel*, kCount> fPanels{};
  std::array<QString, kCount> fTexts;
  std::array<Qt::TextElideMode, kCount> fModes{};
  std::array<int, kCount> fSlots{};  // the width each panel has now
};

}  // namespace zz
