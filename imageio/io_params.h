// TIOParams: the parameters record of the input/output object. Codecs read
// their options from it and report what they found (size, image count, the
// file's native pixel format) back into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/raster_image.h"

namespace zz {

using TIOFileType = int32_t;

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
  TIEPixelFormat NativePixelFormat = ie24RGB;  // the format the file stores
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

  std::unique_ptr<TIEBitmapParams> Clone() const override {
    return std::make_unique<TIOParams>(*this);
  }
};

}  // namespace zz
