#include "imageio/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace zz {

namespace {

// Temporaries last written before this moment belong to saves that can no
// longer be running in this process.
const std::time_t kProcessStart = std::time(nullptr);

constexpr std::string_view kSuffixChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kSuffixLen = 6;

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// The mode the file would have after an ordinary write: the target's own, or
// what the umask leaves of 0666 for a new file.
mode_t TargetMode(const std::string& FileName) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes, flushes and gives the file its final mode; keeps errno of the
// first failure.
bool FillAndSeal(int fd, const std::vector<uint8_t>& data, mode_t mode) {
  return WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
}

std::string RandomSuffix() {
  uint8_t raw[kSuffixLen];
  if (::getrandom(raw, sizeof raw, 0) != ssize_t(sizeof raw)) {
    // Without the kernel's source any spread of names will do: linkat refuses
    // names that exist.
    static unsigned counter = 0;
    unsigned v = unsigned(::getpid()) * 2654435761u + ++counter * 40503u + unsigned(std::time(nullptr));
    for (auto& b : raw) b = uint8_t(v >>= 3);
  }
  std::string s;
  for (uint8_t b : raw) s += kSuffixChars[b % kSuffixChars.size()];
  return s;
}

void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const int dfd = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    if (!IEIsAtomicTempName(base, e->d_name)) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime >= kProcessStart) continue;
    ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

// The unnamed way: returns 1 on success, 0 on a failure of the save, -1 when
// the file system cannot hold unnamed files (the caller falls back).
int WriteUnnamed(const std::string& dir, const std::string& base, const std::string& FileName,
                 const std::vector<uint8_t>& data, mode_t mode) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return errno == ENOENT || errno == EACCES || errno == ENOTDIR ? 0 : -1;
  if (!FillAndSeal(fd, data, mode)) {
    const int err = errno;
    ::close(fd);  // the unnamed file vanishes with its descriptor
    errno = err;
    return 0;
  }
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  std::string temp;
  int linked = -1;
  for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
    temp = dir + "/." + base + "." + RandomSuffix();
    linked = ::linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT)  // no /proc: the privileged form may still work
      linked = ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH);
    if (linked != 0 && errno != EEXIST) break;
  }
  const int linkErr = errno;
  ::close(fd);
  if (linked != 0) {
    errno = linkErr;
    return -1;
  }
  if (::rename(temp.c_str(), FileName.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    errno = err;
    return 0;
  }
  return 1;
}

// The named way: the hidden name exists, mode 0600, from the start.
bool WriteNamed(const std::string& dir, const std::string& base, const std::string& FileName,
                const std::vector<uint8_t>& data, mode_t mode) {
  std::string path = dir + "/." + base + "." + std::string(kSuffixLen, 'X');
  int fd = ::mkostemp(path.data(), O_CLOEXEC);  // O_EXCL, mode 0600
  if (fd < 0) return false;
  bool ok = FillAndSeal(fd, data, mode);
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(path.c_str(), FileName.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(path.c_str());
    errno = err;
  }
  return ok;
}

}  // namespace

bool IEIsAtomicTempName(const std::string& Base, const std::string& Candidate) {
  const size_t head = Base.size() + 2;
  if (Candidate.size() != head + kSuffixLen || Candidate[0] != '.' ||
      Candidate.compare(1, Base.size(), Base) != 0 || Candidate[head - 1] != '.')
    return false;
  for (size_t i = head; i < Candidate.size(); ++i)
    if (kSuffixChars.find(Candidate[i]) == std::string_view::npos) return false;
  return true;
}

bool IEWriteFileAtomic(const std::string& FileName, const std::vector<uint8_t>& data) {
  errno = EINVAL;
  if (FileName.empty()) return false;
  const size_t slash = FileName.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string(".")
                          : slash == 0               ? std::string("/")
                                                     : FileName.substr(0, slash);
  const std::string base = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  if (base.empty()) return false;
  RemoveStaleTemporaries(dir, base);
  const mode_t mode = TargetMode(FileName);
  const int unnamed = WriteUnnamed(dir, base, FileName, data, mode);
  if (unnamed == 0 || (unnamed < 0 && !WriteNamed(dir, base, FileName, data, mode))) return false;
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);  // make the rename itself durable
    ::close(dfd);
  }
  return true;
}

}  // namespace zz
