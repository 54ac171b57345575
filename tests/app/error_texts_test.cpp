// Every failed open and save names its cause in the error box; a failed
// open leaves the document as it was, a damaged picture says what is wrong.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "tests/app/test_form.h"
#include "tests/imageio/damaged_files.h"

using namespace zz;

namespace {

void WriteFile(const QString& Name, const QByteArray& Bytes) {
  QFile f(Name);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
}

quint32 Crc(const QByteArray& Bytes) {
  quint32 c = 0xFFFFFFFFu;
  for (const char ch : Bytes) {
    c ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

QByteArray BigEndian(quint32 v) {
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return QByteArray(b, 4);
}

QByteArray Chunk(const char* Type, const QByteArray& Data) {
  const QByteArray body = QByteArray(Type) + Data;
  return BigEndian(quint32(Data.size())) + body + BigEndian(Crc(body));
}

// A PNG of 16384 x 16384 RGB pixels (768 MiB), padded with a private chunk to
// a size that could plausibly hold them, so only the allocation refuses it.
[[maybe_unused]] QByteArray HugePng() {
  const QByteArray ihdr = BigEndian(16384) + BigEndian(16384) + QByteArray("\x08\x02\0\0\0", 5);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("prIv", QByteArray(800 << 10, 0)) +
         Chunk("IDAT", QByteArray("\x78\x9c\x03\0\0\0\0\x01", 8)) + Chunk("IEND", QByteArray());
}

// The address space in use now, in bytes.
[[maybe_unused]] rlim_t AddressSpaceInUse() {
  QFile statm("/proc/self/statm");
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  return static_cast<rlim_t>(statm.readAll().split(' ').value(0).toULongLong()) * static_cast<rlim_t>(getpagesize());
}

// A document of three image layers saved as Name (any type).
void SaveDocument(const QString& Name) {
  TTestForm f;
  TZuzirIzView& v = f.View();
  v.IEBitmap()->Allocate(300, 200, TColor(0x3060C0), 255);
  for (int i = 0; i < 2; ++i) {
    const int l = v.LayersAdd(ielkImage, 0, 0, 0, 0);
    v.Layers(l)->GetBitmap()->Allocate(120, 80, TColor(0x102030 * (i + 1)), 255);
    v.Layers(l)->SetPosX(10 * (i + 1));
  }
  // A flat save writes the current image layer.
  v.SetLayersCurrent(0);
  f.Files().fSaveDialog = [&] { return Name; };
  QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
  QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
}

// What a failed open must leave as it was.
struct TDocumentLook {
  int layers = 0, current = 0, width = 0, height = 0;
  TRGB corner;
  std::string fileName;
  bool modified = false;
  static TDocumentLook Of(TTestForm& f) {
    TZuzirIzView& v = f.View();
    const TIEBitmap& b = *v.Layers(0)->GetBitmap();
    return {v.LayersCount(), v.LayersCurrent(), b.Width(), b.Height(), b.GetPixelRGB(0, 0),
            v.IO().Params().FileName, f.isWindowModified()};
  }
  bool operator==(const TDocumentLook&) const = default;
};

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
    f.Files().fOpenDialog = [&] { return name; };
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 1);
    QVERIFY(f.errors[0].startsWith("Cannot open \"" + name + "\": "));
    QVERIFY2(f.errors[0].contains(reason), qPrintable(f.errors[0]));
    QCOMPARE(f.View().LayersCount(), 1);
  }

  void aRefusedAllocationIsNamed() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer reserves the address space a limit would cut");
#else
    QTemporaryDir dir;
    const QString name = dir.filePath("huge.png");
    WriteFile(name, HugePng());
    TTestForm f;
    f.Files().fOpenDialog = [&] { return name; };
    // The picture is read beside the window, which keeps painting meanwhile;
    // Qt paints large areas on threads of its own, which the limit below
    // would refuse (and Qt then waits for them for ever), so the window is
    // hidden while the limit holds.
    f.hide();
    // Room for the window's work but not for the picture.
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_AS, &old) == 0);
    rlimit tight = old;
    tight.rlim_cur = AddressSpaceInUse() + (256u << 20);
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QVERIFY(setrlimit(RLIMIT_AS, &old) == 0);
    QCOMPARE(f.errors.size(), 1);
    QCOMPARE(f.errors[0], "Cannot open \"" + name + "\": not enough memory for a 16384 \u00d7 16384 picture");
    QCOMPARE(f.View().IEBitmap()->Width(), 1024);
#endif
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
    f.Files().fSaveDialog = [&] { return name; };
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 1);
    QCOMPARE(f.errors[0], "Cannot save \"" + name + "\": " + QString::fromUtf8(std::strerror(ENOSPC)));
    QVERIFY(!QFile::exists(name));
    // Export says the same of its own writer.
    const QString shot = dir.filePath("z.png");
    f.Files().fExportDialog = [&] { return shot; };
    QTest::mouseClick(f.Export1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 2);
    QCOMPARE(f.errors[1], "Cannot save \"" + shot + "\": " + QString::fromUtf8(std::strerror(ENOSPC)));
  }

  void aFailedOpenLeavesTheDocumentAsItWas_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // A picture cut after its header: the reader fails halfway.
    const std::vector<uint8_t> bmp = test::Rle8Bmp(6, true);
    QTest::newRow("cut picture") << "cut.bmp" << QByteArray(reinterpret_cast<const char*>(bmp.data()), 60)
                                 << "damaged";
    QTest::newRow("cut OpenRaster") << "cut.ora" << QByteArray("PK\x03\x04mimetypeimage/openraster", 29)
                                    << "damaged";
    QTest::newRow("no picture") << "words.txt" << QByteArray("just some words") << "unknown file format";
  }
  void aFailedOpenLeavesTheDocumentAsItWas() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString good = dir.filePath("good.daz"), bad = dir.filePath(file);
    SaveDocument(good);
    WriteFile(bad, bytes);
    TTestForm f;
    f.answer = scDiscard;
    f.Files().OpenFile(good);
    // The shape layer is current: a flat open would write into the background.
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    const TDocumentLook before = TDocumentLook::Of(f);
    f.Files().fOpenDialog = [&] { return bad; };
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 1);
    QVERIFY2(f.errors[0].startsWith("Cannot open \"" + bad + "\": ") && f.errors[0].contains(reason),
             qPrintable(f.errors[0]));
    QVERIFY(TDocumentLook::Of(f) == before);
  }

  void aDamagedPictureSaysSoInTheStatusNote() {
    QTemporaryDir dir;
    const QString name = dir.filePath("cut.bmp");
    const std::vector<uint8_t> bmp = test::Rle8Bmp(3, false);
    WriteFile(name, QByteArray(reinterpret_cast<const char*>(bmp.data()), int(bmp.size())));
    TTestForm f;
    f.Files().OpenFile(name);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    QCOMPARE(f.View().IEBitmap()->Width(), 8);
    const QString note = f.Status().Note();
    QVERIFY2(note.startsWith("\"cut.bmp\" is damaged: ") && note.contains("3 of 6"), qPrintable(note));
    QVERIFY(f.Status().StatusNote1->isVisible());
    // A whole picture clears the note.
    const QString whole = dir.filePath("whole.png");
    SaveDocument(whole);
    f.Files().OpenFile(whole);
    QVERIFY(f.Status().Note().isEmpty());
  }
};

QTEST_MAIN(ErrorTextsTest)
#include "error_texts_test.moc"
