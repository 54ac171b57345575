// The registry of raster file types and the choice of a type from a file
// name's extension or from a file's content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "imageio/codecs/codec.h"
#include "imageio/codecs/io_params.h"

namespace zz {

// File type numbers in use.
enum : TIOFileType {
  ioUnknown = 0, ioTIFF = 1, ioGIF = 2, ioJPEG = 3, ioPCX = 4, ioBMP = 5, ioICO = 6, ioCUR = 7,
  ioPNG = 8, ioWMF = 9, ioEMF = 10, ioTGA = 11, ioPXM = 12, ioJP2 = 13, ioJ2K = 14, ioAVI = 15,
  ioWBMP = 16, ioPS = 17, ioPDF = 18, ioDCX = 19, ioRAW = 20, ioBMPRAW = 21, ioWMV = 22,
  ioOtherVideo = 23, ioPSD = 24, ioIEV = 25, ioDAZ = 26, ioALL = 27, ioDICOM = 28, ioHDP = 29,
  ioSVG = 31, ioDDS = 32, ioHEIF = 33, ioWEBP = 34, ioOpenRaster = 35, ioOtherWIC = 99, ioArchive = 8292
};

struct TIEFileFormatInfo {
  TIOFileType FileType = 0;
  std::string FullName;
  std::string Extensions;                // ";"-separated, upper case, no dots
  TCodecRead ReadFunction = nullptr;
  TCodecWrite WriteFunction = nullptr;
  TCodecTry TryFunction = nullptr;
  bool InternalFormat = true;            // handled by this program's own codecs
  // False for a type that is recognised but cannot be read on this system
  // (its reader only says why).
  bool Readable = true;
};

// What this system does with a registered type: read, write, and a note on
// what is missing or which forms are written ("HEIC and AVIF").
struct TIEFileTypeAbility {
  bool Read = false, Write = false;
  std::string Note;
};
TIEFileTypeAbility IEFileTypeAbilityOf(const TIEFileFormatInfo& Info);

// All entries in registration order.
const std::vector<TIEFileFormatInfo>& IEFileFormats();
// The entry of a type, null when the type is not registered.
const TIEFileFormatInfo* IEFileFormatInfo(TIOFileType FileType);

// "photo.JPG" -> "jpg" (lower case, no dot); "" when the name has none.
std::string IEExtractExtension(std::string_view FileName);

// Type for loading a file with this extension (with or without dot, any case); 0 if none.
TIOFileType IEExtToFileFormat(std::string_view Extension);
// Type for saving to a file with this extension (the save pattern list); 0 if none.
TIOFileType IESaveExtToFileFormat(std::string_view Extension);

// Type recognised from the content; 0 when nothing matches.
TIOFileType FindBufferFormat(const uint8_t* data, size_t size);
// The same for the rest of a stream (up to kMaxInputFileSize); the position is restored.
TIOFileType FindStreamFormat(std::istream& stream);
// The same for a file; 0 when it cannot be read.
TIOFileType FindFileFormat(const std::string& FileName);

// Content type judged against the file name's extension (used after a load by
// extension failed): camera-raw extension with TIFF content -> 20; an
// extension of a non-internal format keeps its type; else the content type.
TIOFileType ArbitrateContentFormat(TIOFileType ContentType, std::string_view Extension);

// Largest file or stream read into memory.
inline constexpr uint64_t kMaxInputFileSize = uint64_t(2) << 30;  // 2 GiB

// Reads a whole file (at most kMaxInputFileSize bytes); false when it cannot
// be opened or read or is too big, with why in Reason (errno's text) when
// Reason is not null.
bool IEReadFileBytes(const std::string& FileName, std::vector<uint8_t>& out,
                     std::string* Reason = nullptr);
// Reads the rest of a stream (at most kMaxInputFileSize bytes).
bool IEReadStreamBytes(std::istream& stream, std::vector<uint8_t>& out);

}  // namespace zz
