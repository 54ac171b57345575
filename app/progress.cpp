#include "app/progress.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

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
  if (!fRunning) {
    fRunning = true;
    fClock.start();
    fLastPump.start();
  }
  if (fBar->isHidden() && fClock.elapsed() >= fShowDelay) fBar->show();
  if (!fBar->isHidden()) fBar->setValue(std::clamp<int32_t>(Percent, 0, 100));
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
  if (fDepth > 0) return;
  fRunning = false;
  fBar->hide();
  fBar->reset();
}

}  // namespace zz
