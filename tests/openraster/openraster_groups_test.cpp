// OpenRaster groups and canvas as a painting program writes them: an
// isolated, faded group holding a multiply layer, a group set to screen and a
// layer sticking out of the canvas. The document must show what the file's own
// merged picture shows.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "document/layer_stack.h"
#include "layers/layer_factory.h"
#include "openraster/openraster.h"
#include "ora_files.h"

namespace zz {
namespace {

constexpr int kW = 200, kH = 150;

struct TBlock {
  int x, y, w, h;
  TRGB c;  // b, g, r
};

bool Inside(const TBlock& b, int x, int y) { return x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h; }

// An opaque block as a layer picture; the pixels around it in the file are
// transparent black, as painting programs store them.
std::string Picture(const TBlock& b, int padding) {
  TIEBitmap p;
  p.Allocate(b.w + 2 * padding, b.h + 2 * padding, ie24RGB, 0.0, 255);
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) {
      const bool in = x >= padding && y >= padding && x < padding + b.w && y < padding + b.h;
      p.SetPixelRGB(x, y, in ? b.c : TRGB{0, 0, 0});
      p.SetAlpha(x, y, in ? 255 : 0);
    }
  return oratest::Png(p);
}

int Mul(int a, int b) { return (a * b + 127) / 255; }

// The picture the file describes, composited by the format's rules (separable
// modes act only where there is a backdrop; an isolated group composites its
// children on transparency first).
void Expected(const TBlock& paper, const TBlock& red, const TBlock& tint, const TBlock& blue,
              const TBlock& green, TIEBitmap& e) {
  e.Allocate(kW, kH, ie24RGB, 0.0, 255);
  e.RemoveAlphaChannel();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      double c[3] = {double(paper.c.b), double(paper.c.g), double(paper.c.r)};
      // The isolated group at 60 %: red, with the tint multiplied where red is
      // below it and plain where nothing is.
      const bool r = Inside(red, x, y), t = Inside(tint, x, y);
      if (r || t) {
        int g[3];
        const int rc[3] = {red.c.b, red.c.g, red.c.r}, tc[3] = {tint.c.b, tint.c.g, tint.c.r};
        for (int k = 0; k < 3; ++k) g[k] = r && t ? Mul(rc[k], tc[k]) : r ? rc[k] : tc[k];
        for (int k = 0; k < 3; ++k) c[k] = c[k] * 0.4 + g[k] * 0.6;
      }
      // The screen group over everything below.
      if (Inside(blue, x, y)) {
        const int bc[3] = {blue.c.b, blue.c.g, blue.c.r};
        for (int k = 0; k < 3; ++k) c[k] = c[k] + bc[k] - c[k] * bc[k] / 255.0;
      }
      if (Inside(green, x, y)) {
        c[0] = green.c.b;
        c[1] = green.c.g;
        c[2] = green.c.r;
      }
      e.SetPixelRGB(x, y, TRGB{uint8_t(std::lround(c[0])), uint8_t(std::lround(c[1])), uint8_t(std::lround(c[2]))});
    }
}

TEST(OpenRasterGroups, IsolatedAndScreenGroupsAndAnOversizedLayerRenderAsTheMergedImage) {
  const TBlock paper{0, 0, kW, kH, TRGB{180, 200, 220}};
  const TBlock red{20, 20, 80, 60, TRGB{40, 30, 230}};
  const TBlock tint{60, 50, 80, 60, TRGB{200, 150, 100}};
  const TBlock blue{110, 30, 60, 50, TRGB{220, 60, 20}};
  const TBlock green{170, 120, 50, 40, TRGB{40, 200, 60}};  // reaches 220 x 160
  TIEBitmap expected;
  Expected(paper, red, tint, blue, green, expected);

  // Layer offsets are relative to the group's; the tint's picture carries
  // transparent padding around its block.
  const std::string xml = R"(<?xml version='1.0' encoding='UTF-8'?>
<image version="0.0.1" w="200" h="150" xres="72" yres="72">
 <stack>
  <layer name="green" src="data/green.png" x="170" y="120" opacity="1" visibility="visible" composite-op="svg:src-over"/>
  <stack name="glow" x="0" y="0" opacity="1" visibility="visible" composite-op="svg:screen" isolation="isolate">
   <layer name="blue" src="data/blue.png" x="110" y="30" opacity="1" visibility="visible" composite-op="svg:src-over"/>
  </stack>
  <stack name="shade" x="10" y="5" opacity="0.6" visibility="visible" composite-op="svg:src-over" isolation="isolate">
   <layer name="tint" src="data/tint.png" x="45" y="40" opacity="1" visibility="visible" composite-op="svg:multiply"/>
   <layer name="red" src="data/red.png" x="10" y="15" opacity="1" visibility="visible" composite-op="svg:src-over"/>
  </stack>
  <layer name="paper" src="data/paper.png" x="0" y="0" opacity="1" visibility="visible" composite-op="svg:src-over"/>
 </stack>
</image>
)";
  const std::vector<uint8_t> file = oratest::OraOf(
      xml, {{"data/paper.png", (Picture(paper, 0))},
            {"data/red.png", (Picture(red, 0))},
            {"data/tint.png", (Picture(tint, 5))},
            {"data/blue.png", (Picture(blue, 0))},
            {"data/green.png", (Picture(green, 0))},
            {"mergedimage.png", oratest::Png(expected)}});

  TIELayerStack doc{DefaultLayerFactory()};
  ASSERT_TRUE(LoadOpenRaster(file.data(), file.size(), doc));
  ASSERT_EQ(doc.LayersCount(), 4);
  EXPECT_EQ(doc.Layers(1)->Name(), "shade");
  EXPECT_NEAR(doc.Layers(1)->Opacity(), 0.6, 1e-9);
  EXPECT_EQ(doc.Layers(2)->Name(), "glow");
  EXPECT_EQ(doc.Layers(2)->Operation(), ielScreen);
  EXPECT_EQ(doc.Layers(3)->LayerRect(), (TRect{170, 120, 220, 160}));  // kept whole

  TIEBitmap flat;
  ASSERT_TRUE(doc.LayersSaveMergedTo(flat));
  ASSERT_EQ(flat.Width(), kW);
  ASSERT_EQ(flat.Height(), kH);
  TIEBitmap merged;
  TIOParams p;
  ASSERT_TRUE(ReadOpenRasterMerged(file.data(), file.size(), merged, p));
  int worst = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const TRGB a = flat.GetPixelRGB(x, y), b = merged.GetPixelRGB(x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  EXPECT_LE(worst, 2);
}

// A group that changes nothing about how its children composite is read as
// its children, so they stay editable.
TEST(OpenRasterGroups, PlainGroupsStayLayers) {
  const TBlock paper{0, 0, 20, 10, TRGB{255, 255, 255}};
  const TBlock a{1, 1, 4, 4, TRGB{0, 0, 255}}, b{3, 3, 4, 4, TRGB{0, 255, 0}};
  struct Case {
    const char* attributes;
    int layers;
  } cases[] = {{R"(opacity="1")", 3},
               {R"(opacity="0.5" composite-op="svg:src-over" isolation="auto")", 2},
               {R"(opacity="1" isolation="isolate")", 2},
               {R"(composite-op="svg:darken")", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const std::string xml = std::string(R"(<image w="20" h="10"><stack><stack name="g" )") + c.attributes +
                            R"(><layer name="b" src="b.png" x="3" y="3"/><layer name="a" src="a.png" x="1" y="1"/>)"
                            R"(</stack><layer src="paper.png"/></stack></image>)";
    const std::vector<uint8_t> file = oratest::OraOf(
        xml, {{"paper.png", (Picture(paper, 0))},
              {"a.png", (Picture(a, 0))},
              {"b.png", (Picture(b, 0))}});
    TIELayerStack doc{DefaultLayerFactory()};
    ASSERT_TRUE(LoadOpenRaster(file.data(), file.size(), doc));
    ASSERT_EQ(doc.LayersCount(), c.layers);
    if (c.layers == 2) {
      EXPECT_EQ(doc.Layers(1)->Name(), "g");
    }
  }
}

// Two one-pixel layers far apart make a group composite of a large area: it
// counts against the file's pixel budget as a layer of that size would.
TEST(OpenRasterGroups, AGroupCompositeCountsAgainstThePixelBudget) {
  const TBlock dot{0, 0, 1, 1, TRGB{0, 0, 255}};
  const std::string xml = R"(<image w="4" h="4"><stack><stack isolation="isolate">)"
                          R"(<layer src="d.png" x="200" y="200"/><layer src="d.png"/>)"
                          R"(</stack><layer src="d.png"/></stack></image>)";
  const std::vector<uint8_t> file = oratest::OraOf(xml, {{"d.png", Picture(dot, 0)}});
  TIEOpenRasterLimits lim;
  lim.MaxTotalPixels = 40000;  // the dots fit, their 201 x 201 composite does not
  TIELayerStack doc{DefaultLayerFactory()};
  EXPECT_FALSE(LoadOpenRaster(file.data(), file.size(), doc, lim));
  EXPECT_EQ(doc.LayersCount(), 1);
  lim.MaxTotalPixels = 50000;
  EXPECT_TRUE(LoadOpenRaster(file.data(), file.size(), doc, lim));
  EXPECT_EQ(doc.LayersCount(), 2);
}

}  // namespace
}  // namespace zz
