// TIEStream: the seekable little-endian byte stream that DAZ files and undo
// snapshots are written to and read from. It lives in memory so a document is
// written in one pass with back-patched lengths and reaches the disk in one
// atomic write. Every read is checked against the bytes that remain. A
// stream may also read bytes it does not own (a file already in memory)
// without copying them.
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
  // Reads the Size bytes at Data, which must outlive the stream and stay
  // unchanged; they are copied only if the stream is written to or its
  // Data() is asked for.
  static TIEStream View(const uint8_t* Data, size_t Size);

  // Marks [Data, Data + Size) as a read-only mapping of a file: a view inside
  // it gives the pages it has read past back to the system as it goes (the
  // file brings them back if they are read again), so a document loaded from
  // a mapped file is not held in memory twice. Unmark before unmapping.
  static void MarkMappedFile(const uint8_t* Data, size_t Size);
  static void UnmarkMappedFile(const uint8_t* Data);

  size_t Size() const { return fView ? fViewSize : fData.size(); }
  size_t Position() const { return fPos; }
  // Seeking beyond the end is allowed for writing; reads there fail.
  void Seek(size_t pos) {
    fPos = pos;
    if (fMapped) ReleaseBehind();
  }
  size_t Remaining() const { return fPos < Size() ? Size() - fPos : 0; }
  const std::vector<uint8_t>& Data() const {
    Own();
    return fData;
  }
  std::vector<uint8_t>& Data() {
    Own();
    return fData;
  }
  const uint8_t* Current() const { return Bytes() + fPos; }

  // Room for Bytes in all without regrowing.
  void Reserve(size_t Bytes) {
    Own();
    fData.reserve(Bytes);
  }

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
  const uint8_t* Bytes() const { return fView ? fView : fData.data(); }
  // Turns a view into a stream of its own bytes.
  void Own() const;
  // Lets go of the mapped pages before the position once enough of them are read.
  void ReleaseBehind();

  mutable std::vector<uint8_t> fData;
  mutable const uint8_t* fView = nullptr;
  size_t fViewSize = 0;
  size_t fPos = 0;
  mutable bool fMapped = false;  // the view lies in a marked file mapping
  size_t fReleased = 0;          // view bytes before this offset were let go
};

// The fixed message of a truncated or inconsistent stream.
inline constexpr const char* kCorruptStream = "File stream is corrupt";

// UTF-8 <-> UTF-16. Valid text round-trips exactly; invalid UTF-8 bytes and
// unpaired surrogates become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& s);
std::string Utf16ToUtf8(const std::u16string& s);

}  // namespace zz
