/*
 * Keeps the zoom track bar and the view's zoom in step. The bar and Fit handlers push a zoom into
 * the view; the view's change handler moves the bar with its signals blocked, so the update does
 * not echo back as a new zoom.
 */
#include "app/zoom_commands.h"

#include <QCursor>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

#include "app/status_presenter.h"
#include "document/ie_math.h"
#include "view/view.h"

namespace zz {

TZoomCommands::TZoomCommands(TZuzirIzView& View, QSlider& TrackBar, QToolButton& Fit, TStatusPresenter& Status)
    : fView(View), fTrackBar(TrackBar), fFit(Fit), fStatus(Status) {}

void TZoomCommands::TrackBarZoom1Change() {
  // Only while the pointer is over the bar: the position follows the pointer.
  const QPoint local = fTrackBar.mapFromGlobal(QCursor::pos());
  if (!fTrackBar.rect().contains(local)) return;
  const int w = fTrackBar.width() - 22;
  if (w <= 0) return;
  // With a width of 222, x = 111 gives (111 - 11) / 200, the middle of the range; the outer 11
  // pixels at either end fall outside it and are clamped below.
  const double pos =
      static_cast<double>(local.x() - 11) / w * (fTrackBar.maximum() - fTrackBar.minimum()) + fTrackBar.minimum();
  const int p = std::clamp(IERound(pos), fTrackBar.minimum(), fTrackBar.maximum());
  {
    const QSignalBlocker block(fTrackBar);
    fTrackBar.setValue(p);
  }
  fView.SetZoom(p);
  fStatus.Refresh();
}

void TZoomCommands::TrackBarZoom1Stepped() {
  fView.SetZoom(fTrackBar.value());
  fStatus.Refresh();
}

void TZoomCommands::ZuzirIzView1ViewChange() {
  {
    const QSignalBlocker block(fTrackBar);
    fTrackBar.setValue(IERound(fView.Zoom()));
  }
  fStatus.Refresh();
}

void TZoomCommands::Fit1Click() {
  // Releasing Fit sets the zoom to the bar's whole-number position.
  if (fFit.isChecked()) fView.Fit(true, 0);
  else fView.SetZoom(fTrackBar.value());
}

}  // namespace zz
