// Compressed DICOM pixel data: the frames of encapsulated pixel data and
// their decoding into the samples an uncompressed frame would hold. Private
// to the DICOM codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zz::dicom {

// One item of encapsulated pixel data; Offset counts from the first item
// after the offset table, as the offset table does.
struct TFragment {
  const uint8_t* Data = nullptr;
  uint32_t Size = 0;
  uint64_t Offset = 0;
};

// The items of encapsulated pixel data, the offset table first (possibly
// empty). False when the items are damaged.
bool ReadFragments(const uint8_t* data, size_t size, std::vector<TFragment>& fragments, size_t& end);

// The bytes of frame Index out of Frames: all fragments for one frame, one
// fragment per frame, or the frames the offset table delimits.
bool FrameBytes(const std::vector<TFragment>& fragments, uint32_t Frames, uint32_t Index,
                std::vector<uint8_t>& out, std::string& why);

enum class TSyntax { Native, RLE, JPEG, JPEG2000, Unsupported };

// How pixel data of a transfer syntax is stored; Name is what the user is
// told ("JPEG 2000"), empty for unknown syntaxes.
TSyntax SyntaxOf(const std::string& Uid, std::string& Name);

// The layout of the samples of one frame.
struct TFrameLayout {
  uint32_t Rows = 0, Cols = 0, Samples = 1, BitsAllocated = 8;
};

// An RLE frame as uncompressed samples (little-endian words, samples
// interleaved).
bool DecodeRle(const uint8_t* data, size_t size, const TFrameLayout& layout, std::vector<uint8_t>& out,
               std::string& why);

}  // namespace zz::dicom
