// TIEViewport: the layer stack shown on a host: its sizes, the mapping
// between document and control coordinates, scrolling, placement and
// updating, on the geometry value (view/view_geometry.h) and the host's
// sizes. Toolkit-free; TIEZoomView (view/zoom_view.h) adds zoom and fitting,
// TZuzirIzView (view/view.h) painting and interaction.
#pragma once

#include <cstdint>

#include "document/layer_stack.h"
#include "view/view_geometry.h"
#include "view/view_host.h"
#include "view/view_types.h"

namespace zz {

class TIEViewport : public TIELayerStack {
 public:
  explicit TIEViewport(TIELayerFactory& Factory);
  ~TIEViewport() override;

  // --- host
  void SetHost(TIEViewHost* Host);
  TIEViewHost* Host() const { return fHost; }
  // The host's client area changed size.
  void HostResized() { Update(); }
  // The user moved a scroll bar to Position (units of the state last set).
  void HostScrolled(TIEScrollBarKind Bar, int32_t Position);
  static constexpr int32_t kTimerInterval = 210;

  // --- sizes and mapping (view services of the stack)
  int32_t ClientWidth() const override;
  int32_t ClientHeight() const override;
  int32_t ControlWidth() const;
  int32_t ControlHeight() const;
  // The drawing area: client area less twice the outer margin.
  int32_t DrawingAreaWidth() const;
  int32_t DrawingAreaHeight() const;
  // The host's and the stack's sizes as the geometry takes them.
  TIEViewMetrics Metrics() const;
  const TIEViewGeometry& Geometry() const { return fGeometry; }
  // The layout, recomputed on demand.
  const TIEViewLayout& Layout() const;
  TRect LayersRectView() const;  // the canvas in document pixels
  double ZoomX() const override { return fGeometry.ZoomX(); }
  double ZoomY() const override { return fGeometry.ZoomY(); }
  int32_t XBmp2Scr(double x) const override { return Layout().XBmp2Scr(x); }
  int32_t YBmp2Scr(double y) const override { return Layout().YBmp2Scr(y); }
  double XScr2Bmp(int32_t x) const override { return Layout().XScr2Bmp(x); }
  double YScr2Bmp(int32_t y) const override { return Layout().YScr2Bmp(y); }
  // With UseCurrentLayer the conversion is the current layer's own.
  int32_t XBmp2Scr(int32_t x, bool UseCurrentLayer) const;
  int32_t YBmp2Scr(int32_t y, bool UseCurrentLayer) const;
  int32_t XScr2Bmp(int32_t x, bool UseCurrentLayer) const;
  int32_t YScr2Bmp(int32_t y, bool UseCurrentLayer) const;

  // --- scrolling and placement
  static constexpr int32_t kKeepViewPos = -99887766;
  int32_t ViewX() const { return fGeometry.ViewX(); }
  int32_t ViewY() const { return fGeometry.ViewY(); }
  void SetViewX(int32_t v) { SetViewXY(v, kKeepViewPos); }
  void SetViewY(int32_t v) { SetViewXY(kKeepViewPos, v); }
  void SetViewXY(int32_t x, int32_t y);
  void GetMaxViewXY(int32_t& mx, int32_t& my) const { fGeometry.GetMaxViewXY(Metrics(), mx, my); }
  // Scrolls so the middle of the zoomed canvas is at the middle of the area.
  void CenterImage();
  const TIEScrollBarState& ScrollBarState(TIEScrollBarKind Bar) const { return fBarState[Bar]; }
  // Scroll bars, alignment and outer margin; updates the view.
  void SetPlacement(const TIEViewPlacement& p);
  void SetScrollBars(TScrollStyle v);
  void SetImageHorizAlignment(TIEHAlign v);
  void SetImageVertAlignment(TIEVAlign v);
  void SetOuterMargin(int32_t v);

  // --- updating
  void Update();
  void LockUpdate() { ++fLockUpdate; }
  void UnlockUpdate();
  void LockPaint() { ++fLockPaint; }
  void UnlockPaint();
  int32_t PaintLockCount() const { return fLockPaint; }
  // The frame must be rendered again before it is shown.
  bool BackBufferDirty() const { return fUpdateBackBuffer; }
  TIEUpdateReason UpdateReason() const { return fUpdateReason; }
  void SetUpdateReason(TIEUpdateReason v) { fUpdateReason = v; }

  // Zoom (view/zoom_view.h): the current one and the quality countdown a
  // scroll starts.
  double Zoom() const { return fGeometry.ZoomX(); }
  virtual void ArmDelayedQuality() {}
  virtual bool TimerRunning() const { return false; }

 protected:
  // The automatic fit before each layout.
  virtual void AutoFitStep() {}
  void UpdateScrollBars();
  // Hides both bars, as fitting starts from the whole control.
  void HideScrollBars();
  void Invalidate(const TRect* r = nullptr);
  // Hooks of the full view: its events, its back buffer and its frame.
  virtual void ViewChanging(int32_t /*Change*/, double /*NewValue*/) {}
  virtual void ViewChanged(int32_t /*Change*/) {}
  virtual int32_t StyleEdge() const { return -1; }

  TIEViewHost* fHost = nullptr;
  bool fUpdateBackBuffer = true;
  TIEViewGeometry fGeometry;

 private:
  TIEScrollBarState fBarState[2];
  bool fInScrollBarUpdate = false;
  int32_t fLockPaint = 0;
  int32_t fLockUpdate = 0;
  TIEUpdateReason fUpdateReason = ieurDefault;
};

}  // namespace zz
