// The view's geometry: layout through cached integer tables, the mapping
// between document and control coordinates, zoom with the centre kept,
// fitting, the zoom steps, scroll limits and scroll-bar states.
#include "view/view_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "document/ie_math.h"

namespace zz {

namespace {

// Tables larger than this are not built; conversions then use the formulas.
constexpr int64_t kMaxLutEntries = int64_t(1) << 22;

// Percentages in ascending order. ZoomStepUp takes the first entry above the current zoom and
// ZoomStepDown scans from the end for the first one below it, so a new step must keep the order.
constexpr std::array<double, 9> kZoomSteps = {1, 5, 10, 25, 33, 50, 75, 100, 150};

// Both axes share the codes 0 start, 1 centre, 2 end, so LayoutAxis needs no axis of its own;
// Layout also keeps them as cache keys.
int32_t AlignCode(TIEHAlign a) { return a == iehLeft ? 0 : (a == iehCenter ? 1 : 2); }
int32_t AlignCode(TIEVAlign a) { return a == ievTop ? 0 : (a == ievCenter ? 1 : 2); }

// Fills both lookup tables of an axis, or leaves both empty when either would pass kMaxLutEntries.
// HasTables() tests only one of them, so they must be filled or left empty together.
void BuildTables(TIEAxisLayout& a, int32_t canvasSize, double zoom, int32_t rwMax) {
  a.GScr2Bmp.clear();
  a.GBmp2Scr.clear();
  const int32_t last = canvasSize - 1;
  if (zoom > 100) {
    // Each document pixel maps to the first screen pixel showing it.
    const int64_t smax = int64_t(a.ZZ) + rwMax;
    const int64_t bmax = static_cast<int64_t>(smax * 100.0 / zoom);
    if (smax + 1 > kMaxLutEntries || bmax + 1 > kMaxLutEntries) return;
    a.GScr2Bmp.resize(static_cast<size_t>(smax + 1));
    a.GBmp2Scr.assign(static_cast<size_t>(bmax + 1), 0);
    // Runs downwards so that the lowest screen pixel is written last and wins. At zoom 200, screen
    // pixels 3 and 2 both belong to document pixel 1, and GBmp2Scr[1] ends as 2.
    for (int64_t s = smax; s >= 0; --s) {
      const int64_t b = std::min<int64_t>(static_cast<int64_t>(s * 100.0 / zoom), bmax);
      // The table runs past the end of the canvas; the entries there repeat the last document
      // pixel, so a lookup never yields one outside the canvas.
      a.GScr2Bmp[static_cast<size_t>(s)] = static_cast<int32_t>(std::min<int64_t>(b, last));
      a.GBmp2Scr[static_cast<size_t>(b)] = static_cast<int32_t>(s);
    }
  } else {
    // Each screen pixel maps to the first document pixel drawn there.
    const int64_t bmax = static_cast<int64_t>((int64_t(a.ZZ) + rwMax + 1) * 100.0 / zoom);
    const int64_t smax = static_cast<int64_t>(bmax * zoom / 100.0);
    if (smax + 1 > kMaxLutEntries || bmax + 1 > kMaxLutEntries) return;
    a.GBmp2Scr.resize(static_cast<size_t>(bmax + 1));
    a.GScr2Bmp.assign(static_cast<size_t>(smax + 1), 0);
    // Downwards for the same reason, with the roles swapped: at zoom 50, document pixels 3 and 2
    // both fall on screen pixel 1, and GScr2Bmp[1] ends as 2.
    for (int64_t b = bmax; b >= 0; --b) {
      const int64_t s = std::min<int64_t>(static_cast<int64_t>(b * zoom / 100.0), smax);
      a.GBmp2Scr[static_cast<size_t>(b)] = static_cast<int32_t>(s);
      a.GScr2Bmp[static_cast<size_t>(s)] = static_cast<int32_t>(std::min<int64_t>(b, last));
    }
  }
}

// Lays out one axis in a fixed order: zoomed size, drawn extent, offset, tables, snapped origin,
// visible document range, table windows. Each step reads results of the earlier ones.
void LayoutAxis(TIEAxisLayout& a, int32_t canvasSize, double zoom, int32_t area, int32_t align,
                int32_t margin, int32_t view) {
  a.ZZ = (canvasSize > 0 && zoom > 0) ? std::max(0, IERound(canvasSize * zoom / 100.0)) : 0;
  if (a.ZZ <= 0) {
    // An empty canvas, or one zoomed to less than half a pixel, resets the whole axis. That also
    // drops the tables and their keys, so the next usable size builds them afresh.
    a = TIEAxisLayout{};
    a.Off = margin;
    return;
  }
  a.Ext = std::min(a.ZZ, area);
  // Alignment matters only while the zoomed canvas is smaller than the area. With 300 pixels in an
  // area of 500, centre gives offset 100 and end gives 200, before the margin is added.
  if (align == 1) a.Off = a.ZZ < area ? (area - a.Ext) / 2 : 0;
  else if (align == 2) a.Off = a.ZZ < area ? area - a.ZZ : 0;
  else a.Off = 0;
  a.Off += margin;

  const int32_t rwMax = a.Ext + static_cast<int32_t>(std::ceil(zoom / 100.0)) + 1;
  // The scroll position is not among the keys, so scrolling reuses the tables. The keys are stored
  // even when BuildTables gave up on the size, which keeps it from trying again at each layout.
  if (a.LutZoom != zoom || a.LutExt != a.Ext || a.LutCanvas != canvasSize) {
    BuildTables(a, canvasSize, zoom, rwMax);
    a.LutZoom = zoom;
    a.LutExt = a.Ext;
    a.LutCanvas = canvasSize;
  }

  // The origin snaps to the first zoomed pixel of the document pixel there.
  const int32_t v = std::max(view, 0);
  const bool inTable = a.HasTables() && static_cast<size_t>(v) < a.GScr2Bmp.size();
  // At zoom 400, position 10 lies in document pixel 2, whose first zoomed pixel is 8, so the
  // origin becomes 8. A negative position has already been taken as 0, and without tables the
  // position stays unsnapped.
  a.Snapped = inTable ? a.GBmp2Scr[static_cast<size_t>(a.GScr2Bmp[static_cast<size_t>(v)])] : v;

  const double r = static_cast<double>(canvasSize) / a.ZZ;
  a.Sc = (a.HasTables() && static_cast<size_t>(a.Snapped) < a.GScr2Bmp.size())
             ? a.GScr2Bmp[static_cast<size_t>(a.Snapped)]
             : std::clamp(IERound(a.Snapped * r), 0, canvasSize);
  a.ScW = IERound(r * a.Ext);
  if (a.Sc + a.ScW > canvasSize) a.ScW = std::max(0, canvasSize - a.Sc);
  if (zoom > 100) {
    a.RW = Trunc(a.ScW * zoom / 100.0);
    // Rounding can leave the covered width short of the extent, so one more document pixel is
    // taken if the canvas has one. At zoom 300 with an extent of 100, ScW is 33 and covers 99;
    // with 34 it covers 102, so RW may exceed Ext.
    if (a.RW < a.Ext && a.Sc + a.ScW < canvasSize) {
      ++a.ScW;
      a.RW = Trunc(a.ScW * zoom / 100.0);
    }
  } else {
    a.RW = std::max(0, a.Ext);
  }

  // The windows are cut to the table lengths, so a reader can walk Size entries from Start. The
  // document window holds one entry more than ScW where the table allows, giving the end of the
  // last visible pixel too.
  if (a.HasTables()) {
    a.Scr2BmpStart = a.Snapped;
    a.Scr2BmpSize = static_cast<int32_t>(std::clamp<int64_t>(
        std::min<int64_t>(a.RW, int64_t(a.GScr2Bmp.size()) - a.Snapped), 0, INT32_MAX));
    a.Bmp2ScrStart = a.Sc;
    a.Bmp2ScrSize = static_cast<int32_t>(std::clamp<int64_t>(
        std::min<int64_t>(a.ScW + 1, int64_t(a.GBmp2Scr.size()) - a.Sc), 0, INT32_MAX));
  } else {
    a.Scr2BmpStart = a.Scr2BmpSize = a.Bmp2ScrStart = a.Bmp2ScrSize = 0;
  }
}

}  // namespace

// ---------------------------------------------------------------- layout and mapping

int32_t TIEAxisLayout::Scr2Bmp(int32_t canvasOrigin, double zoom, int32_t x) const {
  // Widened to 64 bits before subtracting, so extreme control coordinates do not overflow.
  // Positions before the table fall through to the formula, which can return a pixel left of or
  // above the canvas.
  const int64_t xr = int64_t(x) - Off;
  const int64_t s = xr + Snapped;
  if (HasTables() && s >= 0 && s < int64_t(GScr2Bmp.size()))
    return canvasOrigin + GScr2Bmp[static_cast<size_t>(s)];
  if (zoom <= 0) return canvasOrigin;
  return canvasOrigin + Trunc(xr * 100.0 / zoom + Sc);
}

int32_t TIEAxisLayout::Bmp2Scr(int32_t canvasOrigin, double zoom, double x) const {
  const double d = x - canvasOrigin;
  const int32_t di = Trunc(d);
  // Only whole document coordinates inside the table use it; fractions go to the formula. At zoom
  // 400 with Snapped 8 and Off 0, coordinate 3 gives 12 - 8 = 4 from the table, and 2.5 gives (2.5
  // - 2) * 4 = 2 from the formula.
  if (HasTables() && di == d && di >= 0 && static_cast<size_t>(di) < GBmp2Scr.size())
    return GBmp2Scr[static_cast<size_t>(di)] - Snapped + Off;
  if (zoom <= 0) return Off;
  return IERound((d + IERound(-Snapped * 100.0 / zoom)) * zoom / 100.0 + Off);
}

TIEViewMapping TIEViewLayout::PaintMapping() const {
  TIEViewMapping m;
  m.ZoomX = ZoomX;
  m.ZoomY = ZoomY;
  // The canvas edge lies at Off - Snapped; subtracting the zoomed Canvas.Left gives the place of
  // document coordinate 0. It uses the snapped origin, not the raw scroll position, so that
  // painting agrees with the coordinate tables.
  m.OffsetX = X.Off - X.Snapped - Canvas.Left * (ZoomX / 100.0);
  m.OffsetY = Y.Off - Y.Snapped - Canvas.Top * (ZoomY / 100.0);
  return m;
}

int32_t TIEViewGeometry::AreaWidth(const TIEViewMetrics& m) const {
  return std::max(0, m.ClientWidth - 2 * fPlacement.OuterMargin);
}

int32_t TIEViewGeometry::AreaHeight(const TIEViewMetrics& m) const {
  return std::max(0, m.ClientHeight - 2 * fPlacement.OuterMargin);
}

// Returns a reference to the single cached layout. A later call with other inputs rewrites it in
// place, so copy what must outlast a change of zoom, position or size.
const TIEViewLayout& TIEViewGeometry::Layout(const TRect& canvas, int32_t aw, int32_t ah) const {
  TIEViewLayout& L = fLayout;
  const int32_t margin = fPlacement.OuterMargin;
  const uint8_t ah8 = static_cast<uint8_t>(AlignCode(fPlacement.HAlign));
  const uint8_t av8 = static_cast<uint8_t>(AlignCode(fPlacement.VAlign));
  // Whatever LayoutAxis takes as input has to be compared here and stored below; an input left out
  // would let a stale layout be returned.
  if (L.Valid && L.Canvas == canvas && L.ZoomX == fZoomX && L.ZoomY == fZoomY &&
      L.KeyViewX == fViewX && L.KeyViewY == fViewY && L.KeyAreaW == aw && L.KeyAreaH == ah &&
      L.KeyMargin == margin && L.KeyAlignH == ah8 && L.KeyAlignV == av8)
    return L;
  L.Canvas = canvas;
  LayoutAxis(L.X, canvas.Width(), fZoomX, aw, ah8, margin, fViewX);
  LayoutAxis(L.Y, canvas.Height(), fZoomY, ah, av8, margin, fViewY);
  L.ZoomX = fZoomX;
  L.ZoomY = fZoomY;
  L.KeyViewX = fViewX;
  L.KeyViewY = fViewY;
  L.KeyAreaW = aw;
  L.KeyAreaH = ah;
  L.KeyMargin = margin;
  L.KeyAlignH = ah8;
  L.KeyAlignV = av8;
  L.Valid = true;
  return L;
}

// ---------------------------------------------------------------- zoom and position

void TIEViewGeometry::StoreZoomKeepCentre(const TIEViewMetrics& m, double zx, double zy) {
  // Needs zoom values above 0, as it divides by them. The centre must be read from the layout
  // before the zoom fields change. With an area of 800, zoom 100, position 100 and no offset, the
  // centre is document pixel 500; at zoom 200 the position becomes 1000 - 400 = 600.
  const TIEViewLayout& L = Layout(m);
  const int32_t aw = AreaWidth(m), ah = AreaHeight(m), margin = fPlacement.OuterMargin;
  const int32_t cx = IERound((aw / 2 + fViewX + margin - L.X.Off) * 100.0 / fZoomX);
  const int32_t cy = IERound((ah / 2 + fViewY + margin - L.Y.Off) * 100.0 / fZoomY);
  fZoomX = zx;
  fZoomY = zy;
  // The derived factors are set before the scroll limits are asked for, because GetMaxViewXY
  // computes from them and not from the zoom itself.
  fZoomD100X = zx / 100.0;
  fZoomD100Y = zy / 100.0;
  f100DZoomX = 100.0 / zx;
  f100DZoomY = 100.0 / zy;
  int32_t mx, my, mnx, mny;
  GetMaxViewXY(m, mx, my);
  GetMinViewXY(m, mnx, mny, true);
  fViewX = std::clamp(Trunc(cx * fZoomD100X - aw / 2), mnx, std::max(mnx, mx));
  fViewY = std::clamp(Trunc(cy * fZoomD100Y - ah / 2), mny, std::max(mny, my));
}

bool TIEViewGeometry::ClampView(const TIEViewMetrics& m) {
  int32_t mx, my, mnx, mny;
  GetMaxViewXY(m, mx, my);
  GetMinViewXY(m, mnx, mny, true);
  const int32_t nx = std::clamp(fViewX, mnx, std::max(mnx, mx));
  const int32_t ny = std::clamp(fViewY, mny, std::max(mny, my));
  if (nx == fViewX && ny == fViewY) return false;
  fViewX = nx;
  fViewY = ny;
  return true;
}

void TIEViewGeometry::GetMaxViewXY(const TIEViewMetrics& m, int32_t& mx, int32_t& my) const {
  const int32_t W = m.Canvas.Width(), H = m.Canvas.Height();
  const int32_t aw = AreaWidth(m), ah = AreaHeight(m);
  int64_t zw = Trunc(W * fZoomD100X), zh = Trunc(H * fZoomD100Y);
  // One more document pixel, so the last one can be scrolled fully into view.
  if (fZoomX == fZoomY) {
    // With equal zooms the extra pixel is given to both axes or to neither; with different zooms
    // each axis decides for itself. At zoom 200 a canvas of 1000 in an area of 800 gets 2002 - 800
    // = 1202 instead of 1200.
    if (zw > aw + 10 && zh > ah + 10 && fPlacement.ScrollBars != ssNone) {
      zw = Trunc((W + 1) * fZoomD100X);
      zh = Trunc((H + 1) * fZoomD100Y);
    }
  } else {
    if (zw > aw + 10) zw = Trunc((W + 1) * fZoomD100X);
    if (zh > ah + 10) zh = Trunc((H + 1) * fZoomD100Y);
  }
  mx = static_cast<int32_t>(std::clamp<int64_t>(zw - aw, 0, INT32_MAX));
  my = static_cast<int32_t>(std::clamp<int64_t>(zh - ah, 0, INT32_MAX));
  // A range shorter than one document pixel counts as none: at zoom 400 a rest of 3 zoomed pixels
  // is 0.75 of a pixel and becomes 0.
  if (mx > 0 && Trunc(mx * f100DZoomX) == 0) mx = 0;
  if (my > 0 && Trunc(my * f100DZoomY) == 0) my = 0;
  // Nothing to scroll when the whole canvas fits the control without bars;
  // bars still shown from an earlier state must not keep it scrollable.
  const int32_t border = std::max(0, m.Border), margin = fPlacement.OuterMargin;
  const int32_t freeW = m.ControlWidth - 2 * border - 2 * margin;
  const int32_t freeH = m.ControlHeight - 2 * border - 2 * margin;
  // Both axes must fit. A vertical bar may have cut the client width to 1007, so a zoomed canvas
  // 1020 wide would leave a range of 13; a control 1026 wide with border 1 has 1024 free, so the
  // range is dropped if the height fits too.
  if (zw <= freeW && zh <= freeH) mx = my = 0;
}

void TIEViewGeometry::GetMinViewXY(const TIEViewMetrics& m, int32_t& mx, int32_t& my,
                                   bool AllowNegative) const {
  mx = my = 0;
  if (AllowNegative && m.LayerCount > 1) {
    mx = std::min(0, m.Canvas.Left);
    my = std::min(0, m.Canvas.Top);
  }
}

// ---------------------------------------------------------------- fitting

void TIEViewGeometry::CalcEdges(const TIEViewMetrics& m, int32_t& LeftEdge, int32_t& TopEdge,
                                int32_t& RightEdge, int32_t& BottomEdge, bool NoVertSB,
                                bool NoHorizSB) const {
  const int32_t border = std::max(0, m.Border);
  // An edge fixed by the background style overrides the border and the bars. Otherwise the space
  // between control and client size is split evenly over the two sides, and fitting uses only
  // their sum.
  if (m.StyleEdge >= 0) {
    LeftEdge = TopEdge = RightEdge = BottomEdge = m.StyleEdge;
  } else {
    // A vertical bar takes width, a horizontal bar height.
    LeftEdge = RightEdge = NoVertSB ? border : (m.ControlWidth - m.ClientWidth) / 2;
    TopEdge = BottomEdge = NoHorizSB ? border : (m.ControlHeight - m.ClientHeight) / 2;
  }
  LeftEdge += fPlacement.OuterMargin;
  TopEdge += fPlacement.OuterMargin;
  RightEdge += fPlacement.OuterMargin;
  BottomEdge += fPlacement.OuterMargin;
}

double TIEViewGeometry::GetIdealZoom(const TIEViewMetrics& m, double Cropping) const {
  const int32_t W = m.LayersWidth, H = m.LayersHeight;
  if (W <= 0 || H <= 0) return 0;
  const bool always = fPlacement.ScrollBarsAlwaysVisible, noBars = !always;
  const TScrollStyle bars = fPlacement.ScrollBars;
  int32_t l, t, r, b;
  CalcEdges(m, l, t, r, b, noBars, noBars);
  if (Cropping != 0 && !always) {
    // Cropping may make the bars appear: leave room for them.
    if (bars == ssVertical || bars == ssBoth) l += m.VScrollBarWidth;
    if (bars == ssHorizontal || bars == ssBoth) b += m.HScrollBarHeight;
  }
  const double zx = (m.ControlWidth - l - r) / (W / 100.0);
  const double zy = (m.ControlHeight - t - b) / (H / 100.0);
  const double lo = std::min(zx, zy), hi = std::max(zx, zy);
  // Cropping moves the result from the zoom that shows everything (0) towards the one that fills
  // the area (1): with 100 and 200, a value of 0.5 gives 150. The inner call without cropping is a
  // lower bound, since the room kept for bars could otherwise push the result below the plain fit.
  if (Cropping > 0) return std::max(GetIdealZoom(m, 0), lo + (hi - lo) * Cropping);
  return lo;
}

void TIEViewGeometry::GetIdealZoom(const TIEViewMetrics& m, double& x, double& y,
                                   bool IgnoreScrollBars) const {
  // Each axis is fitted on its own, so x and y can differ and the aspect ratio is then not kept.
  // Both stay 0 when the layers have no size.
  const int32_t W = m.LayersWidth, H = m.LayersHeight;
  x = y = 0;
  if (W <= 0 || H <= 0) return;
  int32_t l, t, r, b;
  if (IgnoreScrollBars) {
    CalcEdges(m, l, t, r, b, true, true);
    x = (m.ClientWidth - l - r) / (W / 100.0);
    y = (m.ClientHeight - t - b) / (H / 100.0);
  } else {
    const bool noBars = !fPlacement.ScrollBarsAlwaysVisible;
    CalcEdges(m, l, t, r, b, noBars, noBars);
    x = (m.ControlWidth - l - r) / (W / 100.0);
    y = (m.ControlHeight - t - b) / (H / 100.0);
  }
}

double TIEViewGeometry::GetIdealZoom(const TIEViewMetrics& m, bool CanStretch, bool CanShrink,
                                     TIEFitMode Mode) const {
  const int32_t W = m.LayersWidth, H = m.LayersHeight;
  int32_t l, t, r, b;
  // Edges measured with the bars that may appear, from the control's outer size.
  CalcEdges(m, l, t, r, b, false, false);
  const int32_t aw = m.ControlWidth - l - r, ah = m.ControlHeight - t - b;
  if (aw <= 0 || ah <= 0 || W <= 1 || H <= 1) return 0;
  // Finds the axis that limits the fit. A document of 2000 by 500 in 1000 by 800 has ratios 2 and
  // 0.625, so width decides.
  const bool byWidth = Mode == iefmWidth ||
                       (Mode == iefmBoth && static_cast<double>(W) / aw > static_cast<double>(H) / ah);
  double candidate;
  if (Mode == iefmWidth) candidate = aw / (W / 100.0);
  else if (Mode == iefmHeight) candidate = ah / (H / 100.0);
  else candidate = GetIdealZoom(m, fFit.Cropping);
  const bool larger = byWidth ? W > aw : H > ah;
  // Size is compared at 100 percent along the deciding axis, so the current zoom plays no part. An
  // exact match counts as not larger and needs CanStretch.
  return (larger && CanShrink) || (!larger && CanStretch) ? candidate : 0;
}

// ---------------------------------------------------------------- steps

double TIEViewGeometry::ZoomStepUp(double z) {
  // Below 150 the last table entry is above z, so the loop returns. From there steps go to the
  // next multiple: 150 to 200, 450 to 500, 500 to 750.
  if (z < 150) {
    for (double s : kZoomSteps)
      if (s > z) return s;
  }
  const int32_t g = z < 500 ? 100 : 250;
  return static_cast<double>((Trunc(z) / g) * g + g);
}

double TIEViewGeometry::ZoomStepDown(double z) {
  if (z <= 200) {
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
      if (*it < z) return *it;
    return 1;
  }
  const int32_t g = z <= 500 ? 100 : 250;
  // Subtracting 1 first makes an exact multiple move down instead of staying put: 300 gives 299 /
  // 100 = 2 and so 200, and 750 gives 500.
  return static_cast<double>((Trunc(z - 1) / g) * g);
}

double TIEViewGeometry::ApplyFitStop(const TIEViewMetrics& m, double z, double stepped) const {
  const double f = GetIdealZoom(m, 0);
  // Whole percents are compared so that a zoom already at the fit can leave it. With a fit of
  // 62.4, a step from 50 to 75 stops at 62.4, and the next step up goes on to 75.
  if (f > 0 && Trunc(f) != Trunc(z)) {
    const int32_t lo = std::min(Trunc(z), Trunc(stepped)), hi = std::max(Trunc(z), Trunc(stepped));
    const int32_t tf = Trunc(f);
    if (lo < tf && tf < hi) return f;
  }
  return stepped;
}

// ---------------------------------------------------------------- scroll bars

TIEScrollBarState TIEViewGeometry::ScrollBarState(const TIEViewMetrics& m, TIEScrollBarKind Bar) {
  int32_t mx, my;
  GetMaxViewXY(m, mx, my);
  const bool horizontal = Bar == iesbHorizontal;
  const TScrollStyle bars = fPlacement.ScrollBars;
  const bool allowed = bars == ssBoth || bars == (horizontal ? ssHorizontal : ssVertical);
  const int32_t max = horizontal ? mx : my;
  const int32_t area = horizontal ? AreaWidth(m) : AreaHeight(m);
  const int32_t view = horizontal ? fViewX : fViewY;
  // A reference to the stored ratio of this bar. The early returns below leave it as it was, so
  // only a scrollable bar updates it.
  double& ratio = horizontal ? fRXScroll : fRYScroll;
  TIEScrollBarState s;
  if (!allowed) return s;
  if (max < 1) {
    s.Visible = fPlacement.ScrollBarsAlwaysVisible;
    return s;
  }
  // The bar always runs 0..65535; ratio converts back to zoomed pixels.
  ratio = (area + static_cast<double>(max)) / 65535.0;
  s.Visible = s.Enabled = true;
  s.Min = 0;
  s.Max = 65535;
  // Area plus range spans the whole bar, so page and furthest position together fill it: area 800
  // and range 1202 give page 26188 and last position 39347, which add up to 65535.
  s.Page = std::clamp(IERound(area / ratio), 1, 65535);
  s.Position = std::clamp(IERound(view / ratio), 0, 65535);
  return s;
}

int32_t TIEViewGeometry::ScrollPositionToView(TIEScrollBarKind Bar, int32_t Position) const {
  // Uses the ratio left by ScrollBarState, so that must have run for this bar first. With the
  // ratio 2002 / 65535, position 39347 returns to 1202. The result is not clamped here.
  return IERound(Position * (Bar == iesbHorizontal ? fRXScroll : fRYScroll));
}

}  // namespace zz
