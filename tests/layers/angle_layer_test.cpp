#include <gtest/gtest.h>

#include "layers/angle_layer.h"
#include "pixel_probe.h"

namespace zz {
namespace {

using test::At;

// Vertex at the bottom left, one arm along the bottom, one up to the right:
// 45 degrees in a 100 x 100 box at (10, 20).
struct AngleFixture : ::testing::Test {
  TIEAngleLayer layer{nullptr};
  std::unique_ptr<TIEBitmap> out;
  void SetUp() override {
    layer.SetAnglePoints(TDPoint{110, 20}, TDPoint{10, 120}, TDPoint{110, 120});
    layer.SetBorderColor(clRed);
    layer.SetBorderWidth(3);
  }
  void Render(int w = 0, int h = 0) { layer.RenderContent(out, w, h, false, true, false, 0); }
  bool Red(int x, int y) {
    const test::Px p = At(*out, x, y);
    return p.a > 200 && p.c.r > 200 && p.c.g < 60 && p.c.b < 60;
  }
  int Ink(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(*out, x, y).a > 128 && !Red(x, y);
    return n;
  }
};

TEST_F(AngleFixture, DrawsBothArmsTheArcAndTheMeasuredAngle) {
  EXPECT_EQ(layer.LayerRect(), (TRect{10, 20, 110, 120}));
  EXPECT_NEAR(layer.AngleDegrees(), 45.0, 1e-9);
  EXPECT_EQ(layer.DisplayedLabel(), "45.0\u00B0");
  Render();
  ASSERT_EQ(out->Width(), 100);
  ASSERT_EQ(out->Height(), 100);
  struct Probe {
    int x, y;
    bool red;
  } probes[] = {{70, 99, true}, {95, 99, true},   // the bottom arm
                {50, 50, true}, {80, 20, true},   // the diagonal arm
                {30, 60, false}, {20, 40, false},  // between and beyond them
                {5, 5, false}};
  for (const Probe& p : probes) EXPECT_EQ(Red(p.x, p.y), p.red) << p.x << "," << p.y;
  // The arc crosses the bisector at 30 % of the shorter arm.
  int arc = 0;
  for (int d = 24; d <= 36; ++d) arc += Red(int(d * 0.924), 99 - int(d * 0.383));
  EXPECT_GT(arc, 0);
  // The label stands just beyond the arc in the font's colour.
  EXPECT_GT(Ink(30, 60, 100, 99), 20);

  layer.SetLabelText("Corner");
  EXPECT_EQ(layer.DisplayedLabel(), "Corner");
  layer.SetLabelText("");
  layer.SetLabelDecimalPlaces(0);
  EXPECT_EQ(layer.DisplayedLabel(), "45\u00B0");
}

TEST_F(AngleFixture, ScalesWithTheDrawingAndDrawsNoArmsWithoutABorderColour) {
  Render(200, 200);
  EXPECT_TRUE(Red(100, 100));  // the diagonal at twice the size
  EXPECT_TRUE(Red(150, 198));
  layer.SetBorderColor(clNone);
  Render();
  EXPECT_FALSE(Red(50, 50));
  EXPECT_FALSE(Red(70, 99));
  EXPECT_GT(Ink(30, 60, 100, 99), 20);  // the label still shows
}

}  // namespace
}  // namespace zz
