/*
 * Builds a sample document in a real window and saves a picture of that window to the path in
 * ZZ_SHOT. State goes to a temporary folder set before the form exists, and callbacks replace the
 * dialogs so that none waits for a user. The clicks add layers over a gradient and save the
 * document, then the selection, thumbnails and status are refreshed before the grab.
 */
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include "app/unit1.h"
#include "app/document_state.h"
#include "layers/text_layer.h"
using namespace zz;
class Shot : public QObject { Q_OBJECT
 private slots:
  void shot() {
    QTemporaryDir state; qputenv("XDG_STATE_HOME", state.path().toUtf8());
    QTemporaryDir dir;
    TForm1 f;
    f.fShowError = [](const QString& m) { qWarning() << m; };
    f.Document().fAskSave = [] { return scDiscard; };
    f.resize(1366, 740);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    TIEBitmap& b = *f.View().IEBitmap();
    for (int y = 0; y < b.Height(); ++y) {
      uint8_t* row = b.GetScanline(y);
      for (int x = 0; x < b.Width(); ++x) {
        // Three bytes a pixel, blue first. The quotients stay below 80, 60 and 40, so no value
        // leaves 0 to 255.
        row[3 * x] = uint8_t(255 - y * 80 / b.Height());
        row[3 * x + 1] = uint8_t(230 - x * 60 / b.Width());
        row[3 * x + 2] = uint8_t(200 + x * 40 / b.Width());
      }
    }
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    static_cast<TIETextLayer*>(f.View().CurrentLayer())->SetText("Layers stay editable");
    QTest::mouseClick(f.AddLineLayer1, Qt::LeftButton);
    f.PolyLineShape1->setCurrentIndex(5);
    QTest::mouseClick(f.AddPolyLineLayer1, Qt::LeftButton);
    f.fSaveDialog = [&] { return dir.filePath("holiday.png"); };
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    f.View().SetLayersCurrent(2);
    f.ZuzirIzView1LayerNotify(2, ielSelected);
    f.View().Update();
    f.RefreshThumbnails();
    f.StatusRefresh();
    QTest::qWait(300);
    QApplication::processEvents();
    QVERIFY(f.grab().save(qEnvironmentVariable("ZZ_SHOT")));
  }
};
QTEST_MAIN(Shot)
#include "zz_window_shot_test.moc"
