// Files named on the command line: the first fits the window as it is shown
// at last, each further one gets a window of its own.
#include <QTemporaryDir>
#include <QTest>

#include "app/command_line.h"
#include "tests/app/test_form.h"

using namespace zz;

class CommandLineTest : public QObject {
  Q_OBJECT
  QTemporaryDir fState;

 private slots:
  void initTestCase() { qputenv("XDG_STATE_HOME", fState.path().toUtf8()); }

  void theFirstFileFitsTheFinalWindowAndTheOthersGetTheirOwn() {
    QTemporaryDir dir;
    const QString first = dir.filePath("first.png"), second = dir.filePath("second.png"),
                  third = dir.filePath("third.png");
    {
      TTestForm maker;
      maker.View().IEBitmap()->Allocate(400, 300, TColor(0xFFFFFF), 255);
      maker.Files().fSaveDialog = [&] { return first; };
      QTest::mouseClick(maker.SaveAs1, Qt::LeftButton);
      QVERIFY(maker.errors.isEmpty());
    }
    TTestForm f(1000);
    QStringList started;
    bool done = false;
    OpenCommandLineFiles(f, {first, second, third}, [&](const QString& name) {
      started << name;
      return true;
    }, [&] { done = true; });
    QCOMPARE(started, (QStringList{second, third}));
    // The window manager maximises the window a moment after it appeared.
    QTest::qWait(60);
    f.resize(1800, 1000);
    QTRY_VERIFY(done);
    QVERIFY(f.errors.isEmpty());
    TZuzirIzView& v = f.View();
    QCOMPARE(v.IEBitmap()->Width(), 400);
    const double shown = v.Zoom();
    v.Fit(true, 0);
    QCOMPARE(v.Zoom(), shown);
    QVERIFY(shown > 150);
  }

  void aWindowThatCannotStartIsReported() {
    TTestForm f;
    bool done = false;
    OpenCommandLineFiles(f, {"/nowhere/a.png", "/nowhere/b.png"}, [](const QString&) { return false; },
                         [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f.errors.size(), 2);
    QVERIFY(f.errors[0].contains("/nowhere/b.png"));
    QVERIFY(f.errors[1].startsWith("Cannot open \"/nowhere/a.png\""));
  }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
