// Mouse editing of layers: the two behaviour sets and their exclusions, hit
// and grip tests, moving (with Ctrl-drag copies), resizing by the grips,
// double clicks, in-place text editing and the routing of notifications.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/ie_math.h"
#include "layers/text_layer.h"
#include "undo/proc.h"
#include "view/view.h"

namespace zz {

namespace {

// Sets each bit from First to Last inclusive, so it depends on the order of the enumeration: an
// item inserted between the two joins the set. First 3 and Last 5 give 8 + 16 + 32 = 56.
constexpr TIEMouseInteract MIRange(TIEMouseInteractItem First, TIEMouseInteractItem Last) {
  TIEMouseInteract m = 0;
  for (int i = First; i <= Last; ++i) m |= TIEMouseInteract(1) << i;
  return m;
}

// One of these bits in a requested layer set is enough for SetMouseInteractLayers to drop the
// conflicting general items.
constexpr TIEMouseInteractLayers kMoveResizeRotate =
    ML(mlMoveLayers) | ML(mlResizeLayers) | ML(mlRotateLayers);
// The tools proper: cropping to retouching, black/white adjusting, transforming.
constexpr TIEMouseInteract kToolItems =
    MIRange(miCropTool, miRetouchTool) | MI(miAdjustBlackWhite) | MI(miTransformTool);
constexpr TIEMouseInteract kRemovedByLayerEditing =
    MI(miZoom) | MI(miScroll) | MI(miSelectZoom) | MI(miSmoothZoom) | MI(miPdfSelectText) |
    MI(miSpaceBarToScroll) | kToolItems;
constexpr TIEMouseInteract kZoomItems = MI(miZoom) | MI(miSmoothZoom);
// Items beside which click zoom gives way instead of layer editing.
constexpr TIEMouseInteract kZoomBlockers = kToolItems | MI(miSelectPolygon) |
                                           MI(miSelectMagicWand) | MI(miSelectLasso) |
                                           MI(miSelectChromaKey);
// Every mouse tool of the general set; only one of them is active at a time.
constexpr TIEMouseInteract kExclusiveTools =
    MI(miScroll) | MI(miSelect) | MI(miSelectPolygon) | MI(miSelectCircle) | MI(miSelectZoom) |
    MI(miSelectMagicWand) | MI(miSelectLasso) | MI(miSelectChromaKey) | kToolItems |
    MI(miPdfSelectRgn) | MI(miPdfSelectObject) | MI(miPdfSelectAnnotation);
// Applied only when several tools are requested at once: bits outside this set and the winning
// tool are then dropped. A request with one tool is not filtered by it.
constexpr TIEMouseInteract kAllowedBesideTool = MI(miZoom) | MI(miMovingScroll) | MI(miSmoothZoom) |
                                                MI(miPdfSelectText) | MI(miDblClickZoom) |
                                                MI(miSpaceBarToScroll);

// The term ~m + 1 is the two's complement of m, which shares only the lowest set bit with it. For
// m = 12 (binary 1100) the result is 4; zero gives zero.
TIEMouseInteract LowestBit(TIEMouseInteract m) { return m & (~m + 1); }

// Relies on the grips being numbered without gaps, corners first, then sides. kGripAngle in
// SizingCursorOf is indexed by the same order, so the two must change together.
bool IsResizeGrip(TIEGrip g) { return g >= ieTopLeft && g <= ieBottomSide; }
bool IsCornerGrip(TIEGrip g) { return g >= ieTopLeft && g <= ieBottomLeft; }

// The right and bottom edges lie outside, so two adjoining rectangles never both claim a pixel and
// an empty one contains nothing.
bool Inside(const TRect& r, int32_t x, int32_t y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// Events after which the layer content differs (thumbnails, undo, saving).
bool ChangesContent(TIELayerEvent e) {
  // The running events ielMoving and ielResizing fall to the default, so the steps of a drag do
  // not mark the document as modified; the closing ielMoved or ielResized does.
  switch (e) {
    case ielMoved: case ielResized: case ielRotated: case ielEdited: case ielCreated:
    case ielEditedPoints: case ielAddedPoint: case ielMovedPoint: case ielArranged:
    case ielRemoved: case ielEditedProps: case ielNewLayer: case ielMerged: case ielGrouped:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- behaviour sets

void TZuzirIzView::SetMouseInteractGeneral(TIEMouseInteract v) {
  const TIEMouseInteract tools = v & kExclusiveTools;
  // Clearing the lowest set bit leaves something only if two or more tools are set: 6 & 5 is 4,
  // while 4 & 3 is 0.
  if (tools & (tools - 1)) {
    // Several tools: the one just switched on wins (the lowest when unclear).
    const TIEMouseInteract fresh = tools & ~fMouseInteractGeneral;
    // With miSelect active and a request for miSelect plus miSelectLasso, fresh holds the lasso
    // alone, so the lasso stays. If both were active before, fresh is zero and the lowest of the
    // whole group is kept.
    const TIEMouseInteract keep = LowestBit(fresh ? fresh : tools);
    v = keep | (v & kAllowedBesideTool);
  }
  // This comes after the reduction to one tool, so only a tool that survived can block zooming.
  // With a blocker the zoom items go and the layer set stays; without one the layer set is
  // emptied.
  if (v & kZoomItems) {
    if (v & kZoomBlockers) v &= ~kZoomItems;
    else fMouseInteractLayers = 0;
  }
  fMouseInteractGeneral = v;
  // A drag begun under the old set must not be carried on by the next mouse move.
  CancelInteractions();
  Update();
}

// The counterpart of SetMouseInteractGeneral: here the layer set wins and the general items that
// collide with it are removed. Layer bits other than move, resize and rotate leave the general set
// as it was.
void TZuzirIzView::SetMouseInteractLayers(TIEMouseInteractLayers v) {
  fMouseInteractLayers = v;
  if (v & kMoveResizeRotate) fMouseInteractGeneral &= ~kRemovedByLayerEditing;
  CancelInteractions();
  Update();
}

// Forgets the drag without reverting it: a layer keeps the position and size reached so far, and
// no closing ielMoved or ielResized is sent.
void TZuzirIzView::CancelInteractions() {
  // Must be worked out before the fields below are reset, because the capture is released only if
  // one of these drags was running.
  const bool dragging = fMovingLayer >= 0 || fLayerResizing != ieNone || fDragScrolling;
  fMovingLayer = -1;
  fLayerResizing = ieNone;
  fLayerMoved = false;
  fMovResRotLayerStarted = false;
  fDragScrolling = false;
  fMouseDown = false;
  if (!fInteractionHint.empty()) ShowInteractionHint({}, 0, 0);
  if (fHost) {
    if (dragging) fHost->HostSetMouseCapture(false);
    fHost->HostSetCursor(crDefault);
  }
}

// ---------------------------------------------------------------- hit tests

double TZuzirIzView::LayerFrameAngle(const TIELayer& l) {
  // Vector kinds fit their turned drawing into an upright box.
  return l.Kind() == ielkImage ? l.Rotate() : 0.0;
}

// LayerIndex must be valid, as it is not checked here. The point is turned back into the layer's
// upright screen box and tested against its bounds; then, unless SelectTransparent is set, the
// alpha value under it decides. A layer without a bitmap or alpha channel counts as solid, and one
// with an empty box is never hit.
bool TZuzirIzView::LayerIsAt(int32_t LayerIndex, int32_t ScrX, int32_t ScrY,
                             bool SelectTransparent) const {
  TIELayer* l = Layers(LayerIndex);
  const TRect b = l->ClientAreaBox();
  const double w = b.Width(), h = b.Height();
  if (w <= 0 || h <= 0) return false;
  double lx = ScrX - b.Left, ly = ScrY - b.Top;
  const double angle = LayerFrameAngle(*l);
  if (angle != 0) {
    // Back into the upright box, about the centre the picture is turned on.
    const double cx = Trunc(w * l->RotateCenterX()), cy = Trunc(h * l->RotateCenterY());
    // Screen y grows downwards, so this undoes a counterclockwise turn. At 90 degrees a point 10
    // pixels right of the centre (X = 10, Y = 0) becomes lx = cx, ly = cy + 10.
    const double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double X = lx - cx, Y = ly - cy;
    lx = cx + X * c - Y * s;
    ly = cy + X * s + Y * c;
  }
  if (lx < 0 || ly < 0 || lx >= w || ly >= h) return false;
  if (SelectTransparent) return true;
  TIEBitmap* content = l->GetBitmap();
  if (!content || content->Width() <= 0 || content->Height() <= 0) return true;
  const TIEBitmap* alpha = content->AlphaChannelOrNull();
  if (!alpha) return true;
  // Scales from the screen box to bitmap pixels: in a box 200 wide showing 50 pixels, lx = 130
  // gives 32.5 and so column 32. The same coordinates index the alpha channel, which therefore has
  // to match the content in size.
  const int32_t px = std::clamp(static_cast<int32_t>(Trunc(lx / w * content->Width())), 0, content->Width() - 1);
  const int32_t py = std::clamp(static_cast<int32_t>(Trunc(ly / h * content->Height())), 0, content->Height() - 1);
  // Only a fully transparent pixel is a miss; an alpha of 1 already counts as a hit.
  return const_cast<TIEBitmap*>(alpha)->GetScanline(py)[px] != 0;
}

// Searches from the highest index, the top of the stack, downwards and returns the first hit, or
// -1 if there is none.
int32_t TZuzirIzView::FindLayerAt(int32_t ScrX, int32_t ScrY, bool SelectTransparent,
                                  bool SelectablesOnly) const {
  for (int32_t i = LayersCount() - 1; i >= 0; --i) {
    const TIELayer* l = Layers(i);
    // Both the caller's flag and fLayersSelectConstrains must be set before an unselectable layer
    // is passed over.
    if (SelectablesOnly && fLayersSelectConstrains && !l->Selectable()) continue;
    const bool sel = l->Selected();
    // An image of at most 1 by 1 original pixels catches no click, however large it is drawn,
    // unless it is already selected.
    if (l->Kind() == ielkImage && l->OriginalWidth() <= 1 && l->OriginalHeight() <= 1 && !sel) continue;
    // A hidden layer can still be hit while it is selected.
    if (!l->Visible() && !sel) continue;
    if (!LayerIsAt(i, ScrX, ScrY, SelectTransparent)) continue;
    return i;
  }
  return -1;
}

// Tests the grips of the current layer only. Where grip rectangles overlap, as they can on a small
// layer, the first in enumeration order wins, so a corner goes before a side.
TIEGrip TZuzirIzView::GetGripAt(int32_t x, int32_t y) const {
  if (LayersCount() == 0) return ieNone;
  const TIELayer* l = CurrentLayer();
  // Grips exist where they are drawn: a box shown, the layer not locked.
  if (l->Locked() || !l->VisibleBox()) return ieNone;
  const TIEMouseInteractLayers ml = fMouseInteractLayers;
  const bool rotate = ml & ML(mlRotateLayers), move = ml & ML(mlMoveLayers);
  for (int g = ieTopLeft; g <= ieRotate; ++g) {
    const TIEGrip grip = static_cast<TIEGrip>(g);
    if (IsResizeGrip(grip) && !(ml & ML(mlResizeLayers))) continue;
    // The rotation centre can be grabbed only while rotating is on and moving is off.
    if (grip == ieRotationCenter && !(rotate && !move)) continue;
    if (grip == ieRotate && !rotate) continue;
    if (Inside(GripRect(fLayersCurrent, grip), x, y)) return grip;
  }
  return ieNone;
}

// Asks the current layer alone, whatever else is selected. LayerIndex is -1 unless a grip was
// found. Without InclPointLayers, a layer whose points are being edited reports no grip.
TIEGrip TZuzirIzView::FindGripOfAnySelLayer(int32_t x, int32_t y, bool InclPointLayers,
                                            int32_t& LayerIndex) const {
  LayerIndex = -1;
  if (LayersCount() == 0) return ieNone;
  const TIELayer* cur = CurrentLayer();
  if (!InclPointLayers && cur->SupportsFeature(ielfPointEditing) &&
      (fMouseInteractLayers & ML(mlEditLayerPoints)))
    return ieNone;
  const TIEGrip g = GetGripAt(x, y);
  if (g != ieNone) LayerIndex = fLayersCurrent;
  return g;
}

// ---------------------------------------------------------------- notifications

void TZuzirIzView::LayerNotify(int32_t Layer, TIELayerEvent Event) {
  // These events go to fOnLayerNotifyEx alone. That listener receives the index as passed, even
  // one outside the list, while fOnLayerNotify is called only with a valid index.
  const bool exOnly = Event == ielBeginResizing || Event == ielBeginRotating ||
                      Event == ielBeginMoving || Event == ielBeginCreating ||
                      Event == ielBeforeRemove || Event == ielRemoved;
  const bool valid = Layer >= 0 && Layer < LayersCount();
  if (!exOnly && valid && fOnLayerNotify) fOnLayerNotify(this, Layer, Event);
  if (fOnLayerNotifyEx) fOnLayerNotifyEx(this, Layer, Event);
  // The flags are set after the listeners return, so a listener cannot clear them for the event it
  // is handling.
  if (ChangesContent(Event)) {
    fLayerListChanged = true;
    fModified = true;
  }
  if ((Event == ielSelected || Event == ielDeselected) && fOnBitmapChange) fOnBitmapChange(this, 0);
}

// An empty text is how callers take the hint down. The stored copy lets them see whether one is
// showing and skip the host call if not.
void TZuzirIzView::ShowInteractionHint(const std::string& Text, int32_t X, int32_t Y) {
  fInteractionHint = Text;
  if (fHost) fHost->HostShowHint(Text, X, Y);
}

// ---------------------------------------------------------------- press

void TZuzirIzView::SelectByClick(int32_t idx) {
  const bool changed = SetCurrentLayerEx(idx, true, true, true);
  if (changed) LayerNotify(fLayersCurrent, ielSelected);
  Update();
  // SetCurrentLayerEx already told the listener when the layer changed.
  if (!changed && fOnLayerSelectionChange) fOnLayerSelectionChange(this);
}

// Puts the copy directly above its source, shifted by 10 in both directions, and returns its
// index; layers above the source move up by one. The new GUID keeps the two layers from sharing
// one identity.
int32_t TZuzirIzView::DuplicateLayerForDrag(int32_t idx) {
  const TIELayer* src = Layers(idx);
  std::unique_ptr<TIELayer> copy = CloneLayer(*src, this);
  copy->SetGuid(NewGuid());
  copy->SetPosXD(src->PosXD() + 10);
  copy->SetPosYD(src->PosYD() + 10);
  // Read before the move below, which leaves copy empty.
  const TIELayerKind kind = copy->Kind();
  const int32_t at = LayersInsertLayer(idx + 1, std::move(copy));
  if (fOnNewLayer) fOnNewLayer(this, at, kind);
  // The new layer is announced through fOnNewLayer and not through LayerNotify, so both flags have
  // to be set by hand.
  fLayerListChanged = true;
  fModified = true;
  return at;
}

// Resize grips are tried before the layers, so a grip lying over another layer still resizes the
// current one. Returns true if the press started a resize or a move or, with moving off, selected
// a layer.
bool TZuzirIzView::LayersMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Stored before any early return, because the first MoveStep measures its travel from this
  // point.
  fPredLX = X;
  fPredLY = Y;
  if (Button != mbLeft) return false;
  // A press outside the editor accepts the typed text. The second press of a double click is
  // exempt, so that it does not close an editor the double click has opened.
  if (fTextEditingLayer >= 0 && !(Shift & ssDouble)) LayersCancelEditor(true);
  const TIEMouseInteractLayers ml = fMouseInteractLayers;
  const bool move = ml & ML(mlMoveLayers), resize = ml & ML(mlResizeLayers);
  if (!move && !resize) return false;
  const bool transp = fSelectionOptions & SO(iesoSelectTranspLayers);

  // Keeps the geometry and the pointer position, in bitmap coordinates, from the moment of the
  // press. ResizeStep works from these values at each step. The capture keeps mouse moves coming
  // when the pointer leaves the view.
  auto startDrag = [&](TIELayer* l) {
    fDragStartX = l->PosXD();
    fDragStartY = l->PosYD();
    fDragStartW = l->WidthD();
    fDragStartH = l->HeightD();
    fDragDownBX = XScr2Bmp(X);
    fDragDownBY = YScr2Bmp(Y);
    fMovResRotLayerStarted = false;
    if (fHost) fHost->HostSetMouseCapture(true);
  };

  if (resize) {
    const TIEGrip g = GetGripAt(X, Y);
    if (IsResizeGrip(g)) {
      fLayerResizing = g;
      fLyrResizingClientAreaBox = CurrentLayer()->ClientAreaBox();
      startDrag(CurrentLayer());
      LayerNotify(fLayersCurrent, ielBeginResizing);
      return true;
    }
  }
  const int32_t hit = FindLayerAt(X, Y, transp, true);
  if (!move) {
    if (hit >= 0) SelectByClick(hit);
    return hit >= 0;
  }
  fMovingLayer = hit;
  // Ctrl can also mean multi-selection, so copying gives way when that option is set. The copy,
  // not the original, is then dragged.
  if (hit >= 0 && (Shift & ssCtrl) && HasLayerOption(loCtrlClickToCopy) &&
      !HasLayerOption(loCtrlKeyToMultiSelect) && !Layers(hit)->Locked())
    fMovingLayer = DuplicateLayerForDrag(hit);
  if (fMovingLayer < 0) {
    // A press on empty space makes the background current; with Shift held the selection stays as
    // it is.
    if (!(Shift & ssShift)) {
      const bool changed = SetCurrentLayerEx(0, true, true, true);
      if (changed) LayerNotify(0, ielSelected);
    }
    return false;
  }
  SelectByClick(fMovingLayer);
  fMovingLayer = fLayersCurrent;
  TIELayer* l = Layers(fMovingLayer);
  fLayerMoved = false;
  startDrag(l);
  LayerNotify(fMovingLayer, ielBeginMoving);
  ArmDelayedQuality();
  // A locked layer can be pressed and selected, but MoveStep will not move it, so it does not get
  // the move cursor.
  if (!l->Locked() && fHost) fHost->HostSetCursor(crIEMove);
  return true;
}

// ---------------------------------------------------------------- move

int32_t TZuzirIzView::SizingCursorOf(TIEGrip g, const TIELayer& l) const {
  static constexpr double kGripAngle[] = {0, 315, 45, 135, 225, 270, 90, 0, 180};
  // The table holds each grip's bearing in degrees, clockwise from up. A frame turned
  // counterclockwise lowers it: bearing 0 on an image turned by 90 gives -90, then 270, sector 6
  // and the west-east cursor.
  double a = kGripAngle[g] - LayerFrameAngle(l);
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  // Opposite directions share a cursor, so four entries serve eight sectors.
  static constexpr int32_t kCursors[] = {crIESizeNS, crIESizeNESW, crIESizeWE, crIESizeNWSE};
  // Sectors of 45 degrees centred on the compass directions.
  const int sector = static_cast<int>(std::floor((a + 22.5) / 45.0)) % 8;
  return kCursors[sector % 4];
}

// Takes the wanted position in x and y and changes it only if an edge of another visible layer is
// near enough. Each edge is tried for the layer's near side and, less its own size, for its far
// side. With another layer spanning 100 to 300, w = 50, d = 10 and x = 243, the candidate 300 - 50
// = 250 is 7 away and wins.
void TZuzirIzView::LayerSnapPos(int32_t Layer, double& x, double& y) const {
  if (!HasLayerOption(loSnapToPos) || fLayersSnapDistance < 6) return;
  const TIELayer* l = Layers(Layer);
  const double w = l->WidthD(), h = l->HeightD(), d = fLayersSnapDistance;
  // Starting one beyond the limit means that, with no candidate in reach, the tests at the end
  // fail and the position stays.
  double bestX = d + 1, bestY = d + 1, sx = x, sy = y;
  auto tryEdges = [&](double left, double top, double right, double bottom) {
    for (double e : {left, right}) {
      for (double cand : {e, e - w}) {
        if (std::fabs(cand - x) < bestX) bestX = std::fabs(cand - x), sx = cand;
      }
    }
    for (double e : {top, bottom}) {
      for (double cand : {e, e - h}) {
        if (std::fabs(cand - y) < bestY) bestY = std::fabs(cand - y), sy = cand;
      }
    }
  };
  for (int32_t i = 0; i < LayersCount(); ++i) {
    if (i == Layer || !Layers(i)->Visible()) continue;
    const TIELayer* o = Layers(i);
    tryEdges(o->PosXD(), o->PosYD(), o->PosXD() + o->WidthD(), o->PosYD() + o->HeightD());
  }
  // The axes snap independently, possibly to different layers.
  if (bestX <= d) x = sx;
  if (bestY <= d) y = sy;
}

void TZuzirIzView::MoveStep(TShiftState /*Shift*/, int32_t X, int32_t Y) {
  TIELayer* moving = Layers(fMovingLayer);
  // Pressing a locked layer holds the whole selection still, not just that layer.
  if (moving->Locked()) return;
  // The travel since the last mouse event, not since the press; LayersMouseMove updates fPredLX
  // and fPredLY after this step.
  const double dx = XScr2Bmp(X) - XScr2Bmp(fPredLX);
  const double dy = YScr2Bmp(Y) - YScr2Bmp(fPredLY);
  const TIELayer* bg = Layers(0);
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TIELayer* l = Layers(i);
    if (!l->Selected() || l->Locked()) continue;
    double nx = l->PosXD() + dx, ny = l->PosYD() + dy;
    LayerSnapPos(i, nx, ny);
    if (HasLayerOption(loPreventOutOfBounds)) {
      // The inner max keeps the upper limit from falling below the lower one, which std::clamp
      // does not allow. A layer 150 wide on a background 100 wide at 0 gets max(0, -50) = 0 and is
      // held at the left edge.
      nx = std::clamp(nx, bg->PosXD(), std::max(bg->PosXD(), bg->PosXD() + bg->WidthD() - l->WidthD()));
      ny = std::clamp(ny, bg->PosYD(), std::max(bg->PosYD(), bg->PosYD() + bg->HeightD() - l->HeightD()));
    }
    double w = l->WidthD(), h = l->HeightD();
    // Called after snapping and bounds, so values changed by the listener are applied as they are.
    if (fOnLayerMoveSize) fOnLayerMoveSize(this, i, ielMoving, nx, ny, w, h);
    if (w != l->WidthD()) l->SetWidthD(w);
    if (h != l->HeightD()) l->SetHeightD(h);
    if (nx != l->PosXD() || ny != l->PosYD()) {
      l->SetPosXD(nx);
      l->SetPosYD(ny);
      fLayerMoved = true;
    }
  }
  if (fSelectionOptions & SO(iesoCanScroll)) {
    // Follow the pointer out of the view.
    const int32_t cw = ClientWidth(), ch = ClientHeight();
    // The distance by which the pointer is outside: X = -5 scrolls by -5, and X = 800 in a view
    // 800 wide scrolls by 1.
    const int32_t sx = X < 0 ? X : (X >= cw ? X - cw + 1 : 0);
    const int32_t sy = Y < 0 ? Y : (Y >= ch ? Y - ch + 1 : 0);
    if (sx != 0 || sy != 0) SetViewXY(fViewX + sx, fViewY + sy);
  }
  ShowInteractionHint("X:" + std::to_string(moving->PosX()) + "  Y:" + std::to_string(moving->PosY()),
                      X, Y);
  Update();
  LayerNotify(fMovingLayer, ielMoving);
}

// The view's mode can only add reasons to keep the ratio. If it gives none, a layer with a locked
// ratio still keeps it on corner grips, even under iearDisabled. Lines never keep it.
bool TZuzirIzView::KeepRatioWhileResizing(const TIELayer& l, TIEGrip g, TShiftState Shift) const {
  if (l.Kind() == ielkLine) return false;
  const bool corner = IsCornerGrip(g);
  switch (fLayersResizeAspectRatio) {
    case iearALTKey: if (Shift & ssAlt) return true; break;
    case iearAlways: return true;
    case iearAlwaysOnCornerGrip: if (corner) return true; break;
    case iearLayerDefaultOnCornerGrip: if (corner && l.PreferredAspectRatio() > 0) return true; break;
    case iearDisabled: break;
  }
  return corner && l.AspectRatioLocked();
}

// Works out each size from the geometry at the press and the total travel since, so rounding and
// limits do not build up from step to step. The position then follows from the size, through the
// anchor opposite the grip.
void TZuzirIzView::ResizeStep(TShiftState Shift, int32_t X, int32_t Y) {
  TIELayer* l = CurrentLayer();
  if (l->Locked()) return;
  const double W0 = fDragStartW, H0 = fDragStartH;
  // The ratio, height over width, is fixed at the first step of the drag. A start width of zero
  // would divide by zero, so it gives 1.
  if (!fMovResRotLayerStarted) {
    fLayersResizingAR = W0 > 0 ? H0 / W0 : 1;
    fMovResRotLayerStarted = true;
  }
  const double ddx = XScr2Bmp(X) - fDragDownBX, ddy = YScr2Bmp(Y) - fDragDownBY;
  const double a = LayerFrameAngle(*l) * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  // The pointer's travel in the layer's own (turned) frame.
  const double ldx = ddx * c - ddy * s, ldy = ddx * s + ddy * c;

  TIEGrip g = fLayerResizing;
  // A start height of zero makes the ratio 0, and the divisions by ar below would fail; such a
  // layer is resized freely.
  const bool keep = KeepRatioWhileResizing(*l, g, Shift) && fLayersResizingAR > 0;
  // Taken before g is replaced below, since afterwards a top or bottom grip can no longer be told
  // from a corner.
  const bool vertSide = g == ieTopSide || g == ieBottomSide;
  if (keep) {
    // A side grip drags the adjacent corner.
    if (g == ieLeftSide) g = ieBottomLeft;
    else if (g == ieRightSide) g = ieBottomRight;
    else if (g == ieTopSide) g = ieTopRight;
    else if (g == ieBottomSide) g = ieBottomRight;
  }
  const bool L = g == ieTopLeft || g == ieBottomLeft || g == ieLeftSide;
  const bool R = g == ieTopRight || g == ieBottomRight || g == ieRightSide;
  const bool T = g == ieTopLeft || g == ieTopRight || g == ieTopSide;
  const bool B = g == ieBottomLeft || g == ieBottomRight || g == ieBottomSide;
  // A left or top grip grows the layer when moved towards negative values: W0 = 100 and ldx = -20
  // give 120.
  double w = W0 + (R ? ldx : L ? -ldx : 0);
  double h = H0 + (B ? ldy : T ? -ldy : 0);
  const double ar = fLayersResizingAR;
  if (keep) {
    // From 200 by 100 the ratio is 0.5. Pulling the right side out by 40 gives w = 240 and h =
    // 120; pulling the top up by 20 gives h = 120 and w = 240.
    if (vertSide) w = h / ar;
    else h = w * ar;
    // The order settles both limits: at a ratio of 0.5 the width is raised to the minimum, the
    // height is then half of that and is raised too, and the width ends at twice the minimum.
    if (w < kMinLayerDragSize) w = kMinLayerDragSize, h = w * ar;
    if (h < kMinLayerDragSize) h = kMinLayerDragSize, w = h / ar;
  }
  // A grip dragged past the opposite side stops at the minimum size instead of turning the layer
  // over.
  w = std::max(w, kMinLayerDragSize);
  h = std::max(h, kMinLayerDragSize);

  // The corner or side opposite the grip stays where it is on screen.
  const double ax = L ? 1 : (R ? 0 : 0.5), ay = T ? 1 : (B ? 0 : 0.5);
  const double rcx = l->RotateCenterX(), rcy = l->RotateCenterY();
  auto turnX = [&](double x, double y) { return x * c + y * s; };
  auto turnY = [&](double x, double y) { return -x * s + y * c; };
  // These are the anchor's offsets from the rotation centre, before and after the resize.
  // Unturned, with centre 0.5, start 100, W0 = 200 and the left grip giving w = 240, nx = 100 +
  // 100 + 100 - 120 - 120 = 60, so the right edge stays at 300.
  const double ox = ax * W0 - rcx * W0, oy = ay * H0 - rcy * H0;
  const double nxr = ax * w - rcx * w, nyr = ay * h - rcy * h;
  double nx = fDragStartX + rcx * W0 + turnX(ox, oy) - rcx * w - turnX(nxr, nyr);
  double ny = fDragStartY + rcy * H0 + turnY(ox, oy) - rcy * h - turnY(nxr, nyr);

  if (fOnLayerMoveSize) fOnLayerMoveSize(this, fLayersCurrent, ielResizing, nx, ny, w, h);
  // Size first: a line rescales its points, then the position shifts them.
  l->SetWidthD(w);
  l->SetHeightD(h);
  l->SetPosXD(nx);
  l->SetPosYD(ny);
  ShowInteractionHint(std::to_string(l->Width()) + " x " + std::to_string(l->Height()), X, Y);
  Update();
  LayerNotify(fLayersCurrent, ielResizing);
}

// A running move goes before a running resize; the hover part works only with no button down. The
// last pointer position is stored at the end because MoveStep still needs the previous one.
void TZuzirIzView::LayersMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (LayersCount() == 0) return;
  if (fMovingLayer >= 0 && fMovingLayer < LayersCount()) {
    MoveStep(Shift, X, Y);
  } else if (fLayerResizing != ieNone) {
    ResizeStep(Shift, X, Y);
  } else if (!fMouseDown && LayersEditingMode()) {
    const bool transp = fSelectionOptions & SO(iesoSelectTranspLayers);
    const TIEGrip g = GetGripAt(X, Y);
    int32_t cursor = crDefault;
    if (IsResizeGrip(g)) {
      cursor = SizingCursorOf(g, *CurrentLayer());
    } else if (fMouseInteractLayers & ML(mlMoveLayers)) {
      const int32_t idx = FindLayerAt(X, Y, transp, true);
      if (idx >= 0 && !Layers(idx)->Locked()) cursor = crIEMove;
    }
    if (fHost) fHost->HostSetCursor(cursor);
    // Sent for every such mouse move over a layer, not just on entering it, and not while the
    // background is the only layer.
    if ((fOnLayerNotify || fOnLayerNotifyEx) && LayersCount() >= 2) {
      const int32_t idx = FindLayerAt(X, Y, transp, true);
      if (idx >= 0) LayerNotify(idx, ielMouseOver);
    }
  }
  fPredLX = X;
  fPredLY = Y;
}

// ---------------------------------------------------------------- release

void TZuzirIzView::LayersMouseUp(TMouseButton Button, TShiftState /*Shift*/, int32_t X, int32_t Y) {
  if (LayersCount() == 0) return;
  if (!fInteractionHint.empty()) ShowInteractionHint({}, X, Y);
  // The click is reported before the drag is closed, so a listener sees ielLeftClicked ahead of
  // ielMoved or ielResized.
  if ((fOnLayerNotify || fOnLayerNotifyEx) && Button != mbMiddle) {
    const int32_t idx = FindLayerAt(X, Y, fSelectionOptions & SO(iesoSelectTranspLayers), true);
    if (idx >= 0) LayerNotify(idx, Button == mbLeft ? ielLeftClicked : ielRightClicked);
  }
  if (fMovingLayer >= 0) {
    // The index is saved and the field cleared first, so that a listener called below finds no
    // move in progress.
    const int32_t m = fMovingLayer;
    fMovingLayer = -1;
    if (fHost) {
      fHost->HostSetMouseCapture(false);
      fHost->HostSetCursor(crDefault);
    }
    // A press and release that changed no position sends no ielMoved.
    if (fLayerMoved) LayerNotify(m, ielMoved);
    fLayerMoved = false;
    Update();
  }
  if (fLayerResizing != ieNone) {
    fLayerResizing = ieNone;
    if (fHost) fHost->HostSetMouseCapture(false);
    if (X != fMouseDownX || Y != fMouseDownY) LayerNotify(fLayersCurrent, ielResized);
    Update();
  }
}

// ---------------------------------------------------------------- double click and text editing

void TZuzirIzView::MouseDblClick(TShiftState Shift, int32_t X, int32_t Y) {
  // Unlike the other mouse handlers, this one also finds layers that are not selectable.
  const int32_t idx = FindLayerAt(X, Y, fSelectionOptions & SO(iesoSelectTranspLayers), false);
  if (idx >= 0) {
    TIELayer* l = Layers(idx);
    // Text editing goes before the properties listener, and ielDblClicked follows in either case.
    // Zooming below is independent and also happens over a layer.
    if (l->SupportsFeature(ielfTextEditing) && !HasLayerOption(loDisableTextEditOnDblClick)) {
      LayersActivateTextEditor(idx);
    } else if (HasLayerOption(loPropsOnDblClick) && fOnLayerProperties) {
      fOnLayerProperties(this, idx);
    }
    LayerNotify(idx, ielDblClicked);
  }
  if (fMouseInteractGeneral & MI(miDblClickZoom)) {
    if (Shift & (ssShift | ssCtrl)) ZoomOut(false, X, Y);
    else ZoomIn(false, X, Y);
  }
}

// Returns false without a host, for a bad index or for a layer that has no editable text. An
// editor still open is closed first and its text kept.
bool TZuzirIzView::LayersActivateTextEditor(int32_t LayerIndex) {
  if (!fHost || LayerIndex < 0 || LayerIndex >= LayersCount()) return false;
  auto* t = dynamic_cast<TIETextLayer*>(Layers(LayerIndex));
  if (!t || !t->SupportsFeature(ielfTextEditing)) return false;
  if (fTextEditingLayer >= 0) LayersCancelEditor(true);
  fTextEditingLayer = LayerIndex;
  // The editor shows the text as large as the layer draws it.
  TIEFont font = *t->Font();
  // Changes a copy, so the layer's own font keeps its size. With fZoomD100Y at 0.5 a size of 12
  // becomes 6, and the lower bound keeps tiny results at 1.
  font.Size = std::max(1, IERound(font.Size * fZoomD100Y));
  fHost->HostShowTextEditor(t->ClientAreaBox(), t->Text(), font);
  Update();
  return true;
}

void TZuzirIzView::LayersCancelEditor(bool SaveChanges) {
  if (fTextEditingLayer < 0) return;
  const int32_t idx = fTextEditingLayer;
  // The text has to be fetched before the host hides the editor.
  const std::string text = fHost ? fHost->HostTextEditorText() : std::string();
  if (fHost) fHost->HostHideTextEditor();
  // Cleared before SetText and the notification, so that a listener calling back in does not end
  // the same edit twice.
  fTextEditingLayer = -1;
  // The list may have become shorter during editing; if the index is past its end, the text is
  // dropped.
  if (SaveChanges && idx < LayersCount()) {
    if (auto* t = dynamic_cast<TIETextLayer*>(Layers(idx))) t->SetText(text);
    LayerNotify(idx, ielEdited);
  }
  if (fHost) fHost->HostSetFocus();
  Update();
}

void TZuzirIzView::OwnerActivateTextEditor(TIELayer* layer) {
  LayersActivateTextEditor(OwnerIndexOf(layer));
}

}  // namespace zz
