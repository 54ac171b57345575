// The view's geometry as a value: zoom, scroll position, placement and fit
// settings, and what follows from them and the sizes of the control and the
// canvas (layout, the mapping between document and control coordinates,
// fitting, scroll limits, scroll-bar states). It knows no host and no window:
// the caller passes the sizes as a TIEViewMetrics, so it is tested on its own.
//
// Coordinates: control (client) pixels and document pixels. The zoomed
// canvas is the canvas scaled by the zoom; ViewX/ViewY is the zoomed pixel at
// the left/top edge of the drawing area.
#pragma once

#include <cstdint>
#include <vector>

#include "document/composition.h"
#include "document/ie_types.h"
#include "document/raster_image.h"
#include "view/view_host.h"
#include "view/view_types.h"

namespace zz {

// The sizes geometry is computed from (the view fills it from its host and
// its stack). The defaults are those of a view without a host.
struct TIEViewMetrics {
  int32_t ClientWidth = 1024, ClientHeight = 768;
  int32_t ControlWidth = 1026, ControlHeight = 770;
  int32_t Border = 1;
  int32_t VScrollBarWidth = 17, HScrollBarHeight = 17;
  TRect Canvas{};                             // in document pixels
  int32_t LayersWidth = 0, LayersHeight = 0;  // the union of all layers
  int32_t LayerCount = 0;
  // The frame around the document that the background style fixes; -1 when
  // the control's own frame and scroll bars decide.
  int32_t StyleEdge = -1;
};

// Where the zoomed canvas sits in the drawing area and how it scrolls.
struct TIEViewPlacement {
  TIEHAlign HAlign = iehCenter;
  TIEVAlign VAlign = ievCenter;
  int32_t OuterMargin = 0;
  TScrollStyle ScrollBars = ssBoth;
  bool ScrollBarsAlwaysVisible = false;
};

// Automatic fitting and the limits of zooming.
struct TIEFitSettings {
  bool AutoStretch = false, AutoShrink = false;
  TIEFitMode Mode = iefmBoth;
  double Cropping = 0;
  // Set by a zoom the user chose, so automatic fitting leaves it alone.
  bool TempDisableAutoFit = false;
  int32_t MaxZoom = 0;
  TIEDisplayOptions DisplayOptions = DO(iedoMaintainAROnZoomSelect);
};

// Per-axis layout: the zoomed canvas, the drawn extent and its offset, the
// visible source range and the cached coordinate tables.
struct TIEAxisLayout {
  int32_t ZZ = 0;       // zoomed canvas size
  int32_t Ext = 0;      // drawn extent
  int32_t Off = 0;      // offset of the drawn extent in the control
  int32_t Sc = 0;       // first visible document pixel (canvas-relative)
  int32_t ScW = 0;      // visible document pixels
  int32_t RW = 0;       // control pixels they cover
  int32_t Snapped = 0;  // view origin snapped to the first zoomed pixel of a document pixel
  // Whole-canvas tables, canvas-relative.
  std::vector<int32_t> GScr2Bmp, GBmp2Scr;
  // Visible windows into them.
  int32_t Scr2BmpStart = 0, Scr2BmpSize = 0, Bmp2ScrStart = 0, Bmp2ScrSize = 0;
  // What the tables were built for.
  double LutZoom = -1;
  int32_t LutExt = -1, LutCanvas = -1;
  bool HasTables() const { return !GScr2Bmp.empty(); }
  int32_t Scr2Bmp(int32_t canvasOrigin, double zoom, int32_t x) const;
  int32_t Bmp2Scr(int32_t canvasOrigin, double zoom, double x) const;
};

struct TIEViewLayout {
  TRect Canvas;
  TIEAxisLayout X, Y;
  double ZoomX = -1, ZoomY = -1;
  // What the layout was computed from besides the zoom.
  int32_t KeyViewX = 0, KeyViewY = 0, KeyAreaW = -1, KeyAreaH = -1, KeyMargin = -1;
  uint8_t KeyAlignH = 0, KeyAlignV = 0;
  bool Valid = false;
  int32_t XBmp2Scr(double x) const { return X.Bmp2Scr(Canvas.Left, ZoomX, x); }
  int32_t YBmp2Scr(double y) const { return Y.Bmp2Scr(Canvas.Top, ZoomY, y); }
  double XScr2Bmp(int32_t x) const { return X.Scr2Bmp(Canvas.Left, ZoomX, x); }
  double YScr2Bmp(int32_t y) const { return Y.Scr2Bmp(Canvas.Top, ZoomY, y); }
  // Document -> back-buffer mapping used for painting the layers.
  TIEViewMapping PaintMapping() const;
};

class TIEViewGeometry {
 public:
  double ZoomX() const { return fZoomX; }
  double ZoomY() const { return fZoomY; }
  double ZoomD100X() const { return fZoomD100X; }
  double ZoomD100Y() const { return fZoomD100Y; }
  int32_t ViewX() const { return fViewX; }
  int32_t ViewY() const { return fViewY; }
  TIEViewPlacement& Placement() { return fPlacement; }
  const TIEViewPlacement& Placement() const { return fPlacement; }
  TIEFitSettings& FitSettings() { return fFit; }
  const TIEFitSettings& FitSettings() const { return fFit; }

  // The drawing area: client area less twice the outer margin.
  int32_t AreaWidth(const TIEViewMetrics& m) const;
  int32_t AreaHeight(const TIEViewMetrics& m) const;
  // The layout for a canvas and an area (cached until an input changes).
  const TIEViewLayout& Layout(const TRect& Canvas, int32_t AreaW, int32_t AreaH) const;
  const TIEViewLayout& Layout(const TIEViewMetrics& m) const {
    return Layout(m.Canvas, AreaWidth(m), AreaHeight(m));
  }

  // Sets the zoom and keeps the document point at the area's centre there.
  void StoreZoomKeepCentre(const TIEViewMetrics& m, double zx, double zy);
  // Sets the position as given (the caller clamps).
  void SetViewPos(int32_t x, int32_t y) { fViewX = x, fViewY = y; }
  // The position clamped to the scroll range; true when it moved.
  bool ClampView(const TIEViewMetrics& m);
  void GetMaxViewXY(const TIEViewMetrics& m, int32_t& mx, int32_t& my) const;
  void GetMinViewXY(const TIEViewMetrics& m, int32_t& mx, int32_t& my, bool AllowNegative) const;

  // Frame widths around the document used by fitting.
  void CalcEdges(const TIEViewMetrics& m, int32_t& LeftEdge, int32_t& TopEdge, int32_t& RightEdge,
                 int32_t& BottomEdge, bool NoVertSB, bool NoHorizSB) const;
  // The zoom that shows the whole document (0 without one).
  double GetIdealZoom(const TIEViewMetrics& m, double Cropping) const;
  void GetIdealZoom(const TIEViewMetrics& m, double& x, double& y, bool IgnoreScrollBars) const;
  // The automatic fit's zoom, or 0 when neither enlarging nor reducing applies.
  double GetIdealZoom(const TIEViewMetrics& m, bool CanStretch, bool CanShrink, TIEFitMode Mode) const;
  // One step of the tables without the fit stop.
  static double ZoomStepUp(double z);
  static double ZoomStepDown(double z);
  // A step from z to stepped stops at the fit zoom when it passes it.
  double ApplyFitStop(const TIEViewMetrics& m, double z, double stepped) const;

  // The bars for the current position; keeps the ratio back to zoomed pixels.
  TIEScrollBarState ScrollBarState(const TIEViewMetrics& m, TIEScrollBarKind Bar);
  // A bar position (units of the state last computed) as a view position.
  int32_t ScrollPositionToView(TIEScrollBarKind Bar, int32_t Position) const;

 private:
  double fZoomX = 100, fZoomY = 100;
  double fZoomD100X = 1, fZoomD100Y = 1;
  double f100DZoomX = 1, f100DZoomY = 1;
  int32_t fViewX = 0, fViewY = 0;
  TIEViewPlacement fPlacement;
  TIEFitSettings fFit;
  double fRXScroll = 1, fRYScroll = 1;
  mutable TIEViewLayout fLayout;
};

}  // namespace zz
