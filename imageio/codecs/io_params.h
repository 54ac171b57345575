// TIOParams: the parameters record of the input/output object. Codecs read
// their options from it and report what they found (size, image count, the
// file's native pixel format) back into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "document/raster_image.h"

namespace zz {

using TIOFileType = int32_t;

// What kind of failure ErrorReason describes, for callers that act on it (the
// command-line tool's exit codes).
enum TIOErrorKind : uint8_t {
  ioeNone,           // no failure
  ioeRead,           // the file could not be read (errno's text)
  ioeWrite,          // the file could not be written (errno's text)
  ioeUnknownFormat,  // the content is of no known type
  ioeUnsupported,    // the type cannot be read or written here
  ioeDamaged,        // the file is damaged or not of its type
  ioeNoMemory,       // a picture could not be allocated
};

struct TIOParams final : TIEBitmapParams {
  std::string FileName;          // file last loaded or saved
  TIOFileType FileType = 0;      // its type; also the fallback save type
  int32_t ImageIndex = 0;        // which image of a multi-image file
  int32_t ImageCount = 1;        // set by readers of multi-image files
  int32_t Width = 0, Height = 0; // of the image last read or written
  int32_t SamplesPerPixel = 3, BitsPerSample = 8;
  int32_t OriginalWidth = 0, OriginalHeight = 0;
  int32_t JPEG_Quality = 80;
  bool BMP_HandleTransparency = false;
  int32_t WEBP_Quality = 80;     // lossy WebP quality 0..100
  bool WEBP_Lossless = false;
  // JPEG 2000: compression ratio of the single quality layer; 0 = lossless.
  double J2000_Rate = 0;
  // HEIC/AVIF: lossy quality 0..100, or lossless.
  int32_t HEIF_Quality = 80;
  bool HEIF_Lossless = false;
  // The extension of the file a save writes to ("ppm", "avif"), lower case;
  // writers whose type covers several forms pick the one it names. Empty
  // for streams.
  std::string TargetExtension;
  TIEPixelFormat NativePixelFormat = ie24RGB;  // the format the file stores
  bool ICC_Present = false;      // the picture read carried an ICC profile
  // Type 21 "Raw Bitmap": headerless rows of this size and format.
  int32_t RAW_Width = 0, RAW_Height = 0;
  TIEPixelFormat RAW_PixelFormat = ie24RGB;
  int32_t RAW_RowAlign = 8;      // row padding in bits (8 = none)
  bool RAW_BottomUp = false;
  // DAZ container options and header values found on load.
  TIOFileType DAZ_Compression = -1;
  std::string DAZ_Description;
  bool DAZ_GetThumbnail = false;
  bool DAZ_StoreBackground = true;
  int32_t DAZ_SaveAsVersion = -1;
  int32_t DAZ_LayerCount = 0;
  int32_t DAZ_Version = 0;
  // Why the last read or write failed, in the user's words (the reader's
  // reason, errno's text); readers and writers set it when they return false.
  std::string ErrorReason;
  // Set by a read that delivered a picture decoded with missing or corrupt
  // data: what is wrong with it.
  std::string DamageReason;
  // The kind of the failure ErrorReason describes; readers that set only the
  // reason leave it to the caller, which then counts the file as damaged.
  TIOErrorKind ErrorKind = ioeNone;

  void SetError(TIOErrorKind Kind, std::string Reason) {
    ErrorKind = Kind;
    ErrorReason = std::move(Reason);
  }
  // "not enough memory for a W × H picture": a refused allocation.
  void SetNoMemory(int64_t W, int64_t H) {
    SetError(ioeNoMemory, "not enough memory for a " + std::to_string(W) + " \u00d7 " +
                              std::to_string(H) + " picture");
  }

  std::unique_ptr<TIEBitmapParams> Clone() const override {
    return std::make_unique<TIOParams>(*this);
  }
};

}  // namespace zz
