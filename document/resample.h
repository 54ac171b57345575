// Separable resampling kernels and the windowed two-pass scaler shared by
// TIEBitmap::Resample, rotation and the renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "document/raster_image.h"

namespace zz {

// One 1-D kernel: Weight(x) for |x| < Support; Nearest marks the pick-one path.
struct TResampleKernel {
  double (*Weight)(double x) = nullptr;
  double Support = 0;
  bool Nearest = false;
};

// The kernel a filter value stands for (see TResampleFilter in raster_image.h).
TResampleKernel KernelFor(TResampleFilter Filter);

// Fixed-point weights (kWeightBits fractional bits, each output's weights sum
// to exactly 1 << kWeightBits) for outputs [OutStart, OutStart + OutCount) of
// the source span [SrcStart, SrcStart + SrcLen) scaled onto DstLen samples.
// Taps are clamped to [0, SrcLimit) and renormalised.
struct TAxisWeights {
  static constexpr int kWeightBits = 14;
  int Stride = 0;                // weights per output (max taps)
  std::vector<int32_t> First;    // first source index per output
  std::vector<int32_t> Count;    // taps per output
  std::vector<int16_t> Weights;  // Stride per output
  int SrcMin = 0, SrcMax = 0;    // source indices touched: [SrcMin, SrcMax)
};
TAxisWeights BuildAxisWeights(const TResampleKernel& Kernel, int SrcStart, int SrcLen, int SrcLimit,
                              int DstLen, int OutStart, int OutCount);

// Source index that the nearest filter picks for output i of SrcLen -> DstLen:
// SrcStart + floor((i + 0.5) * SrcLen / DstLen), clamped to [0, SrcLimit).
int NearestIndex(int i, int SrcStart, int SrcLen, int SrcLimit, int DstLen);

// Scales the rectangle (SrcX, SrcY, SrcW, SrcH) of Src onto a virtual DstW x
// DstH picture and writes its window starting at (OutX, OutY), of Out's size,
// into Out. Out must be allocated by the caller in Src's format. The nearest
// kernel works on every byte-aligned format; the others need 8-bit channels
// (ie8g, ie24RGB, ie32RGB, ieCMYK). Source pixels outside Src repeat its edge.
// Large jobs split their rows over the program's thread pool; the result
// does not depend on the split.
void ResampleWindow(const TIEBitmap& Src, int SrcX, int SrcY, int SrcW, int SrcH, int DstW,
                    int DstH, int OutX, int OutY, TIEBitmap& Out, TResampleFilter Filter);

// True for the formats whose 8-bit channels the kernels filter directly.
bool IsByteChannelFormat(TIEPixelFormat pf);

}  // namespace zz
