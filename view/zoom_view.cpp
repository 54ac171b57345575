// Zoom: setting it with the centre kept, fitting, automatic fitting, zoom
// steps, zooming about a point, and the delayed full-quality redraw.
#include "view/zoom_view.h"

#include <algorithm>
#include <cmath>

#include "document/ie_math.h"

namespace zz {

namespace {

// Largest zoomed document side: the layout adds offsets and extents to it in
// 32-bit control coordinates, which must not saturate.
constexpr double kMaxZoomedSide = 1 << 28;

}  // namespace

// Done here because fQuality and the overriding TimerRunning() no longer exist when the base
// destructor runs.
TIEZoomView::~TIEZoomView() {
  if (fHost && fQuality.TimerRunning) fHost->HostStopTimer();
}

// ---------------------------------------------------------------- zoom

void TIEZoomView::SetZoomEx(TZoomKind Kind, double Value) {
  ViewChanging(2, Value);
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(Value > 0) || !std::isfinite(Value)) return;
  const TIEViewMetrics m = Metrics();
  const double side = Kind == zkX   ? m.LayersWidth
                      : Kind == zkY ? m.LayersHeight
                                    : std::max(m.LayersWidth, m.LayersHeight);
  // The limit is 2^28 = 268435456 control pixels. A side of 10000 therefore allows about 2684354
  // %, and a larger request leaves the zoom as it was.
  if (side * Value / 100.0 > kMaxZoomedSide) return;
  const double zx = fGeometry.ZoomX(), zy = fGeometry.ZoomY();
  const bool differs = Kind == zkX   ? Value != zx
                       : Kind == zkY ? Value != zy
                                     : (Value != zx || Value != zy);
  if (!differs) return;
  TIEFitSettings& fit = FitSettings();
  // Without this, AutoFitStep in the Update below would replace the zoom just set. The option
  // turns automatic fitting off for good; otherwise it is only suspended until Fit clears the
  // flag.
  if (fit.DisplayOptions & DO(iedoDisableAutoFitWhenZoom)) fit.AutoStretch = fit.AutoShrink = false;
  else fit.TempDisableAutoFit = true;
  LockPaint();
  // The axis that was not asked for keeps its present zoom. The metrics were taken before the
  // change, so they describe the view whose centre is to be kept.
  fGeometry.StoreZoomKeepCentre(m, Kind == zkY ? zx : Value, Kind == zkX ? zy : Value);
  // Armed with the new zoom, so that returning to 100 % needs no delay.
  ArmDelayedQuality();
  SetUpdateReason(ieurZoomed);
  Update();
  Update();
  UnlockPaint();
  Invalidate();
  ViewChanged(1);
}

void TIEZoomView::Fit(bool StretchSmall, double Cropping) {
  const TIEViewMetrics m = Metrics();
  if (m.LayersWidth < 2 || m.LayersHeight < 2) return;
  // Must precede GetIdealZoom, which reads the metrics afresh and so measures the area without
  // bars.
  HideScrollBars();
  double z = GetIdealZoom(Cropping);
  if (!StretchSmall && z > 100) z = 100;
  const double before = Zoom();
  SetZoomEx(zkBoth, z);
  // SetZoomEx may have suspended automatic fitting; a fit is no reason to keep it suspended.
  FitSettings().TempDisableAutoFit = false;
  if (Zoom() == before) Update();  // the bars were hidden; show what is still needed
}

void TIEZoomView::AutoFitStep() {
  const TIEFitSettings& fit = FitSettings();
  // Runs at the start of each Update that is not locked, so it has to give up early when fitting
  // is off or suspended. A layer in text editing also holds the zoom still.
  if (!(fit.AutoStretch || fit.AutoShrink) || fit.TempDisableAutoFit) return;
  const TIEViewMetrics m = Metrics();
  if (m.LayersWidth <= 0 || m.LayersHeight <= 0 || fTextEditingLayer >= 0) return;
  double z = fGeometry.GetIdealZoom(m, fit.AutoStretch, fit.AutoShrink, fit.Mode);
  ViewChanging(2, z);
  // 0 means that neither enlarging nor reducing applies: the zoom stays.
  if (z <= 0) return;
  if (z < 0.01) z = 0.01;
  // Stored directly in the geometry: SetZoomEx would call Update, which is already running, and
  // would switch off or suspend the automatic fitting itself.
  fGeometry.StoreZoomKeepCentre(m, z, z);
  ViewChanged(0);
  const TIEViewPlacement& p = fGeometry.Placement();
  if (UpdateReason() == ieurIO && fit.Cropping != 0 && p.HAlign == iehCenter && p.VAlign == ievCenter)
    CenterImage();
}

void TIEZoomView::SetFitting(bool Stretch, bool Shrink, TIEFitMode Mode) {
  TIEFitSettings& fit = FitSettings();
  fit.AutoStretch = Stretch;
  fit.AutoShrink = Shrink;
  fit.Mode = Mode;
  Update();
}

void TIEZoomView::SetAutoShrink(bool v) {
  TIEFitSettings& fit = FitSettings();
  fit.AutoShrink = v;
  // With the option set, an image shown at 40 % goes back to 100 % once shrinking is off. SetZoom
  // updates the view itself, hence the else.
  if (!v && Zoom() < 100 && (fit.DisplayOptions & DO(iedoDisableAutoFitWhenZoom))) SetZoom(100);
  else Update();
}

void TIEZoomView::ZoomIn(bool FitAndFullOnly, int32_t X, int32_t Y) {
  const double z = Zoom();
  double nz;
  // Moves between the fitting zoom and 100 % only. With a fit of 40, a zoom of 25 goes to 40, then
  // to 100, and a further call does nothing.
  if (FitAndFullOnly) {
    const double f = GetIdealZoom(0);
    if (z < f) nz = f;
    else if (z < 100) nz = 100;
    else return;
  } else {
    nz = fGeometry.ApplyFitStop(Metrics(), z, TIEViewGeometry::ZoomStepUp(z));
  }
  const int32_t maxZoom = FitSettings().MaxZoom;
  // A MaxZoom of 0 or less means no limit. The hook below gets the limited value by reference, and
  // what it leaves there is not limited again.
  if (maxZoom > 0 && nz > maxZoom) nz = maxZoom;
  ZoomStepChosen(true, nz);
  if (X == -1 && Y == -1) SetZoom(nz);
  else if (nz != Zoom()) ZoomAt(X, Y, nz, false);
}

void TIEZoomView::ZoomOut(bool FitAndFullOnly, int32_t X, int32_t Y) {
  const double z = Zoom();
  double nz;
  // With a fit of 150, a zoom of 200 goes to 150, then to 100, and a further call does nothing.
  if (FitAndFullOnly) {
    const double f = GetIdealZoom(0);
    if (z > f) nz = f;
    else if (z > 100) nz = 100;
    else return;
  } else {
    nz = fGeometry.ApplyFitStop(Metrics(), z, TIEViewGeometry::ZoomStepDown(z));
  }
  ZoomStepChosen(false, nz);
  if (X == -1 || Y == -1) SetZoom(nz);
  else if (nz != Zoom()) ZoomAt(X, Y, nz, false);
}

void TIEZoomView::ZoomAt(int32_t x, int32_t y, double ZoomVal, bool Center) {
  ViewChanging(0, x);
  ViewChanging(1, y);
  if (!(ZoomVal > 0) || !std::isfinite(ZoomVal)) return;
  LockPaint();
  const TRect canvas = LayersRectView();
  // The document point under (x, y) has to be read before SetZoom, which changes the mapping. It
  // is taken relative to the canvas, whose origin need not be 0 with a dynamic canvas.
  const int32_t bx = static_cast<int32_t>(XScr2Bmp(x)) - canvas.Left;
  const int32_t by = static_cast<int32_t>(YScr2Bmp(y)) - canvas.Top;
  SetZoom(ZoomVal);
  const double k = ZoomVal / 100.0;
  const int32_t margin = fGeometry.Placement().OuterMargin;
  int32_t vx, vy;
  if (Center) {
    // Puts the point in the middle of the drawing area: bx = 100 at 200 % in an area 301 wide
    // gives 200 - 150 = 50.
    vx = Trunc(bx * k - DrawingAreaWidth() / 2);
    vy = Trunc(by * k - DrawingAreaHeight() / 2);
  } else {
    // Keeps the point near the given position: bx = 100 at 200 %, x = 50 and no margin give 200 -
    // 50 + 0 + 2 = 152. SetViewXY then clamps the result.
    vx = Trunc(bx * k - x + margin + k);
    vy = Trunc(by * k - y + margin + k);
  }
  SetViewXY(vx, vy);
  UnlockPaint();
  Layout();
}

// ---------------------------------------------------------------- delayed quality

void TIEZoomView::ArmDelayedQuality() {
  TIEDelayedQuality& q = fQuality;
  // A filter makes no difference to delay at 100 %, and fast drawing counts only with more than
  // one layer.
  const bool filterDelayed = q.DelayZoomFilter && q.ZoomFilter != rfNone && Zoom() != 100;
  const bool fastDelayed = q.LayersFastDrawing == iefDelayed && LayersCount() > 1;
  if ((!filterDelayed && !fastDelayed) || q.DelayZoomTicks <= 0) return;
  // Each call restarts the count, so continued scrolling keeps putting the redraw off. The default
  // 4 ticks of 210 ms make about 840 ms from a fresh start.
  q.ViewStable = q.DelayZoomTicks;
  if (!q.TimerRunning) {
    // Set even without a host; SetHost then starts the timer when one arrives.
    q.TimerRunning = true;
    if (fHost) fHost->HostStartTimer(kTimerInterval);
  }
}

void TIEZoomView::TimerTick() {
  TIEDelayedQuality& q = fQuality;
  const bool pending = q.ViewStable > 0;
  // From 4, three ticks end here and the fourth goes on to stop the timer and redraw. A tick with
  // nothing pending only stops the timer.
  if (pending && --q.ViewStable > 0) return;
  if (q.TimerRunning) {
    q.TimerRunning = false;
    if (fHost) fHost->HostStopTimer();
  }
  if (pending) Update();  // the full-quality redraw
}

TResampleFilter TIEZoomView::DisplayFilter() const {
  if (fQuality.ZoomFilter == rfNone) return rfNone;
  // ViewStable is already 0 when TimerTick calls Update, so that redraw gets the real filter.
  if (fQuality.DelayZoomFilter && fQuality.ViewStable > 0) return rfNone;
  return fQuality.ZoomFilter;
}

void TIEZoomView::SetZoomFilter(TResampleFilter v) {
  fQuality.ZoomFilter = v;
  Update();
}

}  // namespace zz
