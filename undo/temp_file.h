// TIETempFile: a snapshot's bytes kept on disk. The file is created new and
// exclusively (mode 0600) in $TMPDIR, or /tmp, named "UND-XXXXXX.tmp", and
// removed when the object goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zz {

class TIETempFile {
 public:
  // Creates the file; raises "Unable to create <name>" when it cannot.
  TIETempFile();
  ~TIETempFile();
  TIETempFile(const TIETempFile&) = delete;
  TIETempFile& operator=(const TIETempFile&) = delete;

  const std::string& FileName() const { return fName; }
  // Replaces the file's content; raises an error when the disk refuses it.
  void Write(const std::vector<uint8_t>& Data);
  std::vector<uint8_t> ReadAll() const;
  uint64_t Size() const { return fSize; }

  // The folder snapshots go to: $TMPDIR when set, else /tmp.
  static std::string Directory();

 private:
  int fFd = -1;
  std::string fName;
  uint64_t fSize = 0;
};

}  // namespace zz
