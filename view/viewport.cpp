// The view on its host: sizes, the coordinate mapping, updating, scrolling,
// placement and scroll bars.
#include "view/viewport.h"

#include <algorithm>

#include "document/ie_math.h"

namespace zz {

TIEViewport::TIEViewport(TIELayerFactory& Factory) : TIELayerStack(Factory) {}

// A call to TimerRunning() from here resolves to this class's version, which returns false, so a
// running timer has to be stopped earlier, in the destructor of TIEZoomView.
TIEViewport::~TIEViewport() { fHost = nullptr; }

// A running countdown survives the change: its timer moves from the old host to the new one and
// the ticks left stay as they are. Host may be null; sizes then come from the defaults.
void TIEViewport::SetHost(TIEViewHost* Host) {
  if (fHost && TimerRunning()) fHost->HostStopTimer();
  fHost = Host;
  // Forgetting the old host's bars makes UpdateScrollBars send every state that differs from the
  // default; with the old record kept, equal states would be skipped and the new host would not
  // get them.
  fBarState[iesbHorizontal] = fBarState[iesbVertical] = TIEScrollBarState{};
  if (fHost && TimerRunning()) fHost->HostStartTimer(kTimerInterval);
  Update();
}

// A request made under LockPaint is dropped, not queued. UnlockPaint makes up for it with one
// request for the whole view if the back buffer is dirty.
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

// The 2 added without a host agrees with the border of 1 per side that Metrics uses in that case.
int32_t TIEViewport::ControlWidth() const {
  return fHost ? std::max(0, fHost->HostControlWidth()) : kDefaultClientWidth + 2;
}

int32_t TIEViewport::ControlHeight() const {
  return fHost ? std::max(0, fHost->HostControlHeight()) : kDefaultClientHeight + 2;
}

// Cannot go negative: a client width of 30 with a margin of 20 gives 0, not -10.
int32_t TIEViewport::DrawingAreaWidth() const {
  return std::max(0, ClientWidth() - 2 * fGeometry.Placement().OuterMargin);
}

int32_t TIEViewport::DrawingAreaHeight() const {
  return std::max(0, ClientHeight() - 2 * fGeometry.Placement().OuterMargin);
}

TRect TIEViewport::LayersRectView() const {
  if (LayersCount() == 0) return TRect{};
  // Without loDynamicCanvas the first layer alone sets the canvas size, and its origin is (0, 0).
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

// The cast to double selects the one-argument overload that maps through Layout(). UseCurrentLayer
// needs a current layer, as the pointer is used directly.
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
  // While locked the call leaves no record, because UnlockUpdate runs a full Update anyway when
  // the count returns to 0.
  if (fLockUpdate > 0 || LayersCount() == 0) return;
  fPendingLayersChange = false;
  // Fitting comes first because it may change the zoom, on which the view limits and the scroll
  // bars depend.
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
    // The nested pass fits, clamps and sets the bars again for the new area. The flag stops it
    // from nesting further, which could otherwise go on without end if a bar kept appearing and
    // disappearing.
    fInScrollBarUpdate = true;
    Update();
    return;
  }
  Layout();
  fUpdateBackBuffer = true;
  Invalidate();
  // Reset only at the end, so that AutoFitStep still sees the caller's reason, in the nested pass
  // too.
  fUpdateReason = ieurDefault;
}

// Locks nest, and a surplus unlock is ignored, so the count never drops below 0.
void TIEViewport::UnlockUpdate() {
  if (fLockUpdate > 0 && --fLockUpdate == 0) Update();
}

void TIEViewport::UnlockPaint() {
  if (fLockPaint > 0 && --fLockPaint == 0 && fUpdateBackBuffer) Invalidate();
}

// ---------------------------------------------------------------- scrolling

void TIEViewport::SetViewXY(int32_t x, int32_t y) {
  const bool hx = x != kKeepViewPos, hy = y != kKeepViewPos;
  // Announced with the requested value, before clamping and even if the position turns out
  // unchanged. An axis passed as kKeepViewPos is not announced.
  if (hx) ViewChanging(0, x);
  if (hy) ViewChanging(1, y);
  const int32_t ox = ViewX(), oy = ViewY();
  const int32_t nx = hx ? x : ox, ny = hy ? y : oy;
  if (nx == ox && ny == oy) return;
  fGeometry.SetViewPos(nx, ny);
  fGeometry.ClampView(Metrics());
  // A request beyond the limit may be clamped back to the old position; then there is no repaint,
  // no countdown and no ViewChanged.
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

void TIEViewport::HideScrollBars() {
  for (TIEScrollBarKind bar : {iesbHorizontal, iesbVertical}) {
    // Sent without comparing, unlike in UpdateScrollBars. Recording the default state lets the
    // next Update bring back the bars that are needed.
    fBarState[bar] = TIEScrollBarState{};
    if (fHost) fHost->HostSetScrollBar(bar, fBarState[bar]);
  }
}

void TIEViewport::UpdateScrollBars() {
  // Both bars are worked out from one set of metrics, even if setting the first changes the client
  // area; Update notices such a change and runs again.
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
  // The setters from here on change one field of a copy and go through SetPlacement, which keeps
  // the margin at 0 or more and updates the view.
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

}  // namespace zz
