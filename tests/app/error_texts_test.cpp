// Every failed open and save names its cause in the error box.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

#include <cstring>

#include "tests/app/test_form.h"

using namespace zz;

namespace {

void WriteFile(const QString& Name, const QByteArray& Bytes) {
  QFile f(Name);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
}

}  // namespace

class ErrorTextsTest : public QObject {
  Q_OBJECT
  QTemporaryDir fState;

 private slots:
  void initTestCase() { qputenv("XDG_STATE_HOME", fState.path().toUtf8()); }

  void aFailedOpenSaysWhy_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("damaged DAZ") << "x.daz" << QByteArray("this is not a DAZ document at all, only words")
                                 << "the file is damaged (DAZ header: ";
    QTest::newRow("unknown format") << "x.xyz" << QByteArray("this is nothing a reader knows of") << "unknown file format";
  }
  void aFailedOpenSaysWhy() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString name = dir.filePath(file);
    WriteFile(name, content);
    TTestForm f;
    f.fOpenDialog = [&] { return name; };
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 1);
    QVERIFY(f.errors[0].startsWith("Cannot open \"" + name + "\": "));
    QVERIFY2(f.errors[0].contains(reason), qPrintable(f.errors[0]));
    QCOMPARE(f.View().LayersCount(), 1);
  }

  void aFullDiskIsNamed() {
    if (geteuid() != 0) QSKIP("mounting a small file system needs root");
    QTemporaryDir dir;
    if (mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=64k") != 0)
      QSKIP(qPrintable(QString("no small file system: ") + std::strerror(errno)));
    struct TUnmount {
      QString path;
      ~TUnmount() { umount(QFile::encodeName(path).constData()); }
    } unmount{dir.path()};
    TTestForm f;
    // Noise does not compress: far more than 64 KiB.
    TIEBitmap& b = *f.View().IEBitmap();
    uint32_t seed = 1;
    for (int y = 0; y < b.Height(); ++y) {
      uint8_t* row = b.GetScanline(y);
      for (int x = 0; x < 3 * b.Width(); ++x) row[x] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    }
    const QString name = dir.filePath("y.png");
    f.fSaveDialog = [&] { return name; };
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 1);
    QCOMPARE(f.errors[0], "Cannot save \"" + name + "\": " + QString::fromUtf8(std::strerror(ENOSPC)));
    QVERIFY(!QFile::exists(name));
    // Export says the same of its own writer.
    const QString shot = dir.filePath("z.png");
    f.fExportDialog = [&] { return shot; };
    QTest::mouseClick(f.Export1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 2);
    QCOMPARE(f.errors[1], "Cannot save \"" + shot + "\": " + QString::fromUtf8(std::strerror(ENOSPC)));
  }
};

QTEST_MAIN(ErrorTextsTest)
#include "error_texts_test.moc"
