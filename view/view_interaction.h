// TIEViewInteraction: the view's mouse state machine. The two behaviour sets
// (general: click zoom, drag scroll; layers: move, resize, rotate) and their
// exclusions, hit and grip tests, moving layers (with Ctrl-drag copies and
// snapping), resizing by the grips, double clicks and the wheel. It changes
// its view's layers, position and zoom through the view.
#pragma once

#include <cstdint>
#include <string>

#include "document/layer.h"
#include "view/interaction_types.h"
#include "view/view_types.h"

namespace zz {

class TZuzirIzView;

class TIEViewInteraction {
 public:
  explicit TIEViewInteraction(TZuzirIzView& View) : fView(View) {}

  // --- behaviour sets; the setters apply the exclusion rules, cancel what
  // is in progress and update the view.
  TIEMouseInteract MouseInteractGeneral() const { return fMouseInteractGeneral; }
  void SetMouseInteractGeneral(TIEMouseInteract v);
  TIEMouseInteractLayers MouseInteractLayers() const { return fMouseInteractLayers; }
  void SetMouseInteractLayers(TIEMouseInteractLayers v);
  double MouseScrollRate() const { return fMouseScrollRate; }
  void SetMouseScrollRate(double v) { fMouseScrollRate = v; }
  TIESelectionOptions SelectionOptions() const { return fSelectionOptions; }
  void SetSelectionOptions(TIESelectionOptions v) { fSelectionOptions = v; }
  TIELayersResizeAspectRatio LayersResizeAspectRatio() const { return fLayersResizeAspectRatio; }
  void SetLayersResizeAspectRatio(TIELayersResizeAspectRatio v) { fLayersResizeAspectRatio = v; }
  // Snapping of moved layers to the background's and other layers' edges
  // (with loSnapToPos; distances below 6 document pixels switch it off).
  int32_t LayersSnapDistance() const { return fLayersSnapDistance; }
  void SetLayersSnapDistance(int32_t v) { fLayersSnapDistance = v; }
  TIEMouseWheelParams& MouseWheelParams() { return fMouseWheelParams; }
  TIEMouseWheelParams& MouseWheelParamsCtrl() { return fMouseWheelParamsCtrl; }

  // --- state
  // Layer currently being moved (-1), grip being dragged (ieNone).
  int32_t MovingLayer() const { return fDrag.MovingLayer; }
  TIEGrip LayerResizing() const { return fDrag.Resizing; }
  // The hint text last shown next to the pointer (empty when hidden).
  const std::string& InteractionHint() const { return fInteractionHint; }
  // Ends every drag without applying more of it.
  void Cancel();

  // --- events from the host
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void MouseDblClick(TShiftState Shift, int32_t X, int32_t Y);
  bool MouseWheel(int32_t WheelDelta, TShiftState Shift, int32_t X, int32_t Y);

  // --- hit tests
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

 private:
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

  TZuzirIzView& fView;
  TIEMouseInteract fMouseInteractGeneral = 0;
  TIEMouseInteractLayers fMouseInteractLayers = 0;
  double fMouseScrollRate = 1.0;
  TIESelectionOptions fSelectionOptions = kDefaultSelectionOptions;
  TIELayersResizeAspectRatio fLayersResizeAspectRatio = iearALTKey;
  int32_t fLayersSnapDistance = 0;
  TIEMouseWheelParams fMouseWheelParams;
  TIEMouseWheelParams fMouseWheelParamsCtrl{iemwNone, false, iemwPercentage, 8, iemwCenter};
  TIEDragState fDrag;
  std::string fInteractionHint;
};

}  // namespace zz
