// Lossless JPEG (process 14, the predictive coding of ITU T.81 annex H), as
// DICOM stores exact pictures of 2 to 16 bits; this system's libjpeg does
// not decode it. Private to the codecs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zz {

struct TLosslessJpeg {
  uint32_t Width = 0, Height = 0, Components = 0;
  int Precision = 0;  // bits per sample
  // Samples interleaved, row by row: one byte each up to 8 bits, else two
  // (little endian).
  std::vector<uint8_t> Samples;
};

// Whether data is a JPEG stream whose frame is lossless (SOF3).
bool IsLosslessJpeg(const uint8_t* data, size_t size);

// Decodes a lossless JPEG stream of at most MaxPixels pixels; false with the
// reason in `why` when it is damaged or uses what is not read here
// (subsampled components, hierarchical or arithmetic coding).
bool DecodeLosslessJpeg(const uint8_t* data, size_t size, uint64_t MaxPixels, TLosslessJpeg& out,
                        std::string& why);

}  // namespace zz
