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
//   grey      = round(0.299 R + 0.587 G + 0.114 B); grey -> RGB sets R = G = B
//   ie1g      = grey >= 128
//   ie8p      = 6x7x6 colour cube (R, G, B levels) plus the greys 32, 96, 160, 224,
//               nearest entry by squared RGB distance; the palette is replaced
//               by that table. From ie8p: the colour of Palette()[index].
//   ie16g     = grey8 * 257; back: round(value / 257)
//   ie32f     = grey8 / 255; back: clamp(round(v * 255))
//   ieCMYK    : K = 255 - max(R,G,B); C = round((255-R-K)*255/(255-K)), likewise
//               M from G, Y from B (all 0 when K = 255)
//               back: R = round((255-C)*(255-K)/255), likewise G, B
//   ie48RGB   = channel * 257; back: round(channel / 257)
//   ieCIELab  : sRGB (D65) -> XYZ -> Lab; L stored round(L * 255/100), a, b
//               rounded and clamped to int8; back through XYZ, clamped to sRGB
//   ie32RGB   : A = 255 on conversion from other formats; dropped going back
// Conversions that keep more precision than 8 bits where both ends hold it:
//   ie16g <-> ie32f (v / 65535, clamp(round(v * 65535))), ie48RGB -> ie16g
//   (grey of the 16-bit channels), ie16g -> ie48RGB (R = G = B = v),
//   ie48RGB -> ie32f (grey16 / 65535), ie32f -> ie48RGB.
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

// Bits per pixel and channels per pixel of a format (0 for ieNull or values
// outside the enumeration).
int BitCountOf(TIEPixelFormat pf);
int ChannelCountOf(TIEPixelFormat pf);

// Resampling kernels. rfNone and rfNearest pick the nearest source pixel;
// rfLinear, rfFastLinear and rfBilinear are the triangle kernel; rfBicubic is
// Catmull-Rom; rfMitchell is Mitchell-Netravali (B = C = 1/3). The remaining
// values map to the closest of these: rfProjectBW, rfProjectWB and rfWICFant
// to a box (area) kernel, rfWICNearestNeighbor to rfNearest, rfWICLinear to
// rfLinear, rfWICCubic to rfBicubic, rfWICCubicHQ to rfLanczos3.
enum TResampleFilter : uint8_t {
  rfNone, rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell, rfNearest,
  rfLinear, rfFastLinear, rfBilinear, rfBicubic, rfProjectBW, rfProjectWB,
  rfWICNearestNeighbor, rfWICLinear, rfWICCubic, rfWICFant, rfWICCubicHQ
};

// Rotation sampling: ierNone nearest, ierFast and ierBilinear bilinear,
// ierBicubic Catmull-Rom over 4 x 4 pixels.
enum TIEAntialiasMode : uint8_t { ierNone, ierFast, ierBilinear, ierBicubic };

// Blend modes of a layer over what lies beneath it; ielNormal is plain "over".
// The per-channel formulas of every mode are listed in document/blend.h.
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

// Largest pixel count a bitmap may hold; bigger requests fail cleanly.
inline constexpr int64_t kMaxBitmapPixels = int64_t(1) << 31;   // 2 Gi pixels
inline constexpr int32_t kMaxBitmapSide = 1 << 20;

class TIEBitmap {
 public:
  // An empty bitmap: ieNull, 0 x 0, no alpha channel, both modified flags false.
  TIEBitmap();
  // Allocate(ImageWidth, ImageHeight, ie24RGB, FillColor, Alpha).
  TIEBitmap(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha);
  // Allocate(ImageWidth, ImageHeight, ImagePixelFormat, FillValue, Alpha).
  TIEBitmap(int ImageWidth, int ImageHeight, TIEPixelFormat ImagePixelFormat,
            double FillValue = -1, int Alpha = 255);
  ~TIEBitmap();
  TIEBitmap(const TIEBitmap&) = delete;
  TIEBitmap& operator=(const TIEBitmap&) = delete;

  // (Re)allocates. When size, format, FillValue (-1) and Alpha (255) all say
  // "as before" the pixels and alpha channel are kept; otherwise both are
  // dropped and a new block is reserved. FillValue: -1 leaves pixels unset,
  // clNone makes transparent white (alpha channel of 0), anything else is
  // passed to Fill. Alpha < 255 fills the (created) alpha channel with
  // max(Alpha, 0). Always ends with Changed. False (and 0 x 0 in the requested
  // format) when the block cannot be reserved, a side is negative or above
  // kMaxBitmapSide, or the pixel count exceeds kMaxBitmapPixels.
  bool Allocate(int ImageWidth, int ImageHeight, TIEPixelFormat ImagePixelFormat,
                double FillValue = -1, int Alpha = 255);
  // Allocate(ImageWidth, ImageHeight, ie24RGB, FillColor, Alpha).
  bool Allocate(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha);

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  // Keep the top-left pixels; newly exposed pixels are uninitialised. The alpha
  // channel follows; an impossible size leaves the bitmap unchanged.
  void SetWidth(int v);
  void SetHeight(int v);
  TIEPixelFormat PixelFormat() const { return fPixelFormat; }
  // Converts the pixels by the rules at the top of this file; ieNull drops the
  // pixels (0 x 0). Converting an empty bitmap only records the format.
  void SetPixelFormat(TIEPixelFormat pf);
  int BitCount() const { return fBitCount; }
  int ChannelCount() const { return fChannelCount; }
  int64_t RowLen() const { return fRowLen; }
  int BitAlignment() const { return fBitAlignment; }
  bool IsEmpty() const { return fWidth <= 0 || fHeight <= 0 || !fData; }

  // Row 0 is the top row. Row must be in [0, Height).
  uint8_t* GetScanline(int Row) { return fData.get() + static_cast<int64_t>(Row) * fRowLen; }
  const uint8_t* GetScanline(int Row) const { return fData.get() + static_cast<int64_t>(Row) * fRowLen; }

  // The ie8p colour table; a new bitmap starts with the grey ramp (entry i =
  // grey i), conversion to ie8p installs the colour cube described above.
  std::array<TRGB, 256>& Palette() { return fPalette; }
  const std::array<TRGB, 256>& Palette() const { return fPalette; }

  // Colour access through the format (slow; for tests and odd formats only).
  // x, y outside the bitmap throw EIEException "Index out of bounds (...)".
  TRGB GetPixelRGB(int x, int y) const;
  void SetPixelRGB(int x, int y, TRGB c);

  // Sets every pixel. ie1g: bits set when Value != 0; ie8p, ie8g: trunc(Value)
  // clamped to a byte; ie16g: trunc(Value) clamped to 0..65535; ie32f: Value;
  // colour formats (ie24RGB, ieCMYK, ie48RGB, ieCIELab, ie32RGB): trunc(Value)
  // as a TColor (system colours resolved), converted into the format.
  // fFull := every pixel byte is 255. The alpha channel is not touched.
  void Fill(double Value);

  // With Validate, an alpha channel whose pixels are all 255 is dropped first.
  bool HasAlphaChannel(bool Validate = false);
  bool HasAlphaChannel() const { return fAlphaChannel != nullptr; }
  // Created (all 255, same size) on first request; nullptr for a bitmap that is
  // itself an alpha channel.
  TIEBitmap* AlphaChannel();
  // As AlphaChannel, but a new channel's pixels are left unset: for readers
  // that write every row of it next. nullptr also when it cannot be reserved.
  TIEBitmap* AlphaChannelForOverwrite();
  const TIEBitmap* AlphaChannelOrNull() const { return fAlphaChannel.get(); }
  // Drops the alpha channel. With Merge, ie24RGB and ie32RGB pixels are first
  // flattened onto BackgroundColor per channel as c := b + (((c - b) *
  // (a * 1024)) >> 18) (arithmetic shift), ie8g onto the background's grey;
  // other formats drop the channel unmerged. Nothing for alpha bitmaps.
  void RemoveAlphaChannel(bool Merge = false, TColor BackgroundColor = clWhite);
  // Without an alpha channel GetAlpha creates it (all 255) and returns 255; an
  // alpha bitmap reads 255. x, y outside the bitmap throw EIEException.
  uint8_t GetAlpha(int x, int y);
  void SetAlpha(int x, int y, uint8_t v);
  bool IsAlpha() const { return fIsAlpha; }
  bool Full() const { return fFull; }

  // Copies size, format, palette, pixels and alpha channel (not the params,
  // owner or change callback); ends with Changed. A failed reservation leaves
  // this bitmap 0 x 0.
  void Assign(const TIEBitmap& Source);
  // Exchanges pixels, size, format, palette and alpha channel with Other
  // without copying; each keeps its identity (owner, listeners, parameters,
  // storage location). Both are marked changed.
  void SwapContent(TIEBitmap& Other);
  // Assign, and with AssignParams a clone of Source's params (or none).
  void AssignEx(const TIEBitmap& Source, bool AssignParams);

  // Sets fModified and fModified_UpdateLayer, then raises fOnChanged(this).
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
  // kernels, support widened by the reduction factor, edges clamped and
  // weights renormalised; channels filtered independently, not premultiplied).
  // ie8g, ie24RGB, ie32RGB and ieCMYK are filtered natively; ie1g, ie16g and
  // ie32f become ie8g first, ie8p, ie48RGB and ieCIELab become ie24RGB first,
  // and stay so. Sizes below 1 or above the caps, or an empty bitmap: nothing.
  void Resample(int NewWidth, int NewHeight, TResampleFilter FilterType);
  // Counter-clockwise by Angle degrees (y down) into the rotated bounding box,
  // round(|W cos| + |H sin|) x round(|W sin| + |H cos|). Multiples of 90 are
  // exact pixel moves in every format. Otherwise ie8g, ie24RGB, ie32RGB and
  // ieCMYK rotate natively, other formats become ie24RGB (ie8g for grey ones)
  // first. Uncovered corners get BackgroundColor; with an alpha channel or
  // clNone (then white) the alpha channel is rotated too and corners get 0.
  // Filtered modes blend the picture edge into the corners (antialiased).
  void Rotate(double Angle, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor);
  // Mirrors the picture and its alpha channel; fdNone does nothing.
  void Flip(TFlipDir Dir);
  // Ramps the alpha channel (created when missing) down towards transparent
  // pixels (alpha 0) and the bitmap's border: alpha *= min(1, d / (FeatherDepth
  // + 1)) with d the 3-4 chamfer distance, in pixels, to the nearest
  // transparent or outside pixel. An alpha bitmap feathers its own pixels.
  // FeatherDepth < 1 does nothing.
  void FeatherAlphaEdges(int FeatherDepth);
  // Changes the canvas without scaling; the old picture is aligned inside the
  // new one (centre offset = (new - old) div 2, may crop); the new area gets
  // BackgroundValue (as Fill) and FillAlpha in the alpha channel (created when
  // FillAlpha < 255; the old area keeps its alpha, 255 when it had none).
  void Resize(int NewWidth, int NewHeight, double BackgroundValue, int FillAlpha,
              TIEHAlign HorizAlign, TIEVAlign VertAlign);

  // Draws the source rectangle (xSrc, ySrc, dxSrc, dySrc) of this bitmap scaled
  // into (xDst, yDst, dxDst, dyDst) of Dest (must be ie24RGB, else throws
  // "Dest bitmap must be ie24RGB"). Nothing is drawn when a size is below 1 or
  // (xSrc, ySrc) lies beyond this bitmap; source pixels outside it repeat its
  // edge. XLUT/YLUT, when given, map each destination column/row inside the
  // rectangle (index 0 = xDst/yDst) to a source pixel and imply nearest
  // sampling; they must hold dxDst/dyDst entries. Without tables, rfNone and
  // rfNearest pick source pixel floor((i + 0.5) * dxSrc / dxDst) (likewise y);
  // other filters resample the visible part with that kernel first. UpdRect
  // (may be null) clips the drawing in Dest coordinates. The per-pixel opacity
  // is min(alpha, Transparency) / 255 * Opacity, alpha being the alpha channel
  // when EnableAlpha and one exists, else 255; the colour is Dest + (blend -
  // Dest) * opacity with the RenderOperation formula of document/blend.h.
  // Non-ie24RGB sources are converted to ie24RGB on the fly. SolidBackground
  // is accepted for callers and does not change the result.
  void RenderToTIEBitmap(TIEBitmap& Dest, const int32_t* XLUT, const int32_t* YLUT,
                         const TRect* UpdRect, int xDst, int yDst, int dxDst, int dyDst,
                         int xSrc, int ySrc, int dxSrc, int dySrc, bool EnableAlpha,
                         bool SolidBackground, int Transparency, TResampleFilter Filter,
                         TIERenderOperation RenderOperation, double Opacity) const;

  // Like RenderToTIEBitmap onto a destination that keeps an alpha channel
  // (created all 255 when missing; Dest is converted to ie24RGB if needed).
  // With Resample the whole source is scaled into (DstX, DstY, DstWidth,
  // DstHeight) with ResampleFilter; without, it is placed 1:1 at (DstX, DstY).
  // Per pixel: aU = min(alpha, Transparency) / 255 * Opacity, aL = Dest alpha,
  // cU = blend(cL, source) under Operation, aR = aU + (1 - aU) aL, colour =
  // (cU aU + cL aL (1 - aU)) / aR rounded (cU where aR = 0), alpha round(aR 255).
  void MergeWithAlpha(TIEBitmap& Dest, int DstX, int DstY, int DstWidth, int DstHeight,
                      int Transparency, TResampleFilter ResampleFilter,
                      TIERenderOperation Operation, bool Resample, double Opacity = 1.0) const;

  // Copies the picture into a host buffer of 32-bit pixels 0xFFRRGGBB
  // (little-endian B, G, R, 0xFF), Stride bytes per row, DestWidth x DestHeight,
  // with this bitmap's top-left at (xDst, yDst); clipped to the buffer. The
  // alpha channel is ignored; other formats are converted per row.
  void DrawToCanvas(uint8_t* DestBits, int64_t Stride, int DestWidth, int DestHeight,
                    int xDst, int yDst) const;

 private:
  void FreeAll();
  // Frees the pixels and reserves a block for w x h of pf (not filled); false,
  // and 0 x 0, when the size is invalid or the memory cannot be had.
  bool Reserve(int w, int h, TIEPixelFormat pf);
  // Takes size, format, pixels, palette, fFull and alpha channel of Other
  // (which is left empty); keeps owner, params, flags and the callback.
  void TakePixels(TIEBitmap& Other);
  // Copies the overlap of Source (at offset dx, dy) into this bitmap of the
  // same format; pixels outside the overlap are not touched.
  void CopyRectFrom(const TIEBitmap& Source, int dx, int dy);
  // Fill of the colour formats and ie8p with one colour; also used for white.
  void FillRGB(TRGB c);
  void RotateRightAngle(int quarterTurns);
  void RotateFree(double Angle, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor);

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

// Row length in bytes of a row of Width pixels of pf, padded to 32 bits; -1
// when Width is negative or above kMaxBitmapSide.
int64_t RowLenOf(int Width, TIEPixelFormat pf);

}  // namespace zz
