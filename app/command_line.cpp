#include "app/command_line.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "app/unit1.h"

namespace zz {

namespace {

constexpr const char* kFurtherWindow = "ZZ_FURTHER_WINDOW";
// A window manager maximises or places a new window shortly after it is
// shown; the size counts as final once it has not changed for this long.
constexpr int kSettleMs = 250;
// ... or after this long at most.
constexpr int kSettleLimitMs = 3000;

// Opens the file once Window's size has settled, then deletes itself.
class TSettledOpen : public QObject {
 public:
  TSettledOpen(TForm1& Window, QString FileName, std::function<void()> Then)
      : QObject(&Window), fWindow(Window), fFile(std::move(FileName)), fThen(std::move(Then)) {
    fQuiet.setSingleShot(true);
    fQuiet.setInterval(kSettleMs);
    connect(&fQuiet, &QTimer::timeout, this, [this] { Open(); });
    fLimit.setSingleShot(true);
    connect(&fLimit, &QTimer::timeout, this, [this] { Open(); });
    fLimit.start(kSettleLimitMs);
    fQuiet.start();
    Window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* e) override {
    if (Watched == &fWindow && (e->type() == QEvent::Resize || e->type() == QEvent::Show ||
                                e->type() == QEvent::WindowStateChange))
      fQuiet.start();
    return false;
  }

 private:
  void Open() {
    if (fDone) return;
    fDone = true;
    fQuiet.stop();
    fLimit.stop();
    fWindow.removeEventFilter(this);
    fWindow.Files().OpenFiles({fFile});
    if (fThen) fThen();
    deleteLater();
  }

  TForm1& fWindow;
  QString fFile;
  std::function<void()> fThen;
  QTimer fQuiet, fLimit;
  bool fDone = false;
};

}  // namespace

bool StartWindowProcess(const QString& FileName) {
  QProcess p;
  p.setProgram(QCoreApplication::applicationFilePath());
  // An absolute path is never taken for an option.
  p.setArguments({QFileInfo(FileName).absoluteFilePath()});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kFurtherWindow, "1");
  p.setProcessEnvironment(env);
  return p.startDetached();
}

bool IsFurtherWindow() { return qEnvironmentVariableIsSet(kFurtherWindow); }

void OpenCommandLineFiles(TForm1& Window, const QStringList& Files, const TStartWindow& Start,
                          const std::function<void()>& Then) {
  QStringList failed;
  for (const QString& f : Files.mid(1))
    if (!Start || !Start(f)) failed << f;
  if (!failed.isEmpty()) Window.fShowError("A window could not be started for:\n" + failed.join('\n'));
  if (Files.isEmpty()) {
    if (Then) Then();
    return;
  }
  new TSettledOpen(Window, Files.first(), Then);
}

}  // namespace zz
