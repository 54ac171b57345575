// Zoom: setting it with the centre kept, the ideal (fit) zoom, fitting,
// automatic fitting, zoom steps, zooming about a point and the mouse wheel.
#include <algorithm>
#include <array>
#include <cmath>

#include "document/ie_math.h"
#include "view/view.h"

namespace zz {

namespace {

// Changes the view's zoom, held as a percentage per axis with cached factors. SetZoomEx checks a
// requested value, and StoreZoomKeepCentre writes the fields and moves the view so that the
// document point in the middle stays there. The GetIdealZoom overloads only compute fit values.
// Fit, the zoom steps and the wheel pass their results to SetZoomEx, directly or through SetZoom
// and ZoomAt. AutoFitStep stores its zoom without SetZoomEx, because that call would suspend
// automatic fitting.
constexpr std::array<double, 9> kZoomSteps = {1, 5, 10, 25, 33, 50, 75, 100, 150};
// Largest zoomed document side: the layout adds offsets and extents to it in
// 32-bit control coordinates, which must not saturate.
constexpr double kMaxZoomedSide = 1 << 28;

}  // namespace

// ---------------------------------------------------------------- setting

void TZuzirIzView::StoreZoomKeepCentre(double zx, double zy) {
  const TLayout& L = Layout();
  const int32_t aw = DrawingAreaWidth(), ah = DrawingAreaHeight();
  // The centre is taken with the old zoom, so this must precede the assignments. At 100 % with aw
  // 400, fViewX 100 and no margin or offset, cx is 300; for 200 % the view moves to 300 * 2 - 200
  // = 400, unless the limits below cut it.
  const int32_t cx = IERound((aw / 2 + fViewX + fOuterMargin - L.X.Off) * 100.0 / fZoomX);
  const int32_t cy = IERound((ah / 2 + fViewY + fOuterMargin - L.Y.Off) * 100.0 / fZoomY);
  fZoomX = zx;
  fZoomY = zy;
  fZoomD100X = zx / 100.0;
  fZoomD100Y = zy / 100.0;
  f100DZoomX = 100.0 / zx;
  f100DZoomY = 100.0 / zy;
  int32_t mx, my, mnx, mny;
  GetMaxViewXY(mx, my);
  GetMinViewXY(mnx, mny, true);
  // std::clamp needs an upper bound that is not below the lower one, so if the maximum is the
  // smaller of the two, the minimum wins.
  fViewX = std::clamp(Trunc(cx * fZoomD100X - aw / 2), mnx, std::max(mnx, mx));
  fViewY = std::clamp(Trunc(cy * fZoomD100Y - ah / 2), mny, std::max(mny, my));
}

void TZuzirIzView::SetZoomEx(TZoomKind Kind, double Value, bool FromFit) {
  ViewChanging(2, Value);
  // Written as a negation so that NaN is refused too. A fit value of 0 also ends here, after
  // ViewChanging has been called.
  if (!(Value > 0) || !std::isfinite(Value)) return;
  const double side = Kind == zkX   ? MaxLayerWidth()
                      : Kind == zkY ? MaxLayerHeight()
                                    : std::max(MaxLayerWidth(), MaxLayerHeight());
  if (side * Value / 100.0 > kMaxZoomedSide) return;
  const bool differs = Kind == zkX   ? Value != fZoomX
                       : Kind == zkY ? Value != fZoomY
                                     : (Value != fZoomX || Value != fZoomY);
  if (!differs) return;
  // With the option set, zooming switches automatic fitting off until it is set again; otherwise a
  // flag suspends it, which Fit clears.
  if (fDisplayOptions & DO(iedoDisableAutoFitWhenZoom)) fAutoStretch = fAutoShrink = false;
  else fTempDisableAutoFit = true;
  LockPaint();
  StoreZoomKeepCentre(Kind == zkY ? fZoomX : Value, Kind == zkX ? fZoomY : Value);
  // Armed with the new zoom, so that returning to 100 % needs no delay.
  ArmDelayedQuality();
  fUpdateReason = ieurZoomed;
  Update();
  Update();
  ViewZoomed(FromFit);
  UnlockPaint();
  Invalidate();
  ViewChanged(1);
}

void TZuzirIzView::SetZoom(double v) { SetZoomEx(zkBoth, v, false); }
void TZuzirIzView::SetZoomX(double v) { SetZoomEx(zkX, v, false); }
void TZuzirIzView::SetZoomY(double v) { SetZoomEx(zkY, v, false); }

// ---------------------------------------------------------------- ideal zoom

double TZuzirIzView::GetIdealZoom(double Cropping) const {
  const int32_t W = MaxLayerWidth(), H = MaxLayerHeight();
  if (W <= 0 || H <= 0) return 0;
  const bool noBars = !fScrollBarsAlwaysVisible;
  int32_t l, t, r, b;
  CalcEdges(l, t, r, b, noBars, noBars);
  // The reserve goes to one edge of each pair, as only the sums l + r and t + b are used. Without
  // a host a bar counts as 17 pixels.
  if (Cropping != 0 && !fScrollBarsAlwaysVisible) {
    // Cropping may make the bars appear: leave room for them.
    if (fScrollBars == ssVertical || fScrollBars == ssBoth)
      l += fHost ? fHost->HostVScrollBarWidth() : 17;
    if (fScrollBars == ssHorizontal || fScrollBars == ssBoth)
      b += fHost ? fHost->HostHScrollBarHeight() : 17;
  }
  const double zx = (ControlWidth() - l - r) / (W / 100.0);
  const double zy = (ControlHeight() - t - b) / (H / 100.0);
  const double lo = std::min(zx, zy), hi = std::max(zx, zy);
  // Cropping moves from the zoom that shows everything towards the one that fills the area:
  // between 80 and 120, 0.5 gives 100. The bar reserve lowers both, so the plain fit is the floor;
  // the inner call passes 0 and does not recurse again.
  if (Cropping > 0) return std::max(GetIdealZoom(0), lo + (hi - lo) * Cropping);
  return lo;
}

void TZuzirIzView::GetIdealZoom(double& x, double& y, bool IgnoreScrollBars) const {
  const int32_t W = MaxLayerWidth(), H = MaxLayerHeight();
  x = y = 0;
  if (W <= 0 || H <= 0) return;
  int32_t l, t, r, b;
  if (IgnoreScrollBars) {
    CalcEdges(l, t, r, b, true, true);
    x = (ClientWidth() - l - r) / (W / 100.0);
    y = (ClientHeight() - t - b) / (H / 100.0);
  } else {
    const bool noBars = !fScrollBarsAlwaysVisible;
    CalcEdges(l, t, r, b, noBars, noBars);
    x = (ControlWidth() - l - r) / (W / 100.0);
    y = (ControlHeight() - t - b) / (H / 100.0);
  }
}

double TZuzirIzView::GetIdealZoom(bool CanStretch, bool CanShrink, TIEFitMode Mode) const {
  const int32_t W = MaxLayerWidth(), H = MaxLayerHeight();
  int32_t l, t, r, b;
  // Edges measured with the bars that may appear, from the control's outer size.
  CalcEdges(l, t, r, b, false, false);
  const int32_t aw = ControlWidth() - l - r, ah = ControlHeight() - t - b;
  if (aw <= 0 || ah <= 0 || W <= 1 || H <= 1) return 0;
  // Finds the side that limits the fit: a 2000 by 1000 document in an area of 800 by 600 has
  // ratios 2.5 and 1.67, so the width decides.
  const bool byWidth = Mode == iefmWidth ||
                       (Mode == iefmBoth && static_cast<double>(W) / aw > static_cast<double>(H) / ah);
  double candidate;
  if (Mode == iefmWidth) candidate = aw / (W / 100.0);
  else if (Mode == iefmHeight) candidate = ah / (H / 100.0);
  else candidate = GetIdealZoom(fFitCropping);
  // The deciding side alone settles whether fitting enlarges or reduces; an exact match needs
  // CanStretch.
  const bool larger = byWidth ? W > aw : H > ah;
  return (larger && CanShrink) || (!larger && CanStretch) ? candidate : 0;
}

// ---------------------------------------------------------------- fitting

void TZuzirIzView::Fit(bool StretchSmall, double Cropping) {
  if (MaxLayerWidth() < 2 || MaxLayerHeight() < 2) return;
  // Both bars are reset first. If SetZoomEx then finds the zoom unchanged it returns without an
  // update, which is why this method ends with its own.
  for (TIEScrollBarKind bar : {iesbHorizontal, iesbVertical}) {
    fBarState[bar] = TIEScrollBarState{};
    if (fHost) fHost->HostSetScrollBar(bar, fBarState[bar]);
  }
  double z = GetIdealZoom(Cropping);
  if (!StretchSmall && z > 100) z = 100;
  const double before = fZoomX;
  SetZoomEx(zkBoth, z, true);
  // SetZoomEx treats a fit like any other zoom and may set this flag; clearing it lets automatic
  // fitting go on.
  fTempDisableAutoFit = false;
  if (fZoomX == before) Update();  // the bars were hidden; show what is still needed
}

void TZuzirIzView::AutoFitStep() {
  if (!(fAutoStretch || fAutoShrink) || fTempDisableAutoFit) return;
  if (MaxLayerWidth() <= 0 || MaxLayerHeight() <= 0 || fTextEditingLayer >= 0) return;
  double z = GetIdealZoom(fAutoStretch, fAutoShrink, fFitMode);
  ViewChanging(2, z);
  // 0 means that neither enlarging nor reducing applies: the zoom stays.
  if (z <= 0) return;
  // Keeps a floor under the zoom, which StoreZoomKeepCentre uses as a divisor.
  if (z < 0.01) z = 0.01;
  StoreZoomKeepCentre(z, z);
  ViewChanged(0);
  if (fUpdateReason == ieurIO && fFitCropping != 0 && fImageHorizAlignment == iehCenter &&
      fImageVertAlignment == ievCenter)
    CenterImage();
}

void TZuzirIzView::SetAutoFit(bool v) {
  fAutoStretch = fAutoShrink = v;
  Update();
}

void TZuzirIzView::SetAutoStretch(bool v) {
  fAutoStretch = v;
  Update();
}

void TZuzirIzView::SetAutoShrink(bool v) {
  fAutoShrink = v;
  // With shrinking off, a reduced zoom goes back to 100 %. As the same option is set, SetZoomEx
  // then clears fAutoStretch too.
  if (!v && fZoomX < 100 && (fDisplayOptions & DO(iedoDisableAutoFitWhenZoom))) SetZoom(100);
  else Update();
}

void TZuzirIzView::SetFitMode(TIEFitMode v) {
  fFitMode = v;
  Update();
}

// ---------------------------------------------------------------- steps

double TZuzirIzView::ZoomStepUp(double z) {
  if (z < 150) {
    for (double s : kZoomSteps)
      if (s > z) return s;
  }
  // Goes to the next multiple above: 150 gives 200, while 500 and 620 both give 750.
  const int32_t g = z < 500 ? 100 : 250;
  return static_cast<double>((Trunc(z) / g) * g + g);
}

double TZuzirIzView::ZoomStepDown(double z) {
  if (z <= 200) {
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
      if (*it < z) return *it;
    return 1;
  }
  const int32_t g = z <= 500 ? 100 : 250;
  // Subtracting 1 makes an exact multiple move down: 500 gives 400 and 750 gives 500.
  return static_cast<double>((Trunc(z - 1) / g) * g);
}

double TZuzirIzView::ApplyFitStop(double z, double stepped) const {
  const double f = GetIdealZoom(0);
  // Makes the fit zoom an extra stop: with a fit of 62.5, a step from 50 to 75 halts at 62.5.
  // Comparing whole percents lets the next step leave it again.
  if (f > 0 && Trunc(f) != Trunc(z)) {
    const int32_t lo = std::min(Trunc(z), Trunc(stepped)), hi = std::max(Trunc(z), Trunc(stepped));
    const int32_t tf = Trunc(f);
    if (lo < tf && tf < hi) return f;
  }
  return stepped;
}

void TZuzirIzView::ZoomIn(bool FitAndFullOnly, int32_t X, int32_t Y) {
  const double z = fZoomX;
  double nz;
  if (FitAndFullOnly) {
    const double f = GetIdealZoom(0);
    if (z < f) nz = f;
    else if (z < 100) nz = 100;
    else return;
  } else {
    nz = ApplyFitStop(z, ZoomStepUp(z));
  }
  if (fMaxZoom > 0 && nz > fMaxZoom) nz = fMaxZoom;
  if (fOnZoomIn) fOnZoomIn(this, nz);
  if (X == -1 && Y == -1) SetZoom(nz);
  else if (nz != fZoomX) ZoomAt(X, Y, nz, false);
}

void TZuzirIzView::ZoomOut(bool FitAndFullOnly, int32_t X, int32_t Y) {
  const double z = fZoomX;
  double nz;
  if (FitAndFullOnly) {
    // The fit comes first, and 100 % is reached only from the fit or below. With a fit of 250, 300
    // becomes 250 and then 100; with a fit of 40, 150 goes straight to 40.
    const double f = GetIdealZoom(0);
    if (z > f) nz = f;
    else if (z > 100) nz = 100;
    else return;
  } else {
    nz = ApplyFitStop(z, ZoomStepDown(z));
  }
  if (fOnZoomOut) fOnZoomOut(this, nz);
  if (X == -1 || Y == -1) SetZoom(nz);
  else if (nz != fZoomX) ZoomAt(X, Y, nz, false);
}

void TZuzirIzView::ZoomAt(int32_t x, int32_t y, double ZoomVal, bool Center) {
  ViewChanging(0, x);
  ViewChanging(1, y);
  if (!(ZoomVal > 0) || !std::isfinite(ZoomVal)) return;
  LockPaint();
  const TRect canvas = LayersRectView();
  // The document point under (x, y) must be read before SetZoom changes the scale and the view
  // position.
  const int32_t bx = static_cast<int32_t>(XScr2Bmp(x)) - canvas.Left;
  const int32_t by = static_cast<int32_t>(YScr2Bmp(y)) - canvas.Top;
  SetZoom(ZoomVal);
  const double k = ZoomVal / 100.0;
  int32_t vx, vy;
  if (Center) {
    vx = Trunc(bx * k - DrawingAreaWidth() / 2);
    vy = Trunc(by * k - DrawingAreaHeight() / 2);
  } else {
    // Brings the point back to the cursor instead of the middle: with bx 100, k 2, x 50 and no
    // margin, vx is 200 - 50 + 2 = 152.
    vx = Trunc(bx * k - x + fOuterMargin + k);
    vy = Trunc(by * k - y + fOuterMargin + k);
  }
  SetViewXY(vx, vy);
  UnlockPaint();
  Layout();
}

// ---------------------------------------------------------------- wheel

bool TZuzirIzView::MouseWheel(int32_t WheelDelta, TShiftState Shift, int32_t X, int32_t Y) {
  if (WheelDelta == 0) return false;
  const bool ctrl = (Shift & ssCtrl) != 0;
  // With Ctrl held its own settings apply, unless their action is iemwNone; then the normal ones
  // do.
  const TIEMouseWheelParams& p =
      ctrl && fMouseWheelParamsCtrl.Action != iemwNone ? fMouseWheelParamsCtrl : fMouseWheelParams;
  int32_t dir = WheelDelta > 0 ? -1 : 1;
  if (p.InvertDirection) dir = -dir;
  switch (p.Action) {
    case iemwZoom:
    case iemwZoomView: {
      const double z = fZoomX;
      // A percentage step is at least 1, so small zooms still move: with Value 8, a zoom of 10
      // changes by 1 and one of 200 by 16.
      double nz = p.Variation == iemwAbsolute ? z + dir * p.Value
                                              : z + dir * std::max(1, IERound(z * p.Value / 100.0));
      if (fMaxZoom > 0 && nz > fMaxZoom) nz = fMaxZoom;
      if (nz > z && fOnZoomIn) fOnZoomIn(this, nz);
      else if (nz < z && fOnZoomOut) fOnZoomOut(this, nz);
      if (p.ZoomPosition == iemwCenter) SetZoom(nz);
      else ZoomAt(X, Y, nz, false);
      return true;
    }
    case iemwVScroll: {
      int32_t mx, my;
      GetMaxViewXY(mx, my);
      const bool horizontal = (Shift & ssAlt) || (my == 0 && mx > 0);
      const int32_t area = horizontal ? DrawingAreaWidth() : DrawingAreaHeight();
      // Percentages refer to the visible area: 8 on 600 pixels scrolls 48. Absolute values scale
      // with the zoom, so 8 at 50 % scrolls 4.
      const int32_t step = p.Variation == iemwPercentage
                               ? std::max(1, IERound(area * p.Value / 100.0))
                               : IERound(p.Value * fZoomD100Y);
      if (horizontal) SetViewX(fViewX + dir * step);
      else SetViewY(fViewY + dir * step);
      return true;
    }
    case iemwNavigate:  // a document has one page
    case iemwNone:
      break;
  }
  return false;
}

}  // namespace zz
