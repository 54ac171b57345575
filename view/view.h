// TZuzirIzView: the document view. Adds to the layer stack the zoom, fitting,
// scrolling, the mapping between document and control coordinates, painting
// into a back buffer (background, layers, boxes, grips), the delayed
// full-quality redraw and the view-change events. Toolkit-free: a host
// (view/view_host.h) supplies sizes, scroll bars and the timer.
//
// Coordinates: control (client) pixels and document pixels. The zoomed
// canvas is the canvas (layer 0's rectangle, or every layer's with
// loDynamicCanvas) scaled by the zoom; ViewX/ViewY is the zoomed pixel at the
// left/top edge of the drawing area.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/layer_stack.h"
#include "document/raster_image.h"
#include "view/interaction_types.h"
#include "view/layer_clipboard.h"
#include "view/view_host.h"
#include "view/view_types.h"

namespace zz {

class TZuzirIzIO;
class TZuzirIzProc;
class TStackIOHost;

class TIECanvas;
class TZuzirIzProc;

class TZuzirIzView : public TIELayerStack {
 public:
  explicit TZuzirIzView(TIELayerFactory& Factory);
  TZuzirIzView();  // with the factory of layers/
  ~TZuzirIzView() override;

  // --- the document's services (view/view_document.cpp)
  // The input/output object: flat pictures into the current image, DAZ and
  // OpenRaster documents into the whole stack.
  TZuzirIzIO& IO();
  // The processing object holding the undo and redo history.
  TZuzirIzProc& Proc();

  // --- host
  void SetHost(TIEViewHost* Host);
  TIEViewHost* Host() const { return fHost; }
  // The host's client area changed size.
  void HostResized() { Update(); }
  // The user moved a scroll bar to Position (units of the state last set).
  void HostScrolled(TIEScrollBarKind Bar, int32_t Position);
  // One tick of the 210 ms timer.
  void TimerTick();
  static constexpr int32_t kTimerInterval = 210;

  // --- view services of the stack
  int32_t ClientWidth() const override;
  int32_t ClientHeight() const override;
  double ZoomX() const override { return fZoomX; }
  double ZoomY() const override { return fZoomY; }
  int32_t XBmp2Scr(double x) const override;
  int32_t YBmp2Scr(double y) const override;
  double XScr2Bmp(int32_t x) const override;
  double YScr2Bmp(int32_t y) const override;
  // With UseCurrentLayer the conversion is the current layer's own.
  int32_t XBmp2Scr(int32_t x, bool UseCurrentLayer) const;
  int32_t YBmp2Scr(int32_t y, bool UseCurrentLayer) const;
  int32_t XScr2Bmp(int32_t x, bool UseCurrentLayer) const;
  int32_t YScr2Bmp(int32_t y, bool UseCurrentLayer) const;
  // Layer changes end here: re-layout and repaint (unless suspended).
  void Repaint() override;
  void FillPaintContext(TIEPaintContext& ctx, int32_t LayerIndex) const override;
  TResampleFilter DisplayFilter() const override;
  void CancelTextEditor() override;

  // --- sizes
  int32_t ControlWidth() const;
  int32_t ControlHeight() const;
  // The drawing area: client area less twice the outer margin (clientW/H).
  int32_t DrawingAreaWidth() const;
  int32_t DrawingAreaHeight() const;
  int32_t MaxLayerWidth() const;
  int32_t MaxLayerHeight() const;
  // Frame widths around the document used by fitting.
  void CalcEdges(int32_t& LeftEdge, int32_t& TopEdge, int32_t& RightEdge, int32_t& BottomEdge,
                 bool NoVertSB, bool NoHorizSB) const;

  // --- zoom
  double Zoom() const { return fZoomX; }
  void SetZoom(double v);
  void SetZoomX(double v);
  void SetZoomY(double v);
  double ZoomD100X() const { return fZoomD100X; }
  double ZoomD100Y() const { return fZoomD100Y; }
  // The whole document visible; without StretchSmall never above 100 %.
  void Fit(bool StretchSmall = true, double Cropping = 0);
  double GetIdealZoom(double Cropping = 0) const;
  void GetIdealZoom(double& x, double& y, bool IgnoreScrollBars) const;
  double GetIdealZoom(bool CanStretch, bool CanShrink, TIEFitMode FitMode) const;
  bool AutoFit() const { return fAutoStretch && fAutoShrink; }
  void SetAutoFit(bool v);
  bool AutoStretch() const { return fAutoStretch; }
  void SetAutoStretch(bool v);
  bool AutoShrink() const { return fAutoShrink; }
  void SetAutoShrink(bool v);
  TIEFitMode FitMode() const { return fFitMode; }
  void SetFitMode(TIEFitMode v);
  double FitCropping() const { return fFitCropping; }
  void SetFitCropping(double v) { fFitCropping = v; }
  bool TempDisableAutoFit() const { return fTempDisableAutoFit; }
  // One step; X = Y = -1 about the centre, else about (X, Y).
  void ZoomIn(bool FitAndFullOnly = false, int32_t X = -1, int32_t Y = -1);
  void ZoomOut(bool FitAndFullOnly = false, int32_t X = -1, int32_t Y = -1);
  // The step tables without the fit stop.
  static double ZoomStepUp(double z);
  static double ZoomStepDown(double z);
  void ZoomAt(int32_t x, int32_t y, double ZoomVal, bool Center);
  int32_t MaxZoom() const { return fMaxZoom; }
  void SetMaxZoom(int32_t v) { fMaxZoom = v; }
  TIEDisplayOptions DisplayOptions() const { return fDisplayOptions; }
  void SetDisplayOptions(TIEDisplayOptions v) { fDisplayOptions = v; }

  // --- mouse wheel; WheelDelta > 0 is a rotation away from the user.
  TIEMouseWheelParams& MouseWheelParams() { return fMouseWheelParams; }
  TIEMouseWheelParams& MouseWheelParamsCtrl() { return fMouseWheelParamsCtrl; }
  bool MouseWheel(int32_t WheelDelta, TShiftState Shift, int32_t X, int32_t Y);

  // --- scrolling
  static constexpr int32_t kKeepViewPos = -99887766;
  int32_t ViewX() const { return fViewX; }
  int32_t ViewY() const { return fViewY; }
  void SetViewX(int32_t v) { SetViewXY(v, kKeepViewPos); }
  void SetViewY(int32_t v) { SetViewXY(kKeepViewPos, v); }
  void SetViewXY(int32_t x, int32_t y);
  void GetMaxViewXY(int32_t& mx, int32_t& my) const;
  void GetMinViewXY(int32_t& mx, int32_t& my, bool AllowNegative) const;
  // Scrolls so the middle of the zoomed canvas is at the middle of the area.
  void CenterImage();
  TScrollStyle ScrollBars() const { return fScrollBars; }
  void SetScrollBars(TScrollStyle v);
  bool ScrollBarsAlwaysVisible() const { return fScrollBarsAlwaysVisible; }
  void SetScrollBarsAlwaysVisible(bool v);
  const TIEScrollBarState& ScrollBarState(TIEScrollBarKind Bar) const { return fBarState[Bar]; }

  // --- layout (recomputed on demand before painting and converting)
  TIEHAlign ImageHorizAlignment() const { return fImageHorizAlignment; }
  void SetImageHorizAlignment(TIEHAlign v);
  TIEVAlign ImageVertAlignment() const { return fImageVertAlignment; }
  void SetImageVertAlignment(TIEVAlign v);
  int32_t OuterMargin() const { return fOuterMargin; }
  void SetOuterMargin(int32_t v);
  TRect LayersRectView() const;  // fLayersRect: the canvas in document pixels
  int32_t ZZWW() const { return Layout().X.ZZ; }
  int32_t ZZHH() const { return Layout().Y.ZZ; }
  int32_t ExtX() const { return Layout().X.Ext; }
  int32_t ExtY() const { return Layout().Y.Ext; }
  int32_t OffX() const { return Layout().X.Off; }
  int32_t OffY() const { return Layout().Y.Off; }
  int32_t ScX() const { return Layout().X.Sc; }
  int32_t ScY() const { return Layout().Y.Sc; }
  int32_t ScW() const { return Layout().X.ScW; }
  int32_t ScH() const { return Layout().Y.ScW; }
  int32_t RW() const { return Layout().X.RW; }
  int32_t RH() const { return Layout().Y.RW; }
  // The view origin snapped to the first zoomed pixel of a document pixel.
  int32_t SnappedViewX() const { return Layout().X.Snapped; }
  int32_t SnappedViewY() const { return Layout().Y.Snapped; }
  // Document -> back-buffer mapping used for painting the layers.
  TIEViewMapping PaintMapping() const;

  // --- updating and painting
  void Update();
  void LockUpdate() { ++fLockUpdate; }
  void UnlockUpdate();
  int32_t UpdateLockCount() const { return fLockUpdate; }
  void LockPaint() { ++fLockPaint; }
  void UnlockPaint();
  int32_t PaintLockCount() const { return fLockPaint; }
  TIEUpdateReason UpdateReason() const { return fUpdateReason; }
  void SetUpdateReason(TIEUpdateReason v) { fUpdateReason = v; }
  // Window paint: re-renders the back buffer when dirty. Clip (client
  // coordinates, null = all) is what the host is about to copy. Never throws.
  void Paint(const TRect* Clip = nullptr);
  // Renders the view into ABitmap (ie24RGB, client coordinates).
  void PaintToEx(TIEBitmap& ABitmap, const TRect* UpdRect, bool drawBackground, bool drawGadgets);
  const TIEBitmap& BackBuffer() const { return fBackBuffer; }
  bool BackBufferDirty() const { return fUpdateBackBuffer; }

  // --- background
  TIEBackgroundStyle BackgroundStyle() const { return fBackgroundStyle; }
  void SetBackgroundStyle(TIEBackgroundStyle v);
  TColor BackgroundColor2() const { return fBackgroundColor2; }
  TColor BackgroundOuter() const { return fBackgroundOuter; }
  void SetBackgroundOuter(TColor v);
  int32_t ChessboardSize() const { return fChessboardSize; }
  TBrushStyle ChessboardBrushStyle() const { return fChessboardBrushStyle; }
  // A colour argument of clNone leaves that colour unchanged.
  void SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle, TColor Color1, TColor Color2);
  // The second chessboard colour actually used (derived when clNone).
  TColor ChessboardSecondColor() const;

  // --- layer decorations
  TIEViewPen& LayerBoxPen() { return fLayerBoxPen; }
  const TIEGripStyle& LayersGripStyle() const { return fLyrGripStyle; }
  void SetLayersGripStyle(TColor BorderColor, TColor FillColor, TBrushStyle BrushStyle,
                          int32_t Size, uint8_t Shape, uint8_t AlternateShape);
  TIEGripStyle& GripStyle() { return fGripStyle; }
  bool ExtendedGrips() const { return fExtendedGrips; }
  void SetExtendedGrips(bool v) { fExtendedGrips = v; }
  // A layer's outline on screen: its box corners top-left, top-right,
  // bottom-right, bottom-left, turned by its rotation.
  std::array<TPoint, 4> LayerScreenCorners(int32_t LayerIndex) const;
  // Centre of a grip of a layer (ieTopLeft .. ieRotate).
  TPoint GripCenter(int32_t LayerIndex, TIEGrip Grip) const;
  // The grip's square: centre +- Size on both axes (right/bottom exclusive).
  TRect GripRect(int32_t LayerIndex, TIEGrip Grip) const;

  // --- quality
  TResampleFilter ZoomFilter() const { return fZoomFilter; }
  void SetZoomFilter(TResampleFilter v);
  bool DelayZoomFilter() const { return fDelayZoomFilter; }
  void SetDelayZoomFilter(bool v) { fDelayZoomFilter = v; }
  TIEFastDrawing LayersFastDrawing() const { return fLayersFastDrawing; }
  void SetLayersFastDrawing(TIEFastDrawing v) { fLayersFastDrawing = v; }
  int32_t DelayZoomTicks() const { return fDelayZoomTicks; }
  void SetDelayZoomTicks(int32_t v) { fDelayZoomTicks = v; }
  // Ticks left before the full-quality redraw (0 = stable).
  int32_t ViewStable() const { return fViewStable; }
  bool TimerRunning() const { return fTimerRunning; }
  // Starts the countdown to the full-quality redraw when a delayed filter or
  // delayed fast drawing asks for it.
  void ArmDelayedQuality();
  bool LayersFastDrawingActive() const;

  // --- mouse behaviour (general zoom/scroll; layer editing builds on these)
  TIEMouseInteract MouseInteractGeneral() const { return fMouseInteractGeneral; }
  // Both setters apply the exclusion rules (view/layer_interaction.cpp).
  void SetMouseInteractGeneral(TIEMouseInteract v);
  TIEMouseInteractLayers MouseInteractLayers() const { return fMouseInteractLayers; }
  void SetMouseInteractLayers(TIEMouseInteractLayers v);
  bool LayersEditingMode() const { return fMouseInteractLayers != 0; }
  double MouseScrollRate() const { return fMouseScrollRate; }
  void SetMouseScrollRate(double v) { fMouseScrollRate = v; }
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

  // Asks the host for a picture file name (false without a host).
  bool AskPictureFileName(std::string& FileName);

  // --- events (single listener each; the sender is the view)
  // Before a scroll or zoom: 0 horizontal position, 1 vertical, 2 zoom.
  std::function<void(TZuzirIzView*, int32_t Change, double NewValue)> fOnViewChanging;
  // After: 0 position changed, 1 zoom changed.
  std::function<void(TZuzirIzView*, int32_t Change)> fOnViewChange;
  std::function<void(TZuzirIzView*, double& NewZoom)> fOnZoomIn;
  std::function<void(TZuzirIzView*, double& NewZoom)> fOnZoomOut;
  // Replaces the default box of a layer.
  std::function<void(TZuzirIzView*, TIECanvas& ACanvas, int32_t LayerIndex)> fOnDrawLayerBox;
  // Replaces the default drawing of one grip (index 0..7 resize, 8 rotation).
  std::function<void(TZuzirIzView*, TIEBitmap& ABitmap, const TRect& Grip, int32_t GripIndex,
                     int32_t LayerIndex)> fOnDrawLayerGrip;
  // After the background is painted into ABitmap (clip rectangle given).
  std::function<void(TZuzirIzView*, TIEBitmap& ABitmap, const TRect& Rect)> fOnDrawBackground;
  // After each layer is drawn, with its box on screen.
  std::function<void(TZuzirIzView*, TIEBitmap& ABitmap, int32_t LayerIndex, const TRect& Box)>
      fOnDrawLayer;
  // After the back buffer has been rendered.
  std::function<void(TZuzirIzView*)> fOnDrawBackBuffer;

 protected:
  // Per-axis layout: the zoomed canvas, the drawn extent and its offset, the
  // visible source range and the cached coordinate tables.
  struct TAxisLayout {
    int32_t ZZ = 0;       // fZZWW / fZZHH
    int32_t Ext = 0;      // fExtX / fExtY
    int32_t Off = 0;      // fOffX / fOffY
    int32_t Sc = 0;       // fScX / fScY
    int32_t ScW = 0;      // fScW / fScH
    int32_t RW = 0;       // fRW / fRH
    int32_t Snapped = 0;  // snapped view origin
    // Cached whole-canvas tables (fGXScr2Bmp, fGXBmp2Scr, ...), canvas-relative.
    std::vector<int32_t> GScr2Bmp, GBmp2Scr;
    // Visible windows into them (fXScr2Bmp, fXBmp2Scr and their sizes).
    int32_t Scr2BmpStart = 0, Scr2BmpSize = 0, Bmp2ScrStart = 0, Bmp2ScrSize = 0;
    // Keys of the cached tables (fLutLastZoomX, fLutLastRW, fLutLastMaxLayerWidth).
    double LutZoom = -1;
    int32_t LutExt = -1, LutCanvas = -1;
    bool HasTables() const { return !GScr2Bmp.empty(); }
  };
  struct TLayout {
    TRect Canvas;  // fLayersRect
    TAxisLayout X, Y;
    // What the layout was computed from.
    double KeyZoomX = -1, KeyZoomY = -1;
    int32_t KeyViewX = 0, KeyViewY = 0, KeyAreaW = -1, KeyAreaH = -1, KeyMargin = -1;
    uint8_t KeyAlignH = 0, KeyAlignV = 0;
    bool Valid = false;
  };
  const TLayout& Layout() const;
  static void LayoutAxis(TAxisLayout& a, int32_t canvasSize, double zoom, int32_t area,
                         int32_t align, int32_t margin, int32_t view);
  static void BuildTables(TAxisLayout& a, int32_t canvasSize, double zoom, int32_t rwMax);
  static int32_t AxisScr2Bmp(const TAxisLayout& a, int32_t canvasOrigin, double zoom, int32_t x);
  static int32_t AxisBmp2Scr(const TAxisLayout& a, int32_t canvasOrigin, double zoom, double x);

  // Zoom with the centre kept (steps 5 to 7 of setting the zoom).
  void StoreZoomKeepCentre(double zx, double zy);
  enum TZoomKind : uint8_t { zkX, zkY, zkBoth };
  void SetZoomEx(TZoomKind Kind, double Value, bool FromFit);
  void AutoFitStep();
  double ApplyFitStop(double z, double stepped) const;
  void UpdateScrollBars();
  void Invalidate(const TRect* r = nullptr);
  void ViewChanging(int32_t Change, double NewValue);
  void ViewChanged(int32_t Change);
  // Called after every zoom change; FromFit tells whether Fit caused it.
  virtual void ViewZoomed(bool /*FromFit*/) {}

  // Painting parts (view/view_paint.cpp).
  void PaintBackground(TIEBitmap& ABitmap, const TRect* UpdRect);
  void PaintChessboard(TIEBitmap& ABitmap, const TRect& Area, const TRect& Clip) const;
  void ShadeOuter(TIEBitmap& ABitmap, const TRect& Box, const TRect* UpdRect) const;
  void DrawGadgets(TIEBitmap& ABitmap);
  void DrawDefaultLayerBox(TIEBitmap& ABitmap, int32_t LayerIndex) const;
  void DrawGrip(TIECanvas& Canvas, const TRect& Rect, uint8_t Shape) const;

  TIEViewHost* fHost = nullptr;

  double fZoomX = 100, fZoomY = 100;
  double fZoomD100X = 1, fZoomD100Y = 1;
  double f100DZoomX = 1, f100DZoomY = 1;
  int32_t fViewX = 0, fViewY = 0;
  int32_t fMaxZoom = 0;
  bool fAutoStretch = false, fAutoShrink = false;
  TIEFitMode fFitMode = iefmBoth;
  double fFitCropping = 0;
  bool fTempDisableAutoFit = false;
  TIEDisplayOptions fDisplayOptions = DO(iedoMaintainAROnZoomSelect);
  TIEHAlign fImageHorizAlignment = iehCenter;
  TIEVAlign fImageVertAlignment = ievCenter;
  int32_t fOuterMargin = 0;
  TScrollStyle fScrollBars = ssBoth;
  bool fScrollBarsAlwaysVisible = false;
  double fRXScroll = 1, fRYScroll = 1;
  TIEScrollBarState fBarState[2];
  bool fInScrollBarUpdate = false;

  TIEBackgroundStyle fBackgroundStyle = iebsSolid;
  TColor fBackgroundColor2 = clNone;
  int32_t fChessboardSize = 16;
  TBrushStyle fChessboardBrushStyle = bsSolid;
  TColor fBackgroundOuter = clNone;

  TIEViewPen fLayerBoxPen{clBlack, psDot, pmNot, 1};
  TIEGripStyle fLyrGripStyle;
  TIEGripStyle fGripStyle;
  bool fExtendedGrips = true;

  TIEBitmap fBackBuffer;
  bool fUpdateBackBuffer = true;
  bool fFullUpdateRequest = true;
  int32_t fLockPaint = 0;
  int32_t fLockUpdate = 0;
  TIEUpdateReason fUpdateReason = ieurDefault;
  int32_t fViewStable = 0;
  bool fTimerRunning = false;
  int32_t fDelayZoomTicks = 4;
  int32_t fDelayAniSelTicks = 2;
  TResampleFilter fZoomFilter = rfNone;
  bool fDelayZoomFilter = false;
  TIEFastDrawing fLayersFastDrawing = iefDelayed;

  TIEMouseWheelParams fMouseWheelParams;
  TIEMouseWheelParams fMouseWheelParamsCtrl{iemwNone, false, iemwPercentage, 8, iemwCenter};

  TIEMouseInteract fMouseInteractGeneral = 0;
  TIEMouseInteractLayers fMouseInteractLayers = 0;
  double fMouseScrollRate = 1.0;
  // Input state shared with layer editing.
  int32_t fMouseDownX = 0, fMouseDownY = 0;
  int32_t fMouseDownViewX = 0, fMouseDownViewY = 0;
  bool fMouseDown = false;
  bool fDragScrolling = false;
  // Index of the layer being moved (-1 none) and the grip being dragged.
  int32_t fMovingLayer = -1;
  TIEGrip fLayerResizing = ieNone;

 private:
  void InitDocumentServices();

  mutable TLayout fLayout;
  // The document's services; the destructor releases them before the layers.
  std::unique_ptr<TStackIOHost> fIOHost;

  // ======================================================================
  // Layer interaction: mouse editing of layers, keys, in-place text editing,
  // notifications, clipboard (view/layer_interaction.cpp, view/layer_keys.cpp,
  // view/layer_clipboard.cpp).
  // ======================================================================
 public:
  // The topmost layer under a control point, or -1. SelectTransparent counts
  // transparent pixels of a layer as part of it.
  int32_t FindLayerAt(int32_t ScrX, int32_t ScrY, bool SelectTransparent = false,
                      bool SelectablesOnly = true) const;
  // The layer's own point test at a control point.
  bool LayerIsAt(int32_t LayerIndex, int32_t ScrX, int32_t ScrY, bool SelectTransparent) const;
  // The grip of the current layer under a control point (ieNone when it is
  // locked or no counted grip is there).
  TIEGrip GetGripAt(int32_t x, int32_t y) const;
  TIEGrip FindGripOfAnySelLayer(int32_t x, int32_t y, bool InclPointLayers, int32_t& LayerIndex) const;

  TIESelectionOptions SelectionOptions() const { return fSelectionOptions; }
  void SetSelectionOptions(TIESelectionOptions v) { fSelectionOptions = v; }
  TIELayersResizeAspectRatio LayersResizeAspectRatio() const { return fLayersResizeAspectRatio; }
  void SetLayersResizeAspectRatio(TIELayersResizeAspectRatio v) { fLayersResizeAspectRatio = v; }
  // Bits: 0 arrows scroll, 1 arrows move a pixel selection, 3 layer keys, 5 zoom keys.
  int32_t KeyInteract() const { return fKeyInteract; }
  void SetKeyInteract(int32_t v) { fKeyInteract = v; }
  // Snapping of moved layers to the background's and other layers' edges
  // (with loSnapToPos; distances below 6 document pixels switch it off).
  int32_t LayersSnapDistance() const { return fLayersSnapDistance; }
  void SetLayersSnapDistance(int32_t v) { fLayersSnapDistance = v; }
  // Layer currently being moved (-1), grip being dragged (ieNone).
  int32_t MovingLayer() const { return fMovingLayer; }
  TIEGrip LayerResizing() const { return fLayerResizing; }

  // A double click of the left button at control (X, Y).
  void MouseDblClick(TShiftState Shift, int32_t X, int32_t Y);

  // A key press (virtual key codes of view/layer_keys.h). Fires OnKeyDown,
  // runs the layer keys and the arrow keys; true when the view used the key.
  // While a text layer is edited only Enter (apply; Ctrl+Enter when returns
  // are allowed in plain text) and Escape (cancel) reach the view.
  bool KeyDown(int32_t Key, TShiftState Shift);
  // The view wants the arrow keys for itself (hosts must not move focus).
  static bool WantsKey(int32_t Key) { return Key >= 37 && Key <= 40; }
  // The layer shortcuts; a handled key is cleared to 0.
  void LayersProcessKeyDown(int32_t& Key, TShiftState Shift, bool AllowTextChanges,
                            bool AllowArrange, bool AllowDelete);
  // The arrow keys: OnSpecialKey, then layer nudging or scrolling.
  bool ProcessSpecialKey(int32_t Key, TShiftState Shift);

  // In-place text editing through the host's editor; false when the layer
  // cannot be edited or there is no host.
  bool LayersActivateTextEditor(int32_t LayerIndex);
  void LayersCancelEditor(bool SaveChanges);
  void OwnerActivateTextEditor(TIELayer* layer) override;

  // The document's history (owned by the view).
  // The clipboard; the view's own in-memory one until a host sets its own
  // (nullptr returns to the in-memory one).
  void SetClipboard(TIEClipboard* Clipboard) { fClipboard = Clipboard; }
  TIEClipboard& Clipboard() { return fClipboard ? *fClipboard : fOwnClipboard; }
  // Copies the selected layers (the current one without multi-selection) in
  // both clipboard forms. Throws when a layer kind has no stored form.
  bool LayersCopyToClipboard();
  bool LayersCutToClipboard();
  // Pastes layers (or a picture as a new image layer) at the top; false when
  // the clipboard holds nothing usable.
  bool LayersPasteFromClipboard();
  // Removes the current layer as the Delete key does; false when refused.
  bool LayersRemoveCurrentByUser();

  // Raises a layer notification with its routing (OnLayerNotify only for a
  // valid index and not for the begin/remove events, OnLayerNotifyEx always)
  // and marks the layer list changed after content changes.
  void LayerNotify(int32_t Layer, TIELayerEvent Event);
  // Set by notifications that changed layer content; the window clears it.
  bool LayerListChanged() const { return fLayerListChanged; }
  void SetLayerListChanged(bool v) { fLayerListChanged = v; }
  // The hint text last shown next to the pointer (empty when hidden).
  const std::string& InteractionHint() const { return fInteractionHint; }

  void CancelInteractions() override;

  // May correct a new position or size before it is applied.
  std::function<void(TZuzirIzView*, int32_t Layer, TIELayerEvent Event, double& PosX,
                     double& PosY, double& Width, double& Height)> fOnLayerMoveSize;
  std::function<void(TZuzirIzView*, int32_t& Key, TShiftState Shift)> fOnKeyDown;
  std::function<void(TZuzirIzView*, int32_t CharCode, TShiftState Shift, bool& Handled)> fOnSpecialKey;
  // Dialogs the keys open; unset means the item does nothing.
  std::function<bool(TZuzirIzView*, TIEFont& Font)> fOnSelectFont;
  std::function<bool(TZuzirIzView*, TColor& Color)> fOnSelectColor;
  std::function<void(TZuzirIzView*, int32_t Layer)> fOnLayerProperties;

 protected:
  bool LayersMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void LayersMouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void LayersMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // A copy of layer idx inserted above it at +10, +10; returns its index.
  int32_t DuplicateLayerForDrag(int32_t idx);
  void MoveStep(TShiftState Shift, int32_t X, int32_t Y);
  void ResizeStep(TShiftState Shift, int32_t X, int32_t Y);
  void LayerSnapPos(int32_t Layer, double& x, double& y) const;
  bool KeepRatioWhileResizing(const TIELayer& l, TIEGrip g, TShiftState Shift) const;
  int32_t SizingCursorOf(TIEGrip g, const TIELayer& l) const;
  void ShowInteractionHint(const std::string& Text, int32_t X, int32_t Y);
  void SelectByClick(int32_t idx);
  // Angle of the frame a layer is resized in (only image layers turn their box).
  static double LayerFrameAngle(const TIELayer& l);
  bool StepCurrentLayer(bool Backwards);
  bool ArrangeCurrent(bool Forward, bool ToEnd);
  bool TextShortcut(int Item);

  TIESelectionOptions fSelectionOptions = kDefaultSelectionOptions;
  TIELayersResizeAspectRatio fLayersResizeAspectRatio = iearALTKey;
  int32_t fKeyInteract = 63;
  int32_t fLayersSnapDistance = 0;
  int32_t fPredLX = 0, fPredLY = 0;
  bool fLayerMoved = false;
  bool fMovResRotLayerStarted = false;
  TRect fLyrResizingClientAreaBox{};
  double fLayersResizingAR = 1;
  // The layer's box when the drag began and the press point in document pixels.
  double fDragStartX = 0, fDragStartY = 0, fDragStartW = 0, fDragStartH = 0;
  double fDragDownBX = 0, fDragDownBY = 0;
  int32_t fRotatingLayer = -1;
  int32_t fMovingRotationCenter = -1;
  bool fLayerListChanged = false;
  std::string fInteractionHint;
  TIEMemoryClipboard fOwnClipboard;
  TIEClipboard* fClipboard = nullptr;
  std::unique_ptr<TZuzirIzProc> fProc;
};

}  // namespace zz
