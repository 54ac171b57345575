/*
 * Splits encapsulated DICOM pixel data into fragments, gathers the bytes of one frame from them
 * and, for RLE, expands those bytes into interleaved samples. The fragment list ties the first two
 * steps together: entry 0 is the offset table, picture data starts at entry 1, and the entries
 * point into the input buffer, which must outlive them. The transfer syntax lookup stands apart
 * and tells which kind of decoder a frame needs. Frame gathering and RLE decoding give a reason in
 * why when they fail.
 */
#include "imageio/codecs/dicom_frames_p.h"

#include <algorithm>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/packbits_p.h"

namespace zz::dicom {

// Each item is an 8-byte header (group, element, length) followed by its payload. On failure end
// is left untouched and fragments may already hold some items.
bool ReadFragments(const uint8_t* data, size_t size, std::vector<TFragment>& fragments, size_t& end) {
  TByteReader r(data, size);
  fragments.clear();
  uint64_t firstItem = 0;
  bool first = true;
  while (r.Remaining() >= 8) {
    const size_t at = r.Pos();
    const uint16_t group = r.U16LE(), elem = r.U16LE();
    const uint32_t len = r.U32LE();
    if (group != 0xFFFE) return false;
    if (elem == 0xE0DD) {  // sequence delimiter
      end = r.Pos();
      return true;
    }
    // 0xFFFFFFFF means an undefined length; the next item is found by the length alone, so such an
    // item cannot be stepped over.
    if (elem != 0xE000 || len == 0xFFFFFFFF) return false;
    const uint8_t* p = r.Take(len);
    if (!p) {
      // A last fragment cut by the end of the file keeps what is there.
      if (first || r.Remaining() == 0) return false;
      p = r.Data() + r.Pos();
      fragments.push_back({p, static_cast<uint32_t>(r.Remaining()), at - firstItem});
      end = size;
      return true;
    }
    // Set once the offset table is consumed, so offsets count from the header of the next item.
    // With an empty table firstItem is 8; a 100-byte fragment there has offset 0 and the one after
    // it 108, headers included.
    if (first) firstItem = r.Pos();
    fragments.push_back({p, len, first ? 0 : at - firstItem});
    first = false;
  }
  // Data that stops without a delimiter is accepted as long as at least one item was read.
  end = size;
  return !fragments.empty();
}

bool FrameBytes(const std::vector<TFragment>& fragments, uint32_t Frames, uint32_t Index,
                std::vector<uint8_t>& out, std::string& why) {
  out.clear();
  if (fragments.size() < 2) {
    why = "the compressed pixel data holds no frame";
    return false;
  }
  const size_t count = fragments.size() - 1;
  auto append = [&](const TFragment& f) { out.insert(out.end(), f.Data, f.Data + f.Size); };
  if (Frames == 1) {
    for (size_t i = 1; i < fragments.size(); ++i) append(fragments[i]);
    return true;
  }
  // With one fragment per frame the order alone identifies it and the offset table is not
  // consulted. Index must be below Frames.
  if (count == Frames) {
    append(fragments[1 + Index]);
    return true;
  }
  // Several fragments a frame: the offset table says where each begins.
  const TFragment& table = fragments[0];
  if (table.Size < 4 * uint64_t(Frames)) {
    why = "the compressed frames cannot be told apart (no offset table)";
    return false;
  }
  const uint64_t from = LoadU32LE(table.Data + 4 * Index);
  // A frame owns the fragments whose offset lies in [from, to), and the last frame runs to the
  // end. With table entries 0 and 216 and fragments at 0, 108 and 216, frame 0 gets the first two
  // and frame 1 the third.
  const uint64_t to = Index + 1 < Frames ? LoadU32LE(table.Data + 4 * (Index + 1)) : UINT64_MAX;
  for (size_t i = 1; i < fragments.size(); ++i)
    if (fragments[i].Offset >= from && fragments[i].Offset < to) append(fragments[i]);
  if (out.empty()) why = "the offset table names no data for frame " + std::to_string(Index);
  return !out.empty();
}

TSyntax SyntaxOf(const std::string& Uid, std::string& Name) {
  struct TKnown {
    const char* Uid;
    TSyntax Kind;
    const char* Name;
  };
  static const TKnown kKnown[] = {
      {"1.2.840.10008.1.2", TSyntax::Native, "Implicit VR Little Endian"},
      {"1.2.840.10008.1.2.1", TSyntax::Native, "Explicit VR Little Endian"},
      {"1.2.840.10008.1.2.5", TSyntax::RLE, "RLE Lossless"},
      {"1.2.840.10008.1.2.4.50", TSyntax::JPEG, "JPEG Baseline"},
      {"1.2.840.10008.1.2.4.51", TSyntax::JPEG, "JPEG Extended"},
      {"1.2.840.10008.1.2.4.57", TSyntax::JPEG, "JPEG Lossless"},
      {"1.2.840.10008.1.2.4.70", TSyntax::JPEG, "JPEG Lossless, first-order prediction"},
      {"1.2.840.10008.1.2.4.90", TSyntax::JPEG2000, "JPEG 2000 Lossless"},
      {"1.2.840.10008.1.2.4.91", TSyntax::JPEG2000, "JPEG 2000"},
      {"1.2.840.10008.1.2.2", TSyntax::Unsupported, "Explicit VR Big Endian"},
      {"1.2.840.10008.1.2.1.99", TSyntax::Unsupported, "Deflated Explicit VR Little Endian"},
      {"1.2.840.10008.1.2.4.80", TSyntax::Unsupported, "JPEG-LS Lossless"},
      {"1.2.840.10008.1.2.4.81", TSyntax::Unsupported, "JPEG-LS Near-Lossless"},
      {"1.2.840.10008.1.2.4.92", TSyntax::Unsupported, "JPEG 2000 Part 2 Lossless"},
      {"1.2.840.10008.1.2.4.93", TSyntax::Unsupported, "JPEG 2000 Part 2"},
      {"1.2.840.10008.1.2.4.100", TSyntax::Unsupported, "MPEG-2 video"},
      {"1.2.840.10008.1.2.4.102", TSyntax::Unsupported, "MPEG-4 video"},
      {"1.2.840.10008.1.2.4.201", TSyntax::Unsupported, "High-Throughput JPEG 2000 Lossless"},
      {"1.2.840.10008.1.2.4.202", TSyntax::Unsupported, "High-Throughput JPEG 2000 Lossless (RPCL)"},
      {"1.2.840.10008.1.2.4.203", TSyntax::Unsupported, "High-Throughput JPEG 2000"},
  };
  for (const TKnown& k : kKnown)
    if (Uid == k.Uid) {
      Name = k.Name;
      return k.Kind;
    }
  // An empty name marks an unknown UID; syntaxes that are known but unsupported keep theirs, so a
  // message can still name them.
  Name.clear();
  return TSyntax::Unsupported;
}

bool DecodeRle(const uint8_t* data, size_t size, const TFrameLayout& layout, std::vector<uint8_t>& out,
               std::string& why) {
  const uint32_t bytes = layout.BitsAllocated / 8;
  const uint32_t segments = layout.Samples * bytes;
  if (size < 64) {
    why = "the RLE frame has no header";
    return false;
  }
  const uint32_t stored = LoadU32LE(data);
  // The 64-byte header is a count and 15 offsets of 4 bytes each, hence the limit of 15 segments.
  if (stored != segments || segments > 15) {
    why = "the RLE frame holds " + std::to_string(stored) + " segments where " + std::to_string(segments) +
          " were expected";
    return false;
  }
  const size_t pixels = size_t(layout.Rows) * layout.Cols;
  // Two stored bytes expand to at most 128.
  if (pixels * segments > size * 64) {
    why = "the RLE frame is too short for its picture size";
    return false;
  }
  out.assign(pixels * segments, 0);
  std::vector<uint8_t> plane(pixels);
  for (uint32_t s = 0; s < segments; ++s) {
    const uint32_t from = LoadU32LE(data + 4 + 4 * s);
    const uint32_t to = s + 1 < segments ? LoadU32LE(data + 8 + 4 * s) : static_cast<uint32_t>(size);
    // The range tests come first, so that to - from cannot wrap and UnpackBits stays inside the
    // frame.
    if (from < 64 || from > to || to > size || !UnpackBits(data + from, to - from, plane.data(), pixels)) {
      why = "RLE segment " + std::to_string(s + 1) + " is damaged";
      return false;
    }
    // Segments run sample by sample, each word's most significant byte first.
    const uint32_t sample = s / bytes, byte = bytes - 1 - s % bytes;
    // With three 16-bit samples, segment 3 gives sample 1 and byte 0, the low byte, so pixel p
    // lands at (p * 3 + 1) * 2.
    for (size_t p = 0; p < pixels; ++p) out[(p * layout.Samples + sample) * bytes + byte] = plane[p];
  }
  return true;
}

}  // namespace zz::dicom
