// Small helpers shared by the codec adapters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document/raster_image.h"
#include "imageio/codecs/io_params.h"

namespace zz {

// A picture of this size may be allocated.
inline bool IEValidSize(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxBitmapSide && h <= kMaxBitmapSide && w * h <= kMaxBitmapPixels;
}

// Allocates bmp as a W x H picture of format pf read from a file; a refusal
// is recorded as "not enough memory for a W × H picture" (not as damage).
inline bool IEAllocatePicture(TIEBitmap& bmp, int W, int H, TIEPixelFormat pf, TIOParams& p) {
  if (bmp.Allocate(W, H, pf)) return true;
  p.SetNoMemory(W, H);
  return false;
}

// Moves a freshly decoded picture (with its alpha channel or none) into out.
void IETakeBitmap(TIEBitmap& out, TIEBitmap& decoded);

// bmp itself when it already has format pf, else a converted copy held in tmp.
const TIEBitmap& IEAsFormat(const TIEBitmap& bmp, TIEPixelFormat pf, TIEBitmap& tmp);

// Records what a reader found.
inline void IESetReadInfo(TIOParams& p, int w, int h, TIEPixelFormat native) {
  p.Width = p.OriginalWidth = w;
  p.Height = p.OriginalHeight = h;
  p.NativePixelFormat = native;
}

// Alpha values of row y, or null when the bitmap has no alpha channel.
inline const uint8_t* IEAlphaRow(const TIEBitmap& bmp, int y) {
  const TIEBitmap* a = bmp.AlphaChannelOrNull();
  return a ? a->GetScanline(y) : nullptr;
}

// Records why a read or write failed, in the user's words, and returns false.
inline bool IEFail(TIOParams& p, const std::string& why) {
  p.ErrorReason = why;
  return false;
}

// Whether any alpha value is below 255.
bool IEHasTransparency(const TIEBitmap& bmp);

}  // namespace zz
