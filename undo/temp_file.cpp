#include "undo/temp_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "document/ie_exception.h"

namespace zz {

namespace {

std::string Reason(int e) { return ::strerror(e); }

// An exclusive, private, nameless file in Folder, or -1 with errno set.
int CreateUnnamed(const std::string& Folder) {
#ifdef O_TMPFILE
  const int fd = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0) return fd;
  // Only a file system without unnamed files falls back to a name; a missing
  // or closed folder is reported as it is.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
  std::string tmpl = Folder + "/UND-XXXXXX.tmp";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkstemps opens with O_CREAT | O_EXCL and mode 0600, drawing names until one is free.
  const int named = ::mkostemps(buf.data(), 4, O_CLOEXEC);
  if (named < 0) return -1;
  ::unlink(buf.data());
  return named;
}

}  // namespace

std::string TIETempFile::SystemDirectory() {
  const char* t = ::getenv("TMPDIR");
  std::string d = (t && *t) ? t : "/tmp";
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

TIETempFile::TIETempFile(const std::string& Folder) : fFolder(Folder) {
  while (fFolder.size() > 1 && fFolder.back() == '/') fFolder.pop_back();
  fFd = CreateUnnamed(fFolder);
  if (fFd < 0) throw EIEException("Unable to create a temporary file in " + fFolder + ": " + Reason(errno));
  ::fchmod(fFd, S_IRUSR | S_IWUSR);
}

TIETempFile::~TIETempFile() {
  if (fFd >= 0) ::close(fFd);
}

void TIETempFile::WriteAt(uint64_t Offset, const TIEBytePiece* Pieces, size_t Count) {
  for (size_t i = 0; i < Count; ++i) {
    const auto* p = static_cast<const uint8_t*>(Pieces[i].Data);
    size_t left = Pieces[i].Size;
    while (left > 0) {
      const ssize_t n = ::pwrite(fFd, p, std::min<size_t>(left, size_t(1) << 30), off_t(Offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        throw EIEException("Unable to write the undo history to " + fFolder + ": " +
                           Reason(n < 0 ? errno : ENOSPC));
      p += n;
      left -= size_t(n);
      Offset += uint64_t(n);
    }
  }
}

void TIETempFile::ReadAt(uint64_t Offset, void* Dest, size_t Size) const {
  auto* p = static_cast<uint8_t*>(Dest);
  while (Size > 0) {
    const ssize_t n = ::pread(fFd, p, std::min<size_t>(Size, size_t(1) << 30), off_t(Offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EIEException("Unable to read the undo history: " + Reason(n < 0 ? errno : EIO));
    p += n;
    Size -= size_t(n);
    Offset += uint64_t(n);
  }
}

void TIETempFile::Discard(uint64_t Offset, uint64_t Size) {
#ifdef FALLOC_FL_PUNCH_HOLE
  // Whole pages only: the neighbours' bytes on a shared page stay.
  constexpr uint64_t kPage = 4096;
  const uint64_t from = (Offset + kPage - 1) / kPage * kPage;
  const uint64_t to = (Offset + Size) / kPage * kPage;
  if (to > from) ::fallocate(fFd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(from), off_t(to - from));
#else
  (void)Offset;
  (void)Size;
#endif
}

void TIETempFile::Truncate(uint64_t Size) {
  if (::ftruncate(fFd, off_t(Size)) != 0) {
    // Space that cannot be given back stays in use until the file closes.
  }
}

uint64_t TIETempFile::AllocatedBytes() const {
  struct stat st{};
  if (::fstat(fFd, &st) != 0) return 0;
  return uint64_t(st.st_blocks) * 512;
}

}  // namespace zz
