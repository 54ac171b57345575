// Arithmetic helpers shared by the whole document model: every "round" is
// half to even, every "trunc" is toward zero, every "div" is integer division
// toward zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "document/ie_types.h"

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

// ---------------------------------------------------------------- angles
// Angles are degrees, counter-clockwise as seen on a screen whose y axis
// grows downwards; every conversion goes through the one factor below so
// the same angle gives the same bits everywhere.

inline constexpr double kIEDegToRad = std::numbers::pi / 180.0;

inline double IEDegToRad(double Deg) { return Deg * kIEDegToRad; }
inline double IERadToDeg(double Rad) { return Rad / kIEDegToRad; }

// Angle of the offset (DX, DY) in (-180, 180].
inline double IEScreenAngle(double DX, double DY) { return IERadToDeg(std::atan2(-DY, DX)); }

// Direction from A to B in [0, 360); offsets below 1e-8 count as none (so
// float noise does not turn a horizontal line to 359.99...), and no offset
// at all is 0.
inline double IEScreenDirection(const TDPoint& A, const TDPoint& B) {
  double dx = B.X - A.X, dy = B.Y - A.Y;
  if (std::fabs(dx) < 1e-8) dx = 0;
  if (std::fabs(dy) < 1e-8) dy = 0;
  if (dx == 0 && dy == 0) return 0;
  double t = IEScreenAngle(dx, dy);
  if (t < 0) t += 360;
  if (t >= 360) t -= 360;
  return t;
}

// The point Dist away from P along AngleDeg.
inline TDPoint IEPointAt(const TDPoint& P, double Dist, double AngleDeg) {
  const double a = IEDegToRad(AngleDeg);
  return TDPoint{P.X + Dist * std::cos(a), P.Y - Dist * std::sin(a)};
}

// A turn by AngleDeg about a centre, its cosine and sine worked out once
// for the many points of an outline.
struct TIETurn {
  double C = 1, S = 0;
  TIETurn() = default;
  explicit TIETurn(double AngleDeg) : C(std::cos(IEDegToRad(AngleDeg))), S(std::sin(IEDegToRad(AngleDeg))) {}
  TDPoint About(const TDPoint& Centre, double X, double Y) const {
    const double dx = X - Centre.X, dy = Y - Centre.Y;
    return TDPoint{Centre.X + dx * C + dy * S, Centre.Y - dx * S + dy * C};
  }
};

}  // namespace zz
