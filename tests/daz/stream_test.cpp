/*
 * Checks a byte stream with one shared read and write position, and its view form, which reads
 * bytes the caller keeps alive and moves to a private copy at the first write.
 */
#include <gtest/gtest.h>

#include <vector>

#include "daz/stream.h"
#include "document/ie_exception.h"

namespace zz {
namespace {

TEST(Stream, AViewReadsOutsideBytesAndCopiesThemOnlyWhenWritten) {
  TIEStream w;
  w.WriteInt32(-7);
  w.WriteDouble(2.5);
  w.WriteWideString("Grüße");
  const std::vector<uint8_t> file = w.Data();

  TIEStream v = TIEStream::View(file.data(), file.size());
  EXPECT_EQ(v.Size(), file.size());
  EXPECT_EQ(v.Current(), file.data());  // no copy while reading
  EXPECT_EQ(v.ReadInt32(), -7);
  EXPECT_EQ(v.ReadDouble(), 2.5);
  EXPECT_EQ(v.ReadWideString(), "Grüße");
  EXPECT_EQ(v.Remaining(), 0u);
  EXPECT_THROW(v.ReadByte(), EIEException);

  v.Seek(0);
  v.WriteInt32(99);  // the outside bytes stay as they were
  // The low byte of -7 is 0xF9; finding it here shows that writing 99 did not reach the caller's
  // bytes.
  EXPECT_EQ(file[0], uint8_t(-7 & 0xFF));
  EXPECT_NE(v.Current(), file.data() + 4);
  v.Seek(0);
  EXPECT_EQ(v.ReadInt32(), 99);
  EXPECT_EQ(v.ReadDouble(), 2.5);
  EXPECT_EQ(v.Size(), file.size());

  TIEStream empty = TIEStream::View(nullptr, 0);
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_THROW(empty.ReadInt32(), EIEException);
}

TEST(Stream, WritesOverwriteExtendAndFillGapsWithZeros) {
  TIEStream s;
  s.WriteBytes("abcd", 4);
  s.Seek(2);
  s.WriteBytes("XYZW", 4);  // half over the end
  s.Seek(8);
  s.WriteByte('!');  // beyond the end: bytes 6 and 7 are zeros
  const std::vector<uint8_t> want = {'a', 'b', 'X', 'Y', 'Z', 'W', 0, 0, '!'};
  EXPECT_EQ(s.Data(), want);
  // A patch leaves the position at 9 and stores the low byte first, so 0x01020304 puts 4 at index
  // 0 and 1 at index 3.
  s.PatchInt32(0, 0x01020304);
  EXPECT_EQ(s.Position(), 9u);
  EXPECT_EQ(s.Data()[0], 4);
  EXPECT_EQ(s.Data()[3], 1);
}

}  // namespace
}  // namespace zz
