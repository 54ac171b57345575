// The layered document the DAZ and undo benchmarks work on: a photo-like
// 4096 x 3072 background, 10 shapes, 5 texts and 5 image layers of 1024 x 768
// with an alpha channel (opaque or not).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/layer_stack.h"
#include "layers/layer_factory.h"
#include "layers/text_layer.h"

namespace {

// A photo-like picture: smooth ramps with a little noise.
void Paint(zz::TIEBitmap& b, uint32_t seed, bool alpha, bool opaque) {
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* r = b.GetScanline(y);
    for (int x = 0; x < b.Width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = int(seed >> 29);
      r[3 * x] = uint8_t((x / 8 + n) & 0xFF);
      r[3 * x + 1] = uint8_t((y / 6 + n) & 0xFF);
      r[3 * x + 2] = uint8_t(((x + y) / 16 + n) & 0xFF);
    }
  }
  if (!alpha) return;
  zz::TIEBitmap* a = b.AlphaChannel();
  for (int y = 0; y < a->Height(); ++y) {
    uint8_t* r = a->GetScanline(y);
    for (int x = 0; x < a->Width(); ++x) r[x] = opaque ? 255 : uint8_t(128 + ((x * y) >> 12) % 128);
  }
}

struct Document {
  std::unique_ptr<zz::TIELayerStack> stack;
  std::vector<const zz::TIEBitmap*> pictures;  // background and image layers
};

Document MakeDocument(bool opaqueLayers) {
  Document d;
  d.stack = std::make_unique<zz::TIELayerStack>(zz::DefaultLayerFactory());
  zz::TIELayerStack& s = *d.stack;
  s.IEBitmap()->Allocate(4096, 3072, zz::ie24RGB);
  Paint(*s.IEBitmap(), 1, false, true);
  for (int i = 0; i < 10; ++i) s.LayersAdd(zz::ielkShape, 100 + 50 * i, 200, 300, 200);
  for (int i = 0; i < 5; ++i) {
    const int32_t t = s.LayersAdd(zz::ielkText, 300, 100 + 80 * i, 600, 60);
    static_cast<zz::TIETextLayer*>(s.Layers(t))->SetText("Layer text number " + std::to_string(i));
  }
  for (int i = 0; i < 5; ++i) {
    const int32_t l = s.LayersAdd(zz::ielkImage, 200 * i, 150 * i, 1024, 768);
    zz::TIEBitmap& b = *s.Layers(l)->GetBitmap();
    b.Allocate(1024, 768, zz::ie24RGB);
    Paint(b, 7u + uint32_t(i), true, opaqueLayers);
  }
  for (int32_t i = 0; i < s.LayersCount(); ++i)
    if (s.Layers(i)->Kind() == zz::ielkImage) d.pictures.push_back(s.Layers(i)->GetBitmap());
  return d;
}

}  // namespace
