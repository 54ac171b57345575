// The header of a DAZ document and the kinds of its layer records, read
// without building the document.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "daz/stream.h"
#include "document/messages.h"

namespace zz::cli {

namespace {

constexpr char kMagic[] = "ZUZIRIZLAYERS";
// The thirteen letters without the terminating NUL.
constexpr size_t kMagicLen = 13;

// Works only while the six message ids from IEMSG_IMAGE on stand in the order of the kinds 0 to 5.
std::string KindName(int32_t kind) {
  if (kind < 0 || kind > 5) return "unknown kind " + std::to_string(kind);
  return IEMsg(IEMSG_IMAGE + kind);
}

}  // namespace

// Prints while it reads, so a false return can follow lines already written to Out. A bad layer
// record only ends the list, and the result stays true.
bool DescribeDAZ(const uint8_t* Data, size_t Size, std::FILE* Out, std::string& Error) {
  try {
    TIEStream s(std::vector<uint8_t>(Data, Data + Size));
    // Covers the magic and three 32-bit integers, 25 bytes in all, before the comparison below
    // reads straight from Data.
    s.Require(kMagicLen + 12);
    if (std::string(reinterpret_cast<const char*>(Data), kMagicLen) != kMagic) {
      Error = "not a DAZ document";
      return false;
    }
    s.Skip(kMagicLen);
    const int32_t version = s.ReadInt32();
    const int32_t compression = s.ReadInt32();
    const int32_t count = s.ReadInt32();
    if (version <= 0 || count < 0) {
      Error = "damaged DAZ header";
      return false;
    }
    std::fprintf(Out, "Version: %d\n", version);
    std::fprintf(Out, "Pixel storage: %d\n", compression);
    std::fprintf(Out, "Layers: %d\n", count);
    bool thumbnailSkippable = true;
    if (version >= 7000) {
      const int32_t w = s.ReadInt32(), h = s.ReadInt32();
      const std::string description = s.ReadWideString();
      std::fprintf(Out, "Size: %d x %d\n", w, h);
      if (!description.empty()) std::fprintf(Out, "Description: %s\n", description.c_str());
      bool layer0 = true;
      if (version >= 8002) layer0 = s.ReadBool();
      std::fprintf(Out, "Background included: %s\n", layer0 ? "yes" : "no");
      const bool thumb = s.ReadBool();
      std::fprintf(Out, "Thumbnail: %s\n", thumb ? "yes" : "no");
      if (thumb) {
        if (version < 7003) {
          thumbnailSkippable = false;  // a bare PNG stream: its end is not recorded
        } else {
          const int32_t len = s.ReadInt32();
          // The length counts its own four bytes: 1004 skips 1000 more. Below 4 the subtraction
          // would wrap to a huge size_t.
          if (len < 4) throw std::runtime_error("damaged thumbnail length");
          s.Skip(static_cast<size_t>(len) - 4);
        }
      }
    }
    if (version < 6400 || !thumbnailSkippable) return true;  // records not listed
    for (int32_t i = 0; i < count; ++i) {
      const size_t start = s.Position();
      s.Require(28);
      const int32_t length = s.ReadInt32();
      s.ReadInt32();  // record version
      const int32_t kind = s.ReadInt32();
      // The length runs from the start of the record, so one of 60 bytes at 100 puts the next at
      // 160. The minimum of 28 also keeps the loop moving forward.
      if (length < 28 || static_cast<size_t>(length) > Size - start) {
        std::fprintf(Out, "Layer %d: damaged record\n", i);
        break;
      }
      std::fprintf(Out, "Layer %d: %s\n", i, KindName(kind).c_str());
      // Seeking by length passes over the unread body, whatever the kind.
      s.Seek(start + static_cast<size_t>(length));
    }
    return true;
  } catch (const std::exception&) {
    Error = "damaged DAZ header";
    return false;
  }
}

}  // namespace zz::cli
