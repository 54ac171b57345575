// The rounding helpers: half to even, and saturated where the value has no
// integer of that width (stored doubles from files reach them; found by fuzzing).
// The angle vocabulary: degrees counter-clockwise on a y-down screen.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "document/ie_math.h"

namespace zz {
namespace {

TEST(IEMath, RoundingIsHalfToEvenAndSaturates) {
  struct Case {
    double v;
    int64_t r64;
    int32_t r32;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.5, 0, 0},
      {1.5, 2, 2},
      {-2.5, -2, -2},
      {3e9, 3000000000LL, INT32_MAX},
      {-2.09955e+290, INT64_MIN, INT32_MIN},
      {1e300, INT64_MAX, INT32_MAX},
      {9223372036854775807.0, INT64_MAX, INT32_MAX},
      {std::nan(""), 0, 0},
      {inf, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IERound64(c.v), c.r64) << c.v;
    EXPECT_EQ(IERound(c.v), c.r32) << c.v;
  }
}

TEST(IEMath, AnglesTurnCounterClockwiseOnAYDownScreen) {
  constexpr double pi = std::numbers::pi;
  struct Case {
    double deg, rad;
    TDPoint at;  // 10 px from (100, 50) along deg
  };
  const Case cases[] = {
      {0, 0, {110, 50}},
      {90, pi / 2, {100, 40}},  // up on the screen: y shrinks
      {180, pi, {90, 50}},
      {270, 3 * pi / 2, {100, 60}},
      {-45, -pi / 4, {100 + 10 * std::sqrt(0.5), 50 + 10 * std::sqrt(0.5)}},
      {360 + 30, 2 * pi + pi / 6, {100 + 10 * std::sqrt(0.75), 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deg);
    EXPECT_NEAR(IEDegToRad(c.deg), c.rad, 1e-12);
    EXPECT_NEAR(IERadToDeg(c.rad), c.deg, 1e-9);
    const TDPoint p = IEPointAt(TDPoint{100, 50}, 10, c.deg);
    EXPECT_NEAR(p.X, c.at.X, 1e-9);
    EXPECT_NEAR(p.Y, c.at.Y, 1e-9);
    // Back from the point: the same angle, brought into [0, 360).
    const double back = IEScreenDirection(TDPoint{100, 50}, p);
    EXPECT_NEAR(back, std::fmod(c.deg + 720, 360), 1e-9);
    EXPECT_GE(back, 0);
    EXPECT_LT(back, 360);
    // A turn by the same angle carries (110, 50) to the same point.
    const TDPoint turned = TIETurn(c.deg).About(TDPoint{100, 50}, 110, 50);
    EXPECT_NEAR(turned.X, c.at.X, 1e-9);
    EXPECT_NEAR(turned.Y, c.at.Y, 1e-9);
  }
  EXPECT_EQ(IEDegToRad(180), pi);  // the quarter turns are exact
  EXPECT_EQ(IERadToDeg(pi / 2), 90);
}

TEST(IEMath, ScreenDirectionIgnoresFloatNoise) {
  struct Case {
    TDPoint a, b;
    double deg;
  };
  const Case cases[] = {
      {{0, 0}, {10, 0}, 0},
      {{0, 0}, {0, -10}, 90},
      {{0, 0}, {-10, 0}, 180},
      {{0, 0}, {0, 10}, 270},
      {{0, 0}, {10, 10}, 315},
      {{5, 5}, {5, 5}, 0},              // no offset at all
      {{0, 0}, {10, 1e-9}, 0},          // not 359.99999...
      {{0, 0}, {-1e-9, -10}, 90},       // not 90.00000...6
      {{0, 0}, {-10, -1e-9}, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b.X << "," << c.b.Y);
    EXPECT_EQ(IEScreenDirection(c.a, c.b), c.deg);
  }
  EXPECT_NEAR(IEScreenAngle(-10, 10), -135, 1e-12);  // the raw angle keeps its sign
}

}  // namespace
}  // namespace zz
