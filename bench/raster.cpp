// Raster benchmarks. Each reports `ratio`: our time over a memcpy of the
// destination bytes timed in the same iteration, so the figure is stable on a
// loaded machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "document/raster_image.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times Resample and Fill on 24-bit bitmaps and divides each total by that of a memcpy of the same
// iterations. Resample starts from a cached noise picture and works on a copy, while Fill
// overwrites one bitmap again and again. The fixed seed gives the same noise on every run; the
// first byte, for example, is 5.
void PaintNoise(zz::TIEBitmap& b) {
  uint32_t s = 12345;
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* r = b.GetScanline(y);
    for (int64_t i = 0; i < int64_t(b.Width()) * 3; ++i) {
      s = s * 1664525u + 1013904223u;
      r[i] = static_cast<uint8_t>((s >> 24) ^ (i & 0xFF));
    }
  }
}

// Keeps one picture per size class, so painting happens once per width: 4096 goes to `big`, 1024
// to `small`. Only the width is compared, so a given width must always come with the same height.
const zz::TIEBitmap& Source(int w, int h) {
  static zz::TIEBitmap big, small;
  zz::TIEBitmap& b = w > 2000 ? big : small;
  if (b.Width() != w) {
    b.Allocate(w, h, zz::ie24RGB);
    PaintNoise(b);
  }
  return b;
}

// Times the memcpy of Bytes and adds it to the running baseline.
double TimeMemcpy(std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
  const auto t0 = Clock::now();
  std::memcpy(to.data(), from.data(), from.size());
  // Nothing reads `to`, so without these two calls the compiler could drop the copy.
  benchmark::DoNotOptimize(to.data());
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_Resample(benchmark::State& state, zz::TResampleFilter filter) {
  const int sw = int(state.range(0)), sh = int(state.range(1));
  const int dw = int(state.range(2)), dh = int(state.range(3));
  const zz::TIEBitmap& src = Source(sw, sh);
  // Sized to the destination: 1024 x 768 x 3 is 2359296 bytes.
  std::vector<uint8_t> a(size_t(dw) * dh * 3, 1), b(a.size());
  double ours = 0, base = 0;
  zz::TIEBitmap work;
  for (auto _ : state) {
    state.PauseTiming();
    // Resample changes `work` in place, so without a fresh copy the second iteration would start
    // from the already resized picture.
    work.Assign(src);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    work.Resample(dw, dh, filter);
    benchmark::DoNotOptimize(work.GetScanline(0));
    ours += std::chrono::duration<double>(Clock::now() - t0).count();
    base += TimeMemcpy(a, b);
  }
  state.counters["ratio"] = base > 0 ? ours / base : 0;
}

void BM_Fill(benchmark::State& state) {
  zz::TIEBitmap bmp(4096, 3072, zz::ie24RGB);
  std::vector<uint8_t> a(size_t(bmp.RowLen()) * bmp.Height(), 1), b(a.size());
  double ours = 0, base = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // The three colour bytes differ, so the fill cannot be done as a memset of one value.
    bmp.Fill(double(0x336699));
    benchmark::DoNotOptimize(bmp.GetScanline(0));
    benchmark::ClobberMemory();
    ours += std::chrono::duration<double>(Clock::now() - t0).count();
    base += TimeMemcpy(a, b);
  }
  state.counters["ratio"] = base > 0 ? ours / base : 0;
}

}  // namespace

// Arguments are source width and height, then destination: a shrink by 4 each way and an
// enlargement by 2.
BENCHMARK_CAPTURE(BM_Resample, Lanczos3, zz::rfLanczos3)
    ->Args({4096, 3072, 1024, 768})
    ->Args({1024, 768, 2048, 1536})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Resample, Bilinear, zz::rfBilinear)
    ->Args({4096, 3072, 1024, 768})
    ->Args({1024, 768, 2048, 1536})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
