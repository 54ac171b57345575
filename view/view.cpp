// The view's life, host, updating, scrolling, the delayed full-quality
// redraw and the general mouse behaviours (click zoom, drag scroll).
#include "view/view.h"

#include <algorithm>

#include "document/global_settings.h"
#include "document/ie_math.h"
#include "imageio/stack_io_host.h"
#include "layers/layer_factory.h"
#include "undo/proc.h"

namespace zz {

TZuzirIzView::TZuzirIzView(TIELayerFactory& Factory) : TIELayerStack(Factory) { InitDocumentServices(); }

TZuzirIzView::TZuzirIzView() : TZuzirIzView(DefaultLayerFactory()) {}

TZuzirIzView::~TZuzirIzView() {
  if (fHost && fTimerRunning) fHost->HostStopTimer();
  fHost = nullptr;
  // The services refer to the stack; they go before the layers do.
  fProc.reset();
  fIOHost.reset();
}

void TZuzirIzView::SetHost(TIEViewHost* Host) {
  if (fHost && fTimerRunning) fHost->HostStopTimer();
  fHost = Host;
  fBarState[iesbHorizontal] = fBarState[iesbVertical] = TIEScrollBarState{};
  if (fHost && fTimerRunning) fHost->HostStartTimer(kTimerInterval);
  Update();
}

// ---------------------------------------------------------------- events

void TZuzirIzView::ViewChanging(int32_t Change, double NewValue) {
  if (fOnViewChanging) fOnViewChanging(this, Change, NewValue);
}

void TZuzirIzView::ViewChanged(int32_t Change) {
  if (fOnViewChange) fOnViewChange(this, Change);
}

void TZuzirIzView::Invalidate(const TRect* r) {
  if (fHost && fLockPaint == 0) fHost->HostInvalidate(r);
}

// ---------------------------------------------------------------- updating

void TZuzirIzView::Repaint() {
  ++fRepaintCount;
  if (fRepaintSuspended > 0) return;
  Update();
}

void TZuzirIzView::Update() {
  if (fLockUpdate > 0 || LayersCount() == 0) return;
  fPendingLayersChange = false;
  AutoFitStep();

  int32_t mx, my, mnx, mny;
  GetMaxViewXY(mx, my);
  GetMinViewXY(mnx, mny, true);
  const int32_t nx = std::clamp(fViewX, mnx, std::max(mnx, mx));
  const int32_t ny = std::clamp(fViewY, mny, std::max(mny, my));
  if (nx != fViewX || ny != fViewY) {
    fViewX = nx;
    fViewY = ny;
    ViewChanged(0);
  }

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
  fFullUpdateRequest = true;
  Invalidate();
  fUpdateReason = ieurDefault;
}

void TZuzirIzView::UnlockUpdate() {
  if (fLockUpdate > 0 && --fLockUpdate == 0) Update();
}

void TZuzirIzView::UnlockPaint() {
  if (fLockPaint > 0 && --fLockPaint == 0 && fUpdateBackBuffer) Invalidate();
}

void TZuzirIzView::CancelTextEditor() {
  if (fTextEditingLayer >= 0 && fHost) fHost->HostHideTextEditor();
  TIELayerStack::CancelTextEditor();
}

bool TZuzirIzView::AskPictureFileName(std::string& FileName) {
  return fHost && fHost->HostOpenPictureDialog(FileName);
}

// ---------------------------------------------------------------- scrolling

void TZuzirIzView::GetMaxViewXY(int32_t& mx, int32_t& my) const {
  const TRect c = LayersRectView();
  const int32_t W = c.Width(), H = c.Height();
  const int32_t aw = DrawingAreaWidth(), ah = DrawingAreaHeight();
  int64_t zw = Trunc(W * fZoomD100X), zh = Trunc(H * fZoomD100Y);
  // One more document pixel, so the last one can be scrolled fully into view.
  if (fZoomX == fZoomY) {
    if (zw > aw + 10 && zh > ah + 10 && fScrollBars != ssNone) {
      zw = Trunc((W + 1) * fZoomD100X);
      zh = Trunc((H + 1) * fZoomD100Y);
    }
  } else {
    if (zw > aw + 10) zw = Trunc((W + 1) * fZoomD100X);
    if (zh > ah + 10) zh = Trunc((H + 1) * fZoomD100Y);
  }
  mx = static_cast<int32_t>(std::clamp<int64_t>(zw - aw, 0, INT32_MAX));
  my = static_cast<int32_t>(std::clamp<int64_t>(zh - ah, 0, INT32_MAX));
  if (mx > 0 && Trunc(mx * f100DZoomX) == 0) mx = 0;
  if (my > 0 && Trunc(my * f100DZoomY) == 0) my = 0;
  // Nothing to scroll when the whole canvas fits the control without bars;
  // bars still shown from an earlier state must not keep it scrollable.
  const int32_t border = fHost ? std::max(0, fHost->HostBorderSize()) : 1;
  const int32_t freeW = ControlWidth() - 2 * border - 2 * fOuterMargin;
  const int32_t freeH = ControlHeight() - 2 * border - 2 * fOuterMargin;
  if (zw <= freeW && zh <= freeH) mx = my = 0;
}

void TZuzirIzView::GetMinViewXY(int32_t& mx, int32_t& my, bool AllowNegative) const {
  mx = my = 0;
  if (AllowNegative && LayersCount() > 1) {
    const TRect c = LayersRectView();
    mx = std::min(0, c.Left);
    my = std::min(0, c.Top);
  }
}

void TZuzirIzView::SetViewXY(int32_t x, int32_t y) {
  const bool hx = x != kKeepViewPos, hy = y != kKeepViewPos;
  if (hx) ViewChanging(0, x);
  if (hy) ViewChanging(1, y);
  int32_t nx = hx ? x : fViewX, ny = hy ? y : fViewY;
  if (nx == fViewX && ny == fViewY) return;
  int32_t mx, my, mnx, mny;
  GetMaxViewXY(mx, my);
  GetMinViewXY(mnx, mny, true);
  nx = std::clamp(nx, mnx, std::max(mnx, mx));
  ny = std::clamp(ny, mny, std::max(mny, my));
  if (nx == fViewX && ny == fViewY) return;
  fViewX = nx;
  fViewY = ny;
  ArmDelayedQuality();
  fUpdateBackBuffer = true;
  fFullUpdateRequest = true;
  Invalidate();
  UpdateScrollBars();
  ViewChanged(0);
}

void TZuzirIzView::CenterImage() {
  int32_t mx, my;
  GetMaxViewXY(mx, my);
  SetViewXY(mx / 2, my / 2);
}

void TZuzirIzView::UpdateScrollBars() {
  int32_t mx, my;
  GetMaxViewXY(mx, my);
  const int32_t aw = DrawingAreaWidth(), ah = DrawingAreaHeight();
  auto state = [&](bool allowed, int32_t m, int32_t area, int32_t view, double& ratio) {
    TIEScrollBarState s;
    if (!allowed) return s;
    if (m < 1) {
      s.Visible = fScrollBarsAlwaysVisible;
      return s;
    }
    // The bar always runs 0..65535; ratio converts back to zoomed pixels.
    ratio = (area + static_cast<double>(m)) / 65535.0;
    s.Visible = s.Enabled = true;
    s.Min = 0;
    s.Max = 65535;
    s.Page = std::clamp(IERound(area / ratio), 1, 65535);
    s.Position = std::clamp(IERound(view / ratio), 0, 65535);
    return s;
  };
  const TIEScrollBarState h =
      state(fScrollBars == ssHorizontal || fScrollBars == ssBoth, mx, aw, fViewX, fRXScroll);
  const TIEScrollBarState v =
      state(fScrollBars == ssVertical || fScrollBars == ssBoth, my, ah, fViewY, fRYScroll);
  if (!(h == fBarState[iesbHorizontal])) {
    fBarState[iesbHorizontal] = h;
    if (fHost) fHost->HostSetScrollBar(iesbHorizontal, h);
  }
  if (!(v == fBarState[iesbVertical])) {
    fBarState[iesbVertical] = v;
    if (fHost) fHost->HostSetScrollBar(iesbVertical, v);
  }
}

void TZuzirIzView::HostScrolled(TIEScrollBarKind Bar, int32_t Position) {
  if (Bar == iesbHorizontal) SetViewX(IERound(Position * fRXScroll));
  else SetViewY(IERound(Position * fRYScroll));
}

void TZuzirIzView::SetScrollBars(TScrollStyle v) {
  fScrollBars = v;
  Update();
}

void TZuzirIzView::SetScrollBarsAlwaysVisible(bool v) {
  fScrollBarsAlwaysVisible = v;
  Update();
}

void TZuzirIzView::SetImageHorizAlignment(TIEHAlign v) {
  fImageHorizAlignment = v;
  Update();
}

void TZuzirIzView::SetImageVertAlignment(TIEVAlign v) {
  fImageVertAlignment = v;
  Update();
}

void TZuzirIzView::SetOuterMargin(int32_t v) {
  fOuterMargin = std::max(0, v);
  Update();
}

// ---------------------------------------------------------------- delayed quality

void TZuzirIzView::ArmDelayedQuality() {
  const bool filterDelayed = fDelayZoomFilter && fZoomFilter != rfNone && fZoomX != 100;
  const bool fastDelayed = fLayersFastDrawing == iefDelayed && LayersCount() > 1;
  if ((!filterDelayed && !fastDelayed) || fDelayZoomTicks <= 0) return;
  fViewStable = fDelayZoomTicks;
  if (!fTimerRunning) {
    fTimerRunning = true;
    if (fHost) fHost->HostStartTimer(kTimerInterval);
  }
}

void TZuzirIzView::TimerTick() {
  const bool pending = fViewStable > 0;
  if (pending && --fViewStable > 0) return;
  if (fTimerRunning) {
    fTimerRunning = false;
    if (fHost) fHost->HostStopTimer();
  }
  if (pending) Update();  // the full-quality redraw
}

bool TZuzirIzView::LayersFastDrawingActive() const {
  if (!LayersEditingMode() || (fMouseInteractGeneral & kSelectingInteractions)) return false;
  if (fLayersFastDrawing == iefFast) return true;
  if (fLayersFastDrawing == iefNormal) return false;
  if (fViewStable > 0) return true;
  const TIELayerFastDrawingEffects eff = IEGlobalSettings().LayerFastDrawingEffects;
  return (eff & ieleNoUpdateWhileSizing) && (fMovingLayer >= 0 || fLayerResizing != ieNone);
}

TResampleFilter TZuzirIzView::DisplayFilter() const {
  if (fZoomFilter == rfNone) return rfNone;
  if (fDelayZoomFilter && fViewStable > 0) return rfNone;
  return fZoomFilter;
}

void TZuzirIzView::SetZoomFilter(TResampleFilter v) {
  fZoomFilter = v;
  Update();
}

void TZuzirIzView::FillPaintContext(TIEPaintContext& ctx, int32_t LayerIndex) const {
  TIELayerStack::FillPaintContext(ctx, LayerIndex);
  ctx.FastDrawingActive = LayersFastDrawingActive() || fLayersFastOutput;
  ctx.SolidBackground = fBackgroundStyle == iebsSolid;
  ctx.ResizingLayer = fLayerResizing != ieNone;
  const TIELayer* l = Layers(LayerIndex);
  const TIECacheMethods methods = IEGlobalSettings().LayerCacheMethods;
  const TIECacheMethods wanted = l->Kind() == ielkImage
                                     ? (iecmImageLayerRendering | iecmImageLayerContent)
                                     : (iecmOtherLayerRendering | iecmOtherLayerContent);
  const bool busy = LayerIndex == fLayersCurrent && fLayerResizing != ieNone;
  ctx.UseCaches = ((methods & wanted) || l->ForceLayerCaching()) && LayersEditingMode() &&
                  (fLayersCaching == -1 || LayerIndex < fLayersCaching) && !busy;
}

// ---------------------------------------------------------------- mouse

void TZuzirIzView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (fHost) fHost->HostSetFocus();
  fMouseDown = true;
  fMouseDownX = X;
  fMouseDownY = Y;
  fMouseDownViewX = fViewX;
  fMouseDownViewY = fViewY;
  if (LayersMouseDown(Button, Shift, X, Y)) return;
  if (Button == mbLeft && (fMouseInteractGeneral & MI(miScroll))) {
    fDragScrolling = true;
    if (fHost) {
      fHost->HostSetMouseCapture(true);
      fHost->HostSetCursor(crIEHandScroll);
    }
  }
}

void TZuzirIzView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  LayersMouseMove(Shift, X, Y);
  if (!fDragScrolling || !(Shift & ssLeft)) return;
  SetViewXY(fMouseDownViewX - Trunc((X - fMouseDownX) * fMouseScrollRate),
            fMouseDownViewY - Trunc((Y - fMouseDownY) * fMouseScrollRate));
}

void TZuzirIzView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const bool wasDown = fMouseDown;
  fMouseDown = false;
  LayersMouseUp(Button, Shift, X, Y);
  if (fDragScrolling) {
    fDragScrolling = false;
    if (fHost) {
      fHost->HostSetMouseCapture(false);
      fHost->HostSetCursor(crDefault);
    }
  }
  if (!wasDown || X != fMouseDownX || Y != fMouseDownY || !(fMouseInteractGeneral & MI(miZoom)))
    return;
  const bool ctrl = (Shift & ssCtrl) != 0;
  const bool popup = fHost && fHost->HostHasPopupMenu();
  if (Button == mbLeft && !ctrl) ZoomIn(false, X, Y);
  else if ((Button == mbRight && !popup) || (Button == mbLeft && ctrl)) ZoomOut(false, X, Y);
}

}  // namespace zz
