// Choices the image-layer record makes about pixels, shared with the
// container that sets them up.
#pragma once

#include <cstdint>

#include "document/raster_image.h"

namespace zz {

// The stored format for a requested CompressionFormat: 1 (TIFF) and 10001
// become -1; 9998 and above choose by content (JPEG when the picture has no
// alpha channel or an entirely opaque one, else CompressionFormat - 10000).
// JPEG (3) of an image whose alpha channel is not entirely opaque stores PNG.
int32_t DAZStoredFormat(int32_t CompressionFormat, const TIEBitmap& Bitmap);

// False only for the empty picture and the 1 x 1 placeholder, whose record
// then carries no pixels.
bool DAZCarriesPixels(const TIEBitmap& Bitmap);

// A stored pixel format a record may name: a registered raster codec that
// reads, never a layered or vector file type (25, 26, 27).
bool DAZIsRasterCodecFormat(int32_t Format);

// Whether layers can be saved with this container compression value (a file
// may carry one that names no writer; it is then not taken as the setting).
bool DAZCanStorePixelsAs(int32_t CompressionFormat);

// The JPEG quality of image layers stored as JPEG; the container replaces it
// for the duration of a save with the document's own quality.
int32_t DAZLayerJPEGQuality();

class TIEDAZJPEGQualityScope {
 public:
  explicit TIEDAZJPEGQualityScope(int32_t Quality);
  ~TIEDAZJPEGQualityScope();
  TIEDAZJPEGQualityScope(const TIEDAZJPEGQualityScope&) = delete;
  TIEDAZJPEGQualityScope& operator=(const TIEDAZJPEGQualityScope&) = delete;

 private:
  int32_t fOld;
};

}  // namespace zz
