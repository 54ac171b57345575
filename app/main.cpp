// zuziriz: the layered image editor. "zuziriz FILE..." opens the first FILE as
// Open does and reports the others as not opened; then the work of a run that
// ended without closing is offered for recovery.
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "app/unit1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZuzirIz");
  zz::TForm1 form;
  form.showMaximized();
  // Qt's own options are gone from arguments() by now.
  const QStringList files = QApplication::arguments().mid(1);
  QTimer::singleShot(0, &form, [&form, files] {
    form.OpenFiles(files);
    form.OfferRecovery();
  });
  return QApplication::exec();
}
