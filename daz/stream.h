// TIEStream: the seekable little-endian byte stream that DAZ files and undo
// snapshots are written to and read from. It lives in memory so a document is
// written in one pass with back-patched lengths and reaches the disk in one
// atomic write. Every read is checked against the bytes that remain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zz {

class TIEStream {
 public:
  TIEStream() = default;
  explicit TIEStream(std::vector<uint8_t> data) : fData(std::move(data)) {}

  size_t Size() const { return fData.size(); }
  size_t Position() const { return fPos; }
  // Seeking beyond the end is allowed for writing; reads there fail.
  void Seek(size_t pos) { fPos = pos; }
  size_t Remaining() const { return fPos < fData.size() ? fData.size() - fPos : 0; }
  const std::vector<uint8_t>& Data() const { return fData; }
  std::vector<uint8_t>& Data() { return fData; }
  const uint8_t* Current() const { return fData.data() + fPos; }

  // Room for Bytes in all without regrowing.
  void Reserve(size_t Bytes) { fData.reserve(Bytes); }

  // --- writing at the position (the stream grows as needed)
  void WriteBytes(const void* p, size_t n);
  void WriteByte(uint8_t v) { WriteBytes(&v, 1); }
  void WriteBool(bool v) { WriteByte(v ? 1 : 0); }
  void WriteInt32(int32_t v);
  void WriteUInt32(uint32_t v) { WriteInt32(static_cast<int32_t>(v)); }
  void WriteDouble(double v);
  // int32 count of UTF-16 code units, then UTF-16LE text.
  void WriteWideString(const std::string& utf8);
  // Writes an int32 at pos and returns to where the stream was.
  void PatchInt32(size_t pos, int32_t v);

  // --- reading at the position; throws "File stream is corrupt" when the
  // bytes are not there.
  void ReadBytes(void* p, size_t n);
  uint8_t ReadByte();
  bool ReadBool() { return ReadByte() != 0; }
  int32_t ReadInt32();
  // A NaN or infinity is corrupt.
  double ReadDouble();
  std::string ReadWideString();
  void Skip(size_t n);
  // Throws unless n bytes remain.
  void Require(size_t n) const;

 private:
  std::vector<uint8_t> fData;
  size_t fPos = 0;
};

// The fixed message of a truncated or inconsistent stream.
inline constexpr const char* kCorruptStream = "File stream is corrupt";

// UTF-8 <-> UTF-16. Valid text round-trips exactly; invalid UTF-8 bytes and
// unpaired surrogates become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& s);
std::string Utf16ToUtf8(const std::u16string& s);

}  // namespace zz
