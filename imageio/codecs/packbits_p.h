// PackBits run-length decoding, as PSD channels and DICOM RLE segments
// store bytes: a count byte n, then n + 1 literal bytes (n < 128), one byte
// repeated 257 - n times (n > 128), or nothing (n = 128).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zz {

// Fills d[0, need) from s[0, n); false when the data ends first or a run
// would overflow the output.
inline bool UnpackBits(const uint8_t* s, size_t n, uint8_t* d, size_t need) {
  size_t i = 0, o = 0;
  while (o < need) {
    if (i >= n) return false;
    const int8_t c = static_cast<int8_t>(s[i++]);
    if (c >= 0) {
      const size_t len = static_cast<size_t>(c) + 1;
      if (len > n - i || len > need - o) return false;
      std::memcpy(d + o, s + i, len);
      i += len;
      o += len;
    } else if (c != -128) {
      const size_t len = static_cast<size_t>(1 - c);
      if (i >= n || len > need - o) return false;
      std::memset(d + o, s[i++], len);
      o += len;
    }
  }
  return true;
}

}  // namespace zz
