// The view on its host: sizes, updating, zoom with the centre kept, fitting,
// automatic fitting, zoom steps, scrolling, scroll bars and the delayed
// full-quality redraw.
#include "view/viewport.h"

#include <algorithm>
#include <cmath>

#include "document/global_settings.h"
#include "document/ie_math.h"

namespace zz {

namespace {

// Largest zoomed document side: the layout adds offsets and extents to it in
// 32-bit control coordinates, which must not saturate.
constexpr double kMaxZoomedSide = 1 << 28;

}  // namespace

TIEViewport::TIEViewport(TIELayerFactory& Factory) : TIELayerStack(Factory) {}

TIEViewport::~TIEViewport() {
  if (fHost && fQuality.TimerRunning) fHost->HostStopTimer();
  fHost = nullptr;
}

void TIEViewport::SetHost(TIEViewHost* Host) {
  if (fHost && fQuality.TimerRunning) fHost->HostStopTimer();
  fHost = Host;
  fBarState[iesbHorizontal] = fBarState[iesbVertical] = TIEScrollBarState{};
  if (fHost && fQuality.TimerRunning) fHost->HostStartTimer(kTimerInterval);
  Update();
}

void TIEViewport::Invalidate(const TRect* r) {
  if (fHost && fLockPaint == 0) fHost->HostInvalidate(r);
}

// ---------------------------------------------------------------- sizes

int32_t TIEViewport::ClientWidth() const {
  return fHost ? std::max(0, fHost->HostClientWidth()) : kDefaultClientWidth;
}

int32_t TIEViewport::ClientHeight() const {
  return fHost ? std::max(0, fHost->HostClientHeight()) : kDefaultClientHeight;
}

int32_t TIEViewport::ControlWidth() const {
  return fHost ? std::max(0, fHost->HostControlWidth()) : kDefaultClientWidth + 2;
}

int32_t TIEViewport::ControlHeight() const {
  return fHost ? std::max(0, fHost->HostControlHeight()) : kDefaultClientHeight + 2;
}

int32_t TIEViewport::DrawingAreaWidth() const {
  return std::max(0, ClientWidth() - 2 * fGeometry.Placement().OuterMargin);
}

int32_t TIEViewport::DrawingAreaHeight() const {
  return std::max(0, ClientHeight() - 2 * fGeometry.Placement().OuterMargin);
}

TRect TIEViewport::LayersRectView() const {
  if (LayersCount() == 0) return TRect{};
  if (HasLayerOption(loDynamicCanvas)) return LayersRect();
  const TIELayer* l0 = Layers(0);
  return TRect{0, 0, l0->Width(), l0->Height()};
}

TIEViewMetrics TIEViewport::Metrics() const {
  TIEViewMetrics m;
  m.ClientWidth = ClientWidth();
  m.ClientHeight = ClientHeight();
  m.ControlWidth = ControlWidth();
  m.ControlHeight = ControlHeight();
  m.Border = fHost ? std::max(0, fHost->HostBorderSize()) : 1;
  m.VScrollBarWidth = fHost ? fHost->HostVScrollBarWidth() : 17;
  m.HScrollBarHeight = fHost ? fHost->HostHScrollBarHeight() : 17;
  m.Canvas = LayersRectView();
  m.LayerCount = LayersCount();
  if (m.LayerCount > 0) {
    const TRect all = LayersRect();
    m.LayersWidth = all.Width();
    m.LayersHeight = all.Height();
  }
  m.StyleEdge = StyleEdge();
  return m;
}

const TIEViewLayout& TIEViewport::Layout() const {
  return fGeometry.Layout(LayersRectView(), DrawingAreaWidth(), DrawingAreaHeight());
}

int32_t TIEViewport::XBmp2Scr(int32_t x, bool UseCurrentLayer) const {
  return UseCurrentLayer ? CurrentLayer()->ConvXBmp2Scr(x) : XBmp2Scr(static_cast<double>(x));
}

int32_t TIEViewport::YBmp2Scr(int32_t y, bool UseCurrentLayer) const {
  return UseCurrentLayer ? CurrentLayer()->ConvYBmp2Scr(y) : YBmp2Scr(static_cast<double>(y));
}

int32_t TIEViewport::XScr2Bmp(int32_t x, bool UseCurrentLayer) const {
  return UseCurrentLayer ? CurrentLayer()->ConvXScr2Bmp(x) : static_cast<int32_t>(XScr2Bmp(x));
}

int32_t TIEViewport::YScr2Bmp(int32_t y, bool UseCurrentLayer) const {
  return UseCurrentLayer ? CurrentLayer()->ConvYScr2Bmp(y) : static_cast<int32_t>(YScr2Bmp(y));
}

// ---------------------------------------------------------------- updating

void TIEViewport::Update() {
  if (fLockUpdate > 0 || LayersCount() == 0) return;
  fPendingLayersChange = false;
  AutoFitStep();

  if (fGeometry.ClampView(Metrics())) ViewChanged(0);

  const int32_t cw0 = ClientWidth(), ch0 = ClientHeight();
  UpdateScrollBars();
  if ((ClientWidth() != cw0 || ClientHeight() != ch0) && !fInScrollBarUpdate) {
    // Showing or hiding a bar changed the area: one more pass, no deeper.
    struct Guard {
      bool& f;
      ~Guard() { f = false; }
    } guard{fInScrollBarUpdate};
    fInScrollBarUpdate = true;
    Update();
    return;
  }
  Layout();
  fUpdateBackBuffer = true;
  Invalidate();
  fUpdateReason = ieurDefault;
}

void TIEViewport::UnlockUpdate() {
  if (fLockUpdate > 0 && --fLockUpdate == 0) Update();
}

void TIEViewport::UnlockPaint() {
  if (fLockPaint > 0 && --fLockPaint == 0 && fUpdateBackBuffer) Invalidate();
}

// ---------------------------------------------------------------- zoom

void TIEViewport::SetZoomEx(TZoomKind Kind, double Value) {
  ViewChanging(2, Value);
  if (!(Value > 0) || !std::isfinite(Value)) return;
  const TIEViewMetrics m = Metrics();
  const double side = Kind == zkX   ? m.LayersWidth
                      : Kind == zkY ? m.LayersHeight
                                    : std::max(m.LayersWidth, m.LayersHeight);
  if (side * Value / 100.0 > kMaxZoomedSide) return;
  const double zx = fGeometry.ZoomX(), zy = fGeometry.ZoomY();
  const bool differs = Kind == zkX   ? Value != zx
                       : Kind == zkY ? Value != zy
                                     : (Value != zx || Value != zy);
  if (!differs) return;
  TIEFitSettings& fit = FitSettings();
  if (fit.DisplayOptions & DO(iedoDisableAutoFitWhenZoom)) fit.AutoStretch = fit.AutoShrink = false;
  else fit.TempDisableAutoFit = true;
  LockPaint();
  fGeometry.StoreZoomKeepCentre(m, Kind == zkY ? zx : Value, Kind == zkX ? zy : Value);
  // Armed with the new zoom, so that returning to 100 % needs no delay.
  ArmDelayedQuality();
  fUpdateReason = ieurZoomed;
  Update();
  Update();
  UnlockPaint();
  Invalidate();
  ViewChanged(1);
}

void TIEViewport::Fit(bool StretchSmall, double Cropping) {
  const TIEViewMetrics m = Metrics();
  if (m.LayersWidth < 2 || m.LayersHeight < 2) return;
  for (TIEScrollBarKind bar : {iesbHorizontal, iesbVertical}) {
    fBarState[bar] = TIEScrollBarState{};
    if (fHost) fHost->HostSetScrollBar(bar, fBarState[bar]);
  }
  double z = GetIdealZoom(Cropping);
  if (!StretchSmall && z > 100) z = 100;
  const double before = Zoom();
  SetZoomEx(zkBoth, z);
  FitSettings().TempDisableAutoFit = false;
  if (Zoom() == before) Update();  // the bars were hidden; show what is still needed
}

void TIEViewport::AutoFitStep() {
  const TIEFitSettings& fit = FitSettings();
  if (!(fit.AutoStretch || fit.AutoShrink) || fit.TempDisableAutoFit) return;
  const TIEViewMetrics m = Metrics();
  if (m.LayersWidth <= 0 || m.LayersHeight <= 0 || fTextEditingLayer >= 0) return;
  double z = fGeometry.GetIdealZoom(m, fit.AutoStretch, fit.AutoShrink, fit.Mode);
  ViewChanging(2, z);
  // 0 means that neither enlarging nor reducing applies: the zoom stays.
  if (z <= 0) return;
  if (z < 0.01) z = 0.01;
  fGeometry.StoreZoomKeepCentre(m, z, z);
  ViewChanged(0);
  const TIEViewPlacement& p = fGeometry.Placement();
  if (fUpdateReason == ieurIO && fit.Cropping != 0 && p.HAlign == iehCenter && p.VAlign == ievCenter)
    CenterImage();
}

void TIEViewport::SetFitting(bool Stretch, bool Shrink, TIEFitMode Mode) {
  TIEFitSettings& fit = FitSettings();
  fit.AutoStretch = Stretch;
  fit.AutoShrink = Shrink;
  fit.Mode = Mode;
  Update();
}

void TIEViewport::SetAutoShrink(bool v) {
  TIEFitSettings& fit = FitSettings();
  fit.AutoShrink = v;
  if (!v && Zoom() < 100 && (fit.DisplayOptions & DO(iedoDisableAutoFitWhenZoom))) SetZoom(100);
  else Update();
}

void TIEViewport::ZoomIn(bool FitAndFullOnly, int32_t X, int32_t Y) {
  const double z = Zoom();
  double nz;
  if (FitAndFullOnly) {
    const double f = GetIdealZoom(0);
    if (z < f) nz = f;
    else if (z < 100) nz = 100;
    else return;
  } else {
    nz = fGeometry.ApplyFitStop(Metrics(), z, TIEViewGeometry::ZoomStepUp(z));
  }
  const int32_t maxZoom = FitSettings().MaxZoom;
  if (maxZoom > 0 && nz > maxZoom) nz = maxZoom;
  ZoomStepChosen(true, nz);
  if (X == -1 && Y == -1) SetZoom(nz);
  else if (nz != Zoom()) ZoomAt(X, Y, nz, false);
}

void TIEViewport::ZoomOut(bool FitAndFullOnly, int32_t X, int32_t Y) {
  const double z = Zoom();
  double nz;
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

void TIEViewport::ZoomAt(int32_t x, int32_t y, double ZoomVal, bool Center) {
  ViewChanging(0, x);
  ViewChanging(1, y);
  if (!(ZoomVal > 0) || !std::isfinite(ZoomVal)) return;
  LockPaint();
  const TRect canvas = LayersRectView();
  const int32_t bx = static_cast<int32_t>(XScr2Bmp(x)) - canvas.Left;
  const int32_t by = static_cast<int32_t>(YScr2Bmp(y)) - canvas.Top;
  SetZoom(ZoomVal);
  const double k = ZoomVal / 100.0;
  const int32_t margin = fGeometry.Placement().OuterMargin;
  int32_t vx, vy;
  if (Center) {
    vx = Trunc(bx * k - DrawingAreaWidth() / 2);
    vy = Trunc(by * k - DrawingAreaHeight() / 2);
  } else {
    vx = Trunc(bx * k - x + margin + k);
    vy = Trunc(by * k - y + margin + k);
  }
  SetViewXY(vx, vy);
  UnlockPaint();
  Layout();
}

// ---------------------------------------------------------------- scrolling

void TIEViewport::SetViewXY(int32_t x, int32_t y) {
  const bool hx = x != kKeepViewPos, hy = y != kKeepViewPos;
  if (hx) ViewChanging(0, x);
  if (hy) ViewChanging(1, y);
  const int32_t ox = ViewX(), oy = ViewY();
  const int32_t nx = hx ? x : ox, ny = hy ? y : oy;
  if (nx == ox && ny == oy) return;
  fGeometry.SetViewPos(nx, ny);
  fGeometry.ClampView(Metrics());
  if (ViewX() == ox && ViewY() == oy) return;
  ArmDelayedQuality();
  fUpdateBackBuffer = true;
  Invalidate();
  UpdateScrollBars();
  ViewChanged(0);
}

void TIEViewport::CenterImage() {
  int32_t mx, my;
  GetMaxViewXY(mx, my);
  SetViewXY(mx / 2, my / 2);
}

void TIEViewport::UpdateScrollBars() {
  const TIEViewMetrics m = Metrics();
  for (TIEScrollBarKind bar : {iesbHorizontal, iesbVertical}) {
    const TIEScrollBarState s = fGeometry.ScrollBarState(m, bar);
    if (s == fBarState[bar]) continue;
    fBarState[bar] = s;
    if (fHost) fHost->HostSetScrollBar(bar, s);
  }
}

void TIEViewport::HostScrolled(TIEScrollBarKind Bar, int32_t Position) {
  const int32_t v = fGeometry.ScrollPositionToView(Bar, Position);
  if (Bar == iesbHorizontal) SetViewX(v);
  else SetViewY(v);
}

void TIEViewport::SetPlacement(const TIEViewPlacement& p) {
  fGeometry.Placement() = p;
  fGeometry.Placement().OuterMargin = std::max(0, p.OuterMargin);
  Update();
}

void TIEViewport::SetScrollBars(TScrollStyle v) {
  TIEViewPlacement p = fGeometry.Placement();
  p.ScrollBars = v;
  SetPlacement(p);
}

void TIEViewport::SetImageHorizAlignment(TIEHAlign v) {
  TIEViewPlacement p = fGeometry.Placement();
  p.HAlign = v;
  SetPlacement(p);
}

void TIEViewport::SetImageVertAlignment(TIEVAlign v) {
  TIEViewPlacement p = fGeometry.Placement();
  p.VAlign = v;
  SetPlacement(p);
}

void TIEViewport::SetOuterMargin(int32_t v) {
  TIEViewPlacement p = fGeometry.Placement();
  p.OuterMargin = v;
  SetPlacement(p);
}

// ---------------------------------------------------------------- delayed quality

void TIEViewport::ArmDelayedQuality() {
  TIEDelayedQuality& q = fQuality;
  const bool filterDelayed = q.DelayZoomFilter && q.ZoomFilter != rfNone && Zoom() != 100;
  const bool fastDelayed = q.LayersFastDrawing == iefDelayed && LayersCount() > 1;
  if ((!filterDelayed && !fastDelayed) || q.DelayZoomTicks <= 0) return;
  q.ViewStable = q.DelayZoomTicks;
  if (!q.TimerRunning) {
    q.TimerRunning = true;
    if (fHost) fHost->HostStartTimer(kTimerInterval);
  }
}

void TIEViewport::TimerTick() {
  TIEDelayedQuality& q = fQuality;
  const bool pending = q.ViewStable > 0;
  if (pending && --q.ViewStable > 0) return;
  if (q.TimerRunning) {
    q.TimerRunning = false;
    if (fHost) fHost->HostStopTimer();
  }
  if (pending) Update();  // the full-quality redraw
}

TResampleFilter TIEViewport::DisplayFilter() const {
  if (fQuality.ZoomFilter == rfNone) return rfNone;
  if (fQuality.DelayZoomFilter && fQuality.ViewStable > 0) return rfNone;
  return fQuality.ZoomFilter;
}

void TIEViewport::SetZoomFilter(TResampleFilter v) {
  fQuality.ZoomFilter = v;
  Update();
}

}  // namespace zz
