// TIEBitmap: the raster image of the document (backgrounds, image-layer pixels,
// rendered layer content, alpha channels, merge results, the view's back buffer).
//
// Storage: rows top-down in one heap block, each row padded to 32 bits
// (fBitAlignment). A bitmap may carry a separate ie8g alpha channel
// (255 = opaque) created on demand.
//
// Pixel layouts per format (bytes within a pixel, in memory order):
//   ie1g      1 bit per pixel, MSB first; 1 = white, 0 = black
//   ie8p      1 byte palette index into Palette() (256 TRGB)
//   ie8g      1 byte grey (0 black .. 255 white)
//   ie16g     1 uint16 grey (0 .. 65535), native endianness
//   ie24RGB   B, G, R
//   ie32f     1 float grey, 0.0 black .. 1.0 white
//   ieCMYK    C, M, Y, K, each 0 = no ink .. 255 = full ink
//   ie48RGB   uint16 B, G, R (0 .. 65535)
//   ieCIELab  L (0..255 for 0..100), a, b (int8, -128..127)
//   ie32RGB   B, G, R, A (A kept as stored; not the alpha channel)
//
// Writing PixelFormat converts through 8-bit sRGB-like RGB:
//   grey      = round(0.299 R + 0.587 G + 0.114 B)
//   ie1g      = grey >= 128
//   ie8p      = 6x7x6 colour cube plus 4 greys, nearest entry (from RGB)
//   ie16g     = grey8 * 257; back: value >> 8 (rounded)
//   ie32f     = grey8 / 255; back: clamp(round(v * 255))
//   ieCMYK    : K = 255 - max(R,G,B); C = (255-R-K)*255/(255-K) ... (0 when K = 255)
//               back: R = (255-C)*(255-K)/255 rounded, likewise G, B
//   ie48RGB   = channel * 257; back: round(channel / 257)
//   ieCIELab  : sRGB (D65) -> XYZ -> Lab; L stored * 255/100, a, b rounded to int8
//   ie32RGB   : A = 255 on conversion from other formats; dropped going back
// Converting between two formats that share a channel model keeps precision
// where the target can hold it (ie16g <-> ie32f, ie48RGB -> ie16g grey of 16 bits).
// The alpha channel is kept unchanged by format conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "document/ie_types.h"

namespace zz {

enum TIEPixelFormat : uint8_t {
  ieNull, ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ie48RGB, ieCIELab, ie32RGB
};
inline constexpr int kPixelFormatCount = 11;

int BitCountOf(TIEPixelFormat pf);
int ChannelCountOf(TIEPixelFormat pf);

enum TResampleFilter : uint8_t {
  rfNone, rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell, rfNearest,
  rfLinear, rfFastLinear, rfBilinear, rfBicubic, rfProjectBW, rfProjectWB,
  rfWICNearestNeighbor, rfWICLinear, rfWICCubic, rfWICFant, rfWICCubicHQ
};

enum TIEAntialiasMode : uint8_t { ierNone, ierFast, ierBilinear, ierBicubic };

// Blend modes of a layer over what lies beneath it; ielNormal is plain "over".
enum TIERenderOperation : uint8_t {
  ielNormal, ielAdd, ielSub, ielDiv, ielMul, ielOR, ielAND, ielXOR, ielMAX, ielMIN,
  ielAverage, ielHue, ielSaturation, ielColor, ielLuminosity, ielScreen, ielNegation,
  ielExclusion, ielOverlay, ielLighten, ielDarken, ielColorDodge, ielColorBurn,
  ielSoftLight, ielHardLight, ielReflect, ielGlow, ielFreeze, ielHeat, ielStamp,
  ielInterpolation, ielDifference, ielPhoenix, ielLinearDodge, ielLinearBurn,
  ielLinearLight, ielVividLight, ielPinLight, ielHardMix, ielSubtractive, ielDivide,
  ielGrainExtract, ielGrainMerge, ielSoftLightSvg, ielLighterColor
};
inline constexpr int kRenderOperationCount = 45;

enum TIEHAlign : uint8_t { iehLeft, iehCenter, iehRight };
enum TIEVAlign : uint8_t { ievTop, ievCenter, ievBottom };

// File parameters that travel with a bitmap (defined by the image I/O layer).
class TIEBitmapParams {
 public:
  virtual ~TIEBitmapParams() = default;
  virtual std::unique_ptr<TIEBitmapParams> Clone() const = 0;
};

class TIEBitmap {
 public:
  // An empty bitmap: ieNull, 0 x 0, no alpha channel, both modified flags false.
  TIEBitmap();
  TIEBitmap(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha);
  TIEBitmap(int ImageWidth, int ImageHeight, TIEPixelFormat ImagePixelFormat,
            double FillValue = -1, int Alpha = 255);
  ~TIEBitmap();
  TIEBitmap(const TIEBitmap&) = delete;
  TIEBitmap& operator=(const TIEBitmap&) = delete;

  // (Re)allocates. FillValue: -1 leaves pixels unset, clNone makes transparent
  // white (alpha channel of 0), anything else is passed to Fill. Alpha < 255
  // fills the (created) alpha channel. False (and 0 x 0) when the block cannot
  // be reserved or the size is negative or absurd.
  bool Allocate(int ImageWidth, int ImageHeight, TIEPixelFormat ImagePixelFormat,
                double FillValue = -1, int Alpha = 255);
  bool Allocate(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha);

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  // Keep the top-left pixels; newly exposed pixels are uninitialised.
  void SetWidth(int v);
  void SetHeight(int v);
  TIEPixelFormat PixelFormat() const { return fPixelFormat; }
  void SetPixelFormat(TIEPixelFormat pf);  // converts the pixels
  int BitCount() const { return fBitCount; }
  int ChannelCount() const { return fChannelCount; }
  int64_t RowLen() const { return fRowLen; }
  int BitAlignment() const { return fBitAlignment; }
  bool IsEmpty() const { return fWidth <= 0 || fHeight <= 0 || !fData; }

  // Row 0 is the top row. Row must be in [0, Height).
  uint8_t* GetScanline(int Row) { return fData.get() + static_cast<int64_t>(Row) * fRowLen; }
  const uint8_t* GetScanline(int Row) const { return fData.get() + static_cast<int64_t>(Row) * fRowLen; }

  std::array<TRGB, 256>& Palette() { return fPalette; }
  const std::array<TRGB, 256>& Palette() const { return fPalette; }

  // Colour access through the format (slow; for tests and odd formats only).
  TRGB GetPixelRGB(int x, int y) const;
  void SetPixelRGB(int x, int y, TRGB c);

  void Fill(double Value);

  bool HasAlphaChannel(bool Validate = false);
  bool HasAlphaChannel() const { return fAlphaChannel != nullptr; }
  TIEBitmap* AlphaChannel();  // created (all 255) on first request
  const TIEBitmap* AlphaChannelOrNull() const { return fAlphaChannel.get(); }
  void RemoveAlphaChannel(bool Merge = false, TColor BackgroundColor = clWhite);
  uint8_t GetAlpha(int x, int y);
  void SetAlpha(int x, int y, uint8_t v);
  bool IsAlpha() const { return fIsAlpha; }
  bool Full() const { return fFull; }

  void Assign(const TIEBitmap& Source);
  void AssignEx(const TIEBitmap& Source, bool AssignParams);

  void Changed();
  bool Modified() const { return fModified; }
  void SetModified(bool v) { fModified = v; }
  bool ModifiedUpdateLayer() const { return fModified_UpdateLayer; }
  void SetModifiedUpdateLayer(bool v) { fModified_UpdateLayer = v; }
  std::function<void(TIEBitmap*)> fOnChanged;

  TIELocation Location() const { return fLocation; }
  void SetLocation(TIELocation l) { fLocation = l; }
  void* Owner() const { return fOwner; }
  void SetOwner(void* o) { fOwner = o; }
  TIEBitmapParams* Params() const { return fParams.get(); }
  void SetParams(std::unique_ptr<TIEBitmapParams> p) { fParams = std::move(p); }

  // Scales the picture and its alpha channel to NewWidth x NewHeight (separable
  // kernels, correct in both directions). rfNone behaves as rfNearest.
  void Resample(int NewWidth, int NewHeight, TResampleFilter FilterType);
  // Counter-clockwise by Angle degrees into the rotated bounding box.
  void Rotate(double Angle, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor);
  void Flip(TFlipDir Dir);
  void FeatherAlphaEdges(int FeatherDepth);
  // Changes the canvas without scaling; new area gets BackgroundValue (as Fill)
  // and FillAlpha in the alpha channel (created when FillAlpha < 255).
  void Resize(int NewWidth, int NewHeight, double BackgroundValue, int FillAlpha,
              TIEHAlign HorizAlign, TIEVAlign VertAlign);

  // Draws the source rectangle (xSrc, ySrc, dxSrc, dySrc) of this bitmap scaled
  // into (xDst, yDst, dxDst, dyDst) of Dest (must be ie24RGB, else throws
  // "Dest bitmap must be ie24RGB"). XLUT/YLUT, when given, map each destination
  // column/row inside the rectangle (index 0 = xDst/yDst) to a source pixel and
  // imply nearest sampling; they must hold dxDst/dyDst entries. UpdRect (may be
  // null) clips the drawing in Dest coordinates. Pixel alpha (when EnableAlpha
  // and an alpha channel exists) is capped by Transparency and scaled by Opacity.
  void RenderToTIEBitmap(TIEBitmap& Dest, const int32_t* XLUT, const int32_t* YLUT,
                         const TRect* UpdRect, int xDst, int yDst, int dxDst, int dyDst,
                         int xSrc, int ySrc, int dxSrc, int dySrc, bool EnableAlpha,
                         bool SolidBackground, int Transparency, TResampleFilter Filter,
                         TIERenderOperation RenderOperation, double Opacity) const;

  // Like RenderToTIEBitmap onto a destination that keeps an alpha channel:
  // the result alpha is "over" of both; Dest is converted to ie24RGB if needed.
  // With Resample false the source is placed 1:1 at (DstX, DstY).
  void MergeWithAlpha(TIEBitmap& Dest, int DstX, int DstY, int DstWidth, int DstHeight,
                      int Transparency, TResampleFilter ResampleFilter,
                      TIERenderOperation Operation, bool Resample, double Opacity = 1.0) const;

  // Copies the picture into a host buffer of 32-bit pixels 0xFFRRGGBB
  // (little-endian B, G, R, 0xFF), Stride bytes per row, DestWidth x DestHeight,
  // with this bitmap's top-left at (xDst, yDst); clipped to the buffer.
  void DrawToCanvas(uint8_t* DestBits, int64_t Stride, int DestWidth, int DestHeight,
                    int xDst, int yDst) const;

 private:
  void FreeAll();
  bool Reserve(int w, int h, TIEPixelFormat pf);

  std::unique_ptr<TIEBitmap> fAlphaChannel;
  int32_t fWidth = 0, fHeight = 0;
  int32_t fBitCount = 0, fChannelCount = 0;
  int64_t fRowLen = 0;
  TIEPixelFormat fPixelFormat = ieNull;
  bool fIsAlpha = false;
  TIELocation fLocation = ieMemory;
  bool fFull = false;
  int32_t fBitAlignment = 32;
  bool fModified = false;
  bool fModified_UpdateLayer = false;
  void* fOwner = nullptr;
  std::unique_ptr<uint8_t[]> fData;
  std::array<TRGB, 256> fPalette{};
  std::unique_ptr<TIEBitmapParams> fParams;

  friend class TIEBitmapAccess;
};

// Largest pixel count a bitmap may hold; bigger requests fail cleanly.
inline constexpr int64_t kMaxBitmapPixels = int64_t(1) << 31;   // 2 Gi pixels
inline constexpr int32_t kMaxBitmapSide = 1 << 20;

}  // namespace zz
