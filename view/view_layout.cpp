// Layout of the view and the mapping between document and control
// coordinates through cached integer tables.
#include <algorithm>
#include <cmath>

#include "document/ie_math.h"
#include "view/view.h"

namespace zz {

namespace {

// Tables larger than this are not built; conversions then use the formulas.
constexpr int64_t kMaxLutEntries = int64_t(1) << 22;

// Both overloads return the same codes, 0 for the near edge, 1 for the centre and 2 for the far
// edge, so that LayoutAxis can serve both axes. Any value besides the two tested ends up as 2.
int32_t AlignCode(TIEHAlign a) { return a == iehLeft ? 0 : (a == iehCenter ? 1 : 2); }
int32_t AlignCode(TIEVAlign a) { return a == ievTop ? 0 : (a == ievCenter ? 1 : 2); }

}  // namespace

// ---------------------------------------------------------------- sizes

int32_t TZuzirIzView::ClientWidth() const {
  return fHost ? std::max(0, fHost->HostClientWidth()) : kDefaultClientWidth;
}

int32_t TZuzirIzView::ClientHeight() const {
  return fHost ? std::max(0, fHost->HostClientHeight()) : kDefaultClientHeight;
}

// Without a host the control is 2 pixels larger than the client area, one per side, which agrees
// with the border of 1 that CalcEdges falls back to.
int32_t TZuzirIzView::ControlWidth() const {
  return fHost ? std::max(0, fHost->HostControlWidth()) : kDefaultClientWidth + 2;
}

int32_t TZuzirIzView::ControlHeight() const {
  return fHost ? std::max(0, fHost->HostControlHeight()) : kDefaultClientHeight + 2;
}

// The margin counts on both sides; margins wider than the client area leave 0, not a negative
// size.
int32_t TZuzirIzView::DrawingAreaWidth() const { return std::max(0, ClientWidth() - 2 * fOuterMargin); }
int32_t TZuzirIzView::DrawingAreaHeight() const { return std::max(0, ClientHeight() - 2 * fOuterMargin); }

// The canvas origin can differ from 0, 0 only with loDynamicCanvas. Otherwise layer 0 gives the
// size alone and its position is ignored.
TRect TZuzirIzView::LayersRectView() const {
  if (LayersCount() == 0) return TRect{};
  if (HasLayerOption(loDynamicCanvas)) return LayersRect();
  const TIELayer* l0 = Layers(0);
  return TRect{0, 0, l0->Width(), l0->Height()};
}

int32_t TZuzirIzView::MaxLayerWidth() const { return LayersCount() ? LayersRect().Width() : 0; }
int32_t TZuzirIzView::MaxLayerHeight() const { return LayersCount() ? LayersRect().Height() : 0; }

void TZuzirIzView::CalcEdges(int32_t& LeftEdge, int32_t& TopEdge, int32_t& RightEdge,
                             int32_t& BottomEdge, bool NoVertSB, bool NoHorizSB) const {
  const int32_t border = fHost ? std::max(0, fHost->HostBorderSize()) : 1;
  constexpr int32_t kSystemEdge = 2;
  switch (fBackgroundStyle) {
    case iebsCropped: LeftEdge = TopEdge = RightEdge = BottomEdge = kSystemEdge; break;
    case iebsCropShadow: LeftEdge = TopEdge = RightEdge = BottomEdge = 5; break;
    case iebsSoftShadow: LeftEdge = TopEdge = RightEdge = BottomEdge = 9; break;
    default:
      // A vertical bar takes width, a horizontal bar height.
      LeftEdge = RightEdge = NoVertSB ? border : (ControlWidth() - ClientWidth()) / 2;
      TopEdge = BottomEdge = NoHorizSB ? border : (ControlHeight() - ClientHeight()) / 2;
      break;
  }
  // The outer margin comes on top of the edges of every style, so it is added after the switch.
  LeftEdge += fOuterMargin;
  TopEdge += fOuterMargin;
  RightEdge += fOuterMargin;
  BottomEdge += fOuterMargin;
}

// ---------------------------------------------------------------- layout

void TZuzirIzView::BuildTables(TAxisLayout& a, int32_t canvasSize, double zoom, int32_t rwMax) {
  // Clearing first matters: a return at the size limit must leave both tables empty, not filled
  // for an earlier zoom.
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
    // Running downwards lets the smallest s write last. At zoom 200, s = 5 and s = 4 both give b =
    // 2, and GBmp2Scr[2] ends as 4.
    for (int64_t s = smax; s >= 0; --s) {
      const int64_t b = std::min<int64_t>(static_cast<int64_t>(s * 100.0 / zoom), bmax);
      // Only the document value is clamped to the last pixel. The index b is not, so the canvas's
      // end edge has its own entry: 10 pixels at zoom 200 give GBmp2Scr[10] = 20.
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
    // Downwards again, so the smallest b wins. At zoom 50, b = 3 and b = 2 both give s = 1, and
    // GScr2Bmp[1] ends as 2.
    for (int64_t b = bmax; b >= 0; --b) {
      const int64_t s = std::min<int64_t>(static_cast<int64_t>(b * zoom / 100.0), smax);
      a.GBmp2Scr[static_cast<size_t>(b)] = static_cast<int32_t>(s);
      a.GScr2Bmp[static_cast<size_t>(s)] = static_cast<int32_t>(std::min<int64_t>(b, last));
    }
  }
}

void TZuzirIzView::LayoutAxis(TAxisLayout& a, int32_t canvasSize, double zoom, int32_t area,
                              int32_t align, int32_t margin, int32_t view) {
  a.ZZ = (canvasSize > 0 && zoom > 0) ? std::max(0, IERound(canvasSize * zoom / 100.0)) : 0;
  // A canvas can also vanish by rounding, such as 1 pixel at zoom 10. The whole record is then
  // reset, tables and their keys included, and just the margin is kept as offset.
  if (a.ZZ <= 0) {
    a = TAxisLayout{};
    a.Off = margin;
    return;
  }
  a.Ext = std::min(a.ZZ, area);
  // Alignment acts only while the zoomed canvas is smaller than the area. A canvas of 100 centred
  // in 300 starts at 100, before the margin is added; a larger one starts at 0 and is scrolled
  // instead.
  if (align == 1) a.Off = a.ZZ < area ? (area - a.Ext) / 2 : 0;
  else if (align == 2) a.Off = a.ZZ < area ? area - a.ZZ : 0;
  else a.Off = 0;
  a.Off += margin;

  // The drawn width may pass the visible extent by part of a document pixel, so the tables get
  // that much extra room: 5 entries at zoom 350.
  const int32_t rwMax = a.Ext + static_cast<int32_t>(std::ceil(zoom / 100.0)) + 1;
  // Scrolling changes none of these three keys, so the tables survive it. ZZ needs no key of its
  // own, as it follows from the canvas size and the zoom.
  if (a.LutZoom != zoom || a.LutExt != a.Ext || a.LutCanvas != canvasSize) {
    BuildTables(a, canvasSize, zoom, rwMax);
    a.LutZoom = zoom;
    a.LutExt = a.Ext;
    a.LutCanvas = canvasSize;
  }

  // The origin snaps to the first zoomed pixel of the document pixel there.
  const int32_t v = std::max(view, 0);
  const bool inTable = a.HasTables() && static_cast<size_t>(v) < a.GScr2Bmp.size();
  // The view position goes to its document pixel and back. At zoom 400 a view of 10 lies in
  // document pixel 2, which starts at 8, so Snapped is 8. Without tables the position stays as it
  // is.
  a.Snapped = inTable ? a.GBmp2Scr[static_cast<size_t>(a.GScr2Bmp[static_cast<size_t>(v)])] : v;

  const double r = static_cast<double>(canvasSize) / a.ZZ;
  a.Sc = (a.HasTables() && static_cast<size_t>(a.Snapped) < a.GScr2Bmp.size())
             ? a.GScr2Bmp[static_cast<size_t>(a.Snapped)]
             : std::clamp(IERound(a.Snapped * r), 0, canvasSize);
  a.ScW = IERound(r * a.Ext);
  if (a.Sc + a.ScW > canvasSize) a.ScW = std::max(0, canvasSize - a.Sc);
  if (zoom > 100) {
    a.RW = Trunc(a.ScW * zoom / 100.0);
    // Rounding can leave a gap at the far edge. With 1000 pixels at zoom 300 and an extent of 100,
    // ScW is 33 and RW 99; one more document pixel makes RW 102 and covers it.
    if (a.RW < a.Ext && a.Sc + a.ScW < canvasSize) {
      ++a.ScW;
      a.RW = Trunc(a.ScW * zoom / 100.0);
    }
  } else {
    a.RW = std::max(0, a.Ext);
  }

  // These are the parts of the tables in view, cut to the entries that exist. The document side
  // takes one entry more than ScW, for the end edge of the last pixel.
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

// Returns the shared cache, so a later call may change what the reference shows. Const conversions
// and painting all come through here, and the layout is refreshed on demand.
const TZuzirIzView::TLayout& TZuzirIzView::Layout() const {
  TLayout& L = fLayout;
  const TRect canvas = LayersRectView();
  const int32_t aw = DrawingAreaWidth(), ah = DrawingAreaHeight();
  const uint8_t ah8 = static_cast<uint8_t>(AlignCode(fImageHorizAlignment));
  const uint8_t av8 = static_cast<uint8_t>(AlignCode(fImageVertAlignment));
  // Every input of LayoutAxis is compared, the canvas rectangle included, so a resized layer or
  // host is noticed without anyone clearing Valid. A new input needs its key here and below.
  if (L.Valid && L.Canvas == canvas && L.KeyZoomX == fZoomX && L.KeyZoomY == fZoomY &&
      L.KeyViewX == fViewX && L.KeyViewY == fViewY && L.KeyAreaW == aw && L.KeyAreaH == ah &&
      L.KeyMargin == fOuterMargin && L.KeyAlignH == ah8 && L.KeyAlignV == av8)
    return L;
  L.Canvas = canvas;
  LayoutAxis(L.X, canvas.Width(), fZoomX, aw, ah8, fOuterMargin, fViewX);
  LayoutAxis(L.Y, canvas.Height(), fZoomY, ah, av8, fOuterMargin, fViewY);
  L.KeyZoomX = fZoomX;
  L.KeyZoomY = fZoomY;
  L.KeyViewX = fViewX;
  L.KeyViewY = fViewY;
  L.KeyAreaW = aw;
  L.KeyAreaH = ah;
  L.KeyMargin = fOuterMargin;
  L.KeyAlignH = ah8;
  L.KeyAlignV = av8;
  L.Valid = true;
  return L;
}

TIEViewMapping TZuzirIzView::PaintMapping() const {
  const TLayout& L = Layout();
  TIEViewMapping m;
  m.ZoomX = fZoomX;
  m.ZoomY = fZoomY;
  // The canvas origin must land on Off - Snapped. With Off 10, Snapped 8, Canvas.Left -5 and a
  // factor of 2 the offset is 12, and document x -5 falls on -10 + 12 = 2.
  m.OffsetX = L.X.Off - L.X.Snapped - L.Canvas.Left * fZoomD100X;
  m.OffsetY = L.Y.Off - L.Y.Snapped - L.Canvas.Top * fZoomD100Y;
  return m;
}

// ---------------------------------------------------------------- conversion

int32_t TZuzirIzView::AxisScr2Bmp(const TAxisLayout& a, int32_t canvasOrigin, double zoom, int32_t x) {
  const int64_t xr = int64_t(x) - a.Off;
  const int64_t s = xr + a.Snapped;
  // The table holds values clamped to the last document pixel. Points before the canvas or beyond
  // the table use the formula below, which does not clamp and can give coordinates outside the
  // canvas.
  if (a.HasTables() && s >= 0 && s < int64_t(a.GScr2Bmp.size()))
    return canvasOrigin + a.GScr2Bmp[static_cast<size_t>(s)];
  if (zoom <= 0) return canvasOrigin;
  return canvasOrigin + Trunc(xr * 100.0 / zoom + a.Sc);
}

int32_t TZuzirIzView::AxisBmp2Scr(const TAxisLayout& a, int32_t canvasOrigin, double zoom, double x) {
  const double d = x - canvasOrigin;
  const int32_t di = Trunc(d);
  // Only whole coordinates can use the table; fractions need the formula. At zoom 400 with Snapped
  // 8 and Off 0, x = 5 gives 20 - 8 = 12 and x = 5.5 gives (5.5 - 2) * 4 = 14.
  if (a.HasTables() && di == d && di >= 0 && static_cast<size_t>(di) < a.GBmp2Scr.size())
    return a.GBmp2Scr[static_cast<size_t>(di)] - a.Snapped + a.Off;
  if (zoom <= 0) return a.Off;
  return IERound((d + IERound(-a.Snapped * 100.0 / zoom)) * zoom / 100.0 + a.Off);
}

int32_t TZuzirIzView::XBmp2Scr(double x) const {
  const TLayout& L = Layout();
  return AxisBmp2Scr(L.X, L.Canvas.Left, fZoomX, x);
}

int32_t TZuzirIzView::YBmp2Scr(double y) const {
  const TLayout& L = Layout();
  return AxisBmp2Scr(L.Y, L.Canvas.Top, fZoomY, y);
}

// The result is a double but holds a whole document pixel: when enlarged, all control pixels of
// one document pixel give the same value.
double TZuzirIzView::XScr2Bmp(int32_t x) const {
  const TLayout& L = Layout();
  return AxisScr2Bmp(L.X, L.Canvas.Left, fZoomX, x);
}

double TZuzirIzView::YScr2Bmp(int32_t y) const {
  const TLayout& L = Layout();
  return AxisScr2Bmp(L.Y, L.Canvas.Top, fZoomY, y);
}

// With UseCurrentLayer the layer converts in its own coordinates, so there must be a current
// layer; otherwise x is a document coordinate.
int32_t TZuzirIzView::XBmp2Scr(int32_t x, bool UseCurrentLayer) const {
  return UseCurrentLayer ? CurrentLayer()->ConvXBmp2Scr(x) : XBmp2Scr(static_cast<double>(x));
}

int32_t TZuzirIzView::YBmp2Scr(int32_t y, bool UseCurrentLayer) const {
  return UseCurrentLayer ? CurrentLayer()->ConvYBmp2Scr(y) : YBmp2Scr(static_cast<double>(y));
}

int32_t TZuzirIzView::XScr2Bmp(int32_t x, bool UseCurrentLayer) const {
  return UseCurrentLayer ? CurrentLayer()->ConvXScr2Bmp(x) : static_cast<int32_t>(XScr2Bmp(x));
}

int32_t TZuzirIzView::YScr2Bmp(int32_t y, bool UseCurrentLayer) const {
  return UseCurrentLayer ? CurrentLayer()->ConvYScr2Bmp(y) : static_cast<int32_t>(YScr2Bmp(y));
}

}  // namespace zz
