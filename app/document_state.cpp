#include "app/document_state.h"

#include <QMessageBox>
#include <QWidget>

#include "view/view.h"

namespace zz {

namespace {

const QString kPlaceholder = QStringLiteral("[*]");

}  // namespace

TDocumentState::TDocumentState(QWidget& Window, TZuzirIzView& View) : fWindow(Window), fView(View) {
  fAskSave = [this] {
    const auto b = QMessageBox::question(&fWindow, fWindow.windowTitle().remove(kPlaceholder),
                                         "Save changes to the document?",
                                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                         QMessageBox::Save);
    return b == QMessageBox::Save ? scSave : b == QMessageBox::Discard ? scDiscard : scCancel;
  };
  // The caption is rewritten by the status refresh; the placeholder follows it.
  connect(&fWindow, &QWidget::windowTitleChanged, this, [this] { ApplyTitle(); });
}

void TDocumentState::MarkModified() {
  fMarked = true;
  ApplyTitle();
}

void TDocumentState::MarkSaved() {
  fMarked = false;
  fView.SetModified(false);
  fView.SetPendingLayersChange(false);
  for (int32_t i = 0; i < fView.LayersCount(); ++i) fView.Layers(i)->SetModified(false);
  ApplyTitle();
}

bool TDocumentState::Modified() const {
  if (fMarked || fView.Modified() || fView.PendingLayersChange()) return true;
  for (int32_t i = 0; i < fView.LayersCount(); ++i)
    if (fView.Layers(i)->Modified()) return true;
  return false;
}

void TDocumentState::Refresh() {
  // Latched: an Update clears the pending flag, the change stays unsaved.
  if (!fMarked && Modified()) fMarked = true;
  ApplyTitle();
}

void TDocumentState::ApplyTitle() {
  if (fApplying) return;
  fApplying = true;
  const bool modified = Modified();
  QString title = fWindow.windowTitle();
  title.remove(kPlaceholder);
  // Only a modified document carries the placeholder, so the caption of a
  // saved one is exactly what the status refresh wrote.
  if (modified) title += kPlaceholder;
  if (title != fWindow.windowTitle()) fWindow.setWindowTitle(title);
  fWindow.setWindowModified(modified);
  fApplying = false;
}

bool TDocumentState::ConfirmDiscard(const std::function<bool()>& Save) {
  Refresh();
  if (!Modified()) return true;
  switch (fAskSave()) {
    case scSave: return Save();
    case scDiscard: return true;
    default: return false;
  }
}

}  // namespace zz
