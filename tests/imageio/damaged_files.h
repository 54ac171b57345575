// Hand-made damaged pictures shared by the codec and command-line tests.
#pragma once

#include <cstdint>
#include <vector>

namespace zz::test {

inline void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(uint8_t(v));
  o.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}

// An 8 x 6 RLE8 bitmap, rows bottom-up, each a run of its own index, ending
// with an end-of-bitmap marker; `rows` of them stored, `end` marker or not.
inline std::vector<uint8_t> Rle8Bmp(int rows, bool end) {
  std::vector<uint8_t> rle;
  for (int y = 0; y < rows; ++y) {
    rle.insert(rle.end(), {8, uint8_t(y + 1)});
    if (y < 5) rle.insert(rle.end(), {0, 0});
  }
  if (end) rle.insert(rle.end(), {0, 1});
  std::vector<uint8_t> o = {'B', 'M'};
  const uint32_t offBits = 14 + 40 + 8 * 4;
  Put32(o, offBits + uint32_t(rle.size()));
  Put32(o, 0);
  Put32(o, offBits);
  Put32(o, 40);
  Put32(o, 8);
  Put32(o, 6);
  Put16(o, 1);
  Put16(o, 8);
  Put32(o, 1);  // BI_RLE8
  Put32(o, uint32_t(rle.size()));
  Put32(o, 2835);
  Put32(o, 2835);
  Put32(o, 8);
  Put32(o, 0);
  for (int i = 0; i < 8; ++i) Put32(o, uint32_t(i * 0x202020));
  o.insert(o.end(), rle.begin(), rle.end());
  return o;
}

}  // namespace zz::test
