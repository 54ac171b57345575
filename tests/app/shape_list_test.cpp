// The owner-drawn shape list: rows drawn by the delegate, on its own and in
// the window's shape tab.
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include "app/shape_list_delegate.h"
#include "app/unit1.h"
#include "document/colors.h"
#include "layers/shape_catalogue.h"

using namespace zz;

namespace {

QRgb RgbOf(TColor c) {
  const TRGB v = TColor2TRGB(c);
  return qRgb(v.r, v.g, v.b);
}

// A row of 200 x 20 painted through the delegate's paint, as a list view does.
QImage PaintRow(const TShapeListDelegate& d, int row, QStyle::State state, QPalette palette = QPalette()) {
  QStandardItemModel model(kShapeCount, 1);
  for (int i = 0; i < kShapeCount; ++i)
    model.setData(model.index(i, 0), QString::fromStdString(ShapeDisplayName(static_cast<TIEShape>(i))));
  QImage img(200, 20, QImage::Format_RGB32);
  img.fill(Qt::magenta);  // the row must clear this
  QPainter p(&img);
  QStyleOptionViewItem opt;
  opt.rect = QRect(0, 0, 200, 20);
  opt.state = state;
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  opt.palette = palette;
  d.paint(&p, opt, model.index(row, 0));
  return img;
}

// Columns [x0, x1) holding a pixel other than Background.
bool InkIn(const QImage& img, int x0, int x1, QRgb background) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = x0; x < x1; ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) return true;
  return false;
}

// Darkest pixel of columns [x0, x1): the ink of the name.
QRgb DarkestIn(const QImage& img, int x0, int x1) {
  QRgb best = qRgb(255, 255, 255);
  for (int y = 0; y < img.height(); ++y)
    for (int x = x0; x < x1; ++x)
      if (qGray(img.pixel(x, y)) < qGray(best)) best = img.pixel(x, y);
  return best;
}

}  // namespace

class ShapeListTest : public QObject {
  Q_OBJECT
 private slots:
  // Square side min(200 - 6, 20 - 6) = 14 from x 3, centred from y 3; the
  // name starts at the row's left + 14 + 8 = 22.
  void rowShowsThePreviewThenTheName() {
    TColor colour = clRed;
    TShapeListDelegate d([&] { return colour; });
    const QStyle::State on = QStyle::State_Enabled;
    struct Case {
      TColor colour;
      QRgb want;
    } cases[] = {{clRed, qRgb(255, 0, 0)}, {clBlue, qRgb(0, 0, 255)}, {0x00FFFF, qRgb(255, 255, 0)}};
    for (const Case& c : cases) {
      colour = c.colour;
      const QImage img = PaintRow(d, iesRectangle, on);
      QCOMPARE(img.pixel(10, 10), c.want);
      QCOMPARE(img.pixel(4, 4), c.want);
      QCOMPARE(img.pixel(1, 10), qRgb(255, 255, 255));  // cleared left of the square
      QCOMPARE(img.pixel(10, 1), qRgb(255, 255, 255));
      QVERIFY(!InkIn(img, 18, 22, qRgb(255, 255, 255)));
      QVERIFY(InkIn(img, 22, 90, qRgb(255, 255, 255)));
      QVERIFY(!InkIn(img, 150, 200, qRgb(255, 255, 255)));  // "Rectangle" is short
      QVERIFY(qGray(DarkestIn(img, 22, 90)) < 80);              // black text
    }
  }

  void shapeOfTheRowIsDrawn() {
    TShapeListDelegate d([] { return TColor(clRed); });
    const QImage ellipse = PaintRow(d, iesEllipse, QStyle::State_Enabled);
    const QImage rect = PaintRow(d, iesRectangle, QStyle::State_Enabled);
    QCOMPARE(ellipse.pixel(10, 10), qRgb(255, 0, 0));
    QCOMPARE(ellipse.pixel(3, 3), qRgb(255, 255, 255));  // the ellipse leaves the corner
    QCOMPARE(rect.pixel(3, 3), qRgb(255, 0, 0));
  }

  void disabledRowIsGrey() {
    TShapeListDelegate d([] { return TColor(clRed); });
    const QImage img = PaintRow(d, iesRectangle, QStyle::State_None);
    const QRgb grey = RgbOf(clGrayText);
    QCOMPARE(img.pixel(10, 10), grey);
    QVERIFY(InkIn(img, 22, 90, qRgb(255, 255, 255)));
    QVERIFY(qGray(DarkestIn(img, 22, 90)) >= qGray(grey) - 8);  // no black ink
  }

  void selectedRowUsesTheHighlight() {
    TShapeListDelegate d([] { return TColor(clRed); });
    const QImage img = PaintRow(d, iesRectangle, QStyle::State_Enabled | QStyle::State_Selected);
    QCOMPARE(img.pixel(1, 10), qRgb(0, 0, 128));
    QCOMPARE(img.pixel(10, 10), qRgb(255, 0, 0));
    QVERIFY(InkIn(img, 22, 90, qRgb(0, 0, 128)));
  }

  void rowsAreTwentyPixelsHigh() {
    TShapeListDelegate d([] { return TColor(clRed); });
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), "Ellipse");
    QCOMPARE(d.sizeHint(QStyleOptionViewItem(), model.index(0, 0)).height(), 20);
  }

  // In the window the preview colour is the shape layer's fill, else the
  // colour chosen as shape border.
  void windowListFollowsTheCurrentLayer() {
    TForm1 f;
    f.fShowError = [](const QString&) {};
    f.show();
    auto* d = qobject_cast<TShapeListDelegate*>(f.PropertyTabs().Shape1->itemDelegate());
    QVERIFY(d);
    QCOMPARE(f.PropertyTabs().Shape1->count(), kShapeCount);
    f.PropertyTabs().ShapeLayerBorderColor1->SetSelected(clBlue);
    QCOMPARE(PaintRow(*d, iesRectangle, QStyle::State_Enabled).pixel(10, 10), qRgb(0, 0, 255));

    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QCOMPARE(f.View().CurrentLayer()->Kind(), ielkShape);
    const QRgb fill = RgbOf(f.View().CurrentLayer()->FillColor());
    QCOMPARE(PaintRow(*d, iesRectangle, QStyle::State_Enabled).pixel(10, 10), fill);

    // The closed box draws its current row the same way.
    f.PageControl1->setCurrentWidget(f.PropertyTabs().ShapeLayerProperties1);
    f.PropertyTabs().Shape1->setCurrentIndex(iesRectangle);
    const QImage box = f.PropertyTabs().Shape1->grab().toImage();
    bool found = false;
    for (int x = 0; x < 30 && !found; ++x)
      found = (box.pixel(x, box.height() / 2) & 0xFFFFFF) == (fill & 0xFFFFFF);
    QVERIFY(found);
  }
};

QTEST_MAIN(ShapeListTest)
#include "shape_list_test.moc"
