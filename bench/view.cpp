// View benchmark: one step of dragging a layer (a mouse move, then the whole
// back buffer rendered with PaintToEx) over a busy document. `ratio` is our
// time over a memcpy of the back buffer timed in the same iteration.
//
// Document: 1024 x 768 background; 10 image layers of 320 x 240 with alpha,
// 40 shape layers of 100..300 pixels (several catalogue shapes, gradients,
// borders), 20 of the 50 rotated; the dragged 100 x 100 shape on top.
// Arguments: zoom (0 = the fit zoom of a 1226 x 449 view), layer caching
// (0 off, -1 every layer), threads of the program's pool (0 = its default,
// the cores; every row reports the count it used).
//
// BM_Frame: a whole frame at a zoom, either right after a zoom change (the
// caches were filled at another zoom) or with caches warm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "document/thread_pool.h"
#include "layers/shape_layer.h"
#include "view/view.h"

namespace {

using namespace zz;
using Clock = std::chrono::steady_clock;

class TBenchHost final : public TIEViewHost {
 public:
  int32_t HostClientWidth() const override { return 1224; }
  int32_t HostClientHeight() const override { return 447; }
  int32_t HostControlWidth() const override { return 1226; }
  int32_t HostControlHeight() const override { return 449; }
  void HostInvalidate(const TRect*) override {}
  void HostSetScrollBar(TIEScrollBarKind, const TIEScrollBarState&) override {}
  void HostStartTimer(int32_t) override {}
  void HostStopTimer() override {}
};

struct TScene {
  TBenchHost host;
  TZuzirIzView view{DefaultLayerFactory()};
  int32_t dragged = -1;

  explicit TScene(int32_t caching) {
    view.SetLayerOptions(view.LayerOptions() & ~LO(loAllowMultiSelect));
    view.IEBitmap()->Allocate(1024, 768, TColor(0xFFFFFF), 255);
    view.Layers(0)->SetSelectable(false);
    view.SetBackgroundStyle(iebsChessboard);
    view.SetLayersDrawBox(true);
    view.SetHost(&host);
    view.SetLayersCaching(caching);
    uint32_t seed = 7;
    auto rnd = [&](uint32_t n) {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % n;
    };
    int rotated = 0;
    for (int i = 0; i < 10; ++i) {
      auto pic = std::make_unique<TIEBitmap>(320, 240, TColor(0x204080 + 0x101010 * i), 255);
      TIEBitmap* a = pic->AlphaChannel();
      for (int y = 0; y < 240; ++y) {
        uint8_t* r = a->GetScanline(y);
        for (int x = 0; x < 320; ++x) r[x] = static_cast<uint8_t>((x + y) & 0xFF);
      }
      const int32_t idx = view.LayersInsertEx(view.LayersCount(), ielkImage, int32_t(rnd(1024 - 320)),
                                              int32_t(rnd(768 - 240)), 0, 0, std::move(pic), false,
                                              false, false, false);
      if (rotated < 20 && i % 2 == 0) view.Layers(idx)->SetRotate(15.0 + 10 * i), ++rotated;
    }
    static const uint8_t kShapes[] = {0, 4, 5, 6, 8, 10, 14, 18, 21, 30};
    for (int i = 0; i < 39; ++i) {
      const int32_t w = 100 + int32_t(rnd(201)), h = 100 + int32_t(rnd(201));
      const int32_t idx = view.LayersAdd(ielkShape, int32_t(rnd(uint32_t(1024 - w))),
                                         int32_t(rnd(uint32_t(768 - h))), w, h);
      auto* s = static_cast<TIEShapeLayer*>(view.Layers(idx));
      s->SetShape(static_cast<TIEShape>(kShapes[i % 10]));
      s->SetFillColor(TColor(rnd(0xFFFFFF)));
      s->SetFillColor2(TColor(rnd(0xFFFFFF)));
      s->SetFillGradient(static_cast<TIEGDIPlusGradient>(1 + i % 16));
      s->SetBorderWidth(1 + i % 4);
      if (rotated < 20 && i % 3 == 0) s->SetRotate(10.0 + 7 * i), ++rotated;
    }
    dragged = view.LayersAdd(ielkShape, 400, 300, 100, 100);
    view.Layers(dragged)->SetFillColor2(0x00FF00);
    view.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  }
  ~TScene() { view.SetHost(nullptr); }
};

// Sets the pool for one benchmark and restores it after.
struct TPoolFor {
  int saved = PoolThreads();
  int used;
  explicit TPoolFor(int64_t n) : used(n > 0 ? int(n) : saved) { SetPoolThreads(used); }
  ~TPoolFor() { SetPoolThreads(saved); }
};

void BM_DragStep(benchmark::State& state) {
  const TPoolFor pool(state.range(2));
  TScene scene(static_cast<int32_t>(state.range(1)));
  TZuzirIzView& v = scene.view;
  if (state.range(0) == 0) v.Fit();
  else v.SetZoom(static_cast<double>(state.range(0)));
  TIEBitmap buffer(v.ClientWidth(), v.ClientHeight(), TColor(0), 255);
  std::vector<uint8_t> from(size_t(buffer.RowLen()) * buffer.Height()), to(from.size());
  const TIELayer* l = v.Layers(scene.dragged);
  const int32_t x = v.XBmp2Scr(l->PosXD() + 50), y = v.YBmp2Scr(l->PosYD() + 50);
  v.MouseDown(mbLeft, ssLeft, x, y);
  v.PaintToEx(buffer, nullptr, true, true);  // warm
  double ours = 0, base = 0;
  int step = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ++step;
    v.MouseMove(ssLeft, x + (step & 1) * 3, y + (step & 1) * 2);
    v.PaintToEx(buffer, nullptr, true, true);
    const auto t1 = Clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    const auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    base += std::chrono::duration<double>(t2 - t1).count();
  }
  v.MouseUp(mbLeft, 0, x, y);
  state.counters["ms_per_step"] = ours * 1000.0 / double(state.iterations());
  state.counters["steps_per_s"] = double(state.iterations()) / ours;
  state.counters["ratio"] = base > 0 ? ours / base : 0;
  state.counters["zoom"] = v.Zoom();
  state.counters["threads"] = pool.used;
}

// Arguments: zoom, cold (1: the frame after a zoom change), threads.
void BM_Frame(benchmark::State& state) {
  const TPoolFor pool(state.range(2));
  TScene scene(-1);
  TZuzirIzView& v = scene.view;
  const double zoom = double(state.range(0)), other = zoom == 100 ? 58 : 100;
  const bool cold = state.range(1) != 0;
  v.SetZoom(zoom);
  TIEBitmap buffer(v.ClientWidth(), v.ClientHeight(), TColor(0), 255);
  std::vector<uint8_t> from(size_t(buffer.RowLen()) * buffer.Height()), to(from.size());
  v.PaintToEx(buffer, nullptr, true, true);  // warm
  double ours = 0, base = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      v.SetZoom(other);
      v.PaintToEx(buffer, nullptr, true, true);  // the caches now hold the other zoom
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    if (cold) v.SetZoom(zoom);
    v.PaintToEx(buffer, nullptr, true, true);
    const auto t1 = Clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    const auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    base += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["fps"] = double(state.iterations()) / ours;
  state.counters["ms_per_frame"] = ours * 1000.0 / double(state.iterations());
  state.counters["ratio"] = base > 0 ? ours / base : 0;
  state.counters["threads"] = pool.used;
}

BENCHMARK(BM_DragStep)
    ->ArgNames({"zoom", "caching", "threads"})
    ->Args({100, 0, 0})
    ->Args({0, 0, 0})
    ->Args({100, -1, 0})
    ->Args({0, -1, 0})
    ->Args({0, -1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)
    ->ArgNames({"zoom", "cold", "threads"})
    ->Args({100, 1, 0})
    ->Args({58, 1, 0})
    ->Args({58, 1, 1})
    ->Args({58, 0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
