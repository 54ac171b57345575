// Saving an OpenRaster file of a 4096 x 3072 document of 10 layers (a
// photo-like background and 9 full-size layers with varied alpha) through
// the layered-file interface, as the window's Save does. `ratio` is our time
// over the ten layer pictures encoded one after another by libpng with its
// defaults (the same RGBA pixels the file holds), timed in the same
// iterations. Our side also merges and writes the merged image and the
// thumbnail, which the baseline does not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/alpha_layers_document.h"
#include "bench/png_baseline.h"
#include "document/thread_pool.h"
#include "openraster/openraster_io.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLayers = 10;  // the background included
// The document's size; `--smoke` (the ctest run) makes it small.
int kW = 4096, kH = 3072;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// range(0): pool threads, 0 = all of them.
void BM_OpenRasterSave(benchmark::State& state) {
  const int all = zz::PoolThreads();
  const int threads = state.range(0) > 0 ? int(state.range(0)) : all;
  const std::unique_ptr<zz::TIELayerStack> doc = zz::bench::MakeLayeredDocument(kW, kH, kLayers - 1);
  // The file holds every layer as RGBA, the background too.
  std::vector<zz::TIEBitmap> pictures(kLayers);
  for (int i = 0; i < kLayers; ++i) {
    pictures[size_t(i)].Assign(*doc->Layers(i)->GetBitmap());
    pictures[size_t(i)].AlphaChannel();
  }
  double ours = 0, base = 0;
  size_t bytes = 0;
  zz::SetPoolThreads(threads);
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::vector<uint8_t> file;
    zz::TIOParams params;
    if (!zz::OpenRasterFormat().Save(*doc, file, false, params, {})) state.SkipWithError("save failed");
    ours += Since(t0);
    bytes = file.size();
    t0 = Clock::now();
    for (const zz::TIEBitmap& p : pictures) benchmark::DoNotOptimize(zz::bench::PngEncode(p).size());
    base += Since(t0);
  }
  const double n = double(state.iterations());
  state.counters["ratio"] = base > 0 ? ours / base : 0;
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["libpng_ms"] = base / n * 1e3;
  state.counters["threads"] = zz::PoolThreads();
  state.counters["file_MB"] = double(bytes) / 1e6;
  zz::SetPoolThreads(all);
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
      kW = 512;
      kH = 384;
    }
  benchmark::RegisterBenchmark("BM_OpenRasterSave", BM_OpenRasterSave)
      ->Arg(0)
      ->Arg(1)
      ->Iterations(smoke ? 1 : 3)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
