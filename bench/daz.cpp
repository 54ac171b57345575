// DAZ save and load. Each case reports
// `ratio`: our time over the bare work on the same pixels, timed in the same
// iteration (-2: the pixel bytes written to / read from a file, as our save
// and load are; -1: zlib compress2 / uncompress into fresh memory; 3:
// libjpeg-turbo at the same quality, and libpng with its defaults for the
// layers a save stores as PNG).
//
// The document (bench/layered_document.h): a 4096 x 3072 background, 10
// shapes, 5 texts and 5 image layers of 1024 x 768 with an alpha channel.
// With JPEG, transparent layers are stored as PNG; the "opaque" case keeps
// every picture JPEG.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/layered_document.h"
#include "bench/png_baseline.h"
#include "daz/container.h"
#include "document/layer_stack.h"
#include "imageio/atomic_file.h"
#include "imageio/file_types.h"
#include "imageio/codecs/io_params.h"
#include "layers/layer_factory.h"
#include "layers/text_layer.h"

namespace {

using Clock = std::chrono::steady_clock;
using zz::TIEBitmap;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The pixel bytes of a picture, rows then alpha rows.
std::vector<uint8_t> RawBytes(const TIEBitmap& b) {
  std::vector<uint8_t> out;
  const size_t row = size_t(b.RowLen());
  const TIEBitmap* a = b.AlphaChannelOrNull();
  out.reserve(row * size_t(b.Height()) + (a ? size_t(a->RowLen()) * size_t(a->Height()) : 0));
  for (int y = 0; y < b.Height(); ++y) out.insert(out.end(), b.GetScanline(y), b.GetScanline(y) + row);
  if (a)
    for (int y = 0; y < a->Height(); ++y)
      out.insert(out.end(), a->GetScanline(y), a->GetScanline(y) + size_t(a->RowLen()));
  return out;
}

// ---------------------------------------------------------------- bare work

struct Baseline {
  std::vector<std::vector<uint8_t>> raw;         // per picture
  std::vector<std::vector<uint8_t>> compressed;  // per picture, for -1 and 3
  tjhandle enc = tjInitCompress(), dec = tjInitDecompress();
  ~Baseline() {
    tjDestroy(enc);
    tjDestroy(dec);
  }
  explicit Baseline(const Document& d) {
    size_t total = 0;
    for (const TIEBitmap* p : d.pictures) {
      raw.push_back(RawBytes(*p));
      total += raw.back().size();
    }
    compressed.resize(raw.size());
  }
  // The pixel bytes written to a new file and made durable, as a save is.
  void WriteFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    for (const auto& r : raw) {
      size_t at = 0;
      while (at < r.size()) {
        const ssize_t n = ::write(fd, r.data() + at, r.size() - at);
        if (n <= 0) break;
        at += size_t(n);
      }
    }
    ::fsync(fd);
    ::close(fd);
  }
  // The same bytes read back into fresh pictures, as a load makes them.
  void ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<std::unique_ptr<uint8_t[]>> pictures(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      pictures[i] = std::make_unique_for_overwrite<uint8_t[]>(raw[i].size());
      size_t at = 0;
      while (at < raw[i].size()) {
        const ssize_t n = ::read(fd, pictures[i].get() + at, raw[i].size() - at);
        if (n <= 0) break;
        at += size_t(n);
      }
    }
    ::close(fd);
    decoded = std::move(pictures);
  }
  void Deflate() {
    for (size_t i = 0; i < raw.size(); ++i) {
      uLongf n = compressBound(uLong(raw[i].size()));
      compressed[i].resize(n);
      compress2(compressed[i].data(), &n, raw[i].data(), uLong(raw[i].size()), Z_DEFAULT_COMPRESSION);
      compressed[i].resize(n);
    }
  }
  // Into fresh memory each time, as a load makes new pictures.
  void Inflate() {
    std::vector<std::unique_ptr<uint8_t[]>> pictures(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      pictures[i] = std::make_unique_for_overwrite<uint8_t[]>(raw[i].size());
      uLongf n = uLongf(raw[i].size());
      uncompress(pictures[i].get(), &n, compressed[i].data(), uLong(compressed[i].size()));
    }
    decoded = std::move(pictures);
  }
  // Pictures a save stores as PNG: those whose alpha plane is not opaque.
  static bool AsPng(const TIEBitmap& b) {
    const TIEBitmap* a = b.AlphaChannelOrNull();
    if (!a) return false;
    for (int y = 0; y < a->Height(); ++y)
      for (int x = 0; x < a->Width(); ++x)
        if (a->GetScanline(y)[x] != 255) return true;
    return false;
  }
  void Jpeg(const Document& d, int quality) {
    for (size_t i = 0; i < d.pictures.size(); ++i) {
      const TIEBitmap& b = *d.pictures[i];
      if (AsPng(b)) {
        compressed[i] = zz::bench::PngEncode(b);
        continue;
      }
      unsigned char* out = nullptr;
      unsigned long size = 0;
      tjCompress2(enc, b.GetScanline(0), b.Width(), int(b.RowLen()), b.Height(), TJPF_BGR, &out, &size,
                  TJSAMP_420, quality, 0);
      compressed[i].assign(out, out + size);
      tjFree(out);
    }
  }
  // A load produces new pictures: the library decodes into fresh memory, and
  // the previous load's pictures are released, as a document load does.
  void Unjpeg(const Document& d) {
    std::vector<std::unique_ptr<uint8_t[]>> pictures(d.pictures.size());
    for (size_t i = 0; i < d.pictures.size(); ++i) {
      const TIEBitmap& b = *d.pictures[i];
      if (AsPng(b)) {
        zz::bench::PngDecode(compressed[i], pictures[i]);
        continue;
      }
      pictures[i].reset(new uint8_t[size_t(b.RowLen()) * size_t(b.Height())]);
      tjDecompress2(dec, compressed[i].data(), compressed[i].size(), pictures[i].get(), b.Width(),
                    int(b.RowLen()), b.Height(), TJPF_BGR, 0);
    }
    decoded = std::move(pictures);
  }
  std::vector<std::unique_ptr<uint8_t[]>> decoded;
};

// ---------------------------------------------------------------- save and load

// A private folder for the files of one benchmark, removed afterwards.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/zz_bench_daz_XXXXXX";
    if (mkdtemp(name)) path = name;
  }
  ~TempDir() {
    if (path.empty()) return;
    ::unlink((path + "/doc.daz").c_str());
    ::unlink((path + "/pixels").c_str());
    ::rmdir(path.c_str());
  }
};

void BM_Save(benchmark::State& state, int32_t compression, bool opaque) {
  Document d = MakeDocument(opaque);
  Baseline base(d);
  zz::TIOParams params;
  double ours = 0, bare = 0;
  size_t bytes = 0;
  const TempDir dir;
  for (auto _ : state) {
    auto t0 = Clock::now();
    zz::TIEStream s;
    zz::LayersSaveToStream(*d.stack, s, compression, false, false, false, false, {}, 13600, &params);
    benchmark::DoNotOptimize(s.Data().data());
    if (compression == -2 && !zz::IEWriteFileAtomic(dir.path + "/doc.daz", s.Data()))
      state.SkipWithError("save failed");
    ours += Since(t0);
    bytes = s.Size();
    t0 = Clock::now();
    if (compression == -2) base.WriteFile(dir.path + "/pixels");
    else if (compression == -1) base.Deflate();
    else base.Jpeg(d, params.JPEG_Quality);
    bare += Since(t0);
  }
  state.counters["ratio"] = bare > 0 ? ours / bare : 0;
  state.counters["MB"] = double(bytes) / 1e6;
}

void BM_Load(benchmark::State& state, int32_t compression, bool opaque) {
  Document d = MakeDocument(opaque);
  Baseline base(d);
  zz::TIOParams params;
  zz::TIEStream saved;
  zz::LayersSaveToStream(*d.stack, saved, compression, false, false, false, false, {}, 13600, &params);
  if (compression == -1) base.Deflate();
  if (compression == 3) base.Jpeg(d, params.JPEG_Quality);
  const TempDir dir;
  const std::string file = dir.path + "/doc.daz", pixels = dir.path + "/pixels";
  if (compression == -2) {
    zz::IEWriteFileAtomic(file, saved.Data());
    base.WriteFile(pixels);
  }
  zz::TIELayerStack target(zz::DefaultLayerFactory());
  double ours = 0, bare = 0;
  for (auto _ : state) {
    saved.Seek(0);
    auto t0 = Clock::now();
    if (compression == -2) {
      std::vector<uint8_t> bytes;
      zz::TIEStream fromFile;
      if (!zz::IEReadFileBytes(file, bytes)) state.SkipWithError("read failed");
      fromFile.Data() = std::move(bytes);
      zz::LayersLoadFromStream(target, fromFile, false, {});
    } else {
      zz::LayersLoadFromStream(target, saved, false, {});
    }
    benchmark::DoNotOptimize(target.Layers(0)->GetBitmap()->GetScanline(0));
    ours += Since(t0);
    t0 = Clock::now();
    if (compression == -2) base.ReadFile(pixels);
    else if (compression == -1) base.Inflate();
    else base.Unjpeg(d);
    bare += Since(t0);
  }
  state.counters["ratio"] = bare > 0 ? ours / bare : 0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_Save, raw, -2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, raw, -2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, zlib, -1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, zlib, -1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, jpeg_opaque, 3, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, jpeg_opaque, 3, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, jpeg_transparent_png, 3, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, jpeg_transparent_png, 3, false)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
