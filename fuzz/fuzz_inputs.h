// Helpers that carry fuzz inputs past checksums and containers, so the
// mutations reach the decoders instead of stopping at a CRC or a ZIP check.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zz::fuzz {

inline void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// The input as a PNG: the signature put in front when it is missing and the
// CRC of every complete chunk recomputed.
inline std::vector<uint8_t> WithPngCrcs(const uint8_t* data, size_t size) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> v;
  if (size < 8 || std::memcmp(data, sig, 8) != 0) v.assign(sig, sig + 8);
  v.insert(v.end(), data, data + size);
  size_t pos = 8;
  while (v.size() - pos >= 12) {
    const uint32_t len = uint32_t(v[pos]) << 24 | uint32_t(v[pos + 1]) << 16 | uint32_t(v[pos + 2]) << 8 |
                         v[pos + 3];
    if (len > v.size() - pos - 12) break;
    const uLong crc = crc32(0, v.data() + pos + 4, uInt(len + 4));
    PutBE32(v.data() + pos + 8 + len, uint32_t(crc));
    pos += size_t(len) + 12;
  }
  return v;
}

inline void PutLE(std::vector<uint8_t>& o, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) o.push_back(uint8_t(v >> (8 * i)));
}

// A valid ZIP archive of stored (uncompressed) entries, in order.
inline std::vector<uint8_t> StoredZip(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
  std::vector<uint8_t> o, central;
  for (const auto& [name, body] : entries) {
    const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
    const uint32_t offset = uint32_t(o.size());
    PutLE(o, 0x04034b50, 4);
    PutLE(o, 20, 2);
    PutLE(o, 0, 2);  // flags
    PutLE(o, 0, 2);  // stored
    PutLE(o, 0, 4);  // time, date
    PutLE(o, crc, 4);
    PutLE(o, uint32_t(body.size()), 4);
    PutLE(o, uint32_t(body.size()), 4);
    PutLE(o, uint32_t(name.size()), 2);
    PutLE(o, 0, 2);
    o.insert(o.end(), name.begin(), name.end());
    o.insert(o.end(), body.begin(), body.end());
    PutLE(central, 0x02014b50, 4);
    PutLE(central, 20, 2);
    PutLE(central, 20, 2);
    PutLE(central, 0, 2);
    PutLE(central, 0, 2);
    PutLE(central, 0, 4);
    PutLE(central, crc, 4);
    PutLE(central, uint32_t(body.size()), 4);
    PutLE(central, uint32_t(body.size()), 4);
    PutLE(central, uint32_t(name.size()), 2);
    PutLE(central, 0, 2);  // extra
    PutLE(central, 0, 2);  // comment
    PutLE(central, 0, 2);  // disk
    PutLE(central, 0, 2);  // internal attributes
    PutLE(central, 0, 4);  // external attributes
    PutLE(central, offset, 4);
    central.insert(central.end(), name.begin(), name.end());
  }
  const uint32_t cdOffset = uint32_t(o.size());
  o.insert(o.end(), central.begin(), central.end());
  PutLE(o, 0x06054b50, 4);
  PutLE(o, 0, 4);
  PutLE(o, uint32_t(entries.size()), 2);
  PutLE(o, uint32_t(entries.size()), 2);
  PutLE(o, uint32_t(central.size()), 4);
  PutLE(o, cdOffset, 4);
  PutLE(o, 0, 2);
  return o;
}

}  // namespace zz::fuzz
