/*
 * Keeps an ordered list of layers with an image layer at the bottom, and tracks which one is
 * current, which are selected and which bitmap counts as the active one. The raw pointer fIEBitmap
 * aliases a bitmap owned by a layer, so code that changes the list or the current index must
 * refresh it, mostly through SetCurrentLayerEx. Inserting and removing follow one pattern: record
 * undo, edit the list, correct fLayersCurrent, then reselect. Setting fLayersCurrent to -1 before
 * reselecting forces the alias and the listeners to be updated. Layers reach the stack through the
 * Owner methods, and outside code listens through optional callbacks.
 */
#include "document/layer_stack.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/layer_defaults.h"
#include "document/messages.h"

namespace zz {

namespace {

// Picks the undo caption for a new layer. An unknown kind gets the image caption here, because
// LayersInsertEx asks for the caption before it checks the kind.
int NewLayerCaptionMsg(TIELayerKind kind) {
  switch (kind) {
    case ielkImage: return IEMSG_NEW_IMAGE_LAYER;
    case ielkShape: return IEMSG_NEW_SHAPE_LAYER;
    case ielkLine: return IEMSG_NEW_LINE_LAYER;
    case ielkPolyline: return IEMSG_NEW_POLYLINE_LAYER;
    case ielkText: return IEMSG_NEW_TEXT_LAYER;
    case ielkAngle: return IEMSG_NEW_ANGLE_LAYER;
  }
  return IEMSG_NEW_IMAGE_LAYER;
}

// Compares byte by byte after folding case with the C locale functions, so multi-byte characters
// are not folded. The cast to unsigned char is needed because tolower is undefined for negative
// char values.
bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

TIELayerStack::TIELayerStack(TIELayerFactory& Factory) : fFactory(Factory), fBackground(clBtnFace) {
  auto bmp = std::make_unique<TIEBitmap>();
  bmp->Allocate(1, 1, ie24RGB, -1, 255);
  // The pointer is taken before the move, since bmp is empty once the factory has received it.
  fIEBitmap = bmp.get();
  auto layer0 = fFactory.CreateImageLayer(this, std::move(bmp));
  layer0->SetVisibleBox(false);
  layer0->SetLocked(true);
  layer0->SetModified(false);
  fLayers.push_back(std::move(layer0));
  fLayersCurrent = 0;
}

TIELayerStack::~TIELayerStack() {
  // Layers go first (layer 0 frees the bitmap), then the alias is forgotten.
  while (!fLayers.empty()) fLayers.pop_back();
  fIEBitmap = nullptr;
}

// CurrentLayer() goes through this check too, so it throws while fLayersCurrent is -1 instead of
// reading outside the list.
TIELayer* TIELayerStack::Layers(int32_t idx) const {
  if (idx < 0 || idx >= LayersCount()) throw EIEException(FormatIndexOutOfBounds(idx));
  return fLayers[static_cast<size_t>(idx)].get();
}

bool TIELayerStack::LayerEditingMode() const {
  const int32_t n = LayersCount();
  // Tested before the flag, so a measuring interaction over exactly two layers wins even when the
  // view asks for editing mode.
  if (n == 2 && MeasuringInteraction()) return false;
  if (LayerEditingFlag() || n > 1) return true;
  if (n == 0) return false;
  const TIELayer* l0 = fLayers[0].get();
  return l0->PosXD() != 0 || l0->PosYD() != 0 || l0->Rotate() != 0 ||
         l0->Width() != l0->OriginalWidth() || l0->Height() != l0->OriginalHeight();
}

int32_t TIELayerStack::OwnerIndexOf(const TIELayer* layer) const {
  for (size_t i = 0; i < fLayers.size(); ++i)
    if (fLayers[i].get() == layer) return static_cast<int32_t>(i);
  return -1;
}

// Reports change code 0 straight to the bitmap listeners rather than through ImageChange, so a
// mere selection change does not mark the document modified.
void TIELayerStack::OwnerSelectionChanged() {
  if (fOnBitmapChange) fOnBitmapChange(this, 0);
  Repaint();
  if (fOnLayerSelectionChange) fOnLayerSelectionChange(this);
}

bool TIELayerStack::OwnerOpenPictureDialog(std::string& FileName) {
  return fOpenPictureDialog && fOpenPictureDialog(FileName);
}

bool TIELayerStack::OwnerLoadPicture(const std::string& FileName, TIEBitmap& Into) {
  // The user chose a picture for the current layer: record its image first
  // when changes by the user are recorded automatically.
  if (fAutoUndo && HasLayerOption(loAutoUndoChangesByUser)) SaveUndo("Select Image", ieuImage);
  return fLoadPicture && fLoadPicture(FileName, Into);
}

// Zoom is a percentage: at 50 %, x = 7 gives 3.5 and is cut to 3. The inverse below keeps the
// fraction and divides by the zoom, so going back yields 6, not 7, and the zoom must not be 0.
int32_t TIELayerStack::XBmp2Scr(double x) const { return Trunc(x * ZoomX() / 100.0); }
int32_t TIELayerStack::YBmp2Scr(double y) const { return Trunc(y * ZoomY() / 100.0); }
double TIELayerStack::XScr2Bmp(int32_t x) const { return x * 100.0 / ZoomX(); }
double TIELayerStack::YScr2Bmp(int32_t y) const { return y * 100.0 / ZoomY(); }

// Leaves the selection flags of other layers alone and repaints only if something changed. An
// index outside the list does not move the current layer.
void TIELayerStack::SetLayersCurrent(int32_t idx) { SetCurrentLayerEx(idx, false, false, true); }

void TIELayerStack::SyncCurrentBitmap() {
  // Loading writes into the existing bitmap object, so the current image
  // layer's bitmap and fIEBitmap never diverge; refresh the alias only.
  if (fLayersCurrent >= 0 && fLayersCurrent < LayersCount()) {
    TIELayer* cur = fLayers[static_cast<size_t>(fLayersCurrent)].get();
    // With a vector layer current the alias stays as it is; SetCurrentLayerEx has already pointed
    // it at layer 0's bitmap.
    if (cur->Kind() == ielkImage) fIEBitmap = cur->GetBitmap();
  }
}

void TIELayerStack::SaveUndo(const std::string& caption, TIEUndoSource source) {
  if (fSaveUndoHook) fSaveUndoHook(caption, source);
}

void TIELayerStack::ImageChange(int32_t Source) {
  // Set before the listeners run, so they already see Modified() as true.
  fModified = true;
  if (fOnImageChange) fOnImageChange(this);
  if (fOnImageChangeEx) fOnImageChangeEx(this, Source);
  if (fOnBitmapChange) fOnBitmapChange(this, Source);
}

// Layer is normally an index, but LayersRemoveEx passes on its -2 (all selected layers) with
// ielBeforeRemove, so listeners must not use it unchecked.
void TIELayerStack::DoLayerNotify(int32_t Layer, TIELayerEvent Event) {
  const bool exOnly = Event == ielBeginResizing || Event == ielBeginRotating ||
                      Event == ielBeginMoving || Event == ielBeginCreating ||
                      Event == ielBeforeRemove || Event == ielRemoved;
  if (!exOnly && fOnLayerNotify) fOnLayerNotify(this, Layer, Event);
  if (fOnLayerNotifyEx) fOnLayerNotifyEx(this, Layer, Event);
}

// The list is created on first request; until then ApplyLayerDefaults has nothing to apply.
std::vector<std::string>& TIELayerStack::LayerDefaults() {
  if (!fLayerDefaults) fLayerDefaults = std::make_unique<std::vector<std::string>>();
  return *fLayerDefaults;
}

void TIELayerStack::ApplyLayerDefaults(TIELayer& layer) {
  if (!fLayerDefaults) return;
  for (const std::string& line : *fLayerDefaults) ApplyLayerProperty(layer, line);
}

// ---------------------------------------------------------------- adding

int32_t TIELayerStack::LayersAdd(TIELayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width,
                                 int32_t Height) {
  CancelInteractions();
  // The count before the insert is the index the new top layer gets: with 3 layers present, 3 is
  // returned.
  const int32_t Position = LayersCount();
  LayersInsert(Position, Kind, PosX, PosY, Width, Height);
  return Position;
}

void TIELayerStack::LayersInsert(int32_t Position, TIELayerKind Kind, int32_t PosX, int32_t PosY,
                                 int32_t Width, int32_t Height) {
  LayersInsertEx(Position, Kind, PosX, PosY, Width, Height, nullptr, false,
                 fAutoUndo && HasLayerOption(loAutoUndoChangesByCode), true, true);
  // The insert above was asked to select the new layer, which is why its kind is read from the
  // current layer.
  if (fOnNewLayer) fOnNewLayer(this, Position, CurrentLayer()->Kind());
  ImageChange(3);
}

int32_t TIELayerStack::LayersInsertEx(int32_t Position, TIELayerKind Kind, int32_t PosX,
                                      int32_t PosY, int32_t Width, int32_t Height,
                                      std::unique_ptr<TIEBitmap> SrcBitmap, bool DoCopyBitmap,
                                      bool DoSaveUndo, bool AssignDefaults, bool SelLayer) {
  SyncCurrentBitmap();
  // Recorded before the list is touched, so the undo step holds the state without the new layer.
  if (DoSaveUndo) SaveUndo(IEMsg(NewLayerCaptionMsg(Kind)), ieuObjectsAndLayers);

  const int32_t count = LayersCount();
  Position = std::clamp(Position, 0, count);
  int32_t Index = Position;
  // A mask belongs to the layer directly below it. Inserting at the mask's position would split
  // the pair, so the new layer goes beneath both: in background, A, mask of A, Position 2 becomes
  // Index 1.
  if (Position < count && fLayers[static_cast<size_t>(Position)]->IsMask()) Index = Position - 1;
  // Index 0 is reserved for image layers, because the alias falls back to layer 0's bitmap
  // whenever a vector layer is current.
  if (Index <= 0 && Kind != ielkImage) Index = 1;
  Index = std::clamp(Index, 0, count);

  std::unique_ptr<TIELayer> layer;
  if (Kind == ielkImage) {
    if (SrcBitmap) {
      std::unique_ptr<TIEBitmap> bmp;
      if (DoCopyBitmap) {
        bmp = std::make_unique<TIEBitmap>();
        bmp->Assign(*SrcBitmap);
      } else {
        bmp = std::move(SrcBitmap);
      }
      const int32_t bw = bmp->Width(), bh = bmp->Height();
      // A single given side derives the other from the bitmap's proportions: a 200 x 100 bitmap
      // with Width 50 gets Height 25. The cast makes the product a double, which avoids integer
      // overflow and early truncation.
      if (Width > 0 && Height <= 0 && bw > 0) Height = IERound(static_cast<double>(Width) * bh / bw);
      else if (Height > 0 && Width <= 0 && bh > 0) Width = IERound(static_cast<double>(Height) * bw / bh);
      layer = fFactory.CreateImageLayer(this, std::move(bmp));
      // A supplied bitmap goes exactly to the clamped Position, without the mask adjustment made
      // above.
      Index = Position;
    } else {
      auto bmp = std::make_unique<TIEBitmap>();
      // The pixel size comes from the arguments only when both are given, else from the current
      // image, else from the current vector layer's size. A single given side is still applied to
      // the layer after the insert.
      if (Width > 0 && Height > 0) {
        bmp->Allocate(Width, Height, ie24RGB, -1, 255);
      } else if (fIEBitmapValid && fIEBitmap) {
        bmp->Allocate(fIEBitmap->Width(), fIEBitmap->Height(), fIEBitmap->PixelFormat(), -1, 255);
        bmp->SetLocation(fIEBitmap->Location() == ieTBitmap ? ieMemory : fIEBitmap->Location());
      } else {
        bmp->Allocate(CurrentLayer()->Width(), CurrentLayer()->Height(), ie24RGB, -1, 255);
      }
      bmp->Fill(fBackground);
      bmp->RemoveAlphaChannel();
      layer = fFactory.CreateImageLayer(this, std::move(bmp));
    }
  } else if (Kind <= ielkAngle) {
    layer = fFactory.CreateLayer(Kind, this);
  } else {
    // Raised before the insert, so the layer list is unchanged when the kind is invalid.
    throw EIEException(std::string(msg::kInvalidLayerType) + std::to_string(static_cast<int>(Kind)));
  }

  // The raw pointer stays usable after the move, since the list then owns the same object.
  TIELayer* l = layer.get();
  fLayers.insert(fLayers.begin() + Index, std::move(layer));
  // Keep the current index on the same layer object.
  if (fLayersCurrent >= Index && LayersCount() > 1) ++fLayersCurrent;

  if (Width > 0) l->SetWidth(Width);
  if (Height > 0) l->SetHeight(Height);

  // A -1 in either coordinate selects automatic placement, so PosX = -1 with PosY = 10 ignores the
  // 10.
  if (PosX != -1 && PosY != -1) {
    l->SetPosX(PosX);
    l->SetPosY(PosY);
  } else {
    // The client size is converted to document units: 1024 pixels at 200 % zoom show 512.
    const double VW = ClientWidth() / (ZoomX() / 100.0);
    const double VH = ClientHeight() / (ZoomY() / 100.0);
    // 90 is the first step of 40 plus the margin of 50 tested below, so a layer that passes still
    // fits after the cascade wraps to 40. A larger layer keeps the position it has.
    if (l->Width() + 90 < VW && l->Height() + 90 < VH) {
      // New layers cascade in steps of 40. For a 300 x 200 layer in a 1024 x 768 client at 100 %,
      // the offsets run 40, 80 and so on to 480; 520 + 200 + 50 exceeds 768, so the next is 40
      // again.
      fNextLayerPosition += 40;
      if (l->Width() + fNextLayerPosition + 50 > VW || l->Height() + fNextLayerPosition + 50 > VH)
        fNextLayerPosition = 40;
      l->SetPosX(fNextLayerPosition);
      l->SetPosY(fNextLayerPosition);
    }
  }

  // Applied after size and position, so a default for the same property replaces the argument.
  if (AssignDefaults) ApplyLayerDefaults(*l);

  const int32_t target = SelLayer ? Index : std::clamp(fLayersCurrent, 0, LayersCount() - 1);
  // Reselecting an index equal to the current one would be skipped; -1 makes it count as a change,
  // which refreshes the alias and informs the listeners.
  fLayersCurrent = -1;
  SetCurrentLayerEx(target, false, true, true);
  return Index;
}

// The bare insert: no undo step, event, mask adjustment or reselection, all of which are left to
// the caller. Layer must not be null, and its owner is reset because it may come from another
// stack.
int32_t TIELayerStack::LayersInsertLayer(int32_t Position, std::unique_ptr<TIELayer> Layer) {
  SyncCurrentBitmap();
  Position = std::clamp(Position, 0, LayersCount());
  Layer->SetOwner(this);
  fLayers.insert(fLayers.begin() + Position, std::move(Layer));
  // Keeps the same layer current: with index 2 current, an insert at 1 makes it 3.
  if (fLayersCurrent >= Position && LayersCount() > 1) ++fLayersCurrent;
  return Position;
}

// ---------------------------------------------------------------- current layer

bool TIELayerStack::SetCurrentLayerEx(int32_t idx, bool UserAction, bool DeselectOthers,
                                      bool Repaint_) {
  // Becomes true when a selection flag or the current layer changes; it gates the repaint and the
  // selection event, and is the return value.
  bool changed = false;
  const bool multi = HasLayerOption(loAllowMultiSelect);
  if (DeselectOthers && multi) {
    for (int32_t i = 0; i < LayersCount(); ++i) {
      TIELayer* l = fLayers[static_cast<size_t>(i)].get();
      if (i != idx && l->OwnSelectedFlag()) {
        l->SetOwnSelectedFlag(false);
        changed = true;
        if (UserAction) DoLayerNotify(i, ielDeselected);
      }
    }
  }
  // An invalid or unchanged index skips only this block; the selection step below still runs for
  // the current layer.
  if (idx >= 0 && idx < LayersCount() && idx != fLayersCurrent) {
    if (fLayersCurrent >= 0 && fLayersCurrent < LayersCount()) SyncCurrentBitmap();
    fLayersCurrent = idx;
    // Steps down to the nearest selectable layer: if 2 and 3 are not selectable, asking for 3
    // gives 1. Layer 0 ends the search even when it is not selectable itself.
    while (fLayersCurrent > 0 && !fLayers[static_cast<size_t>(fLayersCurrent)]->Selectable() &&
           fLayersSelectConstrains)
      --fLayersCurrent;
    TIELayer* cur = fLayers[static_cast<size_t>(fLayersCurrent)].get();
    fIEBitmapValid = cur->Kind() == ielkImage;
    // A vector layer has no bitmap to edit, so the alias falls back to the background and
    // fIEBitmapValid tells callers that it is not the current layer's.
    fIEBitmap = fIEBitmapValid ? cur->GetBitmap() : fLayers[0]->GetBitmap();
    if (fOnBitmapChange) fOnBitmapChange(this, 0);
    changed = true;
  }
  if (multi && fLayersCurrent >= 0 && fLayersCurrent < LayersCount()) {
    TIELayer* cur = fLayers[static_cast<size_t>(fLayersCurrent)].get();
    if (cur->Selectable() && !cur->OwnSelectedFlag()) {
      cur->SetOwnSelectedFlag(true);
      // Group 0 means ungrouped; otherwise selecting one member selects the whole group.
      if (cur->GroupIndex() != 0)
        for (auto& l : fLayers)
          if (l->GroupIndex() == cur->GroupIndex()) l->SetOwnSelectedFlag(true);
      if (HasLayerOption(loAutoSelectMask) && fLayersCurrent + 1 < LayersCount() &&
          fLayers[static_cast<size_t>(fLayersCurrent + 1)]->IsMask())
        fLayers[static_cast<size_t>(fLayersCurrent + 1)]->SetOwnSelectedFlag(true);
      changed = true;
    }
  }
  if (changed && Repaint_) Repaint();
  if (changed && fLayersCurrent >= 0 && fOnLayerSelectionChange) fOnLayerSelectionChange(this);
  return changed;
}

// Prefers the current layer, then the lowest selected one, and returns the current layer when
// nothing is selected, so the result is not null.
TIELayer* TIELayerStack::FirstSelectedLayer() const {
  TIELayer* cur = CurrentLayer();
  if (cur->Selected()) return cur;
  for (const auto& l : fLayers)
    if (l->Selected()) return l.get();
  return cur;
}

void TIELayerStack::SetLayerOptions(TIELayerOptions v) {
  // This bit is dropped, so LayerOptions() can return less than was passed in.
  v &= ~LO(loKeyboardShortcuts);
  const TIELayerOptions old = fLayerOptions;
  fLayerOptions = v;
  const bool multiChanged = ((old ^ v) & LO(loAllowMultiSelect)) != 0;
  // Own selection flags have meaning only with multi-select, so they are cleared when it is
  // switched off.
  if (multiChanged && !(v & LO(loAllowMultiSelect))) {
    for (auto& l : fLayers) l->SetOwnSelectedFlag(false);
  } else if (((old ^ v) & LO(loDynamicCanvas)) != 0) {
    Repaint();
  }
}

// ---------------------------------------------------------------- removing

void TIELayerStack::DestroyLayer(int32_t idx) {
  // Only erases. The caller passes a valid index and must then correct fLayersCurrent and the
  // bitmap alias, which may refer to the destroyed layer.
  fLayers.erase(fLayers.begin() + idx);
}

void TIELayerStack::LayersRemove(int32_t LyrIndex, bool SwapBackgroundProps) {
  LayersRemoveEx(LyrIndex, HasLayerOption(loAutoUndoChangesByCode), false, SwapBackgroundProps, true);
}

void TIELayerStack::LayersRemoveEx(int32_t LyrIndex, bool SaveUndo_, bool CallLayerNotify,
                                   bool SwapBackgroundProps, bool UpdateSelection) {
  if (LyrIndex == -3) {
    LayersClear(true);
    return;
  }
  if ((LyrIndex < 0 || LyrIndex >= LayersCount()) && LyrIndex != -2) return;
  if (CallLayerNotify) DoLayerNotify(LyrIndex, ielBeforeRemove);
  if (SaveUndo_ && fAutoUndo) SaveUndo(IEMsg(IEMSG_REMOVE_LAYER), ieuObjectsAndLayers);
  // Without multi-select there is no set of selected layers, so -2 comes down to the current one.
  if (LyrIndex == -2 && !HasLayerOption(loAllowMultiSelect)) LyrIndex = fLayersCurrent;
  if (LyrIndex >= 0 && LyrIndex == fTextEditingLayer) CancelTextEditor();

  const int32_t Previous = fLayersCurrent;
  SyncCurrentBitmap();

  int32_t removedIndex = -1;
  // Runs from the top down so that erasing a layer does not shift the indexes still to be visited.
  for (int32_t b = LayersCount() - 1; b >= 0; --b) {
    if (b >= LayersCount()) continue;
    TIELayer* l = fLayers[static_cast<size_t>(b)].get();
    // loProtectBackground shields layer 0 only from the removal of selected layers; an explicit
    // index 0 is still handled.
    const bool target =
        (LyrIndex >= 0 && b == LyrIndex) ||
        (LyrIndex == -2 && l->Selected() && (b != 0 || !HasLayerOption(loProtectBackground)));
    if (!target) continue;
    // The mask directly above goes with its layer, else it would end up on the layer below. It is
    // erased first, so fLayers[1] in the next test is the real successor of layer 0.
    if (b + 1 < LayersCount() && fLayers[static_cast<size_t>(b + 1)]->IsMask()) {
      DestroyLayer(b + 1);
      if (fLayersCurrent > b + 1) --fLayersCurrent;
      else if (fLayersCurrent == b + 1) fLayersCurrent = -1;
    }
    // The bottom layer must remain an image, so layer 0 is emptied rather than erased when no
    // image layer could take its place.
    if (b == 0 && (LayersCount() == 1 || fLayers[1]->Kind() != ielkImage)) {
      fLayers[0]->Clear();  // keeps its bitmap object, so the alias stays valid
    } else {
      if (SwapBackgroundProps && b == 0 && LayersCount() > 1) {
        fLayers[1]->SetLocked(fLayers[0]->Locked());
        fLayers[1]->SetSelectable(fLayers[0]->Selectable());
      }
      DestroyLayer(b);
      removedIndex = b;
      // -1 marks that the current layer itself is gone; a current layer above the gap moves down
      // by one, for example from 3 to 2 when 1 is removed.
      if (fLayersCurrent == b || fLayersCurrent >= LayersCount()) fLayersCurrent = -1;
      else if (fLayersCurrent > b) --fLayersCurrent;
      if (SaveUndo_ && fAutoUndo && fClearUndoOfLayerHook) fClearUndoOfLayerHook(b);
    }
    if (LyrIndex != -2) break;
  }

  if (fLayersCurrent == -1) {
    // The bitmap alias must not point into a destroyed layer.
    fIEBitmapValid = false;
    fIEBitmap = fLayers[0]->GetBitmap();
  }
  if (UpdateSelection) {
    if (fLayersCurrent == -1) {
      // Selects whatever now has the old index, or the new top layer: if 3 was current and removed
      // out of four, min(3, 2) gives 2.
      SetLayersCurrent(std::min(std::max(Previous, 0), LayersCount() - 1));
    } else if (fLayersCurrent == 0) {
      Repaint();
    }
    // The two reports are alternatives. After removing several layers, removedIndex is the lowest
    // of them, because the loop ends at the bottom.
    if (CallLayerNotify && removedIndex >= 0) DoLayerNotify(removedIndex, ielRemoved);
    else ImageChange(3);
  } else if (fLayersCurrent == -1) {
    fLayersCurrent = 0;  // never leave an invalid index behind
    SetCurrentLayerEx(std::min(std::max(Previous, 0), LayersCount() - 1), false, false, false);
  }
}

void TIELayerStack::LayersClear(bool ClearLayer0) {
  CancelTextEditor();
  while (LayersCount() > 1) DestroyLayer(LayersCount() - 1);
  // Forces the reselection even if 0 was current, so fIEBitmap is layer 0's bitmap before it is
  // filled below.
  fLayersCurrent = -1;
  SetLayersCurrent(0);
  if (ClearLayer0) {
    TIELayer* l0 = fLayers[0].get();
    l0->SetDefaults();
    // SetDefaults resets the layer's properties, so the background's hidden box and lock are set
    // again as in the constructor.
    l0->SetVisibleBox(false);
    l0->SetLocked(true);
    fIEBitmap->Fill(fBackground);
    fIEBitmap->RemoveAlphaChannel();
    Repaint();
    ImageChange(2);
  }
}

void TIELayerStack::LayersReplaceDocument(const TIELayer& Background,
                                          std::vector<std::unique_ptr<TIELayer>> Above) {
  LayersClear(false);
  TIELayer* l0 = fLayers[0].get();
  // Kept aside because Assign copies the properties of Background over them.
  const bool locked = l0->Locked(), box = l0->VisibleBox();
  l0->Assign(Background);
  l0->SetLocked(locked);
  l0->SetVisibleBox(box);
  // Appending keeps the order: the first entry of Above ends up at index 1.
  for (auto& l : Above) LayersInsertLayer(LayersCount(), std::move(l));
  SetLayersCurrent(0);
  // Cleared last, since the steps before it may mark layers or the stack as modified.
  for (auto& l : fLayers) l->SetModified(false);
  SetModified(false);
  Repaint();
}

std::vector<std::unique_ptr<TIELayer>> TIELayerStack::LayersDetachAbove() {
  CancelTextEditor();
  // The background becomes current before the others leave, so neither the index nor the alias
  // refers to a layer that is handed out.
  SetLayersCurrent(0);
  std::vector<std::unique_ptr<TIELayer>> above;
  for (size_t i = 1; i < fLayers.size(); ++i) above.push_back(std::move(fLayers[i]));
  // Drops the null pointers left by the moves. The detached layers still name this stack as owner
  // until LayersInsertLayer gives them another.
  fLayers.resize(1);
  return above;
}

void TIELayerStack::ClearAll() {
  LayersClear(true);
  // LayersClear has made layer 0 current, so this shrinks the background's own bitmap. Listeners
  // get change code 2 twice, once from there and once below.
  fIEBitmap->Allocate(1, 1, ie24RGB, -1, 255);
  fIEBitmap->Fill(fBackground);
  fIEBitmap->RemoveAlphaChannel();
  fLayers[0]->Update(false);
  fHasContent = false;
  Repaint();
  ImageChange(2);
}

// ---------------------------------------------------------------- queries

int32_t TIELayerStack::LayersNameToIndex(const std::string& Name, bool MatchCase) const {
  // Searches from the bottom, so the lowest of several layers with the same name is found.
  for (int32_t i = 0; i < LayersCount(); ++i) {
    const std::string& n = fLayers[static_cast<size_t>(i)]->Name();
    if (MatchCase ? n == Name : EqualsNoCase(n, Name)) return i;
  }
  return -1;
}

void TIELayerStack::LayersArrange(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps) {
  LayersArrangeEx(CurIndex, NewIndex, SwapBackgroundProps, false);
}

void TIELayerStack::LayersArrangeEx(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps,
                                    bool CallLayerNotify) {
  const int32_t n = LayersCount();
  if (CurIndex < 0 || CurIndex >= n) return;
  NewIndex = std::clamp(NewIndex, 0, n - 1);
  // Returning before the undo step keeps a move that changes nothing out of the undo history.
  if (CurIndex == NewIndex) return;
  if (HasLayerOption(loAutoUndoChangesByCode) && fAutoUndo)
    SaveUndo(IEMsg(IEMSG_ARRANGE_LAYERS), ieuObjectsAndLayers);
  if (SwapBackgroundProps && (CurIndex == 0 || NewIndex == 0)) {
    // The layer that leaves index 0 and the one that takes it swap flags.
    TIELayer* oldBg = fLayers[0].get();
    // Done while the old order still holds: if layer 0 moves up, layer 1 takes its place, else the
    // moved layer does. Layer 1 exists, because two different valid indexes need at least two
    // layers.
    TIELayer* newBg = CurIndex == 0 ? fLayers[1].get() : fLayers[static_cast<size_t>(CurIndex)].get();
    const bool lk = oldBg->Locked(), sel = oldBg->Selectable();
    oldBg->SetLocked(newBg->Locked());
    oldBg->SetSelectable(newBg->Selectable());
    newBg->SetLocked(lk);
    newBg->SetSelectable(sel);
  }
  // Remembered by pointer, since the move can shift the current layer's index in either direction.
  TIELayer* current = (fLayersCurrent >= 0 && fLayersCurrent < n) ? fLayers[static_cast<size_t>(fLayersCurrent)].get() : nullptr;
  auto moving = std::move(fLayers[static_cast<size_t>(CurIndex)]);
  fLayers.erase(fLayers.begin() + CurIndex);
  // NewIndex is the final position, counted after the erase: moving 1 to 3 in background, A, B, C
  // gives background, B, C, A.
  fLayers.insert(fLayers.begin() + NewIndex, std::move(moving));
  if (current) fLayersCurrent = OwnerIndexOf(current);
  fPendingLayersChange = true;
  if (CallLayerNotify) DoLayerNotify(NewIndex, ielArranged);
}

}  // namespace zz
