#include "app/autosave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "daz/container.h"
#include "document/ie_exception.h"

namespace zz {

namespace {

// Raw pixels: fastest to write and to read back after a crash.
constexpr int32_t kRawPixels = -2;

QByteArray ProcessName(const QString& Pid) {
  QFile f("/proc/" + Pid + "/comm");
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().trimmed();
}

// Whether Pid is a running editor (a process of this program's name).
bool LiveEditor(int64_t Pid) {
  const QByteArray name = ProcessName(QString::number(Pid));
  return !name.isEmpty() && name == ProcessName("self");
}

bool MakeOwnerDir(const QString& Path) {
  const QByteArray p = QFile::encodeName(Path);
  if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return (st.st_mode & 077) == 0 || ::chmod(p.constData(), 0700) == 0;
}

}  // namespace

TAutosave::TAutosave(TIELayerStack& Stack, QObject* Parent)
    : QObject(Parent), fStack(Stack), fPid(::getpid()), fStarted(QDateTime::currentMSecsSinceEpoch()) {
  fTimer.setInterval(kAutosaveInterval);
  connect(&fTimer, &QTimer::timeout, this, [this] { Tick(); });
  fTimer.start();
}

TAutosave::~TAutosave() = default;

QString TAutosave::RecoveryDir() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  // XDG base-directory rules ignore relative paths.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + "/.local/state";
  return QDir::cleanPath(base + "/zuziriz/recovery");
}

QString TAutosave::EnsureDir() {
  const QString dir = RecoveryDir();
  const QString app = QFileInfo(dir).path();
  if (!QDir().mkpath(QFileInfo(app).path())) return {};
  if (!MakeOwnerDir(app) || !MakeOwnerDir(dir)) return {};
  return dir;
}

QString TAutosave::FileName() const {
  return RecoveryDir() + QString("/zuziriz-%1-%2.daz").arg(fPid).arg(fStarted);
}

std::vector<TRecoveryFile> TAutosave::StaleFiles() const {
  static const QRegularExpression kName("^zuziriz-(\\d{1,10})-(\\d{1,20})\\.daz$");
  std::vector<TRecoveryFile> out;
  const QDir dir(RecoveryDir());
  for (const QFileInfo& fi : dir.entryInfoList({"zuziriz-*.daz"}, QDir::Files | QDir::NoSymLinks)) {
    const QRegularExpressionMatch m = kName.match(fi.fileName());
    if (!m.hasMatch()) continue;
    const int64_t pid = m.captured(1).toLongLong();
    const int64_t started = m.captured(2).toLongLong();
    if (pid == fPid && started == fStarted) continue;  // this run's own
    // Another editor still running keeps its file; this pid with another
    // start time was an earlier process.
    if (pid != fPid && LiveEditor(pid)) continue;
    out.push_back({fi.absoluteFilePath(), fi.lastModified(), pid});
  }
  std::sort(out.begin(), out.end(), [](const TRecoveryFile& a, const TRecoveryFile& b) { return a.Time > b.Time; });
  return out;
}

void TAutosave::Tick() {
  if (!fIsModified || !fIsModified()) return;
  if (fCanWrite && !fCanWrite()) return;
  try {
    Write();
    fReported = false;
  } catch (const std::exception& e) {
    if (!fReported && fShowError) fShowError(QString("Autosave failed: %1").arg(QString::fromUtf8(e.what())));
    fReported = true;
  }
}

void TAutosave::Write() {
  if (EnsureDir().isEmpty()) throw EIEException("The recovery folder cannot be used: " + RecoveryDir().toStdString());
  const QByteArray name = QFile::encodeName(FileName());
  // The atomic replacement keeps the mode of the file it replaces, so the
  // first write starts from an owner-only empty file.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  LayersSaveToFile(fStack, name.toStdString(), kRawPixels);
  ::chmod(name.constData(), 0600);
  // This run's file now holds the work that the recovered file held.
  for (const QString& f : fAdopted) QFile::remove(f);
  fAdopted.clear();
}

void TAutosave::Remove() {
  QFile::remove(FileName());
  for (const QString& f : fAdopted) QFile::remove(f);
  fAdopted.clear();
}

bool TAutosave::OfferRecovery() {
  for (const TRecoveryFile& f : StaleFiles()) {
    if (!fAskRecover || !fAskRecover(f.Time)) {
      QFile::remove(f.Path);
      continue;
    }
    try {
      fLoad(f.Path);
      fAdopted << f.Path;
      return true;
    } catch (const std::exception& e) {
      if (fShowError)
        fShowError(QString("The recovery file \"%1\" is damaged and was not recovered: %2")
                       .arg(f.Path, QString::fromUtf8(e.what())));
      // Kept for a manual rescue, but never offered again.
      QFile::remove(f.Path + ".damaged");
      QFile::rename(f.Path, f.Path + ".damaged");
    }
  }
  return false;
}

}  // namespace zz
