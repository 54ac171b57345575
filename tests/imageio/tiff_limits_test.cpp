// TIFF pages whose declared sizes no file of their length can hold are
// refused with the reason before libtiff reserves memory for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "imageio/codecs/codecs.h"

namespace zz {
namespace {

struct TEntry {
  uint16_t tag;
  uint32_t value;
};

// A little-endian classic TIFF of one page: the entries (as LONGs, sorted),
// then `pixels` bytes of uncompressed samples the strip points at.
std::vector<uint8_t> HandMadeTiff(std::vector<TEntry> entries, uint32_t pixels) {
  const uint32_t dataAt = 8 + 2 + uint32_t(entries.size() + 1) * 12 + 4;
  entries.push_back({273, dataAt});  // StripOffsets
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.tag < b.tag; });
  std::vector<uint8_t> v = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&](uint32_t x, int n) {
    for (int i = 0; i < n; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  put(uint32_t(entries.size()), 2);
  for (const TEntry& e : entries) {
    put(e.tag, 2);
    put(4, 2);  // LONG
    put(1, 4);
    put(e.value, 4);
  }
  put(0, 4);  // no next page
  v.resize(v.size() + pixels, 0x80);
  return v;
}

TEST(TiffLimits, PagesDeclaringMoreThanTheFileCanHoldAreRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::vector<TEntry> entries;
    uint32_t pixels;
    const char* reason;  // empty: the page reads
  } cases[] = {
      {"plain 7 x 7 grey",
       {{256, 7}, {257, 7}, {258, 8}, {259, 1}, {262, 1}, {277, 1}, {278, 7}, {279, 49}},
       49,
       ""},
      // Found by fuzzing: 34817 samples a pixel made libtiff ask for 13 GB
      // for one strip of a 209-byte file.
      {"samples a pixel",
       {{256, 7}, {257, 54527}, {258, 8}, {259, 5}, {262, 1}, {277, 34817}, {278, 54527}, {279, 8}},
       8,
       "MB of samples for 7 \u00d7 54527 pixels in a"},
      {"one huge tile",
       {{256, 7}, {257, 7}, {258, 8}, {259, 1}, {262, 1}, {277, 1}, {322, 65536}, {323, 65536}, {325, 8}},
       8,
       "MB of samples for 7 \u00d7 7 pixels"},
      {"pixels", {{256, 40000}, {257, 40000}, {258, 8}, {259, 5}, {262, 1}, {277, 1}, {279, 8}}, 8,
       "declares 40000 \u00d7 40000 pixels in a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = HandMadeTiff(c.entries, c.pixels);
    TIOParams p;
    TIEBitmap b;
    const bool ok = ReadTIFF(file.data(), file.size(), b, p);
    if (*c.reason == 0) {
      EXPECT_TRUE(ok) << p.ErrorReason;
      EXPECT_EQ(b.Width(), 7);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_NE(p.ErrorReason.find("page 1 of the TIFF file declares"), std::string::npos) << p.ErrorReason;
    EXPECT_NE(p.ErrorReason.find(c.reason), std::string::npos) << p.ErrorReason;
    EXPECT_NE(p.ErrorReason.find(std::to_string(file.size()) + "-byte file: it is damaged"), std::string::npos)
        << p.ErrorReason;
  }
}

}  // namespace
}  // namespace zz
