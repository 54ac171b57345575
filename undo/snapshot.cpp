/*
 * Captures document state as blocks in a shared store and builds it back. A snapshot is made as
 * one kind (image, stack, records or stream), and CopyImageTo, RestoreStack and
 * RestoreLayerRecords do nothing on a snapshot of another kind. Layer records are saved without
 * pixels and each picture goes to the store separately. On restore, Prepare allocates bitmaps and
 * queues raw reads, RunReads fills them, and only then are layers touched. Records and pictures
 * are tied to layers by position in a full stack restore and by Guid in a records restore.
 */
#include "undo/snapshot.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "daz/bitmap_access.h"
#include "daz/container.h"
#include "daz/image_record.h"
#include "daz/layer_record.h"
#include "document/ie_exception.h"
#include "document/thread_pool.h"

namespace zz {

namespace {

// Source of Serial(). It is incremented before use, so the first snapshot gets 1, and being atomic
// it gives snapshots made on different threads distinct numbers.
std::atomic<uint64_t> gSerial{0};

// Large reads are split so that the pool copies them in parallel.
void RunReads(const std::vector<TIEUndoRead>& Reads) {
  // 4 MiB per part. A read of 10 MiB becomes parts at 0, 4 and 8 MiB with sizes 4, 4 and 2; a read
  // of size 0 adds no part.
  constexpr size_t kChunk = size_t(4) << 20;
  struct TPart {
    const TIEUndoBlock* Block;
    uint64_t At;
    uint8_t* Dest;
    size_t Size;
  };
  std::vector<TPart> parts;
  for (const TIEUndoRead& r : Reads)
    for (size_t at = 0; at < r.Size; at += kChunk)
      parts.push_back({r.Block, at, r.Dest + at, std::min(kChunk, r.Size - at)});
  // A single part is copied on the calling thread, as there is nothing to run beside it.
  if (parts.size() == 1) {
    parts[0].Block->Read(parts[0].At, parts[0].Dest, parts[0].Size);
    return;
  }
  ParallelFor(int(parts.size()), [&](int i) {
    const TPart& p = parts[size_t(i)];
    p.Block->Read(p.At, p.Dest, p.Size);
  });
}

std::string SizeText(int32_t w, int32_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// Pairs SuspendRepaint with ResumeRepaint on every way out of the scope, so a restore that raises
// halfway still resumes repainting.
struct RepaintGuard {
  TIELayerStack& s;
  explicit RepaintGuard(TIELayerStack& st) : s(st) { s.SuspendRepaint(); }
  ~RepaintGuard() { s.ResumeRepaint(); }
};

// The picture read on the side goes into the layer, which is left as a load
// of its whole record leaves it.
void PutPicture(TIELayer& Layer, TIEBitmap& Picture) {
  TIEBitmapAccess::Take(*Layer.GetBitmap(), Picture);
  Layer.InvalidateCache();
  Layer.SetModified(false);
}

}  // namespace

// ---------------------------------------------------------------- pictures

TIEUndoPicture::TIEUndoPicture(TIEUndoBlockStore& Store, const TIEBitmap& Bitmap, TIELocation Location)
    : fPixelFormat(Bitmap.PixelFormat()), fFull(Bitmap.Full()) {
  // An empty bitmap leaves the size at 0 x 0 and fRows null; Prepare and Matches both test fRows
  // for this case.
  if (Bitmap.IsEmpty()) return;
  fWidth = Bitmap.Width();
  fHeight = Bitmap.Height();
  // Rows are one block in memory, top row first.
  fRows = Store.Put(Bitmap.GetScanline(0), size_t(Bitmap.RowLen()) * size_t(fHeight), Location);
  // Alpha is stored only when it has the picture's own size, because its byte count is taken with
  // fHeight. Otherwise fAlpha stays null and the picture is restored without stored alpha.
  if (const TIEBitmap* a = Bitmap.AlphaChannelOrNull();
      a && !a->IsEmpty() && a->Width() == fWidth && a->Height() == fHeight) {
    fAlpha = Store.Put(a->GetScanline(0), size_t(a->RowLen()) * size_t(fHeight), Location);
    fAlphaFull = a->Full();
  }
  if (fPixelFormat == ie8p) fPalette = std::make_unique<std::array<TRGB, 256>>(Bitmap.Palette());
}

// Only allocates and queues; the rows hold no picture until the caller runs Reads. The queued
// entries are raw pointers, so both this picture's blocks and the returned bitmap must live until
// then.
std::unique_ptr<TIEBitmap> TIEUndoPicture::Prepare(std::vector<TIEUndoRead>& Reads) const {
  auto out = std::make_unique<TIEBitmap>();
  if (!out->Allocate(fWidth, fHeight, fPixelFormat))
    throw EIEException("Not enough memory to restore a picture of " + SizeText(fWidth, fHeight));
  if (!fRows) return out;
  // The read copies the block's whole size, so it must equal what the new bitmap holds. With a
  // RowLen of 300 and 200 rows the block must have 60000 bytes; a longer one would write past the
  // rows.
  if (fRows->Size() != uint64_t(out->RowLen()) * uint64_t(fHeight)) throw EIEException(kCorruptStream);
  Reads.push_back({fRows.get(), out->GetScanline(0), size_t(fRows->Size())});
  if (fAlpha) {
    TIEBitmap* a = out->AlphaChannelForOverwrite();
    if (!a || a->IsEmpty())
      throw EIEException("Not enough memory to restore a picture of " + SizeText(fWidth, fHeight));
    if (fAlpha->Size() != uint64_t(a->RowLen()) * uint64_t(fHeight)) throw EIEException(kCorruptStream);
    Reads.push_back({fAlpha.get(), a->GetScanline(0), size_t(fAlpha->Size())});
    // The flag is set from the stored value rather than worked out from the alpha rows, which are
    // still unread here.
    TIEBitmapAccess::SetFull(*a, fAlphaFull);
  }
  if (fPalette) out->Palette() = *fPalette;
  TIEBitmapAccess::SetFull(*out, fFull);
  return out;
}

// Compares the cheap properties first and the bytes last. An alpha channel on one side only counts
// as a difference, which also makes the fAlpha access in the last line valid whenever a is set.
bool TIEUndoPicture::Matches(const TIEBitmap& b) const {
  if (b.IsEmpty() || !fRows || b.Width() != fWidth || b.Height() != fHeight || b.PixelFormat() != fPixelFormat)
    return false;
  const TIEBitmap* a = b.AlphaChannelOrNull();
  if (bool(a) != bool(fAlpha)) return false;
  if (a && (a->Width() != fWidth || a->Height() != fHeight)) return false;
  if (fPalette && b.Palette() != *fPalette) return false;
  return fRows->Holds(b.GetScanline(0), size_t(b.RowLen()) * size_t(fHeight)) &&
         (!a || fAlpha->Holds(a->GetScanline(0), size_t(a->RowLen()) * size_t(fHeight)));
}

// Meant for a bitmap that has passed Matches: size, format, palette and bytes were compared there,
// but the full flags were not, so they are written here.
void TIEUndoPicture::ApplyFlags(TIEBitmap& b) const {
  TIEBitmapAccess::SetFull(b, fFull);
  if (fAlpha)
    if (TIEBitmap* a = b.AlphaChannel()) TIEBitmapAccess::SetFull(*a, fAlphaFull);
}

// ---------------------------------------------------------------- making snapshots

TIEUndoSnapshot::TIEUndoSnapshot(TKind Kind) : fKind(Kind), fSerial(++gSerial) {}
TIEUndoSnapshot::~TIEUndoSnapshot() = default;

std::unique_ptr<TIEUndoSnapshot> TIEUndoSnapshot::FromImage(TIEUndoBlockStore& Store, const TIEBitmap& Image,
                                                            TIELocation Location) {
  std::unique_ptr<TIEUndoSnapshot> s(new TIEUndoSnapshot(TKind::Image));
  s->fPictures.push_back({-1, TGuid{}, TIEUndoPicture(Store, Image, Location)});
  return s;
}

// Adds one entry to fRecords and one to fLayerSizes per layer, so both are indexed by stack
// position. fPictures covers only some layers and therefore carries its own LayerIndex and Guid.
void TIEUndoSnapshot::StoreRecords(TIEUndoBlockStore& Store, TIELayerStack& Stack, TIELayer* WithPixels,
                                   bool AllPictures, TIELocation Location) {
  TIEStream rec;
  for (int32_t i = 0; i < Stack.LayersCount(); ++i) {
    TIELayer* l = Stack.Layers(i);
    // Records carry no pixels: the pictures are blocks of their own, so an
    // unchanged picture is stored once for every entry. Vector kinds ignore
    // the flag.
    const int32_t size = l->LayerSize();
    // The stream is reused, so it is rewound and emptied; otherwise a record would be stored with
    // the previous layer's bytes.
    rec.Seek(0);
    rec.Data().clear();
    l->SaveToStream(rec, true, -2, kDAZContainerVersion);
    fLayerSizes.push_back(size);
    l->SetLayerSize(size);  // a snapshot is not a save
    fRecords.push_back(Store.Put(rec.Data().data(), rec.Size(), Location));
    if (l->Kind() == ielkImage && (AllPictures || l == WithPixels) && DAZCarriesPixels(*l->GetBitmap()))
      fPictures.push_back({i, l->Guid(), TIEUndoPicture(Store, *l->GetBitmap(), Location)});
  }
}

std::unique_ptr<TIEUndoSnapshot> TIEUndoSnapshot::FromStack(TIEUndoBlockStore& Store, TIELayerStack& Stack,
                                                            TIELocation Location) {
  std::unique_ptr<TIEUndoSnapshot> s(new TIEUndoSnapshot(TKind::Stack));
  // Layout runs before the rectangle is taken. Its width and height are kept only for the header
  // that RestoreStack writes.
  Stack.LayoutLayers();
  const TRect r = Stack.LayersRect();
  s->fWidth = r.Width();
  s->fHeight = r.Height();
  s->StoreRecords(Store, Stack, nullptr, true, Location);
  return s;
}

std::unique_ptr<TIEUndoSnapshot> TIEUndoSnapshot::FromLayerRecords(TIEUndoBlockStore& Store,
                                                                   TIELayerStack& Stack, TIELayer* WithPixels,
                                                                   TIELocation Location) {
  std::unique_ptr<TIEUndoSnapshot> s(new TIEUndoSnapshot(TKind::Records));
  s->StoreRecords(Store, Stack, WithPixels, false, Location);
  return s;
}

std::unique_ptr<TIEUndoSnapshot> TIEUndoSnapshot::FromStream(TIEUndoBlockStore& Store, const TIEStream& Stream,
                                                             TIELocation Location) {
  std::unique_ptr<TIEUndoSnapshot> s(new TIEUndoSnapshot(TKind::Stream));
  // The whole stream is one record, so OpenStream gets it back through ReadRecords with no header
  // space.
  s->fRecords.push_back(Store.Put(Stream.Data().data(), Stream.Size(), Location));
  return s;
}

// ---------------------------------------------------------------- reading back

std::vector<uint8_t> TIEUndoSnapshot::ReadRecords(size_t Before) const {
  // With Before 40 and records of 100 and 60 bytes the result has 200 bytes, and the records start
  // at 40 and 140.
  uint64_t total = Before;
  for (const TIEUndoBlockRef& r : fRecords) total += r->Size();
  std::vector<uint8_t> out;
  out.resize(size_t(total));
  uint64_t at = Before;
  for (const TIEUndoBlockRef& r : fRecords) {
    r->Read(0, out.data() + at, size_t(r->Size()));
    at += r->Size();
  }
  return out;
}

// The result has one slot per entry of fPictures, in the same order, with null at Skip. All
// pictures are prepared before any is read, so their parts share one parallel run.
std::vector<std::unique_ptr<TIEBitmap>> TIEUndoSnapshot::ReadPictures(size_t Skip) const {
  std::vector<TIEUndoRead> reads;
  std::vector<std::unique_ptr<TIEBitmap>> out;
  for (size_t k = 0; k < fPictures.size(); ++k)
    out.push_back(k == Skip ? nullptr : fPictures[k].Picture.Prepare(reads));
  RunReads(reads);
  return out;
}

void TIEUndoSnapshot::CopyImageTo(TIEBitmap& Dest) const {
  if (fKind != TKind::Image || fPictures.empty()) return;
  std::vector<std::unique_ptr<TIEBitmap>> pic = ReadPictures();
  TIEBitmapAccess::Take(Dest, *pic[0]);
}

TIEStream TIEUndoSnapshot::OpenStream() const { return TIEStream(ReadRecords(0)); }

// Builds a complete layer stream in memory, header first and records behind it, and loads that
// into the stack. Pictures follow in a second step because the records have none.
void TIEUndoSnapshot::RestoreStack(TIELayerStack& Stack) const {
  if (fKind != TKind::Stack) return;
  // Layer 0 keeps its bitmap through the load below. When it holds the
  // snapshot's picture already (an undo of a command that left it alone),
  // the picture is not read again.
  size_t keep = SIZE_MAX;
  // Pictures were recorded in stack order, so one for layer 0 can only be the first entry.
  if (!fPictures.empty() && fPictures[0].LayerIndex == 0 && Stack.LayersCount() > 0 &&
      Stack.Layers(0)->Kind() == ielkImage && fPictures[0].Picture.Matches(*Stack.Layers(0)->GetBitmap()))
    keep = 0;
  std::vector<std::unique_ptr<TIEBitmap>> pictures = ReadPictures(keep);
  TIEStream head;
  DAZWriteHeader(head, -2, int32_t(fRecords.size()), fWidth, fHeight, std::string(), true);
  head.WriteBool(false);  // no thumbnail
  // The header is written first because its size decides how much room to leave ahead of the
  // records; the copy below fills exactly that gap.
  std::vector<uint8_t> bytes = ReadRecords(head.Size());
  std::memcpy(bytes.data(), head.Data().data(), head.Size());
  TIEStream s(std::move(bytes));

  RepaintGuard repaint(Stack);
  if (!LayersLoadFromStream(Stack, s, false, {})) throw EIEException(kCorruptStream);
  for (size_t k = 0; k < fPictures.size(); ++k) {
    const int32_t i = fPictures[k].LayerIndex;
    TIELayer* l = i < Stack.LayersCount() ? Stack.Layers(i) : nullptr;
    if (!l || l->Kind() != ielkImage) continue;
    // The slot is null only for the kept picture, whose pixels are already in the layer.
    if (pictures[k]) PutPicture(*l, *pictures[k]);
    else fPictures[k].Picture.ApplyFlags(*l->GetBitmap());
  }
  // Puts back the lengths noted at capture, since the records just loaded are without pixels.
  for (int32_t i = 0; i < Stack.LayersCount() && size_t(i) < fLayerSizes.size(); ++i)
    Stack.Layers(i)->SetLayerSize(fLayerSizes[size_t(i)]);
}

// Works in two passes over the same bytes, finding layers by Guid, so a stack reordered since the
// snapshot is still matched. It adds, removes or moves no layer.
void TIEUndoSnapshot::RestoreLayerRecords(TIELayerStack& Stack) const {
  if (fKind != TKind::Records) return;
  std::vector<std::unique_ptr<TIEBitmap>> pictures = ReadPictures();
  TIEStream s(ReadRecords(0));
  // The records are first read into scratch layers: a damaged snapshot
  // raises before any layer changes. The second pass, into the layers
  // themselves, reads the same bytes again.
  struct TTarget {
    size_t Start;
    TIELayer* Layer;
    int32_t Size;
  };
  std::vector<TTarget> targets;
  size_t k = 0;
  while (s.Remaining() > 0) {
    const size_t start = s.Position();
    const TIELayerRecordPeek p = TIELayerRecord::Peek(s, true);
    // The minimum also keeps the loop moving: a length of 0 would seek back to start forever. It
    // is tested before the cast, so a negative length cannot turn into a huge one.
    if (p.RecordLength < 28 || static_cast<size_t>(p.RecordLength) > s.Remaining())
      throw EIEException(kCorruptStream);
    TIELayer* match = nullptr;
    for (int32_t i = 0; i < Stack.LayersCount() && !match; ++i)
      if (Stack.Layers(i)->Guid() == p.Guid) match = Stack.Layers(i);
    if (match) {
      if (p.Kind != match->Kind()) throw EIEException(kCorruptStream);
      // The scratch layer is dropped at the end of the statement; it exists only so that a bad
      // record raises here.
      Stack.Factory().CreateLayer(match->Kind(), nullptr)->LoadFromStream(s);
      targets.push_back({start, match, k < fLayerSizes.size() ? fLayerSizes[k] : p.RecordLength});
    }
    // Moves on by the stated length, whether or not the record was loaded. k counts skipped
    // records too, which keeps it in step with fLayerSizes.
    s.Seek(start + static_cast<size_t>(p.RecordLength));
    ++k;
  }
  for (const TTarget& t : targets) {
    s.Seek(t.Start);
    t.Layer->LoadFromStream(s);
    t.Layer->SetLayerSize(t.Size);
  }
  for (size_t i = 0; i < fPictures.size(); ++i)
    for (int32_t j = 0; j < Stack.LayersCount(); ++j)
      if (TIELayer* l = Stack.Layers(j); l->Guid() == fPictures[i].Guid && l->Kind() == ielkImage) {
        PutPicture(*l, *pictures[i]);
        break;
      }
}

std::vector<TIEUndoBlockRef> TIEUndoSnapshot::Blocks() const {
  std::vector<TIEUndoBlockRef> out(fRecords);
  for (const TLayerPicture& p : fPictures) {
    if (p.Picture.Rows()) out.push_back(p.Picture.Rows());
    if (p.Picture.Alpha()) out.push_back(p.Picture.Alpha());
  }
  return out;
}

// Summed afresh on each call, by asking each block at that moment whether it is in the file.
size_t TIEUndoSnapshot::MemoryBytes() const {
  size_t n = 0;
  for (const TIEUndoBlockRef& b : Blocks())
    if (!b->InFile()) n += size_t(b->Size());
  return n;
}

}  // namespace zz
