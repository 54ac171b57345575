// Arithmetic helpers shared by the whole document model: every "round" is
// half to even, every "trunc" is toward zero, every "div" is integer division
// toward zero.
#pragma once

#include <cmath>
#include <cstdint>

namespace zz {

// Round half to even (banker's rounding), the rounding of every layout rule.
inline int64_t IERound64(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::nearbyint(v);  // default FE_TONEAREST = half to even
  // Saturated: beyond +-2^63 the conversion is undefined.
  if (r >= 9223372036854775807.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(r);
}

inline int32_t IERound(double v) {
  if (!std::isfinite(v)) return 0;
  double r = std::nearbyint(v);
  if (r > 2147483647.0) return INT32_MAX;
  if (r < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

inline int32_t Trunc(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Integer division toward zero (C++ already truncates; named for the rules).
inline int32_t Div(int32_t a, int32_t b) { return b == 0 ? 0 : a / b; }

inline int32_t IEMin(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t IEMax(int32_t a, int32_t b) { return a > b ? a : b; }

inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline uint8_t ClampByteD(double v) { return ClampByte(IERound(v)); }

}  // namespace zz
