// Bounded reading and simple writing of the byte layouts used by the small
// raster formats. A reader never touches memory outside [data, data + size):
// a read past the end yields 0 and latches Failed(), so a parser can read a
// whole header and check once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zz {

// Keeps fPos <= fSize at all times, which is what lets Remaining() subtract without wrapping. The
// bytes are borrowed, so the buffer must outlive the reader. Once fFailed is set, no method clears
// it.
class TByteReader {
 public:
  // A null pointer forces the size to 0, so later reads fail the bounds test instead of
  // dereferencing it.
  TByteReader(const uint8_t* data, size_t size) : fData(data), fSize(data ? size : 0) {}

  size_t Size() const { return fSize; }
  size_t Pos() const { return fPos; }
  size_t Remaining() const { return fSize - fPos; }
  bool Failed() const { return fFailed; }
  bool Ok() const { return !fFailed; }
  // Compares n with what is left rather than testing fPos + n, because a huge 64-bit length taken
  // from a file could wrap that sum.
  bool Has(uint64_t n) const { return n <= Remaining(); }
  const uint8_t* Data() const { return fData; }

  bool Seek(uint64_t pos) {
    // pos == fSize is accepted and means "at the end". A refused seek leaves the position where it
    // was, and a later good seek does not clear the failure.
    if (pos > fSize) return Fail();
    fPos = static_cast<size_t>(pos);
    return true;
  }
  bool Skip(uint64_t n) {
    if (!Has(n)) return Fail();
    fPos += static_cast<size_t>(n);
    return true;
  }
  // Pointer to the next n bytes (and advances), or nullptr when fewer remain.
  const uint8_t* Take(uint64_t n) {
    if (!Has(n)) {
      Fail();
      return nullptr;
    }
    const uint8_t* p = fData + fPos;
    fPos += static_cast<size_t>(n);
    return p;
  }
  // The next byte without consuming it; -1 at the end.
  int Peek() const { return fPos < fSize ? fData[fPos] : -1; }

  uint8_t U8() {
    if (fPos >= fSize) {
      Fail();
      return 0;
    }
    return fData[fPos++];
  }
  uint16_t U16LE() { return static_cast<uint16_t>(Uint(2, false)); }
  uint16_t U16BE() { return static_cast<uint16_t>(Uint(2, true)); }
  uint32_t U32LE() { return static_cast<uint32_t>(Uint(4, false)); }
  uint32_t U32BE() { return static_cast<uint32_t>(Uint(4, true)); }
  uint64_t U64BE() { return Uint(8, true); }
  int32_t I32LE() { return static_cast<int32_t>(U32LE()); }
  int16_t I16BE() { return static_cast<int16_t>(U16BE()); }

 private:
  bool Fail() {
    fFailed = true;
    return false;
  }
  uint64_t Uint(int n, bool bigEndian) {
    if (!Has(static_cast<uint64_t>(n))) {
      Fail();
      // A short read drops the leftover bytes, so later integer reads fail too: with 3 bytes left,
      // U32LE() returns 0 and Remaining() becomes 0. Skip() and Take() leave the position alone
      // when they fail.
      fPos = fSize;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      // Bytes are picked most significant first in either order. For 34 12 read little-endian, i =
      // 0 picks 0x12 and i = 1 picks 0x34, giving 0x1234.
      uint64_t b = fData[fPos + (bigEndian ? i : n - 1 - i)];
      v = (v << 8) | b;
    }
    fPos += static_cast<size_t>(n);
    return v;
  }

  const uint8_t* fData;
  size_t fSize;
  size_t fPos = 0;
  bool fFailed = false;
};

// The Load functions check no bounds; the caller must already know that 2 or 4 bytes are readable
// at p.
inline uint16_t LoadU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint16_t LoadU16BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t LoadU32LE(const uint8_t* p) {
  // Each byte is widened before shifting, since a uint8_t promotes to int and 0x80 << 24 does not
  // fit a 32-bit int.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t LoadU32BE(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Appending writers for encoders.
inline void PutU8(std::vector<uint8_t>& o, uint32_t v) { o.push_back(static_cast<uint8_t>(v)); }
inline void PutU16LE(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32LE(std::vector<uint8_t>& o, uint32_t v) {
  // Low half first: 0x12345678 is appended as 78 56 34 12.
  PutU16LE(o, v & 0xFFFF);
  PutU16LE(o, v >> 16);
}
inline void PutU16BE(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(static_cast<uint8_t>(v >> 8));
  o.push_back(static_cast<uint8_t>(v));
}
inline void PutU32BE(std::vector<uint8_t>& o, uint32_t v) {
  PutU16BE(o, v >> 16);
  PutU16BE(o, v & 0xFFFF);
}
inline void PutBytes(std::vector<uint8_t>& o, const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  o.insert(o.end(), b, b + n);
}
// The terminating zero is not written.
inline void PutText(std::vector<uint8_t>& o, const char* s) { PutBytes(o, s, std::strlen(s)); }
// Overwrites four bytes already in o, typically a size known only later. It does not grow the
// vector, so at + 4 must not exceed o.size().
inline void PatchU32LE(std::vector<uint8_t>& o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PatchU32BE(std::vector<uint8_t>& o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace zz
