// TIEZoomView: zoom and fitting of the viewport: setting the zoom with the
// centre kept, fitting and automatic fitting, the zoom steps, zooming about a
// point, and the delayed full-quality redraw that follows a zoom or a scroll.
#pragma once

#include <cstdint>

#include "view/viewport.h"

namespace zz {

// The delayed full-quality redraw: its settings and countdown.
struct TIEDelayedQuality {
  TResampleFilter ZoomFilter = rfNone;
  bool DelayZoomFilter = false;
  TIEFastDrawing LayersFastDrawing = iefDelayed;
  int32_t DelayZoomTicks = 4;
  int32_t ViewStable = 0;  // ticks left before the full-quality redraw (0 = stable)
  bool TimerRunning = false;
};

class TIEZoomView : public TIEViewport {
 public:
  explicit TIEZoomView(TIELayerFactory& Factory) : TIEViewport(Factory) {}
  ~TIEZoomView() override;

  // One tick of the 210 ms timer.
  void TimerTick();

  // --- zoom
  void SetZoom(double v) { SetZoomEx(zkBoth, v); }
  void SetZoomX(double v) { SetZoomEx(zkX, v); }
  void SetZoomY(double v) { SetZoomEx(zkY, v); }
  // The whole document visible; without StretchSmall never above 100 %.
  void Fit(bool StretchSmall = true, double Cropping = 0);
  double GetIdealZoom(double Cropping = 0) const { return fGeometry.GetIdealZoom(Metrics(), Cropping); }
  // One step; X = Y = -1 about the centre, else about (X, Y).
  void ZoomIn(bool FitAndFullOnly = false, int32_t X = -1, int32_t Y = -1);
  void ZoomOut(bool FitAndFullOnly = false, int32_t X = -1, int32_t Y = -1);
  void ZoomAt(int32_t x, int32_t y, double ZoomVal, bool Center);
  // Fit and zoom limits; the setters that change what is shown update the view.
  TIEFitSettings& FitSettings() { return fGeometry.FitSettings(); }
  void SetAutoFit(bool v) { SetFitting(v, v, FitSettings().Mode); }
  void SetAutoStretch(bool v) { SetFitting(v, FitSettings().AutoShrink, FitSettings().Mode); }
  void SetAutoShrink(bool v);
  void SetFitMode(TIEFitMode v) { SetFitting(FitSettings().AutoStretch, FitSettings().AutoShrink, v); }
  void SetMaxZoom(int32_t v) { FitSettings().MaxZoom = v; }

  // --- delayed quality
  const TIEDelayedQuality& Quality() const { return fQuality; }
  void SetZoomFilter(TResampleFilter v);
  void SetDelayZoomFilter(bool v) { fQuality.DelayZoomFilter = v; }
  void SetLayersFastDrawing(TIEFastDrawing v) { fQuality.LayersFastDrawing = v; }
  int32_t ViewStable() const { return fQuality.ViewStable; }
  bool TimerRunning() const override { return fQuality.TimerRunning; }
  TResampleFilter DisplayFilter() const override;
  // Starts the countdown to the full-quality redraw when a delayed filter or
  // delayed fast drawing asks for it.
  void ArmDelayedQuality() override;

 protected:
  enum TZoomKind : uint8_t { zkX, zkY, zkBoth };
  void SetZoomEx(TZoomKind Kind, double Value);
  void SetFitting(bool Stretch, bool Shrink, TIEFitMode Mode);
  void AutoFitStep() override;
  // The step ZoomIn (In) or ZoomOut chose; the view's events may change it.
  virtual void ZoomStepChosen(bool /*In*/, double& /*NewZoom*/) {}

 private:
  TIEDelayedQuality fQuality;
};

}  // namespace zz
