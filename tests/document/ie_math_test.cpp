// The rounding helpers: half to even, and saturated where the value has no
// integer of that width (stored doubles from files reach them; found by fuzzing).
#include <cmath>
#include <cstdint>
#include <limits>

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

}  // namespace
}  // namespace zz
