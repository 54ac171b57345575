// A frame drawn right after a zoom change, with the layers' pictures made
// afresh on the program's pool, is the frame one thread draws.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "document/thread_pool.h"
#include "layers/shape_layer.h"
#include "test_host.h"

namespace zz {
namespace {

// Rotated pictures with alpha and rotated, gradient-filled shapes, every
// layer cached, as the editor's busy documents are.
void BuildScene(TZuzirIzView& v) {
  v.SetLayersCaching(-1);
  v.SetBackgroundStyle(iebsChessboard);
  for (int i = 0; i < 4; ++i) {
    auto pic = std::make_unique<TIEBitmap>(320, 240, TColor(0x204080 + 0x202020 * i), 255);
    TIEBitmap* a = pic->AlphaChannel();
    for (int y = 0; y < 240; ++y) {
      uint8_t* r = a->GetScanline(y);
      for (int x = 0; x < 320; ++x) r[x] = static_cast<uint8_t>((x * 3 + y) & 0xFF);
    }
    const int32_t idx = v.LayersInsertEx(v.LayersCount(), ielkImage, 20 + 150 * i, 30 + 90 * i, 0, 0,
                                         std::move(pic), false, false, false, false);
    v.Layers(idx)->SetRotate(17.0 + 25 * i);
  }
  for (int i = 0; i < 6; ++i) {
    const int32_t idx = v.LayersAdd(ielkShape, 40 + 60 * i, 200 - 20 * i, 120, 90);
    auto* s = static_cast<TIEShapeLayer*>(v.Layers(idx));
    s->SetShape(static_cast<TIEShape>(i * 4));
    s->SetFillColor(TColor(0x3050A0 + 0x111111 * i));
    s->SetFillColor2(0x00FFFF);
    s->SetFillGradient(static_cast<TIEGDIPlusGradient>(1 + i));
    s->SetBorderWidth(1 + i % 3);
    s->SetRotate(9.0 * i);
  }
}

// The frame after switching from another zoom to Zoom, the pool at Threads.
void ColdFrame(int Threads, double Zoom, TIEBitmap& frame) {
  const int saved = PoolThreads();
  SetPoolThreads(Threads);
  test::THostedView v(802, 602, 1000, 700);
  BuildScene(v.view);
  frame.Allocate(v.view.ClientWidth(), v.view.ClientHeight(), TColor(0), 255);
  v.view.SetZoom(Zoom == 100 ? 58 : 100);
  v.view.PaintToEx(frame, nullptr, true, true);  // the caches now hold the other zoom
  v.view.SetZoom(Zoom);
  v.view.PaintToEx(frame, nullptr, true, true);
  SetPoolThreads(saved);
}

TEST(ColdFrame, ManyThreadsPaintWhatOneThreadPaints) {
  for (double zoom : {100.0, 58.0, 175.0}) {
    SCOPED_TRACE(zoom);
    TIEBitmap one, many;
    ColdFrame(1, zoom, one);
    ColdFrame(6, zoom, many);
    ASSERT_EQ(one.Width(), many.Width());
    ASSERT_EQ(one.Height(), many.Height());
    int64_t differing = 0, drawn = 0;
    for (int32_t y = 0; y < one.Height(); ++y) {
      const uint8_t* a = one.GetScanline(y);
      const uint8_t* b = many.GetScanline(y);
      for (int32_t x = 0; x < one.Width() * 3; ++x) {
        differing += a[x] != b[x];
        drawn += a[x] != 255;
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, one.Width() * one.Height());  // the scene is really there
  }
}

}  // namespace
}  // namespace zz
