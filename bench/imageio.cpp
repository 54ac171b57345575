// Image input/output benchmarks: load and save of a 4096 x 3072 picture as
// JPEG (quality 80), PNG and PNG with alpha through TZuzirIzIO. Each reports
// `ratio`: our time over the library called directly on the same pixels with
// the same settings (libpng: its defaults, one thread; libjpeg: one thread,
// while ours encodes a large JPEG in bands on the pool, `threads` says how
// many), timed in the same iterations so the figure holds on a loaded machine. BM_PngFileAgainstVips
// saves to a file against the `vips copy in.v out.png` process (vips'
// defaults, all its threads) and reports the size against ImageMagick's.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/png_baseline.h"
#include "document/thread_pool.h"
#include "imageio/file_types.h"
#include "imageio/io.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The picture's size; `--smoke` (the ctest run) makes it small.
int kW = 4096, kH = 3072;

// A smooth gradient with noise on top, so neither codec has an easy time.
const zz::TIEBitmap& Picture() {
  static const std::unique_ptr<zz::TIEBitmap> pic = [] {
    auto p = std::make_unique<zz::TIEBitmap>();
    zz::TIEBitmap& b = *p;
    b.Allocate(kW, kH, zz::ie24RGB);
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y) {
      uint8_t* r = b.GetScanline(y);
      for (int x = 0; x < kW; ++x, r += 3) {
        const int base[3] = {x * 255 / kW, y * 255 / kH, (x + y) * 255 / (kW + kH)};
        for (int c = 0; c < 3; ++c) {
          seed = seed * 1664525u + 1013904223u;
          const int v = base[c] + int(seed >> 28) - 8;
          r[c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
      }
    }
    return p;
  }();
  return *pic;
}

// The same picture with a varied alpha plane.
const zz::TIEBitmap& PictureWithAlpha() {
  static const std::unique_ptr<zz::TIEBitmap> pic = [] {
    auto p = std::make_unique<zz::TIEBitmap>();
    p->Assign(Picture());
    zz::TIEBitmap* a = p->AlphaChannel();
    for (int y = 0; y < kH; ++y) {
      uint8_t* r = a->GetScanline(y);
      for (int x = 0; x < kW; ++x) r[x] = uint8_t(x < kW / 2 ? 255 : (x + y) * 255 / (kW + kH));
    }
    return p;
  }();
  return *pic;
}

// ---- the libraries called directly -------------------------------------

std::vector<uint8_t> JpegEncode(const zz::TIEBitmap& b, int quality) {
  jpeg_compress_struct ci{};
  jpeg_error_mgr err;
  ci.err = jpeg_std_error(&err);
  jpeg_create_compress(&ci);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&ci, &mem, &size);
  ci.image_width = JDIMENSION(b.Width());
  ci.image_height = JDIMENSION(b.Height());
  ci.input_components = 3;
  ci.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&ci);  // 4:2:0, as the adapter
  jpeg_set_quality(&ci, quality, TRUE);
  jpeg_start_compress(&ci, TRUE);
  std::vector<JSAMPROW> rows(size_t(b.Height()));
  for (int y = 0; y < b.Height(); ++y) rows[size_t(y)] = const_cast<uint8_t*>(b.GetScanline(y));
  while (ci.next_scanline < ci.image_height)
    jpeg_write_scanlines(&ci, rows.data() + ci.next_scanline, ci.image_height - ci.next_scanline);
  jpeg_finish_compress(&ci);
  jpeg_destroy_compress(&ci);
  std::vector<uint8_t> out(mem, mem + size);
  std::free(mem);
  return out;
}

void JpegDecode(const std::vector<uint8_t>& file, std::unique_ptr<uint8_t[]>& pixels) {
  jpeg_decompress_struct ci{};
  jpeg_error_mgr err;
  ci.err = jpeg_std_error(&err);
  jpeg_create_decompress(&ci);
  jpeg_mem_src(&ci, file.data(), file.size());
  jpeg_read_header(&ci, TRUE);
  ci.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&ci);
  const size_t stride = size_t(ci.output_width) * 3;
  pixels = std::make_unique_for_overwrite<uint8_t[]>(stride * ci.output_height);
  while (ci.output_scanline < ci.output_height) {
    JSAMPROW row = pixels.get() + stride * ci.output_scanline;
    jpeg_read_scanlines(&ci, &row, 1);
  }
  jpeg_finish_decompress(&ci);
  jpeg_destroy_decompress(&ci);
}

// ---- the benchmarks ----------------------------------------------------

void Report(benchmark::State& state, double ours, double base) {
  const double n = double(state.iterations());
  state.counters["ratio"] = base > 0 ? ours / base : 0;
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["library_ms"] = base / n * 1e3;
}

// range(0): the file type; range(1): 1 = the picture with alpha.
void BM_Save(benchmark::State& state) {
  const zz::TIOFileType type = zz::TIOFileType(state.range(0));
  zz::TIEBitmap pic;
  pic.Assign(state.range(1) ? PictureWithAlpha() : Picture());
  zz::TZuzirIzIO io;
  io.AttachedBitmap(&pic);
  io.Params().JPEG_Quality = 80;
  double ours = 0, base = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out;
    auto t0 = Clock::now();
    if (!io.SaveToBuffer(out, type)) state.SkipWithError("save failed");
    ours += Seconds(t0);
    benchmark::DoNotOptimize(out.data());
    t0 = Clock::now();
    std::vector<uint8_t> direct = type == zz::ioJPEG ? JpegEncode(pic, 80) : zz::bench::PngEncode(pic);
    base += Seconds(t0);
    benchmark::DoNotOptimize(direct.data());
    state.counters["bytes"] = double(out.size());
    state.counters["library_bytes"] = double(direct.size());
  }
  Report(state, ours, base);
  // Large JPEGs are encoded in bands on the pool; the library runs on one thread.
  state.counters["threads"] = zz::PoolThreads();
}

void BM_Load(benchmark::State& state) {
  const zz::TIOFileType type = zz::TIOFileType(state.range(0));
  const std::vector<uint8_t> file = type == zz::ioJPEG ? JpegEncode(Picture(), 80) : zz::bench::PngEncode(Picture());
  zz::TIEBitmap pic;
  zz::TZuzirIzIO io;
  io.AttachedBitmap(&pic);
  double ours = 0, base = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!io.LoadFromBuffer(file.data(), file.size(), type) || pic.Width() != kW)
      state.SkipWithError("load failed");
    ours += Seconds(t0);
    t0 = Clock::now();
    // A fresh picture each time, as a load makes one.
    std::unique_ptr<uint8_t[]> pixels;
    if (type == zz::ioJPEG) JpegDecode(file, pixels);
    else zz::bench::PngDecode(file, pixels);
    base += Seconds(t0);
    benchmark::DoNotOptimize(pixels.get());
  }
  Report(state, ours, base);
}

// ---- against whole programs ---------------------------------------------

bool Have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// The picture as a binary PPM (R, G, B), which both vips and ImageMagick read.
bool WritePpm(const zz::TIEBitmap& b, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", b.Width(), b.Height());
  std::vector<uint8_t> row(size_t(b.Width()) * 3);
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* s = b.GetScanline(y);
    for (int x = 0; x < b.Width(); ++x) {
      row[size_t(x) * 3] = s[x * 3 + 2];
      row[size_t(x) * 3 + 1] = s[x * 3 + 1];
      row[size_t(x) * 3 + 2] = s[x * 3];
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

void BM_PngFileAgainstVips(benchmark::State& state) {
  if (!Have("vips") || !Have("convert")) {
    state.SkipWithError("vips or ImageMagick is not installed");
    for (auto _ : state) {}
    return;
  }
  char dirName[] = "/tmp/zz_bench_png_XXXXXX";
  if (!mkdtemp(dirName)) {
    state.SkipWithError("no temporary folder");
    for (auto _ : state) {}
    return;
  }
  const std::string dir = dirName;
  const std::string ppm = dir + "/in.ppm", v = dir + "/in.v", ours = dir + "/ours.png";
  const std::string vipsCmd = "vips copy " + v + " " + dir + "/vips.png";
  const bool ready = WritePpm(Picture(), ppm) && std::system(("vips copy " + ppm + " " + v).c_str()) == 0 &&
                     std::system(("convert " + ppm + " " + dir + "/im.png").c_str()) == 0;
  zz::TIEBitmap pic;
  pic.Assign(Picture());
  zz::TZuzirIzIO io;
  io.AttachedBitmap(&pic);
  double ourTime = 0, base = 0;
  for (auto _ : state) {
    if (!ready) {
      state.SkipWithError("could not prepare the peers' input");
      break;
    }
    auto t0 = Clock::now();
    if (!io.SaveToFile(ours, zz::ioPNG)) state.SkipWithError("save failed");
    ourTime += Seconds(t0);
    t0 = Clock::now();
    if (std::system(vipsCmd.c_str()) != 0) state.SkipWithError("vips failed");
    base += Seconds(t0);
  }
  if (ready) {
    namespace fs = std::filesystem;
    const double n = double(state.iterations());
    state.counters["ratio"] = base > 0 ? ourTime / base : 0;
    state.counters["ours_ms"] = ourTime / n * 1e3;
    state.counters["vips_ms"] = base / n * 1e3;
    state.counters["size_vs_magick"] = double(fs::file_size(ours)) / double(fs::file_size(dir + "/im.png"));
    state.counters["size_vs_vips"] = double(fs::file_size(ours)) / double(fs::file_size(dir + "/vips.png"));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_Save)
    ->Args({zz::ioJPEG, 0})
    ->Args({zz::ioPNG, 0})
    ->Args({zz::ioPNG, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PngFileAgainstVips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Arg(zz::ioJPEG)->Arg(zz::ioPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--smoke") == 0) {
      kW = 512;
      kH = 384;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
