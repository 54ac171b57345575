// The window follows changes it did not command itself: keys in the view,
// thumbnail clicks, property tabs, the in-place editor; and the status bar
// fits narrow windows.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "layers/text_layer.h"
#include "tests/app/test_form.h"

using namespace zz;

namespace {

struct TestForm : TTestForm {
  TestForm() : TTestForm(kFullStatusWidth) {}
};

// Colour at the centre of item Idx's thumbnail picture.
TRGB ThumbCentre(TForm1& f, int Idx) {
  // The picture is looked up again on each call, so a QTRY_COMPARE around ThumbCentre sees a
  // picture that arrives while it waits. TRGB lists blue first: {0, 0, 255} is red.
  const TIEBitmap& p = *f.ZuzirIzMView1->Model().Image(Idx).Picture;
  return p.GetPixelRGB(p.Width() / 2, p.Height() / 2);
}

}  // namespace

// Each test builds its own TestForm, so layers, undo steps and status texts start afresh. The
// clipboard belongs to the whole process, so the paste test fills or clears it itself before it
// relies on it.
class WindowRefreshTest : public QObject {
  Q_OBJECT
  QTemporaryDir fState;

 private slots:
  // Runs once before the first test, so every form is built with the state folder already
  // redirected. The folder lasts as long as this object, which outlives the forms.
  void initTestCase() { qputenv("XDG_STATE_HOME", fState.path().toUtf8()); }

  void pasteAndCutByKeysAreUndoableAndShown() {
    TestForm f;
    // Keyboard focus takes effect only in an active window, so the key tests wait for it before
    // they set the focus.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    TZuzirIzView& v = f.View();
    QImage img(30, 20, QImage::Format_ARGB32);
    img.fill(qRgb(0, 0, 255));
    QGuiApplication::clipboard()->setImage(img);
    f.ZuzirIzView1->setFocus();
    QTest::keyClick(f.ZuzirIzView1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(v.LayersCount(), 2);
    // The status leaves out the background: LayersCount() is 2 here, but the panel says 1. With
    // the background alone, after Undo, the panel is empty.
    QCOMPARE(f.Status().StatusPanels[4]->text(), QString("Layers: 1"));
    QCOMPARE(f.Status().StatusPanels[5]->text(), QString("Layer: 1"));
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), 2);
    QVERIFY(f.Undo1->isEnabled());
    QCOMPARE(f.Undo1->toolTip(), QString("Paste Layer 0"));
    QTest::mouseClick(f.Undo1, Qt::LeftButton);
    QCOMPARE(v.LayersCount(), 1);
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), 1);
    QVERIFY(f.Status().StatusPanels[4]->text().isEmpty());

    // Cut of a layer of two, then Undo brings it back.
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    // Of layers 0, 1 and 2 the middle one is cut, so the layer above it has to move down and the
    // thumbnails have to follow.
    v.SetLayersCurrent(1);
    f.ZuzirIzView1->setFocus();
    // The cut also replaces the image on the clipboard. Undo restores the layer but leaves the
    // clipboard alone, so the later paste takes the count from 3 to 4.
    QTest::keyClick(f.ZuzirIzView1, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(v.LayersCount(), 2);
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), 2);
    QCOMPARE(f.Undo1->toolTip(), QString("Cut Layer 2"));
    QCOMPARE(f.Status().StatusPanels[4]->text(), QString("Layers: 1"));
    QTest::mouseClick(f.Undo1, Qt::LeftButton);
    QCOMPARE(v.LayersCount(), 3);
    // Pasting the cut layer is one more undo step.
    f.ZuzirIzView1->setFocus();
    QTest::keyClick(f.ZuzirIzView1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(v.LayersCount(), 4);
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), 4);
    QCOMPARE(f.Undo1->toolTip(), QString("Paste Layer 2"));
    // Nothing on the clipboard: no step is recorded.
    QGuiApplication::clipboard()->clear();
    // Counted just before the key, so the check doesn't depend on how many steps the earlier edits
    // recorded.
    const int steps = v.Proc().UndoCount();
    QTest::keyClick(f.ZuzirIzView1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(v.Proc().UndoCount(), steps);
    QCOMPARE(v.LayersCount(), 4);
    QVERIFY(f.errors.isEmpty());
  }

  void choosingAThumbnailRefreshesTheStatus() {
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    // A new layer becomes the current one, so the text layer, 2, is selected and clicking
    // thumbnail 1 is a real change.
    QCOMPARE(f.Status().StatusPanels[5]->text(), QString("Layer: 2"));
    QApplication::processEvents();
    // Asked for only after the pending events have run, so that the click lands where the list has
    // placed the item.
    const QRect item = f.ZuzirIzMView1->ItemRect(1);
    QTest::mouseClick(f.ZuzirIzMView1->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QCOMPARE(f.View().LayersCurrent(), 1);
    QCOMPARE(f.Status().StatusPanels[5]->text(), QString("Layer: 1"));
    QCOMPARE(f.Status().StatusPanels[6]->text(), QString("Layer Name: Shape Layer 2"));
    QCOMPARE(f.Status().StatusPanels[7]->text(), QString("Layer Kind: Shape"));
  }

  void aPropertyApplyRefreshesThatThumbnail() {
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QCOMPARE(ThumbCentre(f, 2), (TRGB{0, 128, 0}));
    f.PropertyTabs().ShapeLayerFillColor1->SetSelected(clRed);
    // The thumbnail may be redrawn from the event loop, so this retries while events run.
    // Thumbnail 1 must then still be green: the change belongs to the current layer only.
    QTRY_COMPARE(ThumbCentre(f, 2), (TRGB{0, 0, 255}));
    QCOMPARE(ThumbCentre(f, 1), (TRGB{0, 128, 0}));
    // A resize with the keys reaches the thumbnail too (the picture widens).
    const int before = f.ZuzirIzMView1->Model().Image(2).Picture->Height();
    f.ZuzirIzView1->setFocus();
    // Each press makes the layer wider. Its thumbnail then becomes flatter, so the height is what
    // shows that the resize arrived.
    for (int i = 0; i < 5; ++i) QTest::keyClick(f.ZuzirIzView1, Qt::Key_Right, Qt::ControlModifier);
    QTRY_VERIFY(f.ZuzirIzMView1->Model().Image(2).Picture->Height() < before);
  }

  void theInPlaceEditorTakesTheKeys() {
    TestForm f;
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    TZuzirIzView& v = f.View();
    // The cast holds because the click just above made a new text layer the current one.
    auto* t = static_cast<TIETextLayer*>(v.CurrentLayer());
    QApplication::processEvents();
    const TRect box = t->ClientAreaBox();
    const QPoint at((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    QTest::mouseDClick(f.ZuzirIzView1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // findChild gives null when there is no such editor, so the next line tests the pointer before
    // it asks for visibility.
    auto* editor = f.ZuzirIzView1->viewport()->findChild<QLineEdit*>("InPlaceTextEditor");
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(QApplication::focusWidget(), editor);
    // Typed into whatever has the keyboard, as a user types.
    QTest::keyClicks(QApplication::focusWidget(), "Hello");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The pointer is still used after Return, so the editor has to be hidden at this point, not
    // deleted.
    QVERIFY(!editor->isVisible());
    QCOMPARE(QString::fromStdString(t->Text()), QString("Hello"));
    QVERIFY(f.errors.isEmpty());
  }

  // Qt Test runs the test of the same name once for each row. The first two widths take the branch
  // with shortened texts, 2200 the one with full panel widths.
  void theStatusBarShowsEveryPanel_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1024") << 1024;
    QTest::newRow("1366") << 1366;
    QTest::newRow("2200") << 2200;
  }
  void theStatusBarShowsEveryPanel() {
    QFETCH(int, width);
    TestForm f;
    // The name is set without loading a file, so the status has to be refreshed by hand. The long
    // folder is what forces panel 0 to shorten.
    f.View().IO().Params().FileName =
        "/home/somebody/a rather long folder name/and another one below it/and one more/picture.daz";
    f.Status().Refresh();
    f.resize(width, 700);
    QApplication::processEvents();
    // Makes sure no minimum size kept the window wider, or the narrow rows would prove nothing.
    QCOMPARE(f.width(), width);
    const QRect bar = f.Status().StatusBar1->rect();
    // Starts below zero so that a first panel at 0 passes the strict comparison.
    int left = -1;
    for (int i = 0; i < 16; ++i) {
      QLabel* p = f.Status().StatusPanels[i];
      QVERIFY(p->isVisible());
      const QRect r(p->mapTo(f.Status().StatusBar1, QPoint(0, 0)), p->size());
      QVERIFY2(bar.contains(r), qPrintable(QString("panel %1 at %2..%3").arg(i).arg(r.left()).arg(r.right())));
      QVERIFY(r.left() > left);  // in order
      QVERIFY(r.width() >= 10);
      left = r.left();
      // Whole, or shortened with the whole text as tooltip.
      const QString full = f.Status().StatusPanels1->FullText(i);
      if (p->text() != full) {
        // Panel 0 holds a path and may be shortened elsewhere than at its end; the others must end
        // in the ellipsis.
        QVERIFY(p->text().endsWith(QChar(0x2026)) || i == 0);
        QCOMPARE(p->toolTip(), full);
      }
    }
    QCOMPARE(f.Status().StatusPanels1->FullText(3), QString("Zoom: 100.0%"));
    if (width > 2000) {
      QCOMPARE(f.Status().StatusPanels[0]->width(), 298);
      QCOMPARE(f.Status().StatusPanels[15]->width(), 48);
    } else {
      // Shortened texts keep their whole form as tooltip.
      QVERIFY(f.Status().StatusPanels[0]->text().contains(QChar(0x2026)));
      QCOMPARE(f.Status().StatusPanels[0]->toolTip(), QString("/home/somebody/a rather long folder name/and another one below it/and one more/"));
      QVERIFY(f.Status().StatusPanels[6]->text().startsWith("Layer"));
    }
  }
};

QTEST_MAIN(WindowRefreshTest)
#include "window_refresh_test.moc"
