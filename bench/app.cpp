// The window: start-up to the first painted frame, and a scripted editing
// session, offscreen. Reports milliseconds per command; the `ratio` counter
// relates a command to one repaint of the view in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

#include "app/unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Forces one full repaint of the view and waits for it.
void PaintNow(zz::TForm1& f) {
  // repaint() paints before it returns; processEvents() then handles whatever the command or the
  // paint has queued, so that work counts in the same measurement.
  f.ZuzirIzView1->viewport()->repaint();
  QApplication::processEvents();
}

// The ms counter covers construction to first paint. The window is destroyed after t1, so its
// teardown shows in the library's own time but not in ms.
void BM_StartupToFirstFrame(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    zz::TForm1 f;
    // The default is a message box, which would wait for a click in an unattended run.
    f.fShowError = [](const QString&) {};
    f.resize(1356, 700);
    f.show();
    PaintNow(f);
    const auto t1 = Clock::now();
    total += Ms(t1 - t0);
  }
  state.counters["ms"] = total / state.iterations();
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Adds 20 layers, undoes and redoes all of them, saves, then reopens the file in a second window.
// Each phase starts from the state the previous one left, so their order matters.
void BM_ScriptedSession(benchmark::State& state) {
  QTemporaryDir dir;
  const QString file = dir.filePath("session.daz");
  double addMs = 0, undoMs = 0, redoMs = 0, saveMs = 0, openMs = 0, paintMs = 0;
  for (auto _ : state) {
    zz::TForm1 f;
    f.fShowError = [](const QString&) {};
    f.resize(1356, 700);
    f.show();
    PaintNow(f);
    auto t = Clock::now();
    // The first paint above is warm-up; this second one is the repaint baseline for the ratio.
    PaintNow(f);
    paintMs += Ms(Clock::now() - t);
    QPushButton* adds[] = {f.AddShapeLayer1, f.AddTextLayers1, f.AddLineLayer1, f.AddPolyLineLayer1};
    t = Clock::now();
    for (int i = 0; i < 20; ++i) {
      // Each of the four buttons is clicked five times, and the time per command includes its
      // repaint.
      QTest::mouseClick(adds[i % 4], Qt::LeftButton);
      PaintNow(f);
    }
    addMs += Ms(Clock::now() - t) / 20;
    t = Clock::now();
    for (int i = 0; i < 20; ++i) {
      QTest::mouseClick(f.Undo1, Qt::LeftButton);
      PaintNow(f);
    }
    undoMs += Ms(Clock::now() - t) / 20;
    t = Clock::now();
    for (int i = 0; i < 20; ++i) {
      QTest::mouseClick(f.Redo1, Qt::LeftButton);
      PaintNow(f);
    }
    redoMs += Ms(Clock::now() - t) / 20;
    // Supplies the path in place of a file dialog, so the click on Save As runs through
    // unattended.
    f.Files().fSaveDialog = [&] { return file; };
    t = Clock::now();
    QTest::mouseClick(f.SaveAs1, Qt::LeftButton);
    saveMs += Ms(Clock::now() - t);
    zz::TForm1 g;
    g.fShowError = [](const QString&) {};
    g.Files().fOpenDialog = [&] { return file; };
    g.show();
    t = Clock::now();
    QTest::mouseClick(g.Open1, Qt::LeftButton);
    PaintNow(g);
    openMs += Ms(Clock::now() - t);
    // 20 added layers plus the background; fewer means that undo, redo, save or load dropped
    // something.
    if (g.View().LayersCount() != 21) state.SkipWithError("the reopened document lost layers");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["add_ms"] = addMs / n;
  state.counters["undo_ms"] = undoMs / n;
  state.counters["redo_ms"] = redoMs / n;
  state.counters["save_ms"] = saveMs / n;
  state.counters["open_ms"] = openMs / n;
  state.counters["repaint_ms"] = paintMs / n;
  // Both sums cover the same iterations, so n cancels out: 6 ms per add against a 4 ms repaint
  // gives 1.5.
  state.counters["ratio"] = paintMs > 0 ? addMs / paintMs : 0;
}
BENCHMARK(BM_ScriptedSession)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin when constructed. A platform
  // already set in the environment is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
