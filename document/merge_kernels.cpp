/*
 * Turns a layer's opacity settings into lookup tables plus a fixed-point weight, then blends or
 * copies pixel rows with them. Over an opaque lower row the work is integer only: the widest
 * vector loop the processor supports goes first, and narrower loops and the scalar one finish what
 * it leaves. Over a lower row with its own alpha the blend uses the float table, and spans without
 * a lower layer use the truncated table. The integer loops must stay in step with each other, or a
 * pixel's bytes would depend on the processor and on its position in the row.
 */
#include "document/merge_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "document/ie_math.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards both the vector functions and the code that calls them. The target attributes let these
// functions use SSSE3 or AVX2 without enabling those sets for the whole file, so each call has to
// follow a processor check.
#define ZZ_MERGE_X86 1
#endif

namespace zz {

// The cap is applied before the opacity factor: Transparency 128 and Opacity 0.5 turn alpha 200
// into 128 / 255 * 0.5, about 0.25. At full opacity WeightScale is 16448, which fits the signed
// 16-bit lanes.
TMergeOpacity::TMergeOpacity(int Transparency, double Opacity) {
  const int cap = std::clamp(Transparency, 0, 255);
  const double o = std::isfinite(Opacity) ? std::clamp(Opacity, 0.0, 1.0) : 1.0;
  Cap = static_cast<uint8_t>(cap);
  for (int a = 0; a < 256; ++a) {
    const double v = std::min(a, cap) / 255.0 * o;
    // Below a float's normal range 1 / aR would be infinite in the kernels.
    Real[static_cast<size_t>(a)] = v < std::numeric_limits<float>::min() ? 0.0f : static_cast<float>(v);
    Trunc8[static_cast<size_t>(a)] = static_cast<uint8_t>(std::clamp(zz::Trunc(v * 255), 0, 255));
  }
  // 16384 * 256 / 255 turns alpha << 7 into a Q14 weight in one rounding multiply.
  WeightScale = static_cast<int16_t>(std::lround(o * 16384.0 * 256.0 / 255.0));
  fIdentity = cap == 255 && o == 1.0;
}

namespace {

// Full opacity must give exactly 16384, which is 1.0 in Q14: 255 * 128 * 16448 + 16384 shifted
// right by 15 is 16384. The blend then adds the whole difference and the upper colour comes
// through unchanged.
inline int OpaqueWeight(int a, int cap, int k) { return (std::min(a, cap) * 128 * k + 16384) >> 15; }

// The scalar twin of the vector loop: the same integer steps, so the tail and
// machines without SSSE3 give identical bytes.
void OverOpaqueScalar(const uint8_t* up, const uint8_t* ua, uint8_t* lo, int n, int cap, int k) {
  for (int i = 0; i < n; ++i, up += 3, lo += 3) {
    const int w = OpaqueWeight(ua ? ua[i] : 255, cap, k);
    // The difference is doubled because the weight is Q14 while the shift is 15. Halves round
    // upwards, also for negative differences: -3 at weight 8192 gives -32768 >> 15 = -1.
    // _mm_mulhrs_epi16 rounds the same way.
    for (int c = 0; c < 3; ++c) lo[c] = static_cast<uint8_t>(lo[c] + ((2 * (up[c] - lo[c]) * w + 16384) >> 15));
  }
}

#ifdef ZZ_MERGE_X86
// Shuffles that spread the eight 16-bit pixel weights of one register over
// the 24 channels of those pixels, eight channels per result.
__attribute__((target("ssse3"))) inline __m128i WeightSpread(int r) {
  alignas(16) int8_t m[16];
  for (int j = 0; j < 8; ++j) {
    // Registers 0 to 2 cover pixels 0 to 7 and registers 3 to 5 cover pixels 8 to 15, whose
    // weights sit in a second register, hence the minus 8. For r = 4, j = 1 the channel is 33,
    // pixel 11, so weight 3 at bytes 6 and 7.
    const int p = (8 * r + j) / 3 - (r >= 3 ? 8 : 0);
    m[2 * j] = static_cast<int8_t>(2 * p);
    m[2 * j + 1] = static_cast<int8_t>(2 * p + 1);
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

// 16 pixels per step; returns how many pixels it handled. The vector loops
// compute exactly what the scalar one does.
__attribute__((target("ssse3"))) int OverOpaqueSsse3(const uint8_t* up, const uint8_t* ua, uint8_t* lo, int n,
                                                     uint8_t cap, int16_t k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i capv = _mm_set1_epi8(static_cast<char>(cap));
  const __m128i kv = _mm_set1_epi16(k);
  const __m128i spread[6] = {WeightSpread(0), WeightSpread(1), WeightSpread(2),
                             WeightSpread(3), WeightSpread(4), WeightSpread(5)};
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a =
        ua ? _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ua + i)), capv) : capv;
    // Alpha shifted by 7 is at most 32640, so it stays positive in a signed lane.
    const __m128i wl = _mm_mulhrs_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(a, zero), 7), kv);
    const __m128i wh = _mm_mulhrs_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(a, zero), 7), kv);
    const uint8_t* u = up + 3 * i;
    uint8_t* d = lo + 3 * i;
    for (int b = 0; b < 3; ++b) {
      const __m128i uv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 16 * b));
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * b));
      const int r0 = 2 * b, r1 = 2 * b + 1;
      // The middle block straddles both weight registers: its low half still belongs to pixels 5
      // to 7, its high half starts at pixel 8.
      const __m128i w0 = _mm_shuffle_epi8(r0 < 3 ? wl : wh, spread[r0]);
      const __m128i w1 = _mm_shuffle_epi8(r1 < 3 ? wl : wh, spread[r1]);
      const __m128i dl = _mm_unpacklo_epi8(dv, zero), dh = _mm_unpackhi_epi8(dv, zero);
      __m128i xl = _mm_sub_epi16(_mm_unpacklo_epi8(uv, zero), dl);
      __m128i xh = _mm_sub_epi16(_mm_unpackhi_epi8(uv, zero), dh);
      xl = _mm_add_epi16(dl, _mm_mulhrs_epi16(_mm_add_epi16(xl, xl), w0));
      xh = _mm_add_epi16(dh, _mm_mulhrs_epi16(_mm_add_epi16(xh, xh), w1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * b), _mm_packus_epi16(xl, xh));
    }
  }
  return i;
}

__attribute__((target("avx2"))) inline __m256i Load2(const uint8_t* a, const uint8_t* b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// The same steps on 32 pixels: each 128-bit lane carries its own run of 16,
// so the in-lane shuffles of the SSSE3 loop apply unchanged.
__attribute__((target("avx2"))) int OverOpaqueAvx2(const uint8_t* up, const uint8_t* ua, uint8_t* lo, int n,
                                                   uint8_t cap, int16_t k) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i capv = _mm256_set1_epi8(static_cast<char>(cap));
  const __m256i kv = _mm256_set1_epi16(k);
  __m256i spread[6];
  // Byte shuffles stay within a 128-bit lane, so both lanes get the same mask.
  for (int r = 0; r < 6; ++r) spread[r] = _mm256_broadcastsi128_si256(WeightSpread(r));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a =
        ua ? _mm256_min_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ua + i)), capv) : capv;
    const __m256i wl = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(a, zero), 7), kv);
    const __m256i wh = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(a, zero), 7), kv);
    const uint8_t* u = up + 3 * i;
    uint8_t* d = lo + 3 * i;
    for (int b = 0; b < 3; ++b) {
      // The upper lane starts 16 pixels, or 48 bytes, further on. Loading 32 consecutive bytes
      // instead would break the match with the in-lane weights.
      const __m256i uv = Load2(u + 16 * b, u + 48 + 16 * b);
      const __m256i dv = Load2(d + 16 * b, d + 48 + 16 * b);
      const int r0 = 2 * b, r1 = 2 * b + 1;
      const __m256i w0 = _mm256_shuffle_epi8(r0 < 3 ? wl : wh, spread[r0]);
      const __m256i w1 = _mm256_shuffle_epi8(r1 < 3 ? wl : wh, spread[r1]);
      const __m256i dl = _mm256_unpacklo_epi8(dv, zero), dh = _mm256_unpackhi_epi8(dv, zero);
      __m256i xl = _mm256_sub_epi16(_mm256_unpacklo_epi8(uv, zero), dl);
      __m256i xh = _mm256_sub_epi16(_mm256_unpackhi_epi8(uv, zero), dh);
      xl = _mm256_add_epi16(dl, _mm256_mulhrs_epi16(_mm256_add_epi16(xl, xl), w0));
      xh = _mm256_add_epi16(dh, _mm256_mulhrs_epi16(_mm256_add_epi16(xh, xh), w1));
      const __m256i res = _mm256_packus_epi16(xl, xh);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * b), _mm256_castsi256_si128(res));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48 + 16 * b), _mm256_extracti128_si256(res, 1));
    }
  }
  return i;
}

// The processor is asked once, on the first call, and the answer is kept for later rows.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

void MergeRowOverOpaque(const uint8_t* Upper, const uint8_t* UpperAlpha, uint8_t* Lower, int Count,
                        const TMergeOpacity& U) {
  int done = 0;
#ifdef ZZ_MERGE_X86
  if (HasAvx2()) done = OverOpaqueAvx2(Upper, UpperAlpha, Lower, Count, U.Cap, U.WeightScale);
  // Runs after the AVX2 loop too, on its remainder. With both available, 55 pixels split into 32,
  // then 16, then 7 for the scalar loop.
  if (HasSsse3())
    done += OverOpaqueSsse3(Upper + 3 * done, UpperAlpha ? UpperAlpha + done : nullptr, Lower + 3 * done,
                            Count - done, U.Cap, U.WeightScale);
#endif
  OverOpaqueScalar(Upper + 3 * done, UpperAlpha ? UpperAlpha + done : nullptr, Lower + 3 * done, Count - done,
                   U.Cap, U.WeightScale);
}

void MergeRowOver(const uint8_t* Upper, const uint8_t* UpperAlpha, uint8_t* Lower, uint8_t* LowerAlpha,
                  int Count, const TMergeOpacity& U, const TMergeOpacity& L) {
  for (int i = 0; i < Count; ++i, Upper += 3, Lower += 3) {
    const float aU = U.Real[UpperAlpha ? UpperAlpha[i] : 255];
    const float aL = L.Real[LowerAlpha[i]];
    const float aR = aU + (1 - aU) * aL;
    // Both layers are fully transparent here, and leaving early avoids dividing by zero.
    if (aR <= 0) {
      Lower[0] = Upper[0];
      Lower[1] = Upper[1];
      Lower[2] = Upper[2];
      LowerAlpha[i] = 0;
      continue;
    }
    // The two weights add up to 1 apart from float rounding. With both opacities 0.5, aR is 0.75
    // and the weights are 2/3 and 1/3, so 200 over 50 gives 150 and the stored alpha is 191.
    const float inv = 1.0f / aR, wu = aU * inv, wl = aL * (1 - aU) * inv;
    for (int c = 0; c < 3; ++c)
      Lower[c] = static_cast<uint8_t>(std::min(255, static_cast<int>(Upper[c] * wu + Lower[c] * wl + 0.5f)));
    LowerAlpha[i] = static_cast<uint8_t>(std::min(255, static_cast<int>(aR * 255 + 0.5f)));
  }
}

void CopyRowUpperOnly(const uint8_t* Upper, const uint8_t* UpperAlpha, uint8_t* Out, uint8_t* OutAlpha,
                      int Count, const TMergeOpacity& U) {
  std::memcpy(Out, Upper, static_cast<size_t>(Count) * 3);
  if (!UpperAlpha) {
    std::memset(OutAlpha, U.Trunc8[255], static_cast<size_t>(Count));
    return;
  }
  // Unchanged alphas are copied without the truncating table. Otherwise the table rounds down:
  // Opacity 0.5 at alpha 255 stores 127, where MergeRowOver over an empty lower pixel stores 128.
  if (U.Identity()) {
    std::memcpy(OutAlpha, UpperAlpha, static_cast<size_t>(Count));
    return;
  }
  for (int i = 0; i < Count; ++i) OutAlpha[i] = U.Trunc8[UpperAlpha[i]];
}

}  // namespace zz
