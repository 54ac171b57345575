// Pixel format conversion: row codecs to and from 8-bit B, G, R, the few
// direct paths that keep 16-bit or float precision, and SetPixelFormat.
#include "document/pixel_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/ie_math.h"

namespace zz {

namespace {

// Rounds Num / Den (both non-negative, Den > 0) half to even.
inline int64_t DivRoundEven(int64_t Num, int64_t Den) {
  // Ties go to the even quotient: 5 / 2 has remainder 1, twice that equals 2, and 2 is even, so it
  // stays 2, while 7 / 2 moves from 3 to 4.
  int64_t q = Num / Den;
  const int64_t twice = 2 * (Num - q * Den);
  if (twice > Den || (twice == Den && (q & 1))) ++q;
  return q;
}

// The weights add up to 1000, so three equal channels give back exactly their own value.
inline uint16_t Grey16Of(int r, int g, int b) {
  return static_cast<uint16_t>(DivRoundEven(int64_t(299) * r + int64_t(587) * g + int64_t(114) * b, 1000));
}

// 257 is 65535 / 255, so a byte widened by multiplying with 257 comes back unchanged. Between
// those, 384 gives 1 and 386 gives 2.
inline uint8_t To8From16(int v) { return static_cast<uint8_t>(DivRoundEven(v, 257)); }

inline uint8_t FloatToByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(IERound(double(v) * 255.0));
}

// Out-of-range values are settled before the rounding, so the cast only sees results within
// 0..65535. NaN fails the first comparison and becomes 0.
inline uint16_t FloatToWord(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 65535;
  return static_cast<uint16_t>(IERound(double(v) * 65535.0));
}

// ---- CIELab (sRGB, D65) ----

struct TLabTables {
  double lin[256];  // sRGB byte -> linear
  TLabTables() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      lin[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
  }
};
// The table is filled on the first Lab encode and only read afterwards, which spares a pow call
// per channel.
const TLabTables& LabTables() {
  static const TLabTables t;
  return t;
}

// Dividing by this white point makes white come out as 1 on all three axes, and so with a and b at
// about 0.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;
constexpr double kDelta = 6.0 / 29.0;

// The cube root and the straight line meet at 6/29, so there is no jump at the switch. For 0 the
// line gives 4/29, which EncLab turns into L = 116 * 4/29 - 16 = 0.
inline double LabF(double t) {
  return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0;
}
// Undoes LabF. The threshold is kDelta and not its cube, because the argument is already an output
// of LabF.
inline double LabFInv(double t) {
  return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29.0);
}
inline uint8_t LinearToSrgbByte(double v) {
  // A Lab triple can describe a colour that sRGB cannot show, which gives linear values below 0 or
  // above 1. Each channel is cut to the range by itself.
  v = std::clamp(v, 0.0, 1.0);
  const double c = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return ClampByteD(c * 255.0);
}
inline int8_t ClampInt8(double v) {
  return static_cast<int8_t>(std::clamp(IERound(v), -128, 127));
}

// ---- decoders: format -> B, G, R ----

void Dec1g(const uint8_t* s, int n, const TRGB*, uint8_t* o) {
  for (int x = 0; x < n; ++x, o += 3) {
    // The leftmost pixel is the highest bit: pixel 9 is bit 6 of byte 1. Enc1g uses the same
    // order.
    const uint8_t v = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
    o[0] = o[1] = o[2] = v;
  }
}
// The one decoder that reads the palette. The index is not checked, so pal must have an entry for
// every index in the row, up to 256.
void Dec8p(const uint8_t* s, int n, const TRGB* pal, uint8_t* o) {
  for (int x = 0; x < n; ++x, o += 3) {
    const TRGB c = pal[s[x]];
    o[0] = c.b;
    o[1] = c.g;
    o[2] = c.r;
  }
}
void Dec8g(const uint8_t* s, int n, const TRGB*, uint8_t* o) {
  for (int x = 0; x < n; ++x, o += 3) o[0] = o[1] = o[2] = s[x];
}
void Dec16g(const uint8_t* s, int n, const TRGB*, uint8_t* o) {
  for (int x = 0; x < n; ++x, o += 3) {
    uint16_t v;
    // Copying through memcpy lets a row start at any address. The 16-bit and float codecs all do
    // this and use the machine's byte order.
    std::memcpy(&v, s + 2 * x, 2);
    o[0] = o[1] = o[2] = To8From16(v);
  }
}
void Dec24(const uint8_t* s, int n, const TRGB*, uint8_t* o) { std::memcpy(o, s, size_t(n) * 3); }
void Dec32f(const uint8_t* s, int n, const TRGB*, uint8_t* o) {
  for (int x = 0; x < n; ++x, o += 3) {
    float v;
    std::memcpy(&v, s + 4 * x, 4);
    o[0] = o[1] = o[2] = FloatToByte(v);
  }
}
void DecCMYK(const uint8_t* s, int n, const TRGB*, uint8_t* o) {
  for (int x = 0; x < n; ++x, s += 4, o += 3) {
    // The ink bytes count 255 as full ink, so each one is inverted before it is scaled by the
    // light that black lets through. Ink 51 with black 51 gives 204 * 204 / 255, rounded to 163.
    const int k = 255 - s[3];
    o[2] = static_cast<uint8_t>(DivRoundEven((255 - s[0]) * k, 255));
    o[1] = static_cast<uint8_t>(DivRoundEven((255 - s[1]) * k, 255));
    o[0] = static_cast<uint8_t>(DivRoundEven((255 - s[2]) * k, 255));
  }
}
void Dec48(const uint8_t* s, int n, const TRGB*, uint8_t* o) {
  for (int x = 0; x < n * 3; ++x) {
    uint16_t v;
    std::memcpy(&v, s + 2 * x, 2);
    o[x] = To8From16(v);
  }
}
void DecLab(const uint8_t* s, int n, const TRGB*, uint8_t* o) {
  for (int x = 0; x < n; ++x, s += 3, o += 3) {
    // L is stored with 0..100 stretched over the byte, while a and b are signed bytes. EncLab
    // writes the same layout.
    const double L = s[0] * 100.0 / 255.0;
    const double a = static_cast<int8_t>(s[1]);
    const double b = static_cast<int8_t>(s[2]);
    const double fy = (L + 16) / 116;
    const double X = kXn * LabFInv(fy + a / 500);
    const double Y = kYn * LabFInv(fy);
    const double Z = kZn * LabFInv(fy - b / 200);
    o[2] = LinearToSrgbByte(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z);
    o[1] = LinearToSrgbByte(-0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z);
    o[0] = LinearToSrgbByte(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z);
  }
}
void Dec32RGB(const uint8_t* s, int n, const TRGB*, uint8_t* o) {
  for (int x = 0; x < n; ++x, s += 4, o += 3) {
    o[0] = s[0];
    o[1] = s[1];
    o[2] = s[2];
  }
}

// ---- encoders: B, G, R -> format ----

void Enc1g(const uint8_t* c, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x, c += 3) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
    // Only the bits of the n pixels are set or cleared. With n = 10, the low six bits of the
    // second byte keep what they held.
    if (GreyOf(c[2], c[1], c[0]) >= 128)
      d[x >> 3] |= mask;
    else
      d[x >> 3] &= static_cast<uint8_t>(~mask);
  }
}
// Declared here because the encoder needs it before the cube helpers are defined below.
uint8_t StandardIndex(int r, int g, int b);
// The indices refer to the layout of StandardPalette, so the target bitmap has to carry that
// palette, which SetPixelFormat installs.
void Enc8p(const uint8_t* c, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x, c += 3) d[x] = StandardIndex(c[2], c[1], c[0]);
}
void Enc8g(const uint8_t* c, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x, c += 3) d[x] = GreyOf(c[2], c[1], c[0]);
}
void Enc16g(const uint8_t* c, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x, c += 3) {
    const uint16_t v = static_cast<uint16_t>(GreyOf(c[2], c[1], c[0]) * 257);
    std::memcpy(d + 2 * x, &v, 2);
  }
}
void Enc24(const uint8_t* c, int n, uint8_t* d) { std::memcpy(d, c, size_t(n) * 3); }
void Enc32f(const uint8_t* c, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x, c += 3) {
    const float v = GreyOf(c[2], c[1], c[0]) / 255.0f;
    std::memcpy(d + 4 * x, &v, 4);
  }
}
void EncCMYK(const uint8_t* c, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x, c += 3, d += 4) {
    const int r = c[2], g = c[1], b = c[0];
    const int k = 255 - std::max({r, g, b});
    d[3] = static_cast<uint8_t>(k);
    // Pure black would make the divisor below zero, so it is stored as black ink alone.
    if (k == 255) {
      d[0] = d[1] = d[2] = 0;
      continue;
    }
    // Black takes the share common to all three inks, and the rest is scaled up to the full range.
    // For R 200, G 100, B 50, k is 55 and den is 200, giving C 0, M 127.5 rounded to 128, and Y
    // 191.
    const int den = 255 - k;
    d[0] = static_cast<uint8_t>(DivRoundEven((255 - r - k) * 255, den));
    d[1] = static_cast<uint8_t>(DivRoundEven((255 - g - k) * 255, den));
    d[2] = static_cast<uint8_t>(DivRoundEven((255 - b - k) * 255, den));
  }
}
void Enc48(const uint8_t* c, int n, uint8_t* d) {
  for (int x = 0; x < n * 3; ++x) {
    const uint16_t v = static_cast<uint16_t>(c[x] * 257);
    std::memcpy(d + 2 * x, &v, 2);
  }
}
void EncLab(const uint8_t* c, int n, uint8_t* d) {
  const TLabTables& t = LabTables();
  for (int x = 0; x < n; ++x, c += 3, d += 3) {
    const double r = t.lin[c[2]], g = t.lin[c[1]], b = t.lin[c[0]];
    const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = LabF(X / kXn), fy = LabF(Y / kYn), fz = LabF(Z / kZn);
    const double L = 116 * fy - 16;
    d[0] = ClampByteD(L * 255.0 / 100.0);
    // The signed result is kept as its two's complement byte, so -1 is stored as 255 and DecLab
    // casts it back.
    d[1] = static_cast<uint8_t>(ClampInt8(500 * (fx - fy)));
    d[2] = static_cast<uint8_t>(ClampInt8(200 * (fy - fz)));
  }
}
void Enc32RGB(const uint8_t* c, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x, c += 3, d += 4) {
    d[0] = c[0];
    d[1] = c[1];
    d[2] = c[2];
    d[3] = 255;
  }
}

// ---- direct, precision-keeping paths ----

void Conv16gTo32f(const uint8_t* s, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x) {
    uint16_t v;
    std::memcpy(&v, s + 2 * x, 2);
    const float f = v / 65535.0f;
    std::memcpy(d + 4 * x, &f, 4);
  }
}
void Conv32fTo16g(const uint8_t* s, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x) {
    float f;
    std::memcpy(&f, s + 4 * x, 4);
    const uint16_t v = FloatToWord(f);
    std::memcpy(d + 2 * x, &v, 2);
  }
}
// Takes six bytes in B, G, R order and weighs them at 16 bits, so no precision is lost to a byte
// step.
inline uint16_t Grey16At(const uint8_t* s) {
  uint16_t bgr[3];
  std::memcpy(bgr, s, 6);
  return Grey16Of(bgr[2], bgr[1], bgr[0]);
}
void Conv48To16g(const uint8_t* s, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x) {
    const uint16_t v = Grey16At(s + 6 * x);
    std::memcpy(d + 2 * x, &v, 2);
  }
}
void Conv48To32f(const uint8_t* s, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x) {
    // The grey is rounded to 16 bits first, so this equals converting to ie16g and then to ie32f.
    const float f = Grey16At(s + 6 * x) / 65535.0f;
    std::memcpy(d + 4 * x, &f, 4);
  }
}
void Conv16gTo48(const uint8_t* s, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x) {
    uint16_t v[3];
    std::memcpy(&v[0], s + 2 * x, 2);
    v[1] = v[2] = v[0];
    std::memcpy(d + 6 * x, v, 6);
  }
}
void Conv32fTo48(const uint8_t* s, int n, uint8_t* d) {
  for (int x = 0; x < n; ++x) {
    float f;
    std::memcpy(&f, s + 4 * x, 4);
    uint16_t v[3];
    v[0] = v[1] = v[2] = FloatToWord(f);
    std::memcpy(d + 6 * x, v, 6);
  }
}

// The 6 x 7 x 6 colour cube fills indices 0 to 251, and these greys take the last four. They help
// because red and blue have six levels but green has seven, so the cube's only exact greys are
// black and white.
constexpr uint8_t kPaletteGreys[4] = {32, 96, 160, 224};

inline int CubeLevel(int v, int levels) {  // nearest of levels evenly spread over 0..255
  return static_cast<int>(DivRoundEven(int64_t(v) * (levels - 1), 255));
}
inline int CubeValue(int i, int levels) {
  return static_cast<int>(DivRoundEven(int64_t(i) * 255, levels - 1));
}

// Rounds each channel to its nearest cube level and then compares that entry with the four greys,
// instead of searching 256 entries. For 100, 100, 100 the cube offers 102, 85, 102 at squared
// distance 233, but grey 96 is at 48, so index 253 wins. On a tie the cube entry stays.
uint8_t StandardIndex(int r, int g, int b) {
  const int ri = CubeLevel(r, 6), gi = CubeLevel(g, 7), bi = CubeLevel(b, 6);
  const int cr = CubeValue(ri, 6) - r, cg = CubeValue(gi, 7) - g, cb = CubeValue(bi, 6) - b;
  int best = (ri * 7 + gi) * 6 + bi;
  int bestD = cr * cr + cg * cg + cb * cb;
  for (int i = 0; i < 4; ++i) {
    const int v = kPaletteGreys[i];
    const int d = (v - r) * (v - r) + (v - g) * (v - g) + (v - b) * (v - b);
    if (d < bestD) {
      bestD = d;
      best = 252 + i;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

uint8_t GreyOf(int r, int g, int b) {
  return static_cast<uint8_t>(DivRoundEven(299 * r + 587 * g + 114 * b, 1000));
}

void StandardPalette(std::array<TRGB, 256>& Palette) {
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 6; ++b) {
        // This index formula must match the one in StandardIndex, or Enc8p would write indices
        // that show other colours.
        TRGB& e = Palette[(r * 7 + g) * 6 + b];
        e.r = static_cast<uint8_t>(CubeValue(r, 6));
        e.g = static_cast<uint8_t>(CubeValue(g, 7));
        e.b = static_cast<uint8_t>(CubeValue(b, 6));
      }
  for (int i = 0; i < 4; ++i) Palette[252 + i] = TRGB{kPaletteGreys[i], kPaletteGreys[i], kPaletteGreys[i]};
}

uint8_t NearestPaletteIndex(const std::array<TRGB, 256>& Palette, int r, int g, int b) {
  // The start value lies above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0
  // is always accepted first. Among equally near entries the lowest index wins.
  int best = 0, bestD = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const TRGB e = Palette[i];
    const int d = (e.r - r) * (e.r - r) + (e.g - g) * (e.g - g) + (e.b - b) * (e.b - b);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

int BytesPerPixelOf(TIEPixelFormat pf) {
  const int bits = BitCountOf(pf);
  // Formats with less than a byte per pixel give 0, so the result cannot be used to step through
  // their rows.
  return bits >= 8 ? bits / 8 : 0;
}

// Covers the same ten formats as BGRToRowFor. A format added to one needs its counterpart in the
// other, because SetPixelFormat pairs a decoder with an encoder.
TRowToBGR RowToBGRFor(TIEPixelFormat pf) {
  switch (pf) {
    case ie1g: return Dec1g;
    case ie8p: return Dec8p;
    case ie8g: return Dec8g;
    case ie16g: return Dec16g;
    case ie24RGB: return Dec24;
    case ie32f: return Dec32f;
    case ieCMYK: return DecCMYK;
    case ie48RGB: return Dec48;
    case ieCIELab: return DecLab;
    case ie32RGB: return Dec32RGB;
    default: return nullptr;
  }
}

TBGRToRow BGRToRowFor(TIEPixelFormat pf) {
  switch (pf) {
    case ie1g: return Enc1g;
    case ie8p: return Enc8p;
    case ie8g: return Enc8g;
    case ie16g: return Enc16g;
    case ie24RGB: return Enc24;
    case ie32f: return Enc32f;
    case ieCMYK: return EncCMYK;
    case ie48RGB: return Enc48;
    case ieCIELab: return EncLab;
    case ie32RGB: return Enc32RGB;
    default: return nullptr;
  }
}

// Null means that the pair goes through 8-bit B, G, R. These pairs would lose detail there: a
// 16-bit grey of 1000 would shrink to 4 and return as 1028.
TRowConvert DirectConverterFor(TIEPixelFormat From, TIEPixelFormat To) {
  if (From == ie16g && To == ie32f) return Conv16gTo32f;
  if (From == ie32f && To == ie16g) return Conv32fTo16g;
  if (From == ie48RGB && To == ie16g) return Conv48To16g;
  if (From == ie48RGB && To == ie32f) return Conv48To32f;
  if (From == ie16g && To == ie48RGB) return Conv16gTo48;
  if (From == ie32f && To == ie48RGB) return Conv32fTo48;
  return nullptr;
}

void TIEBitmap::SetPixelFormat(TIEPixelFormat pf) {
  if (pf == fPixelFormat) return;
  if (pf == ieNull || BitCountOf(pf) == 0) {
    FreeAll();
    fPixelFormat = ieNull;
    Changed();
    return;
  }
  // Without pixels there is nothing to convert, so only storage of the same size is requested in
  // the new format.
  if (IsEmpty()) {
    const int w = fWidth, h = fHeight;
    Reserve(w, h, pf);
    Changed();
    return;
  }
  // The new pixels are built in a separate bitmap, so the old rows remain readable throughout the
  // conversion.
  TIEBitmap out;
  out.fIsAlpha = fIsAlpha;
  if (!out.Reserve(fWidth, fHeight, pf)) return;  // no memory: keep the old pixels
  if (pf == ie8p) StandardPalette(out.fPalette);
  if (const TRowConvert direct = DirectConverterFor(fPixelFormat, pf)) {
    for (int y = 0; y < fHeight; ++y) direct(GetScanline(y), fWidth, out.GetScanline(y));
  } else {
    const TRowToBGR dec = RowToBGRFor(fPixelFormat);
    const TBGRToRow enc = BGRToRowFor(pf);
    // One row of scratch space is enough, as each row is decoded and encoded before the next one.
    std::vector<uint8_t> bgr(size_t(fWidth) * 3);
    for (int y = 0; y < fHeight; ++y) {
      dec(GetScanline(y), fWidth, fPalette.data(), bgr.data());
      enc(bgr.data(), fWidth, out.GetScanline(y));
    }
  }
  // The alpha channel does not depend on the pixel format, so it is moved over unconverted. This
  // comes after the early return for failed memory, which therefore leaves it in place.
  out.fAlphaChannel = std::move(fAlphaChannel);
  TakePixels(out);
  Changed();
}

}  // namespace zz
