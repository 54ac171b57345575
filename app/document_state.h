// TDocumentState: whether the document has changes that no file holds yet.
// The window marks it on commands; the stack's own change flags (image
// changes, layer edits, pending layer changes) are read as well, so moves and
// resizes made with the mouse count without a command. The title carries the
// "[*]" placeholder while the document is modified, and the save prompt lives
// here so it can be replaced in tests.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace zz {

class TZuzirIzView;

enum TSaveChoice : uint8_t { scSave, scDiscard, scCancel };

class TDocumentState : public QObject {
 public:
  // Window is the top-level window whose title shows the state.
  TDocumentState(QWidget& Window, TZuzirIzView& View);

  // Something changed that no file holds.
  void MarkModified();
  // The document now equals its file (after a load or a successful save):
  // clears the mark and the stack's and layers' change flags.
  void MarkSaved();
  // The mark or any change flag of the stack and its layers.
  bool Modified() const;
  // Reads the flags again and updates the title.
  void Refresh();

  // When modified, asks "Save changes to the document?". Save runs Save and
  // reports whether the document was written. True when the caller may go
  // on: nothing to save, saved, or discarded.
  bool ConfirmDiscard(const std::function<bool()>& Save);

  // The prompt (default: a message box with Save, Discard and Cancel).
  std::function<TSaveChoice()> fAskSave;

 private:
  void ApplyTitle();

  QWidget& fWindow;
  TZuzirIzView& fView;
  bool fMarked = false;
  bool fApplying = false;
};

}  // namespace zz
