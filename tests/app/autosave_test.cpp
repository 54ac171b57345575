// Autosave and recovery: the recovery file follows the unsaved state, is
// owner-only, and the file of a run that is gone is offered and restores
// every layer; damaged files are reported and set aside.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/autosave.h"
#include "app/document_state.h"
#include "app/unit1.h"
#include "layers/shape_layer.h"

using namespace zz;

namespace {

// The real main window with its questions answered by code, so no dialog can block a test. Error
// messages and the times of offered recovery files are recorded, and recover is the answer given
// to each offer. An unsaved document is discarded on closing. The window is shown because the
// tests click its widgets.
struct TestForm : TForm1 {
  QStringList errors;
  QList<QDateTime> offered;
  bool recover = true;
  TestForm() {
    fShowError = [this](const QString& m) { errors << m; };
    Document().fAskSave = [] { return scDiscard; };
    Autosave().fAskRecover = [this](const QDateTime& t) {
      offered << t;
      return recover;
    };
    show();
  }
};

mode_t ModeOf(const QString& path) {
  struct stat st {};
  // The mask drops the file type bits. A path that cannot be read gives 0, which fails a
  // comparison with 0600 or 0700.
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A pid no process has: a child that has already ended.
pid_t DeadPid() {
  const pid_t p = ::fork();
  // _exit ends the child without running the exit handlers and destructors it inherited from the
  // test process.
  if (p == 0) ::_exit(0);
  ::waitpid(p, nullptr, 0);
  return p;
}

// A document of three layers with a patterned background, written by a
// window's autosave; returns the recovery file's bytes.
QByteArray AutosavedDocument() {
  TestForm f;
  TZuzirIzView& v = f.View();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) v.Layers(0)->GetBitmap()->SetPixelRGB(x, y, TRGB{7, uint8_t(y * 15), uint8_t(x * 10)});
  QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
  QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
  v.Layers(1)->SetPosX(33);
  f.Autosave().Tick();
  // Read while the window is still alive, since closing it normally removes the file.
  QFile file(f.Autosave().FileName());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The name carries the writer's pid and a start number, which together decide whether the file
// belongs to a run that is still going.
QString PlaceRecoveryFile(const QByteArray& bytes, pid_t pid, qint64 started = 1000) {
  QDir().mkpath(TAutosave::RecoveryDir());
  const QString name = TAutosave::RecoveryDir() + QString("/zuziriz-%1-%2.daz").arg(pid).arg(started);
  QFile f(name);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return name;
}

QStringList RecoveryEntries() { return QDir(TAutosave::RecoveryDir()).entryList(QDir::Files); }

}  // namespace

class AutosaveTest : public QObject {
  Q_OBJECT
  QTemporaryDir fState;

 private slots:
  // Runs before any window exists, so the recovery directory lies in the temporary one and the
  // user's own recovery files are not touched.
  void initTestCase() { qputenv("XDG_STATE_HOME", fState.path().toUtf8()); }
  // Runs after each test, so files left by one are not offered in the next. Helpers that need the
  // recovery directory create it again.
  void cleanup() { QDir(fState.path()).removeRecursively(); }

  void theFileFollowsTheUnsavedState() {
    QTemporaryDir dir;
    TestForm f;
    QCOMPARE(f.Autosave().Interval(), 2 * 60 * 1000);
    QCOMPARE(TAutosave::RecoveryDir(), fState.path() + "/zuziriz/recovery");
    const QString file = f.Autosave().FileName();
    // Tick is called directly, so the test does not wait out the two-minute interval.
    f.Autosave().Tick();
    QVERIFY(!QFile::exists(file));  // nothing to save yet
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    f.Autosave().Tick();
    QVERIFY(QFile::exists(file));
    QCOMPARE(ModeOf(file), mode_t(0600));
    QCOMPARE(ModeOf(TAutosave::RecoveryDir()), mode_t(0700));
    // The directory above the recovery directory must be private as well.
    QCOMPARE(ModeOf(QFileInfo(TAutosave::RecoveryDir()).path()), mode_t(0700));
    // A successful save removes it.
    f.Files().fSaveDialog = [&] { return dir.filePath("doc.daz"); };
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    QVERIFY(!QFile::exists(file));
    // The document is no longer modified after the save, so another tick must not bring the file
    // back.
    f.Autosave().Tick();
    QVERIFY(!QFile::exists(file));
    // A normal close removes it too.
    QTest::mouseClick(f.AddLineLayer1, Qt::LeftButton);
    f.Autosave().Tick();
    QVERIFY(QFile::exists(file));
    // The document is modified here, and fAskSave answers the question with discard, so the close
    // goes through.
    QVERIFY(f.close());
    QVERIFY(!QFile::exists(file));
  }

  void theTimerWritesWhileModified() {
    TestForm f;
    // One millisecond; QTRY_VERIFY then keeps the event loop running until the timer has written
    // the file.
    f.Autosave().SetInterval(1);
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(f.Autosave().FileName()));
  }

  void laxPermissionsAreTightened() {
    QDir().mkpath(TAutosave::RecoveryDir());
    ::chmod(QFile::encodeName(TAutosave::RecoveryDir()).constData(), 0755);
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    f.Autosave().Tick();
    QVERIFY(f.errors.isEmpty());
    QCOMPARE(ModeOf(TAutosave::RecoveryDir()), mode_t(0700));
  }

  void theFileOfAKilledRunIsOfferedAndRestoresEveryLayer() {
    const QByteArray bytes = AutosavedDocument();
    QVERIFY(!bytes.isEmpty());
    QVERIFY(RecoveryEntries().isEmpty());  // the writer closed normally
    // A run still going keeps its file; once it is killed the file is offered.
    const pid_t running = ::fork();
    if (running == 0) {
      ::pause();
      ::_exit(0);
    }
    const QString name = PlaceRecoveryFile(bytes, running);
    {
      TestForm f;
      f.Files().OfferRecovery();
      QVERIFY(f.offered.isEmpty());
    }
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    TestForm f;
    f.Files().OfferRecovery();
    QCOMPARE(f.offered.size(), 1);
    QCOMPARE(f.offered[0], QFileInfo(name).lastModified());
    QVERIFY(f.errors.isEmpty());
    TZuzirIzView& v = f.View();
    QCOMPARE(v.LayersCount(), 3);
    QCOMPARE(v.Layers(1)->Kind(), ielkShape);
    QCOMPARE(v.Layers(1)->PosX(), 33);
    QCOMPARE(QString::fromStdString(v.Layers(2)->Name()), QString("Text Layer 2"));
    // Pixel (5, 3) of the pattern: red 5 * 10 = 50, green 3 * 15 = 45, blue the constant 7.
    const TRGB p = v.Layers(0)->GetBitmap()->GetPixelRGB(5, 3);
    QCOMPARE(int(p.r), 50);
    QCOMPARE(int(p.g), 45);
    QCOMPARE(int(p.b), 7);
    // The layer list must show all three restored layers too.
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), 3);
    // Recovered work is unsaved work with no file of its own.
    QVERIFY(f.isWindowModified());
    QVERIFY(f.View().IO().Params().FileName.empty());
    // The recovered file stays until this run has written its own.
    QVERIFY(QFile::exists(name));
    f.Autosave().Tick();
    QVERIFY(!QFile::exists(name));
    QVERIFY(QFile::exists(f.Autosave().FileName()));
  }

  void aFileOfThisPidFromAnEarlierRunIsOffered() {
    // The pid is that of a living process, this one, but start number 5 is not this run's, so the
    // pid alone must not keep the file from being offered.
    PlaceRecoveryFile(AutosavedDocument(), ::getpid(), 5);
    TestForm f;
    f.Files().OfferRecovery();
    QCOMPARE(f.offered.size(), 1);
    QCOMPARE(f.View().LayersCount(), 3);
  }

  void discardDeletesTheFile() {
    const QString name = PlaceRecoveryFile(AutosavedDocument(), DeadPid());
    TestForm f;
    f.recover = false;
    f.Files().OfferRecovery();
    QCOMPARE(f.offered.size(), 1);
    QVERIFY(!QFile::exists(name));
    // Just the start-up background is left, and discarding does not count as a change to the
    // document.
    QCOMPARE(f.View().LayersCount(), 1);
    QVERIFY(!f.isWindowModified());
  }

  void damagedFilesAreReportedAndSetAside_data() {
    QTest::addColumn<int>("keep");  // bytes kept of the file; -1 garbage
    QTest::newRow("truncated") << 2;
    QTest::newRow("header only") << 0;
    QTest::newRow("not a document") << -1;
    QTest::newRow("empty") << -2;
  }
  void damagedFilesAreReportedAndSetAside() {
    QFETCH(int, keep);
    const QByteArray whole = AutosavedDocument();
    // keep picks a case and is not a byte count: 2 takes the first half, 0 the first 40 bytes, -1
    // gives 5000 'x' bytes and -2 an empty file.
    QByteArray bytes = keep == 2 ? whole.left(whole.size() / 2)
                       : keep == 0 ? whole.left(40)
                       : keep == -1 ? QByteArray(5000, 'x')
                                    : QByteArray();
    const QString name = PlaceRecoveryFile(bytes, DeadPid());
    TestForm f;
    f.Files().OfferRecovery();
    // The file is still offered, as the damage is reported once the offer has been accepted.
    QCOMPARE(f.offered.size(), 1);
    QCOMPARE(f.errors.size(), 1);
    QVERIFY(f.errors[0].contains(name));
    QCOMPARE(f.View().LayersCount(), 1);  // the start-up document is untouched
    QVERIFY(!QFile::exists(name));
    QVERIFY(QFile::exists(name + ".damaged"));
    // Never offered again.
    TestForm g;
    g.Files().OfferRecovery();
    QVERIFY(g.offered.isEmpty());
  }

  void theNewestFileIsOfferedFirst() {
    const QByteArray bytes = AutosavedDocument();
    const QString older = PlaceRecoveryFile(bytes, DeadPid(), 1);
    const QString newer = PlaceRecoveryFile(bytes, DeadPid(), 2);
    QFile o(older);
    // ReadWrite keeps the contents; WriteOnly would empty the file. Moving its time back one day
    // makes the order certain, since two files written in quick succession could carry the same
    // time.
    o.open(QIODevice::ReadWrite);
    o.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    o.close();
    TestForm f;
    f.recover = false;
    f.Files().OfferRecovery();
    // Discarding the first file leads on to the next, so one call goes through both and leaves the
    // directory empty.
    QCOMPARE(f.offered.size(), 2);
    QVERIFY(f.offered[0] > f.offered[1]);
    QVERIFY(RecoveryEntries().isEmpty());
  }
};

QTEST_MAIN(AutosaveTest)
#include "autosave_test.moc"
