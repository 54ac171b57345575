// TZuzirIzViewWidget: hosts a TZuzirIzView in a Qt scroll area. It forwards
// paint, size, mouse, wheel, key and timer events to the engine and copies the
// engine's back buffer to the screen; the engine owns all view logic.
#pragma once

#include <QAbstractScrollArea>
#include <QGestureEvent>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <memory>

#include "view/qt/qt_clipboard.h"
#include "view/view.h"
#include "view/view_host.h"

namespace zz {

class TZuzirIzViewWidget : public QAbstractScrollArea, public TIEViewHost {
  Q_OBJECT
 public:
  explicit TZuzirIzViewWidget(QWidget* parent = nullptr);
  ~TZuzirIzViewWidget() override;

  TZuzirIzView& View() { return *fView; }
  const TZuzirIzView& View() const { return *fView; }

  // --- TIEViewHost
  int32_t HostClientWidth() const override;
  int32_t HostClientHeight() const override;
  int32_t HostControlWidth() const override;
  int32_t HostControlHeight() const override;
  int32_t HostBorderSize() const override;
  int32_t HostVScrollBarWidth() const override;
  int32_t HostHScrollBarHeight() const override;
  void HostInvalidate(const TRect* Rect) override;
  void HostSetScrollBar(TIEScrollBarKind Bar, const TIEScrollBarState& State) override;
  void HostStartTimer(int32_t IntervalMs) override;
  void HostStopTimer() override;
  void HostSetCursor(int32_t Cursor) override;
  void HostSetMouseCapture(bool Capture) override;
  void HostSetFocus() override;
  void HostShowHint(const std::string& Text, int32_t X, int32_t Y) override;
  void HostShowTextEditor(const TRect& Box, const std::string& Text, const TIEFont& Font) override;
  std::string HostTextEditorText() const override;
  void HostHideTextEditor() override;
  bool HostOpenPictureDialog(std::string& FileName) override;

  // While frozen the widget shows its last frame and leaves the view alone
  // (the document is busy on another thread); a resize meanwhile reaches the
  // view when it thaws.
  void SetFrozen(bool Frozen);
  bool Frozen() const { return fFrozen; }

  // Touch gestures: panning scrolls the view, pinching zooms about the fingers.
  void EnableGestures(bool Pan, bool Zoom);
  // The cursor shown where the view asks for its default (the design-time
  // cursor of the control; crIECross is the thin cross-hair).
  void SetBaseCursor(int32_t Cursor);
  // The thin one-pixel cross-hair spanning 32 x 32, hot spot (16, 15).
  static QCursor CrossHairCursor();

  // Error text of a failed event, and of a paint that could not draw the view
  // (once per run of failed paints, so that a message box over the view does
  // not report the same failure on every repaint).
  std::function<void(const QString& Message)> fOnError;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  bool GestureEvent(QGestureEvent* e);

 private:
  // Runs f; engine exceptions never escape a Qt event handler.
  template <class F>
  void Guard(F&& f);
  void ReportPaintError(const QString& Message);

  // Declared first: the view's clipboard outlives the view.
  TQtClipboard fClipboard;
  std::unique_ptr<TZuzirIzView> fView;
  QTimer fTimer;
  QImage fFrame;
  QLineEdit* fEditor = nullptr;
  int32_t fBaseCursor = 0;  // crDefault
  bool fPanGesture = false, fPinchGesture = false;
  bool fSyncingBars = false;
  bool fPaintFailed = false;
  bool fFrozen = false;
  bool fResizedWhileFrozen = false;
  static constexpr int kWheelNotch = 120;
  int fWheelRest = 0;  // wheel turn not yet used, in eighths of a degree
};

// Qt modifiers and buttons in the engine's shift-state form.
TShiftState ShiftStateOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons);
// A Qt key as the engine's virtual key code (view/layer_keys.h), 0 if none.
int32_t VirtualKeyOf(int QtKey);

}  // namespace zz
