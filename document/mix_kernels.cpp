#include "document/mix_kernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#define ZZ_MIX_X86 1
#endif

namespace zz {

namespace {

// (t + (t >> 8)) >> 8 with t = s a + d (255 - a) + 128 is the rounded
// division by 255 for every s, d, a in 0..255, and t stays below 65536, so
// 16-bit lanes hold it exactly.
inline uint8_t Mix(int s, int d, int a) {
  const int t = s * a + d * (255 - a) + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

#ifdef ZZ_MIX_X86
// Eight 16-bit channels of the formula above.
inline __m128i Mix16(__m128i s, __m128i d, __m128i a, __m128i c255, __m128i c128) {
  const __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(c255, a))), c128);
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Sixteen channels: Src, Dst and the channel alphas as bytes.
inline __m128i Mix8x16(__m128i s, __m128i d, __m128i a) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
  const __m128i lo = Mix16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero),
                           c255, c128);
  const __m128i hi = Mix16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero),
                           c255, c128);
  return _mm_packus_epi16(lo, hi);
}

// Byte shuffle giving channel k of register r (channels 16 r .. 16 r + 15 of
// 16 pixels) the alpha of pixel (16 r + k) / 3.
__attribute__((target("ssse3"))) inline __m128i AlphaSpread(int r) {
  alignas(16) int8_t m[16];
  for (int k = 0; k < 16; ++k) m[k] = static_cast<int8_t>((16 * r + k) / 3);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

// 16 pixels per step; returns how many pixels it handled. Runs that are wholly
// transparent or opaque take the short way, which gives the same bytes.
__attribute__((target("ssse3"))) int MixRowSsse3(const uint8_t* Src, uint8_t* Dst, const uint8_t* Alpha, int n) {
  const __m128i spread[3] = {AlphaSpread(0), AlphaSpread(1), AlphaSpread(2)};
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Alpha + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero)) == 0xFFFF) continue;
    const uint8_t* s = Src + 3 * i;
    uint8_t* d = Dst + 3 * i;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, ones)) == 0xFFFF) {
      std::memcpy(d, s, 48);
      continue;
    }
    for (int b = 0; b < 3; ++b) {
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * b));
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * b));
      const __m128i av = _mm_shuffle_epi8(a, spread[b]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * b), Mix8x16(sv, dv, av));
    }
  }
  return i;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

void MixRowPlain(const uint8_t* Src, uint8_t* Dst, const uint8_t* Alpha, int Count) {
  for (int i = 0; i < Count; ++i, Src += 3, Dst += 3) {
    const int a = Alpha[i];
    if (a == 0) continue;
    if (a == 255) {
      Dst[0] = Src[0];
      Dst[1] = Src[1];
      Dst[2] = Src[2];
      continue;
    }
    Dst[0] = Mix(Src[0], Dst[0], a);
    Dst[1] = Mix(Src[1], Dst[1], a);
    Dst[2] = Mix(Src[2], Dst[2], a);
  }
}

void MixRowFast(const uint8_t* Src, uint8_t* Dst, const uint8_t* Alpha, int Count) {
  int done = 0;
#ifdef ZZ_MIX_X86
  if (HasSsse3()) done = MixRowSsse3(Src, Dst, Alpha, Count);
#endif
  MixRowPlain(Src + 3 * done, Dst + 3 * done, Alpha + done, Count - done);
}

void MixRowConstPlain(const uint8_t* Src, uint8_t* Dst, uint8_t Alpha, int Count) {
  const int n = Count * 3;
  for (int i = 0; i < n; ++i) Dst[i] = Mix(Src[i], Dst[i], Alpha);
}

void MixRowConstFast(const uint8_t* Src, uint8_t* Dst, uint8_t Alpha, int Count) {
  const int n = Count * 3;
  if (Alpha == 255) {
    std::memmove(Dst, Src, size_t(n));
    return;
  }
  if (Alpha == 0) return;
  int i = 0;
#ifdef ZZ_MIX_X86
  // SSE2 is part of x86-64 itself.
  const __m128i a = _mm_set1_epi8(static_cast<char>(Alpha));
  for (; i + 16 <= n; i += 16) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), Mix8x16(sv, dv, a));
  }
#endif
  for (; i < n; ++i) Dst[i] = Mix(Src[i], Dst[i], Alpha);
}

}  // namespace zz
