// The mouse: click zoom and drag scroll, the wheel, the two behaviour sets
// and their exclusions, hit and grip tests, moving layers (with Ctrl-drag
// copies), resizing by the grips and double clicks.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/ie_math.h"
#include "layers/text_layer.h"
#include "undo/proc.h"
#include "view/view_interaction.h"

#include "view/view.h"
#include "view/view_painter.h"

namespace zz {

namespace {

constexpr TIEMouseInteract MIRange(TIEMouseInteractItem First, TIEMouseInteractItem Last) {
  TIEMouseInteract m = 0;
  for (int i = First; i <= Last; ++i) m |= TIEMouseInteract(1) << i;
  return m;
}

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
constexpr TIEMouseInteract kAllowedBesideTool = MI(miZoom) | MI(miMovingScroll) | MI(miSmoothZoom) |
                                                MI(miPdfSelectText) | MI(miDblClickZoom) |
                                                MI(miSpaceBarToScroll);

TIEMouseInteract LowestBit(TIEMouseInteract m) { return m & (~m + 1); }

bool IsResizeGrip(TIEGrip g) { return g >= ieTopLeft && g <= ieBottomSide; }
bool IsCornerGrip(TIEGrip g) { return g >= ieTopLeft && g <= ieBottomLeft; }

bool Inside(const TRect& r, int32_t x, int32_t y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

}  // namespace

// ---------------------------------------------------------------- general mouse

void TIEViewInteraction::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TIEViewHost* host = fView.fHost;
  if (host) host->HostSetFocus();
  fDrag.Down = true;
  fDrag.DownX = X;
  fDrag.DownY = Y;
  fDrag.DownViewX = fView.ViewX();
  fDrag.DownViewY = fView.ViewY();
  if (LayersMouseDown(Button, Shift, X, Y)) return;
  if (Button == mbLeft && (fMouseInteractGeneral & MI(miScroll))) {
    fDrag.Scrolling = true;
    if (host) {
      host->HostSetMouseCapture(true);
      host->HostSetCursor(crIEHandScroll);
    }
  }
}

void TIEViewInteraction::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  LayersMouseMove(Shift, X, Y);
  if (!fDrag.Scrolling || !(Shift & ssLeft)) return;
  fView.SetViewXY(fDrag.DownViewX - Trunc((X - fDrag.DownX) * fMouseScrollRate),
                  fDrag.DownViewY - Trunc((Y - fDrag.DownY) * fMouseScrollRate));
}

void TIEViewInteraction::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TIEViewHost* host = fView.fHost;
  const bool wasDown = fDrag.Down;
  fDrag.Down = false;
  LayersMouseUp(Button, Shift, X, Y);
  if (fDrag.Scrolling) {
    fDrag.Scrolling = false;
    if (host) {
      host->HostSetMouseCapture(false);
      host->HostSetCursor(crDefault);
    }
  }
  if (!wasDown || X != fDrag.DownX || Y != fDrag.DownY || !(fMouseInteractGeneral & MI(miZoom)))
    return;
  const bool ctrl = (Shift & ssCtrl) != 0;
  const bool popup = host && host->HostHasPopupMenu();
  if (Button == mbLeft && !ctrl) fView.ZoomIn(false, X, Y);
  else if ((Button == mbRight && !popup) || (Button == mbLeft && ctrl)) fView.ZoomOut(false, X, Y);
}

bool TIEViewInteraction::MouseWheel(int32_t WheelDelta, TShiftState Shift, int32_t X, int32_t Y) {
  if (WheelDelta == 0) return false;
  TZuzirIzView& v = fView;
  const bool ctrl = (Shift & ssCtrl) != 0;
  const TIEMouseWheelParams& p =
      ctrl && fMouseWheelParamsCtrl.Action != iemwNone ? fMouseWheelParamsCtrl : fMouseWheelParams;
  int32_t dir = WheelDelta > 0 ? -1 : 1;
  if (p.InvertDirection) dir = -dir;
  switch (p.Action) {
    case iemwZoom:
    case iemwZoomView: {
      const double z = v.Zoom();
      double nz = p.Variation == iemwAbsolute ? z + dir * p.Value
                                              : z + dir * std::max(1, IERound(z * p.Value / 100.0));
      const int32_t maxZoom = v.FitSettings().MaxZoom;
      if (maxZoom > 0 && nz > maxZoom) nz = maxZoom;
      if (nz > z && v.fOnZoomIn) v.fOnZoomIn(&v, nz);
      else if (nz < z && v.fOnZoomOut) v.fOnZoomOut(&v, nz);
      if (p.ZoomPosition == iemwCenter) v.SetZoom(nz);
      else v.ZoomAt(X, Y, nz, false);
      return true;
    }
    case iemwVScroll: {
      int32_t mx, my;
      v.GetMaxViewXY(mx, my);
      const bool horizontal = (Shift & ssAlt) || (my == 0 && mx > 0);
      const int32_t area = horizontal ? v.DrawingAreaWidth() : v.DrawingAreaHeight();
      const int32_t step = p.Variation == iemwPercentage
                               ? std::max(1, IERound(area * p.Value / 100.0))
                               : IERound(p.Value * v.Geometry().ZoomD100Y());
      if (horizontal) v.SetViewX(v.ViewX() + dir * step);
      else v.SetViewY(v.ViewY() + dir * step);
      return true;
    }
    case iemwNavigate:  // a document has one page
    case iemwNone:
      break;
  }
  return false;
}

// ---------------------------------------------------------------- behaviour sets

void TIEViewInteraction::SetMouseInteractGeneral(TIEMouseInteract v) {
  const TIEMouseInteract tools = v & kExclusiveTools;
  if (tools & (tools - 1)) {
    // Several tools: the one just switched on wins (the lowest when unclear).
    const TIEMouseInteract fresh = tools & ~fMouseInteractGeneral;
    const TIEMouseInteract keep = LowestBit(fresh ? fresh : tools);
    v = keep | (v & kAllowedBesideTool);
  }
  if (v & kZoomItems) {
    if (v & kZoomBlockers) v &= ~kZoomItems;
    else fMouseInteractLayers = 0;
  }
  fMouseInteractGeneral = v;
  fView.CancelInteractions();
  fView.Update();
}

void TIEViewInteraction::SetMouseInteractLayers(TIEMouseInteractLayers v) {
  fMouseInteractLayers = v;
  if (v & kMoveResizeRotate) fMouseInteractGeneral &= ~kRemovedByLayerEditing;
  fView.CancelInteractions();
  fView.Update();
}

void TIEViewInteraction::Cancel() {
  const bool dragging = fDrag.MovingLayer >= 0 || fDrag.Resizing != ieNone || fDrag.Scrolling;
  fDrag.MovingLayer = -1;
  fDrag.Resizing = ieNone;
  fDrag.Moved = false;
  fDrag.Started = false;
  fDrag.Scrolling = false;
  fDrag.Down = false;
  if (!fInteractionHint.empty()) ShowInteractionHint({}, 0, 0);
  if (fView.fHost) {
    if (dragging) fView.fHost->HostSetMouseCapture(false);
    fView.fHost->HostSetCursor(crDefault);
  }
}

// ---------------------------------------------------------------- hit tests

bool TIEViewInteraction::LayerIsAt(int32_t LayerIndex, int32_t ScrX, int32_t ScrY,
                             bool SelectTransparent) const {
  TIELayer* l = fView.Layers(LayerIndex);
  const TRect b = l->ClientAreaBox();
  const double w = b.Width(), h = b.Height();
  if (w <= 0 || h <= 0) return false;
  double lx = ScrX - b.Left, ly = ScrY - b.Top;
  const double angle = IELayerFrameAngle(*l);
  if (angle != 0) {
    // Back into the upright box, about the centre the picture is turned on.
    const double cx = Trunc(w * l->RotateCenterX()), cy = Trunc(h * l->RotateCenterY());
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
  const int32_t px = std::clamp(static_cast<int32_t>(Trunc(lx / w * content->Width())), 0, content->Width() - 1);
  const int32_t py = std::clamp(static_cast<int32_t>(Trunc(ly / h * content->Height())), 0, content->Height() - 1);
  return const_cast<TIEBitmap*>(alpha)->GetScanline(py)[px] != 0;
}

int32_t TIEViewInteraction::FindLayerAt(int32_t ScrX, int32_t ScrY, bool SelectTransparent,
                                  bool SelectablesOnly) const {
  for (int32_t i = fView.LayersCount() - 1; i >= 0; --i) {
    const TIELayer* l = fView.Layers(i);
    if (SelectablesOnly && fView.fLayersSelectConstrains && !l->Selectable()) continue;
    const bool sel = l->Selected();
    if (l->Kind() == ielkImage && l->OriginalWidth() <= 1 && l->OriginalHeight() <= 1 && !sel) continue;
    if (!l->Visible() && !sel) continue;
    if (!LayerIsAt(i, ScrX, ScrY, SelectTransparent)) continue;
    return i;
  }
  return -1;
}

TIEGrip TIEViewInteraction::GetGripAt(int32_t x, int32_t y) const {
  if (fView.LayersCount() == 0) return ieNone;
  const TIELayer* l = fView.CurrentLayer();
  // Grips exist where they are drawn: a box shown, the layer not locked.
  if (l->Locked() || !l->VisibleBox()) return ieNone;
  const TIEMouseInteractLayers ml = fMouseInteractLayers;
  const bool rotate = ml & ML(mlRotateLayers), move = ml & ML(mlMoveLayers);
  for (int g = ieTopLeft; g <= ieRotate; ++g) {
    const TIEGrip grip = static_cast<TIEGrip>(g);
    if (IsResizeGrip(grip) && !(ml & ML(mlResizeLayers))) continue;
    if (grip == ieRotationCenter && !(rotate && !move)) continue;
    if (grip == ieRotate && !rotate) continue;
    if (Inside(fView.Painter().GripRect(fView.fLayersCurrent, grip), x, y)) return grip;
  }
  return ieNone;
}

TIEGrip TIEViewInteraction::FindGripOfAnySelLayer(int32_t x, int32_t y, bool InclPointLayers,
                                            int32_t& LayerIndex) const {
  LayerIndex = -1;
  if (fView.LayersCount() == 0) return ieNone;
  const TIELayer* cur = fView.CurrentLayer();
  if (!InclPointLayers && cur->SupportsFeature(ielfPointEditing) &&
      (fMouseInteractLayers & ML(mlEditLayerPoints)))
    return ieNone;
  const TIEGrip g = GetGripAt(x, y);
  if (g != ieNone) LayerIndex = fView.fLayersCurrent;
  return g;
}

void TIEViewInteraction::ShowInteractionHint(const std::string& Text, int32_t X, int32_t Y) {
  fInteractionHint = Text;
  if (fView.fHost) fView.fHost->HostShowHint(Text, X, Y);
}

// ---------------------------------------------------------------- press

void TIEViewInteraction::SelectByClick(int32_t idx) {
  const bool changed = fView.SetCurrentLayerEx(idx, true, true, true);
  if (changed) fView.LayerNotify(fView.fLayersCurrent, ielSelected);
  fView.Update();
  // SetCurrentLayerEx already told the listener when the layer changed.
  if (!changed && fView.fOnLayerSelectionChange) fView.fOnLayerSelectionChange(&fView);
}

int32_t TIEViewInteraction::DuplicateLayerForDrag(int32_t idx) {
  const TIELayer* src = fView.Layers(idx);
  std::unique_ptr<TIELayer> copy = fView.CloneLayer(*src, &fView);
  copy->SetGuid(NewGuid());
  copy->SetPosXD(src->PosXD() + 10);
  copy->SetPosYD(src->PosYD() + 10);
  const TIELayerKind kind = copy->Kind();
  const int32_t at = fView.LayersInsertLayer(idx + 1, std::move(copy));
  if (fView.fOnNewLayer) fView.fOnNewLayer(&fView, at, kind);
  fView.fLayerListChanged = true;
  fView.fModified = true;
  return at;
}

bool TIEViewInteraction::LayersMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  fDrag.LastX = X;
  fDrag.LastY = Y;
  if (Button != mbLeft) return false;
  if (fView.fTextEditingLayer >= 0 && !(Shift & ssDouble)) fView.LayersCancelEditor(true);
  const TIEMouseInteractLayers ml = fMouseInteractLayers;
  const bool move = ml & ML(mlMoveLayers), resize = ml & ML(mlResizeLayers);
  if (!move && !resize) return false;
  const bool transp = fSelectionOptions & SO(iesoSelectTranspLayers);

  auto startDrag = [&](TIELayer* l) {
    fDrag.StartX = l->PosXD();
    fDrag.StartY = l->PosYD();
    fDrag.StartW = l->WidthD();
    fDrag.StartH = l->HeightD();
    fDrag.DownBX = fView.XScr2Bmp(X);
    fDrag.DownBY = fView.YScr2Bmp(Y);
    fDrag.Started = false;
    if (fView.fHost) fView.fHost->HostSetMouseCapture(true);
  };

  if (resize) {
    const TIEGrip g = GetGripAt(X, Y);
    if (IsResizeGrip(g)) {
      fDrag.Resizing = g;
      startDrag(fView.CurrentLayer());
      fView.LayerNotify(fView.fLayersCurrent, ielBeginResizing);
      return true;
    }
  }
  const int32_t hit = FindLayerAt(X, Y, transp, true);
  if (!move) {
    if (hit >= 0) SelectByClick(hit);
    return hit >= 0;
  }
  fDrag.MovingLayer = hit;
  if (hit >= 0 && (Shift & ssCtrl) && fView.HasLayerOption(loCtrlClickToCopy) &&
      !fView.HasLayerOption(loCtrlKeyToMultiSelect) && !fView.Layers(hit)->Locked())
    fDrag.MovingLayer = DuplicateLayerForDrag(hit);
  if (fDrag.MovingLayer < 0) {
    if (!(Shift & ssShift)) {
      const bool changed = fView.SetCurrentLayerEx(0, true, true, true);
      if (changed) fView.LayerNotify(0, ielSelected);
    }
    return false;
  }
  SelectByClick(fDrag.MovingLayer);
  fDrag.MovingLayer = fView.fLayersCurrent;
  TIELayer* l = fView.Layers(fDrag.MovingLayer);
  fDrag.Moved = false;
  startDrag(l);
  fView.LayerNotify(fDrag.MovingLayer, ielBeginMoving);
  fView.ArmDelayedQuality();
  if (!l->Locked() && fView.fHost) fView.fHost->HostSetCursor(crIEMove);
  return true;
}

// ---------------------------------------------------------------- move

int32_t TIEViewInteraction::SizingCursorOf(TIEGrip g, const TIELayer& l) const {
  static constexpr double kGripAngle[] = {0, 315, 45, 135, 225, 270, 90, 0, 180};
  double a = kGripAngle[g] - IELayerFrameAngle(l);
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  static constexpr int32_t kCursors[] = {crIESizeNS, crIESizeNESW, crIESizeWE, crIESizeNWSE};
  // Sectors of 45 degrees centred on the compass directions.
  const int sector = static_cast<int>(std::floor((a + 22.5) / 45.0)) % 8;
  return kCursors[sector % 4];
}

void TIEViewInteraction::LayerSnapPos(int32_t Layer, double& x, double& y) const {
  if (!fView.HasLayerOption(loSnapToPos) || fLayersSnapDistance < 6) return;
  const TIELayer* l = fView.Layers(Layer);
  const double w = l->WidthD(), h = l->HeightD(), d = fLayersSnapDistance;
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
  for (int32_t i = 0; i < fView.LayersCount(); ++i) {
    if (i == Layer || !fView.Layers(i)->Visible()) continue;
    const TIELayer* o = fView.Layers(i);
    tryEdges(o->PosXD(), o->PosYD(), o->PosXD() + o->WidthD(), o->PosYD() + o->HeightD());
  }
  if (bestX <= d) x = sx;
  if (bestY <= d) y = sy;
}

void TIEViewInteraction::MoveStep(TShiftState /*Shift*/, int32_t X, int32_t Y) {
  TIELayer* moving = fView.Layers(fDrag.MovingLayer);
  if (moving->Locked()) return;
  const double dx = fView.XScr2Bmp(X) - fView.XScr2Bmp(fDrag.LastX);
  const double dy = fView.YScr2Bmp(Y) - fView.YScr2Bmp(fDrag.LastY);
  const TIELayer* bg = fView.Layers(0);
  for (int32_t i = 0; i < fView.LayersCount(); ++i) {
    TIELayer* l = fView.Layers(i);
    if (!l->Selected() || l->Locked()) continue;
    double nx = l->PosXD() + dx, ny = l->PosYD() + dy;
    LayerSnapPos(i, nx, ny);
    if (fView.HasLayerOption(loPreventOutOfBounds)) {
      nx = std::clamp(nx, bg->PosXD(), std::max(bg->PosXD(), bg->PosXD() + bg->WidthD() - l->WidthD()));
      ny = std::clamp(ny, bg->PosYD(), std::max(bg->PosYD(), bg->PosYD() + bg->HeightD() - l->HeightD()));
    }
    double w = l->WidthD(), h = l->HeightD();
    if (fView.fOnLayerMoveSize) fView.fOnLayerMoveSize(&fView, i, ielMoving, nx, ny, w, h);
    if (w != l->WidthD()) l->SetWidthD(w);
    if (h != l->HeightD()) l->SetHeightD(h);
    if (nx != l->PosXD() || ny != l->PosYD()) {
      l->SetPosXD(nx);
      l->SetPosYD(ny);
      fDrag.Moved = true;
    }
  }
  if (fSelectionOptions & SO(iesoCanScroll)) {
    // Follow the pointer out of the view.
    const int32_t cw = fView.ClientWidth(), ch = fView.ClientHeight();
    const int32_t sx = X < 0 ? X : (X >= cw ? X - cw + 1 : 0);
    const int32_t sy = Y < 0 ? Y : (Y >= ch ? Y - ch + 1 : 0);
    if (sx != 0 || sy != 0) fView.SetViewXY(fView.ViewX() + sx, fView.ViewY() + sy);
  }
  ShowInteractionHint("X:" + std::to_string(moving->PosX()) + "  Y:" + std::to_string(moving->PosY()),
                      X, Y);
  fView.Update();
  fView.LayerNotify(fDrag.MovingLayer, ielMoving);
}

bool TIEViewInteraction::KeepRatioWhileResizing(const TIELayer& l, TIEGrip g, TShiftState Shift) const {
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

void TIEViewInteraction::ResizeStep(TShiftState Shift, int32_t X, int32_t Y) {
  TIELayer* l = fView.CurrentLayer();
  if (l->Locked()) return;
  const double W0 = fDrag.StartW, H0 = fDrag.StartH;
  if (!fDrag.Started) {
    fDrag.AspectRatio = W0 > 0 ? H0 / W0 : 1;
    fDrag.Started = true;
  }
  const double ddx = fView.XScr2Bmp(X) - fDrag.DownBX, ddy = fView.YScr2Bmp(Y) - fDrag.DownBY;
  const double a = IELayerFrameAngle(*l) * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  // The pointer's travel in the layer's own (turned) frame.
  const double ldx = ddx * c - ddy * s, ldy = ddx * s + ddy * c;

  TIEGrip g = fDrag.Resizing;
  const bool keep = KeepRatioWhileResizing(*l, g, Shift) && fDrag.AspectRatio > 0;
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
  double w = W0 + (R ? ldx : L ? -ldx : 0);
  double h = H0 + (B ? ldy : T ? -ldy : 0);
  const double ar = fDrag.AspectRatio;
  if (keep) {
    if (vertSide) w = h / ar;
    else h = w * ar;
    if (w < kMinLayerDragSize) w = kMinLayerDragSize, h = w * ar;
    if (h < kMinLayerDragSize) h = kMinLayerDragSize, w = h / ar;
  }
  w = std::max(w, kMinLayerDragSize);
  h = std::max(h, kMinLayerDragSize);

  // The corner or side opposite the grip stays where it is on screen.
  const double ax = L ? 1 : (R ? 0 : 0.5), ay = T ? 1 : (B ? 0 : 0.5);
  const double rcx = l->RotateCenterX(), rcy = l->RotateCenterY();
  auto turnX = [&](double x, double y) { return x * c + y * s; };
  auto turnY = [&](double x, double y) { return -x * s + y * c; };
  const double ox = ax * W0 - rcx * W0, oy = ay * H0 - rcy * H0;
  const double nxr = ax * w - rcx * w, nyr = ay * h - rcy * h;
  double nx = fDrag.StartX + rcx * W0 + turnX(ox, oy) - rcx * w - turnX(nxr, nyr);
  double ny = fDrag.StartY + rcy * H0 + turnY(ox, oy) - rcy * h - turnY(nxr, nyr);

  if (fView.fOnLayerMoveSize) fView.fOnLayerMoveSize(&fView, fView.fLayersCurrent, ielResizing, nx, ny, w, h);
  // Size first: a line rescales its points, then the position shifts them.
  l->SetWidthD(w);
  l->SetHeightD(h);
  l->SetPosXD(nx);
  l->SetPosYD(ny);
  ShowInteractionHint(std::to_string(l->Width()) + " x " + std::to_string(l->Height()), X, Y);
  fView.Update();
  fView.LayerNotify(fView.fLayersCurrent, ielResizing);
}

void TIEViewInteraction::LayersMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (fView.LayersCount() == 0) return;
  if (fDrag.MovingLayer >= 0 && fDrag.MovingLayer < fView.LayersCount()) {
    MoveStep(Shift, X, Y);
  } else if (fDrag.Resizing != ieNone) {
    ResizeStep(Shift, X, Y);
  } else if (!fDrag.Down && fView.LayerEditingMode()) {
    const bool transp = fSelectionOptions & SO(iesoSelectTranspLayers);
    const TIEGrip g = GetGripAt(X, Y);
    int32_t cursor = crDefault;
    if (IsResizeGrip(g)) {
      cursor = SizingCursorOf(g, *fView.CurrentLayer());
    } else if (fMouseInteractLayers & ML(mlMoveLayers)) {
      const int32_t idx = FindLayerAt(X, Y, transp, true);
      if (idx >= 0 && !fView.Layers(idx)->Locked()) cursor = crIEMove;
    }
    if (fView.fHost) fView.fHost->HostSetCursor(cursor);
    if ((fView.fOnLayerNotify || fView.fOnLayerNotifyEx) && fView.LayersCount() >= 2) {
      const int32_t idx = FindLayerAt(X, Y, transp, true);
      if (idx >= 0) fView.LayerNotify(idx, ielMouseOver);
    }
  }
  fDrag.LastX = X;
  fDrag.LastY = Y;
}

// ---------------------------------------------------------------- release

void TIEViewInteraction::LayersMouseUp(TMouseButton Button, TShiftState /*Shift*/, int32_t X, int32_t Y) {
  if (fView.LayersCount() == 0) return;
  if (!fInteractionHint.empty()) ShowInteractionHint({}, X, Y);
  if ((fView.fOnLayerNotify || fView.fOnLayerNotifyEx) && Button != mbMiddle) {
    const int32_t idx = FindLayerAt(X, Y, fSelectionOptions & SO(iesoSelectTranspLayers), true);
    if (idx >= 0) fView.LayerNotify(idx, Button == mbLeft ? ielLeftClicked : ielRightClicked);
  }
  if (fDrag.MovingLayer >= 0) {
    const int32_t m = fDrag.MovingLayer;
    fDrag.MovingLayer = -1;
    if (fView.fHost) {
      fView.fHost->HostSetMouseCapture(false);
      fView.fHost->HostSetCursor(crDefault);
    }
    if (fDrag.Moved) fView.LayerNotify(m, ielMoved);
    fDrag.Moved = false;
    fView.Update();
  }
  if (fDrag.Resizing != ieNone) {
    fDrag.Resizing = ieNone;
    if (fView.fHost) fView.fHost->HostSetMouseCapture(false);
    if (X != fDrag.DownX || Y != fDrag.DownY) fView.LayerNotify(fView.fLayersCurrent, ielResized);
    fView.Update();
  }
}

// ---------------------------------------------------------------- double click and text editing

void TIEViewInteraction::MouseDblClick(TShiftState Shift, int32_t X, int32_t Y) {
  const int32_t idx = FindLayerAt(X, Y, fSelectionOptions & SO(iesoSelectTranspLayers), false);
  if (idx >= 0) {
    TIELayer* l = fView.Layers(idx);
    if (l->SupportsFeature(ielfTextEditing) && !fView.HasLayerOption(loDisableTextEditOnDblClick)) {
      fView.LayersActivateTextEditor(idx);
    } else if (fView.HasLayerOption(loPropsOnDblClick) && fView.fOnLayerProperties) {
      fView.fOnLayerProperties(&fView, idx);
    }
    fView.LayerNotify(idx, ielDblClicked);
  }
  if (fMouseInteractGeneral & MI(miDblClickZoom)) {
    if (Shift & (ssShift | ssCtrl)) fView.ZoomOut(false, X, Y);
    else fView.ZoomIn(false, X, Y);
  }
}

}  // namespace zz
