#include "imageio/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "daz/stream.h"
#include "imageio/file_types.h"

namespace zz {

bool TIEInputFile::Open(const std::string& FileName, std::string* Reason) {
  Close();
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (Reason) *Reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  const bool large = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= off_t(kMapFilesFrom) &&
                     uint64_t(st.st_size) <= kMaxInputFileSize;
  void* p = large ? ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  ::close(fd);
  // Everything the mapping does not cover (small, special or too large
  // files, a refused mapping) takes the ordinary read and its messages.
  if (p == MAP_FAILED) return IEReadFileBytes(FileName, fBytes, Reason);
  fMap = static_cast<const uint8_t*>(p);
  fMapSize = size_t(st.st_size);
  // Read front to back once: read ahead, and let the cache drop what is behind.
  ::madvise(p, fMapSize, MADV_SEQUENTIAL);
  ::madvise(p, fMapSize, MADV_WILLNEED);
  TIEStream::MarkMappedFile(fMap, fMapSize);
  return true;
}

void TIEInputFile::Close() {
  if (fMap) {
    TIEStream::UnmarkMappedFile(fMap);
    ::munmap(const_cast<uint8_t*>(fMap), fMapSize);
    fMap = nullptr;
    fMapSize = 0;
  }
  std::vector<uint8_t>().swap(fBytes);
}

}  // namespace zz
