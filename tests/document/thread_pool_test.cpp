/*
 * Checks that the shared worker pool runs each job exactly once, survives nested calls, exceptions
 * and several calling threads, and does not change resampling results. Jobs count themselves in
 * atomics that the test reads right after ParallelFor returns, so the call must not return before
 * its jobs are done. PoolSize sets the thread count for one scope, since the pool size is global
 * state shared by the tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "document/raster_image.h"
#include "document/resample.h"
#include "document/thread_pool.h"

namespace zz {
namespace {

// Restores the pool size a test changed.
struct PoolSize {
  // Initialised before the constructor body runs, so it captures the size from before the change.
  int saved = PoolThreads();
  explicit PoolSize(int n) { SetPoolThreads(n); }
  // Runs also when a failed ASSERT leaves the test early, so later tests do not inherit the size.
  ~PoolSize() { SetPoolThreads(saved); }
};

TEST(ThreadPool, EveryIndexRunsOnceAtEverySizeAndNestingRunsInline) {
  for (int threads : {1, 2, 7}) {
    PoolSize size(threads);
    EXPECT_EQ(PoolThreads(), threads);
    for (int count : {0, 1, 5, 300}) {
      // One counter per pair of outer and inner index: i = 2, k = 3 uses slot 11. A count of 0
      // leaves the list empty and must simply return.
      std::vector<std::atomic<int>> hits(size_t(count) * 4);
      ParallelFor(count, [&](int i) {
        // A job that starts another must not wait on the workers it occupies.
        ParallelFor(4, [&](int k) { hits[size_t(i) * 4 + size_t(k)]++; });
      });
      for (size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i].load(), 1) << threads << " " << count << " " << i;
    }
  }
}

TEST(ThreadPool, RowsAreCoveredOnceAndAWorkersExceptionReachesTheCaller) {
  PoolSize size(4);
  std::vector<std::atomic<int>> rows(1000);
  // Bands are half-open, y0 up to but excluding y1. Starting at 10 shows that the first row is
  // honoured: rows 0 to 9 stay at 0.
  ParallelRows(10, 1000, int64_t(1) << 30, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) rows[size_t(y)]++;
  });
  for (int y = 0; y < 1000; ++y) ASSERT_EQ(rows[size_t(y)].load(), y >= 10 ? 1 : 0) << y;

  std::atomic<int> ran{0};
  EXPECT_THROW(ParallelFor(50,
                           [&](int i) {
                             // Counted before the throw, so the failing job 17 is part of the 50.
                             ran++;
                             if (i == 17) throw std::runtime_error("job failed");
                           }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 50);  // the other calls still ran to the end
  std::atomic<int> after{0};
  ParallelFor(3, [&](int) { after++; });  // and the pool still works
  EXPECT_EQ(after.load(), 3);
}

TEST(ThreadPool, CallersOnSeveralThreadsShareThePool) {
  PoolSize size(3);
  std::atomic<int> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int r = 0; r < 20; ++r) ParallelFor(16, [&](int) { total++; });
    });
  // Joined before the total is read and before PoolSize restores the old thread count.
  for (auto& th : callers) th.join();
  EXPECT_EQ(total.load(), 4 * 20 * 16);
}

TEST(ThreadPool, ResamplingGivesTheSameBytesOnOneThreadAndMany) {
  TIEBitmap src;
  src.Allocate(1500, 1100, ie24RGB);
  for (int y = 0; y < src.Height(); ++y) {
    uint8_t* row = src.GetScanline(y);
    for (int x = 0; x < src.Width() * 3; ++x) row[x] = uint8_t((x * 7 + y * 13) ^ (x * y));
  }
  // One enlargement and one reduction, so both directions are compared.
  for (auto to : {std::pair{3000, 2000}, std::pair{700, 400}}) {
    TIEBitmap one, many;
    {
      PoolSize size(1);
      // Resample overwrites its bitmap, so each run starts from its own copy of the source.
      one.Assign(src);
      one.Resample(to.first, to.second, rfLanczos3);
    }
    {
      PoolSize size(6);
      many.Assign(src);
      many.Resample(to.first, to.second, rfLanczos3);
    }
    ASSERT_EQ(one.Width(), many.Width());
    for (int y = 0; y < one.Height(); ++y)
      ASSERT_EQ(std::memcmp(one.GetScanline(y), many.GetScanline(y), size_t(one.Width()) * 3), 0) << y;
  }
}

}  // namespace
}  // namespace zz
