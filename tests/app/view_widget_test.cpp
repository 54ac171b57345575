// The view widget driven with real mouse, wheel and key events, offscreen.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QGestureEvent>
#include <QPinchGesture>
#include <QPanGesture>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "layers/image_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "undo/proc.h"
#include "view/qt/view_widget.h"

using namespace zz;

namespace {

// The widget with the view set up as the editor runs it: a 300 x 200 white
// background that cannot be selected, single selection, moving and resizing.
struct Editor {
  TZuzirIzViewWidget w;
  QStringList errors;

  Editor() {
    // The handler captures this, so an Editor has to stay where it was built. Tests read errors to
    // see what the widget reported.
    w.fOnError = [this](const QString& m) { errors << m; };
    TZuzirIzView& v = w.View();
    v.SetLayerOptions(v.LayerOptions() & ~LO(loAllowMultiSelect));
    v.IEBitmap()->Allocate(300, 200, TColor(0xFFFFFF), 255);
    v.Layers(0)->SetSelectable(false);
    v.SetSelectionOptions(v.SelectionOptions() | SO(iesoSelectTranspLayers));
    v.Proc().SetAutoUndo(false);
    v.SetMouseInteractGeneral(MI(miZoom) | MI(miScroll));
    v.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
    // Larger than the 300 x 200 document, so at 100 % no scroll bars take room from the viewport.
    w.resize(420, 320);
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    v.Update();
  }

  TZuzirIzView& view() { return w.View(); }
  QWidget* port() { return w.viewport(); }

  // Adds a borderless rectangle on top of the others and returns it; the view keeps ownership, so
  // the pointer is dead once the layer is deleted. Without a border the fill colour is what pixel
  // checks find inside the shape. The cast holds because the layer is created as ielkShape. The
  // background is layer 0, so the first shape is layer 1.
  TIEShapeLayer* AddShape(int x, int y, int width, int height, TColor fill) {
    const int32_t i = view().LayersAdd(ielkShape, x, y, width, height);
    auto* l = static_cast<TIEShapeLayer*>(view().Layers(i));
    l->SetShape(iesRectangle);
    l->SetFillColor(fill);
    l->SetBorderColor(clNone);
    view().Update();
    return l;
  }
  // Control point of document point (x, y).
  QPoint Scr(double x, double y) { return QPoint(view().XBmp2Scr(x), view().YBmp2Scr(y)); }

  // Press and release at one point, sent to the viewport, since that is the child of a scroll area
  // that receives mouse input.
  void Click(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mousePress(port(), Qt::LeftButton, m, p);
    QTest::mouseRelease(port(), Qt::LeftButton, m, p);
  }
  // Press, Steps moves by (dx, dy) on screen, release.
  void Drag(QPoint from, int dx, int dy, Qt::KeyboardModifiers m = Qt::NoModifier, int Steps = 5) {
    QTest::mousePress(port(), Qt::LeftButton, m, from);
    // Each move is measured from the start, not from the move before, so rounding cannot add up:
    // dx 40 in 5 steps gives 8, 16, 24, 32, 40, and the last step is exactly (dx, dy).
    for (int i = 1; i <= Steps; ++i)
      QTest::mouseMove(port(), from + QPoint(dx * i / Steps, dy * i / Steps));
    QTest::mouseRelease(port(), Qt::LeftButton, m, from + QPoint(dx, dy));
  }
  // One notch; a negative delta is a turn toward the user.
  void Wheel(int delta, Qt::KeyboardModifiers m = Qt::NoModifier) {
    // The wheel turns over the middle of the viewport. sendEvent delivers at once, so the new zoom
    // can be read as soon as Wheel returns.
    const QPointF pos(port()->width() / 2.0, port()->height() / 2.0);
    QWheelEvent e(pos, port()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, m,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(port(), &e);
  }
  QImage Grab() { return port()->grab().toImage(); }
};

// qRgb sets alpha to 255; comparisons that mask with 0xFFFFFF leave the alpha out.
QRgb Rgb(TRGB c) { return qRgb(c.r, c.g, c.b); }

}  // namespace

// Each test builds its own Editor, sends events through Qt and then reads the result from the
// view's state or from a grabbed picture. Layers and errors are thus never shared between tests,
// but the system clipboard is, so the clipboard tests set or clear it before they use it.
class ViewWidgetTest : public QObject {
  Q_OBJECT
 private slots:
  void crossHairCursorAndGestures() {
    const QCursor c = TZuzirIzViewWidget::CrossHairCursor();
    QCOMPARE(c.hotSpot(), QPoint(16, 15));
    QCOMPARE(c.pixmap().size(), QSize(32, 32));
    const QImage img = c.pixmap().toImage();
    // One point on the upright arm, one on the level arm and one in the empty corner between them,
    // which must be transparent.
    QCOMPARE(qAlpha(img.pixel(16, 3)), 255);
    QCOMPARE(qAlpha(img.pixel(3, 15)), 255);
    QCOMPARE(qAlpha(img.pixel(3, 3)), 0);

    Editor e;
    e.w.SetBaseCursor(crIECross);
    QCOMPARE(e.port()->cursor().hotSpot(), QPoint(16, 15));
    e.w.EnableGestures(true, true);
    e.view().SetZoom(100);
    // A pinch doubling the fingers' distance doubles the zoom.
    QPinchGesture pinch;
    pinch.setScaleFactor(2.0);
    pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged);
    // A pinch gives its centre in global coordinates, hence the mapping from the viewport.
    pinch.setCenterPoint(e.port()->mapToGlobal(QPoint(50, 50)));
    QGestureEvent pe(QList<QGesture*>{&pinch});
    QApplication::sendEvent(e.port(), &pe);
    QCOMPARE(e.view().Zoom(), 200.0);
    // A pan moves the view against the fingers.
    const int32_t vx = e.view().ViewX();
    QPanGesture pan;
    pan.setLastOffset(QPointF(0, 0));
    pan.setOffset(QPointF(-30, 0));
    QGestureEvent ge(QList<QGesture*>{&pan});
    QApplication::sendEvent(e.port(), &ge);
    // The offset changed by -30, so the view goes 30 to the right. There is room for it: at 200 %
    // the document is 600 pixels wide in a widget of 420.
    QCOMPARE(e.view().ViewX(), vx + 30);
  }

  void clickSelectsTheUpperOfTwoOverlappingLayers() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    e.AddShape(100, 70, 100, 80, clBlue);
    // Start from the background, so that it is the click and not the adding that makes layer 2
    // current.
    e.view().SetLayersCurrent(0);
    // The shapes share x 100 to 140 and y 70 to 120, so (120, 100) lies on both and the one added
    // later must win.
    e.Click(e.Scr(120, 100));  // on both
    QCOMPARE(e.view().LayersCurrent(), 2);
    e.Click(e.Scr(60, 60));  // the lower one alone
    QCOMPARE(e.view().LayersCurrent(), 1);
    e.Click(e.Scr(280, 190));  // bare background
    QCOMPARE(e.view().LayersCurrent(), 0);
    QVERIFY(e.errors.isEmpty());
  }

  void dragMovesByTheMouseDistanceInDocumentPixelsAt200() {
    Editor e;
    TIEShapeLayer* l = e.AddShape(40, 40, 100, 80, clRed);
    e.view().SetZoom(200);
    const QPoint from = e.Scr(90, 80);
    // At 200 % the document is larger than the viewport, so make sure the press really lands
    // inside it.
    QVERIFY(e.port()->rect().contains(from));
    e.Drag(from, 40, 20);
    // Screen distances are halved at 200 %: 40 / 2 = 20 takes x from 40 to 60, and 20 / 2 = 10
    // takes y from 40 to 50.
    QCOMPARE(l->PosXD(), 60.0);
    QCOMPARE(l->PosYD(), 50.0);
    // -1 means no layer is being moved: the release ended the drag.
    QCOMPARE(e.view().MovingLayer(), -1);
  }

  void rightGripDragWidensAndKeepsTheLeftEdge() {
    Editor e;
    TIEShapeLayer* l = e.AddShape(40, 40, 100, 80, clRed);
    e.Click(e.Scr(90, 80));
    QCOMPARE(e.view().LayersCurrent(), 1);
    // The grip centre comes in viewport coordinates and can be pressed as it is. At 100 % a drag
    // of 30 adds 30 document pixels, 100 to 130.
    const TPoint g = e.view().GripCenter(1, ieRightSide);
    e.Drag(QPoint(g.X, g.Y), 30, 0);
    QCOMPARE(l->PosXD(), 40.0);
    QCOMPARE(l->WidthD(), 130.0);
    QCOMPARE(l->HeightD(), 80.0);
  }

  void ctrlDragDuplicatesAndDeleteRemoves() {
    Editor e;
    TIEShapeLayer* orig = e.AddShape(40, 40, 100, 80, clRed);
    e.Drag(e.Scr(90, 80), 30, 5, Qt::ControlModifier);
    QCOMPARE(e.view().LayersCount(), 3);
    // The original keeps its place and its index; the copy goes on top as layer 2 and is the one
    // that moved.
    QCOMPARE(e.view().Layers(1), static_cast<TIELayer*>(orig));
    QCOMPARE(orig->PosXD(), 40.0);
    const TIELayer* copy = e.view().Layers(2);
    QCOMPARE(copy->Kind(), ielkShape);
    QCOMPARE(copy->PosXD(), 80.0);  // started 10 right and down, then moved
    QCOMPARE(copy->PosYD(), 55.0);
    QCOMPARE(copy->FillColor(), TColor(clRed));
    QCOMPARE(e.view().LayersCurrent(), 2);

    QTest::keyClick(&e.w, Qt::Key_Delete);
    QCOMPARE(e.view().LayersCount(), 2);
    QCOMPARE(e.view().Layers(1), static_cast<TIELayer*>(orig));
    // Nothing is clicked in between: after the copy is deleted the remaining shape is current, so
    // a second Delete removes it.
    QTest::keyClick(&e.w, Qt::Key_Delete);
    QCOMPARE(e.view().LayersCount(), 1);
    QTest::keyClick(&e.w, Qt::Key_Delete);  // the background stays
    QCOMPARE(e.view().LayersCount(), 1);
  }

  void wheelZoomsAndComesBack() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    QCOMPARE(e.view().Zoom(), 100.0);
    e.Wheel(-120);
    QCOMPARE(e.view().Zoom(), 108.0);
    // 108 - round(8.64): the way back lands one short of 100.
    e.Wheel(120);
    QCOMPARE(e.view().Zoom(), 99.0);
    e.Wheel(120);
    // A notch is 8 % of the present zoom, rounded: 99 - round(7.92) = 91, and the notch back gives
    // 91 + round(7.28) = 98.
    QCOMPARE(e.view().Zoom(), 91.0);
    e.Wheel(-120);
    QCOMPARE(e.view().Zoom(), 98.0);
    QVERIFY(e.errors.isEmpty());
  }

  void partsOfANotchAddUp() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    // Three parts of 40 make the 120 of one notch, so the zoom changes once, by 8.
    for (int i = 0; i < 3; ++i) e.Wheel(-40);
    QCOMPARE(e.view().Zoom(), 108.0);
    e.Wheel(-100);  // 100 of the next notch
    QCOMPARE(e.view().Zoom(), 108.0);
    e.Wheel(-160);  // finishes it and one more; 20 left over
    QCOMPARE(e.view().Zoom(), 126.0);  // 108 + 9 = 117, + 9
    e.Wheel(40);  // turning back first uses up what was left
    QCOMPARE(e.view().Zoom(), 126.0);
    // The 40 before it cancelled the 20 left over and put 20 the other way; with 100 more that is
    // a full notch, 126 - round(10.08) = 116.
    e.Wheel(100);
    QCOMPARE(e.view().Zoom(), 116.0);
  }

  void doubleClickEditsTextInPlace() {
    Editor e;
    const int32_t i = e.view().LayersAdd(ielkText, 40, 40, 200, 60);
    auto* t = static_cast<TIETextLayer*>(e.view().Layers(i));
    t->SetText("Old words");
    e.view().SetZoom(200);
    e.view().SetViewXY(0, 0);
    const QPoint at = e.Scr(100, 60);
    // (100, 60) lies inside the text layer, which covers x 40 to 240 and y 40 to 100.
    QTest::mouseDClick(e.port(), Qt::LeftButton, Qt::NoModifier, at);
    auto* editor = e.port()->findChild<QLineEdit*>("InPlaceTextEditor");
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QString("Old words"));
    // Sized for the zoom once: the layer's pixel height times two.
    QCOMPARE(editor->font().pixelSize(), IERound(t->Font()->Size * 2 * 96.0 / 72.0));
    // The presses that make up the double click must not have dragged the layer.
    QCOMPARE(t->PosXD(), 40.0);
    editor->setText("New words");
    e.Click(e.Scr(280, 190));  // a press elsewhere applies the text
    QVERIFY(!editor->isVisible());
    QCOMPARE(QString::fromStdString(t->Text()), QString("New words"));
  }

  void paintShowsTheBackBuffer() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    e.AddShape(200, 120, 50, 50, clBlue);
    const QImage img = e.Grab();
    // The picture has one pixel for each viewport pixel; the checks below rely on it when they use
    // Scr points as image coordinates.
    QCOMPARE(img.size(), e.port()->size());
    QCOMPARE(img.pixel(e.Scr(90, 80)), qRgb(255, 0, 0));
    QCOMPARE(img.pixel(e.Scr(225, 145)), qRgb(0, 0, 255));
    QCOMPARE(img.pixel(e.Scr(20, 150)), qRgb(255, 255, 255));
    const TIEBitmap& bb = e.view().BackBuffer();
    QCOMPARE(bb.Width(), img.width());
    QCOMPARE(bb.Height(), img.height());
    // Compares a grid of every 7th row and 5th column, so a shifted or stale copy of the back
    // buffer shows up anywhere in the picture.
    for (int y = 0; y < img.height(); y += 7)
      for (int x = 0; x < img.width(); x += 5)
        QCOMPARE(img.pixel(x, y) & 0xFFFFFF, Rgb(bb.GetPixelRGB(x, y)) & 0xFFFFFF);

    // A change of the document reaches the screen on the next paint.
    static_cast<TIEShapeLayer*>(e.view().Layers(1))->SetFillColor(clLime);
    e.view().Update();
    QCOMPARE(e.Grab().pixel(e.Scr(90, 80)), qRgb(0, 255, 0));
  }

  void scrollBarsAppearWhenZoomedAndScroll() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    QVERIFY(!e.w.horizontalScrollBar()->isVisible());
    QVERIFY(!e.w.verticalScrollBar()->isVisible());
    e.view().SetZoom(400);
    QVERIFY(e.w.horizontalScrollBar()->isVisible());
    QVERIFY(e.w.verticalScrollBar()->isVisible());
    // The view works in the viewport that the bars left.
    QCOMPARE(e.view().ClientWidth(), e.port()->width());
    QCOMPARE(e.view().ClientHeight(), e.port()->height());

    QScrollBar* h = e.w.horizontalScrollBar();
    h->setValue(h->minimum());
    QCOMPARE(e.view().ViewX(), 0);
    const QPoint mid(e.port()->width() / 2, e.port()->height() / 2);
    // The document x under the middle of the viewport, taken at the left end of the range to
    // compare with the right end.
    const double left = e.view().XScr2Bmp(mid.x());
    h->setValue(h->maximum());
    int32_t mx, my;
    e.view().GetMaxViewXY(mx, my);
    QVERIFY(mx > 0);
    QVERIFY(std::abs(e.view().ViewX() - mx) <= 1);
    // At 400 % the document is 1200 wide, so about 800 screen pixels can be scrolled, some 200
    // document pixels; 100 is a cautious lower bound.
    QVERIFY(e.view().XScr2Bmp(mid.x()) > left + 100);

    QScrollBar* v = e.w.verticalScrollBar();
    v->setValue((v->minimum() + v->maximum()) / 2);
    QVERIFY(e.view().ViewY() > 0);
    QVERIFY(e.view().ViewY() < my);

    // Scrolling by program moves the bar.
    e.view().SetViewX(0);
    QCOMPARE(h->value(), h->minimum());
    // What is painted follows the scroll position.
    e.view().SetViewXY(0, 0);
    QCOMPARE(e.Grab().pixel(e.Scr(50, 50)), qRgb(255, 0, 0));
    QCOMPARE(e.Scr(50, 50), QPoint(200, 200));

    e.view().SetZoom(100);
    QVERIFY(!h->isVisible());
    QVERIFY(!v->isVisible());
    // At 100 % the document fits again, so no scroll offset may remain.
    QCOMPARE(e.view().ViewX(), 0);
  }

  void paintErrorsAreReportedOnceAndNeverEscape() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    e.view().fOnDrawBackBuffer = [](TZuzirIzView*) { throw EIEException("Broken picture"); };
    e.view().Update();
    const QImage failed = e.Grab();
    QCOMPARE(e.errors.size(), 1);
    // After a failed paint the viewport shows the plain window colour instead of a half-drawn
    // picture.
    QCOMPARE(failed.pixel(e.Scr(90, 80)) & 0xFFFFFF,
             e.w.palette().window().color().rgb() & 0xFFFFFF);
    e.Grab();  // failing again: no second report
    QCOMPARE(e.errors.size(), 1);

    e.view().fOnDrawBackBuffer = nullptr;
    // No Update is called here: a paint after a failed one draws the back buffer again by itself,
    // and success brings no report.
    QCOMPARE(e.Grab().pixel(e.Scr(90, 80)), qRgb(255, 0, 0));
    QCOMPARE(e.errors.size(), 1);

    // A damaged layer fails the paint afresh.
    static_cast<TIEShapeLayer*>(e.view().Layers(1))->SetShape(static_cast<TIEShape>(200));
    e.view().Update();
    e.Grab();
    // The good paint in between ended the first failure, so this one counts as new and is
    // reported.
    QCOMPARE(e.errors.size(), 2);
  }

  // Qt does not support exceptions thrown through its event dispatch, so the widget has to catch
  // what a listener throws and pass the message to fOnError. Checked for a mouse event and for a
  // key event.
  void eventErrorsNeverEscape() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    e.view().fOnLayerNotify = [](TIELayerStack*, int32_t, TIELayerEvent) {
      throw EIEException("Listener failed");
    };
    e.Click(e.Scr(90, 80));
    // Only asks for at least one error, since a single click may notify the listener more than
    // once.
    QVERIFY(!e.errors.isEmpty());
    QCOMPARE(e.errors.front(), QString("Listener failed"));
    e.view().fOnLayerNotify = nullptr;
    e.view().fOnKeyDown = [](TZuzirIzView*, int32_t&, TShiftState) { throw EIEException("Key failed"); };
    QTest::keyClick(&e.w, Qt::Key_Delete);
    QCOMPARE(e.errors.back(), QString("Key failed"));
  }

  void copyAndPasteGoThroughTheSystemClipboard() {
    Editor e;
    TIEShapeLayer* s = e.AddShape(40, 40, 80, 60, clRed);
    s->SetName("Box");
    e.Click(e.Scr(60, 60));
    QCOMPARE(e.view().LayersCurrent(), 1);
    // Emptied first, so that whatever is found below was put there by Ctrl+C.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&e.w, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasFormat(kLayersClipboardFormat));
    QVERIFY(data->hasFormat("image/png"));
    QVERIFY(data->hasImage());
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    // The picture covers just the layer, 80 x 60, not the whole document.
    QCOMPARE(picture.size(), QSize(80, 60));
    QCOMPARE(picture.pixel(40, 30) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);

    QTest::keyClick(&e.w, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.view().LayersCount(), 3);
    const TIELayer* p = e.view().Layers(2);
    // The clipboard also holds a picture, but the paste must prefer the layer format: a shape
    // comes back, with its name, fill and place, not an image layer.
    QCOMPARE(p->Kind(), ielkShape);
    QCOMPARE(QString::fromStdString(p->Name()), QString("Box"));
    QCOMPARE(p->FillColor(), TColor(clRed));
    QVERIFY(p->LayerRect() == s->LayerRect());
    QCOMPARE(e.view().LayersCurrent(), 2);
  }

  // With only a picture on the clipboard the paste makes an image layer of the picture's own size.
  // With only text it adds no layer and reports no error.
  void pictureOfAnotherProgramPastesAsAnImageLayer() {
    Editor e;
    QImage img(30, 20, QImage::Format_ARGB32);
    img.fill(qRgb(0, 0, 255));
    QGuiApplication::clipboard()->setImage(img);
    QTest::keyClick(&e.w, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.view().LayersCount(), 2);
    auto* l = dynamic_cast<TIEImageLayer*>(e.view().Layers(1));
    QVERIFY(l);
    QCOMPARE(l->Picture().Width(), 30);
    QCOMPARE(l->Picture().Height(), 20);
    QCOMPARE(Rgb(l->Picture().GetPixelRGB(15, 10)), qRgb(0, 0, 255));

    // Nothing usable: nothing pasted.
    QGuiApplication::clipboard()->setText("words");
    QTest::keyClick(&e.w, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.view().LayersCount(), 2);
    QVERIFY(e.errors.isEmpty());
  }

  void fiveHundredWheelStepsEitherWay() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    double last = e.view().Zoom();
    for (int i = 0; i < 500; ++i) {
      e.Wheel(-120);
      QVERIFY(std::isfinite(e.view().Zoom()));
      // Not strictly greater: 500 steps of 8 % would lead to about 5e18, so the later ones meet
      // the limit and leave the zoom as it is.
      QVERIFY(e.view().Zoom() >= last);
      last = e.view().Zoom();
      if (i % 50 == 0) e.Grab();
    }
    // Up to where the zoomed document still fits the layout's coordinates.
    QVERIFY(last > 1e6);
    // The zoomed width of the 300 pixel document has to stay within 2^28, which allows a zoom of
    // about 8.9e7.
    QVERIFY(last * 300 / 100 <= double(1 << 28));
    e.Grab();
    QVERIFY2(e.errors.isEmpty(), qPrintable(e.errors.join("; ")));
    // The red layer still shows where it is scrolled into view.
    for (double z : {last, 3000.0}) {
      e.view().SetZoom(z);
      const QPoint mid(e.port()->width() / 2, e.port()->height() / 2);
      // Puts document point (90, 80), the middle of the red layer, under the middle of the
      // viewport. At 3000 % its x is 90 * 30 = 2700, less half the viewport width.
      e.view().SetViewXY(Trunc(90 * z / 100) - mid.x(), Trunc(80 * z / 100) - mid.y());
      QVERIFY(std::abs(e.view().XScr2Bmp(mid.x()) - 90) <= 1);
      QVERIFY(std::abs(e.view().YScr2Bmp(mid.y()) - 80) <= 1);
      QCOMPARE(e.Grab().pixel(mid), qRgb(255, 0, 0));
    }
    const qsizetype reported = e.errors.size();

    // Back at 100 % everything draws again.
    e.view().SetZoom(100);
    QCOMPARE(e.Grab().pixel(e.Scr(90, 80)), qRgb(255, 0, 0));
    last = 100;
    for (int i = 0; i < 500; ++i) {
      e.Wheel(120);
      QVERIFY(e.view().Zoom() > 0);
      QVERIFY(e.view().Zoom() <= last);
      last = e.view().Zoom();
      if (i % 50 == 0) e.Grab();
    }
    // The zoom stops at 1 %, where further notches change nothing.
    QCOMPARE(last, 1.0);
    e.Grab();
    QCOMPARE(e.errors.size(), reported);
    // Not stuck at the bottom.
    e.Wheel(-120);
    // 8 % of 1 rounds to 0, so a notch must change the zoom by at least 1 or it could never leave
    // the bottom.
    QCOMPARE(e.view().Zoom(), 2.0);
  }

  // The box of the selected layer, dotted and inverting, where its left edge
  // crosses the view: at 100 % the whole box is inside the view; zoomed in
  // the edge runs past the view on both ends. The view starts at a document
  // pixel: at 1000 % pixel 20, which puts the edge at 200; at the deepest
  // zoom pixel 40, the edge at the view's left side.
  void layerBoxEdgeShowsAtEveryZoom() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    QCOMPARE(e.view().LayersCurrent(), 1);
    const struct {
      double zoom;
      int32_t viewX, viewY;
    } cases[] = {{100, 0, 0}, {1000, 200, 650}, {8e7, 32000000 + 100, 64000000 + 100}};
    for (const auto& c : cases) {
      e.view().SetZoom(c.zoom);
      // A zoom that is too large is ignored, so check that it was taken: 8e7 makes the document
      // 2.4e8 wide, still below 2^28.
      QCOMPARE(e.view().Zoom(), c.zoom);
      // At 8e7 a document pixel is 800000 screen pixels wide. 32000100 falls 100 into pixel 40,
      // and as the view starts at a whole pixel, the edge comes out at x 0 rather than -100.
      e.view().SetViewXY(c.viewX, c.viewY);
      const TRect box = e.view().Layers(1)->ClientAreaBox();
      const int x = box.Left;
      // Columns up to x + 3 are read below, so they must lie inside the picture.
      QVERIFY2(x >= 0 && x < e.port()->width() - 4, qPrintable(QString("zoom %1: x %2").arg(c.zoom).arg(x)));
      // Rows clear of the corner grips and of the side grip.
      const int y0 = std::max(0, box.Top + 7), y1 = std::min(e.port()->height(), box.Bottom - 7);
      const int grip = e.view().GripCenter(1, ieLeftSide).Y;
      QVERIFY(y1 - y0 > 40);
      const QImage img = e.Grab();
      // The share of inverted rows must lie between 30 and 70 %: of 53 rows, 16 to 37 pass. A
      // solid line or a missing one fails.
      int inverted = 0, stray = 0, rows = 0;
      for (int y = y0; y < y1; ++y) {
        // Skips the 13 rows around the side grip, whose own drawing would be counted as edge.
        if (std::abs(y - grip) <= 6) continue;
        ++rows;
        // Column x + 2 is plain fill beside the edge and serves as the reference. Column x + 3
        // must equal it, or the line is drawn too wide or in the wrong place.
        const QRgb inside = img.pixel(x + 2, y);
        if (img.pixel(x, y) != inside) ++inverted;
        if (img.pixel(x + 3, y) != inside) ++stray;
      }
      // Dotted: about every other pixel of the edge is inverted.
      QVERIFY2(inverted * 10 > rows * 3 && inverted * 10 < rows * 7,
               qPrintable(QString("zoom %1: %2 of %3").arg(c.zoom).arg(inverted).arg(rows)));
      QCOMPARE(stray, 0);
    }
    QVERIFY(e.errors.isEmpty());
  }

  // At 1e9 the document would be 3e9 pixels wide, past the 2^28 limit and past int32_t too, so
  // SetZoom has to refuse the value before it is turned into a coordinate. The old zoom of 400
  // stays and painting goes on as before.
  void zoomThatWouldOverflowTheLayoutIsIgnored() {
    Editor e;
    e.AddShape(40, 40, 100, 80, clRed);
    e.view().SetZoom(400);
    for (double z : {1e9, 1e12, 1e300}) {
      e.view().SetZoom(z);
      QCOMPARE(e.view().Zoom(), 400.0);
    }
    e.view().SetViewXY(0, 0);
    QCOMPARE(e.Grab().pixel(e.Scr(50, 50)), qRgb(255, 0, 0));
    QVERIFY(e.errors.isEmpty());
  }
};

QTEST_MAIN(ViewWidgetTest)
#include "view_widget_test.moc"
