// Image input/output benchmarks: load and save of a 4096 x 3072 picture as
// JPEG (quality 80) and PNG through TZuzirIzIO. Each reports `ratio`: our
// time over the library called directly on the same pixels with the same
// settings, timed in the same iterations so the figure holds on a loaded
// machine.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "imageio/file_types.h"
#include "imageio/io.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr int kW = 4096, kH = 3072;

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

void PngWrite(png_structp p, png_bytep d, png_size_t n) {
  auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  v->insert(v->end(), d, d + n);
}

// libpng's own defaults for level and filters, as the adapter.
std::vector<uint8_t> PngEncode(const zz::TIEBitmap& b) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, nullptr);
  png_set_IHDR(png, info, png_uint_32(b.Width()), png_uint_32(b.Height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  std::vector<png_bytep> rows(size_t(b.Height()));
  for (int y = 0; y < b.Height(); ++y) rows[size_t(y)] = const_cast<uint8_t*>(b.GetScanline(y));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct PngSource {
  const uint8_t* data;
  size_t pos;
};

void PngDecode(const std::vector<uint8_t>& file, std::unique_ptr<uint8_t[]>& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngSource src{file.data(), 0};
  png_set_read_fn(png, &src, [](png_structp p, png_bytep d, png_size_t n) {
    auto* s = static_cast<PngSource*>(png_get_io_ptr(p));
    std::memcpy(d, s->data + s->pos, n);
    s->pos += n;
  });
  png_read_info(png, info);
  png_set_bgr(png);
  png_read_update_info(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  pixels = std::make_unique_for_overwrite<uint8_t[]>(stride * h);
  std::vector<png_bytep> rows(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.get() + stride * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

// ---- the benchmarks ----------------------------------------------------

void Report(benchmark::State& state, double ours, double base) {
  const double n = double(state.iterations());
  state.counters["ratio"] = base > 0 ? ours / base : 0;
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["library_ms"] = base / n * 1e3;
}

void BM_Save(benchmark::State& state) {
  const zz::TIOFileType type = zz::TIOFileType(state.range(0));
  zz::TIEBitmap pic;
  pic.Assign(Picture());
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
    std::vector<uint8_t> direct = type == zz::ioJPEG ? JpegEncode(pic, 80) : PngEncode(pic);
    base += Seconds(t0);
    benchmark::DoNotOptimize(direct.data());
    state.counters["bytes"] = double(out.size());
    state.counters["library_bytes"] = double(direct.size());
  }
  Report(state, ours, base);
}

void BM_Load(benchmark::State& state) {
  const zz::TIOFileType type = zz::TIOFileType(state.range(0));
  const std::vector<uint8_t> file = type == zz::ioJPEG ? JpegEncode(Picture(), 80) : PngEncode(Picture());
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
    else PngDecode(file, pixels);
    base += Seconds(t0);
    benchmark::DoNotOptimize(pixels.get());
  }
  Report(state, ours, base);
}

}  // namespace

BENCHMARK(BM_Save)->Arg(zz::ioJPEG)->Arg(zz::ioPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Arg(zz::ioJPEG)->Arg(zz::ioPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
