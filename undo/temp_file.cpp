#include "undo/temp_file.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/ie_exception.h"

namespace zz {

std::string TIETempFile::Directory() {
  const char* t = ::getenv("TMPDIR");
  std::string d = (t && *t) ? t : "/tmp";
  if (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

TIETempFile::TIETempFile() {
  std::string tmpl = Directory() + "/UND-XXXXXX.tmp";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkstemps opens with O_CREAT | O_EXCL and mode 0600, drawing names until one is free.
  fFd = ::mkstemps(buf.data(), 4);
  if (fFd < 0) throw EIEException("Unable to create " + tmpl);
  fName = buf.data();
  ::fchmod(fFd, S_IRUSR | S_IWUSR);
}

TIETempFile::~TIETempFile() {
  if (fFd >= 0) ::close(fFd);
  if (!fName.empty()) ::unlink(fName.c_str());
}

void TIETempFile::Write(const std::vector<uint8_t>& Data) {
  if (::ftruncate(fFd, 0) != 0) throw EIEException("Unable to write " + fName);
  size_t done = 0;
  while (done < Data.size()) {
    const ssize_t n = ::pwrite(fFd, Data.data() + done, Data.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EIEException("Unable to write " + fName);
    done += size_t(n);
  }
  fSize = Data.size();
}

std::vector<uint8_t> TIETempFile::ReadAll() const {
  std::vector<uint8_t> out(static_cast<size_t>(fSize));
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fFd, out.data() + done, out.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EIEException("Unable to read " + fName);
    done += size_t(n);
  }
  return out;
}

}  // namespace zz
