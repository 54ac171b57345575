// zuziriz: the layered image editor. "zuziriz FILE..." opens the first FILE as
// Open does once the window has its final size, and every further FILE in a
// window of its own; then the first window offers the work of a run that
// ended without closing for recovery.
#include <QApplication>
#include <QStringList>

#include "app/command_line.h"
#include "app/unit1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZuzirIz");
  zz::TForm1 form;
  form.showMaximized();
  // Qt's own options are gone from arguments() by now.
  const QStringList files = QApplication::arguments().mid(1);
  const bool offerRecovery = !zz::IsFurtherWindow();
  zz::OpenCommandLineFiles(form, files, zz::StartWindowProcess, [&form, offerRecovery] {
    if (offerRecovery) form.Files().OfferRecovery();
  });
  return QApplication::exec();
}
