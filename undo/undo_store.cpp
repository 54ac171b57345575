#include "undo/undo_store.h"

#include "daz/raw_image.h"
#include "document/ie_exception.h"

namespace zz {

std::unique_ptr<TIEUndoSnapshot> TIEUndoSnapshot::FromImage(const TIEBitmap& Image, TIELocation Location) {
  std::unique_ptr<TIEUndoSnapshot> s(new TIEUndoSnapshot());
  s->fIsImage = true;
  if (Location == ieFile) {
    TIEStream raw;
    WriteRawImage(raw, Image);
    s->fFile = std::make_unique<TIETempFile>();
    s->fFile->Write(raw.Data());
  } else {
    s->fImage = std::make_unique<TIEBitmap>();
    s->fImage->Assign(Image);
  }
  return s;
}

std::unique_ptr<TIEUndoSnapshot> TIEUndoSnapshot::FromStream(TIEStream&& Stream, TIELocation Location) {
  std::unique_ptr<TIEUndoSnapshot> s(new TIEUndoSnapshot());
  if (Location == ieFile) {
    s->fFile = std::make_unique<TIETempFile>();
    s->fFile->Write(Stream.Data());
  } else {
    s->fBytes = std::move(Stream.Data());
  }
  return s;
}

TIEUndoSnapshot::~TIEUndoSnapshot() = default;

void TIEUndoSnapshot::CopyImageTo(TIEBitmap& Dest) const {
  if (!fIsImage) return;
  if (fImage) {
    Dest.Assign(*fImage);
    return;
  }
  TIEStream raw(fFile->ReadAll());
  if (!ReadRawImage(raw, raw.Size(), Dest)) throw EIEException(kCorruptStream);
}

size_t TIEUndoSnapshot::MemoryBytes() const {
  size_t n = fBytes.capacity();
  if (fImage && !fImage->IsEmpty()) {
    n += size_t(fImage->RowLen()) * size_t(fImage->Height());
    if (const TIEBitmap* a = fImage->AlphaChannelOrNull()) n += size_t(a->RowLen()) * size_t(a->Height());
  }
  return n;
}

TIEStream TIEUndoSnapshot::OpenStream() const {
  return fFile ? TIEStream(fFile->ReadAll()) : TIEStream(fBytes);
}

void TIEUndoStore::ClearAll() {
  fObjectList.clear();
  fInfoList.clear();
}

std::unique_ptr<TIEUndoSnapshot> TIEUndoStore::ClearAt(int32_t idx, bool bFreeUndoImg) {
  if (!InRange(idx)) return nullptr;
  std::unique_ptr<TIEUndoSnapshot> obj = std::move(fObjectList[size_t(idx)]);
  fObjectList.erase(fObjectList.begin() + idx);
  fInfoList.erase(fInfoList.begin() + idx);
  if (bFreeUndoImg) obj.reset();
  return obj;
}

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
  if (!InRange(Idx)) return;
  const TIEUndoStoreInfo& i = *fInfoList[size_t(Idx)];
  UndoSource = i.Source;
  UndoOperation = i.Operation;
  UndoCaption = i.Caption;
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
