// A small real host for the view tests: a control of a given outer size with
// a 1-pixel border whose client area shrinks by the width of each visible
// scroll bar, a timer flag and counters of what the view asked for.
#pragma once

#include <vector>

#include "document/colors.h"
#include "layers/layer_factory.h"
#include "view/layer_keys.h"
#include "view/view.h"
#include "view/view_interaction.h"
#include "view/view_painter.h"

namespace zz::test {

class TTestHost : public TIEViewHost {
 public:
  TTestHost(int32_t controlW, int32_t controlH, int32_t border = 1)
      : fControlW(controlW), fControlH(controlH), fBorder(border) {}

  int32_t HostClientWidth() const override {
    return fControlW - 2 * fBorder - (Bars[iesbVertical].Visible ? kBar : 0);
  }
  int32_t HostClientHeight() const override {
    return fControlH - 2 * fBorder - (Bars[iesbHorizontal].Visible ? kBar : 0);
  }
  int32_t HostControlWidth() const override { return fControlW; }
  int32_t HostControlHeight() const override { return fControlH; }
  int32_t HostBorderSize() const override { return fBorder; }
  int32_t HostVScrollBarWidth() const override { return kBar; }
  int32_t HostHScrollBarHeight() const override { return kBar; }
  void HostInvalidate(const TRect*) override { ++Invalidations; }
  void HostSetScrollBar(TIEScrollBarKind Bar, const TIEScrollBarState& State) override {
    Bars[Bar] = State;
  }
  void HostStartTimer(int32_t IntervalMs) override {
    TimerRunning = true;
    TimerInterval = IntervalMs;
  }
  void HostStopTimer() override { TimerRunning = false; }

  // Ticks the view while its timer runs; returns the number of ticks.
  int32_t RunTimer(TZuzirIzView& view, int32_t maxTicks = 100) {
    int32_t n = 0;
    while (TimerRunning && n < maxTicks) {
      view.TimerTick();
      ++n;
    }
    return n;
  }

  static constexpr int32_t kBar = 17;
  TIEScrollBarState Bars[2];
  bool TimerRunning = false;
  int32_t TimerInterval = 0;
  int32_t Invalidations = 0;

 private:
  int32_t fControlW, fControlH, fBorder;
};

// A view hosted in a control of the given size showing a white w x h
// background, single selection as in the editor.
struct THostedView {
  THostedView(int32_t controlW, int32_t controlH, int32_t docW, int32_t docH)
      : host(controlW, controlH) {
    view.SetLayerOptions(view.LayerOptions() & ~LO(loAllowMultiSelect));
    view.IEBitmap()->Allocate(docW, docH, TColor(0xFFFFFF), 255);
    view.SetHost(&host);
  }
  TTestHost host;  // outlives the view
  TZuzirIzView view{DefaultLayerFactory()};
};

}  // namespace zz::test
