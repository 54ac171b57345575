// The main window driven through its real widgets, offscreen.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "app/unit1.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"

using namespace zz;

namespace {

// Presses OK on the next message box that opens; returns its text.
QString* AcceptNextMessageBox() {
  // The string lives on the heap because the lambda fills it after this function has returned. The
  // caller reads it once the box is closed and then deletes it.
  auto* text = new QString;
  // A zero delay means the lambda runs as soon as an event loop turns, here the loop of the
  // message box itself. If no message box is visible at that moment, nothing is pressed and the
  // string stays empty.
  QTimer::singleShot(0, [text] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        *text = box->text();
        box->accept();
        return;
      }
    }
  });
  return text;
}

}  // namespace

// A window whose command errors are collected instead of shown.
struct TestForm : TForm1 {
  QStringList errors;
  // The error handler is set after the constructor of TForm1 has run, so errors are collected from
  // that point on.
  TestForm() {
    fShowError = [this](const QString& m) { errors << m; };
    resize(2100, 700);  // the status panels at their full widths
    show();
  }
};

// QTest runs each private slot as one test. Tests that need a window build their own, so no layer,
// undo step or error passes from one to the next.
class Form1Test : public QObject {
  Q_OBJECT
 private slots:
  // A fresh window already holds one layer, the 1024 x 768 background at index 0. Layer counts in
  // the tests below are therefore one more than the number of layers they add.
  void startsWithAWhiteBackground() {
    TestForm f;
    TZuzirIzView& v = f.View();
    QCOMPARE(v.LayersCount(), 1);
    QCOMPARE(v.IEBitmap()->Width(), 1024);
    QCOMPARE(v.IEBitmap()->Height(), 768);
    QCOMPARE(QString::fromStdString(v.Layers(0)->Name()), QString("Background"));
    QVERIFY(!v.Layers(0)->Selectable());
    QCOMPARE(f.PropertyTabs().Shape1->count(), 124);
    QCOMPARE(f.PropertyTabs().Shape1->currentText(), QString("Explosion"));
    QCOMPARE(f.Status().StatusPanels[2]->text(), QString("Color: RGB24-bit"));
    QCOMPARE(f.Status().StatusPanels[3]->text(), QString("Zoom: 100.0%"));
    // Panels 4 and 11 are empty rather than zero while only the background exists. They read
    // "Layers: 1" and "Undo: 1" after the first add.
    QVERIFY(f.Status().StatusPanels[4]->text().isEmpty());
    QVERIFY(f.Status().StatusPanels[5]->text().isEmpty());
    QVERIFY(f.Status().StatusPanels[10]->text().isEmpty());
    QVERIFY(f.Status().StatusPanels[11]->text().isEmpty());
    QCOMPARE(f.Status().StatusPanels[6]->text(), QString("Layer Name: Background"));
    QCOMPARE(f.Status().StatusPanels[7]->text(), QString("Layer Kind: Image"));
    // Only the first digit of 1024 is compared, so the check holds whatever separator stands after
    // it.
    QVERIFY(f.Status().StatusPanels[8]->text().startsWith("Width: 1"));
    QVERIFY(!f.Undo1->isEnabled());
    QVERIFY(!f.Redo2->isEnabled());
    QCOMPARE(f.windowTitle(), QString("ZuzirIz 7.0 Native File Type With Layers And Undo- "));
  }

  void addShapeLayersPlacesNamesAndRecordsUndo() {
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    TZuzirIzView& v = f.View();
    QCOMPARE(v.LayersCount(), 2);
    TIELayer* l = v.CurrentLayer();
    QCOMPARE(l->PosX(), 10);
    QCOMPARE(l->PosY(), 10);
    QCOMPARE(l->Width(), 100);
    // The background counts in the number: the first added layer sits at index 1 and is called 2.
    QCOMPARE(QString::fromStdString(l->Name()), QString("Shape Layer 2"));
    QCOMPARE(static_cast<int>(static_cast<TIEShapeLayer*>(l)->Shape()), 37);
    QCOMPARE(l->FillColor(), TColor(clGreen));
    // The number in the caption starts at 0 for the first add and is 1 for the second, while panel
    // 11 counts the same steps from 1.
    QCOMPARE(f.Undo1->toolTip(), QString("Add Shape Layer 0"));
    QVERIFY(f.Undo1->isEnabled());
    // The count in this panel leaves the background out, so two layers in the view show as 1.
    QCOMPARE(f.Status().StatusPanels[4]->text(), QString("Layers: 1"));
    QCOMPARE(f.Status().StatusPanels[11]->text(), QString("Undo: 1"));
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    // The second layer is placed from the first, which is 100 wide at 10, 10. By integer division
    // 100 / 3 is 33, and 33 + 10 + 10 gives 53 across. Down it is 10 + 100 + 10 = 120.
    QCOMPARE(v.CurrentLayer()->PosX(), 53);
    QCOMPARE(v.CurrentLayer()->PosY(), 120);
    QCOMPARE(QString::fromStdString(v.CurrentLayer()->Name()), QString("Shape Layer 3"));
    QCOMPARE(f.Undo1->toolTip(), QString("Add Shape Layer 1"));
    // The list shows the background too, hence three images for two added layers. The selected
    // image is counted from 0, so 2 is the layer just added.
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), 3);
    QCOMPARE(f.ZuzirIzMView1->Model().SelectedImage(), 2);
    // Undo goes back to one shape layer.
    QTest::mouseClick(f.Undo1, Qt::LeftButton);
    QCOMPARE(v.LayersCount(), 2);
    // The tooltip names the step that the next click would undo, so after one undo it is back at
    // the first add.
    QCOMPARE(f.Undo1->toolTip(), QString("Add Shape Layer 0"));
    QVERIFY(f.Redo1->isEnabled());
    QTest::mouseClick(f.Redo1, Qt::LeftButton);
    QCOMPARE(v.LayersCount(), 3);
  }

  void addLineTextAndPolylineFollowTheirRules() {
    TestForm f;
    QTest::mouseClick(f.AddLineLayer1, Qt::LeftButton);
    TZuzirIzView& v = f.View();
    QCOMPARE(QString::fromStdString(v.CurrentLayer()->Name()), QString("Line Layer 2"));
    QCOMPARE(v.CurrentLayer()->BorderWidth(), 5);
    // The next layer goes a third of the line's width right and below it.
    const TIELayer* line = v.Layers(1);
    // The shift to the right is only a third of the width, but the shift down is the full height
    // plus 10, so the next layer starts below the line's lower edge.
    const int expectX = line->Width() / 3 + line->PosX() + 10, expectY = line->PosY() + line->Height() + 10;
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    QCOMPARE(v.CurrentLayer()->PosX(), expectX);
    QCOMPARE(v.CurrentLayer()->PosY(), expectY);
    // The text layer at index 2 is numbered 2, while the polyline added after it, at index 3, is
    // numbered 4. The kinds do not share one numbering rule.
    QCOMPARE(QString::fromStdString(v.CurrentLayer()->Name()), QString("Text Layer 2"));
    // The index has to be set before the click, because the new polyline takes its outline from
    // the tab at that moment.
    f.PropertyTabs().PolyLineShape1->setCurrentIndex(36);  // the empty item: an explosion
    QTest::mouseClick(f.AddPolyLineLayer1, Qt::LeftButton);
    // The cast is unchecked. It holds because adding a layer also makes it the current one.
    auto* p = static_cast<TIEPolylineLayer*>(v.CurrentLayer());
    QVERIFY(p->PointCount() > 10);
    QVERIFY(p->PolylineClosed());
    QCOMPARE(QString::fromStdString(p->Name()), QString("Polyline Layer 4"));
  }

  void addedLayersShowInTheView() {
    TestForm f;
    f.resize(1300, 700);
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddLineLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    // The resize and the repaints are still queued here. They have to be handled before the
    // layer's box is read and the picture taken, or the two might not match.
    QApplication::processEvents();
    const TRect box = f.View().Layers(1)->ClientAreaBox();
    const QImage shot = f.ZuzirIzView1->viewport()->grab().toImage();
    // Setting ZZ_SHOT to a file name keeps the grabbed picture for a look at it. Without the
    // variable nothing is written.
    if (qEnvironmentVariableIsSet("ZZ_SHOT")) shot.save(qEnvironmentVariable("ZZ_SHOT"));
    // The shape's fill (green from the shape tab) at its centre, the border black.
    const QColor centre = shot.pixelColor((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    QCOMPARE(centre, QColor(0, 128, 0));
    QVERIFY(f.errors.isEmpty());
  }

  void backgroundCannotBeRemoved() {
    TestForm f;
    // This must come before the click. The click does not return until the box is closed, so
    // nothing placed after it could press OK.
    QString* text = AcceptNextMessageBox();
    QTest::mouseClick(f.RemoveLayer1, Qt::LeftButton);
    QCOMPARE(*text, QString("The background layer can not be removed.  Only foreground layers can be removed."));
    delete text;
    QCOMPARE(f.View().LayersCount(), 1);
  }

  void removeAndRemoveAll() {
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    // Index 1 is the lower of the two shapes. Without this line the removal would hit the one
    // added last, which is current.
    f.View().SetLayersCurrent(1);
    QTest::mouseClick(f.RemoveLayer1, Qt::LeftButton);
    QCOMPARE(f.View().LayersCount(), 2);
    QCOMPARE(f.Undo1->toolTip(), QString("Remove Layer 2"));
    QTest::mouseClick(f.RemoveAllLayers1, Qt::LeftButton);
    QCOMPARE(f.View().LayersCount(), 1);
    // Removing all layers empties both histories, so unlike the single removal above it leaves no
    // step to undo.
    QVERIFY(!f.Undo1->isEnabled());
    QVERIFY(!f.Redo1->isEnabled());
  }

  void propertyTabsFillAndApply() {
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    TIELayer* shape = f.View().CurrentLayer();
    // Choosing a colour in the box acts on the current layer at once; there is no separate apply
    // step.
    f.PropertyTabs().ShapeLayerFillColor1->SetSelected(clBlue);
    QCOMPARE(shape->FillColor(), TColor(clBlue));
    // The line tab does not act on a shape layer.
    f.PropertyTabs().LineLayerFillColor1->SetSelected(clRed);
    QCOMPARE(shape->FillColor(), TColor(clBlue));
    // Setting the text of the inner edit takes the same path as typing a number.
    f.PropertyTabs().ShapeBorderWidth->Edit()->setText("4");
    QCOMPARE(shape->BorderWidth(), 4);
    // With the background current the image tab gives it a border.
    f.View().SetLayersCurrent(0);
    // The notice that layer 0 was selected is sent by hand, so the test does not depend on
    // SetLayersCurrent to deliver it. The notice makes the image tab the visible page.
    f.LayerCommands().ZuzirIzView1LayerNotify(0, ielSelected);
    QCOMPARE(f.PageControl1->currentWidget(), f.PropertyTabs().ImageLayerProperties1);
    f.PropertyTabs().ImageLayerBorderColorBox1->SetSelected(clBlack);
    QCOMPARE(f.View().Layers(0)->BorderColor(), TColor(clBlack));
  }

  void everyPropertyControlFillsFromAndAppliesToItsLayer() {
    // Each control of the five tabs and the property it stands for; a and b
    // are two values the property can take (for the font list: item indexes).
    using TLayerGet = std::function<int64_t(const TIELayer&)>;
    using TLayerSet = std::function<void(TIELayer&, int64_t)>;
    using TTabGet = std::function<int64_t(TPropertyTabs&)>;
    using TTabSet = std::function<void(TPropertyTabs&, int64_t)>;
    // One row ties a layer property to its control. get and set work on the layer directly, shown
    // and edit go through the tab, and add is the button that makes a layer of the right kind.
    // Colours, widths and flags all travel as int64_t, so one loop can handle every row.
    struct TRow {
      const char* name;
      QPushButton* TForm1::*add;
      TLayerGet get;
      TLayerSet set;
      TTabGet shown;
      TTabSet edit;
      int64_t a, b;
    };
    const TLayerGet border = [](const TIELayer& l) { return l.BorderColor(); };
    const TLayerSet setBorder = [](TIELayer& l, int64_t v) { l.SetBorderColor(TColor(v)); };
    const TLayerGet fill = [](const TIELayer& l) { return l.FillColor(); };
    const TLayerSet setFill = [](TIELayer& l, int64_t v) { l.SetFillColor(TColor(v)); };
    const TLayerGet fill2 = [](const TIELayer& l) { return l.FillColor2(); };
    const TLayerSet setFill2 = [](TIELayer& l, int64_t v) { l.SetFillColor2(TColor(v)); };
    const TLayerGet width = [](const TIELayer& l) { return l.BorderWidth(); };
    const TLayerSet setWidth = [](TIELayer& l, int64_t v) { l.SetBorderWidth(int32_t(v)); };
    // The cast is unchecked, so this may be used only in rows whose button adds a text layer.
    auto text = [](TIELayer& l) -> TIETextLayer& { return static_cast<TIETextLayer&>(l); };
    // The box is given as a pointer to member because no form exists while the table is built.
    // Each row is later applied to the tabs of its own new form.
    auto color = [](TColorBox* TPropertyTabs::*box) {
      return std::pair<TTabGet, TTabSet>{[box](TPropertyTabs& t) { return int64_t((t.*box)->Selected()); },
                                         [box](TPropertyTabs& t, int64_t v) { (t.*box)->SetSelected(TColor(v)); }};
    };
    // The value is read from Position but written as text into the edit, so a row also covers the
    // step from typed text to number.
    auto number = [](TUpDownEdit* TPropertyTabs::*edit) {
      return std::pair<TTabGet, TTabSet>{
          [edit](TPropertyTabs& t) { return int64_t((t.*edit)->Position()); },
          [edit](TPropertyTabs& t, int64_t v) { (t.*edit)->Edit()->setText(QString::number(v)); }};
    };
    // The pair holds the reader first and the writer second; they become shown and edit of the
    // row.
    auto row = [](const char* name, QPushButton* TForm1::*add, TLayerGet get, TLayerSet set,
                  std::pair<TTabGet, TTabSet> control, int64_t a, int64_t b) {
      return TRow{name, add, std::move(get), std::move(set), control.first, control.second, a, b};
    };
    using P = TPropertyTabs;
    // The value a is put on the layer and must appear in the control, then b is put in the control
    // and must reach the layer. The two have to differ in each row, or the second half would pass
    // without any change.
    const std::vector<TRow> rows = {
        row("image border", &TForm1::AddImageLayer1, border, setBorder, color(&P::ImageLayerBorderColorBox1), clRed, clBlue),
        row("image width", &TForm1::AddImageLayer1, width, setWidth, number(&P::ImageLayerBorderWidth), 7, 3),
        row("text border", &TForm1::AddTextLayers1, border, setBorder, color(&P::TextLayerBorderColor1), clRed, clBlue),
        row("text fill", &TForm1::AddTextLayers1, fill, setFill, color(&P::TextLayerFillColor1), clRed, clBlue),
        row("text gradient", &TForm1::AddTextLayers1, fill2, setFill2, color(&P::TextLayerGradientColor1), clRed, clBlue),
        row("text width", &TForm1::AddTextLayers1, width, setWidth, number(&P::TextBorderWidth), 7, 3),
        row("text size", &TForm1::AddTextLayers1, [](const TIELayer& l) { return int64_t(l.Font()->Size); },
            [&](TIELayer& l, int64_t v) {
              // The font is changed on a copy and handed back through SetFont, so the layer takes
              // part in the change instead of being altered behind its back.
              TIEFont f = *l.Font();
              f.Size = int32_t(v);
              text(l).SetFont(f);
            },
            number(&P::TextFontSize), 30, 50),
        row("text color", &TForm1::AddTextLayers1, [](const TIELayer& l) { return int64_t(l.Font()->Color); },
            [&](TIELayer& l, int64_t v) {
              TIEFont f = *l.Font();
              f.Color = TColor(v);
              text(l).SetFont(f);
            },
            color(&P::TextLayerFontColor1), clRed, clBlue),
        row("text auto size", &TForm1::AddTextLayers1,
            [](const TIELayer& l) { return int64_t(static_cast<const TIETextLayer&>(l).AutoSize()); },
            [&](TIELayer& l, int64_t v) { text(l).SetAutoSize(v != 0); },
            {[](P& t) { return int64_t(t.TextLayerAutoSize1->isChecked()); },
             [](P& t, int64_t v) { t.TextLayerAutoSize1->setChecked(v != 0); }},
            0, 1),
        row("shape border", &TForm1::AddShapeLayer1, border, setBorder, color(&P::ShapeLayerBorderColor1), clRed, clBlue),
        row("shape fill", &TForm1::AddShapeLayer1, fill, setFill, color(&P::ShapeLayerFillColor1), clRed, clBlue),
        row("shape gradient", &TForm1::AddShapeLayer1, fill2, setFill2, color(&P::ShapeLayerGradientColor1), clRed, clBlue),
        row("shape width", &TForm1::AddShapeLayer1, width, setWidth, number(&P::ShapeBorderWidth), 7, 3),
        row("polyline border", &TForm1::AddPolyLineLayer1, border, setBorder, color(&P::PolyLineLayerBorderColor1), clRed, clBlue),
        row("polyline fill", &TForm1::AddPolyLineLayer1, fill, setFill, color(&P::PolyLineLayerFillColor1), clRed, clBlue),
        row("polyline gradient", &TForm1::AddPolyLineLayer1, fill2, setFill2, color(&P::PolyLineLayerGradientColor1), clRed, clBlue),
        row("polyline width", &TForm1::AddPolyLineLayer1, width, setWidth, number(&P::PolyLineBorderWidth), 7, 3),
        row("line border", &TForm1::AddLineLayer1, border, setBorder, color(&P::LineLayerBorderColor1), clRed, clBlue),
        row("line fill", &TForm1::AddLineLayer1, fill, setFill, color(&P::LineLayerFillColor1), clRed, clBlue),
        row("line gradient", &TForm1::AddLineLayer1, fill2, setFill2, color(&P::LineLayerGradientFillColor1), clRed, clBlue),
        row("line width", &TForm1::AddLineLayer1, width, setWidth, number(&P::LineBorderWidth), 7, 3),
    };
    // Each row gets a new window, so neither errors nor tab values carry over. A failing check
    // leaves the whole test, and the row name in the message tells which control it was.
    for (const TRow& r : rows) {
      TestForm f;
      // Returning false declines the picture choice, so the image rows do not stop at a real
      // dialog.
      f.View().fOpenPictureDialog = [](std::string&) { return false; };
      QTest::mouseClick(f.*r.add, Qt::LeftButton);
      const int i = f.View().LayersCurrent();
      // The reference is kept through both halves. Switching the current layer below does not
      // remove the layer it refers to.
      TIELayer& l = *f.View().CurrentLayer();
      // Fill: choosing the layer shows its value.
      r.set(l, r.a);
      // Going to the background and back makes this a real change of selection, which is what has
      // to refill the tab after the layer was changed directly.
      f.View().SetLayersCurrent(0);
      f.View().SetLayersCurrent(i);
      f.LayerCommands().ZuzirIzView1LayerNotify(i, ielSelected);
      // In the "image width" row the layer was given 7, so the field must now show 7. Typing 3
      // into it must then make the layer's border width 3.
      QVERIFY2(r.shown(f.PropertyTabs()) == r.a, r.name);
      // Apply: editing the control changes the layer.
      r.edit(f.PropertyTabs(), r.b);
      QVERIFY2(r.get(l) == r.b, r.name);
      QVERIFY2(f.errors.isEmpty(), r.name);
    }
  }

  void theFontListShowsAndGivesTheTextLayersFont() {
    TestForm f;
    QComboBox* fonts = f.PropertyTabs().TextLayerTextFont1;
    // Two entries are needed: item 1 is given to the layer to see the list follow, and item 0 is
    // then chosen to see the layer follow.
    if (fonts->count() < 2) QSKIP("fewer than two font families installed");
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    auto& t = static_cast<TIETextLayer&>(*f.View().CurrentLayer());
    TIEFont font = *t.Font();
    font.Name = fonts->itemText(1).toStdString();
    t.SetFont(font);
    f.View().SetLayersCurrent(0);
    f.View().SetLayersCurrent(1);
    f.LayerCommands().ZuzirIzView1LayerNotify(1, ielSelected);
    QCOMPARE(fonts->currentIndex(), 1);
    // Changing the index counts as a choice in the list, so the name of item 0 goes to the current
    // layer at once.
    fonts->setCurrentIndex(0);
    QCOMPARE(QString::fromStdString(t.Font()->Name), fonts->itemText(0));
  }

  void undoBringsARemovedLayerBackAndTheListFollows() {
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    f.View().SetLayersCurrent(1);
    // The name is copied because the next click removes the layer it belongs to.
    const std::string name = f.View().Layers(1)->Name();
    QTest::mouseClick(f.RemoveLayer1, Qt::LeftButton);
    QCOMPARE(f.View().LayersCount(), 2);
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), 2);
    QTest::mouseClick(f.Undo1, Qt::LeftButton);
    QCOMPARE(f.View().LayersCount(), 3);
    // The layer must return to its old place at index 1, below the text layer, and not on top of
    // the stack.
    QCOMPARE(f.View().Layers(1)->Name(), name);
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), 3);
    // The Delete key also refreshes the list.
    f.View().SetLayersCurrent(2);
    f.ZuzirIzView1->setFocus();
    // The key removes the current layer, here the text layer at index 2, and the list must drop
    // from three images to two with no button involved.
    QTest::keyClick(f.ZuzirIzView1, Qt::Key_Delete);
    QCOMPARE(f.View().LayersCount(), 2);
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), 2);
  }

  void textTabWithoutAFontKeepsTheLayersFont() {
    TestForm f;
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    TIELayer* t = f.View().CurrentLayer();
    const std::string font = t->Font()->Name;
    // With index -1 the list has no current item and so no font name to offer. The fill change
    // that follows must reach the layer without touching its font name.
    f.PropertyTabs().TextLayerTextFont1->setCurrentIndex(-1);
    f.PropertyTabs().TextLayerFillColor1->SetSelected(clYellow);
    QVERIFY(f.errors.isEmpty());
    QCOMPARE(t->FillColor(), TColor(clYellow));
    QCOMPARE(t->Font()->Name, font);
  }

  void zoomBarAnswersTheKeyboard() {
    TestForm f;
    // Fit is released first so that the test starts from a plain zoom of 100 instead of one tied
    // to the window size.
    f.Fit1->setChecked(false);
    f.View().SetZoom(100);
    f.TrackBarZoom1->setFocus();
    // A key press on the bar counts as a user action, so it must move the bar and the zoom
    // together.
    QTest::keyClick(f.TrackBarZoom1, Qt::Key_PageUp);
    QApplication::processEvents();
    QVERIFY(f.View().Zoom() > 100);
    // The zoom is a double while the bar holds whole numbers, so the zoom is rounded before they
    // are compared.
    QCOMPARE(qRound(f.View().Zoom()), f.TrackBarZoom1->value());
    // A change made by the program is ignored.
    const double z = f.View().Zoom();
    f.TrackBarZoom1->setValue(300);
    QApplication::processEvents();
    QCOMPARE(f.View().Zoom(), z);
  }

  void fitToggleFitsAndReleases() {
    TestForm f;
    f.resize(900, 600);
    QApplication::processEvents();
    f.Fit1->setChecked(false);
    f.View().SetZoom(250);
    QTest::mouseClick(f.Fit1, Qt::LeftButton);  // down: fit
    QVERIFY(f.Fit1->isChecked());
    // The background is 768 high and the window only 600, so a fitting zoom lies below 100 and far
    // under the 250 set before.
    QVERIFY(f.View().Zoom() < 250);
    f.TrackBarZoom1->setValue(150);  // program change: bar only
    QTest::mouseClick(f.Fit1, Qt::LeftButton);  // up: the bar's zoom
    QVERIFY(!f.Fit1->isChecked());
    // Releasing Fit takes the 150 the bar was moved to, not the 250 that was in force before
    // fitting.
    QCOMPARE(f.View().Zoom(), 150.0);
  }

  void saveAsPngAndOpenIntoTheBackground() {
    QTemporaryDir dir;
    const QString name = dir.filePath("flat.png");
    TestForm f;
    f.View().IEBitmap()->Fill(clBlue);
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);  // a shape is current: the background is written
    // The function stands in for the save dialog and refers to name, which is declared before the
    // form and so outlives it.
    f.Files().fSaveDialog = [&] { return name; };
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    QVERIFY(QFileInfo::exists(name));
    // A second window starts with its own background, so blue pixels in it can only have come from
    // the file.
    TestForm g;
    g.Files().fOpenDialog = [&] { return name; };
    QTest::mouseClick(g.Open1, Qt::LeftButton);
    QCOMPARE(g.View().LayersCount(), 1);
    // TRGB lists blue first, so 255, 0, 0 is pure blue.
    QCOMPARE(g.View().IEBitmap()->GetPixelRGB(10, 10), (TRGB{255, 0, 0}));
    QCOMPARE(g.View().IEBitmap()->Width(), 1024);
    // An unreadable file is reported and changes nothing.
    const QString bad = dir.filePath("bad.png");
    // The name says PNG but the content is plain text. The file is closed before the click so that
    // its bytes are on disk when it is read.
    QFile out(bad);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("not a picture");
    out.close();
    g.Files().fOpenDialog = [&] { return bad; };
    QTest::mouseClick(g.Open1, Qt::LeftButton);
    QVERIFY(!g.errors.isEmpty());
    // After the failed open both the pixels and the file name are still those of the picture
    // opened before.
    QCOMPARE(g.View().IEBitmap()->GetPixelRGB(10, 10), (TRGB{255, 0, 0}));
    QVERIFY(QString::fromStdString(g.View().IO().Params().FileName).endsWith("flat.png"));
  }

  void controlsHaveAccessibleNames() {
    TestForm f;
    // For number fields the name is expected on the inner Edit, the widget that is typed into, and
    // not on the control around it.
    struct Case {
      QWidget* w;
      const char* name;
    } cases[] = {
        {f.PropertyTabs().ImageLayerBorderColorBox1, "Border"}, {f.PropertyTabs().ImageLayerBorderWidth->Edit(), "Border Width"},
        {f.PropertyTabs().TextLayerTextFont1, "Font"}, {f.PropertyTabs().TextFontSize->Edit(), "Size"}, {f.PropertyTabs().TextLayerFontColor1, "Color"},
        {f.PropertyTabs().Shape1, "Shape"}, {f.PropertyTabs().ShapeLayerFillColor1, "Fill"}, {f.PropertyTabs().PolyLineShape1, "PolyLine Shape"},
        {f.PropertyTabs().LineBorderWidth->Edit(), "Line Width"}, {f.TrackBarZoom1, "Zoom"}, {f.ZuzirIzMView1, "Layers"},
    };
    for (const Case& c : cases) QCOMPARE(c.w->accessibleName(), QString(c.name));
    QVERIFY(!f.ZuzirIzView1->accessibleName().isEmpty());
    // With nothing to undo the tooltip is this general text; once a step is recorded the step's
    // caption takes its place.
    QCOMPARE(f.Undo1->toolTip(), QString("Undo the last edit"));
    // Toggles act on toggled: switching Fit on by program fits like a click.
    f.Fit1->setChecked(false);
    f.View().SetZoom(300);
    f.Fit1->setChecked(true);
    QVERIFY(f.View().Zoom() < 300);
  }

  void simplifyNeedsEnoughPoints() {
    TestForm f;
    f.PropertyTabs().PolyLineShape1->setCurrentIndex(0);  // a rectangle: few points
    QTest::mouseClick(f.AddPolyLineLayer1, Qt::LeftButton);
    QTest::mouseClick(f.PropertyTabs().SimplifyPolygon1, Qt::LeftButton);
    // The whole list is compared, so the message must come exactly once and with no other error
    // beside it.
    QCOMPARE(f.errors, QStringList{"Polyline does not have enough points to simplify"});
  }

  void saveAsDazAndOpenAgain() {
    QTemporaryDir dir;
    const QString name = dir.filePath("doc.daz");
    {
      // The first window is gone before the file is opened, so the second has to rebuild all
      // layers from the file alone.
      TestForm f;
      QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
      QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
      f.Files().fSaveDialog = [&] { return name; };
      QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
      QVERIFY(f.windowTitle().endsWith("doc.daz"));
    }
    TestForm g;
    g.Files().fOpenDialog = [&] { return name; };
    QTest::mouseClick(g.Open1, Qt::LeftButton);
    // The background, the shape and the text layer make three.
    QCOMPARE(g.View().LayersCount(), 3);
    // The text layer at index 2 was current when the document was saved, yet after opening it is
    // the first layer above the background that is current.
    QCOMPARE(g.View().LayersCurrent(), 1);
    QCOMPARE(g.ZuzirIzMView1->Model().ImageCount(), 3);
    QCOMPARE(QString::fromStdString(g.View().Layers(2)->Name()), QString("Text Layer 2"));
  }

  void saveWithoutFileDoesNothing() {
    TestForm f;
    // No function replaces the save dialog here: with no file name known, the click must simply
    // return and leave the name empty.
    QTest::mouseClick(f.Save1, Qt::LeftButton);
    QVERIFY(f.View().IO().Params().FileName.empty());
  }

  void arrowKeysNudgeTheCurrentLayer() {
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    TIELayer* l = f.View().CurrentLayer();
    f.ZuzirIzView1->setFocus();
    QTest::keyClick(f.ZuzirIzView1, Qt::Key_Right, Qt::ShiftModifier);
    // Shift and Right take the layer from 10 to 21, a step of 11.
    QCOMPARE(l->PosX(), 21);
    QTest::keyClick(f.ZuzirIzView1, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(l->PosX(), 22);
    // Control and Right move it by 1 more, to 22. After both keys the width has grown from 100 to
    // 110.
    QCOMPARE(l->Width(), 110);
  }

  void thousandsAndKinds() {
    QCOMPARE(ThousandsFormat(768), QString("768"));
    // Seven digits and two separators make nine characters. Only the length is checked, so the
    // separator itself may vary.
    QCOMPARE(ThousandsFormat(1000000).size(), 9);
    // Item 35 still maps to a shape of its own, while 36, the empty item, falls back to the
    // explosion.
    QCOMPARE(PolyLineShapeOfItem(35), iesOctagon);
    QCOMPARE(PolyLineShapeOfItem(36), iesExplosion);
    // The ending is matched with its case, so only the lower-case form counts as a document.
    QVERIFY(TFileCommands::IsDAZName("a.daz"));
    QVERIFY(!TFileCommands::IsDAZName("a.DAZ"));
  }
};

// The class with Q_OBJECT is defined in this source file, so its generated code has to be included
// at the end; without that the program would not link.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
