// The thumbnail column: items drawn from the model, clicks select.
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "layers/layer_factory.h"
#include "view/qt/thumbnail_widget.h"
#include "view/view.h"

using namespace zz;

// Fills a thumbnail column from the layers of a small view and checks clicks, the accessible names
// and states, and scrolling. Each test allocates the background, adds layers above it and then
// passes the view to the widget's model with AssignLayers, so item numbers equal layer numbers and
// the background is item 0. The view is declared ahead of the widget and is therefore destroyed
// after it.
class ThumbnailWidgetTest : public QObject {
  Q_OBJECT
 private slots:
  void clickSelectsAndReportsTheLayer() {
    TZuzirIzView view;
    view.IEBitmap()->Allocate(64, 48, TColor(0xFFFFFF), 255);
    view.LayersAdd(ielkShape, 1, 1, 20, 20);
    view.LayersAdd(ielkText, 1, 1, 40, 20);
    TZuzirIzMViewWidget w;
    w.resize(130, 400);
    w.show();
    w.Model().SetModernStyling(false, 0, 0, true, false);
    w.Model().AssignLayers(view, true, true, iemtpTop, false);
    QCOMPARE(w.Model().ImageCount(), 3);
    // The layer added last is the current one, so item 2 starts out selected and the click on item
    // 1 has a change to make.
    QCOMPARE(w.Model().SelectedImage(), 2);
    int reported = -1;
    w.fOnImageSelect = [&](int idx) { reported = idx; };
    const QRect second = w.ItemRect(1);
    QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCOMPARE(reported, 1);
    QCOMPARE(w.Model().SelectedImage(), 1);
    QCOMPARE(w.ImageAt(QPoint(5, w.ItemRect(2).center().y())), 2);
    // 200 pixels below the last item nothing is hit, which ImageAt reports as -1.
    QCOMPARE(w.ImageAt(QPoint(5, w.ItemRect(2).bottom() + 200)), -1);
  }

  void itemsAreExposedToAccessibility() {
    TZuzirIzView view;
    view.IEBitmap()->Allocate(64, 48, TColor(0xFFFFFF), 255);
    view.Layers(0)->SetName("Background");
    view.LayersAdd(ielkShape, 1, 1, 20, 20);
    view.Layers(1)->SetName("Star");
    TZuzirIzMViewWidget w;
    w.setAccessibleName("Layers");
    w.show();
    w.Model().AssignLayers(view, true, true, iemtpTop, false);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&w);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 2);
    QCOMPARE(list->child(1)->text(QAccessible::Name), QString("Star"));
    QCOMPARE(list->child(0)->text(QAccessible::Name), QString("Background"));
    QVERIFY(list->child(1)->state().selected);
    QCOMPARE(list->child(1), list->child(1));  // reused, not made anew
    QCOMPARE(list->indexOfChild(list->child(1)), 1);
  }

  void manyLayersScroll() {
    TZuzirIzView view;
    view.IEBitmap()->Allocate(64, 48, TColor(0xFFFFFF), 255);
    for (int i = 0; i < 12; ++i) view.LayersAdd(ielkShape, 1, 1, 20, 20);
    TZuzirIzMViewWidget w;
    w.resize(130, 300);
    w.show();
    w.Model().AssignLayers(view, true, true, iemtpTop, false);
    QApplication::processEvents();
    // The background and 12 shapes make 13 items, more than a height of 300 pixels can show, so
    // the bar must have a range.
    QVERIFY(w.verticalScrollBar()->maximum() > 0);
    const QImage shot = w.viewport()->grab().toImage();
    QVERIFY(!shot.isNull());
  }
};

QTEST_MAIN(ThumbnailWidgetTest)
#include "thumbnail_widget_test.moc"
