// Drawing a bitmap onto another: RenderToTIEBitmap (the compositing primitive
// of the view and of merges), MergeWithAlpha and the copy to a host buffer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/blend.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/pixel_convert.h"
#include "document/raster_image.h"
#include "document/resample.h"

namespace zz {

namespace {

// A clipped rectangle in destination coordinates.
struct TClip {
  // The bounds are half-open: x1 and y1 lie one past the last pixel, so the width is x1 - x0 and a
  // default clip is empty.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Intersects the rectangle with the destination and, when given, with Upd, whose Right and Bottom
// are exclusive. The sums are 64-bit, so x + w cannot wrap for int arguments. For example x = -10,
// w = 50 on a destination 30 wide gives columns 0 to 30.
TClip ClipRect(int64_t x, int64_t y, int64_t w, int64_t h, const TIEBitmap& Dest, const TRect* Upd) {
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  int64_t x1 = std::min<int64_t>(x + w, Dest.Width()), y1 = std::min<int64_t>(y + h, Dest.Height());
  if (Upd) {
    x0 = std::max<int64_t>(x0, Upd->Left);
    y0 = std::max<int64_t>(y0, Upd->Top);
    x1 = std::min<int64_t>(x1, Upd->Right);
    y1 = std::min<int64_t>(y1, Upd->Bottom);
  }
  // Rectangles that do not meet would leave the far edge before the near one; raising it gives a
  // zero size instead of a negative one.
  return TClip{int(x0), int(y0), int(std::max(x0, x1)), int(std::max(y0, y1))};
}

// The part of a source rectangle that shows inside a clipped destination
// window, delivered row by row as B, G, R and raw alpha (null when none).
class TWindowSource {
 public:
  // Prepares the window in one of two ways: a real filter resamples the whole clip into fPix and
  // fPixAlpha here, while lookup tables, equal sizes and nearest filters only record source
  // indices for Fetch to use. A source that is not 24-bit is first converted in a private copy.
  TWindowSource(const TIEBitmap& Src, const int32_t* XLUT, const int32_t* YLUT, int xDst, int yDst, int dxDst,
                int dyDst, int xSrc, int ySrc, int dxSrc, int dySrc, const TClip& Clip, TResampleFilter Filter,
                bool WantAlpha, bool InPlaceOk)
      : fW(Clip.x1 - Clip.x0) {
    if (Src.PixelFormat() != ie24RGB) {
      fConverted.Assign(Src);
      fConverted.SetPixelFormat(ie24RGB);
    }
    fSrc = Src.PixelFormat() == ie24RGB ? &Src : &fConverted;
    const TIEBitmap* alpha = WantAlpha ? fSrc->AlphaChannelOrNull() : nullptr;
    // An alpha plane of another size cannot be indexed with the colour coordinates, so it is
    // ignored and the source counts as having no alpha.
    fAlpha = alpha && !alpha->IsEmpty() && alpha->Width() == fSrc->Width() && alpha->Height() == fSrc->Height()
                 ? alpha
                 : nullptr;
    const bool sameSize = dxSrc == dxDst && dySrc == dyDst;
    // One lookup table is enough to turn filtering off; the axis without a table then uses nearest
    // sampling.
    fFiltered = !XLUT && !YLUT && !sameSize && !KernelFor(Filter).Nearest;
    const int h = Clip.y1 - Clip.y0;
    if (fFiltered) {
      fPix.Allocate(fW, h, ie24RGB);
      ResampleWindow(*fSrc, xSrc, ySrc, dxSrc, dySrc, dxDst, dyDst, Clip.x0 - xDst, Clip.y0 - yDst, fPix, Filter);
      if (fAlpha) {
        fPixAlpha.Allocate(fW, h, ie8g);
        ResampleWindow(*fAlpha, xSrc, ySrc, dxSrc, dySrc, dxDst, dyDst, Clip.x0 - xDst, Clip.y0 - yDst, fPixAlpha,
                       Filter);
      }
      return;
    }
    const int sw = fSrc->Width(), sh = fSrc->Height();
    fXs.resize(fW);
    for (int i = 0; i < fW; ++i) {
      // Tables and NearestIndex count from the left edge of the unclipped destination rectangle,
      // so columns cut off by the clip are skipped, not shifted. With xDst = -10 and Clip.x0 = 0
      // the first k is 10.
      const int k = Clip.x0 - xDst + i;
      fXs[i] = XLUT ? std::clamp(XLUT[k], 0, sw - 1) : NearestIndex(k, xSrc, dxSrc, sw, dxDst);
    }
    fYs.resize(h);
    for (int j = 0; j < h; ++j) {
      const int k = Clip.y0 - yDst + j;
      fYs[j] = YLUT ? std::clamp(YLUT[k], 0, sh - 1) : NearestIndex(k, ySrc, dySrc, sh, dyDst);
    }
    // A 1:1 window (no scaling, or lookup tables that step by one) reads the
    // source rows in place instead of gathering them.
    fContiguous = InPlaceOk && fW > 0;
    // Clamping can repeat an edge pixel, which breaks the run: indices 97, 98, 99 can be read in
    // place, but 98, 99, 99 must be gathered.
    for (int i = 1; i < fW && fContiguous; ++i) fContiguous = fXs[i] == fXs[0] + i;
    if (!fContiguous) {
      fRow.resize(size_t(fW) * 3);
      if (fAlpha) fAlphaRow.resize(fW);
    }
  }

  bool HasAlpha() const { return fAlpha != nullptr; }
  // False when a temporary could not be reserved; nothing may be fetched then.
  bool Ok() const { return !fFiltered || (!fPix.IsEmpty() && (!fAlpha || !fPixAlpha.IsEmpty())); }

  // Window row j: B, G, R for each column, and its alpha (null without).
  void Fetch(int j, const uint8_t*& Bgr, const uint8_t*& Alpha) {
    // The returned pointers refer to the temporaries, the source or the row buffers, and the
    // gathered rows are overwritten by the next call, so a caller must finish with one row before
    // fetching another.
    if (fFiltered) {
      Bgr = fPix.GetScanline(j);
      Alpha = fAlpha ? fPixAlpha.GetScanline(j) : nullptr;
      return;
    }
    const uint8_t* s = fSrc->GetScanline(fYs[j]);
    if (fContiguous) {
      Bgr = s + int64_t(fXs[0]) * 3;
      Alpha = fAlpha ? fAlpha->GetScanline(fYs[j]) + fXs[0] : nullptr;
      return;
    }
    uint8_t* d = fRow.data();
    for (int i = 0; i < fW; ++i, d += 3) {
      const uint8_t* p = s + int64_t(fXs[i]) * 3;
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
    }
    Bgr = fRow.data();
    Alpha = nullptr;
    if (fAlpha) {
      const uint8_t* a = fAlpha->GetScanline(fYs[j]);
      for (int i = 0; i < fW; ++i) fAlphaRow[i] = a[fXs[i]];
      Alpha = fAlphaRow.data();
    }
  }

 private:
  int fW;
  TIEBitmap fConverted, fPix, fPixAlpha;
  // Points either at the caller's bitmap or at fConverted inside this object, so that bitmap must
  // outlive the object and the object must not be moved.
  const TIEBitmap* fSrc = nullptr;
  const TIEBitmap* fAlpha = nullptr;
  bool fFiltered = false;
  bool fContiguous = false;
  // Source column of each window column and source row of each window row, already clamped to the
  // bitmap; left empty when filtering.
  std::vector<int32_t> fXs, fYs;
  std::vector<uint8_t> fRow, fAlphaRow;
};

// eff[a] = round(min(a, Transparency) * Opacity): the 0..255 opacity of a
// pixel of alpha a.
std::array<uint8_t, 256> OpacityTable(int Transparency, double Opacity) {
  const int t = std::clamp(Transparency, 0, 255);
  // An infinite or NaN opacity counts as fully opaque, since clamping would not remove a NaN.
  const double o = std::isfinite(Opacity) ? std::clamp(Opacity, 0.0, 1.0) : 1.0;
  std::array<uint8_t, 256> eff{};
  // Transparency is a ceiling and Opacity a factor: with 128 and 0.5, alpha 255 becomes 64 and
  // alpha 100 becomes 50.
  for (int a = 0; a < 256; ++a) eff[a] = ClampByteD(std::min(a, t) * o);
  return eff;
}

}  // namespace

// Works row by row: fetch the source, blend it with the destination if the operation has a blend
// function, then mix the result in by opacity. Only the destination's colours are written, not its
// alpha.
void TIEBitmap::RenderToTIEBitmap(TIEBitmap& Dest, const int32_t* XLUT, const int32_t* YLUT,
                                  const TRect* UpdRect, int xDst, int yDst, int dxDst, int dyDst, int xSrc,
                                  int ySrc, int dxSrc, int dySrc, bool EnableAlpha, bool /*SolidBackground*/,
                                  int Transparency, TResampleFilter Filter, TIERenderOperation RenderOperation,
                                  double Opacity) const {
  if (Dest.PixelFormat() != ie24RGB) throw EIEException(msg::kDestNot24);
  if (dxDst < 1 || dyDst < 1 || dxSrc < 1 || dySrc < 1) return;
  if (IsEmpty() || Dest.IsEmpty() || xSrc >= fWidth || ySrc >= fHeight) return;
  const TClip clip = ClipRect(xDst, yDst, dxDst, dyDst, Dest, UpdRect);
  if (clip.Empty()) return;

  const std::array<uint8_t, 256> eff = OpacityTable(Transparency, Opacity);
  // The table never decreases, so a zero at 255 means that no pixel could contribute.
  if (eff[255] == 0) return;
  // When a bitmap is drawn onto itself, reading in place is refused, so that an unfiltered row is
  // copied before the destination row is written.
  TWindowSource src(*this, XLUT, YLUT, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, clip, Filter,
                    EnableAlpha, this != &Dest);
  if (!src.Ok()) return;
  const TBlendColorRow blend = BlendColorRowFor(RenderOperation);
  const int w = clip.x1 - clip.x0;
  std::vector<uint8_t> blended(blend ? size_t(w) * 3 : 0);
  bool identity = true;
  // Full transparency and opacity map each alpha to itself, and the source alpha can then go to
  // MixRow without a translated copy.
  for (int a = 0; a < 256 && identity; ++a) identity = eff[a] == a;
  std::vector<uint8_t> alphaRow(src.HasAlpha() && !identity ? w : 0);
  for (int y = clip.y0; y < clip.y1; ++y) {
    const uint8_t* bgr;
    const uint8_t* alpha;
    src.Fetch(y - clip.y0, bgr, alpha);
    uint8_t* d = Dest.GetScanline(y) + int64_t(clip.x0) * 3;
    if (blend) {
      // The blend reads the destination row, so it has to run before the mix overwrites that row.
      blend(bgr, d, blended.data(), w);
      bgr = blended.data();
    }
    if (alpha) {
      if (!identity) {
        for (int i = 0; i < w; ++i) alphaRow[i] = eff[alpha[i]];
        alpha = alphaRow.data();
      }
      MixRow(bgr, d, alpha, w);
    } else {
      // Without source alpha each pixel counts as 255, so one table entry serves the whole row.
      MixRowConst(bgr, d, eff[255], w);
    }
  }
  Dest.Changed();
}

// Composites over a destination that has its own alpha, updating both colour and alpha. The
// destination is converted to 24-bit first because the loop below writes three bytes per pixel.
void TIEBitmap::MergeWithAlpha(TIEBitmap& Dest, int DstX, int DstY, int DstWidth, int DstHeight,
                               int Transparency, TResampleFilter ResampleFilter, TIERenderOperation Operation,
                               bool Resample, double Opacity) const {
  if (IsEmpty()) return;
  if (Dest.PixelFormat() != ie24RGB) Dest.SetPixelFormat(ie24RGB);
  if (Dest.IsEmpty()) return;
  // Without Resample the bitmap keeps its own size, which makes source and window sizes equal and
  // bypasses the filter.
  const int dw = Resample ? DstWidth : fWidth, dh = Resample ? DstHeight : fHeight;
  if (dw < 1 || dh < 1) return;
  const TClip clip = ClipRect(DstX, DstY, dw, dh, Dest, nullptr);
  if (clip.Empty()) return;
  TIEBitmap* destAlpha = Dest.AlphaChannel();
  if (!destAlpha || destAlpha->IsEmpty()) return;

  // The table applies Transparency alone; Opacity is multiplied in as a double below, so it is not
  // rounded to a byte first.
  const std::array<uint8_t, 256> eff = OpacityTable(Transparency, 1.0);
  const double o = std::isfinite(Opacity) ? std::clamp(Opacity, 0.0, 1.0) : 1.0;
  TWindowSource src(*this, nullptr, nullptr, DstX, DstY, dw, dh, 0, 0, fWidth, fHeight, clip, ResampleFilter,
                    true, this != &Dest);
  if (!src.Ok()) return;
  const TBlendColorRow blend = BlendColorRowFor(Operation);
  const int w = clip.x1 - clip.x0;
  std::vector<uint8_t> blended(size_t(w) * 3);
  for (int y = clip.y0; y < clip.y1; ++y) {
    const uint8_t* bgr;
    const uint8_t* alpha;
    src.Fetch(y - clip.y0, bgr, alpha);
    uint8_t* d = Dest.GetScanline(y) + int64_t(clip.x0) * 3;
    uint8_t* da = destAlpha->GetScanline(y) + clip.x0;
    const uint8_t* cu = bgr;
    if (blend) {
      blend(bgr, d, blended.data(), w);
      cu = blended.data();
    }
    for (int i = 0; i < w; ++i, d += 3, cu += 3) {
      const double aU = eff[alpha ? alpha[i] : 255] / 255.0 * o;
      const double aL = da[i] / 255.0;
      // Source-over for alpha: the source covers aU and the destination shows through the rest.
      // With aU = 0.5 and aL = 0.5, aR is 0.75.
      const double aR = aU + (1 - aU) * aL;
      // Both layers are fully transparent here, and dividing by aR would be a division by zero.
      if (aR <= 0) {
        d[0] = cu[0];
        d[1] = cu[1];
        d[2] = cu[2];
        da[i] = 0;
        continue;
      }
      const double wl = aL * (1 - aU);
      // Colours are stored unmultiplied, so the weighted sum is divided by the resulting alpha. In
      // the example above the weights 0.5 and 0.25 over 0.75 give the source two thirds of the
      // colour.
      for (int c = 0; c < 3; ++c) d[c] = ClampByteD((cu[c] * aU + d[c] * wl) / aR);
      da[i] = ClampByteD(aR * 255);
    }
  }
  destAlpha->Changed();
  Dest.Changed();
}

// Copies at 1:1 into 4-byte pixels, clipped to the host buffer. Alpha is not applied: the fourth
// byte is set to 255.
void TIEBitmap::DrawToCanvas(uint8_t* DestBits, int64_t Stride, int DestWidth, int DestHeight, int xDst,
                             int yDst) const {
  if (!DestBits || IsEmpty() || DestWidth < 1 || DestHeight < 1) return;
  const int64_t x0 = std::max<int64_t>(0, xDst), y0 = std::max<int64_t>(0, yDst);
  const int64_t x1 = std::min<int64_t>(DestWidth, int64_t(xDst) + fWidth);
  const int64_t y1 = std::min<int64_t>(DestHeight, int64_t(yDst) + fHeight);
  if (x1 <= x0 || y1 <= y0) return;
  const TRowToBGR decode = fPixelFormat == ie24RGB ? nullptr : RowToBGRFor(fPixelFormat);
  std::vector<uint8_t> row(decode ? size_t(fWidth) * 3 : 0);
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* s = GetScanline(int(y - yDst));
    if (decode) {
      // The row is decoded whole, even when clipped, so the left offset below is the same for both
      // paths.
      decode(s, fWidth, fPalette.data(), row.data());
      s = row.data();
    }
    s += (x0 - xDst) * 3;
    // Stride is in bytes and signed, so a negative one works if DestBits points at row 0.
    uint8_t* d = DestBits + y * Stride + x0 * 4;
    for (int64_t x = x0; x < x1; ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 0xFF;
    }
  }
}

}  // namespace zz
