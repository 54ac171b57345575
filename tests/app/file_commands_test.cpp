// The File tab's guard of the layers: flat saves, Export, and failed opens.
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "imageio/codecs/codecs.h"
#include "imageio/stack_io_host.h"
#include "tests/app/test_form.h"

using namespace zz;

namespace {

using TestForm = TTestForm;

// Checks what saving, exporting and opening do to a document with layers. A flat save writes a
// picture but leaves the layers marked unsaved, with a note in the status bar; Export writes the
// visible composition and leaves the document alone; a failed open keeps the layers and the
// current one. The tests replace the file dialogs, click the buttons, then compare the window's
// state and the file on disk. PixelOfFile reads a written picture back; if loading fails it
// returns {1, 2, 3}, which matches none of the expected colours, so the comparison fails.
TRGB PixelOfFile(const QString& Name, int x, int y) {
  TIEBitmap b;
  if (!IELoadPictureFile(Name.toStdString(), b)) return TRGB{1, 2, 3};
  return b.GetPixelRGB(x, y);
}

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT
  QTemporaryDir fState;

 private slots:
  void initTestCase() { qputenv("XDG_STATE_HOME", fState.path().toUtf8()); }

  void aFlatSaveKeepsLayersUnsaved_data() {
    QTest::addColumn<bool>("withLayer");
    QTest::addColumn<QString>("file");
    QTest::newRow("picture only, png") << false << "a.png";
    QTest::newRow("with a layer, png") << true << "a.png";
    QTest::newRow("with a layer, jpg") << true << "a.jpg";
    QTest::newRow("with a layer, daz") << true << "a.daz";
  }
  void aFlatSaveKeepsLayersUnsaved() {
    QFETCH(bool, withLayer);
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString name = dir.filePath(file);
    TestForm f;
    f.View().IEBitmap()->Fill(clBlue);
    f.View().IEBitmap()->SetModified(true);
    // The pixels are written without a command, so the test marks the document itself. The rows
    // then start out modified, and a cleared flag must come from the save.
    f.Document().MarkModified();
    if (withLayer) QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    f.Files().fSaveDialog = [&] { return name; };
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    QVERIFY(f.errors.isEmpty());
    QVERIFY(QFileInfo::exists(name));
    // The layers are missing from the file when there is one and the type is flat: true for PNG
    // and JPG with a layer, false for the picture alone and for DAZ.
    const bool lost = withLayer && !file.endsWith(".daz");
    QCOMPARE(f.Document().Modified(), lost);
    QCOMPARE(f.isWindowModified(), lost);
    QCOMPARE(f.Status().Note().contains("DAZ or OpenRaster"), lost);
    QCOMPARE(f.Status().StatusNote1->isVisible(), lost);
    // In view, beside the panels.
    if (lost) QVERIFY(f.Status().StatusBar1->rect().contains(f.Status().StatusNote1->geometry()));
    // Closing still asks while the layers are nowhere else.
    QCOMPARE(f.close(), !lost);
    QCOMPARE(f.asked, lost ? 1 : 0);
    // In the other rows the window has closed by now; the steps below need the one that refused.
    if (!lost) return;
    // Save onto the flat file behaves the same; the prompt's Save does not close.
    f.asked = 0;
    QTest::mouseClick(f.Save1, Qt::LeftButton);
    QVERIFY(f.Document().Modified());
    f.answer = scSave;
    QVERIFY(!f.close());
    QCOMPARE(f.asked, 1);
    QVERIFY(f.errors.isEmpty());
  }

  void exportWritesTheVisiblePictureAndChangesNothing() {
    QTemporaryDir dir;
    const QString name = dir.filePath("shot.png");
    TestForm f;
    f.resize(1200, 700);
    TZuzirIzView& v = f.View();
    v.IEBitmap()->Fill(clBlue);
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);  // green at (10..110, 10..110)
    // Adding the layer changed the document. With that cleared, a modified flag after the export
    // would have to come from the export.
    f.Document().MarkSaved();
    // Taken before the export and compared after it, to show that drawing the picture adds no undo
    // step and does not switch the current layer.
    const int undo = v.Proc().UndoCount();
    const int current = v.LayersCurrent();
    f.Files().fExportDialog = [&] { return name; };
    QTest::mouseClick(f.Export1, Qt::LeftButton);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    QCOMPARE(f.Export1->toolTip(), QString("Export the visible picture to a file"));
    QVERIFY(TFileCommands::ExportFilter().contains("(*.png)"));
    QVERIFY(TFileCommands::ExportFilter().contains("(*.pdf)"));
    QVERIFY(!TFileCommands::ExportFilter().contains("daz"));
    QVERIFY(!TFileCommands::ExportFilter().contains("ora"));
    // The dialogs offer what this system reads and writes: no metafiles.
    QVERIFY(!TFileCommands::OpenFilter().contains("wmf") && !TFileCommands::OpenFilter().contains("emf"));
    // The filter must mention the type, and so must its first entry, the part before the first
    // ";;", where it is looked for without brackets: "(*.dds)" as "*.dds".
    for (const char* t : {"(*.dds)", "(*.svg)", "*.heic", "*.avif", "(*.pdf)"})
      QVERIFY2(TFileCommands::OpenFilter().contains(t) && TFileCommands::OpenFilter().section(";;", 0, 0).contains(
                   QString(t).remove('(').remove(')')), t);
    QVERIFY(TFileCommands::SaveFilter().contains("DirectDraw Surface (*.dds) (*.dds)"));
    // AVIF depends on the codecs at hand, so the save filter must list it exactly when
    // HEIFCanWrite is true for either argument.
    QVERIFY(TFileCommands::SaveFilter().contains("*.avif") == (HEIFCanWrite(false) || HEIFCanWrite(true)));
    // The layer is in the picture, over the background.
    QCOMPARE(PixelOfFile(name, 60, 60), (TRGB{0, 128, 0}));
    // TRGB lists blue first, so {255, 0, 0} is the clBlue fill, read at a point outside the shape.
    QCOMPARE(PixelOfFile(name, 500, 500), (TRGB{255, 0, 0}));
    // The exported name must not become the document's own, or a later Save would write onto the
    // export.
    QVERIFY(v.IO().Params().FileName.empty());
    QVERIFY(!f.Document().Modified());
    QCOMPARE(v.LayersCount(), 2);
    QCOMPARE(v.LayersCurrent(), current);
    QCOMPARE(v.Proc().UndoCount(), undo);
    // The file shows green at this point while the background is still blue: the layer was drawn
    // into the output, not merged into the bitmap.
    QCOMPARE(v.IEBitmap()->GetPixelRGB(60, 60), (TRGB{255, 0, 0}));
    // A layered type is refused: Export writes pictures only.
    const QString daz = dir.filePath("doc.daz");
    f.Files().fExportDialog = [&] { return daz; };
    QTest::mouseClick(f.Export1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 1);
    QVERIFY(f.errors[0].startsWith("Cannot export \"" + daz + "\": "));
    QVERIFY(!QFileInfo::exists(daz));
  }

  void exportToPdfKeepsTheLayersAndNotesThoseDrawnAsPictures() {
    QTemporaryDir dir;
    TestForm f;
    TZuzirIzView& v = f.View();
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    const QString pdf = dir.filePath("page.pdf");
    f.Files().fExportDialog = [&] { return pdf; };
    QTest::mouseClick(f.Export1, Qt::LeftButton);
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join('\n')));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    // A shape in its normal mode reaches the page without being turned into a picture, so there is
    // nothing to note.
    QVERIFY(f.Status().Note().isEmpty());
    v.Layers(1)->SetOperation(ielAdd);  // a mode no page format composes
    QTest::mouseClick(f.Export1, Qt::LeftButton);
    QVERIFY2(f.Status().Note().contains("Drawn as pictures: layer 1"), qPrintable(f.Status().Note()));
  }

  void aFailedOpenLeavesTheCurrentLayer() {
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.png");
    QFile out(bad);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("not a picture");
    // Closing flushes the text to disk before the application reads the file.
    out.close();
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    // Layer 1 is neither the background nor the layer added last, so a failed open that moved the
    // choice to 0 or 2 would show.
    f.View().SetLayersCurrent(1);
    // The current layer was set on the view directly, so the panels are refreshed by hand; the
    // last check expects them to still read "Layer: 1".
    f.Status().Refresh();
    f.Files().fOpenDialog = [&] { return bad; };
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 1);
    QVERIFY(f.errors[0].startsWith("Cannot open \"" + bad + "\""));
    QCOMPARE(f.View().LayersCount(), 3);
    QCOMPARE(f.View().LayersCurrent(), 1);
    QCOMPARE(f.Status().StatusPanels1->FullText(5), QString("Layer: 1"));
  }
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
