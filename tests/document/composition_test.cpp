#include <gtest/gtest.h>

#include "document/colors.h"
#include "document/composition.h"
#include "document/layer_stack.h"
#include "layers/layer_factory.h"

namespace zz {
namespace {

struct Doc : ::testing::Test {
  TIELayerStack stack{DefaultLayerFactory()};
  void SetUp() override {
    stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
    stack.IEBitmap()->Allocate(100, 80, TColor(0xFFFFFF), 255);
  }
  // An opaque image layer of one colour at (x, y).
  TIELayer* AddImage(int x, int y, int w, int h, TColor c) {
    const int idx = stack.LayersAdd(ielkImage, x, y, w, h);
    stack.Layers(idx)->GetBitmap()->Fill(c);
    return stack.Layers(idx);
  }
};

TEST_F(Doc, TransparencyCapsTheUpperAlphaInAMerge) {
  TIELayer* red = AddImage(10, 10, 20, 20, clRed);
  red->SetTransparency(128);
  stack.LayersMergeAll(true);
  ASSERT_EQ(stack.LayersCount(), 1);
  TIEBitmap* b = stack.Layers(0)->GetBitmap();
  const TRGB p = b->GetPixelRGB(15, 15);
  // aU = 128 / 255 over opaque white.
  EXPECT_EQ(p.r, 255);
  EXPECT_NEAR(p.g, 127, 1);
  EXPECT_NEAR(p.b, 127, 1);
  EXPECT_EQ(b->GetPixelRGB(5, 5), (TRGB{255, 255, 255}));
}

TEST_F(Doc, OpacityScalesThePixelAlpha) {
  TIELayer* blue = AddImage(0, 0, 10, 10, clBlue);
  TIEBitmap* bb = blue->GetBitmap();
  bb->AlphaChannel()->Fill(100);
  blue->SetOpacity(0.5);
  stack.LayersMergeAll(true);
  const TRGB p = stack.Layers(0)->GetBitmap()->GetPixelRGB(2, 2);
  const double aU = 100 / 255.0 * 0.5;
  EXPECT_NEAR(p.b, 255, 1);
  EXPECT_NEAR(p.r, IERound(255 * (1 - aU)), 1);
}

TEST_F(Doc, InvisibleLayersContributeNothing) {
  AddImage(0, 0, 50, 50, clRed)->SetVisible(false);
  TIEBitmap out;
  ASSERT_TRUE(stack.LayersSaveMergedTo(out));
  EXPECT_EQ(out.GetPixelRGB(10, 10), (TRGB{255, 255, 255}));
  TIEBitmap drawn;
  stack.LayersDrawTo(drawn, true);
  EXPECT_EQ(drawn.GetPixelRGB(10, 10), (TRGB{255, 255, 255}));
}

TEST_F(Doc, MergeLeftOfTheBackgroundGrowsTheResult) {
  AddImage(-30, 10, 40, 20, clRed);
  stack.LayersMerge(0, 1, true);
  ASSERT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(stack.Layers(0)->PosX(), -30);
  EXPECT_EQ(stack.Layers(0)->Width(), 130);
  TIEBitmap* b = stack.Layers(0)->GetBitmap();
  EXPECT_EQ(b->GetAlpha(0, 0), 0);      // covered by neither layer
  EXPECT_EQ(b->GetAlpha(0, 15), 255);   // the red layer alone
  EXPECT_EQ(b->GetPixelRGB(0, 15), (TRGB{0, 0, 255}));
  EXPECT_EQ(stack.IEBitmap(), b);
  EXPECT_TRUE(stack.Layers(0)->Locked());
}

TEST_F(Doc, CroppedUpperLayerKeepsTheBackgroundRectangle) {
  TIELayer* red = AddImage(-30, -10, 60, 40, clRed);
  red->SetCropped(true);
  stack.LayersMerge(0, 1, true);
  EXPECT_EQ(stack.Layers(0)->PosX(), 0);
  EXPECT_EQ(stack.Layers(0)->PosY(), 0);
  EXPECT_EQ(stack.Layers(0)->Width(), 100);
  EXPECT_EQ(stack.Layers(0)->Height(), 80);
}

TEST_F(Doc, SaveMergedLeavesTheDocumentAlone) {
  AddImage(10, 10, 20, 20, clRed)->SetName("a");
  stack.LayersAdd(ielkShape, 50, 50, 20, 20);
  stack.SetLayersCurrent(1);
  TIEBitmap out;
  ASSERT_TRUE(stack.LayersSaveMergedTo(out));
  EXPECT_EQ(out.Width(), 100);
  EXPECT_EQ(out.GetPixelRGB(15, 15), (TRGB{0, 0, 255}));
  EXPECT_EQ(stack.LayersCount(), 3);
  EXPECT_EQ(stack.LayersCurrent(), 1);
  EXPECT_EQ(stack.Layers(1)->Name(), "a");
  EXPECT_EQ(stack.Layers(1)->PosX(), 10);
}

TEST_F(Doc, OneByOneBackgroundIsNotDrawn) {
  stack.IEBitmap()->Allocate(1, 1, TColor(0x0000FF), 255);
  TIEBitmap dst;
  dst.Allocate(4, 4, TColor(0x00FF00), 255);
  int backgrounds = 0;
  stack.LayersPaintTo(dst, TIEViewMapping{}, nullptr, [&] { ++backgrounds; });
  EXPECT_EQ(backgrounds, 1);
  EXPECT_EQ(dst.GetPixelRGB(0, 0), (TRGB{0, 255, 0}));
}

TEST_F(Doc, ImageBorderLiesInsideTheBoxAndScalesWithZoom) {
  TIELayer* img = AddImage(10, 10, 20, 20, clWhite);
  TIEBitmap dst;
  struct Case {
    TColor color;
    double zoom;
    int expectWidth;
  };
  for (const Case c : {Case{clNone, 200, 0}, Case{clBlack, 200, 6}, Case{clBlack, 100, 3}}) {
    img->SetBorderColor(c.color);
    img->SetBorderWidth(3);
    const double z = c.zoom;
    dst.Allocate(static_cast<int>(100 * z / 100), static_cast<int>(80 * z / 100), TColor(0xFFFFFF), 255);
    TIEViewMapping map;
    map.ZoomX = map.ZoomY = z;
    stack.LayersPaintTo(dst, map, nullptr);
    const int x0 = static_cast<int>(10 * z / 100), mid = static_cast<int>(20 * z / 100);
    int black = 0;
    for (int x = x0; x < x0 + mid; ++x)
      if (dst.GetPixelRGB(x, x0 + mid / 2) == TRGB{0, 0, 0}) ++black;
    EXPECT_EQ(black, 2 * c.expectWidth) << c.zoom;  // left and right edges
    EXPECT_EQ(dst.GetPixelRGB(x0 - 1, x0 + mid / 2), (TRGB{255, 255, 255}));
  }
}

TEST_F(Doc, MaskShapesTheLayerBelow) {
  TIELayer* red = AddImage(0, 0, 20, 20, clRed);
  (void)red;
  const int m = stack.LayersAdd(ielkImage, 0, 0, 10, 20);
  stack.Layers(m)->GetBitmap()->Fill(255);
  stack.Layers(m)->SetIsMask(true);
  TIEBitmap dst;
  dst.Allocate(100, 80, TColor(0xFFFFFF), 255);
  stack.LayersPaintTo(dst, TIEViewMapping{}, nullptr);
  EXPECT_EQ(dst.GetPixelRGB(5, 5), (TRGB{0, 0, 255}));
  EXPECT_EQ(dst.GetPixelRGB(15, 5), (TRGB{255, 255, 255}));
}

TEST(Blur, ConstantStaysConstantAndEdgesSoften) {
  TIEBitmap a;
  a.Allocate(40, 1, ie8g, 0, 255);
  for (int x = 20; x < 40; ++x) a.GetScanline(0)[x] = 255;
  BlurAlpha(a, 4);
  EXPECT_EQ(a.GetScanline(0)[0], 0);
  EXPECT_EQ(a.GetScanline(0)[39], 255);
  EXPECT_GT(a.GetScanline(0)[20], 0);
  EXPECT_LT(a.GetScanline(0)[20], 255);
  for (int x = 1; x < 40; ++x) EXPECT_GE(a.GetScanline(0)[x], a.GetScanline(0)[x - 1]);
}

TEST_F(Doc, SoftShadowKeepsTheLayerInPlace) {
  TIELayer* red = AddImage(30, 30, 20, 20, clRed);
  red->SoftShadow().Enabled = true;
  red->SoftShadow().Radius = 3;
  red->SoftShadow().OffsetX = 4;
  red->SoftShadow().OffsetY = 4;
  TIEBitmap dst;
  dst.Allocate(100, 80, TColor(0xFFFFFF), 255);
  stack.LayersPaintTo(dst, TIEViewMapping{}, nullptr);
  EXPECT_EQ(dst.GetPixelRGB(30, 30), (TRGB{0, 0, 255}));
  EXPECT_EQ(dst.GetPixelRGB(49, 49), (TRGB{0, 0, 255}));
  EXPECT_LT(dst.GetPixelRGB(52, 52).r, 250);  // shadow below right
  EXPECT_EQ(dst.GetPixelRGB(25, 25), (TRGB{255, 255, 255}));
}

}  // namespace
}  // namespace zz
