/*
 * Records snapshots of an image, a selection, layer records or a whole stack in two lists, and
 * steps back and forth between them. Saving first takes the snapshot, then makes room under the
 * entry limit, adds the entry and trims to the byte budget. Undo and redo share one routine in
 * which one list gives and the other receives: the state being left is recorded before the
 * target's snapshot is restored. The lists keep the newest entry last while callers count from the
 * newest, so positions are converted on the way in. During a step the budget is held back, so that
 * no entry still needed disappears.
 */
#include "undo/proc.h"

#include <algorithm>

#include "document/global_settings.h"

namespace zz {

// The hooks capture this and the destructor resets them through fOwner, so the stack must outlive
// the processor.
TZuzirIzProc::TZuzirIzProc(TIELayerStack& Owner) : fOwner(&Owner), fAutoUndo(true) {
  fOwner->SetAutoUndo(true);
  fOwner->fSaveUndoHook = [this](const std::string& Caption, TIEUndoSource Source) {
    SaveUndo(Caption, Source, true);
  };
  fOwner->fClearUndoOfLayerHook = [this](int32_t LayerIndex) { ClearUndoOfLayer(LayerIndex); };
}

TZuzirIzProc::TZuzirIzProc(TIEBitmap* Bitmap) : fBitmap(Bitmap) {}

TZuzirIzProc::~TZuzirIzProc() {
  ClearAllUndo();
  ClearAllRedo();
  if (fOwner) {
    fOwner->fSaveUndoHook = nullptr;
    fOwner->fClearUndoOfLayerHook = nullptr;
  }
}

TIEBitmap* TZuzirIzProc::IEBitmap() const { return fOwner ? fOwner->IEBitmap() : fBitmap; }

void TZuzirIzProc::SetAutoUndo(bool v) {
  fAutoUndo = v;
  if (fOwner) fOwner->SetAutoUndo(v);
}

// ---------------------------------------------------------------- recording

std::unique_ptr<TIEUndoSnapshot> TZuzirIzProc::Snapshot(TIEUndoSource Source, const TIEBitmap* UndoBmp) {
  // A location other than ieFile counts as memory.
  const TIELocation where = fUndoLocation == ieFile ? ieFile : ieMemory;
  switch (Source) {
    case ieuImage: {
      const TIEBitmap* img = UndoBmp ? UndoBmp : IEBitmap();
      // An image only one pixel wide or high gives no snapshot, so no entry is added and the redo
      // list stays.
      if (!img || img->Width() <= 1 || img->Height() <= 1) return nullptr;
      return TIEUndoSnapshot::FromImage(fBlocks, *img, where);
    }
    case ieuSelection: {
      if (!fOwner) return nullptr;
      TIEStream s;
      if (fSaveSelection) fSaveSelection(s);
      // Selections are kept in memory whatever fUndoLocation says.
      return TIEUndoSnapshot::FromStream(fBlocks, s, ieMemory);
    }
    case ieuLayer:
    case ieuFullLayer: {
      if (!fOwner) return nullptr;
      const int32_t cur = fOwner->LayersCurrent();
      const bool full = Source == ieuFullLayer;
      // Only ieuFullLayer takes pixels along, those of the current layer and only if its index is
      // valid. ieuLayer passes null and its records stay in memory.
      TIELayer* withPixels = full && cur >= 0 && cur < fOwner->LayersCount() ? fOwner->Layers(cur) : nullptr;
      return TIEUndoSnapshot::FromLayerRecords(fBlocks, *fOwner, withPixels, full ? where : ieMemory);
    }
    case ieuObjectsAndLayers:
      if (!fOwner) return nullptr;
      return TIEUndoSnapshot::FromStack(fBlocks, *fOwner, where);
    case ieuObject:  // reserved for a vector-object view
    case ieuUnknown:
      return nullptr;
  }
  return nullptr;
}

// Snapshots can share blocks, so dropping one may free little or nothing; the total is therefore
// asked for again in each round. A budget of 0 means no limit.
void TZuzirIzProc::KeepWithinBudget() {
  const uint64_t budget = IEGlobalSettings().UndoBudget;
  if (budget == 0) return;
  while (fBlocks.StoredBytes() > budget) {
    // The oldest snapshot of either list goes, never the newest one.
    TIEUndoStore* oldestList = nullptr;
    int32_t oldest = -1, entries = 0;
    uint64_t serial = UINT64_MAX;
    for (TIEUndoStore* list : {&fUndoList, &fRedoList})
      for (int32_t i = 0; i < list->Count(); ++i)
        if (const TIEUndoSnapshot* o = list->UndoObjects(i)) {
          ++entries;
          if (o->Serial() < serial) {
            serial = o->Serial();
            oldestList = list;
            oldest = i;
          }
        }
    // Entries are counted over both lists together. The last remaining snapshot stays even if it
    // alone exceeds the budget, which also ends the loop.
    if (entries < 2) return;
    oldestList->ClearAt(oldest, true);
  }
}

bool TZuzirIzProc::Record(TIEUndoStore& List, const std::string& Caption, TIEUndoSource Source,
                          int32_t Operation, const TIEBitmap* UndoBmp) {
  if (fUndoLimit == 0) return false;
  // Taken before old entries are dropped: a failed snapshot leaves the list as it was, and blocks
  // shared with an entry about to go can still be found in the store.
  std::unique_ptr<TIEUndoSnapshot> obj = Snapshot(Source, UndoBmp);
  if (!obj) return false;
  while (List.Count() > 0 && List.Count() >= fUndoLimit) List.ClearAt(0, true);
  List.Add(std::move(obj), Source, Operation, fMViewIndex);
  const int32_t last = List.Count() - 1;
  if (!Caption.empty()) List.SetCaptions(last, Caption);
  // Restore uses this index to find the layer again, and ClearUndoOfLayer to find the entry.
  if (Source == ieuImage && fOwner) List.SetLayerIndexes(last, fOwner->LayersCurrent());
  // During an undo or redo the lists are mid-way: the budget waits for its end.
  if (!fInStep) KeepWithinBudget();
  return true;
}

bool TZuzirIzProc::SaveUndo(const std::string& Caption, TIEUndoSource Source, bool ClearRedo_,
                            int32_t Operation, const TIEBitmap* UndoBmp) {
  if (!Record(fUndoList, Caption, Source, Operation, UndoBmp)) return false;
  if (ClearRedo_) ClearAllRedo();
  if (fOnSaveUndo) fOnSaveUndo(this, Source);
  return true;
}

bool TZuzirIzProc::SaveUndo(TIEUndoSource Source, bool ClearRedo_) {
  return SaveUndo(std::string(), Source, ClearRedo_);
}

bool TZuzirIzProc::SaveUndoCaptioned(const std::string& Caption, TIEUndoSource Source) {
  return SaveUndo(Caption, Source, false);
}

// Operation 0 is only a placeholder during a step, which copies the real value from the entry
// being undone.
bool TZuzirIzProc::SaveRedo(TIEUndoSource Source) { return Record(fRedoList, std::string(), Source, 0, nullptr); }

bool TZuzirIzProc::SaveRedo(const std::string& Caption, TIEUndoSource Source) {
  return Record(fRedoList, Caption, Source, 0, nullptr);
}

bool TZuzirIzProc::SaveRedoCaptioned(const std::string& Caption, TIEUndoSource Source) {
  return SaveRedo(Caption, Source);
}

// ---------------------------------------------------------------- restoring

void TZuzirIzProc::Restore(TIEUndoSource Source, const TIEUndoSnapshot& Obj, int32_t LayerIndex) {
  switch (Source) {
    case ieuImage: {
      TIEBitmap* dst = IEBitmap();
      // The layer may have moved out of range since the recording: index 5 in a stack of 3 layers
      // becomes 2. A negative index means the current image.
      if (fOwner && LayerIndex >= 0)
        dst = fOwner->Layers(std::clamp(LayerIndex, 0, fOwner->LayersCount() - 1))->GetBitmap();
      if (!dst) return;
      Obj.CopyImageTo(*dst);
      dst->Changed();
      if (fOwner) fOwner->Repaint();
      break;
    }
    case ieuSelection:
      if (fOwner && fLoadSelection) {
        TIEStream s = Obj.OpenStream();
        fLoadSelection(s);
      }
      break;
    case ieuLayer:
    case ieuFullLayer:
      if (fOwner) {
        Obj.RestoreLayerRecords(*fOwner);
        fOwner->Repaint();
      }
      break;
    case ieuObjectsAndLayers:
      if (fOwner) {
        Obj.RestoreStack(*fOwner);
        fOwner->SetLayersCurrent(0);
      }
      break;
    case ieuObject:
    case ieuUnknown:
      break;
  }
}

// Example with 5 entries and Position 1: target is 3. The present state is recorded for entry 4,
// the snapshot of entry 4 moves over for entry 3, and the snapshot of entry 3 is restored. Entries
// 4 and 3 then leave the giving list. The receiving list ends with entry 3 as its newest, so
// stepping the other way meets them in the right order.
void TZuzirIzProc::Step(bool IsUndo, int32_t Position, bool AutoUndoRedo) {
  if (!IEBitmap()) return;
  TIEUndoStore& giving = IsUndo ? fUndoList : fRedoList;
  TIEUndoStore& receiving = IsUndo ? fRedoList : fUndoList;
  const int32_t n = giving.Count();
  if (n == 0 || Position < 0 || Position >= n) return;
  const int32_t target = n - 1 - Position;

  // Clears the flag even if recording throws before the second guard below exists.
  struct InStep {
    bool& flag;
    explicit InStep(bool& f) : flag(f) { flag = true; }
    ~InStep() { flag = false; }
  } inStep{fInStep};
  if (AutoUndoRedo) {
    // Runs from the newest entry down, so each snapshot taken from i + 1 belongs to an entry
    // already dealt with.
    for (int32_t i = n - 1; i >= target; --i) {
      const TIEUndoSource src = giving.UndoSources(i);
      bool added;
      if (i == n - 1) {
        // The redo list must not be emptied here: when redoing, it is the giving list.
        added = IsUndo ? SaveRedo(src) : SaveUndo(src, false);
      } else {
        // The state recorded just before the later change is the state just
        // after this one: its snapshot moves over.
        receiving.Add(giving.TakeObject(i + 1), src, 0, 0);
        added = true;
      }
      if (!added) continue;
      // The new entry stands for the same command as entry i, so it takes over its caption, layer,
      // operation and view index.
      const int32_t last = receiving.Count() - 1;
      receiving.SetCaptions(last, giving.Captions(i));
      receiving.SetLayerIndexes(last, giving.LayerIndexes(i));
      receiving.SetUndoOperations(last, giving.UndoOperations(i));
      receiving.SetMViewIndexes(last, giving.MViewIndexes(i));
    }
  }

  const TIEUndoSource src = giving.UndoSources(target);
  // Still owned by the giving list: the loop above took only snapshots of later entries, and the
  // budget cannot remove this one while fInStep is set.
  const TIEUndoSnapshot* obj = giving.UndoObjects(target);
  const int32_t layerIndex = giving.LayerIndexes(target);
  const int32_t viewIndex = giving.MViewIndexes(target);
  // Runs after restoring, also when that throws. The clearing has to wait until here because obj
  // points into the giving list; the budget follows once both lists are settled.
  struct Finally {
    TZuzirIzProc& p;
    TIEUndoStore& giving;
    int32_t n, target;
    bool autoUndoRedo;
    ~Finally() {
      if (autoUndoRedo)
        for (int32_t i = n - 1; i >= target; --i) giving.ClearAt(i, true);  // the others were moved
      p.fInStep = false;
      p.KeepWithinBudget();
      if (p.fOwner) p.fOwner->ImageChange(4);
    }
  } finally{*this, giving, n, target, AutoUndoRedo};

  bool handled = false;
  if (fOnUndoRedo)
    fOnUndoRedo(this, IsUndo, src, const_cast<TIEUndoSnapshot*>(obj), viewIndex, handled);
  // A handler that sets handled replaces only the restoring; the entries still change lists.
  if (!handled && obj) Restore(src, *obj, layerIndex);
}

void TZuzirIzProc::UndoAt(int32_t Position, bool AutoUndoRedo) { Step(true, Position, AutoUndoRedo); }
void TZuzirIzProc::RedoAt(int32_t Position, bool AutoUndoRedo) { Step(false, Position, AutoUndoRedo); }

// ---------------------------------------------------------------- clearing and queries

void TZuzirIzProc::ClearUndoAt(int32_t Position) {
  // Positions outside the list are ignored. With 5 entries, position 0 clears list index 4.
  if (Position >= 0 && Position < UndoCount()) fUndoList.ClearAt(UndoCount() - 1 - Position, true);
}

void TZuzirIzProc::ClearRedoAt(int32_t Position) {
  if (Position >= 0 && Position < RedoCount()) fRedoList.ClearAt(RedoCount() - 1 - Position, true);
}

// Walks each list from its end, so that a removal does not shift the entries still to be visited.
// Entries of other sources stay, whatever layer index they carry.
void TZuzirIzProc::ClearUndoOfLayer(int32_t LayerIdx) {
  for (TIEUndoStore* list : {&fUndoList, &fRedoList})
    for (int32_t i = list->Count() - 1; i >= 0; --i)
      if (list->UndoSources(i) == ieuImage && list->LayerIndexes(i) == LayerIdx) list->ClearAt(i, true);
}

void TZuzirIzProc::GetUndoInfo(int32_t index, TIEUndoSource& UndoSource, int32_t& UndoOperation,
                               std::string& UndoCaption, int32_t& UndoIndex) const {
  // Converts the position as the clearing methods do, but without their range check: with 3
  // entries, index 3 reaches the list as -1.
  fUndoList.GetInfo(UndoCount() - 1 - index, UndoSource, UndoOperation, UndoCaption, UndoIndex);
}

void TZuzirIzProc::GetUndoInfo(int32_t index, TIEUndoSource& UndoSource, int32_t& UndoOperation) const {
  std::string c;
  int32_t i = 0;
  GetUndoInfo(index, UndoSource, UndoOperation, c, i);
}

void TZuzirIzProc::GetRedoInfo(int32_t index, TIEUndoSource& UndoSource, int32_t& UndoOperation,
                               std::string& UndoCaption, int32_t& UndoIndex) const {
  fRedoList.GetInfo(RedoCount() - 1 - index, UndoSource, UndoOperation, UndoCaption, UndoIndex);
}

void TZuzirIzProc::GetRedoInfo(int32_t index, TIEUndoSource& UndoSource, int32_t& UndoOperation) const {
  std::string c;
  int32_t i = 0;
  GetRedoInfo(index, UndoSource, UndoOperation, c, i);
}

std::string TZuzirIzProc::UndoCaptions(int32_t index) const {
  return fUndoList.Captions(UndoCount() - 1 - index);
}

void TZuzirIzProc::SetUndoCaptions(int32_t index, const std::string& v) {
  // Changes the caption of the existing entry only; when the entry is undone with AutoUndoRedo,
  // Step carries the new text to the redo list.
  fUndoList.SetCaptions(UndoCount() - 1 - index, v);
}

std::string TZuzirIzProc::RedoCaptions(int32_t index) const {
  return fRedoList.Captions(RedoCount() - 1 - index);
}

}  // namespace zz
