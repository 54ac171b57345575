// Rendering a document to a picture file, as `zuziriz-cli render` does: read
// the DAZ file, flatten, encode, write. The document: a 4096 x 3072
// photo-like background and 10 full-size layers with varied alpha, stored
// as raw pixels. `ratio` is our time over `vips composite` of the same
// layers into the same type (all its threads, its defaults but the JPEG
// quality), timed in the same iterations; `peak_vs_pixels` is the peak
// resident memory of one render in a process of its own over the document's
// raw pixel bytes (24-bit + alpha).
//
// `zz_bench_render --write-peers DIR` writes the document (doc.daz) and its
// pictures (bg.png, l1.png ... l10.png) for bench/peers.sh, and exits;
// `--render IN OUT [PEAKFILE]` renders once and writes its peak resident
// bytes to PEAKFILE, for the memory figure.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/alpha_layers_document.h"
#include "daz/container.h"
#include "daz/stream.h"
#include "imageio/atomic_file.h"
#include "imageio/codecs/codecs.h"
#include "imageio/file_types.h"
#include "imageio/io.h"
#include "imageio/mapped_file.h"
#include "imageio/merged_save.h"
#include "layers/layer_factory.h"
#include "view/view.h"

namespace {

using Clock = std::chrono::steady_clock;
using zz::TIEBitmap;

constexpr int kLayers = 10;
// The document's size; `--smoke` (the ctest run) makes it small.
int kW = 4096, kH = 3072;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::unique_ptr<zz::TIELayerStack> MakeDocument() { return zz::bench::MakeLayeredDocument(kW, kH, kLayers); }

bool WriteFiles(const std::string& dir) {
  auto doc = MakeDocument();
  zz::TIEStream s;
  zz::LayersSaveToStream(*doc, s, -2, false, false, false, false, {}, 13600);
  if (!zz::IEWriteFileAtomic(dir + "/doc.daz", s.Data())) return false;
  for (int i = 0; i <= kLayers; ++i) {
    zz::TIOParams p;
    std::vector<uint8_t> png;
    const TIEBitmap& b = *doc->Layers(i)->GetBitmap();
    if (!(i == 0 ? zz::WritePNG(b, p, png) : zz::WritePNGKeepAlpha(b, p, png))) return false;
    if (!zz::IEWriteFileAtomic(dir + (i == 0 ? "/bg.png" : "/l" + std::to_string(i) + ".png"), png)) return false;
  }
  return true;
}

// What `zuziriz-cli render` does after parsing its arguments.
bool Render(const std::string& in, const std::string& out, zz::TIOFileType type) {
  zz::TIEInputFile file;
  if (!file.Open(in)) return false;
  zz::TZuzirIzView view;
  if (!view.IO().LoadFromBuffer(file.Data(), file.Size(), zz::ioDAZ)) return false;
  file.Close();
  std::vector<uint8_t> encoded;
  return zz::LayersSaveMergedTo(view, encoded, type) && zz::IEWriteFileAtomic(out, encoded);
}

// The high-water mark of this process's resident memory (VmHWM). Not
// ru_maxrss: a spawned child inherits the peak of the address space it was
// started from, which here is the benchmark that built the document.
double OwnPeakBytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtod(line + 6, nullptr);
  std::fclose(f);
  return kb * 1024.0;
}

// Peak resident bytes of this program rendering IN to OUT in a child of its
// own, which writes the figure to a file beside OUT.
double PeakOfRender(const std::string& in, const std::string& out) {
  std::string self = "/proc/self/exe", flag = "--render", a = in, b = out, peak = out + ".peak";
  char* argv[] = {self.data(), flag.data(), a.data(), b.data(), peak.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return 0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  std::FILE* f = std::fopen(peak.c_str(), "r");
  double bytes = 0;
  if (f && std::fscanf(f, "%lf", &bytes) != 1) bytes = 0;
  if (f) std::fclose(f);
  return bytes;
}

bool Have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// range(0): 0 = JPEG, 1 = PNG.
void BM_RenderAgainstVips(benchmark::State& state) {
  if (!Have("vips")) {
    state.SkipWithError("vips is not installed");
    for (auto _ : state) {}
    return;
  }
  char name[] = "/tmp/zz_bench_render_XXXXXX";
  if (!mkdtemp(name)) {
    state.SkipWithError("no temporary folder");
    for (auto _ : state) {}
    return;
  }
  const std::string dir = name;
  bool ready = WriteFiles(dir);
  std::string layers = dir + "/bg.v";
  for (int i = 0; i <= kLayers && ready; ++i) {
    const std::string stem = dir + (i == 0 ? "/bg" : "/l" + std::to_string(i));
    ready = std::system(("vips copy " + stem + ".png " + stem + ".v").c_str()) == 0;
    if (i > 0) layers += " " + stem + ".v";
  }
  const bool png = state.range(0) == 1;
  const zz::TIOFileType type = png ? zz::ioPNG : zz::ioJPEG;
  const std::string ours = dir + (png ? "/ours.png" : "/ours.jpg");
  const std::string vips =
      "vips composite \"" + layers + "\" " + dir + (png ? "/vips.png" : "/vips.jpg[Q=80]") + " 2";
  double ourTime = 0, base = 0;
  for (auto _ : state) {
    if (!ready) {
      state.SkipWithError("could not prepare the document");
      break;
    }
    auto t0 = Clock::now();
    if (!Render(dir + "/doc.daz", ours, type)) state.SkipWithError("render failed");
    ourTime += Since(t0);
    t0 = Clock::now();
    if (std::system(vips.c_str()) != 0) state.SkipWithError("vips failed");
    base += Since(t0);
  }
  const double n = double(state.iterations());
  state.counters["ratio"] = base > 0 ? ourTime / base : 0;
  state.counters["ours_ms"] = ourTime / n * 1e3;
  state.counters["vips_ms"] = base / n * 1e3;
  const double pixels = double(kW) * kH * 4 * (kLayers + 1);
  if (ready) state.counters["peak_vs_pixels"] = PeakOfRender(dir + "/doc.daz", ours) / pixels;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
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
  if (argc == 3 && std::strcmp(argv[1], "--write-peers") == 0) return WriteFiles(argv[2]) ? 0 : 1;
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--render") == 0) {
    const std::string out = argv[3];
    const bool png = out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0;
    if (!Render(argv[2], out, png ? zz::ioPNG : zz::ioJPEG)) return 1;
    if (argc == 5) {
      std::FILE* f = std::fopen(argv[4], "w");
      if (!f || std::fprintf(f, "%.0f\n", OwnPeakBytes()) < 0 || std::fclose(f) != 0) return 1;
    }
    return 0;
  }
  benchmark::RegisterBenchmark("BM_RenderAgainstVips", BM_RenderAgainstVips)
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
