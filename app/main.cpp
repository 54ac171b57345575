// zuziriz: the layered image editor. "zuziriz FILE" opens FILE as Open does.
#include <QApplication>

#include "app/unit1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZuzirIz");
  zz::TForm1 form;
  form.showMaximized();
  if (argc > 1) form.OpenFile(QString::fromLocal8Bit(argv[1]));
  return QApplication::exec();
}
