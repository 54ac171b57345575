// Vector layer rendering: a wrapped text layer, a closed polyline with a
// gradient fill and a curved line with arrows and a label, each drawn at
// zoom 100 and 300 (the content size follows the zoom). Counters: `us` is
// microseconds per layer drawing; `ratio` is our time over Cairo filling a
// rectangle of the same size on an image surface, timed in the same
// iterations so the figure holds on a loaded machine.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/ie_math.h"
#include "document/raster_image.h"
#include "layers/line_layer.h"
#include "layers/outline_drawing.h"
#include "layers/polyline_layer.h"
#include "layers/text_layer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zz;

constexpr int kW = 400, kH = 200;

std::unique_ptr<TIELayer> MakeText() {
  auto t = std::make_unique<TIETextLayer>(nullptr);
  std::string s;
  while (s.size() < 300) s += "The quick brown fox jumps over the lazy dog. ";
  s.resize(300);
  t->SetText(s);
  t->SetWordWrap(true);
  t->SetBounds(0, 0, kW, kH);
  return t;
}

std::unique_ptr<TIELayer> MakePolyline() {
  auto p = std::make_unique<TIEPolylineLayer>(nullptr);
  p->SetBounds(0, 0, kW, kH);
  std::vector<TDPoint> pts;
  for (int i = 0; i < 50; ++i) {
    const double a = i * 2 * M_PI / 50, r = i % 2 ? 0.35 : 0.5;
    pts.push_back({500 + 1000 * r * std::cos(a), 500 + 1000 * r * std::sin(a)});
  }
  p->SetPointsD(pts, iepbRange);
  p->SetPolylineClosed(true);
  p->SetFillColor(clRed);
  p->SetFillColor2(clBlue);
  p->SetFillGradient(gpgVertical);
  p->SetLineWidth(2);
  return p;
}

std::unique_ptr<TIELayer> MakeLine() {
  auto l = std::make_unique<TIELineLayer>(nullptr);
  l->SetPoints(20, 150, 380, 60, iepbBitmap);
  l->SetCurve(0.4);
  l->SetStartShape(ieesArrow);
  l->SetEndShape(ieesArrow);
  l->SetLineWidth(3);
  l->SetLabelText("Curved label");
  l->SetLabelPosition(ielpAbove);
  l->Update();
  return l;
}

double CairoFill(cairo_t* cr, int w, int h) {
  const auto t0 = Clock::now();
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_surface_flush(cairo_get_target(cr));
  benchmark::DoNotOptimize(cairo_image_surface_get_data(cairo_get_target(cr)));
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_RenderContent(benchmark::State& state, std::unique_ptr<TIELayer> (*make)()) {
  const int zoom = int(state.range(0));
  auto layer = make();
  const int w = std::max(1, IERound(layer->Width() * zoom / 100.0));
  const int h = std::max(1, IERound(layer->Height() * zoom / 100.0));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  std::unique_ptr<TIEBitmap> out;
  double ours = 0, base = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    layer->RenderContent(out, w, h, false, true, false, kDrawModeView);
    benchmark::DoNotOptimize(out->GetScanline(0));
    ours += std::chrono::duration<double>(Clock::now() - t0).count();
    base += CairoFill(cr, w, h);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  const double n = double(state.iterations());
  state.counters["us"] = n > 0 ? ours / n * 1e6 : 0;
  state.counters["ratio"] = base > 0 ? ours / base : 0;
  state.counters["pixels"] = double(w) * h;
}

}  // namespace

BENCHMARK_CAPTURE(BM_RenderContent, Text300Wrapped, MakeText)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderContent, Polyline50Gradient, MakePolyline)
    ->Arg(100)
    ->Arg(300)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RenderContent, CurvedLineArrowsLabel, MakeLine)
    ->Arg(100)
    ->Arg(300)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
