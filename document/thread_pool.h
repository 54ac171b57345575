// The program's one pool of worker threads. Merging, resampling, encoders and
// vector-layer pictures split their work over it instead of starting threads
// of their own; its size is a single setting.
#pragma once

#include <cstdint>
#include <functional>

namespace zz {

// Threads that take part in a parallel job, the calling thread included
// (1 = everything runs on the caller). Initially the hardware threads.
// Changing it waits for running jobs and restarts the workers.
void SetPoolThreads(int Count);
int PoolThreads();

// Calls Body(i) once for every i in [0, Count), on up to PoolThreads()
// threads; the caller works too and returns when every call has finished.
// A call may start further parallel calls; they share the same pool.
// Rethrows the first exception of a call after all have finished.
void ParallelFor(int Count, const std::function<void(int)>& Body);

// Calls Body(y0, y1) over disjoint row ranges that together cover
// [Begin, End), split over the pool when the work (Pixels in total) is large
// enough to pay for it. Rows must be independent: the result is the same
// however they are split.
void ParallelRows(int Begin, int End, int64_t Pixels, const std::function<void(int, int)>& Body);

}  // namespace zz
