// TIETempFile: the file the undo history keeps its blocks in. It is created
// exclusively with mode 0600 in the folder given and has no name while it is
// open (O_TMPFILE; where the file system refuses that, "UND-XXXXXX.tmp" is
// created and removed again at once), so nothing is left behind however the
// process ends. Reads may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zz {

struct TIEBytePiece {
  const void* Data;
  size_t Size;
};

class TIETempFile {
 public:
  // Raises "Unable to create a temporary file in FOLDER: reason".
  explicit TIETempFile(const std::string& Folder);
  ~TIETempFile();
  TIETempFile(const TIETempFile&) = delete;
  TIETempFile& operator=(const TIETempFile&) = delete;

  int Descriptor() const { return fFd; }
  const std::string& Folder() const { return fFolder; }

  // Writes the pieces one after another from Offset on; raises "Unable to
  // write the undo history to FOLDER: reason" (a full disk, for one).
  void WriteAt(uint64_t Offset, const TIEBytePiece* Pieces, size_t Count);
  // Reads Size bytes at Offset; raises "Unable to read the undo history: reason".
  void ReadAt(uint64_t Offset, void* Dest, size_t Size) const;
  // Hands the space of a range no longer used back to the file system where
  // it can (the range reads as zeros afterwards).
  void Discard(uint64_t Offset, uint64_t Size);
  void Truncate(uint64_t Size);
  // Bytes the file occupies on its file system.
  uint64_t AllocatedBytes() const;

  // The system's temporary folder: $TMPDIR when set, else /tmp.
  static std::string SystemDirectory();

 private:
  int fFd = -1;
  std::string fFolder;
};

}  // namespace zz
