/*
 * Shows the progress of long document work in the status bar while keeping the window painted.
 * Work on the window's thread reports through the stack's events to Step, which also pumps paint
 * events; RunAside instead moves the work to a second thread and polls an atomic value with a
 * timer. Nested work scopes share one depth counter, and the bar is put away when the outermost
 * scope ends.
 */
#include "app/progress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <exception>
#include <thread>

#include "document/layer_stack.h"

namespace zz {

namespace {

// Repaints at most this often while the work runs.
constexpr qint64 kPumpIntervalMs = 50;

}  // namespace

TProgress::TProgress(QStatusBar& Bar, TIELayerStack& Stack) : QObject(&Bar) {
  fBar = new QProgressBar(&Bar);
  fBar->setObjectName("ProgressBar1");
  fBar->setRange(0, 100);
  fBar->setMaximumWidth(200);
  fBar->setTextVisible(true);
  Bar.addPermanentWidget(fBar);
  fBar->hide();
  // Handlers already set on the stack are kept and called first, so this object adds to them
  // rather than replacing them.
  auto progress = std::move(Stack.fOnProgress);
  Stack.fOnProgress = [this, progress](TIELayerStack* s, int32_t p) {
    if (progress) progress(s, p);
    Step(p);
  };
  auto finish = std::move(Stack.fOnFinishWork);
  Stack.fOnFinishWork = [this, finish](TIELayerStack* s) {
    if (finish) finish(s);
    Finish();
  };
}

TProgress::TWork::~TWork() {
  if (--fP.fDepth == 0) fP.Finish();
}

void TProgress::Step(int32_t Percent) {
  if (QThread::currentThread() != thread()) {
    fAsideValue.store(Percent);
    return;
  }
  if (!fRunning) {
    fRunning = true;
    fClock.start();
    fLastPump.start();
  }
  if (fBar->isHidden() && fClock.elapsed() >= fShowDelay) fBar->show();
  if (!fBar->isHidden()) fBar->setValue(std::clamp<int32_t>(Percent, 0, 100));
  // Events handled below may report progress again; fPumping stops such a call from pumping
  // recursively.
  if (fPumping || fLastPump.elapsed() < kPumpIntervalMs) return;
  // Paint and timer events only: a click must not start another command
  // while this one is halfway through the document.
  fPumping = true;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  fPumping = false;
  fLastPump.restart();
}

void TProgress::Finish() {
  // Nested work (a load inside a command) ends with its scope.
  if (fDepth > 0 || QThread::currentThread() != thread()) return;
  fRunning = false;
  fBar->hide();
  fBar->reset();
}

bool TProgress::RunAside(const std::function<bool()>& Work) {
  TWork work(*this);
  if (fOnAside) fOnAside(true);
  // Declared after the work scope and so destroyed before it: fOnAside(false) runs while the
  // document still counts as busy, also when Work throws.
  struct TBack {
    TProgress& p;
    ~TBack() {
      if (p.fOnAside) p.fOnAside(false);
    }
  } back{*this};
  fAsideValue.store(-1);
  QEventLoop loop;
  QTimer tick;
  QElapsedTimer clock;
  clock.start();
  auto show = [&] {
    if (fBar->isHidden() && clock.elapsed() >= fShowDelay) fBar->show();
    if (fBar->isHidden()) return;
    const int32_t v = fAsideValue.load();
    // Without steps of its own the work shows as busy.
    if (v < 0) {
      // An empty range makes QProgressBar show a busy indicator instead of a percentage.
      fBar->setRange(0, 0);
    } else {
      fBar->setRange(0, 100);
      fBar->setValue(std::clamp<int32_t>(v, 0, 100));
    }
  };
  connect(&tick, &QTimer::timeout, &loop, show);
  show();
  tick.start(kPumpIntervalMs);
  std::atomic<bool> ended{false};
  bool result = false;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      result = Work();
    } catch (...) {
      error = std::current_exception();
    }
    ended.store(true);
    // Queued, because the loop belongs to the window's thread and must be quit there.
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  if (!ended.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // Once joined, the worker's result and error can be read without a lock.
  worker.join();
  tick.stop();
  // Undoes the busy range before a possible rethrow, so the next work starts with percentages.
  fBar->setRange(0, 100);
  if (error) std::rethrow_exception(error);
  return result;
}

}  // namespace zz
