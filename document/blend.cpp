// Blend modes: separable formulas become 256 x 256 tables built on first use;
// the non-separable ones have their own row loops.
#include "document/blend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

#include "document/mix_kernels.h"

namespace zz {

namespace {

// Formulas may leave the byte range and rely on this when the table is filled: FAdd(200, 100)
// gives 300, stored as 255, and FStamp(0, 0) gives -256, stored as 0.
inline int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

int FNormal(int s, int) { return s; }
int FAdd(int s, int d) { return s + d; }
int FSub(int s, int d) { return d - s; }
// The zero test comes first because s is the divisor.
int FDiv(int s, int d) { return s == 0 ? (d == 0 ? 0 : 255) : d * 255 / s; }
int FMul(int s, int d) { return s * d / 255; }
int FOr(int s, int d) { return s | d; }
int FAnd(int s, int d) { return s & d; }
int FXor(int s, int d) { return s ^ d; }
int FMax(int s, int d) { return std::max(s, d); }
int FMin(int s, int d) { return std::min(s, d); }
int FAverage(int s, int d) { return (s + d) / 2; }
int FScreen(int s, int d) { return 255 - (255 - s) * (255 - d) / 255; }
int FNegation(int s, int d) { return 255 - std::abs(255 - s - d); }
// The product is divided after the doubling, so the truncation happens once: s = 100, d = 200
// gives 300 - 40000 / 255 = 300 - 156 = 144.
int FExclusion(int s, int d) { return s + d - 2 * s * d / 255; }
int FOverlay(int s, int d) { return d < 128 ? 2 * s * d / 255 : 255 - 2 * (255 - s) * (255 - d) / 255; }
int FColorDodge(int s, int d) { return s >= 255 ? 255 : d * 255 / (255 - s); }
// A small s drives the result far below zero: s = 10, d = 100 gives 255 - 39525 / 10 = -3697,
// which the clamp turns into 0.
int FColorBurn(int s, int d) { return s <= 0 ? 0 : 255 - (255 - d) * 255 / s; }
// The largest product is 255 * 255 * 255, about 16.6 million, so int is wide enough. For s = 100,
// d = 200 the two terms are 33 and 156, giving 189.
int FSoftLight(int s, int d) { return (255 - 2 * s) * d * d / (255 * 255) + 2 * s * d / 255; }
int FHardLight(int s, int d) { return s < 128 ? 2 * s * d / 255 : 255 - 2 * (255 - s) * (255 - d) / 255; }
int FReflect(int s, int d) { return s == 255 ? 255 : d * d / (255 - s); }
int FGlow(int s, int d) { return d == 255 ? 255 : s * s / (255 - d); }
int FFreeze(int s, int d) { return s == 0 ? 0 : 255 - (255 - d) * (255 - d) / s; }
int FHeat(int s, int d) { return d == 0 ? 0 : 255 - (255 - s) * (255 - s) / d; }
int FStamp(int s, int d) { return d + 2 * s - 256; }
// Two black channels give 128 - 64 - 64 = 0, but two white ones give 256, so this formula needs
// the clamp as well.
int FInterpolation(int s, int d) {
  const double v = 128 - 64 * std::cos(std::numbers::pi * s / 255) - 64 * std::cos(std::numbers::pi * d / 255);
  return static_cast<int>(std::lround(v));
}
int FDifference(int s, int d) { return std::abs(s - d); }
int FPhoenix(int s, int d) { return std::min(s, d) - std::max(s, d) + 255; }
int FLinearBurn(int s, int d) { return s + d - 255; }
int FLinearLight(int s, int d) { return d + 2 * s - 255; }
// Both halves stretch s to 0..254: s = 127 burns with 254, s = 128 dodges with 0 and returns d
// unchanged. The dodge divisor therefore stays at 1 or more.
int FVividLight(int s, int d) {
  return s < 128 ? Clamp(FColorBurn(2 * s, d)) : Clamp(FColorDodge(2 * (s - 128), d));
}
int FPinLight(int s, int d) { return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * (s - 128)); }
int FHardMix(int s, int d) { return s + d >= 255 ? 255 : 0; }
int FSubtractive(int s, int d) { return s - d; }
// The + 1 keeps the divisor above zero. With s = 255 the result is d; with s = 0 each d above 0
// ends at 255 after the clamp.
int FDivide(int s, int d) { return 256 * d / (s + 1); }
int FGrainExtract(int s, int d) { return d - s + 128; }
int FGrainMerge(int s, int d) { return d + s - 128; }
int FSoftLightSvg(int si, int di) {
  const double s = si / 255.0, d = di / 255.0;
  double r;
  if (s <= 0.5) {
    r = d - (1 - 2 * s) * d * (1 - d);
  } else {
    // The polynomial and the square root meet at d = 0.25, where both give 0.5, so there is no
    // step between the branches.
    const double g = d <= 0.25 ? ((16 * d - 12) * d + 4) * d : std::sqrt(d);
    r = d + (2 * s - 1) * (g - d);
  }
  return static_cast<int>(std::lround(r * 255));
}

using TChannelFn = int (*)(int, int);

// Separable formula per mode; null for the non-separable ones.
constexpr TChannelFn kChannelFns[kRenderOperationCount] = {
    FNormal, FAdd, FSub, FDiv, FMul, FOr, FAnd, FXor, FMax, FMin,
    FAverage, nullptr, nullptr, nullptr, nullptr, FScreen, FNegation,
    FExclusion, FOverlay, FMax, FMin, FColorDodge, FColorBurn,
    FSoftLight, FHardLight, FReflect, FGlow, FFreeze, FHeat, FStamp,
    FInterpolation, FDifference, FPhoenix, FAdd, FLinearBurn,
    FLinearLight, FVividLight, FPinLight, FHardMix, FSubtractive, FDivide,
    FGrainExtract, FGrainMerge, FSoftLightSvg, nullptr};

// Table [s * 256 + d] of a separable mode, built once.
const uint8_t* ChannelTable(int op) {
  // One flag per mode lets threads painting with different modes build their tables independently,
  // while callers of the same mode wait until its table is complete. Tables stay allocated until
  // the program ends.
  static std::once_flag once[kRenderOperationCount];
  static std::unique_ptr<uint8_t[]> tables[kRenderOperationCount];
  std::call_once(once[op], [op] {
    auto t = std::make_unique<uint8_t[]>(65536);
    for (int s = 0; s < 256; ++s)
      for (int d = 0; d < 256; ++d) t[s * 256 + d] = static_cast<uint8_t>(Clamp(kChannelFns[op](s, d)));
    tables[op] = std::move(t);
  });
  return tables[op].get();
}

// Channels are independent here, so a row is treated as Count * 3 plain bytes. Each output byte is
// written after its two inputs are read, which is what lets O be the same buffer as U or L.
template <int Op>
void TableRow(const uint8_t* U, const uint8_t* L, uint8_t* O, int Count) {
  const uint8_t* t = ChannelTable(Op);
  // The shift gives the same index as s * 256 + d in ChannelTable: s = 2, d = 3 reads entry 515.
  for (int i = 0; i < Count * 3; ++i) O[i] = t[(U[i] << 8) | L[i]];
}

// ---- non-separable modes (W3C compositing), channels 0..1 ----

struct TC {
  double r, g, b;
};
inline double Lum(const TC& c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
// Pulls an out-of-range colour towards its own luminance l, which stays the same. For (1.2, 0.5,
// 0.5), l is 0.71 and the result is about (1, 0.586, 0.586). The callers' colours spread over at
// most 1 between smallest and largest channel, so only one of the two branches applies to a
// colour.
inline TC ClipColor(TC c) {
  const double l = Lum(c);
  const double n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  if (n < 0) c = {l + (c.r - l) * l / (l - n), l + (c.g - l) * l / (l - n), l + (c.b - l) * l / (l - n)};
  if (x > 1) c = {l + (c.r - l) * (1 - l) / (x - l), l + (c.g - l) * (1 - l) / (x - l), l + (c.b - l) * (1 - l) / (x - l)};
  return c;
}
// The weights in Lum add up to 1, so adding d to each channel moves the luminance by exactly d
// before clipping.
inline TC SetLum(TC c, double l) {
  const double d = l - Lum(c);
  return ClipColor({c.r + d, c.g + d, c.b + d});
}
inline double Sat(const TC& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
// Sorts pointers to the channels, not their values, so the results land back in the right channel.
// With s = 0.3, (0.8, 0.2, 0.5) becomes (0.3, 0, 0.15).
inline TC SetSat(TC c, double s) {
  double* ch[3] = {&c.r, &c.g, &c.b};
  std::sort(ch, ch + 3, [](const double* a, const double* b) { return *a < *b; });
  double& mn = *ch[0];
  double& md = *ch[1];
  double& mx = *ch[2];
  if (mx > mn) {
    // The middle channel must be computed first, while mn and mx still hold their old values. A
    // grey has mx equal to mn and takes the other branch, which avoids a division by zero.
    md = (md - mn) * s / (mx - mn);
    mx = s;
  } else {
    md = mx = 0;
  }
  mn = 0;
  return c;
}

// Pixels are stored B, G, R, so index 2 is red; FromC reverses the same order.
inline TC ToC(const uint8_t* p) { return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0}; }
inline void FromC(const TC& c, uint8_t* p) {
  p[2] = static_cast<uint8_t>(Clamp(static_cast<int>(std::lround(c.r * 255))));
  p[1] = static_cast<uint8_t>(Clamp(static_cast<int>(std::lround(c.g * 255))));
  p[0] = static_cast<uint8_t>(Clamp(static_cast<int>(std::lround(c.b * 255))));
}

// SetSat changes the luminance, so SetLum has to come last in this mode and in Saturation.
TC Hue(const TC& s, const TC& d) { return SetLum(SetSat(s, Sat(d)), Lum(d)); }
TC Saturation(const TC& s, const TC& d) { return SetLum(SetSat(d, Sat(s)), Lum(d)); }
TC Color(const TC& s, const TC& d) { return SetLum(s, Lum(d)); }
TC Luminosity(const TC& s, const TC& d) { return SetLum(d, Lum(s)); }

template <TC (*F)(const TC&, const TC&)>
void PixelRow(const uint8_t* U, const uint8_t* L, uint8_t* O, int Count) {
  for (int i = 0; i < Count; ++i, U += 3, L += 3, O += 3) FromC(F(ToC(U), ToC(L)), O);
}

// Compares whole-number luminances (weights times 100), so ties are exact and go to the upper
// pixel.
void LighterColorRow(const uint8_t* U, const uint8_t* L, uint8_t* O, int Count) {
  for (int i = 0; i < Count; ++i, U += 3, L += 3, O += 3) {
    const int lu = 30 * U[2] + 59 * U[1] + 11 * U[0];
    const int ll = 30 * L[2] + 59 * L[1] + 11 * L[0];
    const uint8_t* p = lu >= ll ? U : L;
    const uint8_t b = p[0], g = p[1], r = p[2];
    O[0] = b;
    O[1] = g;
    O[2] = r;
  }
}

// Instantiates a TableRow for each mode number, including those without a channel formula, whose
// entries BlendColorRowFor must replace before they can be called. No table is built here; that
// waits for the first row drawn.
template <size_t... I>
constexpr std::array<TBlendColorRow, sizeof...(I)> MakeRows(std::index_sequence<I...>) {
  return {{&TableRow<int(I)>...}};
}

}  // namespace

TBlendColorRow BlendColorRowFor(TIERenderOperation Op) {
  static const std::array<TBlendColorRow, kRenderOperationCount> rows = [] {
    auto r = MakeRows(std::make_index_sequence<kRenderOperationCount>{});
    for (int i = 0; i < kRenderOperationCount; ++i)
      if (!kChannelFns[i] || i == ielNormal) r[i] = nullptr;
    // These five replace the entries just cleared for modes with no channel formula. A new
    // non-separable mode needs its own line here, or it would be drawn like ielNormal.
    r[ielHue] = PixelRow<Hue>;
    r[ielSaturation] = PixelRow<Saturation>;
    r[ielColor] = PixelRow<Color>;
    r[ielLuminosity] = PixelRow<Luminosity>;
    r[ielLighterColor] = LighterColorRow;
    return r;
  }();
  return Op < kRenderOperationCount ? rows[Op] : nullptr;
}

// A null row means the upper colour is the result, which covers ielNormal and any mode number past
// the end.
TRGB BlendPixel(TIERenderOperation Op, TRGB Upper, TRGB Lower) {
  const TBlendColorRow row = BlendColorRowFor(Op);
  if (!row) return Upper;
  const uint8_t u[3] = {Upper.b, Upper.g, Upper.r}, l[3] = {Lower.b, Lower.g, Lower.r};
  uint8_t o[3];
  row(u, l, o, 1);
  return TRGB{o[0], o[1], o[2]};
}

void MixRow(const uint8_t* Src, uint8_t* Dst, const uint8_t* Alpha, int Count) {
  MixRowFast(Src, Dst, Alpha, Count);
}

void MixRowConst(const uint8_t* Src, uint8_t* Dst, uint8_t Alpha, int Count) {
  MixRowConstFast(Src, Dst, Alpha, Count);
}

}  // namespace zz
