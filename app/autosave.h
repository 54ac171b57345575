// TAutosave: writes the modified document every Interval ms to this run's
// recovery file, $XDG_STATE_HOME/zuziriz/recovery/zuziriz-PID-MSECS.daz
// (default state folder ~/.local/state), in the DAZ form with raw pixels and
// no thumbnail, replaced atomically; folder 0700, file 0600. A save or a
// normal close removes it. At start-up the files of runs that are gone (no
// live editor with that pid, or this pid before it was reused) are offered
// for recovery.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

namespace zz {

class TIELayerStack;

inline constexpr int32_t kAutosaveInterval = 2 * 60 * 1000;

struct TRecoveryFile {
  QString Path;
  QDateTime Time;  // of the last write
  int64_t Pid = 0;
};

class TAutosave : public QObject {
 public:
  explicit TAutosave(TIELayerStack& Stack, QObject* Parent = nullptr);
  ~TAutosave() override;

  // The folder of recovery files (created on demand).
  static QString RecoveryDir();
  // This run's file (it exists only after a write).
  QString FileName() const;
  // Recovery files left by runs that are gone, newest first.
  std::vector<TRecoveryFile> StaleFiles() const;

  int32_t Interval() const { return fTimer.interval(); }
  void SetInterval(int32_t Ms) { fTimer.setInterval(Ms); }

  // One timer tick: writes when fIsModified says so and fCanWrite allows.
  void Tick();
  // Writes the document now; raises EIEException when it cannot.
  void Write();
  // Removes this run's file and any recovered file it took over.
  void Remove();

  // Offers each stale file through fAskRecover; a recovered one is loaded by
  // fLoad and the offers stop. Discarded files are deleted; a file that
  // fails to load is reported through fShowError and set aside (renamed
  // ".damaged") so it is not offered again. Returns whether one was loaded.
  bool OfferRecovery();

  std::function<bool()> fIsModified;
  std::function<bool()> fCanWrite;
  // True: recover the file written at the given time.
  std::function<bool(const QDateTime&)> fAskRecover;
  // Loads a recovery file into the document; throws on failure.
  std::function<void(const QString& Path)> fLoad;
  std::function<void(const QString& Message)> fShowError;

 private:
  // The folder with owner-only access; empty when it cannot be made safe.
  static QString EnsureDir();

  TIELayerStack& fStack;
  QTimer fTimer;
  const int64_t fPid;
  const int64_t fStarted;
  QStringList fAdopted;    // recovered files kept until this run writes its own
  bool fReported = false;  // a failed write is shown once
};

}  // namespace zz
