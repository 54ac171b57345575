// The fast drawing paths give the same bytes as the general ones: vector mix
// rows, source rows read in place, resized image layers scaled while drawing,
// and pictures kept in the layer caches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/blend.h"
#include "document/composition.h"
#include "document/layer_stack.h"
#include "document/mix_kernels.h"
#include "layers/layer_factory.h"
#include "layers/shape_layer.h"

namespace zz {
namespace {

uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 24;
}

void Noise(TIEBitmap& b, uint32_t seed, bool withAlpha) {
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* r = b.GetScanline(y);
    for (int i = 0; i < b.Width() * 3; ++i) r[i] = static_cast<uint8_t>(Next(seed));
  }
  if (!withAlpha) return;
  TIEBitmap* a = b.AlphaChannel();
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* r = a->GetScanline(y);
    // Runs of transparent and opaque pixels between ramps, as real pictures have.
    for (int x = 0; x < b.Width(); ++x) {
      const int k = (x / 7 + y) % 3;
      r[x] = k == 0 ? 0 : k == 1 ? 255 : static_cast<uint8_t>(Next(seed));
    }
  }
}

bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < a.Width() * 3; ++i)
      if (a.GetScanline(y)[i] != b.GetScanline(y)[i]) return false;
  return true;
}

TEST(MixKernels, ConstantAlphaRoundsExactlyForEveryValue) {
  std::vector<uint8_t> s(256 * 256), d(s.size());
  for (int a = 0; a < 256; ++a) {
    for (int i = 0; i < 65536; ++i) {
      s[i] = static_cast<uint8_t>(i >> 8);
      d[i] = static_cast<uint8_t>(i & 255);
    }
    // 65536 channels are not a whole number of pixels' worth of vectors at the end.
    MixRowConstFast(s.data(), d.data(), static_cast<uint8_t>(a), 65535 / 3);
    for (int i = 0; i < 65535 / 3 * 3; ++i) {
      const double exact = (double(i >> 8) * a + double(i & 255) * (255 - a)) / 255.0;
      ASSERT_EQ(d[i], static_cast<int>(std::floor(exact + 0.5))) << "s " << (i >> 8) << " d " << (i & 255)
                                                                << " a " << a;
    }
  }
}

TEST(MixKernels, VectorRowsMatchThePlainRowsAtEveryWidth) {
  uint32_t seed = 3;
  for (int n = 0; n <= 70; ++n) {
    std::vector<uint8_t> src(size_t(n) * 3);
    std::vector<uint8_t> dst(src.size());
    std::vector<uint8_t> alpha(static_cast<size_t>(n));
    for (auto& v : src) v = static_cast<uint8_t>(Next(seed));
    for (auto& v : dst) v = static_cast<uint8_t>(Next(seed));
    for (int i = 0; i < n; ++i) {
      const int k = (i / 16 + n) % 4;  // whole vectors of 0 and 255 take short ways
      alpha[size_t(i)] = k == 0 ? 0 : k == 1 ? 255 : static_cast<uint8_t>(Next(seed));
    }
    std::vector<uint8_t> plain = dst, fast = dst;
    MixRowPlain(src.data(), plain.data(), alpha.data(), n);
    MixRowFast(src.data(), fast.data(), alpha.data(), n);
    ASSERT_EQ(plain, fast) << "width " << n;
    plain = dst;
    fast = dst;
    MixRowConstPlain(src.data(), plain.data(), 77, n);
    MixRowConstFast(src.data(), fast.data(), 77, n);
    ASSERT_EQ(plain, fast) << "width " << n;
  }
}

// A 1:1 draw reads the source rows in place; the result is the mix formula
// with the layer's opacity table, also for a part of the source drawn at an
// offset and clipped.
TEST(RenderInPlace, OneToOneDrawFollowsTheFormula) {
  struct Case {
    int transparency;
    double opacity;
  };
  for (const Case c : {Case{255, 1.0}, Case{200, 0.7}}) {
    TIEBitmap src(9, 6, TColor(0), 255), dst(12, 8, TColor(0), 255);
    Noise(src, 5, true);
    Noise(dst, 9, false);
    TIEBitmap before;
    before.Assign(dst);
    const TRect upd{0, 0, 6, 8};  // cuts the drawn window at x = 6
    src.RenderToTIEBitmap(dst, nullptr, nullptr, &upd, 3, 2, 5, 4, 2, 1, 5, 4, true, false, c.transparency,
                          rfFastLinear, ielNormal, c.opacity);
    for (int y = 0; y < dst.Height(); ++y)
      for (int x = 0; x < dst.Width(); ++x)
        for (int ch = 0; ch < 3; ++ch) {
          int want = before.GetScanline(y)[3 * x + ch];
          if (x >= 3 && x < 6 && y >= 2 && y < 6) {
            const int sx = x - 3 + 2, sy = y - 2 + 1;
            const int a = src.AlphaChannel()->GetScanline(sy)[sx];
            const int eff = static_cast<int>(std::lround(std::min(a, c.transparency) * c.opacity));
            const double exact = (double(src.GetScanline(sy)[3 * sx + ch]) * eff + double(want) * (255 - eff)) / 255;
            want = static_cast<int>(std::floor(exact + 0.5));
          }
          ASSERT_EQ(dst.GetScanline(y)[3 * x + ch], want) << x << "," << y;
        }
  }
}

struct CacheDoc : ::testing::Test {
  TIELayerStack stack{DefaultLayerFactory()};
  void SetUp() override {
    stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
    stack.IEBitmap()->Allocate(160, 120, TColor(0x808080), 255);
  }
  TIELayer* AddPicture(int x, int y, int w, int h, uint32_t seed) {
    const int idx = stack.LayersAdd(ielkImage, x, y, w, h);
    TIELayer* l = stack.Layers(idx);
    l->GetBitmap()->Allocate(w, h, ie24RGB);
    Noise(*l->GetBitmap(), seed, true);
    l->SetPosXD(x);
    l->SetPosYD(y);
    return l;
  }
  std::unique_ptr<TIEBitmap> Frame(double zoom, int32_t caching) {
    stack.SetLayersCaching(caching);
    TIEViewMapping map;
    map.ZoomX = map.ZoomY = zoom;
    map.OffsetX = 3;
    map.OffsetY = 2;
    auto out = std::make_unique<TIEBitmap>(IERound(170 * zoom / 100), IERound(130 * zoom / 100),
                                           TColor(0xFFFFFF), 255);
    out->RemoveAlphaChannel();
    stack.LayersPaintTo(*out, map, nullptr);
    return out;
  }
};

// A resized image layer without border or effects is scaled while drawing;
// that must give what resampling the whole picture first gives.
TEST_F(CacheDoc, ResizedPictureScaledWhileDrawingMatchesAResampledCopy) {
  TIELayer* l = AddPicture(20, 15, 64, 48, 11);
  l->SetWidth(41);
  l->SetHeight(77);
  l->SetOpacity(0.8);
  for (const double zoom : {100.0, 58.0, 175.0}) {
    const auto shownP = Frame(zoom, 0);
    const TIEBitmap& shown = *shownP;
    // The reference: the background, then a resampled copy drawn 1:1.
    TIEViewMapping map;
    map.ZoomX = map.ZoomY = zoom;
    map.OffsetX = 3;
    map.OffsetY = 2;
    TIEBitmap want(shown.Width(), shown.Height(), TColor(0xFFFFFF), 255);
    want.RemoveAlphaChannel();
    const TRect bg = LayerScreenBox(*stack.Layers(0), map);
    stack.Layers(0)->GetBitmap()->RenderToTIEBitmap(want, nullptr, nullptr, nullptr, bg.Left, bg.Top, bg.Width(),
                                                    bg.Height(), 0, 0, 160, 120, true, false, 255, rfFastLinear,
                                                    ielNormal, 1.0);
    const TRect box = LayerScreenBox(*l, map);
    TIEBitmap copy;
    copy.Assign(*l->GetBitmap());
    copy.Resample(box.Width(), box.Height(), rfFastLinear);
    copy.RenderToTIEBitmap(want, nullptr, nullptr, nullptr, box.Left, box.Top, box.Width(), box.Height(), 0, 0,
                           copy.Width(), copy.Height(), true, false, 255, rfFastLinear, ielNormal, 0.8);
    EXPECT_TRUE(SamePixels(shown, want)) << "zoom " << zoom;
  }
}

// Rotated pictures come from the rendering cache on later frames; every frame
// must equal a fresh rendering, also after the layer is resized or turned.
TEST_F(CacheDoc, CachedRotatedPicturesEqualFreshOnes) {
  TIELayer* a = AddPicture(30, 20, 60, 40, 21);
  a->SetRotate(33);
  TIELayer* b = AddPicture(80, 50, 50, 50, 22);
  b->SetRotate(-20);
  b->SetBorderColor(clRed);
  b->SetBorderWidth(3);
  auto check = [&](const char* what) {
    for (const double zoom : {100.0, 58.0}) {
      const auto fresh = Frame(zoom, 0);
      const auto first = Frame(zoom, -1);
      const auto again = Frame(zoom, -1);
      EXPECT_TRUE(SamePixels(*fresh, *first)) << what << " zoom " << zoom;
      EXPECT_TRUE(SamePixels(*fresh, *again)) << what << " zoom " << zoom;
    }
  };
  check("as made");
  a->SetWidth(70);  // resizing keeps the cache; its size key must not
  check("resized");
  b->SetRotate(45);
  check("turned");
}

// A shape drawn the fast way and kept in the content cache is drawn afresh
// when the next repaint is at full quality.
TEST_F(CacheDoc, FastDrawnContentIsNotReusedAtFullQuality) {
  const int idx = stack.LayersAdd(ielkShape, 10, 10, 90, 70);
  auto* s = static_cast<TIEShapeLayer*>(stack.Layers(idx));
  s->SetShape(iesEllipse);  // its edge shows the antialiasing
  s->SetRotate(17);
  stack.SetLayersFastOutput(false);
  const auto full = Frame(100, 0);
  stack.SetLayersFastOutput(true);
  const auto fast = Frame(100, -1);
  ASSERT_FALSE(SamePixels(*full, *fast)) << "fast drawing should look different here";
  stack.SetLayersFastOutput(false);
  EXPECT_TRUE(SamePixels(*full, *Frame(100, -1)));
}

}  // namespace
}  // namespace zz
