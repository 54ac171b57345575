// Rotation: exact quarter turns for every format, and free angles by inverse
// mapping with nearest, bilinear or Catmull-Rom sampling.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "document/colors.h"
#include "document/ie_math.h"
#include "document/pixel_convert.h"
#include "document/raster_image.h"
#include "document/resample.h"
#include "document/thread_pool.h"

namespace zz {

namespace {


// Source pixel of destination (x, y) for a counter-clockwise quarter turn q of
// a w x h picture.
inline void QuarterSource(int q, int w, int h, int x, int y, int& sx, int& sy) {
  // Odd turns swap the axes, so x runs over the source height and y over its width. With q = 1 a 3
  // x 2 picture becomes 2 x 3, and output (0, 0) takes source (2, 0), the top right pixel. The
  // default case serves q = 3.
  switch (q) {
    case 1: sx = w - 1 - y; sy = x; break;
    case 2: sx = w - 1 - x; sy = h - 1 - y; break;
    default: sx = y; sy = h - 1 - x; break;
  }
}

// Moves whole pixels of Bpp bytes without interpreting them. Dst must already have the turned
// size, since its bounds alone keep the source positions inside Src.
template <int Bpp>
void QuarterTurn(const TIEBitmap& Src, TIEBitmap& Dst, int q) {
  const int w = Src.Width(), h = Src.Height();
  for (int y = 0; y < Dst.Height(); ++y) {
    uint8_t* d = Dst.GetScanline(y);
    for (int x = 0; x < Dst.Width(); ++x, d += Bpp) {
      int sx, sy;
      QuarterSource(q, w, h, x, y, sx, sy);
      std::memcpy(d, Src.GetScanline(sy) + int64_t(sx) * Bpp, Bpp);
    }
  }
}

// One-bit pixels share bytes and so move bit by bit. A bit count that is not listed leaves Dst as
// it was.
void QuarterTurnAny(const TIEBitmap& Src, TIEBitmap& Dst, int q) {
  switch (Src.BitCount()) {
    case 1:
      for (int y = 0; y < Dst.Height(); ++y) {
        uint8_t* d = Dst.GetScanline(y);
        for (int x = 0; x < Dst.Width(); ++x) {
          int sx, sy;
          QuarterSource(q, Src.Width(), Src.Height(), x, y, sx, sy);
          PutBit(d, x, GetBit(Src.GetScanline(sy), sx));
        }
      }
      break;
    case 8: QuarterTurn<1>(Src, Dst, q); break;
    case 16: QuarterTurn<2>(Src, Dst, q); break;
    case 24: QuarterTurn<3>(Src, Dst, q); break;
    case 32: QuarterTurn<4>(Src, Dst, q); break;
    case 48: QuarterTurn<6>(Src, Dst, q); break;
    default: break;
  }
}

// The picture with a ring of Pad pixels around it, as the free rotation reads
// it: in alpha mode the ring repeats the edge colour and has alpha 0 (so edges
// fade in alpha without a colour fringe); otherwise it is the background.
struct TPadded {
  // Just enough for the four bicubic taps: the outermost windows that still touch the picture
  // reach x = -3 on the left and w + 2 on the right. A wider kernel needs a wider ring.
  static constexpr int Pad = 3;
  int w = 0, h = 0, ch = 0;
  std::vector<uint8_t> pix, alpha;
};

TPadded MakePadded(const TIEBitmap& Src, const TIEBitmap* SrcAlpha, bool AlphaMode, const uint8_t* Bg) {
  TPadded p;
  const int P = TPadded::Pad, w = Src.Width(), h = Src.Height();
  p.ch = Src.BitCount() / 8;
  p.w = w + 2 * P;
  p.h = h + 2 * P;
  p.pix.resize(size_t(p.w) * p.h * p.ch);
  if (AlphaMode) p.alpha.assign(size_t(p.w) * p.h, 0);
  for (int y = 0; y < p.h; ++y) {
    uint8_t* d = p.pix.data() + size_t(y) * p.w * p.ch;
    const int sy = std::clamp(y - P, 0, h - 1);
    const bool rowInside = y >= P && y < P + h;
    const uint8_t* s = Src.GetScanline(sy);
    for (int x = 0; x < p.w; ++x, d += p.ch) {
      const bool inside = rowInside && x >= P && x < P + w;
      if (inside || AlphaMode)
        std::memcpy(d, s + size_t(std::clamp(x - P, 0, w - 1)) * p.ch, size_t(p.ch));
      else
        std::memcpy(d, Bg, size_t(p.ch));
    }
    // Only the inner pixels get alpha, 255 where there is no alpha plane; the ring keeps the zeros
    // assigned above.
    if (AlphaMode && rowInside) {
      uint8_t* a = p.alpha.data() + size_t(y) * p.w + P;
      if (SrcAlpha)
        std::memcpy(a, SrcAlpha->GetScanline(y - P), size_t(w));
      else
        std::memset(a, 255, size_t(w));
    }
  }
  return p;
}

// Weights for the pixels at offsets -1, 0, 1 and 2 from the sample's base pixel, t being the
// fraction past it. They add up to 1, so flat areas keep their value: t = 0.5 gives -0.0625,
// 0.5625, 0.5625, -0.0625.
inline void CubicWeights(float t, float* w) {  // Catmull-Rom
  const float t2 = t * t, t3 = t2 * t;
  w[0] = -0.5f * t3 + t2 - 0.5f * t;
  w[1] = 1.5f * t3 - 2.5f * t2 + 1.0f;
  w[2] = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
  w[3] = 0.5f * t3 - 0.5f * t2;
}

// The negative cubic weights can carry a sum outside the byte range; without the clamp a value
// such as 260 would wrap to 4.
inline uint8_t ToByte(float v) {
  const int i = static_cast<int>(v + 0.5f);
  return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Mode: 0 nearest, 1 bilinear, 2 bicubic.
// Output rows [Y0, Y1); each row depends on the source alone.
template <int Ch, int Mode, bool AlphaMode>
void RotateRows(const TPadded& P, int w, int h, double c, double s, const uint8_t* Bg, TIEBitmap& Out,
                TIEBitmap* OutAlpha, int Y0, int Y1) {
  const int W = Out.Width(), H = Out.Height();
  const int pad = TPadded::Pad;
  const int64_t ps = int64_t(P.w) * Ch;
  for (int y = Y0; y < Y1; ++y) {
    uint8_t* d = Out.GetScanline(y);
    uint8_t* da = AlphaMode ? OutAlpha->GetScanline(y) : nullptr;
    const double v = y + 0.5 - H / 2.0;
    for (int x = 0; x < W; ++x, d += Ch) {
      const double u = x + 0.5 - W / 2.0;
      // Turns the output pixel's centre, taken relative to the output's middle, back into source
      // coordinates. With c = 0 and s = 1 this gives sx = w / 2 - v and sy = u + h / 2, the same
      // counter-clockwise sense as QuarterSource with q = 1.
      const double sx = u * c - v * s + w / 2.0;
      const double sy = u * s + v * c + h / 2.0;
      float acc[Ch];
      float accA = 0;
      bool covered = false;
      if constexpr (Mode == 0) {
        const double fx = std::floor(sx), fy = std::floor(sy);
        // Tested against the picture without its ring, so nearest sampling never picks a ring
        // pixel.
        if (fx >= 0 && fy >= 0 && fx < w && fy < h) {
          const int ix = int(fx) + pad, iy = int(fy) + pad;
          const uint8_t* p = P.pix.data() + iy * ps + int64_t(ix) * Ch;
          for (int k = 0; k < Ch; ++k) acc[k] = p[k];
          if (AlphaMode) accA = P.alpha[size_t(iy) * P.w + ix];
          covered = true;
        }
      } else {
        constexpr int N = Mode == 1 ? 2 : 4;
        // Pixel centres lie at half positions, hence the 0.5. For sx = 2.75, x0 is 2 and tx is
        // 0.25: bilinear weighs pixels 2 and 3 by 0.75 and 0.25, while bicubic reads pixels 1 to
        // 4.
        const double fx = sx - 0.5, fy = sy - 0.5;
        const double x0 = std::floor(fx), y0 = std::floor(fy);
        const int ix = int(std::max(-1e6, std::min(1e6, x0))) - (N / 2 - 1) + pad;
        const int iy = int(std::max(-1e6, std::min(1e6, y0))) - (N / 2 - 1) + pad;
        // A window that does not fit into the padded picture touches no real pixel, so the output
        // pixel can become plain background.
        if (ix >= 0 && iy >= 0 && ix + N <= P.w && iy + N <= P.h) {
          float wx[N], wy[N];
          const float tx = float(fx - x0), ty = float(fy - y0);
          if constexpr (Mode == 1) {
            wx[0] = 1 - tx; wx[1] = tx;
            wy[0] = 1 - ty; wy[1] = ty;
          } else {
            CubicWeights(tx, wx);
            CubicWeights(ty, wy);
          }
          for (int k = 0; k < Ch; ++k) acc[k] = 0;
          for (int j = 0; j < N; ++j) {
            const uint8_t* p = P.pix.data() + (iy + j) * ps + int64_t(ix) * Ch;
            const uint8_t* pa = AlphaMode ? P.alpha.data() + size_t(iy + j) * P.w + ix : nullptr;
            for (int i = 0; i < N; ++i) {
              const float wgt = wx[i] * wy[j];
              for (int k = 0; k < Ch; ++k) acc[k] += wgt * p[i * Ch + k];
              if (AlphaMode) accA += wgt * pa[i];
            }
          }
          covered = true;
        }
      }
      if (AlphaMode) {
        const uint8_t a = covered ? ToByte(accA) : 0;
        da[x] = a;
        // Pixels whose alpha rounds to 0 get the background colour instead of the sampled one.
        // This also keeps acc from being read where no sample has set it.
        covered = a != 0;
      }
      if (covered)
        for (int k = 0; k < Ch; ++k) d[k] = ToByte(acc[k]);
      else
        std::memcpy(d, Bg, Ch);
    }
  }
}

using TRotateRows = void (*)(const TPadded&, int, int, double, double, const uint8_t*, TIEBitmap&, TIEBitmap*,
                             int, int);

// Modes other than ierNone and ierBicubic sample bilinearly.
template <int Ch, bool AlphaMode>
TRotateRows RowsForMode(TIEAntialiasMode m) {
  switch (m) {
    case ierNone: return RotateRows<Ch, 0, AlphaMode>;
    case ierBicubic: return RotateRows<Ch, 2, AlphaMode>;
    default: return RotateRows<Ch, 1, AlphaMode>;
  }
}

TRotateRows RotateRowsFor(int ch, bool alphaMode, TIEAntialiasMode m) {
  switch (ch) {
    case 1: return alphaMode ? RowsForMode<1, true>(m) : RowsForMode<1, false>(m);
    case 3: return alphaMode ? RowsForMode<3, true>(m) : RowsForMode<3, false>(m);
    default: return alphaMode ? RowsForMode<4, true>(m) : RowsForMode<4, false>(m);
  }
}

}  // namespace

void TIEBitmap::Rotate(double Angle, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  if (IsEmpty() || !std::isfinite(Angle)) return;
  // fmod keeps the sign, so a negative angle is lifted by a full turn: -90 becomes 270 and ends up
  // as q = 3.
  double a = std::fmod(Angle, 360.0);
  if (a < 0) a += 360.0;
  const double quarters = a / 90.0;
  const double nearestQuarter = std::round(quarters);
  // Angles this close to a quarter turn take the exact path, which copies pixels without
  // resampling. Just below 360 the rounding yields 4, which the remainder makes 0, and the picture
  // stays untouched.
  if (std::fabs(quarters - nearestQuarter) < 1e-9) {
    const int q = static_cast<int>(nearestQuarter) % 4;
    if (q != 0) RotateRightAngle(q);
    return;
  }
  RotateFree(a, AntiAliasMode, BackgroundColor);
}

// Expects q from 1 to 3. The turned picture is built aside, and a failed Reserve returns before
// TakePixels, so the current pixels stay in place.
void TIEBitmap::RotateRightAngle(int q) {
  const bool swap = q % 2 == 1;
  TIEBitmap out;
  out.fIsAlpha = fIsAlpha;
  out.fPalette = fPalette;
  if (!out.Reserve(swap ? fHeight : fWidth, swap ? fWidth : fHeight, fPixelFormat)) return;
  QuarterTurnAny(*this, out, q);
  if (fAlphaChannel && !fAlphaChannel->IsEmpty()) {
    auto al = std::make_unique<TIEBitmap>();
    al->fIsAlpha = true;
    if (!al->Reserve(out.fWidth, out.fHeight, ie8g)) return;
    QuarterTurnAny(*fAlphaChannel, *al, q);
    out.fAlphaChannel = std::move(al);
  }
  TakePixels(out);
  Changed();
}

void TIEBitmap::RotateFree(double Angle, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor) {
  // The samplers read one byte per channel, so other formats are first reduced to 8-bit grey or
  // 24-bit colour; deeper channels lose their extra precision here.
  if (!IsByteChannelFormat(fPixelFormat)) {
    const bool grey = fPixelFormat == ie1g || fPixelFormat == ie16g || fPixelFormat == ie32f;
    SetPixelFormat(grey ? ie8g : ie24RGB);
    if (!IsByteChannelFormat(fPixelFormat)) return;
  }
  // An alpha plane being turned itself never gets alpha of its own. A clNone background switches
  // alpha on even for an opaque picture, so the uncovered corners become transparent, with white
  // as their colour.
  const bool alphaMode = !fIsAlpha && (fAlphaChannel || BackgroundColor == clNone);
  const TRGB bgc = BackgroundColor == clNone ? TRGB{255, 255, 255} : TColor2TRGB(BackgroundColor);
  const uint8_t bgr[3] = {bgc.b, bgc.g, bgc.r};
  uint8_t bg[4] = {};
  BGRToRowFor(fPixelFormat)(bgr, 1, bg);

  const double rad = Angle * std::numbers::pi / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  // Size of the box around the turned picture; the absolute values are needed because sine and
  // cosine go negative past 90 degrees. A 100 x 50 picture at 30 degrees needs about 111.6 x 93.3
  // before rounding.
  const int W = std::max(1, IERound(std::fabs(fWidth * c) + std::fabs(fHeight * s)));
  const int H = std::max(1, IERound(std::fabs(fWidth * s) + std::fabs(fHeight * c)));

  TIEBitmap out;
  out.fIsAlpha = fIsAlpha;
  if (!out.Reserve(W, H, fPixelFormat)) return;
  std::unique_ptr<TIEBitmap> outAlpha;
  if (alphaMode) {
    outAlpha = std::make_unique<TIEBitmap>();
    outAlpha->fIsAlpha = true;
    if (!outAlpha->Reserve(W, H, ie8g)) return;
  }
  const TIEBitmap* srcAlpha = fAlphaChannel && !fAlphaChannel->IsEmpty() ? fAlphaChannel.get() : nullptr;
  const TPadded padded = MakePadded(*this, srcAlpha, alphaMode, bg);
  const TRotateRows rows = RotateRowsFor(padded.ch, alphaMode, AntiAliasMode);
  TIEBitmap* oa = outAlpha.get();
  // A turned pixel (its source position, taps and alpha) costs about as much
  // as eight copied ones, so a picture of a frame's size already splits.
  ParallelRows(0, H, int64_t(W) * H * 8, [&](int y0, int y1) {
    // Each call writes only its own rows of out and oa and reads the shared padded copy.
    // ParallelRows returns after the last band, so the captured locals outlive their use and the
    // results can be moved out below.
    rows(padded, fWidth, fHeight, c, s, bg, out, oa, y0, y1);
  });
  out.fAlphaChannel = std::move(outAlpha);
  TakePixels(out);
  Changed();
}

}  // namespace zz
