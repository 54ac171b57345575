// The stack part of the view: the ordered layer list (index 0 = background
// image layer), the current layer, automatic placement and the notifications
// of adding, removing, clearing and arranging layers. Toolkit-free; the full
// view (view/) derives from it and supplies client size, zoom and painting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/composition.h"
#include "document/layer.h"
#include "document/layer_factory.h"
#include "document/raster_image.h"

namespace zz {

// Layer behaviour switches (bit numbers).
enum TIELayerOption : uint8_t {
  loAllowMultiSelect, loAutoSelectMask, loAutoUndoChangesByUser, loAutoUndoChangesByCode,
  loAutoPromptForImage, loAutoFixBorders, loAutoFixRotation, loDynamicCanvas,
  loKeyboardShortcuts, loDisableTextEditOnDblClick, loPreventOutOfBounds, loPropsOnDblClick,
  loResizeOnRotate, loDragSelection, loProtectBackground, loSwapBackgroundProps,
  loAutoTextEditing, loStampMode, loShowRichTextToolbar, loAllowReturnsInRichText,
  loAllowReturnsInPlainText, loShowRotationGrip, loCtrlClickToCopy, loPreventLayerDelete,
  loSnapToPos, loEdgeSmoothing, loPreventDeselection, loScaleMultipleLayersAsGroup,
  loAutoMergeNewLayers, loCtrlKeyToMultiSelect
};
using TIELayerOptions = uint32_t;
inline constexpr TIELayerOptions LO(TIELayerOption o) { return TIELayerOptions(1) << o; }
inline constexpr TIELayerOptions kDefaultLayerOptions = 0x0A6CA035;

// Client size assumed when no view host tells the real one.
inline constexpr int32_t kDefaultClientWidth = 1024;
inline constexpr int32_t kDefaultClientHeight = 768;

class TIELayerStack : public TIELayerOwner {
 public:
  explicit TIELayerStack(TIELayerFactory& Factory);
  ~TIELayerStack() override;
  TIELayerStack(const TIELayerStack&) = delete;
  TIELayerStack& operator=(const TIELayerStack&) = delete;

  int32_t LayersCount() const { return static_cast<int32_t>(fLayers.size()); }
  // Throws "Index out of bounds (idx)" outside [0, count - 1].
  TIELayer* Layers(int32_t idx) const;
  TIELayer* CurrentLayer() const { return Layers(fLayersCurrent); }
  int32_t LayersCurrent() const { return fLayersCurrent; }
  void SetLayersCurrent(int32_t idx);
  TIEBitmap* IEBitmap() const { return fIEBitmap; }
  bool IEBitmapValid() const { return fIEBitmapValid; }

  int32_t LayersAdd(TIELayerKind Kind, int32_t PosX = -1, int32_t PosY = -1, int32_t Width = 0,
                    int32_t Height = 0);
  void LayersInsert(int32_t Position, TIELayerKind Kind, int32_t PosX = -1, int32_t PosY = -1,
                    int32_t Width = 0, int32_t Height = 0);
  // SrcBitmap (image kind only) is taken over, or copied when DoCopyBitmap.
  int32_t LayersInsertEx(int32_t Position, TIELayerKind Kind, int32_t PosX, int32_t PosY,
                         int32_t Width, int32_t Height, std::unique_ptr<TIEBitmap> SrcBitmap,
                         bool DoCopyBitmap, bool DoSaveUndo, bool AssignDefaults, bool SelLayer);
  // Inserts a layer built elsewhere (e.g. read from a file) at Position.
  int32_t LayersInsertLayer(int32_t Position, std::unique_ptr<TIELayer> Layer);
  // -2 removes all selected layers, -3 clears.
  void LayersRemove(int32_t LyrIndex, bool SwapBackgroundProps = false);
  void LayersRemoveEx(int32_t LyrIndex, bool SaveUndo, bool CallLayerNotify,
                      bool SwapBackgroundProps, bool UpdateSelection);
  void LayersClear(bool ClearLayer0);
  void ClearAll();
  // Puts a document read elsewhere in place of this one: Background's
  // properties and pixels go into layer 0 (whose bitmap the stack aliases; its
  // lock and box stay), Above moves over it; the background becomes current
  // and nothing counts as changed.
  void LayersReplaceDocument(const TIELayer& Background, std::vector<std::unique_ptr<TIELayer>> Above);
  // Takes every layer above the background out of this stack.
  std::vector<std::unique_ptr<TIELayer>> LayersDetachAbove();
  int32_t LayersNameToIndex(const std::string& Name, bool MatchCase = false) const;
  void LayersArrange(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps = false);
  void LayersArrangeEx(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps,
                       bool CallLayerNotify);
  TIELayer* FirstSelectedLayer() const;
  TIELayerOptions LayerOptions() const { return fLayerOptions; }
  void SetLayerOptions(TIELayerOptions v);
  bool HasLayerOption(TIELayerOption o) const { return (fLayerOptions & LO(o)) != 0; }
  // Property assignments "Name=Value" applied to every new layer.
  std::vector<std::string>& LayerDefaults();
  bool SetCurrentLayerEx(int32_t idx, bool UserAction, bool DeselectOthers, bool Repaint);

  TColor Background() const { return fBackground; }
  void SetBackground(TColor c) { fBackground = c; }
  bool LayersSelectConstrains() const { return fLayersSelectConstrains; }
  void SetLayersSelectConstrains(bool v) { fLayersSelectConstrains = v; }
  int32_t NextLayerPosition() const { return fNextLayerPosition; }
  bool PendingLayersChange() const { return fPendingLayersChange; }
  void SetPendingLayersChange(bool v) { fPendingLayersChange = v; }
  bool LayersDrawBox() const { return fLayersDrawBox; }
  void SetLayersDrawBox(bool v) { fLayersDrawBox = v; }
  int32_t LayersCaching() const { return fLayersCaching; }
  void SetLayersCaching(int32_t v) { fLayersCaching = v; }
  int32_t TextEditingLayer() const { return fTextEditingLayer; }
  bool Modified() const { return fModified; }
  void SetModified(bool v) { fModified = v; }

  // Undo hooks; the undo store sets these (without them nothing is recorded).
  bool AutoUndo() const { return fAutoUndo; }
  void SetAutoUndo(bool v) { fAutoUndo = v; }
  std::function<void(const std::string& Caption, TIEUndoSource Source)> fSaveUndoHook;
  std::function<void(int32_t LayerIndex)> fClearUndoOfLayerHook;

  // Events (single listener each; the sender is the stack).
  std::function<void(TIELayerStack*, int32_t, TIELayerEvent)> fOnLayerNotify;
  std::function<void(TIELayerStack*, int32_t, TIELayerEvent)> fOnLayerNotifyEx;
  std::function<void(TIELayerStack*)> fOnLayerSelectionChange;
  std::function<void(TIELayerStack*, int32_t, TIELayerKind)> fOnNewLayer;
  std::function<void(TIELayerStack*)> fOnImageChange;
  std::function<void(TIELayerStack*, int32_t)> fOnImageChangeEx;
  // Listeners of the current bitmap (e.g. the thumbnail list): change code.
  std::function<void(TIELayerStack*, int32_t)> fOnBitmapChange;

  // Raises a layer notification: OnLayerNotifyEx always, OnLayerNotify except
  // for the begin-, before-remove and removed events.
  void DoLayerNotify(int32_t Layer, TIELayerEvent Event);
  // Marks the view modified and fires the image-change events.
  void ImageChange(int32_t Source);

  // --- view services, overridden by the full view
  // The paint context fields the view decides (fast drawing, filters, style).
  virtual void FillPaintContext(TIEPaintContext& ctx, int32_t LayerIndex) const;
  virtual TResampleFilter DisplayFilter() const { return rfFastLinear; }
  virtual int32_t ClientWidth() const { return kDefaultClientWidth; }
  virtual int32_t ClientHeight() const { return kDefaultClientHeight; }
  virtual double ZoomX() const { return 100.0; }
  virtual double ZoomY() const { return 100.0; }
  virtual int32_t XBmp2Scr(double x) const;
  virtual int32_t YBmp2Scr(double y) const;
  virtual double XScr2Bmp(int32_t x) const;
  virtual double YScr2Bmp(int32_t y) const;
  virtual void Repaint() { ++fRepaintCount; }
  virtual void CancelInteractions() {}
  // Closes the in-place text editor without applying it.
  virtual void CancelTextEditor() { fTextEditingLayer = -1; }
  int32_t RepaintCount() const { return fRepaintCount; }
  // Layer editing mode: the view asks for it (LayerEditingFlag), or the stack
  // holds more than one layer, or layer 0 is moved, turned or not at its
  // natural size; with exactly two layers a measuring interaction suspends
  // it. Caches and fast drawing apply only in this mode.
  bool LayerEditingMode() const;

  // --- TIELayerOwner
  double OwnerZoomX() const override { return ZoomX(); }
  double OwnerZoomY() const override { return ZoomY(); }
  int32_t OwnerXBmp2Scr(double x) const override { return XBmp2Scr(x); }
  int32_t OwnerYBmp2Scr(double y) const override { return YBmp2Scr(y); }
  double OwnerXScr2Bmp(int32_t x) const override { return XScr2Bmp(x); }
  double OwnerYScr2Bmp(int32_t y) const override { return YScr2Bmp(y); }
  void OwnerSetPendingLayersChange() override { fPendingLayersChange = true; }
  int32_t OwnerLayerCount() const override { return LayersCount(); }
  TIELayer* OwnerLayerAt(int32_t idx) const override { return Layers(idx); }
  int32_t OwnerIndexOf(const TIELayer* layer) const override;
  int32_t OwnerCurrentIndex() const override { return fLayersCurrent; }
  bool OwnerAllowMultiSelect() const override { return HasLayerOption(loAllowMultiSelect); }
  void OwnerMoveLayer(int32_t curIndex, int32_t newIndex) override {
    LayersArrange(curIndex, newIndex);
  }
  void OwnerSelectionChanged() override;
  void OwnerRepaint() override { Repaint(); }
  bool OwnerLayerEditingMode() const override { return LayerEditingMode(); }
  bool OwnerOpenPictureDialog(std::string& FileName) override;
  bool OwnerLoadPicture(const std::string& FileName, TIEBitmap& Into) override;

  // The picture services behind the two calls above, filled by whoever can
  // show a dialog (the window's view) or read files (TStackIOHost).
  std::function<bool(std::string&)> fOpenPictureDialog;
  std::function<bool(const std::string&, TIEBitmap&)> fLoadPicture;

  TIELayerFactory& Factory() const { return fFactory; }

  // --- composition (document/layer_merge.cpp)
  // Paints every layer in index order onto Dst under Map. DrawBackground, when
  // set, is called once before the first drawn layer (or at the end when no
  // layer is drawn); AfterLayer, when set, right after each drawn layer, so
  // the view can shade around or decorate that layer before the next one.
  void LayersPaintTo(TIEBitmap& Dst, const TIEViewMapping& Map, const TRect* UpdRect,
                     const std::function<void()>& DrawBackground = {},
                     const std::function<void(int32_t LayerIndex)>& AfterLayer = {});
  // All layers at 100 % into Destination (ie24RGB); with AdjustBitmap it is
  // resized to the union of all layers first.
  void LayersDrawTo(TIEBitmap& Destination, bool AdjustBitmap);
  void LayersMergeAll(bool AlphaCompositing);
  // Merges Layer2 onto Layer1 (either order); the result replaces the lower.
  void LayersMerge(int32_t Layer1, int32_t Layer2, bool RemoveUpperLayer = true);
  // An empty list merges all layers.
  void LayersMerge(const std::vector<int32_t>& LayerList);
  // The composite into Destination; the document is left unchanged. Raises
  // EIEException, before any work, when the composite or a layer to convert
  // is above the document pixel budget (document/pixel_budget.h).
  bool LayersSaveMergedTo(TIEBitmap& Destination, bool FastOutput = false);
  // Why LayersSaveMergedTo would refuse this document for the pixel budget,
  // or "" when it would not.
  std::string MergedPixelBudgetExcess() const;
  // The union of all layers' rectangles in document pixels.
  TRect LayersRect() const;
  // Runs every layer's layout step (TIELayer::UpdateLayout); call before
  // reading the geometry of the whole stack.
  void LayoutLayers() const;
  // A copy of a layer (any kind) owned by Owner.
  std::unique_ptr<TIELayer> CloneLayer(const TIELayer& Source, TIELayerOwner* Owner) const;

  bool LayersCropped() const { return fLayersCropped; }
  void SetLayersCropped(bool v) { fLayersCropped = v; }
  TResampleFilter LayersMergeFilter() const { return fLayersMergeFilter; }
  void SetLayersMergeFilter(TResampleFilter f) { fLayersMergeFilter = f; }
  TIEAntialiasMode LayersRotationFilter() const { return fLayersRotationFilter; }
  void SetLayersRotationFilter(TIEAntialiasMode f) { fLayersRotationFilter = f; }
  bool LayersFastOutput() const { return fLayersFastOutput; }
  void SetLayersFastOutput(bool v) { fLayersFastOutput = v; }
  int32_t MinBitmapSize() const { return fMinBitmapSize; }
  bool EnableAlphaChannel() const { return fEnableAlphaChannel; }
  void SetEnableAlphaChannel(bool v) { fEnableAlphaChannel = v; }
  // Progress of long merges (percent) and their end.
  std::function<void(TIELayerStack*, int32_t)> fOnProgress;
  std::function<void(TIELayerStack*)> fOnFinishWork;
  // Suspends repaints while merging; balanced by ResumeRepaint.
  void SuspendRepaint() { ++fRepaintSuspended; }
  void ResumeRepaint();

 protected:
  // The view's own request for layer editing mode and its measuring tools.
  virtual bool LayerEditingFlag() const { return false; }
  virtual bool MeasuringInteraction() const { return false; }
  // Points fIEBitmap at the current layer's bitmap when that is an image layer.
  void SyncCurrentBitmap();
  void SaveUndo(const std::string& caption, TIEUndoSource source);
  void ApplyLayerDefaults(TIELayer& layer);
  void DestroyLayer(int32_t idx);

  TIELayerFactory& fFactory;
  bool fIEBitmapValid = true;
  bool fLayersSelectConstrains = true;
  int32_t fNextLayerPosition = 0;
  TIEBitmap* fIEBitmap = nullptr;
  bool fPendingLayersChange = false;
  std::vector<std::unique_ptr<TIELayer>> fLayers;
  int32_t fLayersCurrent = 0;
  TIELayerOptions fLayerOptions = kDefaultLayerOptions;
  std::unique_ptr<std::vector<std::string>> fLayerDefaults;
  bool fLayersDrawBox = false;
  int32_t fLayersCaching = 0;
  int32_t fTextEditingLayer = -1;
  TColor fBackground;
  bool fModified = false;
  bool fAutoUndo = false;
  int32_t fRepaintCount = 0;
  bool fHasContent = true;
  bool fLayersCropped = false;
  TResampleFilter fLayersMergeFilter = rfLanczos3;
  TIEAntialiasMode fLayersRotationFilter = ierFast;
  bool fLayersFastOutput = false;
  int32_t fMinBitmapSize = 2;
  bool fEnableAlphaChannel = true;
  int32_t fRepaintSuspended = 0;

 private:
  // Turns layer idx into an image layer in place (vector kinds rendered with
  // alpha, image rotation applied to the pixels).
  void ConvertToImageLayer(int32_t idx);
  // The two-layer merge; returns the new image layer (not yet inserted).
  std::unique_ptr<TIELayer> MergeTwo(int32_t lower, int32_t upper);
  std::vector<int32_t> MergedOrder() const;
  // Draws the missing cached pictures of shape layers in parallel before a paint.
  void PrepareShapePictures(const TIEViewMapping& Map, const TRect* UpdRect);
};

}  // namespace zz
