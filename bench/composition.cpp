// Composition benchmarks. Each reports `ratio`: our time over a baseline
// timed in the same iterations (pixman compositing the same layers on the
// same number of threads for the merge, a memcpy of the back buffer for the display frame), so the figure
// holds on a loaded machine. The display frame draws a 1024 x 768 document of
// 10 image layers and 40 shape layers.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "document/composition.h"
#include "document/layer_stack.h"
#include "document/merge_kernels.h"
#include "document/thread_pool.h"
#include "layers/layer_factory.h"
#include "layers/shape_layer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void PaintNoise(zz::TIEBitmap& b, uint32_t seed) {
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* r = b.GetScanline(y);
    for (int64_t i = 0; i < int64_t(b.Width()) * 3; ++i) {
      seed = seed * 1664525u + 1013904223u;
      r[i] = static_cast<uint8_t>(seed >> 24);
    }
  }
}

// A diagonal ramp from transparent (top left) to opaque (bottom right).
void PaintGradientAlpha(zz::TIEBitmap& b) {
  zz::TIEBitmap* a = b.AlphaChannel();
  const int w = b.Width(), h = b.Height();
  for (int y = 0; y < h; ++y) {
    uint8_t* r = a->GetScanline(y);
    for (int x = 0; x < w; ++x) r[x] = static_cast<uint8_t>((x * 255 / (w - 1) + y * 255 / (h - 1)) / 2);
  }
}

struct LayerPlace {
  int x, y;
};

// A document of a noise background and image layers of noise with a ramped
// alpha channel at the given positions.
std::unique_ptr<zz::TIELayerStack> MakeDocument(int bw, int bh, int lw, int lh, const std::vector<LayerPlace>& at,
                                                double opacity) {
  auto doc = std::make_unique<zz::TIELayerStack>(zz::DefaultLayerFactory());
  doc->IEBitmap()->Allocate(bw, bh, zz::ie24RGB);
  PaintNoise(*doc->IEBitmap(), 7);
  uint32_t seed = 100;
  for (const LayerPlace& s : at) {
    const int idx = doc->LayersAdd(zz::ielkImage, s.x, s.y, lw, lh);
    zz::TIELayer* l = doc->Layers(idx);
    zz::TIEBitmap* b = l->GetBitmap();
    b->Allocate(lw, lh, zz::ie24RGB);
    PaintNoise(*b, seed++);
    PaintGradientAlpha(*b);
    l->SetPosXD(s.x);
    l->SetPosYD(s.y);
    l->SetOpacity(opacity);
  }
  return doc;
}

// ---------------------------------------------------------------- merge

constexpr int kDocW = 4096, kDocH = 3072, kLayerW = 2048, kLayerH = 1536;
constexpr double kOpacity = 0.7;

// Four of the ten lie partly outside the background.
const std::vector<LayerPlace> kMergeLayers = {{-512, -384}, {3000, 200},  {1000, 2500}, {100, 100},  {2000, 1500},
                                             {-300, 1800}, {1500, 1000}, {2000, 0},    {600, 900},  {1200, 400}};

// The same document as pixman images: premultiplied a8r8g8b8 layers and the
// background as x8r8g8b8.
struct PixmanDoc {
  std::vector<uint32_t> background;
  std::vector<std::vector<uint32_t>> layerPixels;
  std::vector<pixman_image_t*> layers;
  std::vector<uint32_t> destPixels;
  pixman_image_t* dest = nullptr;
  pixman_image_t* opacity = nullptr;

  explicit PixmanDoc(zz::TIELayerStack& doc) {
    const zz::TIEBitmap* bg = doc.Layers(0)->GetBitmap();
    background.resize(size_t(bg->Width()) * bg->Height());
    for (int y = 0; y < bg->Height(); ++y) {
      const uint8_t* s = bg->GetScanline(y);
      for (int x = 0; x < bg->Width(); ++x, s += 3)
        background[size_t(y) * bg->Width() + x] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
    }
    destPixels = background;
    dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, bg->Width(), bg->Height(), destPixels.data(),
                                    bg->Width() * 4);
    for (int i = 1; i < doc.LayersCount(); ++i) {
      zz::TIEBitmap* b = doc.Layers(i)->GetBitmap();
      const zz::TIEBitmap* a = b->AlphaChannelOrNull();
      std::vector<uint32_t> px(size_t(b->Width()) * b->Height());
      for (int y = 0; y < b->Height(); ++y) {
        const uint8_t* s = b->GetScanline(y);
        const uint8_t* sa = a->GetScanline(y);
        for (int x = 0; x < b->Width(); ++x, s += 3) {
          const uint32_t al = sa[x];
          auto pm = [&](uint8_t c) { return (uint32_t(c) * al + 127) / 255; };
          px[size_t(y) * b->Width() + x] = al << 24 | pm(s[2]) << 16 | pm(s[1]) << 8 | pm(s[0]);
        }
      }
      layerPixels.push_back(std::move(px));
      layers.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, b->Width(), b->Height(),
                                                layerPixels.back().data(), b->Width() * 4));
    }
    const pixman_color_t o{0, 0, 0, static_cast<uint16_t>(kOpacity * 0xFFFF)};
    opacity = pixman_image_create_solid_fill(&o);
  }
  ~PixmanDoc() {
    for (Band& b : bands) pixman_image_unref(b.image);
    for (pixman_image_t* l : layers) pixman_image_unref(l);
    pixman_image_unref(dest);
    pixman_image_unref(opacity);
  }
  PixmanDoc(const PixmanDoc&) = delete;
  PixmanDoc& operator=(const PixmanDoc&) = delete;

  // Starts from the background, as our merge starts from the document. With
  // more than one thread each composites every layer into its own band of
  // rows, on the same pool our merge uses.
  void Composite(const std::vector<LayerPlace>& at, int threads) {
    if (int(bands.size()) != threads) MakeBands(threads);
    const int w = kDocW;
    zz::ParallelFor(threads, [&](int b) {
      const Band& band = bands[size_t(b)];
      std::memcpy(destPixels.data() + size_t(band.y0) * w, background.data() + size_t(band.y0) * w,
                  size_t(band.y1 - band.y0) * w * 4);
      for (size_t i = 0; i < layers.size(); ++i)
        pixman_image_composite32(PIXMAN_OP_OVER, layers[i], opacity, band.image, 0, 0, 0, 0, at[i].x,
                                 at[i].y - band.y0, kLayerW, kLayerH);
    });
    benchmark::DoNotOptimize(destPixels.data());
    benchmark::ClobberMemory();
  }

  struct Band {
    int y0, y1;
    pixman_image_t* image;
  };
  std::vector<Band> bands;
  void MakeBands(int n) {
    for (Band& b : bands) pixman_image_unref(b.image);
    bands.clear();
    for (int i = 0; i < n; ++i) {
      const int y0 = kDocH * i / n, y1 = kDocH * (i + 1) / n;
      bands.push_back({y0, y1,
                       pixman_image_create_bits(PIXMAN_x8r8g8b8, kDocW, y1 - y0,
                                                destPixels.data() + size_t(y0) * kDocW, kDocW * 4)});
    }
  }
};

void BM_MergeAgainstPixman(benchmark::State& state) {
  static auto doc = MakeDocument(kDocW, kDocH, kLayerW, kLayerH, kMergeLayers, kOpacity);
  static PixmanDoc pix(*doc);
  const int saved = zz::PoolThreads();
  const int threads = state.range(0) > 0 ? int(state.range(0)) : saved;
  zz::SetPoolThreads(threads);
  zz::TIEBitmap out;
  double ours = 0, base = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    doc->LayersSaveMergedTo(out);
    benchmark::DoNotOptimize(out.GetScanline(0));
    ours += Seconds(t0);
    const auto t1 = Clock::now();
    pix.Composite(kMergeLayers, threads);
    base += Seconds(t1);
  }
  zz::SetPoolThreads(saved);
  const double n = double(state.iterations());
  state.counters["ratio"] = base > 0 ? ours / base : 0;
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["pixman_ms"] = base / n * 1e3;
  state.counters["threads"] = threads;
}

// ---------------------------------------------------------------- display frame

constexpr int kViewW = 1024, kViewH = 768, kSmallW = 320, kSmallH = 240;
const std::vector<LayerPlace> kFrameLayers = {{0, 0},     {350, 40},  {700, 80},  {-100, 300}, {250, 320},
                                             {600, 360}, {900, 400}, {100, 560}, {450, 600},  {800, 650}};

std::unique_ptr<zz::TIELayerStack> MakeFrameDocument() {
  auto doc = MakeDocument(kViewW, kViewH, kSmallW, kSmallH, kFrameLayers, 0.8);
  // 40 shape layers of 100..300 pixels over the image layers: several
  // catalogue shapes, two-colour gradients, borders of 1..4 pixels, half of
  // them rotated.
  uint32_t seed = 7;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  static const uint8_t kShapes[] = {0, 4, 5, 6, 8, 10, 14, 18, 21, 30};
  for (int i = 0; i < 40; ++i) {
    const int w = 100 + int(rnd(201)), h = 100 + int(rnd(201));
    const int idx = doc->LayersAdd(zz::ielkShape, int(rnd(uint32_t(kViewW - w))), int(rnd(uint32_t(kViewH - h))),
                                   w, h);
    auto* sh = static_cast<zz::TIEShapeLayer*>(doc->Layers(idx));
    sh->SetShape(static_cast<zz::TIEShape>(kShapes[i % 10]));
    sh->SetFillColor(zz::TColor(rnd(0xFFFFFF)));
    sh->SetFillColor2(zz::TColor(rnd(0xFFFFFF)));
    sh->SetFillGradient(static_cast<zz::TIEGDIPlusGradient>(1 + i % 16));
    sh->SetBorderWidth(1 + i % 4);
    if (i % 2 == 0) sh->SetRotate(10.0 + 7 * i);
  }
  return doc;
}

void BM_DisplayFrame(benchmark::State& state) {
  static auto doc = MakeFrameDocument();
  const double zoom = double(state.range(0));
  doc->SetLayersCaching(int32_t(state.range(1)));
  zz::TIEViewMapping map;
  map.ZoomX = map.ZoomY = zoom;
  zz::TIEBitmap buffer;
  buffer.Allocate(int(kViewW * zoom / 100), int(kViewH * zoom / 100), zz::ie24RGB, 0, 255);
  const size_t bytes = size_t(buffer.RowLen()) * buffer.Height();
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  double ours = 0, base = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    doc->LayersPaintTo(buffer, map, nullptr);
    benchmark::DoNotOptimize(buffer.GetScanline(0));
    ours += Seconds(t0);
    const auto t1 = Clock::now();
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
    base += Seconds(t1);
  }
  const double n = double(state.iterations());
  state.counters["ratio"] = base > 0 ? ours / base : 0;
  state.counters["ms_per_frame"] = ours / n * 1e3;
  state.counters["fps"] = ours > 0 ? n / ours : 0;
}

}  // namespace

// Argument: threads on both sides (1 = the calling thread only, 0 = the
// pool's default, the cores).
BENCHMARK(BM_MergeAgainstPixman)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arguments: zoom in percent, layer caching (0 off, -1 every layer).
BENCHMARK(BM_DisplayFrame)
    ->ArgNames({"zoom", "caching"})
    ->Args({100, 0})
    ->Args({58, 0})
    ->Args({100, -1})
    ->Args({58, -1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
