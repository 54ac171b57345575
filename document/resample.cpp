// Resampling: kernel table, fixed-point weight tables and the two passes.
// The pass over rows of the smaller count goes horizontally (scalar over
// taps); the other goes vertically over whole rows, which vectorises.
#include "document/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "document/ie_math.h"
#include "document/thread_pool.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zz {

namespace {

// Half-open, so a sample exactly on the border between two neighbouring boxes counts in one of
// them and not in both.
double Box(double x) { return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0; }
// Linear falloff to zero at distance 1; when enlarging, this is linear interpolation between the
// two nearest pixels.
double Triangle(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}
double Hermite(double x) {
  x = std::fabs(x);
  return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}
double Bell(double x) {
  x = std::fabs(x);
  if (x < 0.5) return 0.75 - x * x;
  if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
  return 0;
}
double BSpline(double x) {
  x = std::fabs(x);
  if (x < 1) return (0.5 * x - 1) * x * x + 2.0 / 3.0;
  if (x < 2) {
    const double t = 2 - x;
    return t * t * t / 6;
  }
  return 0;
}
// The value at 0 is the limit of sin(x) / x, which would otherwise evaluate as 0 / 0.
double Sinc(double x) {
  if (x == 0) return 1;
  x *= std::numbers::pi;
  return std::sin(x) / x;
}
// A sinc windowed by a wider sinc. It has negative lobes, so sums can leave 0..255 and rely on the
// clamp when stored.
double Lanczos3(double x) { return std::fabs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0; }

// Mitchell-Netravali family; B = C = 1/3 is Mitchell, B = 0, C = 1/2 Catmull-Rom.
template <int B3, int C6>  // B * 3 and C * 6 as integers keep the template simple
double Cubic(double x) {
  constexpr double B = B3 / 3.0, C = C6 / 6.0;
  x = std::fabs(x);
  if (x < 1) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  if (x < 2)
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
  return 0;
}

// Weights are fixed-point with kOne standing for 1.0. Accumulators start at kHalf, so the final
// right shift rounds to nearest instead of down.
constexpr int kOne = 1 << TAxisWeights::kWeightBits;
constexpr int kHalf = kOne / 2;

// Expects kHalf to be in acc already. The clamp catches overshoot from kernels with negative
// weights.
inline uint8_t Store(int32_t acc) {
  acc >>= TAxisWeights::kWeightBits;
  return static_cast<uint8_t>(acc < 0 ? 0 : (acc > 255 ? 255 : acc));
}

// Horizontal pass over one row: Src holds the source row starting at pixel 0
// and must be readable for 4 bytes at every pixel it uses (slack for Ch = 3).
template <int Ch>
void HorizontalRow(const uint8_t* Src, uint8_t* Dst, const TAxisWeights& W, int OutCount) {
  for (int i = 0; i < OutCount; ++i, Dst += Ch) {
    const uint8_t* p = Src + int64_t(W.First[i]) * Ch;
    const int16_t* w = W.Weights.data() + size_t(i) * W.Stride;
    const int n = W.Count[i];
#ifdef __SSE2__
    if constexpr (Ch >= 3) {
      // Two taps per multiply-add: (px_k, px_k+1) channel pairs times (w_k, w_k+1).
      const __m128i z = _mm_setzero_si128();
      // The four 32-bit lanes hold one channel each. With three channels the fourth lane sums
      // bytes of the neighbouring pixel, which are never stored.
      __m128i acc = _mm_set1_epi32(kHalf);
      int k = 0;
      for (; k + 1 < n; k += 2, p += 2 * Ch) {
        int32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + Ch, 4);
        // Interleaving gives a0 b0 a1 b1 and so on, widened to 16 bits, so each multiply-add
        // yields a * w[k] + b * w[k + 1] for one channel.
        const __m128i v = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)), z);
        // The low weight passes through uint16_t because the sign bits of a negative value would
        // otherwise spill into the weight in the upper half.
        const __m128i wv = _mm_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(w[k + 1]) << 16));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(v, wv));
      }
      // An odd tap count leaves one pixel, which is paired with zeros.
      if (k < n) {
        int32_t a;
        std::memcpy(&a, p, 4);
        const __m128i v = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a), z), z);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(v, _mm_set1_epi32(int32_t(uint16_t(w[k])))));
      }
      acc = _mm_srai_epi32(acc, TAxisWeights::kWeightBits);
      // The two saturating packs clamp to 0..255, matching what Store does in the scalar path.
      const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc, acc), z);
      const int32_t out = _mm_cvtsi128_si32(packed);
      std::memcpy(Dst, &out, Ch);
      continue;
    }
#endif
    // The scalar path serves single-channel rows, and the other channel counts too when SSE2 is
    // absent.
    int32_t acc[Ch];
    for (int c = 0; c < Ch; ++c) acc[c] = kHalf;
    for (int k = 0; k < n; ++k, p += Ch)
      for (int c = 0; c < Ch; ++c) acc[c] += int32_t(w[k]) * p[c];
    for (int c = 0; c < Ch; ++c) Dst[c] = Store(acc[c]);
  }
}

using THorizontalRow = void (*)(const uint8_t*, uint8_t*, const TAxisWeights&, int);

// Any count other than 1 or 3 is run as 4 channels, so callers must pass formats accepted by
// IsByteChannelFormat.
THorizontalRow HorizontalRowFor(int ch) {
  switch (ch) {
    case 1: return HorizontalRow<1>;
    case 3: return HorizontalRow<3>;
    default: return HorizontalRow<4>;
  }
}

// Vertical pass for one output row: Rows[k] are the tap rows, Len bytes each.
void VerticalRow(const uint8_t* const* Rows, const int16_t* W, int N, int32_t* Acc, uint8_t* Dst, int64_t Len) {
  // The vector loop advances start in steps of 16 and the scalar loops finish the rest: 50 bytes
  // are 48 plus 2. Without SSE2 start stays 0 and the scalar loops do the whole row. Acc needs
  // room for Len entries.
  int64_t start = 0;
#ifdef __SSE2__
  // 16 bytes at a time, two tap rows per multiply-add, accumulators in registers.
  const __m128i z = _mm_setzero_si128();
  for (; start + 16 <= Len; start += 16) {
    __m128i a0 = _mm_set1_epi32(kHalf), a1 = a0, a2 = a0, a3 = a0;
    for (int k = 0; k < N; k += 2) {
      const bool pair = k + 1 < N;
      const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k] + start));
      // A missing second row is replaced by zeros with a zero weight, so nothing is read past the
      // last of the N row pointers.
      const __m128i r1 = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k + 1] + start)) : z;
      const __m128i wv = _mm_set1_epi32(int32_t(uint16_t(W[k])) | (pair ? int32_t(W[k + 1]) << 16 : 0));
      const __m128i lo = _mm_unpacklo_epi8(r0, r1), hi = _mm_unpackhi_epi8(r0, r1);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, z), wv));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, z), wv));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, z), wv));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, z), wv));
    }
    const int sh = TAxisWeights::kWeightBits;
    // Unpacking split the 16 bytes in order over a0 to a3, and packing them in the same order puts
    // the bytes back in place.
    const __m128i p0 = _mm_packs_epi32(_mm_srai_epi32(a0, sh), _mm_srai_epi32(a1, sh));
    const __m128i p1 = _mm_packs_epi32(_mm_srai_epi32(a2, sh), _mm_srai_epi32(a3, sh));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + start), _mm_packus_epi16(p0, p1));
  }
#endif
  for (int64_t i = start; i < Len; ++i) Acc[i] = kHalf;
  for (int k = 0; k < N; ++k) {
    const uint8_t* __restrict r = Rows[k];
    const int32_t wk = W[k];
    int32_t* __restrict a = Acc;
    for (int64_t i = start; i < Len; ++i) a[i] += wk * r[i];
  }
  for (int64_t i = start; i < Len; ++i) Dst[i] = Store(Acc[i]);
}

// Runs Body(begin, end) over [0, Count) on the program's pool when the work
// is large enough to pay for it. Rows are independent, so the result is the
// same however they are split.
template <class F>
void ResampleRows(int Count, int64_t WorkPerRow, F&& Body) {
  // A unit of work here is about an eighth of a merged pixel.
  ParallelRows(0, Count, int64_t(Count) * std::max<int64_t>(WorkPerRow, 1) / 8, Body);
}

// A plain block of rows used between the passes.
struct TRows {
  std::vector<uint8_t> data;
  int64_t stride = 0;
  // Row 0 is the first row stored, which need not be source row 0; callers subtract their own
  // offset.
  uint8_t* Row(int y) { return data.data() + y * stride; }
};

// Column positions are computed once as byte offsets and reused for each row. The pixel size comes
// from Src alone, so Out must have the same one.
void ResampleNearest(const TIEBitmap& Src, int SrcX, int SrcY, int SrcW, int SrcH, int DstW, int DstH,
                     int OutX, int OutY, TIEBitmap& Out) {
  const int bpp = Src.BitCount() / 8;
  std::vector<int32_t> xs(Out.Width());
  for (int i = 0; i < Out.Width(); ++i) xs[i] = NearestIndex(OutX + i, SrcX, SrcW, Src.Width(), DstW) * bpp;
  for (int j = 0; j < Out.Height(); ++j) {
    const uint8_t* s = Src.GetScanline(NearestIndex(OutY + j, SrcY, SrcH, Src.Height(), DstH));
    uint8_t* d = Out.GetScanline(j);
    switch (bpp) {
      case 1:
        for (int i = 0; i < Out.Width(); ++i) d[i] = s[xs[i]];
        break;
      case 3:
        for (int i = 0; i < Out.Width(); ++i, d += 3) {
          d[0] = s[xs[i]];
          d[1] = s[xs[i] + 1];
          d[2] = s[xs[i] + 2];
        }
        break;
      default:
        for (int i = 0; i < Out.Width(); ++i, d += bpp) std::memcpy(d, s + xs[i], size_t(bpp));
    }
  }
}

}  // namespace

// Formats whose channels are whole bytes and can be averaged directly. ResampleWindow uses nearest
// sampling for other formats.
bool IsByteChannelFormat(TIEPixelFormat pf) {
  return pf == ie8g || pf == ie24RGB || pf == ie32RGB || pf == ieCMYK;
}

// Returns the weight function, its radius in source pixels at 1:1, and whether to pick single
// pixels instead of filtering.
TResampleKernel KernelFor(TResampleFilter Filter) {
  switch (Filter) {
    case rfNone:
    case rfNearest:
    case rfWICNearestNeighbor: return {Box, 0.5, true};
    case rfTriangle:
    case rfLinear:
    case rfFastLinear:
    case rfBilinear:
    case rfWICLinear: return {Triangle, 1.0, false};
    case rfHermite: return {Hermite, 1.0, false};
    case rfBell: return {Bell, 1.5, false};
    case rfBSpline: return {BSpline, 2.0, false};
    case rfLanczos3:
    case rfWICCubicHQ: return {Lanczos3, 3.0, false};
    case rfMitchell: return {Cubic<1, 2>, 2.0, false};
    case rfBicubic:
    case rfWICCubic: return {Cubic<0, 3>, 2.0, false};
    case rfProjectBW:
    case rfProjectWB:
    // The same box as nearest but filtered: when reducing 4:1 it widens and averages four pixels
    // rather than picking one.
    case rfWICFant: return {Box, 0.5, false};
  }
  // Values outside the listed filters fall back to nearest.
  return {Box, 0.5, true};
}

// Maps the centre of destination pixel i into the source using integers: SrcLen = 10 and DstLen =
// 4 give 1, 3, 6, 8, and equal lengths give i itself. DstLen must not be zero and SrcLimit must be
// at least 1.
int NearestIndex(int i, int SrcStart, int SrcLen, int SrcLimit, int DstLen) {
  const int64_t v = SrcStart + (int64_t(2 * int64_t(i) + 1) * SrcLen) / (2 * int64_t(DstLen));
  return static_cast<int>(std::clamp<int64_t>(v, 0, SrcLimit - 1));
}

// For each output pixel in the window, computes the first source pixel, the number of taps and
// their fixed-point weights. Clamping is to SrcLimit, the bitmap's edge, so taps may reach beyond
// the source rectangle into neighbouring pixels.
TAxisWeights BuildAxisWeights(const TResampleKernel& Kernel, int SrcStart, int SrcLen, int SrcLimit,
                              int DstLen, int OutStart, int OutCount) {
  TAxisWeights t;
  const double scale = double(SrcLen) / DstLen;
  // When reducing, the kernel is stretched by the scale so that no source pixel is skipped; when
  // enlarging, it keeps its natural width.
  const double filterScale = std::max(1.0, scale);
  const double support = Kernel.Support * filterScale;
  // Upper bound on taps per output pixel, and the spacing between the weight lists of successive
  // pixels.
  t.Stride = static_cast<int>(std::ceil(support)) * 2 + 2;
  t.First.resize(OutCount);
  t.Count.resize(OutCount);
  t.Weights.assign(size_t(OutCount) * t.Stride, 0);
  // Start values for the running minimum and maximum; the result is the half-open range of source
  // pixels that the window reads.
  t.SrcMin = SrcLimit;
  t.SrcMax = 0;
  std::vector<double> w(t.Stride);
  for (int i = 0; i < OutCount; ++i) {
    // Pixel centres lie at half positions. Halving with the triangle puts output 1 at centre 3,
    // and pixels 1 to 4 get weights 1/8, 3/8, 3/8, 1/8.
    const double center = SrcStart + (OutStart + i + 0.5) * scale;
    int lo = static_cast<int>(std::floor(center - support + 0.5));
    int hi = static_cast<int>(std::floor(center + support + 0.5));
    lo = std::max(lo, 0);
    hi = std::min(hi, SrcLimit);
    hi = std::min(hi, lo + t.Stride);
    double sum = 0;
    int n = 0;
    for (int x = lo; x < hi; ++x, ++n) {
      w[n] = Kernel.Weight((x + 0.5 - center) / filterScale);
      sum += w[n];
    }
    int16_t* out = t.Weights.data() + size_t(i) * t.Stride;
    if (n == 0 || sum == 0) {  // wholly outside the source: repeat its nearest edge pixel
      lo = static_cast<int>(std::clamp<double>(std::floor(center), 0, SrcLimit - 1));
      n = 1;
      out[0] = kOne;
    } else {
      int total = 0, big = 0;
      for (int k = 0; k < n; ++k) {
        // Dividing by the sum makes up for taps cut off at the bitmap's edge, so borders do not
        // darken.
        out[k] = static_cast<int16_t>(std::lround(w[k] / sum * kOne));
        total += out[k];
        if (out[k] > out[big]) big = k;
      }
      // Rounding can leave the total slightly off kOne; three equal taps cannot split a power of
      // two evenly. The largest weight absorbs the difference, which keeps flat areas at their
      // exact value.
      out[big] = static_cast<int16_t>(out[big] + (kOne - total));
      // Drop zero taps at both ends so the inner loop does less.
      int first = 0, last = n;
      while (first < last - 1 && out[first] == 0) ++first;
      while (last - 1 > first && out[last - 1] == 0) --last;
      // The ranges can overlap, hence memmove. Trimming keeps at least one tap, and First moves
      // along with the dropped leading zeros: weights 0, 5, 9, 0 become two taps starting one
      // pixel later.
      if (first > 0) std::memmove(out, out + first, size_t(last - first) * sizeof(int16_t));
      std::fill(out + (last - first), out + t.Stride, int16_t(0));
      lo += first;
      n = last - first;
    }
    t.First[i] = lo;
    t.Count[i] = n;
    t.SrcMin = std::min(t.SrcMin, lo);
    t.SrcMax = std::max(t.SrcMax, lo + n);
  }
  if (OutCount == 0) t.SrcMin = t.SrcMax = 0;
  return t;
}

// Out is a window whose top left is at (OutX, OutY) in the DstW by DstH result, so only that part
// is computed. Out must already be allocated in the format of Src. Either pass order rounds to
// bytes in between.
void ResampleWindow(const TIEBitmap& Src, int SrcX, int SrcY, int SrcW, int SrcH, int DstW, int DstH,
                    int OutX, int OutY, TIEBitmap& Out, TResampleFilter Filter) {
  if (Src.IsEmpty() || Out.IsEmpty() || SrcW < 1 || SrcH < 1 || DstW < 1 || DstH < 1) return;
  const TResampleKernel kernel = KernelFor(Filter);
  if (kernel.Nearest || !IsByteChannelFormat(Src.PixelFormat())) {
    ResampleNearest(Src, SrcX, SrcY, SrcW, SrcH, DstW, DstH, OutX, OutY, Out);
    return;
  }
  const int ch = Src.BitCount() / 8;
  const int outW = Out.Width(), outH = Out.Height();
  TAxisWeights wx = BuildAxisWeights(kernel, SrcX, SrcW, Src.Width(), DstW, OutX, outW);
  const TAxisWeights wy = BuildAxisWeights(kernel, SrcY, SrcH, Src.Height(), DstH, OutY, outH);
  const THorizontalRow hrow = HorizontalRowFor(ch);
  const int rowsNeeded = wy.SrcMax - wy.SrcMin;
  const int64_t work = int64_t(outW) * ch * (wx.Stride + wy.Stride);  // per output row, roughly

  // The horizontal pass runs once per intermediate row, so the order with fewer of them is taken.
  // Enlarging 100 rows to 400 runs it on 100 source rows; reducing 1000 to 100 goes vertical first
  // and runs it on 100 output rows.
  if (rowsNeeded <= outH) {
    // Horizontal first over the needed source rows, then vertical.
    TRows mid;
    mid.stride = int64_t(outW) * ch;
    mid.data.resize(size_t(mid.stride) * rowsNeeded);
    // The last row of the block may end flush with the allocation: read it
    // through a copy with slack for the 4-byte pixel loads.
    const int64_t srcBytes = int64_t(Src.Width()) * ch;
    std::vector<uint8_t> lastRow;
    // Only the bitmap's last row has no following row to absorb an overread. With 24-bit pixels
    // and width 5, loading the last pixel touches byte 15 of a row whose pixels end at byte 14.
    if (wy.SrcMax == Src.Height() && Src.RowLen() < srcBytes + 4) {
      const uint8_t* row = Src.GetScanline(Src.Height() - 1);
      lastRow.assign(row, row + srcBytes);
      lastRow.resize(size_t(srcBytes) + 4);
    }
    ResampleRows(rowsNeeded, work, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const int sy = wy.SrcMin + y;
        hrow(!lastRow.empty() && sy == Src.Height() - 1 ? lastRow.data() : Src.GetScanline(sy), mid.Row(y), wx,
             outW);
      }
    });
    // This reads rows written by the pass above, so that pass must have finished completely before
    // it starts.
    ResampleRows(outH, work, [&](int j0, int j1) {
      // Scratch buffers are created inside the body so that ranges running at the same time do not
      // share them.
      std::vector<const uint8_t*> taps(wy.Stride);
      std::vector<int32_t> acc(size_t(mid.stride));
      for (int j = j0; j < j1; ++j) {
        // The block begins at source row wy.SrcMin, so tap rows are numbered relative to it.
        for (int k = 0; k < wy.Count[j]; ++k) taps[k] = mid.Row(wy.First[j] - wy.SrcMin + k);
        VerticalRow(taps.data(), wy.Weights.data() + size_t(j) * wy.Stride, wy.Count[j], acc.data(),
                    Out.GetScanline(j), mid.stride);
      }
    });
  } else {
    // Vertical first over the needed source columns, then horizontal.
    const int colMin = wx.SrcMin;
    const int64_t len = int64_t(wx.SrcMax - wx.SrcMin) * ch;
    // The intermediate row starts at column colMin, so the tap positions are shifted to match:
    // with colMin = 40, a First of 40 becomes 0.
    for (int i = 0; i < outW; ++i) wx.First[i] -= colMin;
    ResampleRows(outH, work, [&](int j0, int j1) {
      std::vector<const uint8_t*> taps(wy.Stride);
      std::vector<uint8_t> mid(static_cast<size_t>(len) + 4);  // slack for 4-byte pixel loads
      std::vector<int32_t> acc(static_cast<size_t>(len));
      for (int j = j0; j < j1; ++j) {
        for (int k = 0; k < wy.Count[j]; ++k) taps[k] = Src.GetScanline(wy.First[j] + k) + int64_t(colMin) * ch;
        VerticalRow(taps.data(), wy.Weights.data() + size_t(j) * wy.Stride, wy.Count[j], acc.data(), mid.data(),
                    len);
        hrow(mid.data(), Out.GetScanline(j), wx, outW);
      }
    });
  }
}

// Replaces the pixels with a scaled copy, alpha included. Sizes that are out of range, or equal to
// the current one, return before anything changes; the product is 64-bit so the area check cannot
// overflow.
void TIEBitmap::Resample(int NewWidth, int NewHeight, TResampleFilter FilterType) {
  if (IsEmpty() || NewWidth < 1 || NewHeight < 1 || NewWidth > kMaxBitmapSide || NewHeight > kMaxBitmapSide ||
      int64_t(NewWidth) * NewHeight > kMaxBitmapPixels)
    return;
  if (NewWidth == fWidth && NewHeight == fHeight) return;
  if (!IsByteChannelFormat(fPixelFormat)) {
    // Other formats are converted to one the kernels can average: the grey ones to 8-bit grey, the
    // rest to 24-bit colour.
    const bool grey = fPixelFormat == ie1g || fPixelFormat == ie16g || fPixelFormat == ie32f;
    SetPixelFormat(grey ? ie8g : ie24RGB);
    if (fPixelFormat != (grey ? ie8g : ie24RGB)) return;  // conversion failed for lack of memory
  }
  TIEBitmap out;
  out.fIsAlpha = fIsAlpha;
  if (!out.Reserve(NewWidth, NewHeight, fPixelFormat)) return;
  ResampleWindow(*this, 0, 0, fWidth, fHeight, NewWidth, NewHeight, 0, 0, out, FilterType);
  if (fAlphaChannel && !fAlphaChannel->IsEmpty()) {
    auto a = std::make_unique<TIEBitmap>();
    a->fIsAlpha = true;
    if (!a->Reserve(NewWidth, NewHeight, ie8g)) return;
    // Alpha uses the same rectangle, sizes and filter as the colours, which keeps the two aligned.
    ResampleWindow(*fAlphaChannel, 0, 0, fWidth, fHeight, NewWidth, NewHeight, 0, 0, *a, FilterType);
    out.fAlphaChannel = std::move(a);
  }
  // The new pixels are taken over only after colour and alpha are both complete, so a failed
  // allocation cannot leave planes of different sizes.
  TakePixels(out);
  Changed();
}

}  // namespace zz
