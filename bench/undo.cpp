// The undo history. Each case reports `ratio`:
// - snapshot: recording and restoring the whole stack (ieuObjectsAndLayers)
//   of the layered document (bench/layered_document.h), over writing the same
//   bytes to a new unnamed file in the same folder and reading them back into
//   fresh memory, timed in the same iteration (every picture changes between
//   the two, so that the restore reads them all); with the pool as set and
//   limited to one thread;
// - add_shape_history: 99 x "Add Shape Layer" as the editor records it, on a
//   4096 x 3072 photo; the bytes the history wrote over the document's raw
//   pixel bytes; beside it the same after undoing and redoing all 99, the
//   time of one add and of that walk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/layered_document.h"
#include "daz/container.h"
#include "document/thread_pool.h"
#include "undo/block_store.h"
#include "undo/proc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The bare work: the bytes to a new temporary file and back into new memory.
bool WriteAndReadBack(const std::vector<uint8_t>& Bytes) {
  const int fd = ::open(zz::IEUndoFolder().c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < Bytes.size();) {
    const ssize_t n = ::pwrite(fd, Bytes.data() + done, Bytes.size() - done, off_t(done));
    ok = n > 0;
    done += ok ? size_t(n) : 0;
  }
  std::unique_ptr<uint8_t[]> back(new uint8_t[Bytes.size()]);
  for (size_t done = 0; ok && done < Bytes.size();) {
    const ssize_t n = ::pread(fd, back.get() + done, Bytes.size() - done, off_t(done));
    ok = n > 0;
    done += ok ? size_t(n) : 0;
  }
  benchmark::DoNotOptimize(back.get());
  ::close(fd);
  return ok;
}

// Arg: the pool's threads (0: as set, all cores by default).
void BM_Snapshot(benchmark::State& state) {
  const int threads = zz::PoolThreads();
  if (state.range(0) > 0) zz::SetPoolThreads(int(state.range(0)));
  Document d = MakeDocument(false);
  zz::TZuzirIzProc proc(*d.stack);
  proc.SetAutoUndo(false);
  proc.SetUndoLimit(10);
  proc.SetUndoLocation(zz::ieFile);
  zz::TIEStream probe;
  zz::LayersSaveToStream(*d.stack, probe, -2, false, false, false, false, {}, zz::kDAZContainerVersion);
  const std::vector<uint8_t> same = probe.Data();
  double ours = 0, bare = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    proc.SaveUndo(zz::ieuObjectsAndLayers, false);
    // A command that touches every picture: the restore reads them all.
    for (int32_t i = 0; i < d.stack->LayersCount(); ++i)
      if (d.stack->Layers(i)->Kind() == zz::ielkImage) d.stack->Layers(i)->GetBitmap()->GetScanline(0)[0] ^= 1;
    proc.Undo(false);
    proc.ClearAllUndo();
    ours += Since(t0);
    t0 = Clock::now();
    if (!WriteAndReadBack(same)) state.SkipWithError("the temporary file failed");
    bare += Since(t0);
  }
  state.counters["ratio"] = bare > 0 ? ours / bare : 0;
  state.counters["MB"] = double(same.size()) / 1e6;
  state.counters["threads"] = zz::PoolThreads();
  zz::SetPoolThreads(threads);
}

void BM_AddShapeHistory(benchmark::State& state) {
  zz::TIELayerStack stack(zz::DefaultLayerFactory());
  stack.SetLayerOptions(stack.LayerOptions() & ~zz::LO(zz::loAllowMultiSelect));
  stack.IEBitmap()->Allocate(4096, 3072, zz::ie24RGB);
  Paint(*stack.IEBitmap(), 1, false, true);
  const double raw = 4096.0 * 3072 * 3;
  double written = 0, walked = 0, addSeconds = 0, walkSeconds = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    while (stack.LayersCount() > 1) stack.LayersRemove(stack.LayersCount() - 1);
    zz::TZuzirIzProc proc(stack);
    proc.SetAutoUndo(false);
    proc.SetUndoLimit(99);
    auto t0 = Clock::now();
    for (int n = 1; n <= 99; ++n) {
      proc.SaveUndo("Add Shape Layer " + std::to_string(n), zz::ieuObjectsAndLayers, false);
      stack.LayersAdd(zz::ielkShape, 10 + 7 * n, 10 + 5 * n, 120, 80);
    }
    addSeconds += Since(t0);
    written += double(proc.Blocks().BytesWritten());
    t0 = Clock::now();
    while (proc.CanUndo()) proc.Undo(true);
    while (proc.CanRedo()) proc.Redo(true);
    walkSeconds += Since(t0);
    walked += double(proc.Blocks().BytesWritten());
    ++runs;
  }
  state.counters["ratio"] = runs ? written / runs / raw : 0;
  state.counters["with_undo_redo_ratio"] = runs ? walked / runs / raw : 0;
  state.counters["add_ms"] = runs ? addSeconds / runs / 99 * 1e3 : 0;
  state.counters["undo_redo_all_ms"] = runs ? walkSeconds / runs * 1e3 : 0;
}

}  // namespace

BENCHMARK(BM_Snapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddShapeHistory)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
