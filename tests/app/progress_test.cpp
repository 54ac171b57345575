// The status-bar progress of long work, and the desktop entry points: several
// files on the command line, dropped files, OpenRaster in the file dialogs.
#include <QMimeData>
#include <QProgressBar>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <stdexcept>

#include "app/autosave.h"
#include "app/document_state.h"
#include "app/progress.h"
#include "app/unit1.h"

using namespace zz;

namespace {

// Questions about unsaved changes are answered with discard and counted, so no test stops at a
// dialog and a test can check whether the user would have been asked.
struct TestForm : TForm1 {
  QStringList errors;
  int asked = 0;
  TestForm() {
    fShowError = [this](const QString& m) { errors << m; };
    Document().fAskSave = [this] {
      ++asked;
      return scDiscard;
    };
    show();
  }
};

// Every value the bar shows.
struct TBarValues : QObject {
  QList<int> values;
  explicit TBarValues(QProgressBar* b) {
    // The bar signals only when its value changes, so equal steps in a row leave one entry. With
    // this object as context the connection ends when the collector goes.
    connect(b, &QProgressBar::valueChanged, this, [this](int v) { values << v; });
  }
};

// Whether a widget was shown at some time.
struct TShown : QObject {
  bool shown = false;
  // Returning false passes the event on, so the bar still behaves as usual. A filter is needed
  // because the bar is hidden again by the time a test can look at it.
  bool eventFilter(QObject*, QEvent* e) override {
    shown |= e->type() == QEvent::Show;
    return false;
  }
};

// Whether the bar showed, and whether the view was frozen at each start and
// end of work aside (the bar shows at once).
struct TAsideWatch {
  TShown bar;
  QList<bool> frozen;
  explicit TAsideWatch(TForm1& f) {
    f.Progress().SetShowDelay(0);
    f.Progress().Bar()->installEventFilter(&bar);
    // The handler already in place is kept and called first, so the recorded state is the one it
    // leaves behind: true at the start of the work and false at its end.
    f.Progress().fOnAside = [this, &f, aside = f.Progress().fOnAside](bool a) {
      aside(a);
      frozen << f.ZuzirIzView1->Frozen();
    };
  }
};

void AddBigImageLayers(TestForm& f, int n) {
  for (int i = 0; i < n; ++i) {
    const int l = f.View().LayersAdd(ielkImage, 0, 0, 0, 0);
    // The factor gives each layer its own colour, for instance 0x204060 for the second. Up to five
    // layers the bytes stay apart; a sixth would carry out of the lowest one, since 6 * 0x30 is
    // 0x120.
    f.View().Layers(l)->GetBitmap()->Allocate(400, 300, TColor(0x102030 * (i + 1)), 255);
  }
}

// The file holds one layer more than asked for, the background. The name is built from the count,
// so two documents in one folder need different counts.
QString SavedDocument(const QTemporaryDir& dir, int layers) {
  const QString name = dir.filePath(QString("doc%1.daz").arg(layers));
  TestForm f;
  AddBigImageLayers(f, layers);
  f.Files().fSaveDialog = [&] { return name; };
  QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
  return name;
}

void Drop(TForm1& f, const QStringList& files, QPoint at) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& s : files) urls << QUrl::fromLocalFile(s);
  data.setUrls(urls);
  // Both events are sent directly to the form and handled before sendEvent returns, so the mime
  // data can live on the stack. The position alone decides whether the drop counts as on the view.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f, &enter);
  // A failure here is recorded but leaves only this helper; the calling test goes on.
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f, &drop);
}

// The point is converted to the form's coordinates, because the form receives the events.
QPoint OnView(TForm1& f) { return f.ZuzirIzView1->mapTo(&f, f.ZuzirIzView1->rect().center()); }
QPoint OffView(TForm1& f) { return f.PageControl1->mapTo(&f, QPoint(5, 5)); }

}  // namespace

class ProgressTest : public QObject {
  Q_OBJECT
  QTemporaryDir fState;

 private slots:
  // This runs before the other tests, so state written below XDG_STATE_HOME lands in a temporary
  // folder that goes away with the test object.
  void initTestCase() { qputenv("XDG_STATE_HOME", fState.path().toUtf8()); }

  void savingAndLoadingReachTheBar() {
    QTemporaryDir dir;
    TestForm f;
    // With no delay the bar shows even for work that is over in a moment.
    f.Progress().SetShowDelay(0);
    QVERIFY(f.Progress().Bar()->isHidden());
    AddBigImageLayers(f, 4);
    TBarValues seen(f.Progress().Bar());
    f.Files().fSaveDialog = [&] { return dir.filePath("p.daz"); };
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    QVERIFY(f.errors.isEmpty());
    QVERIFY(seen.values.size() >= 4);  // one per layer at least
    QCOMPARE(seen.values.last(), 100);
    QVERIFY(f.Progress().Bar()->isHidden());  // gone with the work
    QVERIFY(!f.Progress().Busy());
    // The values of the save are dropped so that the checks below judge the load alone.
    seen.values.clear();
    f.Files().OpenFile(dir.filePath("p.daz"));
    QCOMPARE(f.View().LayersCount(), 5);
    QVERIFY(seen.values.size() >= 4);
    // While loading, the bar must not step back.
    QVERIFY(std::is_sorted(seen.values.begin(), seen.values.end()));
    QVERIFY(f.Progress().Bar()->isHidden());
  }

  // QTest runs the test below once for each of these rows.
  void savesAndExportsShowTheBarAndKeepTheViewAway_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("exporting");
    QTest::newRow("OpenRaster") << "p.ora" << false;
    QTest::newRow("picture") << "p.png" << false;
    QTest::newRow("export") << "e.png" << true;
  }
  void savesAndExportsShowTheBarAndKeepTheViewAway() {
    QFETCH(QString, file);
    QFETCH(bool, exporting);
    QTemporaryDir dir;
    const QString name = dir.filePath(file);
    TestForm f;
    AddBigImageLayers(f, 3);
    // The watch is set up after the layers were added, so it records nothing but the save or
    // export.
    TAsideWatch watch(f);
    if (exporting) {
      f.Files().fExportDialog = [&] { return name; };
      QTest::mouseClick(f.Export1, Qt::LeftButton);
    } else {
      f.Files().fSaveDialog = [&] { return name; };
      QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    }
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    QVERIFY(QFileInfo(name).size() > 0);
    QVERIFY(watch.bar.shown);
    QVERIFY(f.Progress().Bar()->isHidden());
    QVERIFY(!f.Progress().Busy());
    // The view kept away from the document while the writer ran.
    QCOMPARE(watch.frozen, (QList<bool>{true, false}));
    QCOMPARE(f.View().LayersCount(), 4);
  }

  void opensShowTheBarAndKeepTheViewAway_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("layers");
    // OpenRaster keeps the background and the two added layers, hence 3. A picture file holds a
    // single image, hence 1.
    QTest::newRow("OpenRaster") << "d.ora" << 3;
    QTest::newRow("picture") << "d.png" << 1;
  }
  void opensShowTheBarAndKeepTheViewAway() {
    QFETCH(QString, file);
    QFETCH(int, layers);
    QTemporaryDir dir;
    const QString name = dir.filePath(file);
    {
      TestForm f;
      // The size differs from the usual 1024 x 768, so the width of 300 found later must come from
      // the file.
      f.View().IEBitmap()->Allocate(300, 200, TColor(0x3060C0), 255);
      AddBigImageLayers(f, 2);
      f.View().Layers(2)->SetPosX(17);
      // A flat save writes the current image layer.
      f.View().SetLayersCurrent(0);
      f.Files().fSaveDialog = [&] { return name; };
      QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
      QVERIFY(f.errors.isEmpty());
    }
    TestForm f;
    TAsideWatch watch(f);
    f.Files().fOpenDialog = [&] { return name; };
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    QVERIFY(watch.bar.shown);
    // The view kept away from the document while the reader ran.
    QCOMPARE(watch.frozen, (QList<bool>{true, false}));
    QVERIFY(f.Progress().Bar()->isHidden());
    QCOMPARE(f.View().LayersCount(), layers);
    const TIEBitmap& background = *f.View().Layers(0)->GetBitmap();
    QCOMPARE(background.Width(), 300);
    // This is the last pixel of a 300 x 200 picture. TRGB lists blue first, and in 0x3060C0 blue
    // is the high byte 0x30.
    QVERIFY((background.GetPixelRGB(299, 199) == TRGB{0x30, 0x60, 0xC0}));
    if (layers > 1) QCOMPARE(f.View().Layers(2)->PosX(), 17);
    QCOMPARE(QString::fromStdString(f.View().IO().Params().FileName), name);
    QCOMPARE(f.View().IO().Params().Width, 300);
    QCOMPARE(f.ZuzirIzMView1->Model().ImageCount(), layers);
    QVERIFY(!f.isWindowModified());
  }

  void anErrorOfWorkAsideReachesTheCaller() {
    TestForm f;
    bool caught = false;
    try {
      // The exception must come out of RunAside itself, and the checks below make sure that it
      // also leaves the form idle and the view free.
      f.Progress().RunAside([]() -> bool { throw std::runtime_error("disk on fire"); });
    } catch (const std::runtime_error& e) {
      caught = std::string(e.what()) == "disk on fire";
    }
    QVERIFY(caught);
    QVERIFY(!f.Progress().Busy());
    QVERIFY(!f.ZuzirIzView1->Frozen());
  }

  void flatteningReachesTheBar() {
    TestForm f;
    f.Progress().SetShowDelay(0);
    AddBigImageLayers(f, 3);
    TBarValues seen(f.Progress().Bar());
    f.View().LayersMergeAll(true);
    QCOMPARE(f.View().LayersCount(), 1);
    QVERIFY(!seen.values.isEmpty());
    QVERIFY(f.Progress().Bar()->isHidden());
  }

  void theBarWaitsForTheDelay() {
    TestForm f;
    // This is one hour in milliseconds, far longer than the work below can take.
    f.Progress().SetShowDelay(60 * 60 * 1000);
    {
      // The form is busy from here to the end of the block, where the destructor ends the work.
      TProgress::TWork work(f.Progress());
      f.Progress().Step(40);
      QVERIFY(f.Progress().Bar()->isHidden());
      QVERIFY(f.Progress().Busy());
    }
    QVERIFY(!f.Progress().Busy());
  }

  void theWindowStaysWhileWorkRuns() {
    TestForm f;
    // The added shape is an unsaved change. Without it there would be no reason to ask on closing,
    // and the check that nobody was asked would prove nothing.
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    {
      TProgress::TWork work(f.Progress());
      QVERIFY(!f.close());
      QCOMPARE(f.asked, 0);
      // And autosave does not write halfway either.
      f.Autosave().Tick();
      QVERIFY(!QFile::exists(f.Autosave().FileName()));
    }
    // With the work over the window closes, since the question about the shape is answered with
    // discard.
    QVERIFY(f.close());
  }

  void severalFilesOpenTheFirst() {
    QTemporaryDir dir;
    const QString a = SavedDocument(dir, 2), b = SavedDocument(dir, 3);
    TestForm f;
    // Only the first file is opened, giving 2 + 1 = 3 layers. The others are named together in one
    // message.
    f.Files().OpenFiles({a, b, "/tmp/c.png"});
    QCOMPARE(f.View().LayersCount(), 3);
    QCOMPARE(f.errors.size(), 1);
    QVERIFY(f.errors[0].contains(b));
    QVERIFY(f.errors[0].contains("/tmp/c.png"));
    QVERIFY(!f.errors[0].contains(a));
  }

  void aDroppedFileOpens() {
    QTemporaryDir dir;
    const QString doc = SavedDocument(dir, 2);
    TestForm f;
    // The window must be on screen and laid out before positions inside it are worked out for the
    // drop.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Drop(f, {doc}, OffView(f));
    QVERIFY(f.errors.isEmpty());
    QCOMPARE(f.View().LayersCount(), 3);
    QCOMPARE(QString::fromStdString(f.View().IO().Params().FileName), doc);
    QVERIFY(!f.isWindowModified());
  }

  void aPictureDroppedOnALayeredViewBecomesALayer() {
    QTemporaryDir dir;
    const QString doc = SavedDocument(dir, 2), picture = dir.filePath("p.png");
    {
      TestForm p;
      // The odd size of 31 x 17 tells the dropped picture apart from the 400 x 300 layers of the
      // document.
      p.View().IEBitmap()->Allocate(31, 17, TColor(0x0000FF), 255);
      p.Files().fSaveDialog = [&] { return picture; };
      QTest::mouseClick(p.SaveAs1, Qt::LeftButton);
      QVERIFY(p.errors.isEmpty());
    }
    TestForm f;
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Files().OpenFile(doc);
    Drop(f, {picture}, OnView(f));
    QVERIFY(f.errors.isEmpty());
    // The document brought three layers and the picture is the fourth.
    QCOMPARE(f.View().LayersCount(), 4);
    TIELayer* l = f.View().CurrentLayer();
    QCOMPARE(l->Kind(), ielkImage);
    QCOMPARE(l->GetBitmap()->Width(), 31);
    QCOMPARE(l->GetBitmap()->Height(), 17);
    // Unlike opening a file, this changes the open document, so it is marked as modified and can
    // be undone.
    QVERIFY(f.isWindowModified());
    QVERIFY(f.Undo1->isEnabled());
    // A picture that cannot be read is reported and adds no layer.
    Drop(f, {dir.filePath("missing.png")}, OnView(f));
    QCOMPARE(f.errors.size(), 1);
    QCOMPARE(f.View().LayersCount(), 4);
  }

  void aDroppedPictureThatCannotBeReadSaysWhy() {
    QTemporaryDir dir;
    const QString doc = SavedDocument(dir, 2), bad = dir.filePath("words.txt");
    {
      QFile words(bad);
      QVERIFY(words.open(QIODevice::WriteOnly));
      words.write("just some words");
    }
    TestForm f;
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Files().OpenFile(doc);
    Drop(f, {bad}, OnView(f));
    // The message gives the full path in quotes and then the reason, here that the content fits no
    // known format.
    QCOMPARE(f.errors, QStringList{"Cannot open \"" + bad + "\": unknown file format"});
    QCOMPARE(f.View().LayersCount(), 3);
    Drop(f, {dir.filePath("missing.png")}, OnView(f));
    QCOMPARE(f.errors.size(), 2);
    // For a file that does not exist the reason is that of the system, so the two failures can be
    // told apart.
    QVERIFY2(f.errors[1].endsWith(": No such file or directory"), qPrintable(f.errors[1]));
  }

  void theDialogsOfferOpenRaster() {
    QVERIFY(TFileCommands::OpenFilter().contains("OpenRaster (*.ora) (*.ora)"));
    // Two semicolons separate the entries of a Qt file filter, so this looks at the first entry
    // only.
    QVERIFY(TFileCommands::OpenFilter().section(";;", 0, 0).contains("*.ora"));
    const QString save = TFileCommands::SaveFilter();
    QVERIFY(save.contains("OpenRaster"));
    QVERIFY(save.contains("vector layers exported as pictures (*.ora)"));
  }

  void anOpenRasterDocumentOpensAsLayers() {
    QTemporaryDir dir;
    const QString name = dir.filePath("d.ora");
    {
      TestForm f;
      AddBigImageLayers(f, 2);
      f.View().Layers(2)->SetPosX(17);
      f.Files().fSaveDialog = [&] { return name; };
      QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
      QVERIFY(f.errors.isEmpty());
      QVERIFY(!f.isWindowModified());
    }
    TestForm f;
    // This shape is an unsaved change, which is why opening must ask. It is also gone afterwards:
    // three layers remain, all from the file.
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    f.Files().OpenFile(name);
    QCOMPARE(f.asked, 1);  // it replaces the whole document
    QVERIFY(f.errors.isEmpty());
    QCOMPARE(f.View().LayersCount(), 3);
    QCOMPARE(f.View().Layers(2)->PosX(), 17);
    QCOMPARE(f.View().LayersCurrent(), 1);
    QVERIFY(!f.isWindowModified());
  }
};

QTEST_MAIN(ProgressTest)
#include "progress_test.moc"
