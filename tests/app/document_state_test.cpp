// Unsaved changes: the title placeholder, the save prompt on close and on
// opening a layered document, and what clears the state.
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include "app/document_state.h"
#include "app/unit1.h"

using namespace zz;

// Drives the main window through button clicks, key presses and close(), and checks when the
// document counts as modified and what follows from that. TestForm replaces the error and prompt
// hooks, so messages and questions end up in its fields and need no user. The file dialogs are
// swapped for lambdas that return a path, or an empty string for a cancelled dialog. Where a test
// asks what was written, it opens the file in a second window, so the answer comes from disk.
// Layer counts include the background, which an empty document already has.
Q_DECLARE_METATYPE(zz::TSaveChoice)

namespace {

// A window whose errors and save prompts are collected; Answer is returned
// to every prompt.
struct TestForm : TForm1 {
  QStringList errors;
  int asked = 0;
  // With scCancel as the default, a prompt that a test did not expect keeps the window open, so a
  // check that close() succeeded fails.
  TSaveChoice answer = scCancel;
  TestForm() {
    // The hooks are set before show(), so errors and prompts raised while the window first appears
    // are collected too.
    fShowError = [this](const QString& m) { errors << m; };
    Document().fAskSave = [this] {
      ++asked;
      return answer;
    };
    show();
  }
};

// Counts the presses of Z that reach a widget.
struct TKeyCounter : QObject {
  int presses = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    // The type is tested before the cast, as only key events may be treated as QKeyEvent. The
    // comparison adds 0 or 1, and the release of the key is not counted.
    presses += e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Z;
    // False passes the event on, so the watched widget still acts on the key.
    return false;
  }
};

}  // namespace

class DocumentStateTest : public QObject {
  Q_OBJECT
  QTemporaryDir fState;

 private slots:
  // Runs once before the test functions, so the variable is set before the first form is built;
  // fState is a member so that its folder outlives the tests.
  void initTestCase() { qputenv("XDG_STATE_HOME", fState.path().toUtf8()); }

  void anUnchangedDocumentClosesWithoutAsking() {
    TestForm f;
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCoreApplication::processEvents();  // painted, never edited
    QVERIFY(!f.isWindowModified());
    QVERIFY(!f.windowTitle().contains("[*]"));
    QVERIFY(f.close());
    QCOMPARE(f.asked, 0);
  }

  // The number selects the case in the switch below. Both lists must stay in step: a number
  // without a case would change nothing and fail the modified check.
  void changesMarkTheTitle_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("add layer") << 0;
    QTest::newRow("property") << 1;
    QTest::newRow("move by key") << 2;
    QTest::newRow("resize by key") << 3;
    QTest::newRow("undo") << 4;
    QTest::newRow("remove all layers") << 5;
  }
  void changesMarkTheTitle() {
    QFETCH(int, change);
    QTemporaryDir dir;
    TestForm f;
    // The shape gives the later changes something to act on: a fill colour, a position and size,
    // an undo step and a layer to remove.
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    // Saved, so only the change under test can mark it again.
    f.Files().fSaveDialog = [&] { return dir.filePath("doc.daz"); };
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    QVERIFY(f.errors.isEmpty());
    QVERIFY(!f.isWindowModified());
    QVERIFY(f.windowTitle().endsWith("doc.daz"));
    switch (change) {
      case 0: QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton); break;
      case 1: f.PropertyTabs().ShapeLayerFillColor1->SetSelected(clRed); break;
      case 2:
        f.ZuzirIzView1->setFocus();
        QTest::keyClick(f.ZuzirIzView1, Qt::Key_Left);
        break;
      case 3:
        f.ZuzirIzView1->setFocus();
        QTest::keyClick(f.ZuzirIzView1, Qt::Key_Down, Qt::ControlModifier);
        break;
      // Undoing past the save makes the document differ from its file, so it counts as a change
      // like an edit.
      case 4: QTest::mouseClick(f.Undo1, Qt::LeftButton); break;
      case 5: QTest::mouseClick(f.RemoveAllLayers1, Qt::LeftButton); break;
    }
    QVERIFY(f.isWindowModified());
    // windowTitle() returns the text with the placeholder still in it, so the title ends in
    // doc.daz after the save and in doc.daz[*] after the change.
    QVERIFY(f.windowTitle().endsWith("doc.daz[*]"));
    QVERIFY(f.Document().Modified());
  }

  // A modified document may close only after Discard or a save that succeeded. The row "save as
  // cancelled" answers Save but gets no file name, so the window must stay.
  void closingAModifiedDocumentAsks_data() {
    // The enum needs the metatype declaration above to be stored in a column and fetched again.
    QTest::addColumn<TSaveChoice>("answer");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("dialogCancelled");
    QTest::addColumn<bool>("closes");
    QTest::newRow("discard") << scDiscard << false << false << true;
    QTest::newRow("cancel") << scCancel << false << false << false;
    QTest::newRow("save as") << scSave << false << false << true;
    QTest::newRow("save as cancelled") << scSave << false << true << false;
    QTest::newRow("save to its file") << scSave << true << false << true;
  }
  void closingAModifiedDocumentAsks() {
    QFETCH(TSaveChoice, answer);
    QFETCH(bool, withFile);
    QFETCH(bool, dialogCancelled);
    QFETCH(bool, closes);
    QTemporaryDir dir;
    const QString name = dir.filePath("doc.daz");
    TestForm f;
    int dialogs = 0;
    f.Files().fSaveDialog = [&] {
      ++dialogs;
      return dialogCancelled ? QString() : name;
    };
    // Saving first gives the document a file name, so a later Save needs no dialog. The counter is
    // reset to show only the dialogs opened by close().
    if (withFile) {
      QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
      dialogs = 0;
    }
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    f.answer = answer;
    QCOMPARE(f.close(), closes);
    QCOMPARE(f.asked, 1);
    QCOMPARE(f.isVisible(), !closes);
    // The condition groups as (answer == scSave && !withFile) ? 1 : 0. Save for an unnamed
    // document opens one dialog, cancelled or not; Discard, Cancel and a named document open none.
    QCOMPARE(dialogs, answer == scSave && !withFile ? 1 : 0);
    if (answer == scSave && closes) {
      // What was written is the document with both shapes.
      TestForm g;
      g.Files().OpenFile(name);
      // Background plus two shapes makes 3. In the row with a file the first save held no shapes,
      // so 3 also proves that the prompt's Save wrote the file anew.
      QCOMPARE(g.View().LayersCount(), 3);
    }
    QVERIFY(f.errors.isEmpty());
  }

  void exitAsksToo() {
    TestForm f;
    QTest::mouseClick(f.AddLineLayer1, Qt::LeftButton);
    f.answer = scCancel;
    // Both exit buttons are covered: Exit2 with Cancel must leave the window open, Exit1 with
    // Discard must close it.
    QTest::mouseClick(f.Exit2, Qt::LeftButton);
    QCOMPARE(f.asked, 1);
    QVERIFY(f.isVisible());
    f.answer = scDiscard;
    QTest::mouseClick(f.Exit1, Qt::LeftButton);
    QVERIFY(!f.isVisible());
  }

  void openingALayeredDocumentAsksFirst() {
    QTemporaryDir dir;
    const QString name = dir.filePath("three.daz");
    {
      TestForm f;
      QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
      QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
      f.Files().fSaveDialog = [&] { return name; };
      QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    }
    TestForm f;
    f.Files().fOpenDialog = [&] { return name; };
    // Unchanged: opens without asking, and the opened document is unchanged.
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QCOMPARE(f.asked, 0);
    QCOMPARE(f.View().LayersCount(), 3);
    QVERIFY(!f.isWindowModified());
    // Changed: Cancel keeps the document, Discard opens the file.
    QTest::mouseClick(f.AddTextLayers1, Qt::LeftButton);
    f.answer = scCancel;
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QCOMPARE(f.asked, 1);
    // Three layers from the file plus the text layer; opening the file would have brought the
    // count back to 3.
    QCOMPARE(f.View().LayersCount(), 4);
    f.answer = scDiscard;
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QCOMPARE(f.asked, 2);
    QCOMPARE(f.View().LayersCount(), 3);
    QVERIFY(!f.isWindowModified());
  }

  void aFailedSaveKeepsTheChanges() {
    TestForm f;
    QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    f.Files().fSaveDialog = [] { return QString("/nonexistent-folder/doc.daz"); };
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 1);
    // The changes must stay marked after the error, or the next close would drop them without
    // asking.
    QVERIFY(f.isWindowModified());
    // Save from the prompt fails too: the window stays.
    f.answer = scSave;
    // The save dialog still returns the bad path, so the prompt's Save fails as before and close()
    // must be refused.
    QVERIFY(!f.close());
    QVERIFY(f.isVisible());
  }

  void openingAPictureIntoAnEmptyDocumentIsNoChange() {
    QTemporaryDir dir;
    const QString name = dir.filePath("p.png");
    {
      // A new document saved as PNG serves as the picture; its window is gone before the file is
      // opened.
      TestForm f;
      f.Files().fSaveDialog = [&] { return name; };
      QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
      QVERIFY(f.errors.isEmpty());
    }
    TestForm f;
    f.Files().fOpenDialog = [&] { return name; };
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QVERIFY(f.errors.isEmpty());
    QVERIFY(!f.isWindowModified());
    QVERIFY(f.close());
    QCOMPARE(f.asked, 0);
  }

  void aFileThatCannotBeOpenedIsReported() {
    TestForm f;
    f.Files().fOpenDialog = [] { return QString("/nonexistent-folder/missing.daz"); };
    QTest::mouseClick(f.Open1, Qt::LeftButton);
    QCOMPARE(f.errors.size(), 1);
    QVERIFY(f.errors[0].contains("missing.daz"));
    QCOMPARE(f.View().LayersCount(), 1);
  }

  void undoKeysUndoOnce() {
    TestForm f;
    // Window shortcuts need an active window, so the test waits for that before it sends keys.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    for (int i = 0; i < 3; ++i) QTest::mouseClick(f.AddShapeLayer1, Qt::LeftButton);
    QCOMPARE(f.View().LayersCount(), 4);
    // The view has its own Ctrl+Z: the key reaches it and nothing else acts.
    TKeyCounter viewKeys;
    f.ZuzirIzView1->installEventFilter(&viewKeys);
    f.ZuzirIzView1->setFocus();
    QTest::keyClick(f.ZuzirIzView1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(viewKeys.presses, 1);
    // Four layers less one; a second handler acting on the same press would leave 2.
    QCOMPARE(f.View().LayersCount(), 3);
    // Elsewhere in the window the standard key reaches the Undo command.
    f.Undo1->setFocus();
    QTest::keySequence(&f, QKeySequence(QKeySequence::Undo));
    QCOMPARE(f.View().LayersCount(), 2);
    QTest::keySequence(&f, QKeySequence(QKeySequence::Redo));
    QCOMPARE(f.View().LayersCount(), 3);
  }

  void fileShortcutsRunTheFileCommands() {
    QTemporaryDir dir;
    TestForm f;
    QVERIFY(QTest::qWaitForWindowActive(&f));
    int opened = 0, saved = 0;
    f.Files().fOpenDialog = [&] {
      ++opened;
      // The empty name stands for a cancelled dialog, so the counter shows that the command ran
      // while nothing is opened.
      return QString();
    };
    f.Files().fSaveDialog = [&] {
      ++saved;
      return dir.filePath("k.daz");
    };
    f.Open1->setFocus();
    QTest::keySequence(&f, QKeySequence(QKeySequence::Open));
    QCOMPARE(opened, 1);
    // Desktops without a Save As binding get the common one.
    QTest::keySequence(&f, QKeySequence::keyBindings(QKeySequence::SaveAs).value(0, QKeySequence("Ctrl+Shift+S")));
    QCOMPARE(saved, 1);
    QVERIFY(QFile::exists(dir.filePath("k.daz")));
  }
};

// The test class is declared in this source file, so its moc output is included below; without it
// the meta-object code would be missing at link time.
QTEST_MAIN(DocumentStateTest)
#include "document_state_test.moc"
