// TZoomCommands: the zoom track bar, the Fit toggle, and the bar following
// the view's zoom.
#pragma once

class QSlider;
class QToolButton;

namespace zz {

class TStatusPresenter;
class TZuzirIzView;

class TZoomCommands {
 public:
  TZoomCommands(TZuzirIzView& View, QSlider& TrackBar, QToolButton& Fit, TStatusPresenter& Status);

  // A pointer change of the track bar: the zoom follows the pointer.
  void TrackBarZoom1Change();
  // A keyboard or accessibility step of the track bar: zoom to its position.
  void TrackBarZoom1Stepped();
  void ZuzirIzView1ViewChange();
  void Fit1Click();

 private:
  TZuzirIzView& fView;
  QSlider& fTrackBar;
  QToolButton& fFit;
  TStatusPresenter& fStatus;
};

}  // namespace zz
