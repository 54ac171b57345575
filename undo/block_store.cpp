/*
 * Stores byte runs for the undo history in a temporary file or in memory and shares a block
 * between callers whose bytes give the same key. Storing hashes first, then looks for a living
 * block in the index, and only on a miss allocates a range or a buffer. When the last reference
 * goes, the block's deleter returns its range and corrects the totals. One mutex guards this
 * shared state: storing, releasing and the queries take it, while the range helpers expect it to
 * be held. Reading takes no lock, since a block's place is fixed while it lives.
 */
#include "undo/block_store.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "document/global_settings.h"
#include "document/thread_pool.h"

namespace zz {

namespace {

struct TKey {
  uint64_t Low, High, Size;
  bool operator==(const TKey&) const = default;
};

// Equality compares all three fields, so leaving High out here can only put two keys into one
// bucket, not make them equal.
struct TKeyHash {
  size_t operator()(const TKey& k) const { return size_t(k.Low ^ (k.Size * 0x9E3779B97F4A7C15ull)); }
};

// Large runs are hashed in fixed chunks on the pool and the chunks' hashes
// hashed again: the key depends on the bytes alone, not on the thread count.
constexpr size_t kHashChunk = size_t(2) << 20;

TKey HashPieces(const TIEBytePiece* Pieces, size_t Count) {
  uint64_t total = 0;
  for (size_t i = 0; i < Count; ++i) total += Pieces[i].Size;
  // Up to 8 MiB the pieces feed one running hash, so it does not matter where one piece ends and
  // the next begins.
  if (total <= 4 * kHashChunk) {
    XXH3_state_t* st = XXH3_createState();
    XXH3_128bits_reset(st);
    for (size_t i = 0; i < Count; ++i) XXH3_128bits_update(st, Pieces[i].Data, Pieces[i].Size);
    const XXH128_hash_t h = XXH3_128bits_digest(st);
    XXH3_freeState(st);
    return {h.low64, h.high64, total};
  }
  struct TChunk {
    const uint8_t* Data;
    size_t Size;
  };
  std::vector<TChunk> chunks;
  for (size_t i = 0; i < Count; ++i) {
    const auto* p = static_cast<const uint8_t*>(Pieces[i].Data);
    for (size_t at = 0; at < Pieces[i].Size; at += kHashChunk)
      chunks.push_back({p + at, std::min(kHashChunk, Pieces[i].Size - at)});
  }
  // Every index writes its own slot, so the order in which threads finish does not show. A single
  // piece of 9 MiB gives five slots: four chunks of 2 MiB and one of 1 MiB.
  std::vector<XXH128_hash_t> parts(chunks.size());
  ParallelFor(int(chunks.size()), [&](int i) {
    parts[size_t(i)] = XXH3_128bits(chunks[size_t(i)].Data, chunks[size_t(i)].Size);
  });
  const XXH128_hash_t h = XXH3_128bits_withSeed(parts.data(), parts.size() * sizeof(XXH128_hash_t), total);
  return {h.low64, h.high64, total};
}

// Rounds v up to a multiple of a: 70 and 16 give 85 / 16 = 5, times 16 = 80. A multiple stays as
// it is.
uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

}  // namespace

std::string IEUndoFolder() {
  const std::string& f = IEGlobalSettings().UndoFolder;
  return f.empty() ? TIETempFile::SystemDirectory() : f;
}

struct TIEUndoStoreState {
  std::mutex fLock;
  // Weak references: the index must not keep a block alive that no entry holds.
  std::unordered_map<TKey, std::weak_ptr<const TIEUndoBlock>, TKeyHash> fIndex;
  std::unique_ptr<TIETempFile> fFile;
  std::map<uint64_t, uint64_t> fFree;  // offset -> size of unused ranges below fEnd
  uint64_t fEnd = 0;
  uint64_t fFileBlocks = 0;
  uint64_t fStored = 0, fMemory = 0, fWritten = 0;

  // A range of Size bytes in the file; large blocks start on a page so that
  // their pages can be handed back whole.
  uint64_t Allocate(uint64_t Size) {
    const uint64_t align = Size >= 65536 ? 4096 : 16;
    // First fit from the lowest offset. With a free range 100 -> 300 and 200 bytes wanted, start
    // is 112 and 312 lies within 400, so 100 -> 12 and 312 -> 88 remain free.
    for (auto it = fFree.begin(); it != fFree.end(); ++it) {
      const uint64_t start = AlignUp(it->first, align);
      const uint64_t end = it->first + it->second;
      if (start + Size > end) continue;
      // Copied before erase invalidates the iterator; the erase precedes the inserts because the
      // front remainder uses the same key.
      const uint64_t head = it->first;
      fFree.erase(it);
      if (start > head) fFree[head] = start - head;
      if (end > start + Size) fFree[start + Size] = end - start - Size;
      return start;
    }
    // Nothing fits, so the file grows. With fEnd at 5000, a block of 70000 bytes starts at 8192
    // and the 3192 bytes skipped become a free range.
    const uint64_t start = AlignUp(fEnd, align);
    if (start > fEnd) fFree[fEnd] = start - fEnd;
    fEnd = start + Size;
    return start;
  }

  // Joins the range with free neighbours on both sides first, so that a run reaching fEnd shortens
  // the file in one go and later allocations see one large range. Size must be the one given to
  // Allocate.
  void Free(uint64_t Offset, uint64_t Size) {
    if (Size == 0) return;
    auto it = fFree.emplace(Offset, Size).first;
    if (it != fFree.begin()) {
      auto prev = std::prev(it);
      if (prev->first + prev->second == it->first) {
        prev->second += it->second;
        fFree.erase(it);
        it = prev;
      }
    }
    if (auto next = std::next(it); next != fFree.end() && it->first + it->second == next->first) {
      it->second += next->second;
      fFree.erase(next);
    }
    if (it->first + it->second >= fEnd) {
      fEnd = it->first;
      fFree.erase(it);
      if (fFile) fFile->Truncate(fEnd);
    } else if (fFile) {
      fFile->Discard(it->first, it->second);
    }
  }

  // The last block of the file gone: the file goes, and the next one is made
  // in the folder the settings name then.
  void CloseIfUnused() {
    if (fFileBlocks > 0) return;
    fFile.reset();
    fFree.clear();
    fEnd = 0;
  }

  void Release(const TIEUndoBlock* b) {
    std::lock_guard<std::mutex> g(fLock);
    const TKey k{b->fKeyLow, b->fKeyHigh, b->fSize};
    // Between the last reference going and this lock, another thread may have stored the same
    // bytes again. The index entry then refers to that living block and has to stay.
    if (auto it = fIndex.find(k); it != fIndex.end() && it->second.expired()) fIndex.erase(it);
    fStored -= b->fSize;
    if (b->fInFile) {
      Free(b->fOffset, b->fSize);
      --fFileBlocks;
      CloseIfUnused();
    } else {
      fMemory -= b->fSize;
    }
  }

  // The deleter's copy of State keeps the mutex and file alive until the last block is gone, which
  // also keeps the block's raw fState pointer valid. Release reads the block's fields, so it runs
  // before delete.
  static TIEUndoBlockRef Make(const std::shared_ptr<TIEUndoStoreState>& State,
                              std::unique_ptr<TIEUndoBlock> b) {
    return TIEUndoBlockRef(b.release(), [State](const TIEUndoBlock* p) {
      State->Release(p);
      delete p;
    });
  }

  static TIEUndoBlockRef Put(const std::shared_ptr<TIEUndoStoreState>& State, const TIEBytePiece* Pieces,
                             size_t Count, TIELocation Location) {
    TIEUndoStoreState& s = *State;
    // Hashed before the lock is taken, so a long run does not hold up other threads.
    const TKey key = HashPieces(Pieces, Count);
    std::unique_lock<std::mutex> g(s.fLock);
    // On a hit Location plays no part: the block stays where it was first put. An expired entry
    // falls through and is overwritten below.
    if (auto it = s.fIndex.find(key); it != s.fIndex.end())
      if (TIEUndoBlockRef found = it->second.lock()) return found;

    auto b = std::make_unique<TIEUndoBlock>();
    b->fState = &s;
    b->fKeyLow = key.Low;
    b->fKeyHigh = key.High;
    b->fSize = key.Size;
    if (Location == ieFile) {
      if (!s.fFile) s.fFile = std::make_unique<TIETempFile>(IEUndoFolder());
      b->fInFile = true;
      b->fOffset = s.Allocate(key.Size);
      ++s.fFileBlocks;
      try {
        s.fFile->WriteAt(b->fOffset, Pieces, Count);
      } catch (...) {
        // The block has no releasing deleter yet, so its range and count are taken back by hand.
        // The totals are raised only after this point.
        s.Free(b->fOffset, key.Size);
        --s.fFileBlocks;
        s.CloseIfUnused();
        throw;
      }
    } else {
      b->fBytes.resize(size_t(key.Size));
      uint8_t* at = b->fBytes.data();
      for (size_t i = 0; i < Count; ++i) {
        // An empty piece may carry a null Data, which memcpy does not allow even for zero bytes.
        if (Pieces[i].Size) std::memcpy(at, Pieces[i].Data, Pieces[i].Size);
        at += Pieces[i].Size;
      }
      s.fMemory += key.Size;
    }
    s.fStored += key.Size;
    s.fWritten += key.Size;
    TIEUndoBlockRef ref = Make(State, std::move(b));
    s.fIndex[key] = ref;
    return ref;
  }
};

// The file cannot close meanwhile, because this block is counted in fFileBlocks. At + Size must
// stay within the block; nothing here checks it.
void TIEUndoBlock::Read(uint64_t At, void* Dest, size_t Size) const {
  if (Size == 0) return;
  if (!fInFile) {
    std::memcpy(Dest, fBytes.data() + At, Size);
    return;
  }
  fState->fFile->ReadAt(fOffset + At, Dest, Size);
}

bool TIEUndoBlock::Holds(const void* Data, size_t Size) const {
  // Comparing lengths first spares the hashing when they differ.
  if (Size != fSize) return false;
  const TIEBytePiece p{Data, Size};
  const TKey k = HashPieces(&p, 1);
  return k.Low == fKeyLow && k.High == fKeyHigh;
}

TIEUndoBlockStore::TIEUndoBlockStore() : fState(std::make_shared<TIEUndoStoreState>()) {}
TIEUndoBlockStore::~TIEUndoBlockStore() = default;

TIEUndoBlockRef TIEUndoBlockStore::Put(const TIEBytePiece* Pieces, size_t Count, TIELocation Location) {
  return TIEUndoStoreState::Put(fState, Pieces, Count, Location);
}

uint64_t TIEUndoBlockStore::StoredBytes() const {
  std::lock_guard<std::mutex> g(fState->fLock);
  return fState->fStored;
}

uint64_t TIEUndoBlockStore::MemoryBytes() const {
  std::lock_guard<std::mutex> g(fState->fLock);
  return fState->fMemory;
}

uint64_t TIEUndoBlockStore::BytesWritten() const {
  std::lock_guard<std::mutex> g(fState->fLock);
  return fState->fWritten;
}

int TIEUndoBlockStore::FileDescriptor() const {
  std::lock_guard<std::mutex> g(fState->fLock);
  return fState->fFile ? fState->fFile->Descriptor() : -1;
}

std::string TIEUndoBlockStore::FileFolder() const {
  std::lock_guard<std::mutex> g(fState->fLock);
  return fState->fFile ? fState->fFile->Folder() : std::string();
}

}  // namespace zz
