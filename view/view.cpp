// The view's life, its parts, painting the back buffer, the entry points of
// mouse and keys, in-place text editing and the routing of notifications.
#include "view/view.h"

#include <algorithm>

#include "document/global_settings.h"
#include "document/ie_math.h"
#include "imageio/stack_io_host.h"
#include "layers/layer_factory.h"
#include "layers/text_layer.h"
#include "undo/proc.h"
#include "view/layer_keys.h"
#include "view/view_interaction.h"
#include "view/view_painter.h"

namespace zz {

namespace {

// Events after which the layer content differs (thumbnails, undo, saving).
bool ChangesContent(TIELayerEvent e) {
  // LayerNotify uses the answer to set fLayerListChanged and fModified. Events not listed, such as
  // ielSelected or ielBeginMoving, leave both flags alone, so a new event that alters layers has
  // to be added here.
  switch (e) {
    case ielMoved: case ielResized: case ielRotated: case ielEdited: case ielCreated:
    case ielEditedPoints: case ielAddedPoint: case ielMovedPoint: case ielArranged:
    case ielRemoved: case ielEditedProps: case ielNewLayer: case ielMerged: case ielGrouped:
      return true;
    default:
      return false;
  }
}

// Measuring behaviours of the general set.
constexpr TIEMouseInteract kMeasuringInteractions = MI(miMeasureLength) | MI(miMeasureRect) |
                                                    MI(miMeasureEllipse) | MI(miMeasurePath) |
                                                    MI(miMeasureAngle);

}  // namespace

// The helpers receive a reference to a view whose own members are still being initialised, so
// their constructors must not rely on those members. InitDocumentServices waits for the body,
// where all three helpers exist.
TZuzirIzView::TZuzirIzView(TIELayerFactory& Factory)
    : TIEZoomView(Factory),
      fPainter(std::make_unique<TIEViewPainter>(*this)),
      fInteraction(std::make_unique<TIEViewInteraction>(*this)),
      fKeys(std::make_unique<TIEViewKeys>(*this)) {
  InitDocumentServices();
}

TZuzirIzView::TZuzirIzView() : TZuzirIzView(DefaultLayerFactory()) {}

TZuzirIzView::~TZuzirIzView() {
  if (fHost && Quality().TimerRunning) fHost->HostStopTimer();
  // From here on, code that tests fHost, such as CancelTextEditor, no longer calls the host during
  // teardown. The timer has to be stopped before this, while the host can still be reached.
  fHost = nullptr;
  // The services refer to the stack; they go before the layers do.
  fProc.reset();
  fIOHost.reset();
}

// ---------------------------------------------------------------- stack services

void TZuzirIzView::Repaint() {
  // Counted before the suspension test, so the counter also grows for requests that lead to no
  // Update().
  ++fRepaintCount;
  if (fRepaintSuspended > 0) return;
  Update();
}

void TZuzirIzView::CancelTextEditor() {
  // The host's editor is hidden without reading its text, so this path drops what was typed;
  // LayersCancelEditor(true) is the one that stores it in the layer.
  if (fTextEditingLayer >= 0 && fHost) fHost->HostHideTextEditor();
  TIELayerStack::CancelTextEditor();
}

void TZuzirIzView::CancelInteractions() { fInteraction->Cancel(); }

bool TZuzirIzView::LayerEditingFlag() const { return MouseInteractLayers() != 0; }

bool TZuzirIzView::MeasuringInteraction() const {
  return (MouseInteractGeneral() & kMeasuringInteractions) != 0;
}

// The tests run from strongest to weakest. Outside layer editing, or with a selecting interaction
// on, the answer is false even for iefFast. Then an explicit iefFast or iefNormal decides. Any
// other setting is automatic: fast while ViewStable is above 0, or while a layer is being moved or
// resized if the global effects contain ieleNoUpdateWhileSizing.
bool TZuzirIzView::LayersFastDrawingActive() const {
  if (!LayerEditingMode() || (MouseInteractGeneral() & kSelectingInteractions)) return false;
  const TIEDelayedQuality& q = Quality();
  if (q.LayersFastDrawing == iefFast) return true;
  if (q.LayersFastDrawing == iefNormal) return false;
  if (q.ViewStable > 0) return true;
  const TIELayerFastDrawingEffects eff = IEGlobalSettings().LayerFastDrawingEffects;
  return (eff & ieleNoUpdateWhileSizing) &&
         (fInteraction->MovingLayer() >= 0 || fInteraction->LayerResizing() != ieNone);
}

void TZuzirIzView::FillPaintContext(TIEPaintContext& ctx, int32_t LayerIndex) const {
  // The base fills the context first; the fields set below depend on the view's painter,
  // interaction and global settings and must not be overwritten by it afterwards.
  TIELayerStack::FillPaintContext(ctx, LayerIndex);
  const bool resizing = fInteraction->LayerResizing() != ieNone;
  ctx.FastDrawingActive = LayersFastDrawingActive() || fLayersFastOutput;
  ctx.SolidBackground = fPainter->Style().BackgroundStyle == iebsSolid;
  ctx.ResizingLayer = resizing;
  const TIELayer* l = Layers(LayerIndex);
  const TIECacheMethods methods = IEGlobalSettings().LayerCacheMethods;
  // Image layers and other layers have separate cache switches, one for rendering and one for
  // content. Either of the two matching bits is enough for the test below.
  const TIECacheMethods wanted = l->Kind() == ielkImage
                                     ? (iecmImageLayerRendering | iecmImageLayerContent)
                                     : (iecmOtherLayerRendering | iecmOtherLayerContent);
  // The current layer goes uncached while it is being resized, since its size keeps changing; the
  // other layers may still use their caches.
  const bool busy = LayerIndex == fLayersCurrent && resizing;
  // ForceLayerCaching only stands in for the global switches; the remaining conditions still
  // apply. With fLayersCaching = 3 layers 0, 1 and 2 qualify, and -1 sets no limit.
  ctx.UseCaches = ((methods & wanted) || l->ForceLayerCaching()) && LayerEditingMode() &&
                  (fLayersCaching == -1 || LayerIndex < fLayersCaching) && !busy;
}

// ---------------------------------------------------------------- view hooks

void TZuzirIzView::ViewChanging(int32_t Change, double NewValue) {
  if (fOnViewChanging) fOnViewChanging(this, Change, NewValue);
}

void TZuzirIzView::ViewChanged(int32_t Change) {
  if (fOnViewChange) fOnViewChange(this, Change);
}

void TZuzirIzView::ZoomStepChosen(bool In, double& NewZoom) {
  // Only the event of the chosen direction is raised; without a handler NewZoom stays as the
  // caller set it.
  const auto& event = In ? fOnZoomIn : fOnZoomOut;
  if (event) event(this, NewZoom);
}

int32_t TZuzirIzView::StyleEdge() const { return fPainter->StyleEdge(); }

// ---------------------------------------------------------------- painting

void TZuzirIzView::Paint(const TRect* /*Clip*/) {
  // While painting is locked the back buffer keeps its last picture.
  if (PaintLockCount() > 0) return;
  try {
    // The back buffer is always rendered whole; the host copies the clip.
    const int32_t w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
    // A newly allocated buffer holds no rendered view, so it is marked for rendering even if
    // nothing in the view changed. Width and height are at least 1, so a collapsed client area
    // gives a 1 x 1 buffer.
    if (fBackBuffer.Width() != w || fBackBuffer.Height() != h || fBackBuffer.PixelFormat() != ie24RGB) {
      fBackBuffer.Allocate(w, h, ie24RGB);
      fUpdateBackBuffer = true;
    }
    if (fUpdateBackBuffer) {
      PaintToEx(fBackBuffer, nullptr, true, true);
      // Runs after background, layers and gadgets are in the buffer, and only when it was rendered
      // again, not on every Paint.
      if (fOnDrawBackBuffer) fOnDrawBackBuffer(this);
      // Reset only after both the painter and the handler have returned; an exception from either
      // skips this line, which is what makes the next Paint try again.
      fUpdateBackBuffer = false;
    }
  } catch (...) {
    // A paint never fails; the buffer stays dirty and is tried again.
  }
}

void TZuzirIzView::PaintToEx(TIEBitmap& ABitmap, const TRect* UpdRect, bool drawBackground,
                             bool drawGadgets) {
  fPainter->PaintTo(ABitmap, UpdRect, drawBackground, drawGadgets);
}

void TZuzirIzView::SetBackgroundStyle(TIEBackgroundStyle v) {
  fPainter->Style().BackgroundStyle = v;
  Update();
}

void TZuzirIzView::SetBackgroundOuter(TColor v) {
  fPainter->Style().BackgroundOuter = v;
  Update();
}

void TZuzirIzView::SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle, TColor Color1,
                                      TColor Color2) {
  TIEFrameStyle& s = fPainter->Style();
  s.ChessboardSize = std::max(1, Size);
  s.ChessboardBrushStyle = BrushStyle;
  // clNone keeps the present colour. The first colour lives in the view's own fBackground, so
  // setting it also changes the view's background colour; the second belongs to the painter's
  // style.
  if (Color1 != clNone) fBackground = Color1;
  if (Color2 != clNone) s.BackgroundColor2 = Color2;
  Update();
}

void TZuzirIzView::SetLayersGripStyle(TColor BorderColor, TColor FillColor, TBrushStyle BrushStyle,
                                      int32_t Size, uint8_t Shape, uint8_t AlternateShape) {
  TIEGripStyle& g = fPainter->Style().LayersGripStyle;
  g.Color = BorderColor;
  g.FillColor = FillColor;
  g.BrushStyle = BrushStyle;
  g.Size = std::max(0, Size);
  g.Shape = Shape;
  g.AlternateShape = AlternateShape;
  Update();
}

TPoint TZuzirIzView::GripCenter(int32_t LayerIndex, TIEGrip Grip) const {
  return fPainter->GripCenter(LayerIndex, Grip);
}

// ---------------------------------------------------------------- mouse and keys

TIEMouseInteract TZuzirIzView::MouseInteractGeneral() const { return fInteraction->MouseInteractGeneral(); }

void TZuzirIzView::SetMouseInteractGeneral(TIEMouseInteract v) { fInteraction->SetMouseInteractGeneral(v); }

TIEMouseInteractLayers TZuzirIzView::MouseInteractLayers() const { return fInteraction->MouseInteractLayers(); }

void TZuzirIzView::SetMouseInteractLayers(TIEMouseInteractLayers v) { fInteraction->SetMouseInteractLayers(v); }

TIESelectionOptions TZuzirIzView::SelectionOptions() const { return fInteraction->SelectionOptions(); }

void TZuzirIzView::SetSelectionOptions(TIESelectionOptions v) { fInteraction->SetSelectionOptions(v); }

// Mouse input goes unchanged to fInteraction. The moving and resizing state kept there is read
// back by LayersFastDrawingActive and FillPaintContext, so a drag in progress also affects how
// layers are painted.
void TZuzirIzView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  fInteraction->MouseDown(Button, Shift, X, Y);
}

void TZuzirIzView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { fInteraction->MouseMove(Shift, X, Y); }

void TZuzirIzView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  fInteraction->MouseUp(Button, Shift, X, Y);
}

void TZuzirIzView::MouseDblClick(TShiftState Shift, int32_t X, int32_t Y) {
  fInteraction->MouseDblClick(Shift, X, Y);
}

bool TZuzirIzView::MouseWheel(int32_t WheelDelta, TShiftState Shift, int32_t X, int32_t Y) {
  return fInteraction->MouseWheel(WheelDelta, Shift, X, Y);
}

int32_t TZuzirIzView::MovingLayer() const { return fInteraction->MovingLayer(); }

bool TZuzirIzView::KeyDown(int32_t Key, TShiftState Shift) { return fKeys->KeyDown(Key, Shift); }

int32_t TZuzirIzView::FindLayerAt(int32_t ScrX, int32_t ScrY, bool SelectTransparent,
                                  bool SelectablesOnly) const {
  return fInteraction->FindLayerAt(ScrX, ScrY, SelectTransparent, SelectablesOnly);
}

TIEGrip TZuzirIzView::FindGripOfAnySelLayer(int32_t x, int32_t y, bool InclPointLayers,
                                            int32_t& LayerIndex) const {
  return fInteraction->FindGripOfAnySelLayer(x, y, InclPointLayers, LayerIndex);
}

void TZuzirIzView::LayersProcessKeyDown(int32_t& Key, TShiftState Shift, bool AllowTextChanges,
                                        bool AllowArrange, bool AllowDelete) {
  fKeys->LayersProcessKeyDown(Key, Shift, AllowTextChanges, AllowArrange, AllowDelete);
}

// ---------------------------------------------------------------- text editing

bool TZuzirIzView::LayersActivateTextEditor(int32_t LayerIndex) {
  // All refusals come before any change, so a false result leaves an editor that is already open
  // untouched.
  if (!fHost || LayerIndex < 0 || LayerIndex >= LayersCount()) return false;
  auto* t = dynamic_cast<TIETextLayer*>(Layers(LayerIndex));
  if (!t || !t->SupportsFeature(ielfTextEditing)) return false;
  // An open editor is saved and closed before the new index is stored, because LayersCancelEditor
  // writes to the layer in fTextEditingLayer and then resets it to -1. Activating the same layer
  // again therefore saves its text and reopens it.
  if (fTextEditingLayer >= 0) LayersCancelEditor(true);
  fTextEditingLayer = LayerIndex;
  // The editor shows the text as large as the layer draws it.
  TIEFont font = *t->Font();
  // Only the copied font is scaled. A size of 12 with a zoom factor of 1.5 shows as 18; with 0.02
  // it would round to 0 and is held at 1.
  font.Size = std::max(1, IERound(font.Size * Geometry().ZoomD100Y()));
  fHost->HostShowTextEditor(t->ClientAreaBox(), t->Text(), font);
  Update();
  return true;
}

void TZuzirIzView::LayersCancelEditor(bool SaveChanges) {
  if (fTextEditingLayer < 0) return;
  const int32_t idx = fTextEditingLayer;
  // The text is read before the editor is hidden, while the host still shows it.
  const std::string text = fHost ? fHost->HostTextEditorText() : std::string();
  if (fHost) fHost->HostHideTextEditor();
  // Reset before SetText and the notification, so a handler that calls this method again returns
  // at the first test instead of saving twice.
  fTextEditingLayer = -1;
  // The index was taken when the editor opened, so its range and the layer's type are tested again
  // before writing. LayerNotify with ielEdited also marks the view as modified.
  if (SaveChanges && idx < LayersCount()) {
    if (auto* t = dynamic_cast<TIETextLayer*>(Layers(idx))) t->SetText(text);
    LayerNotify(idx, ielEdited);
  }
  if (fHost) fHost->HostSetFocus();
  Update();
}

void TZuzirIzView::OwnerActivateTextEditor(TIELayer* layer) {
  // The result is dropped, so the layer is not told when no editor could be opened.
  LayersActivateTextEditor(OwnerIndexOf(layer));
}

bool TZuzirIzView::AskPictureFileName(std::string& FileName) {
  // Without a host this returns false and leaves FileName as it was.
  return fHost && fHost->HostOpenPictureDialog(FileName);
}

// ---------------------------------------------------------------- notifications

void TZuzirIzView::LayerNotify(int32_t Layer, TIELayerEvent Event) {
  // These events reach only fOnLayerNotifyEx, and so does an event whose index is out of range.
  // That handler gets the index unchecked: after the last of 3 layers is removed, index 2 no
  // longer names a layer.
  const bool exOnly = Event == ielBeginResizing || Event == ielBeginRotating ||
                      Event == ielBeginMoving || Event == ielBeginCreating ||
                      Event == ielBeforeRemove || Event == ielRemoved;
  const bool valid = Layer >= 0 && Layer < LayersCount();
  if (!exOnly && valid && fOnLayerNotify) fOnLayerNotify(this, Layer, Event);
  if (fOnLayerNotifyEx) fOnLayerNotifyEx(this, Layer, Event);
  // The flags are set after the handlers have run, so a handler that reads them sees the state
  // from before this event.
  if (ChangesContent(Event)) {
    fLayerListChanged = true;
    fModified = true;
  }
  // Selection changes raise fOnBitmapChange although ChangesContent does not count them, so that
  // event alone is no sign of a modified document.
  if ((Event == ielSelected || Event == ielDeselected) && fOnBitmapChange) fOnBitmapChange(this, 0);
}

}  // namespace zz
