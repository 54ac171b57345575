// TZuzirIzView: the document view. The viewport (view/viewport.h) gives the
// stack a host, scrolling and the coordinate mapping, the zoom view
// (view/zoom_view.h) zoom, fitting and the delayed full-quality redraw; the view
// adds the back buffer and its painter (view/view_painter.h), the mouse and
// key interaction (view/view_interaction.h, view/layer_keys.h), in-place text
// editing, the clipboard, the notifications and the document's services.
// Toolkit-free: a host (view/view_host.h) supplies sizes, scroll bars and the
// timer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "document/raster_image.h"
#include "view/interaction_types.h"
#include "view/layer_clipboard.h"
#include "view/view_events.h"
#include "view/zoom_view.h"

namespace zz {

class TZuzirIzIO;
class TZuzirIzProc;
class TStackIOHost;
class TIEViewPainter;
class TIEViewInteraction;
class TIEViewKeys;

class TZuzirIzView : public TIEZoomView, public TIEViewEvents {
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
  // The parts the view delegates to.
  TIEViewPainter& Painter() const { return *fPainter; }
  TIEViewInteraction& Interaction() const { return *fInteraction; }
  TIEViewKeys& Keys() const { return *fKeys; }

  // --- view services of the stack
  // Layer changes end here: re-layout and repaint (unless suspended).
  void Repaint() override;
  void FillPaintContext(TIEPaintContext& ctx, int32_t LayerIndex) const override;
  void CancelTextEditor() override;
  void CancelInteractions() override;
  void OwnerActivateTextEditor(TIELayer* layer) override;

  // --- painting
  // Window paint: re-renders the back buffer when dirty. Clip (client
  // coordinates, null = all) is what the host is about to copy. Never throws.
  void Paint(const TRect* Clip = nullptr);
  // Renders the view into ABitmap (ie24RGB, client coordinates).
  void PaintToEx(TIEBitmap& ABitmap, const TRect* UpdRect, bool drawBackground, bool drawGadgets);
  const TIEBitmap& BackBuffer() const { return fBackBuffer; }
  // The look of the frame; these setters update the view.
  void SetBackgroundStyle(TIEBackgroundStyle v);
  void SetBackgroundOuter(TColor v);
  // A colour argument of clNone leaves that colour unchanged.
  void SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle, TColor Color1, TColor Color2);
  void SetLayersGripStyle(TColor BorderColor, TColor FillColor, TBrushStyle BrushStyle,
                          int32_t Size, uint8_t Shape, uint8_t AlternateShape);
  // Centre of a grip of a layer (ieTopLeft .. ieRotate).
  TPoint GripCenter(int32_t LayerIndex, TIEGrip Grip) const;
  bool LayersFastDrawingActive() const;

  // --- mouse and keys (view/view_interaction.cpp, view/layer_keys.cpp)
  TIEMouseInteract MouseInteractGeneral() const;
  // Both setters apply the exclusion rules.
  void SetMouseInteractGeneral(TIEMouseInteract v);
  TIEMouseInteractLayers MouseInteractLayers() const;
  void SetMouseInteractLayers(TIEMouseInteractLayers v);
  TIESelectionOptions SelectionOptions() const;
  void SetSelectionOptions(TIESelectionOptions v);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // A double click of the left button at control (X, Y).
  void MouseDblClick(TShiftState Shift, int32_t X, int32_t Y);
  // WheelDelta > 0 is a rotation away from the user.
  bool MouseWheel(int32_t WheelDelta, TShiftState Shift, int32_t X, int32_t Y);
  // Layer currently being moved (-1).
  int32_t MovingLayer() const;
  // A key press (virtual key codes of view/layer_keys.h); true when the view
  // used the key. While a text layer is edited only Enter and Escape reach it.
  bool KeyDown(int32_t Key, TShiftState Shift);
  // The view's layer interface; each forwards to the part that owns it.
  int32_t FindLayerAt(int32_t ScrX, int32_t ScrY, bool SelectTransparent = false,
                      bool SelectablesOnly = true) const;
  TIEGrip FindGripOfAnySelLayer(int32_t x, int32_t y, bool InclPointLayers, int32_t& LayerIndex) const;
  void LayersProcessKeyDown(int32_t& Key, TShiftState Shift, bool AllowTextChanges, bool AllowArrange,
                            bool AllowDelete);

  // --- in-place text editing through the host's editor; false when the
  // layer cannot be edited or there is no host.
  bool LayersActivateTextEditor(int32_t LayerIndex);
  void LayersCancelEditor(bool SaveChanges);
  // Asks the host for a picture file name (false without a host).
  bool AskPictureFileName(std::string& FileName);

  // --- the clipboard; the view's own in-memory one until a host sets its own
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

  // --- notifications
  // Raises a layer notification with its routing (OnLayerNotify only for a
  // valid index and not for the begin/remove events, OnLayerNotifyEx always)
  // and marks the layer list changed after content changes.
  void LayerNotify(int32_t Layer, TIELayerEvent Event);
  // Set by notifications that changed layer content; the window clears it.
  bool LayerListChanged() const { return fLayerListChanged; }
  void SetLayerListChanged(bool v) { fLayerListChanged = v; }

 protected:
  void ViewChanging(int32_t Change, double NewValue) override;
  void ViewChanged(int32_t Change) override;
  void ZoomStepChosen(bool In, double& NewZoom) override;
  int32_t StyleEdge() const override;
  bool LayerEditingFlag() const override;
  bool MeasuringInteraction() const override;

 private:
  friend class TIEViewPainter;
  friend class TIEViewInteraction;
  friend class TIEViewKeys;
  void InitDocumentServices();

  TIEBitmap fBackBuffer;
  bool fLayerListChanged = false;
  TIEMemoryClipboard fOwnClipboard;
  TIEClipboard* fClipboard = nullptr;
  std::unique_ptr<TIEViewPainter> fPainter;
  std::unique_ptr<TIEViewInteraction> fInteraction;
  std::unique_ptr<TIEViewKeys> fKeys;
  // The document's services; the destructor releases them before the layers.
  std::unique_ptr<TStackIOHost> fIOHost;
  std::unique_ptr<TZuzirIzProc> fProc;
};

}  // namespace zz
