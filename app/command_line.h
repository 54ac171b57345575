// The files named on the command line (and by the desktop's multi-file open):
// the first opens in this window once the window has its final size, so the
// picture fits the window the user sees; every further file opens in a
// window of its own, a new process of this program.
#pragma once

#include <QStringList>

#include <functional>

namespace zz {

class TForm1;

// Starts a new window for FileName; false when it could not be started.
using TStartWindow = std::function<bool(const QString& FileName)>;

// The default: this program again, with FileName and without the recovery
// offer (the first window makes it).
bool StartWindowProcess(const QString& FileName);
// Whether this process was started by StartWindowProcess.
bool IsFurtherWindow();

// Opens Files as described above; Then runs in Window after the first file
// was opened (or at once when there is none to open).
void OpenCommandLineFiles(TForm1& Window, const QStringList& Files, const TStartWindow& Start,
                          const std::function<void()>& Then);

}  // namespace zz
