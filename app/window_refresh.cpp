#include "app/window_refresh.h"

#include <QTimer>

#include "app/command_runner.h"
#include "app/progress.h"
#include "app/status_presenter.h"
#include "view/qt/thumbnail_widget.h"
#include "view/view.h"

namespace zz {

namespace {

// Thumbnails follow a drag or a burst of edits at this pace.
constexpr int kRefreshDelayMs = 60;

}  // namespace

TWindowRefresh::TWindowRefresh(TZuzirIzView& View, TZuzirIzMViewWidget& List, TStatusPresenter& Status,
                               TProgress& Progress, const TCommandRunner& Runner, QObject* Parent)
    : QObject(Parent), fView(View), fList(List), fStatus(Status), fProgress(Progress), fTimer(new QTimer(this)) {
  fTimer->setSingleShot(true);
  fTimer->setInterval(kRefreshDelayMs);
  connect(fTimer, &QTimer::timeout, this, [this, &Runner] { Runner.Run([this] { Deferred(); }); });
}

void TWindowRefresh::Thumbnails() {
  fList.Model().AssignLayers(fView, true, true, iemtpTop, false);
  fList.update();
  fDirtyList = false;
  fDirtyLayers.clear();
}

void TWindowRefresh::Schedule(int Layer) {
  if (Layer < 0) fDirtyList = true;
  else fDirtyLayers.insert(Layer);
  // Not restarted by later changes, so a long drag still refreshes.
  if (!fTimer->isActive()) fTimer->start();
}

void TWindowRefresh::Deferred() {
  // Never draw layers halfway through a load or a save.
  if (fProgress.Busy()) {
    fTimer->start();
    return;
  }
  TZuzirIzMView& list = fList.Model();
  if (fDirtyList || list.ImageCount() != fView.LayersCount()) {
    Thumbnails();
  } else {
    for (const int i : fDirtyLayers) list.UpdateLayerImage(fView, i, iemtpTop);
    fDirtyLayers.clear();
    list.SetSelectedImage(fView.LayersCurrent());
  }
  fStatus.RefreshUndoHints();
  fStatus.Refresh();
}

}  // namespace zz
