/*
 * Keeps undo entries in two parallel vectors, one of snapshots and one of info records, where the
 * same index means the same entry. Add and the clearing methods change both together, while
 * TakeObject empties only the snapshot slot. Index checks go through InRange, which counts the
 * snapshot vector, so the two must keep equal length.
 */
#include "undo/undo_store.h"

namespace zz {

void TIEUndoStore::ClearAll() {
  fObjectList.clear();
  fInfoList.clear();
}

// Later entries move down by one: after clearing index 0 of three, the former 1 and 2 are 0 and 1.
// With bFreeUndoImg the result is null.
std::unique_ptr<TIEUndoSnapshot> TIEUndoStore::ClearAt(int32_t idx, bool bFreeUndoImg) {
  if (!InRange(idx)) return nullptr;
  std::unique_ptr<TIEUndoSnapshot> obj = std::move(fObjectList[size_t(idx)]);
  fObjectList.erase(fObjectList.begin() + idx);
  fInfoList.erase(fInfoList.begin() + idx);
  if (bFreeUndoImg) obj.reset();
  return obj;
}

// Appends as the newest entry. Caption and LayerIndex keep their defaults until their setters are
// called.
void TIEUndoStore::Add(std::unique_ptr<TIEUndoSnapshot> Obj, TIEUndoSource Source, int32_t Operation,
                       int32_t MViewIndex) {
  auto info = std::make_unique<TIEUndoStoreInfo>();
  info->Source = Source;
  info->Operation = Operation;
  info->MViewIndex = MViewIndex;
  fObjectList.push_back(std::move(Obj));
  fInfoList.push_back(std::move(info));
}

void TIEUndoStore::GetInfo(int32_t Idx, TIEUndoSource& UndoSource, int32_t& UndoOperation,
                           std::string& UndoCaption, int32_t& UndoIndex) const {
  // Out of range, the output arguments keep whatever the caller had in them.
  if (!InRange(Idx)) return;
  const TIEUndoStoreInfo& i = *fInfoList[size_t(Idx)];
  UndoSource = i.Source;
  UndoOperation = i.Operation;
  UndoCaption = i.Caption;
  // MViewIndex 0 with LayerIndex 3 gives 0; MViewIndex -1 with LayerIndex 3 gives 3.
  UndoIndex = i.MViewIndex >= 0 ? i.MViewIndex : i.LayerIndex;
}

std::string TIEUndoStore::Captions(int32_t idx) const {
  return InRange(idx) ? fInfoList[size_t(idx)]->Caption : std::string();
}
void TIEUndoStore::SetCaptions(int32_t idx, const std::string& v) {
  if (InRange(idx)) fInfoList[size_t(idx)]->Caption = v;
}
TIEUndoSnapshot* TIEUndoStore::UndoObjects(int32_t idx) const {
  return InRange(idx) ? fObjectList[size_t(idx)].get() : nullptr;
}
// The entry and its info stay, so Count and the other indexes do not change, and UndoObjects gives
// null for it afterwards.
std::unique_ptr<TIEUndoSnapshot> TIEUndoStore::TakeObject(int32_t idx) {
  return InRange(idx) ? std::move(fObjectList[size_t(idx)]) : nullptr;
}
TIEUndoSource TIEUndoStore::UndoSources(int32_t idx) const {
  return InRange(idx) ? fInfoList[size_t(idx)]->Source : ieuUnknown;
}
int32_t TIEUndoStore::UndoOperations(int32_t idx) const {
  return InRange(idx) ? fInfoList[size_t(idx)]->Operation : 0;
}
void TIEUndoStore::SetUndoOperations(int32_t idx, int32_t v) {
  if (InRange(idx)) fInfoList[size_t(idx)]->Operation = v;
}
int32_t TIEUndoStore::MViewIndexes(int32_t idx) const {
  return InRange(idx) ? fInfoList[size_t(idx)]->MViewIndex : -1;
}
void TIEUndoStore::SetMViewIndexes(int32_t idx, int32_t v) {
  if (InRange(idx)) fInfoList[size_t(idx)]->MViewIndex = v;
}
int32_t TIEUndoStore::LayerIndexes(int32_t idx) const {
  return InRange(idx) ? fInfoList[size_t(idx)]->LayerIndex : -1;
}
void TIEUndoStore::SetLayerIndexes(int32_t idx, int32_t v) {
  if (InRange(idx)) fInfoList[size_t(idx)]->LayerIndex = v;
}

}  // namespace zz
