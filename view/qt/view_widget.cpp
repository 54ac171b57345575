/*
 * Hosts the view in a Qt scroll area. Qt events are translated into the view's own key, button and
 * coordinate forms, and the Host methods carry the view's requests back to scroll bars, timer,
 * cursor, hint and text editor. Exceptions from the view's event calls are caught here and passed
 * to fOnError. Two flags steer the flow: fSyncingBars stops bar changes made for the view from
 * echoing back to it, and fFrozen shows the last frame while ticks, scrolls and resizes are held
 * off.
 */
#include "view/qt/view_widget.h"

#include <QFileDialog>
#include <QGestureEvent>
#include <QPinchGesture>
#include <QPanGesture>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <cstdlib>

#include "document/ie_exception.h"
#include "imageio/file_types.h"
#include "view/layer_keys.h"

namespace zz {

TShiftState ShiftStateOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) {
  TShiftState s = 0;
  if (Mods & Qt::ShiftModifier) s |= ssShift;
  if (Mods & Qt::AltModifier) s |= ssAlt;
  if (Mods & Qt::ControlModifier) s |= ssCtrl;
  if (Buttons & Qt::LeftButton) s |= ssLeft;
  if (Buttons & Qt::RightButton) s |= ssRight;
  if (Buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Letters, digits and function keys are mapped by their offset in Qt's consecutive codes: F5 gives
// 0x70 + 4 = 0x74, which is VK_F5. Plus and Equal share one code, so the zoom key is the same with
// or without Shift. The result 0 means the view has no use for the key.
int32_t VirtualKeyOf(int k) {
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return VkLetter(static_cast<char>('A' + (k - Qt::Key_A)));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 0x70 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_BracketRight: return VK_OEM_6;
    default: return 0;
  }
}

namespace {

TMouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

Qt::CursorShape CursorShapeOf(int32_t c) {
  switch (c) {
    case crIEHandScroll: return Qt::OpenHandCursor;
    case crIECross: return Qt::CrossCursor;
    case crIESizeNWSE: return Qt::SizeFDiagCursor;
    case crIESizeNS: return Qt::SizeVerCursor;
    case crIESizeNESW: return Qt::SizeBDiagCursor;
    case crIESizeWE: return Qt::SizeHorCursor;
    case crIEMove: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

TZuzirIzViewWidget::TZuzirIzViewWidget(QWidget* parent)
    : QAbstractScrollArea(parent), fView(std::make_unique<TZuzirIzView>()) {
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  viewport()->setMouseTracking(true);
  // Qt no longer clears the background with this set, so paintEvent must cover the whole exposed
  // rectangle on each of its paths.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  fTimer.setSingleShot(false);
  connect(&fTimer, &QTimer::timeout, this, [this] {
    // Ticks are dropped while frozen, but the timer runs on, so they resume without a restart.
    if (!fFrozen) Guard([&] { fView->TimerTick(); });
  });
  fView->SetHost(this);
  fView->SetClipboard(&fClipboard);
}

TZuzirIzViewWidget::~TZuzirIzViewWidget() {
  // The timer stops before the view lets go of the clipboard and the host, since both pointers
  // lead into this object.
  fTimer.stop();
  fView->SetClipboard(nullptr);
  fView->SetHost(nullptr);
}

// Keeps exceptions from passing through Qt's event loop, which does not support them. The caller
// goes on after a failure, so a result set inside the callable needs a starting value outside it.
// Without an fOnError handler the error is dropped.
template <class F>
void TZuzirIzViewWidget::Guard(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    if (fOnError) fOnError(QString::fromUtf8(e.what()));
  } catch (...) {
    if (fOnError) fOnError(QStringLiteral("Unexpected error"));
  }
}

int32_t TZuzirIzViewWidget::HostClientWidth() const { return viewport()->width(); }
int32_t TZuzirIzViewWidget::HostClientHeight() const { return viewport()->height(); }
int32_t TZuzirIzViewWidget::HostControlWidth() const { return width(); }
int32_t TZuzirIzViewWidget::HostControlHeight() const { return height(); }
int32_t TZuzirIzViewWidget::HostBorderSize() const { return frameWidth(); }
int32_t TZuzirIzViewWidget::HostVScrollBarWidth() const { return verticalScrollBar()->sizeHint().width(); }
int32_t TZuzirIzViewWidget::HostHScrollBarHeight() const { return horizontalScrollBar()->sizeHint().height(); }

void TZuzirIzViewWidget::HostInvalidate(const TRect* Rect) {
  // update() only schedules a repaint, so the view may call this several times for one paint.
  if (Rect) viewport()->update(QRect(Rect->Left, Rect->Top, Rect->Width(), Rect->Height()));
  else viewport()->update();
}

void TZuzirIzViewWidget::HostSetScrollBar(TIEScrollBarKind Bar, const TIEScrollBarState& State) {
  QScrollBar* sb = Bar == iesbHorizontal ? horizontalScrollBar() : verticalScrollBar();
  // The changes below can resize the viewport and move the bars, which calls resizeEvent and
  // scrollContentsBy from within this method. Both return early while the flag is set.
  fSyncingBars = true;
  if (Bar == iesbHorizontal)
    setHorizontalScrollBarPolicy(State.Visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  else
    setVerticalScrollBarPolicy(State.Visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  sb->setEnabled(State.Enabled);
  // State.Max is the last content position, while Qt's maximum is the last value of the bar. For
  // Min 0, Max 999 and Page 200 the bar ends at 800, where the page shows 800 to 999. A page
  // larger than the content gives an empty range instead of a reversed one.
  sb->setRange(State.Min, std::max(State.Min, State.Max - std::max(0, State.Page) + 1));
  sb->setPageStep(std::max(1, State.Page));
  sb->setValue(State.Position);
  fSyncingBars = false;
}

void TZuzirIzViewWidget::HostStartTimer(int32_t IntervalMs) { fTimer.start(IntervalMs); }
void TZuzirIzViewWidget::HostStopTimer() { fTimer.stop(); }
QCursor TZuzirIzViewWidget::CrossHairCursor() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(16, 0, 16, 31);
  p.drawLine(0, 15, 31, 15);
  p.end();
  // The hot spot is the point where the two lines cross.
  return QCursor(pm, 16, 15);
}

void TZuzirIzViewWidget::SetBaseCursor(int32_t Cursor) {
  fBaseCursor = Cursor;
  // Passing 0 selects the new base cursor at once, replacing a cursor the view had set.
  HostSetCursor(0);
}

void TZuzirIzViewWidget::HostSetCursor(int32_t Cursor) {
  if (Cursor == 0) Cursor = fBaseCursor;  // crDefault: the control's own cursor
  if (Cursor == crIECross) viewport()->setCursor(CrossHairCursor());
  else viewport()->setCursor(CursorShapeOf(Cursor));
}

void TZuzirIzViewWidget::EnableGestures(bool Pan, bool Zoom) {
  // The flags are kept beside the grabs because GestureEvent tests them before it acts on a
  // gesture.
  fPanGesture = Pan;
  fPinchGesture = Zoom;
  if (Pan) viewport()->grabGesture(Qt::PanGesture);
  else viewport()->ungrabGesture(Qt::PanGesture);
  if (Zoom) viewport()->grabGesture(Qt::PinchGesture);
  else viewport()->ungrabGesture(Qt::PinchGesture);
}

bool TZuzirIzViewWidget::GestureEvent(QGestureEvent* e) {
  bool used = false;
  Guard([&] {
    if (auto* pan = static_cast<QPanGesture*>(e->gesture(Qt::PanGesture)); pan && fPanGesture) {
      const QPointF d = pan->delta();
      // The view position moves against the finger, so the content follows it: a drag of 10 pixels
      // to the right lowers ViewX by 10.
      fView->SetViewXY(fView->ViewX() - qRound(d.x()), fView->ViewY() - qRound(d.y()));
      used = true;
    }
    if (auto* pinch = static_cast<QPinchGesture*>(e->gesture(Qt::PinchGesture)); pinch && fPinchGesture) {
      if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
        // The pinch centre comes in screen coordinates, while ZoomAt is given a viewport point.
        const QPoint c = viewport()->mapFromGlobal(pinch->centerPoint().toPoint());
        // scaleFactor is the change since the previous step, not since the start of the pinch, so
        // it multiplies the current zoom: 100 with a factor of 1.5 becomes 150.
        fView->ZoomAt(c.x(), c.y(), fView->Zoom() * pinch->scaleFactor(), false);
      }
      used = true;
    }
  });
  if (used) e->accept();
  return used;
}

// Qt already sends every move and the release of a drag to the widget the
// button went down on; an explicit grab could only outlive a lost release.
void TZuzirIzViewWidget::HostSetMouseCapture(bool) {}

void TZuzirIzViewWidget::HostSetFocus() {
  // The press that follows a double click asks for focus too; an open text
  // editor keeps it, so typing goes into the text.
  if (fEditor && fEditor->isVisible()) fEditor->setFocus(Qt::MouseFocusReason);
  else setFocus();
}

void TZuzirIzViewWidget::HostShowHint(const std::string& Text, int32_t X, int32_t Y) {
  // The offset of 16 pixels keeps the hint clear of the point it belongs to.
  if (Text.empty()) QToolTip::hideText();
  else QToolTip::showText(viewport()->mapToGlobal(QPoint(X + 16, Y + 16)), QString::fromStdString(Text), viewport());
}

void TZuzirIzViewWidget::HostShowTextEditor(const TRect& Box, const std::string& Text, const TIEFont& Font) {
  // The editor is created on first use and then reused. As a child of the viewport it takes Box in
  // viewport coordinates and is deleted along with it.
  if (!fEditor) {
    fEditor = new QLineEdit(viewport());
    fEditor->setObjectName("InPlaceTextEditor");
    fEditor->setFrame(false);
  }
  QFont f(QString::fromStdString(Font.Name));
  // The view already sized the font for the zoom.
  f.setPixelSize(std::max(1, Font.Height()));
  f.setBold(Font.Style & fsBold);
  f.setItalic(Font.Style & fsItalic);
  fEditor->setFont(f);
  // A small box still gets an editor of at least 20 by 12 pixels, so an empty or tiny text can be
  // typed into.
  fEditor->setGeometry(Box.Left, Box.Top, std::max(20, Box.Width()), std::max(12, Box.Height()));
  fEditor->setText(QString::fromStdString(Text));
  fEditor->show();
  fEditor->setFocus();
  fEditor->selectAll();
}

std::string TZuzirIzViewWidget::HostTextEditorText() const {
  // Hiding the editor does not clear it, so its text can still be read afterwards. Before the
  // first use the result is empty.
  return fEditor ? fEditor->text().toStdString() : std::string();
}

void TZuzirIzViewWidget::HostHideTextEditor() {
  if (fEditor) fEditor->hide();
  // The focus returns to this widget so that the next keys reach keyPressEvent.
  setFocus();
}

bool TZuzirIzViewWidget::HostOpenPictureDialog(std::string& FileName) {
  const QString name = QFileDialog::getOpenFileName(
      this, tr("Open"), QString(),
      tr("Images (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.webp *.tga *.pcx *.ppm *.pgm *.pbm *.ico *.psd *.jp2);;All Files (*)"));
  // Cancelling leaves FileName as it was.
  if (name.isEmpty()) return false;
  FileName = name.toStdString();
  return true;
}

// Reports the first failure in a run of failing paints. Without the flag each repaint would raise
// the same message again; a paint that succeeds clears it.
void TZuzirIzViewWidget::ReportPaintError(const QString& Message) {
  if (fPaintFailed) return;
  fPaintFailed = true;
  if (fOnError) fOnError(Message);
}

void TZuzirIzViewWidget::SetFrozen(bool Frozen) {
  if (fFrozen == Frozen) return;
  fFrozen = Frozen;
  if (Frozen) return;
  // A resize that came while frozen is handed over now, before the repaint, so the view paints at
  // its present size. Several resizes end up as one call.
  if (fResizedWhileFrozen) Guard([&] { fView->HostResized(); });
  fResizedWhileFrozen = false;
  viewport()->update();
}

void TZuzirIzViewWidget::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  const QRect r = e->rect();
  if (fFrozen) {
    // The frozen path does not call the view at all. The window colour shows where the kept frame
    // does not reach, for example after the widget has grown.
    p.fillRect(r, palette().window());
    if (!fFrame.isNull()) p.drawImage(r.topLeft(), fFrame, r);
    return;
  }
  // Guard is not used here because a failed paint must also fill the exposed area and go through
  // ReportPaintError.
  try {
    // QRect's right and bottom are the last pixels inside, while the clip's are one past them: a
    // width of 100 from 0 has right() 99 and becomes 100.
    const TRect clip{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    fView->Paint(&clip);
    // The view swallows its rendering errors and keeps the buffer dirty to
    // try again; a dirty buffer after an unlocked paint is such a failure.
    const bool failed = fView->PaintLockCount() == 0 && fView->BackBufferDirty();
    const TIEBitmap& bb = fView->BackBuffer();
    if (failed || bb.IsEmpty()) p.fillRect(r, palette().window());
    if (failed) {
      ReportPaintError(tr("The view could not be drawn."));
      return;
    }
    fPaintFailed = false;
    if (bb.IsEmpty()) return;
    if (fFrame.width() != bb.Width() || fFrame.height() != bb.Height())
      fFrame = QImage(bb.Width(), bb.Height(), QImage::Format_RGB32);
    // The back buffer is copied into fFrame instead of being drawn directly, which leaves a
    // picture to show while frozen. The image is allocated anew only when the size changes.
    bb.DrawToCanvas(fFrame.bits(), fFrame.bytesPerLine(), fFrame.width(), fFrame.height(), 0, 0);
    p.drawImage(r.topLeft(), fFrame, r);
  } catch (const std::exception& ex) {
    p.fillRect(r, palette().window());
    ReportPaintError(QString::fromUtf8(ex.what()));
  } catch (...) {
    p.fillRect(r, palette().window());
    ReportPaintError(tr("Unexpected error"));
  }
}

void TZuzirIzViewWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // Showing or hiding a bar resizes the viewport while the view sets its
  // bars; the view checks the new size itself once it is done.
  if (fSyncingBars) return;
  if (fFrozen) {
    // The size itself need not be stored, as the view can ask for the current one through the Host
    // methods when it is thawed.
    fResizedWhileFrozen = true;
    return;
  }
  Guard([&] { fView->HostResized(); });
}

// The base class would shift the viewport's pixels by the two distances. Here the view gets the
// absolute positions of both bars, whichever one moved, and decides itself what to repaint.
void TZuzirIzViewWidget::scrollContentsBy(int, int) {
  if (fSyncingBars || fFrozen) return;
  Guard([&] {
    fView->HostScrolled(iesbHorizontal, horizontalScrollBar()->value());
    fView->HostScrolled(iesbVertical, verticalScrollBar()->value());
  });
}

void TZuzirIzViewWidget::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  Guard([&] { fView->MouseDown(ButtonOf(e->button()), ShiftStateOf(e->modifiers(), e->buttons()), pt.x(), pt.y()); });
}

void TZuzirIzViewWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  Guard([&] { fView->MouseMove(ShiftStateOf(e->modifiers(), e->buttons()), pt.x(), pt.y()); });
}

void TZuzirIzViewWidget::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  Guard([&] { fView->MouseUp(ButtonOf(e->button()), ShiftStateOf(e->modifiers(), e->buttons()), pt.x(), pt.y()); });
}

void TZuzirIzViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // The double click first, then the press it also is (which keeps an
  // editor the double click opened).
  const QPoint pt = e->position().toPoint();
  const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  Guard([&] {
    if (e->button() == Qt::LeftButton) fView->MouseDblClick(shift, pt.x(), pt.y());
    // The extra ssDouble bit lets the view tell this press from a plain one.
    fView->MouseDown(ButtonOf(e->button()), static_cast<TShiftState>(shift | ssDouble), pt.x(), pt.y());
  });
}

void TZuzirIzViewWidget::wheelEvent(QWheelEvent* e) {
  e->accept();
  // One view step per notch of 120; fine-grained wheels and touch pads send
  // parts of a notch, which add up.
  fWheelRest += e->angleDelta().y();
  // With steps of 50 the rest grows to 50, 100 and 150; the third event yields one notch and
  // leaves 30. Division rounds towards zero, so scrolling the other way adds up in the same
  // manner.
  const int notches = fWheelRest / kWheelNotch;
  if (notches == 0) return;
  // The used notches are taken off before the view is called, so an exception there does not make
  // them count again.
  fWheelRest -= notches * kWheelNotch;
  const QPoint pt = e->position().toPoint();
  const TShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  Guard([&] {
    // Each notch is sent as its own step, so a fast turn of three notches acts like three single
    // ones.
    for (int i = 0; i < std::abs(notches); ++i)
      fView->MouseWheel(notches > 0 ? kWheelNotch : -kWheelNotch, shift, pt.x(), pt.y());
  });
}

void TZuzirIzViewWidget::keyPressEvent(QKeyEvent* e) {
  const int32_t vk = VirtualKeyOf(e->key());
  bool handled = false;
  // The key stays unhandled when it has no virtual code or when the view throws, and then goes to
  // the base class.
  if (vk != 0) Guard([&] { handled = fView->KeyDown(vk, ShiftStateOf(e->modifiers(), Qt::NoButton)); });
  if (handled) e->accept();
  else QAbstractScrollArea::keyPressEvent(e);
}

void TZuzirIzViewWidget::keyReleaseEvent(QKeyEvent* e) { QAbstractScrollArea::keyReleaseEvent(e); }

bool TZuzirIzViewWidget::viewportEvent(QEvent* e) {
  // Gestures are grabbed on the viewport, so their events arrive here and not in the widget's own
  // event handler. One that was not used goes on to the base class.
  if (e->type() == QEvent::Gesture && GestureEvent(static_cast<QGestureEvent*>(e))) return true;
  return QAbstractScrollArea::viewportEvent(e);
}

}  // namespace zz
