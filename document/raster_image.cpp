// TIEBitmap storage, allocation, filling, alpha channel, copying and the
// canvas operations that move pixels without filtering (flip, resize, feather).
#include "document/raster_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/pixel_convert.h"

namespace zz {

// Sizes, reserves, fills and rearranges the pixel block of a TIEBitmap and keeps its alpha
// channel, itself a TIEBitmap in ie8g, in step with it. Blocks are made in Reserve, with row
// lengths from RowLenOf. SetWidth, SetHeight and Resize build their result in a temporary bitmap,
// fill the overlap with CopyRectFrom and take it over with TakePixels, so a failed reservation
// leaves the picture as it was. fIsAlpha marks a bitmap that serves as an alpha channel and stops
// it from getting a channel of its own. Whole-picture operations finish with Changed, while Fill
// and the single-pixel setters leave that call to their caller.
int BitCountOf(TIEPixelFormat pf) {
  switch (pf) {
    case ie1g: return 1;
    case ie8p:
    case ie8g: return 8;
    case ie16g: return 16;
    case ie24RGB:
    case ieCIELab: return 24;
    case ie32f:
    case ieCMYK:
    case ie32RGB: return 32;
    case ie48RGB: return 48;
    default: return 0;
  }
}

int ChannelCountOf(TIEPixelFormat pf) {
  switch (pf) {
    case ie1g:
    case ie8p:
    case ie8g:
    case ie16g:
    case ie32f: return 1;
    case ie24RGB:
    case ie48RGB:
    case ieCIELab: return 3;
    case ieCMYK:
    case ie32RGB: return 4;
    default: return 0;
  }
}

// Rounds the bits of a row up to whole 32-bit words: 10 pixels of ie24RGB are 240 bits, (240 + 31)
// / 32 = 8 words, so 32 bytes. The 64-bit product and the early range check keep it from
// overflowing. ieNull has 0 bits per pixel and gives 0, which is a valid length, unlike -1.
int64_t RowLenOf(int Width, TIEPixelFormat pf) {
  if (Width < 0 || Width > kMaxBitmapSide) return -1;
  return (int64_t(Width) * BitCountOf(pf) + 31) / 32 * 4;
}

namespace {


// The exception names x when x is out of range, otherwise y.
void CheckInside(const TIEBitmap& b, int x, int y) {
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height() || b.IsEmpty())
    throw EIEException(FormatIndexOutOfBounds(x < 0 || x >= b.Width() ? x : y));
}

// Writes the Bpp-byte pattern Px over every pixel of every row; rows are
// produced from a small repeated block so the loop only stores.
void FillPattern(TIEBitmap& b, const uint8_t* Px, int Bpp) {
  // Only bytes that hold pixels are written; the padding at the end of a row keeps its content. An
  // ie1g row is rounded up to whole bytes, so the unused bits of its last byte are set as well.
  const int64_t rowBytes = b.PixelFormat() == ie1g ? (int64_t(b.Width()) + 7) / 8 : int64_t(b.Width()) * Bpp;
  bool uniform = true;
  for (int i = 1; i < Bpp; ++i) uniform = uniform && Px[i] == Px[0];
  // A pattern of equal bytes, such as black or white in ie24RGB, needs no pixel alignment and can
  // go through memset. ie1g must take this path, since its pattern is one byte for eight pixels.
  if (uniform) {
    for (int y = 0; y < b.Height(); ++y) std::memset(b.GetScanline(y), Px[0], size_t(rowBytes));
    return;
  }
  constexpr int kBlockPixels = 16;
  // Six bytes is the widest pixel (ie48RGB), so the block holds 16 pixels of any format.
  uint8_t block[kBlockPixels * 6];
  for (int i = 0; i < kBlockPixels; ++i) std::memcpy(block + i * Bpp, Px, size_t(Bpp));
  const int64_t blockBytes = int64_t(kBlockPixels) * Bpp;
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* d = b.GetScanline(y);
    int64_t left = rowBytes;
    for (; left >= blockBytes; left -= blockBytes, d += blockBytes) std::memcpy(d, block, size_t(blockBytes));
    // The rest is a whole number of pixels, so copying from the start of the block keeps the
    // pattern in phase. With 20 pixels of ie24RGB, 60 bytes split into one 48-byte block and 12
    // bytes, or 4 pixels.
    std::memcpy(d, block, size_t(left));
  }
}

}  // namespace

TIEBitmap::TIEBitmap() {
  for (int i = 0; i < 256; ++i) fPalette[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
}

TIEBitmap::TIEBitmap(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha) : TIEBitmap() {
  Allocate(ImageWidth, ImageHeight, FillColor, Alpha);
}

// The default constructor runs first to set up the palette. Allocate then ends with Changed, so
// the bitmap starts out modified. Its result is not passed on: a failed reservation shows only as
// a 0 x 0 bitmap.
TIEBitmap::TIEBitmap(int ImageWidth, int ImageHeight, TIEPixelFormat ImagePixelFormat,
                     double FillValue, int Alpha)
    : TIEBitmap() {
  Allocate(ImageWidth, ImageHeight, ImagePixelFormat, FillValue, Alpha);
}

TIEBitmap::~TIEBitmap() = default;

// Pixel format, bit and channel counts and palette stay as they were.
void TIEBitmap::FreeAll() {
  fData.reset();
  fAlphaChannel.reset();
  fWidth = fHeight = 0;
  fRowLen = 0;
  fFull = false;
}

// The old block is freed before the new one is requested, so callers that still need the pixels
// must reserve in another bitmap. The new format is recorded even on failure. fAlphaChannel is not
// touched and may no longer match the size; callers have to drop or replace it.
bool TIEBitmap::Reserve(int w, int h, TIEPixelFormat pf) {
  fData.reset();
  fPixelFormat = pf;
  fBitCount = BitCountOf(pf);
  fChannelCount = ChannelCountOf(pf);
  fWidth = fHeight = 0;
  fRowLen = 0;
  fFull = false;
  const int64_t rowLen = RowLenOf(w, pf);
  // Both sides are range-checked before the product is formed, and it is formed in 64 bits: two
  // sides of 1 << 20 each would give 1 << 40.
  if (rowLen < 0 || h < 0 || h > kMaxBitmapSide || int64_t(w) * h > kMaxBitmapPixels) return false;
  const int64_t bytes = rowLen * h;
  // A size of zero bytes succeeds without a block, so after true the bitmap can still be IsEmpty,
  // for example with ieNull or a height of 0.
  if (bytes > 0) {
    fData.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!fData) return false;
  }
  fWidth = w;
  fHeight = h;
  fRowLen = rowLen;
  return true;
}

// Replaces the alpha channel as well, with nothing if Other has none. A caller that wants to keep
// its own channel must move it into Other first, as SetWidth does. fIsAlpha of this bitmap is
// kept.
void TIEBitmap::TakePixels(TIEBitmap& Other) {
  fData = std::move(Other.fData);
  fWidth = Other.fWidth;
  fHeight = Other.fHeight;
  fRowLen = Other.fRowLen;
  fPixelFormat = Other.fPixelFormat;
  fBitCount = Other.fBitCount;
  fChannelCount = Other.fChannelCount;
  fPalette = Other.fPalette;
  fFull = Other.fFull;
  fAlphaChannel = std::move(Other.fAlphaChannel);
  if (fAlphaChannel) fAlphaChannel->fIsAlpha = true;
  Other.FreeAll();
}

bool TIEBitmap::Allocate(int ImageWidth, int ImageHeight, TIEPixelFormat ImagePixelFormat,
                         double FillValue, int Alpha) {
  bool ok = true;
  // A matching block is reused, not reserved again. A call that differs only in Alpha therefore
  // keeps the pixels and just replaces the alpha channel.
  const bool sameBlock = ImageWidth == fWidth && ImageHeight == fHeight &&
                         ImagePixelFormat == fPixelFormat && (fData || fRowLen * fHeight == 0);
  if (!sameBlock || FillValue != -1 || Alpha != 255) {
    fAlphaChannel.reset();
    if (!sameBlock) ok = Reserve(ImageWidth, ImageHeight, ImagePixelFormat);
    if (ok) {
      if (FillValue == double(clNone)) {
        FillRGB(TRGB{255, 255, 255});
        if (!fIsAlpha) AlphaChannel()->Fill(0);
      } else if (FillValue != -1) {
        Fill(FillValue);
      }
      // Runs after the clNone case, so an Alpha below 255 overrides the 0 written there. For an
      // alpha bitmap AlphaChannel returns nullptr, hence the fIsAlpha test here and above.
      if (Alpha < 255 && !fIsAlpha) AlphaChannel()->Fill(std::max(Alpha, 0));
    }
  }
  Changed();
  return ok;
}

bool TIEBitmap::Allocate(int ImageWidth, int ImageHeight, TColor FillColor, int Alpha) {
  return Allocate(ImageWidth, ImageHeight, ie24RGB, double(FillColor), Alpha);
}

// The offset is where Source's top-left pixel lands here. With dx = 3, column 3 receives source
// column 0; with dx = -2, column 0 receives source column 2 and the first two source columns are
// cut off.
void TIEBitmap::CopyRectFrom(const TIEBitmap& Source, int dx, int dy) {
  const int x0 = std::max(0, dx), y0 = std::max(0, dy);
  const int x1 = std::min(fWidth, dx + Source.fWidth), y1 = std::min(fHeight, dy + Source.fHeight);
  if (x1 <= x0 || y1 <= y0 || IsEmpty() || Source.IsEmpty()) return;
  if (fPixelFormat == ie1g) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = Source.GetScanline(y - dy);
      uint8_t* d = GetScanline(y);
      for (int x = x0; x < x1; ++x) PutBit(d, x, GetBit(s, x - dx));
    }
    return;
  }
  const int bpp = BytesPerPixelOf(fPixelFormat);
  for (int y = y0; y < y1; ++y)
    std::memcpy(GetScanline(y) + int64_t(x0) * bpp, Source.GetScanline(y - dy) + int64_t(x0 - dx) * bpp,
                size_t(x1 - x0) * bpp);
}

void TIEBitmap::SetWidth(int v) {
  if (v == fWidth) return;
  TIEBitmap out;
  out.fIsAlpha = fIsAlpha;
  // TakePixels overwrites the palette too, so it has to be copied into out or ie8p pixels would
  // lose their colours.
  out.fPalette = fPalette;
  if (!out.Reserve(v, fHeight, fPixelFormat)) return;
  out.CopyRectFrom(*this, 0, 0);
  // The channel is resized the same way and moved into out, because TakePixels would otherwise
  // discard it.
  if (fAlphaChannel) fAlphaChannel->SetWidth(v);
  out.fAlphaChannel = std::move(fAlphaChannel);
  TakePixels(out);
  Changed();
}

void TIEBitmap::SetHeight(int v) {
  if (v == fHeight) return;
  TIEBitmap out;
  out.fIsAlpha = fIsAlpha;
  out.fPalette = fPalette;
  if (!out.Reserve(fWidth, v, fPixelFormat)) return;
  out.CopyRectFrom(*this, 0, 0);
  if (fAlphaChannel) fAlphaChannel->SetHeight(v);
  out.fAlphaChannel = std::move(fAlphaChannel);
  TakePixels(out);
  Changed();
}

TRGB TIEBitmap::GetPixelRGB(int x, int y) const {
  CheckInside(*this, x, y);
  const uint8_t* row = GetScanline(y);
  uint8_t bgr[3];
  // The row codecs start at the first pixel of a byte, so they can be pointed at a single pixel
  // only in byte-aligned formats. ie1g needs bit access.
  if (fPixelFormat == ie1g) {
    bgr[0] = bgr[1] = bgr[2] = GetBit(row, x) ? 255 : 0;
  } else {
    RowToBGRFor(fPixelFormat)(row + int64_t(x) * BytesPerPixelOf(fPixelFormat), 1, fPalette.data(), bgr);
  }
  return TRGB{bgr[0], bgr[1], bgr[2]};
}

void TIEBitmap::SetPixelRGB(int x, int y, TRGB c) {
  CheckInside(*this, x, y);
  uint8_t* row = GetScanline(y);
  const uint8_t bgr[3] = {c.b, c.g, c.r};
  if (fPixelFormat == ie1g) {
    PutBit(row, x, GreyOf(c.r, c.g, c.b) >= 128);
  } else if (fPixelFormat == ie8p) {
    // The row encoder writes indices into the standard palette, while this bitmap may hold another
    // one, such as the grey ramp it starts with. The search therefore uses fPalette.
    row[x] = NearestPaletteIndex(fPalette, c.r, c.g, c.b);
  } else {
    BGRToRowFor(fPixelFormat)(bgr, 1, row + int64_t(x) * BytesPerPixelOf(fPixelFormat));
  }
}

void TIEBitmap::FillRGB(TRGB c) {
  if (IsEmpty()) return;
  const uint8_t bgr[3] = {c.b, c.g, c.r};
  uint8_t px[8] = {};
  const int bpp = BytesPerPixelOf(fPixelFormat);
  if (fPixelFormat == ie1g) {
    const bool on = GreyOf(c.r, c.g, c.b) >= 128;
    px[0] = on ? 0xFF : 0x00;
    FillPattern(*this, px, 1);
    fFull = on;
    return;
  }
  if (fPixelFormat == ie8p)
    px[0] = NearestPaletteIndex(fPalette, c.r, c.g, c.b);
  else
    BGRToRowFor(fPixelFormat)(bgr, 1, px);
  FillPattern(*this, px, bpp);
  // fFull is about stored bytes, not about white: white in ieCMYK is four zero bytes and gives
  // false.
  fFull = std::all_of(px, px + bpp, [](uint8_t v) { return v == 255; });
}

void TIEBitmap::Fill(double Value) {
  if (IsEmpty()) return;
  uint8_t px[8] = {};
  int bpp = BytesPerPixelOf(fPixelFormat);
  switch (fPixelFormat) {
    case ie1g:
      px[0] = Value != 0 ? 0xFF : 0x00;
      bpp = 1;
      break;
    case ie8p:
    case ie8g:
      // For ie8p the value is a palette index, not a colour. 300.7 becomes 255 and -5 becomes 0.
      px[0] = static_cast<uint8_t>(std::clamp(Trunc(Value), 0, 255));
      break;
    case ie16g: {
      const uint16_t v = static_cast<uint16_t>(std::clamp(Trunc(Value), 0, 65535));
      std::memcpy(px, &v, 2);
      break;
    }
    case ie32f: {
      const float v = static_cast<float>(Value);
      std::memcpy(px, &v, 4);
      break;
    }
    default: {  // the colour formats take Value as a TColor
      // Clamping makes the cast to int64_t well defined, and the cast to uint32_t then wraps, so
      // signed and unsigned forms of a colour agree: -16777211 and 4278190085 both give
      // 0xFF000005. NaN and infinities count as 0.
      const double t = std::isfinite(Value) ? std::clamp(std::trunc(Value), -4294967295.0, 4294967295.0) : 0;
      const TRGB c = TColor2TRGB(static_cast<TColor>(static_cast<uint32_t>(static_cast<int64_t>(t))));
      FillRGB(c);
      return;
    }
  }
  FillPattern(*this, px, bpp);
  fFull = std::all_of(px, px + bpp, [](uint8_t v) { return v == 255; });
}

// With Validate the channel object may be destroyed, so pointers obtained earlier from
// AlphaChannel must not be used afterwards. The scan stops after the first row with a value below
// 255. A channel without rows counts as all 255 and is dropped too.
bool TIEBitmap::HasAlphaChannel(bool Validate) {
  if (Validate && fAlphaChannel) {
    const TIEBitmap& a = *fAlphaChannel;
    bool all = true;
    for (int y = 0; y < a.fHeight && all; ++y) {
      const uint8_t* r = a.GetScanline(y);
      all = std::all_of(r, r + a.fWidth, [](uint8_t v) { return v == 255; });
    }
    if (all) fAlphaChannel.reset();
  }
  return fAlphaChannel != nullptr;
}

TIEBitmap* TIEBitmap::AlphaChannelForOverwrite() {
  if (fIsAlpha) return nullptr;
  if (!fAlphaChannel) {
    auto a = std::make_unique<TIEBitmap>();
    a->fIsAlpha = true;
    a->fLocation = fLocation == ieTBitmap ? ieMemory : fLocation;
    // fIsAlpha is already set at this point. The channel is installed only after Allocate
    // succeeds, so a failure leaves the bitmap without one. An existing channel is returned with
    // its pixels intact.
    if (!a->Allocate(fWidth, fHeight, ie8g, -1, 255)) return nullptr;
    fAlphaChannel = std::move(a);
  }
  return fAlphaChannel.get();
}

TIEBitmap* TIEBitmap::AlphaChannel() {
  if (fIsAlpha) return nullptr;
  if (!fAlphaChannel) {
    auto a = std::make_unique<TIEBitmap>();
    a->fIsAlpha = true;
    a->fLocation = fLocation == ieTBitmap ? ieMemory : fLocation;
    // The result is not checked: if the pixels cannot be reserved, a 0 x 0 channel is installed
    // and returned. GetAlpha and SetAlpha test IsEmpty for that reason.
    a->Allocate(fWidth, fHeight, ie8g, 255.0, 255);
    fAlphaChannel = std::move(a);
  }
  return fAlphaChannel.get();
}

void TIEBitmap::RemoveAlphaChannel(bool Merge, TColor BackgroundColor) {
  if (fIsAlpha || !fAlphaChannel) return;
  const TIEBitmap& a = *fAlphaChannel;
  if (Merge && !IsEmpty() && a.fWidth == fWidth && a.fHeight == fHeight) {
    const TRGB bg = TColor2TRGB(BackgroundColor);
    int step = 0, channels = 0;
    int bgc[3] = {bg.b, bg.g, bg.r};
    if (fPixelFormat == ie24RGB || fPixelFormat == ie32RGB) {
      // An ie32RGB pixel is stepped over by 4 bytes but only 3 are blended, so its stored A stays.
      // For formats not handled here step remains 0 and the loop below does not run.
      step = fPixelFormat == ie24RGB ? 3 : 4;
      channels = 3;
    } else if (fPixelFormat == ie8g) {
      step = channels = 1;
      bgc[0] = GreyOf(bg.r, bg.g, bg.b);
    }
    for (int y = 0; step && y < fHeight; ++y) {
      uint8_t* p = GetScanline(y);
      const uint8_t* ar = a.GetScanline(y);
      for (int x = 0; x < fWidth; ++x, p += step) {
        // The scale of 1024 and the shift by 18 divide by 256 overall: 200 over background 100 at
        // alpha 128 gives 100 + ((100 * 131072) >> 18) = 150. The product stays below 2^26 in
        // magnitude, so 32 bits are enough.
        const int32_t al = int32_t(ar[x]) * 1024;
        for (int c = 0; c < channels; ++c)
          p[c] = static_cast<uint8_t>(bgc[c] + (((p[c] - bgc[c]) * al) >> 18));
      }
    }
  }
  fAlphaChannel.reset();
  Changed();
}

uint8_t TIEBitmap::GetAlpha(int x, int y) {
  CheckInside(*this, x, y);
  if (fIsAlpha) return 255;
  const TIEBitmap* a = AlphaChannel();
  return a->IsEmpty() ? 255 : a->GetScanline(y)[x];
}

void TIEBitmap::SetAlpha(int x, int y, uint8_t v) {
  CheckInside(*this, x, y);
  if (fIsAlpha) return;
  TIEBitmap* a = AlphaChannel();
  if (!a->IsEmpty()) a->GetScanline(y)[x] = v;
}

void TIEBitmap::Assign(const TIEBitmap& Source) {
  // Without this test the next steps would free the pixels and alpha channel about to be copied.
  if (&Source == this) return;
  fAlphaChannel.reset();
  // Same width and format mean the same row length, so the whole block is copied at once, padding
  // included.
  if (Reserve(Source.fWidth, Source.fHeight, Source.fPixelFormat) && Source.fData)
    std::memcpy(fData.get(), Source.fData.get(), size_t(fRowLen * fHeight));
  fPalette = Source.fPalette;
  fFull = Source.fFull;
  if (Source.fAlphaChannel && !fIsAlpha) {
    auto a = std::make_unique<TIEBitmap>();
    // Must be set before the nested Assign, which does not copy the flag.
    a->fIsAlpha = true;
    a->Assign(*Source.fAlphaChannel);
    fAlphaChannel = std::move(a);
  }
  Changed();
}

void TIEBitmap::SwapContent(TIEBitmap& Other) {
  if (&Other == this) return;
  std::swap(fData, Other.fData);
  std::swap(fWidth, Other.fWidth);
  std::swap(fHeight, Other.fHeight);
  std::swap(fBitCount, Other.fBitCount);
  std::swap(fChannelCount, Other.fChannelCount);
  std::swap(fRowLen, Other.fRowLen);
  std::swap(fPixelFormat, Other.fPixelFormat);
  std::swap(fFull, Other.fFull);
  std::swap(fBitAlignment, Other.fBitAlignment);
  std::swap(fPalette, Other.fPalette);
  // An alpha bitmap never owns an alpha channel of its own.
  if (!fIsAlpha && !Other.fIsAlpha) std::swap(fAlphaChannel, Other.fAlphaChannel);
  // Both callbacks run after the whole exchange, so neither sees a half-swapped pair.
  Changed();
  Other.Changed();
}

void TIEBitmap::AssignEx(const TIEBitmap& Source, bool AssignParams) {
  if (&Source == this) return;
  Assign(Source);
  // Assign has already raised Changed, so a callback run from there still sees the old params.
  if (AssignParams) fParams = Source.fParams ? Source.fParams->Clone() : nullptr;
}

void TIEBitmap::Changed() {
  // The flags are set before the callback, which can therefore read or clear them.
  fModified = true;
  fModified_UpdateLayer = true;
  if (fOnChanged) fOnChanged(this);
}

namespace {

template <int Bpp>
void MirrorRow(uint8_t* row, int w) {
  uint8_t* l = row;
  uint8_t* r = row + int64_t(w - 1) * Bpp;
  for (; l < r; l += Bpp, r -= Bpp)
    for (int i = 0; i < Bpp; ++i) std::swap(l[i], r[i]);
}

using TMirrorRow = void (*)(uint8_t*, int);

// Covers the byte sizes of all byte-aligned formats. Null is left for ie1g, which Flip handles
// itself, and ieNull, which has no pixels and returns early there.
TMirrorRow MirrorRowFor(int bpp) {
  switch (bpp) {
    case 1: return MirrorRow<1>;
    case 2: return MirrorRow<2>;
    case 3: return MirrorRow<3>;
    case 4: return MirrorRow<4>;
    case 6: return MirrorRow<6>;
    default: return nullptr;
  }
}

}  // namespace

void TIEBitmap::Flip(TFlipDir Dir) {
  if (Dir == fdNone || IsEmpty()) return;
  if (Dir == fdVertical) {
    std::vector<uint8_t> tmp(static_cast<size_t>(fRowLen));
    for (int y = 0, z = fHeight - 1; y < z; ++y, --z) {
      std::memcpy(tmp.data(), GetScanline(y), size_t(fRowLen));
      std::memcpy(GetScanline(y), GetScanline(z), size_t(fRowLen));
      std::memcpy(GetScanline(z), tmp.data(), size_t(fRowLen));
    }
  } else if (fPixelFormat == ie1g) {
    std::vector<uint8_t> tmp(static_cast<size_t>(fRowLen));
    for (int y = 0; y < fHeight; ++y) {
      uint8_t* r = GetScanline(y);
      // Bits are read from a copy because writing the left half in place would destroy bits still
      // needed for the right half.
      std::memcpy(tmp.data(), r, size_t(fRowLen));
      for (int x = 0; x < fWidth; ++x) PutBit(r, x, GetBit(tmp.data(), fWidth - 1 - x));
    }
  } else {
    const TMirrorRow mirror = MirrorRowFor(BytesPerPixelOf(fPixelFormat));
    for (int y = 0; y < fHeight; ++y) mirror(GetScanline(y), fWidth);
  }
  if (fAlphaChannel) fAlphaChannel->Flip(Dir);
  Changed();
}

void TIEBitmap::Resize(int NewWidth, int NewHeight, double BackgroundValue, int FillAlpha,
                       TIEHAlign HorizAlign, TIEVAlign VertAlign) {
  // An unchanged size still goes on when FillAlpha is below 255, since that call has to create a
  // missing alpha channel.
  if (NewWidth == fWidth && NewHeight == fHeight && FillAlpha >= 255) return;
  const TIEPixelFormat pf = fPixelFormat == ieNull ? ie24RGB : fPixelFormat;
  TIEBitmap out;
  out.fIsAlpha = fIsAlpha;
  out.fPalette = fPalette;
  if (!out.Reserve(NewWidth, NewHeight, pf)) return;
  out.Fill(BackgroundValue);
  // Growing from 100 to 151 columns gives 0, 25 or 51 for left, centre and right. Shrinking gives
  // a negative offset, which CopyRectFrom turns into a crop: right alignment from 151 to 100 keeps
  // the last 100 columns.
  const int dx = HorizAlign == iehLeft ? 0 : HorizAlign == iehCenter ? Div(NewWidth - fWidth, 2) : NewWidth - fWidth;
  const int dy = VertAlign == ievTop ? 0 : VertAlign == ievCenter ? Div(NewHeight - fHeight, 2) : NewHeight - fHeight;
  out.CopyRectFrom(*this, dx, dy);
  if (!fIsAlpha && (fAlphaChannel || FillAlpha < 255)) {
    // Creates an all-255 channel if there was none, so the old area is copied as opaque over the
    // FillAlpha background.
    TIEBitmap* oldAlpha = AlphaChannel();
    TIEBitmap* newAlpha = out.AlphaChannel();
    newAlpha->Fill(std::clamp(FillAlpha, 0, 255));
    newAlpha->CopyRectFrom(*oldAlpha, dx, dy);
  }
  TakePixels(out);
  Changed();
}

void TIEBitmap::FeatherAlphaEdges(int FeatherDepth) {
  if (FeatherDepth < 1 || IsEmpty()) return;
  TIEBitmap* a = fIsAlpha ? this : AlphaChannel();
  if (a->IsEmpty() || a->fPixelFormat != ie8g) return;
  const int w = a->fWidth, h = a->fHeight;
  // 3-4 chamfer distance (in thirds of a pixel) to the nearest pixel of alpha 0,
  // the area outside the bitmap counting as transparent.
  const int cap = 3 * (FeatherDepth + 1);
  std::vector<int32_t> dist(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* r = a->GetScanline(y);
    int32_t* d = dist.data() + size_t(y) * w;
    for (int x = 0; x < w; ++x) d[x] = r[x] == 0 ? 0 : cap;
  }
  auto at = [&](int x, int y) -> int32_t { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : dist[size_t(y) * w + x]; };
  // Two sweeps are enough because each reads neighbours it has already updated: this one carries
  // distances from the left and above, the next from the right and below. Changing either loop
  // direction would break that.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int32_t& d = dist[size_t(y) * w + x];
      d = std::min({d, at(x - 1, y) + 3, at(x, y - 1) + 3, at(x - 1, y - 1) + 4, at(x + 1, y - 1) + 4});
    }
  for (int y = h - 1; y >= 0; --y)
    for (int x = w - 1; x >= 0; --x) {
      int32_t& d = dist[size_t(y) * w + x];
      d = std::min({d, at(x + 1, y) + 3, at(x, y + 1) + 3, at(x + 1, y + 1) + 4, at(x - 1, y + 1) + 4});
    }
  for (int y = 0; y < h; ++y) {
    uint8_t* r = a->GetScanline(y);
    const int32_t* d = dist.data() + size_t(y) * w;
    // With FeatherDepth 2 cap is 9, so opaque pixels one, two and three steps from a straight edge
    // (d = 3, 6, 9) become 85, 170 and stay 255. Adding cap / 2 rounds to nearest.
    for (int x = 0; x < w; ++x)
      if (d[x] < cap) r[x] = static_cast<uint8_t>((r[x] * d[x] + cap / 2) / cap);
  }
  a->Changed();
  Changed();
}

}  // namespace zz
