// The layered document of the render and OpenRaster benchmarks: a
// photo-like background and full-size image layers with varied alpha, all
// under half opaque.
#pragma once

#include <cstdint>
#include <memory>

#include "document/layer_stack.h"
#include "document/raster_image.h"
#include "layers/layer_factory.h"

namespace zz::bench {

// Noisy bands in every channel, so no encoder has an easy time.
inline void PaintPhotoLike(TIEBitmap& b, uint32_t seed) {
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* r = b.GetScanline(y);
    for (int x = 0; x < b.Width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = int(seed >> 29);
      r[3 * x] = uint8_t((x / 8 + n + int(seed & 7) * 3) & 0xFF);
      r[3 * x + 1] = uint8_t((y / 6 + n) & 0xFF);
      r[3 * x + 2] = uint8_t(((x + y) / 16 + n) & 0xFF);
    }
  }
}

// W x H background and Layers image layers above it, each W x H.
inline std::unique_ptr<TIELayerStack> MakeLayeredDocument(int W, int H, int Layers) {
  auto s = std::make_unique<TIELayerStack>(DefaultLayerFactory());
  s->IEBitmap()->Allocate(W, H, ie24RGB);
  PaintPhotoLike(*s->IEBitmap(), 1);
  for (int i = 0; i < Layers; ++i) {
    const int32_t l = s->LayersAdd(ielkImage, 0, 0, W, H);
    TIEBitmap& b = *s->Layers(l)->GetBitmap();
    b.Allocate(W, H, ie24RGB);
    PaintPhotoLike(b, 7u + uint32_t(i));
    TIEBitmap* a = b.AlphaChannel();
    for (int y = 0; y < H; ++y) {
      uint8_t* r = a->GetScanline(y);
      for (int x = 0; x < W; ++x) r[x] = uint8_t(((x + 97 * i) / 16 + (y / 24)) * 3 & 0x7F);
    }
  }
  return s;
}

}  // namespace zz::bench
