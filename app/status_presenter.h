// TStatusPresenter: the status bar (its sixteen panels and the note of the
// last file command), the window caption, the zoom label and the states and
// hints of the Undo and Redo buttons, all read from the document.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QString>

#include <array>
#include <cstdint>

#include "app/status_panels.h"

class QAbstractButton;
class QMainWindow;

namespace zz {

class TIELayer;
class TZuzirIzView;

// The controls outside the status bar that show the document's state.
struct TStatusTargets {
  QLabel* ZoomLabel = nullptr;
  std::array<QAbstractButton*, 2> Undo{};
  std::array<QAbstractButton*, 2> Redo{};
};

class TStatusPresenter {
 public:
  // Builds the status bar of Window.
  TStatusPresenter(QMainWindow& Window, TZuzirIzView& View, const TStatusTargets& Targets);

  // Rewrites the caption, zoom label, status panels and Undo/Redo states.
  void Refresh();
  // The Undo buttons' hint names the step they undo.
  void RefreshUndoHints();
  // The note about the last file command (empty hides it).
  void SetNote(const QString& Note);
  QString Note() const;

  QStatusBar* StatusBar1 = nullptr;
  TStatusPanels* StatusPanels1 = nullptr;
  std::array<QLabel*, 16> StatusPanels{};  // the panels of StatusPanels1
  QLabel* StatusNote1 = nullptr;

 private:
  QMainWindow& fWindow;
  TZuzirIzView& fView;
  TStatusTargets fTargets;
};

// 1024 -> "1,024" with the system's thousands separator.
QString ThousandsFormat(int64_t v);
// "Image", "Text" ... as the Layer Kind panel names the kinds.
QString KindName(const TIELayer& l);

}  // namespace zz
