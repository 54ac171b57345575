// The undo history's store: runs of bytes (pixel rows, alpha rows, layer
// records) kept once however many entries hold them. A block is found by its
// content (a 128-bit hash and its length), so an entry whose layers did not
// change since the last one refers to the blocks already stored and costs
// only what changed. Blocks live in one temporary file (TIETempFile), created
// on first need in the folder the settings name, or in memory; a block goes
// when the last entry holding it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/layer_types.h"
#include "undo/temp_file.h"

namespace zz {

struct TIEUndoStoreState;

class TIEUndoBlock {
 public:
  uint64_t Size() const { return fSize; }
  bool InFile() const { return fInFile; }
  // Where the block starts in the store's file (tests damage it there).
  uint64_t FileOffset() const { return fOffset; }
  // Copies Size bytes from At on into Dest. Raises when the file cannot be
  // read; several threads may read at once.
  void Read(uint64_t At, void* Dest, size_t Size) const;
  // Whether the Size bytes at Data are this block's (by their hash, as the
  // store finds blocks).
  bool Holds(const void* Data, size_t Size) const;

 private:
  friend struct TIEUndoStoreState;
  TIEUndoStoreState* fState = nullptr;
  uint64_t fKeyLow = 0, fKeyHigh = 0;
  uint64_t fSize = 0;
  uint64_t fOffset = 0;
  bool fInFile = false;
  std::vector<uint8_t> fBytes;  // a block kept in memory
};

using TIEUndoBlockRef = std::shared_ptr<const TIEUndoBlock>;

class TIEUndoBlockStore {
 public:
  TIEUndoBlockStore();
  ~TIEUndoBlockStore();
  TIEUndoBlockStore(const TIEUndoBlockStore&) = delete;
  TIEUndoBlockStore& operator=(const TIEUndoBlockStore&) = delete;

  // The block holding the pieces' bytes one after another: one already
  // stored with the same bytes, or a new one, written to the file (ieFile)
  // or kept in memory. Raises, storing nothing, when the file cannot be
  // created or written.
  TIEUndoBlockRef Put(const TIEBytePiece* Pieces, size_t Count, TIELocation Location);
  TIEUndoBlockRef Put(const void* Data, size_t Size, TIELocation Location) {
    const TIEBytePiece p{Data, Size};
    return Put(&p, 1, Location);
  }

  // Bytes of the blocks alive now, in the file and in memory.
  uint64_t StoredBytes() const;
  uint64_t MemoryBytes() const;
  // Bytes written for new blocks since the store was made.
  uint64_t BytesWritten() const;
  // The open file (-1 while no block lives in one) and its folder.
  int FileDescriptor() const;
  std::string FileFolder() const;

 private:
  // Shared with the blocks, which may outlive the store.
  std::shared_ptr<TIEUndoStoreState> fState;
};

// The folder new store files go to: the UndoFolder setting, else the system's
// temporary folder.
std::string IEUndoFolder();

}  // namespace zz
