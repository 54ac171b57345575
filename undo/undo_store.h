// One list of undo (or redo) entries: snapshot objects and their info records,
// index 0 the oldest. The list owns the snapshots; their bytes are blocks of
// the processor's store (undo/block_store.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/layer_types.h"
#include "undo/snapshot.h"

namespace zz {

struct TIEUndoStoreInfo {
  std::string Caption;
  TIEUndoSource Source = ieuUnknown;
  int32_t Operation = 0;
  int32_t MViewIndex = -1;
  int32_t LayerIndex = -1;
};

class TIEUndoStore {
 public:
  TIEUndoStore() = default;
  ~TIEUndoStore() { ClearAll(); }
  TIEUndoStore(const TIEUndoStore&) = delete;
  TIEUndoStore& operator=(const TIEUndoStore&) = delete;

  void ClearAll();
  // Without bFreeUndoImg the snapshot is handed to the caller (null when the
  // index is out of range or the snapshot was already taken).
  std::unique_ptr<TIEUndoSnapshot> ClearAt(int32_t idx, bool bFreeUndoImg);
  int32_t Count() const { return static_cast<int32_t>(fObjectList.size()); }
  void Add(std::unique_ptr<TIEUndoSnapshot> Obj, TIEUndoSource Source, int32_t Operation,
           int32_t MViewIndex);
  // UndoIndex is MViewIndex, or LayerIndex when MViewIndex is negative.
  void GetInfo(int32_t Idx, TIEUndoSource& UndoSource, int32_t& UndoOperation,
               std::string& UndoCaption, int32_t& UndoIndex) const;

  // Indexed accessors; out of range reads a neutral value and writes nothing.
  std::string Captions(int32_t idx) const;
  void SetCaptions(int32_t idx, const std::string& v);
  TIEUndoSnapshot* UndoObjects(int32_t idx) const;
  // Moves the snapshot out, leaving the entry without one.
  std::unique_ptr<TIEUndoSnapshot> TakeObject(int32_t idx);
  TIEUndoSource UndoSources(int32_t idx) const;
  int32_t UndoOperations(int32_t idx) const;
  void SetUndoOperations(int32_t idx, int32_t v);
  int32_t MViewIndexes(int32_t idx) const;
  void SetMViewIndexes(int32_t idx, int32_t v);
  int32_t LayerIndexes(int32_t idx) const;
  void SetLayerIndexes(int32_t idx, int32_t v);

 private:
  bool InRange(int32_t idx) const { return idx >= 0 && idx < Count(); }
  std::vector<std::unique_ptr<TIEUndoSnapshot>> fObjectList;
  std::vector<std::unique_ptr<TIEUndoStoreInfo>> fInfoList;
};

}  // namespace zz
