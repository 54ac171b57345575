// Conversion of decoded pixels described by an embedded ICC profile into sRGB.
// The readers open one transform per picture and run it over each row; a
// profile that is too big, damaged or of the wrong colour space leaves the
// transform closed and the reader keeps the pixels as decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "document/raster_image.h"

namespace zz {

// Largest embedded profile honoured; real ones stay far below.
inline constexpr size_t kMaxICCProfileSize = size_t(16) << 20;

// Layout of the source samples of one pixel and what a row converts into.
enum TIEProfileLayout : uint8_t {
  iplBGR8,           // B, G, R bytes -> sRGB B, G, R bytes
  iplBGR16,          // B, G, R native uint16 -> sRGB B, G, R native uint16
  iplGrey8,          // one byte -> grey byte with the sRGB tone curve
  iplGrey16,         // one native uint16 -> grey uint16 with the sRGB tone curve
  iplGreyInBGR8,     // grey repeated as B, G, R bytes (grey profile) -> sRGB B, G, R
  iplCMYK8,          // C, M, Y, K bytes, 0 = no ink (+ extra bytes) -> sRGB B, G, R bytes
  iplCMYK8Inverted,  // the same with 0 = full ink, as Adobe writes JPEG
};

class TIEColorProfileTransform {
 public:
  TIEColorProfileTransform();
  ~TIEColorProfileTransform();
  TIEColorProfileTransform(const TIEColorProfileTransform&) = delete;
  TIEColorProfileTransform& operator=(const TIEColorProfileTransform&) = delete;

  // Builds the transform from the profile to sRGB for source pixels in
  // Layout, each followed by ExtraBytes ignored bytes (CMYK layouts only).
  // False, and closed, when the profile is unusable.
  bool Open(const uint8_t* Profile, size_t Size, TIEProfileLayout Layout, int ExtraBytes = 0);
  bool IsOpen() const { return fTransform != nullptr; }
  void Close();

  // Converts Pixels pixels from Src into Dst; Src and Dst may be the same
  // row when the layout keeps the pixel size (every layout but CMYK).
  void ConvertRow(const void* Src, void* Dst, int Pixels) const;

 private:
  void* fTransform = nullptr;  // cmsHTRANSFORM
};

// The layout of a bitmap's own pixels (ie24RGB, ie48RGB, ie8g, ie16g), or
// false when its pixel format has none.
bool IEProfileLayoutOf(TIEPixelFormat PixelFormat, TIEProfileLayout& Layout);

// Converts every row of Bmp in place; false (Bmp untouched) when the profile
// is unusable for its pixels.
bool IEApplyColorProfile(TIEBitmap& Bmp, const uint8_t* Profile, size_t Size);

}  // namespace zz
