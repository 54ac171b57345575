// Steps shared by the vector kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "document/ie_math.h"
#include "layers/vector_layer.h"

namespace zz {
namespace {

// The box a w x h rectangle needs once turned by deg.
void TurnedBounds(double w, double h, double deg, double& W, double& H) {
  const double c = std::fabs(std::cos(IEDegToRad(deg))), s = std::fabs(std::sin(IEDegToRad(deg)));
  W = w * c + h * s;
  H = w * s + h * c;
}

TEST(VectorLayer, UnturnedAspectRatioUndoesTheTurn) {
  struct Case {
    double w, h, deg;
  };
  const Case cases[] = {{200, 100, 0}, {200, 100, 30}, {200, 100, 90}, {50, 150, -20}, {300, 100, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deg);
    double W = 0, H = 0;
    TurnedBounds(c.w, c.h, c.deg, W, H);
    EXPECT_NEAR(UnturnedAspectRatio(W, H, c.deg), c.w / c.h, 1e-9);
  }
  // Near 45 degrees every rectangle of the same perimeter has the same bounds.
  EXPECT_EQ(UnturnedAspectRatio(300, 300, 45), 0);
  // A tall thin box no 30-degree rectangle turns into.
  EXPECT_EQ(UnturnedAspectRatio(10, 100, 30), 0);
}

}  // namespace
}  // namespace zz
