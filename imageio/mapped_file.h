// A whole input file held for reading. Large regular files are mapped
// read-only instead of copied into memory: the document decoded from them is
// then the only full copy, and a DAZ stream over the mapping hands back the
// pages it has read past. Smaller files and anything that cannot be mapped
// (pipes, some file systems) are read into memory as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zz {

class TIEInputFile {
 public:
  TIEInputFile() = default;
  TIEInputFile(const TIEInputFile&) = delete;
  TIEInputFile& operator=(const TIEInputFile&) = delete;
  ~TIEInputFile() { Close(); }

  // Holds FileName's bytes (at most kMaxInputFileSize); false when it cannot
  // be opened or read or is too big, with why in Reason (errno's text).
  // Another program shortening the file while it is mapped is not guarded
  // against, as with any mapped input.
  bool Open(const std::string& FileName, std::string* Reason = nullptr);
  // Lets go of the bytes; Data() is empty afterwards.
  void Close();

  const uint8_t* Data() const { return fMap ? fMap : fBytes.data(); }
  size_t Size() const { return fMap ? fMapSize : fBytes.size(); }
  bool Mapped() const { return fMap != nullptr; }

 private:
  const uint8_t* fMap = nullptr;
  size_t fMapSize = 0;
  std::vector<uint8_t> fBytes;
};

// Files from this size on are mapped rather than read.
inline constexpr size_t kMapFilesFrom = size_t(16) << 20;

}  // namespace zz
