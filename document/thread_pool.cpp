#include "document/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zz {

namespace {

struct TJob {
  const std::function<void(int)>* body = nullptr;
  int count = 0;
  int next = 0;  // the next index to hand out; guarded by the pool's lock
  int done = 0;
  std::exception_ptr error;
};

class TPool {
 public:
  TPool() : fThreads(DefaultThreads()) {}
  ~TPool() { Stop(); }

  int Threads() {
    std::lock_guard<std::mutex> g(fLock);
    return fThreads;
  }

  void Resize(int count) {
    Stop();
    std::lock_guard<std::mutex> g(fLock);
    fThreads = std::clamp(count, 1, 256);
  }

  void Run(int count, const std::function<void(int)>& body) {
    TJob job;
    job.body = &body;
    job.count = count;
    {
      std::lock_guard<std::mutex> g(fLock);
      StartLocked();
      fJobs.push_back(&job);
    }
    fWork.notify_all();
    // The caller works through its own job; afterwards it waits only for
    // calls already running on other threads, so nested jobs cannot deadlock.
    std::unique_lock<std::mutex> lk(fLock);
    while (job.next < job.count) RunOneLocked(job, lk);
    fFinished.wait(lk, [&] { return job.done == job.count; });
    if (job.error) std::rethrow_exception(job.error);
  }

 private:
  static int DefaultThreads() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 256u));
  }

  // Hands out one index of `job`, runs it unlocked and counts it done.
  void RunOneLocked(TJob& job, std::unique_lock<std::mutex>& lk) {
    const int i = job.next++;
    if (job.next == job.count) fJobs.erase(std::find(fJobs.begin(), fJobs.end(), &job));
    lk.unlock();
    std::exception_ptr error;
    try {
      (*job.body)(i);
    } catch (...) {
      error = std::current_exception();
    }
    lk.lock();
    if (error && !job.error) job.error = error;
    if (++job.done == job.count) fFinished.notify_all();
  }

  void StartLocked() {
    if (fStarted) return;
    fStarted = true;
    const uint64_t generation = fGeneration;
    for (int t = 1; t < fThreads; ++t) {
      try {
        fWorkers.emplace_back([this, generation] { Work(generation); });
      } catch (const std::system_error&) {
        break;  // fewer workers; callers still do all the work themselves
      }
    }
  }

  void Stop() {
    std::vector<std::thread> workers;
    {
      std::lock_guard<std::mutex> g(fLock);
      ++fGeneration;  // the running workers' signal to leave
      fStarted = false;
      workers.swap(fWorkers);
    }
    fWork.notify_all();
    for (std::thread& th : workers) th.join();
  }

  void Work(uint64_t generation) {
    std::unique_lock<std::mutex> lk(fLock);
    for (;;) {
      fWork.wait(lk, [&] { return fGeneration != generation || !fJobs.empty(); });
      if (fGeneration != generation) return;
      RunOneLocked(*fJobs.front(), lk);
    }
  }

  std::mutex fLock;
  std::condition_variable fWork, fFinished;
  std::deque<TJob*> fJobs;  // jobs with indices left to hand out
  std::vector<std::thread> fWorkers;
  int fThreads;
  bool fStarted = false;
  uint64_t fGeneration = 0;
};

TPool& Pool() {
  static TPool pool;
  return pool;
}

}  // namespace

void SetPoolThreads(int Count) { Pool().Resize(Count); }
int PoolThreads() { return Pool().Threads(); }

void ParallelFor(int Count, const std::function<void(int)>& Body) {
  if (Count <= 0) return;
  if (Count == 1 || PoolThreads() <= 1) {
    for (int i = 0; i < Count; ++i) Body(i);
    return;
  }
  Pool().Run(Count, Body);
}

void ParallelRows(int Begin, int End, int64_t Pixels, const std::function<void(int, int)>& Body) {
  const int rows = End - Begin;
  if (rows <= 0) return;
  // Below about a quarter megapixel a thread costs more than it saves.
  constexpr int64_t kPixelsPerThread = 1 << 18;
  const int64_t threads =
      std::min<int64_t>({PoolThreads(), std::max<int64_t>(1, Pixels / kPixelsPerThread), rows});
  if (threads <= 1) {
    Body(Begin, End);
    return;
  }
  // A few bands per thread even out bands that cost more than others.
  const int bands = static_cast<int>(std::min<int64_t>(rows, threads * 3));
  ParallelFor(bands, [&](int b) {
    const int y0 = Begin + static_cast<int>(int64_t(rows) * b / bands);
    const int y1 = Begin + static_cast<int>(int64_t(rows) * (b + 1) / bands);
    if (y0 < y1) Body(y0, y1);
  });
}

}  // namespace zz
