// Pictures decoded with missing or corrupt data say so: an RLE bitmap cut
// short, a JPEG with a flipped byte in its scan. An icon entry cut off by
// the end of the file is an error of its own, never another entry instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imageio/codecs/codecs.h"
#include "damaged_files.h"
#include "imageio/io.h"
#include "test_pictures.h"

namespace zz {
namespace {

using test::Put16;
using test::Put32;
using test::Rle8Bmp;

TEST(DamagedPictures, RleBitmapCutShortDecodesAndSaysSo) {
  const struct Case {
    int rows;
    bool end;
    bool damaged;
  } cases[] = {{6, true, false}, {6, false, false}, {3, false, true}, {5, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + (c.end ? " rows, end marker" : " rows"));
    const std::vector<uint8_t> file = Rle8Bmp(c.rows, c.end);
    TIEBitmap out;
    TIOParams p;
    p.DamageReason = "left from before";
    ASSERT_TRUE(ReadBMP(file.data(), file.size(), out, p));
    EXPECT_EQ(out.Width(), 8);
    EXPECT_EQ(!p.DamageReason.empty(), c.damaged) << p.DamageReason;
    if (c.damaged) {
      EXPECT_EQ(p.DamageReason, "the compressed data holds only " + std::to_string(c.rows) + " of 6 rows");
    }
  }
}

// The I/O object keeps the damage of the last load only.
TEST(DamagedPictures, LastDamageFollowsEachLoad) {
  const std::vector<uint8_t> cut = Rle8Bmp(3, false), whole = Rle8Bmp(6, true);
  TIEBitmap b;
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  ASSERT_TRUE(io.LoadFromBuffer(cut.data(), cut.size(), ioBMP));
  EXPECT_EQ(io.LastDamage(), "the compressed data holds only 3 of 6 rows");
  ASSERT_TRUE(io.LoadFromBuffer(whole.data(), whole.size(), ioBMP));
  EXPECT_EQ(io.LastDamage(), "");
  ASSERT_TRUE(io.LoadFromBuffer(cut.data(), cut.size(), ioBMP));
  EXPECT_FALSE(io.LoadFromBuffer(cut.data(), 20, ioBMP));
  EXPECT_EQ(io.LastDamage(), "");
}

// Two entries: the small one first in the file, the large one last and cut.
std::vector<uint8_t> IconWithCutEntry(size_t cut) {
  std::vector<uint8_t> small, large;
  TIEBitmap b16(16, 16, ie24RGB, 0.0), b32(32, 32, ie24RGB, 0.0);
  TIOParams p;
  EXPECT_TRUE(WriteICO(b16, p, small));
  EXPECT_TRUE(WriteICO(b32, p, large));
  // Each written file is a directory of one (6 + 16 bytes) and its data.
  const std::vector<uint8_t> d16(small.begin() + 22, small.end()), d32(large.begin() + 22, large.end());
  std::vector<uint8_t> o;
  Put16(o, 0);
  Put16(o, 1);
  Put16(o, 2);
  const uint32_t at16 = 6 + 32, at32 = at16 + uint32_t(d16.size());
  o.insert(o.end(), small.begin() + 6, small.begin() + 18);
  Put32(o, at16);
  o.insert(o.end(), large.begin() + 6, large.begin() + 18);
  Put32(o, at32);
  o.insert(o.end(), d16.begin(), d16.end());
  o.insert(o.end(), d32.begin(), d32.end() - long(cut));
  return o;
}

TEST(DamagedPictures, CutIconEntryIsAnErrorNotTheNextEntry) {
  const std::vector<uint8_t> whole = IconWithCutEntry(0), cut = IconWithCutEntry(100);
  TIEBitmap out;
  TIOParams p;
  ASSERT_TRUE(ReadICO(whole.data(), whole.size(), out, p));
  EXPECT_EQ(out.Width(), 32);
  TIEBitmap kept(3, 3, ie24RGB, 0.0);
  TIOParams q;
  EXPECT_FALSE(ReadICO(cut.data(), cut.size(), kept, q));
  EXPECT_EQ(kept.Width(), 3);
  EXPECT_EQ(q.ErrorReason, "the file ends 100 bytes before the end of picture 1 (32 x 32)");
  // The intact entry is still there under its own index.
  q.ImageIndex = 1;
  ASSERT_TRUE(ReadICO(cut.data(), cut.size(), out, q));
  EXPECT_EQ(out.Width(), 16);
  EXPECT_EQ(q.ImageCount, 2);
}

TEST(DamagedPictures, JpegWithAFlippedScanByteSaysSo) {
  TIEBitmap src;
  test::MakePicture(src, 96, 64);
  TIOParams p;
  std::vector<uint8_t> good;
  ASSERT_TRUE(WriteJPEG(src, p, good));
  TIEBitmap out;
  p.DamageReason = "left from before";
  ASSERT_TRUE(ReadJPEG(good.data(), good.size(), out, p));
  EXPECT_EQ(p.DamageReason, "");
  // The scan starts after the SOS marker segment; damage its middle.
  size_t sos = 0;
  for (size_t i = 2; i + 1 < good.size() && !sos; ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xDA) sos = i;
  ASSERT_GT(sos, 0u);
  const size_t scan = sos + 2 + (size_t(good[sos + 2]) << 8 | good[sos + 3]);
  std::vector<uint8_t> bad = good;
  bad[(scan + good.size()) / 2] = 0xFF;  // a marker where none can be
  bad[(scan + good.size()) / 2 + 1] = 0xD3;
  TIOParams q;
  ASSERT_TRUE(ReadJPEG(bad.data(), bad.size(), out, q));
  EXPECT_EQ(out.Width(), 96);
  EXPECT_NE(q.DamageReason.find("Corrupt JPEG data"), std::string::npos) << q.DamageReason;
}

}  // namespace
}  // namespace zz
