/*
 * Checks how a stack of layers is painted and merged into one picture. The simple tests build a
 * small white document and probe single pixels whose values can be worked out by hand. The larger
 * ones build patterned layers, capture them as plain arrays, fold those pairwise with a slow
 * reference merge and compare the result with the bitmap from the stack. The capture has to happen
 * before the merge, because merging into the document replaces the layers. Tests on the row
 * kernels and the thread pool then check that the way the work is split does not change the bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/colors.h"
#include "document/blend.h"
#include "document/composition.h"
#include "document/layer_stack.h"
#include "document/merge_kernels.h"
#include "document/thread_pool.h"
#include "layers/layer_factory.h"

namespace zz {
namespace {

// Layer 0 is the opaque white 100 x 80 background, so layers added by a test start at index 1.
// TRGB values in the tests list blue first: TRGB{0, 0, 255} is red.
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
  // The cap lowers the opaque alpha 255 to 128, so green and blue become 255 * (1 - 128 / 255) =
  // 127 while red stays 255 in both layers.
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
  // Opacity multiplies the stored alpha: 100 / 255 * 0.5 is about 0.196, which leaves 255 * 0.804
  // = 205 of the white in the red channel.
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
  // The red layer spans x -30 to 10 and y 10 to 30, so the union with the background is 130 wide.
  // Bitmap coordinates start at the new left edge: pixel (0, 15) is document point (-30, 15),
  // inside the red layer, while (0, 0) lies above it and left of the background.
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
  // Without cropping the union would start at (-30, -10) and measure 130 x 90; a cropped layer
  // merged onto the background adds no area.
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
  // The callback runs once even though the 1 x 1 red background is left out, so pixel (0, 0) keeps
  // the green that was there before.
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
    // At zoom 200 the layer at 10 with size 20 covers 20 to 60 in the buffer: x0 is 20, mid is 40,
    // and the probed row 40 runs through its middle. A border of 3 becomes 6 pixels on each side,
    // hence 12 black ones. Pixel 19, just outside the box, has to stay white.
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
  // The mask applies to the layer directly below it and is only 10 wide. Red shows at x = 5, while
  // x = 15 is inside the red layer but outside the mask and stays white.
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
  // A blurred step must rise without dips; the ends, far from the step at x = 20, keep their exact
  // values 0 and 255.
  for (int x = 1; x < 40; ++x) EXPECT_GE(a.GetScanline(0)[x], a.GetScanline(0)[x - 1]);
}

TEST_F(Doc, SoftShadowKeepsTheLayerInPlace) {
  TIELayer* red = AddImage(30, 30, 20, 20, clRed);
  red->SoftShadow().Enabled = true;
  red->SoftShadow().Radius = 3;
  // The shadow of the square 30 to 49 lands on 34 to 53, so (52, 52) shows shadow alone and (25,
  // 25) is out of its reach. Both corners of the layer must stay pure red, which fails if the room
  // needed for the blur shifts the layer.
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


// ---------------------------------------------------------------- merging

// Colours that differ from pixel to pixel, so a misplaced row or column shows.
TRGB PatternColor(int x, int y, int seed) {
  // The casts wrap modulo 256. One step right adds 11 to blue and 37 to red, one step down adds 11
  // to blue and 53 to green, so neighbours differ in more than one channel. The seed keeps layers
  // apart.
  return TRGB{static_cast<uint8_t>((x + y) * 11 + seed * 7), static_cast<uint8_t>(y * 53 + seed * 3),
              static_cast<uint8_t>(x * 37 + seed)};
}

void PaintPattern(TIEBitmap& b, int seed, bool rampAlpha) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixelRGB(x, y, PatternColor(x, y, seed));
  // Leaving early keeps the alpha channel untouched, so the picture stays opaque.
  if (!rampAlpha) return;
  // Alpha grows to the right and a little downwards, capped at 255: in a layer 20 wide, x = 10 and
  // y = 4 give 134 + 12 = 146. The inner maximum avoids a division by zero at width 1.
  TIEBitmap* a = b.AlphaChannel();
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      a->GetScanline(y)[x] = static_cast<uint8_t>(std::min(255, x * 255 / std::max(1, b.Width() - 1) + y * 3));
}

// The tests fill this by position in braces, so the order of the fields matters; the defaults
// describe a visible, opaque, normally blended layer.
struct LayerDesc {
  int x, y, w, h;
  bool rampAlpha = false;
  int transparency = 255;
  double opacity = 1.0;
  TIERenderOperation op = ielNormal;
  bool visible = true;
  bool cropped = false;
  bool masked = false;  // a mask layer of the same rectangle follows
};

// A picture in document pixels as the two-layer merge rules see it.
struct RefPic {
  TRect r;
  bool vis = true, cropped = false;
  int cap = 255;
  double op = 1.0;
  TIERenderOperation oper = ielNormal;
  std::vector<TRGB> c;
  std::vector<int> a;
  bool Has(int x, int y) const { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }
  size_t At(int x, int y) const { return size_t(y - r.Top) * r.Width() + (x - r.Left); }
};

// Straight from the per-pixel rules of merging an upper picture onto a lower.
RefPic RefMerge(const RefPic& L, const RefPic& U, bool baseIsBackground, TRGB bg) {
  const bool crop = U.cropped && baseIsBackground;
  TRect R = crop ? L.r
                 : TRect{std::min(L.r.Left, U.r.Left), std::min(L.r.Top, U.r.Top), std::max(L.r.Right, U.r.Right),
                         std::max(L.r.Bottom, U.r.Bottom)};
  // A hidden picture adds no area. The upper one is tested first, so when both are hidden the
  // lower rectangle remains; a cropped upper picture keeps the lower rectangle even if the lower
  // one is hidden.
  if (!U.vis) R = L.r;
  else if (!L.vis && !crop) R = U.r;
  RefPic out;
  out.r = R;
  out.vis = L.vis || U.vis;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      const bool lc = L.vis && L.Has(x, y), uc = U.vis && U.Has(x, y);
      TRGB c = bg;
      int a = 0;
      // The cap limits the stored alpha before opacity scales it: alpha 200 with cap 128 and
      // opacity 0.5 gives 128 / 255 * 0.5, about 0.25.
      const double aL = lc ? std::min(L.a[L.At(x, y)], L.cap) / 255.0 * L.op : 0;
      const double aU = uc ? std::min(U.a[U.At(x, y)], U.cap) / 255.0 * U.op : 0;
      if (lc && !uc) {
        c = L.c[L.At(x, y)];
        // Where one picture stands alone its alpha is truncated, not rounded: full alpha at
        // opacity 0.7 gives 178.5 and so 178.
        a = Trunc(aL * 255);
      } else if (uc && !lc) {
        c = U.c[U.At(x, y)];
        a = Trunc(aU * 255);
      } else if (lc && uc) {
        const TRGB cl = L.c[L.At(x, y)];
        // A blend operation changes the upper colour first, using the lower colour without regard
        // to its alpha; the normal alpha mix follows.
        const TRGB cu = U.oper == ielNormal ? U.c[U.At(x, y)] : BlendPixel(U.oper, U.c[U.At(x, y)], cl);
        const double aR = aU + (1 - aU) * aL;
        // Colours are weighted by their share of the joint alpha. With both alphas 0.5, aR is
        // 0.75, and 200 over 100 gives (100 + 25) / 0.75 = 167. If both are fully transparent, the
        // upper colour is kept and no division by zero occurs.
        auto mix = [&](int u, int l) { return aR <= 0 ? u : ClampByte(IERound((u * aU + l * aL * (1 - aU)) / aR)); };
        c = TRGB{static_cast<uint8_t>(mix(cu.b, cl.b)), static_cast<uint8_t>(mix(cu.g, cl.g)),
                 static_cast<uint8_t>(mix(cu.r, cl.r))};
        a = ClampByte(IERound(aR * 255));
      }
      out.c.push_back(c);
      out.a.push_back(a);
    }
  return out;
}

// A document built from descriptions, with the reference picture of its merge.
struct MergeDoc : Doc {
  std::vector<RefPic> pics;

  // Settings are read back from the layer rather than taken from the description, so the reference
  // uses what the layer really holds. The bitmap must have the size of the layer rectangle,
  // because the pixels are later indexed through p.r.
  static RefPic Capture(TIELayer& l) {
    RefPic p;
    p.r = l.LayerRect();
    p.vis = l.Visible();
    p.cropped = l.Cropped();
    p.cap = l.Transparency();
    p.op = l.Opacity();
    p.oper = l.Operation();
    TIEBitmap* b = l.GetBitmap();
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) {
        p.c.push_back(b->GetPixelRGB(x, y));
        p.a.push_back(b->HasAlphaChannel() ? b->AlphaChannel()->GetScanline(y)[x] : 255);
      }
    return p;
  }

  // The position, operation and crop flag of the description are not applied here; the rectangle
  // comes from the layer itself.
  void SetBackground(const LayerDesc& d) {
    TIELayer* l = stack.Layers(0);
    l->GetBitmap()->Allocate(d.w, d.h, ie24RGB);
    PaintPattern(*l->GetBitmap(), 1, d.rampAlpha);
    l->SetTransparency(d.transparency);
    l->SetOpacity(d.opacity);
    l->SetVisible(d.visible);
    pics.push_back(Capture(*l));
  }

  void Add(const LayerDesc& d) {
    // The background is already in pics, so the first added layer gets seed 3 and cannot share the
    // background's seed 1.
    const int seed = static_cast<int>(pics.size()) + 2;
    TIELayer* l = AddImage(d.x, d.y, d.w, d.h, clBlack);
    l->GetBitmap()->Allocate(d.w, d.h, ie24RGB);
    PaintPattern(*l->GetBitmap(), seed, d.rampAlpha);
    l->SetPosXD(d.x);
    l->SetPosYD(d.y);
    l->SetTransparency(d.transparency);
    l->SetOpacity(d.opacity);
    l->SetOperation(d.op);
    l->SetVisible(d.visible);
    l->SetCropped(d.cropped);
    // Captured before the mask is added, so the mask's effect has to be worked into the copied
    // alpha below.
    RefPic p = Capture(*l);
    if (d.masked) {
      const int m = stack.LayersAdd(ielkImage, d.x, d.y, d.w, d.h);
      TIEBitmap* mb = stack.Layers(m)->GetBitmap();
      mb->Allocate(d.w, d.h, ie8g);
      // The mask fades from 0 in the top row to 255 in the bottom row. In a layer 12 high, row 6
      // holds 139, which turns an alpha of 200 into 200 * 139 / 255 = 109.
      for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x) mb->GetScanline(y)[x] = static_cast<uint8_t>(y * 255 / std::max(1, d.h - 1));
      stack.Layers(m)->SetIsMask(true);
      for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x) {
          int& a = p.a[size_t(y) * d.w + x];
          a = a * mb->GetScanline(y)[x] / 255;
        }
    }
    pics.push_back(std::move(p));
  }

  RefPic Reference() const {
    RefPic r = pics[0];
    // The base is the background at each step, so a cropped layer is cut to the area merged so
    // far.
    for (size_t k = 1; k < pics.size(); ++k) r = RefMerge(r, pics[k], true, TColor2TRGB(stack.Background()));
    return r;
  }
};

// Largest channel or alpha difference between a merged bitmap and the reference.
int MaxDifference(TIEBitmap& b, const RefPic& ref) {
  // 999 is more than two bytes can differ by, so a wrong size fails any tolerance and the loops
  // never index past the reference.
  if (b.Width() != ref.r.Width() || b.Height() != ref.r.Height()) return 999;
  int worst = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TRGB p = b.GetPixelRGB(x, y), q = ref.c[size_t(y) * b.Width() + x];
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                        std::abs(b.GetAlpha(x, y) - ref.a[size_t(y) * b.Width() + x])});
    }
  return worst;
}

TEST_F(MergeDoc, FlatteningMatchesPairwiseMergingOfEveryKindOfLayer) {
  struct Case {
    const char* name;
    LayerDesc background;
    std::vector<LayerDesc> layers;
  };
  const LayerDesc bg{0, 0, 40, 30};
  LayerDesc fadedBg = bg;
  fadedBg.rampAlpha = true;
  fadedBg.opacity = 0.6;
  fadedBg.transparency = 200;
  LayerDesc hiddenBg = bg;
  hiddenBg.visible = false;
  const LayerDesc ramp{5, 4, 20, 12, true, 255, 0.7};
  // This one passes the left and bottom edges of the 40 x 30 background, and the next one passes
  // the right and top edges. Together they stretch the result to x -8 to 54 and y -5 to 38.
  const LayerDesc outside{-8, 20, 25, 18, true, 180, 0.5};
  const LayerDesc opaque{30, -5, 24, 10};
  LayerDesc masked = ramp;
  masked.x = 12;
  masked.masked = true;
  LayerDesc cropped = outside;
  cropped.cropped = true;
  LayerDesc hidden = opaque;
  hidden.visible = false;
  LayerDesc multiply = ramp;
  multiply.op = ielMul;
  multiply.y = 10;
  LayerDesc screenOut = outside;
  screenOut.op = ielScreen;
  screenOut.x = 30;
  const std::vector<Case> cases = {
      {"semi-transparent", bg, {ramp}},
      {"partly outside", bg, {outside, opaque}},
      {"masked", bg, {ramp, masked}},
      {"cropped", bg, {cropped, ramp}},
      {"invisible", bg, {hidden, ramp}},
      {"blend operations", bg, {outside, multiply, screenOut}},
      {"overlapping outside", bg, {outside, outside, opaque, opaque}},
      {"faded background", fadedBg, {ramp, outside}},
      {"faded background, all hidden", fadedBg, {hidden}},
      {"hidden background", hiddenBg, {hidden, outside, ramp}},
      {"everything", fadedBg, {outside, masked, cropped, hidden, multiply, opaque, screenOut}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (stack.LayersCount() > 1) stack.LayersRemove(stack.LayersCount() - 1);
    pics.clear();
    SetBackground(c.background);
    for (const LayerDesc& d : c.layers) Add(d);
    // Saving comes before merging because it leaves the layers alone, so both ways of flattening
    // see the same document and are held to the same reference. The tolerance of 1 covers
    // rounding.
    const RefPic ref = Reference();
    TIEBitmap merged;
    ASSERT_TRUE(stack.LayersSaveMergedTo(merged));
    EXPECT_LE(MaxDifference(merged, ref), 1);
    stack.LayersMergeAll(true);
    ASSERT_EQ(stack.LayersCount(), 1);
    TIELayer* result = stack.Layers(0);
    EXPECT_EQ(result->LayerRect(), ref.r);
    EXPECT_EQ(result->Visible(), ref.vis);
    EXPECT_LE(MaxDifference(*result->GetBitmap(), ref), 1);
  }
}

TEST_F(MergeDoc, DisplayedAndMergedPicturesAgree) {
  SetBackground(LayerDesc{0, 0, 60, 40});
  Add(LayerDesc{4, 4, 20, 14});                                            // opaque
  Add(LayerDesc{15, 10, 30, 20, true, 255, 0.7});                          // semi-transparent
  Add(LayerDesc{-10, 25, 30, 30, true, 180, 0.9});                         // partly outside
  Add(LayerDesc{40, 5, 16, 30, true, 255, 1.0, ielNormal, true, false, true});  // masked
  TIEBitmap shown;
  // The grey would show only where the opaque background failed to cover the buffer.
  shown.Allocate(60, 40, TColor(0x808080), 255);
  stack.LayersPaintTo(shown, TIEViewMapping{}, nullptr);
  TIEBitmap merged;
  ASSERT_TRUE(stack.LayersSaveMergedTo(merged));
  const TRect r = Reference().r;
  ASSERT_EQ(merged.Width(), r.Width());
  int worst = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      // The merged picture starts at x = -10, the left edge of the third layer, so the shown pixel
      // (0, 0) is the merged pixel (10, 0).
      const TRGB a = shown.GetPixelRGB(x, y), b = merged.GetPixelRGB(x - r.Left, y - r.Top);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  EXPECT_LE(worst, 2);
}

TEST_F(MergeDoc, PairMergeKeepsTheOtherLayers) {
  SetBackground(LayerDesc{0, 0, 40, 30});
  Add(LayerDesc{-8, 20, 25, 18, true, 180, 0.5});
  Add(LayerDesc{5, 4, 20, 12, true, 255, 0.7, ielNormal, true, false, true});
  // False tells the reference that the lower layer is not the background, so the crop rule is off.
  // Of the four layers in the stack, the mask goes with the pair it belongs to, which leaves the
  // background and the result.
  const RefPic ref = RefMerge(pics[1], pics[2], false, TColor2TRGB(stack.Background()));
  stack.LayersMerge(1, 2, true);
  ASSERT_EQ(stack.LayersCount(), 2);
  EXPECT_EQ(stack.Layers(1)->LayerRect(), ref.r);
  EXPECT_LE(MaxDifference(*stack.Layers(1)->GetBitmap(), ref), 1);
  EXPECT_EQ(stack.Layers(0)->GetBitmap()->Width(), 40);
}

TEST_F(Doc, MergingAllReportsProgressAfterEveryLayer) {
  for (int i = 0; i < 3; ++i) AddImage(10 * i, 5, 20, 20, clRed);
  std::vector<int> reports;
  int finished = 0;
  stack.fOnProgress = [&](TIELayerStack*, int32_t p) { reports.push_back(p); };
  stack.fOnFinishWork = [&](TIELayerStack*) { ++finished; };
  stack.LayersMergeAll(true);
  // Three layers lie above the background, and each report is the rounded share done: 33.3, 66.7
  // and 100 percent.
  EXPECT_EQ(reports, (std::vector<int>{33, 67, 100}));
  EXPECT_EQ(finished, 1);
}

TEST_F(Doc, SaveMergedConvertsOnlyCopiesOfRotatedAndResizedLayers) {
  TIELayer* rotated = AddImage(10, 10, 20, 10, clRed);
  rotated->SetRotate(30);
  TIELayer* resized = AddImage(40, 20, 10, 10, clBlue);
  resized->SetWidthD(30);
  TIEBitmap out;
  ASSERT_TRUE(stack.LayersSaveMergedTo(out));
  // The originals keep their angle, position and bitmap size; the stretched layer is 30 wide while
  // its bitmap still has 10 columns.
  EXPECT_EQ(rotated->Rotate(), 30);
  EXPECT_EQ(rotated->PosX(), 10);
  EXPECT_EQ(rotated->GetBitmap()->Width(), 20);
  EXPECT_EQ(resized->Width(), 30);
  EXPECT_EQ(resized->GetBitmap()->Width(), 10);
  EXPECT_EQ(out.GetPixelRGB(65, 25), (TRGB{255, 0, 0}));  // the stretched blue layer reaches x = 69
  EXPECT_EQ(out.GetPixelRGB(20, 15), (TRGB{0, 0, 255}));  // the centre of the rotated red one
}

TEST(MergePool, SplittingRowsGivesTheSameBytes) {
  TIELayerStack stack{DefaultLayerFactory()};
  stack.IEBitmap()->Allocate(1200, 900, ie24RGB);
  PaintPattern(*stack.IEBitmap(), 1, false);
  // The rectangles overlap each other and pass the left, top and right edges, so the result is
  // 1400 x 940.
  const TRect at[] = {{-100, 50, 700, 650}, {500, 300, 1300, 900}, {200, -40, 1000, 500}};
  for (const TRect& r : at) {
    const int i = stack.LayersAdd(ielkImage, r.Left, r.Top, r.Width(), r.Height());
    TIELayer* l = stack.Layers(i);
    l->GetBitmap()->Allocate(r.Width(), r.Height(), ie24RGB);
    PaintPattern(*l->GetBitmap(), i, true);
    l->SetPosXD(r.Left);
    l->SetPosYD(r.Top);
    l->SetOpacity(0.7);
  }
  const int saved = PoolThreads();
  TIEBitmap one, many;
  SetPoolThreads(1);
  stack.LayersSaveMergedTo(one);
  SetPoolThreads(4);
  stack.LayersSaveMergedTo(many);
  // The thread count outlives this test, so it is restored before the assertions, which leave the
  // function on failure.
  SetPoolThreads(saved);
  ASSERT_EQ(one.Width(), many.Width());
  ASSERT_EQ(one.Height(), many.Height());
  for (int y = 0; y < one.Height(); ++y) {
    // Rows are compared one at a time over their pixel bytes only, three per pixel, so any padding
    // between rows does not count.
    ASSERT_EQ(std::memcmp(one.GetScanline(y), many.GetScanline(y), size_t(one.Width()) * 3), 0) << y;
    ASSERT_EQ(std::memcmp(one.AlphaChannel()->GetScanline(y), many.AlphaChannel()->GetScanline(y),
                          size_t(one.Width())), 0) << y;
  }
}

// The vector loops and the scalar tail must agree byte for byte, and both
// must stay within rounding of the exact formula.
TEST(MergeKernels, OpaqueKernelMatchesTheFormulaAtEveryWidth) {
  for (const double opacity : {1.0, 0.7, 0.25}) {
    for (const int cap : {255, 128}) {
      const TMergeOpacity op(cap, opacity);
      // 256 pixels run through each possible alpha once. The 37 extra make 293, which is no
      // multiple of 4, 8 or 16 and so leaves a remainder after the vector loops.
      const int n = 256 + 37;
      std::vector<uint8_t> up(size_t(n) * 3), ua(n), lo(up.size());
      for (int i = 0; i < n; ++i) {
        ua[i] = static_cast<uint8_t>(i);
        for (int c = 0; c < 3; ++c) {
          up[size_t(i) * 3 + c] = static_cast<uint8_t>(i * 7 + c * 90);
          lo[size_t(i) * 3 + c] = static_cast<uint8_t>(255 - i * 3 - c * 40);
        }
      }
      std::vector<uint8_t> whole = lo, single = lo;
      MergeRowOverOpaque(up.data(), ua.data(), whole.data(), n, op);
      // A width of 1 sends each pixel through alone, while the call above handles the same pixels
      // as one row.
      for (int i = 0; i < n; ++i) MergeRowOverOpaque(&up[size_t(i) * 3], &ua[i], &single[size_t(i) * 3], 1, op);
      EXPECT_EQ(whole, single) << opacity << " " << cap;
      for (int i = 0; i < n; ++i) {
        const double a = std::min(int(ua[i]), cap) / 255.0 * opacity;
        for (int c = 0; c < 3; ++c) {
          const size_t k = size_t(i) * 3 + c;
          // Rounding to a whole number accounts for 0.5 of the tolerance; the rest leaves room for
          // small arithmetic error.
          EXPECT_NEAR(whole[k], up[k] * a + lo[k] * (1 - a), 0.52) << i;
        }
      }
    }
  }
}

// An opacity too small for a float (found by fuzzing a stored 1e-39) counts
// as none: a transparent pixel over it stays transparent with the upper
// colour, instead of 0 x infinity turning the colour into black.
TEST(MergeKernels, OpacitiesBelowWhatAFloatHoldsCountAsNone) {
  for (const double tiny : {1e-39, 1e-300, 5e-324}) {
    const TMergeOpacity upper(255, 0.5), lower(255, tiny);
    const uint8_t up[3] = {10, 20, 30}, ua[1] = {0};
    uint8_t lo[3] = {200, 150, 100}, la[1] = {255};
    MergeRowOver(up, ua, lo, la, 1, upper, lower);
    EXPECT_EQ(lo[0], 10) << tiny;
    EXPECT_EQ(lo[1], 20) << tiny;
    EXPECT_EQ(lo[2], 30) << tiny;
    EXPECT_EQ(la[0], 0) << tiny;
  }
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

// At very high zoom the layers still paint, within bounded memory.
TEST(CompositionHighZoom, HugeZoomPaintsTheVisiblePart) {
  TIELayerStack stack(DefaultLayerFactory());
  stack.IEBitmap()->Allocate(1024, 768, TColor(0xFFFFFF), 255);
  const int img = stack.LayersAdd(ielkImage, 100, 100, 600, 400);
  stack.Layers(img)->GetBitmap()->Fill(clRed);
  stack.Layers(img)->SetRotate(30);
  const int shp = stack.LayersAdd(ielkShape, 300, 300, 400, 300);
  stack.Layers(shp)->SetFillColor(clBlue);
  stack.Layers(shp)->SetBorderColor(clNone);
  TIEBitmap dst;
  dst.Allocate(200, 200, TColor(0xFFFFFF), 255);
  TIEViewMapping map;
  map.ZoomX = map.ZoomY = 5000;
  // The centre of the shape (500, 450) at the centre of the buffer.
  map.OffsetX = 100 - 500 * 50.0;
  map.OffsetY = 100 - 450 * 50.0;
  EXPECT_NO_THROW(stack.LayersPaintTo(dst, map, nullptr));
  EXPECT_EQ(dst.GetPixelRGB(100, 100), (TRGB{255, 0, 0}));
}

}  // namespace
}  // namespace zz
