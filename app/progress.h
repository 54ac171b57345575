// TProgress: the status-bar progress of long document work (loading and
// saving DAZ files, flattening; saves and exports run aside, see RunAside). The stack's progress events drive a
// QProgressBar that appears only once the work has lasted ShowDelay ms, and
// the window repaints in between (user input stays queued until the work
// ends). Work scopes also tell the rest of the window that the document is
// busy, so nothing writes or closes it halfway.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>

class QProgressBar;
class QStatusBar;

namespace zz {

class TIELayerStack;

class TProgress : public QObject {
 public:
  TProgress(QStatusBar& Bar, TIELayerStack& Stack);

  // Marks the document busy for its lifetime; the bar is hidden at its end.
  class TWork {
   public:
    explicit TWork(TProgress& P) : fP(P) { ++fP.fDepth; }
    ~TWork();
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;

   private:
    TProgress& fP;
  };

  // One progress event of the running work (percent). From the thread of
  // RunAside only the value is kept, for the window's thread to show.
  void Step(int32_t Percent);
  // The end of the running work (ignored from the thread of RunAside).
  void Finish();
  // Runs Work on a thread of its own while this thread keeps the window
  // painted (user input stays queued until the work ends); after ShowDelay ms
  // the bar shows the work's progress, or that it is busy. Work must not
  // touch widgets; fOnAside(true) and (false) frame it so the window keeps
  // away from the document meanwhile. Work's exception is rethrown here.
  bool RunAside(const std::function<bool()>& Work);
  std::function<void(bool Aside)> fOnAside;
  // Inside a work scope or between a progress event and the end of work.
  bool Busy() const { return fDepth > 0 || fRunning; }

  int32_t ShowDelay() const { return fShowDelay; }
  void SetShowDelay(int32_t Ms) { fShowDelay = Ms; }
  QProgressBar* Bar() const { return fBar; }

 private:
  QProgressBar* fBar;
  QElapsedTimer fClock;     // since the first event of the work
  QElapsedTimer fLastPump;  // since events were last processed
  int32_t fShowDelay = 500;
  int32_t fDepth = 0;
  bool fRunning = false;
  bool fPumping = false;
  std::atomic<int32_t> fAsideValue{-1};  // last step reported aside, -1 none
};

}  // namespace zz
