/*
 * Reads and writes little-endian values at a moving position in a byte buffer, and converts text
 * between UTF-8 and UTF-16. A stream either looks at memory owned by someone else or holds its own
 * bytes; the first write copies a view into the stream's own buffer. Reads check the bytes left
 * before they advance and raise the corrupt-stream error when too few remain. Large views of
 * marked file mappings also give memory back behind the position. The list of mappings is shared
 * by all streams under one lock and consulted only when a view is made, so a mapping has to be
 * marked before that.
 */
#include "daz/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "document/ie_exception.h"

namespace zz {

namespace {

// The marked file mappings: start address and size.
std::mutex gMappedLock;
std::vector<std::pair<uintptr_t, size_t>> gMapped;

// Compares offsets and lengths rather than end addresses, which could overflow. For a mapping at
// 1000 of size 500, a range at 1200 fits with size 300 but not with 301.
bool InMappedFile(const uint8_t* Data, size_t Size) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(Data);
  std::lock_guard<std::mutex> lock(gMappedLock);
  for (const auto& [start, size] : gMapped)
    if (a >= start && a - start <= size && Size <= size - (a - start)) return true;
  return false;
}

// Releasing in steps keeps the system calls few.
constexpr size_t kReleaseStep = size_t(4) << 20;

}  // namespace

// Keeps only the pointer, so Data must outlive the view or its first write. Null data becomes a
// view of zero bytes on a static byte, because a null fView means that the stream owns its bytes.
TIEStream TIEStream::View(const uint8_t* Data, size_t Size) {
  TIEStream s;
  static const uint8_t kEmpty = 0;
  s.fView = Data ? Data : &kEmpty;
  s.fViewSize = Data ? Size : 0;
  // A view shorter than one release step could never release anything, so the list is not searched
  // for it.
  s.fMapped = Data && Size >= kReleaseStep && InMappedFile(Data, Size);
  return s;
}

void TIEStream::MarkMappedFile(const uint8_t* Data, size_t Size) {
  if (!Data || Size == 0) return;
  std::lock_guard<std::mutex> lock(gMappedLock);
  gMapped.emplace_back(reinterpret_cast<uintptr_t>(Data), Size);
}

void TIEStream::UnmarkMappedFile(const uint8_t* Data) {
  std::lock_guard<std::mutex> lock(gMappedLock);
  const uintptr_t a = reinterpret_cast<uintptr_t>(Data);
  std::erase_if(gMapped, [a](const auto& m) { return m.first == a; });
}

// Turns a view into an owned copy and does nothing on a stream that already owns its bytes. The
// mapped flag goes too, since the new buffer is ordinary memory that must not be released.
void TIEStream::Own() const {
  if (!fView) return;
  fData.assign(fView, fView + fViewSize);
  fView = nullptr;
  fMapped = false;
}

void TIEStream::ReleaseBehind() {
  const size_t upTo = std::min(fPos, fViewSize);
  if (!fView || upTo < fReleased + kReleaseStep) return;
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // The start is rounded up and the end down, so that only whole pages inside the passed range are
  // released. With 4096-byte pages, a view starting on a page and a position of 4200000, the
  // release ends at 4198400.
  const uintptr_t lo = (reinterpret_cast<uintptr_t>(fView) + fReleased + page - 1) / page * page;
  const uintptr_t hi = (reinterpret_cast<uintptr_t>(fView) + upTo) / page * page;
  // A private read-only file mapping reads the file again where a released
  // page is touched, so nothing is lost, only memory returned.
  if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
  fReleased = upTo;
}

void TIEStream::WriteBytes(const void* p, size_t n) {
  // Leaves before Own, so an empty write does not copy a view.
  if (n == 0) return;
  Own();
  const auto* b = static_cast<const uint8_t*>(p);
  if (fPos >= fData.size()) {
    fData.resize(fPos);  // a gap left by seeking beyond the end reads as zeros
    fData.insert(fData.end(), b, b + n);  // appending: no zero fill to overwrite
  } else {
    // A write may straddle the end: with 10 bytes held, 4 bytes written at position 8 overwrite 2
    // and append 2.
    const size_t inside = std::min(n, fData.size() - fPos);
    std::memcpy(fData.data() + fPos, b, inside);
    fData.insert(fData.end(), b + inside, b + n);
  }
  fPos += n;
}

void TIEStream::WriteInt32(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  // Shifting the bytes out fixes the stored order whatever the machine's own byte order.
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                        static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  WriteBytes(b, 4);
}

void TIEStream::WriteDouble(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  WriteBytes(b, 8);
}

void TIEStream::WriteWideString(const std::string& utf8) {
  const std::u16string w = Utf8ToUtf16(utf8);
  // The count is in UTF-16 units, not characters or bytes; a character outside the basic plane
  // counts as 2.
  WriteInt32(static_cast<int32_t>(w.size()));
  std::vector<uint8_t> bytes(w.size() * 2);
  for (size_t i = 0; i < w.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(w[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(w[i] >> 8);
  }
  WriteBytes(bytes.data(), bytes.size());
}

// Writes through the normal path at pos and then returns, so that a length known only at the end
// can be filled in without disturbing later writes.
void TIEStream::PatchInt32(size_t pos, int32_t v) {
  const size_t back = fPos;
  fPos = pos;
  WriteInt32(v);
  fPos = back;
}

void TIEStream::Require(size_t n) const {
  if (n > Remaining()) throw EIEException(kCorruptStream);
}

void TIEStream::ReadBytes(void* p, size_t n) {
  Require(n);
  // The copy is skipped for n = 0, where p may be null.
  if (n) std::memcpy(p, Bytes() + fPos, n);
  fPos += n;
  if (fMapped) ReleaseBehind();
}

uint8_t TIEStream::ReadByte() {
  Require(1);
  // Single values do not release memory themselves; the next ReadBytes or Skip covers everything
  // passed since the last release.
  return Bytes()[fPos++];
}

int32_t TIEStream::ReadInt32() {
  Require(4);
  const uint8_t* b = Bytes() + fPos;
  fPos += 4;
  return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                              (uint32_t(b[3]) << 24));
}

double TIEStream::ReadDouble() {
  Require(8);
  uint64_t u = 0;
  const uint8_t* b = Bytes() + fPos;
  for (int i = 0; i < 8; ++i) u |= uint64_t(b[i]) << (8 * i);
  fPos += 8;
  double v;
  std::memcpy(&v, &u, 8);
  // No stored field means anything as NaN or infinity; such a value would
  // only reach geometry and loops that cannot cope with it.
  if (!std::isfinite(v)) throw EIEException(kCorruptStream);
  return v;
}

std::string TIEStream::ReadWideString() {
  const int32_t n = ReadInt32();
  if (n < 0) throw EIEException(kCorruptStream);
  // Checked before the string is allocated, so a damaged count cannot claim more memory than the
  // stream could fill.
  Require(static_cast<size_t>(n) * 2);
  std::u16string w(static_cast<size_t>(n), u'\0');
  const uint8_t* b = Bytes() + fPos;
  for (int32_t i = 0; i < n; ++i)
    w[static_cast<size_t>(i)] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  fPos += static_cast<size_t>(n) * 2;
  return Utf16ToUtf8(w);
}

void TIEStream::Skip(size_t n) {
  Require(n);
  fPos += n;
  if (fMapped) ReleaseBehind();
}

// ---------------------------------------------------------------- UTF

std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    // Every round starts as U+FFFD with length 1, so a byte that opens no complete sequence is
    // replaced alone and decoding resumes at the next byte.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < n && (static_cast<uint8_t>(s[i + 1]) & 0xC0) == 0x80) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3Fu);
      len = 2;
      // An overlong form is replaced as a whole: C1 81 would decode to 0x41 and gives one U+FFFD
      // for both bytes.
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((c >> 4) == 0xE && i + 2 < n && (static_cast<uint8_t>(s[i + 1]) & 0xC0) == 0x80 &&
               (static_cast<uint8_t>(s[i + 2]) & 0xC0) == 0x80) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<uint8_t>(s[i + 2]) & 0x3Fu);
      len = 3;
      // Surrogate values are refused here, as they would otherwise appear as unpaired units in the
      // output.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if ((c >> 3) == 0x1E && i + 3 < n && (static_cast<uint8_t>(s[i + 1]) & 0xC0) == 0x80 &&
               (static_cast<uint8_t>(s[i + 2]) & 0xC0) == 0x80 &&
               (static_cast<uint8_t>(s[i + 3]) & 0xC0) == 0x80) {
      cp = ((c & 0x07u) << 18) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<uint8_t>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<uint8_t>(s[i + 3]) & 0x3Fu);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and whose lower ten bits give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // The low half was consumed with the high one. A surrogate without its partner becomes
      // U+FFFD in the next branch.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace zz
