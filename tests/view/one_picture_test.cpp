// Every consumer of a document sees the same laid-out layers: the window at
// 100 %, the merged picture, the DAZ thumbnail and the OpenRaster layer
// pictures, on documents that were never painted before.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <cstdlib>
#include <string>
#include <vector>

#include "daz/container.h"
#include "daz/stream.h"
#include "document/global_settings.h"
#include "imageio/file_types.h"
#include "imageio/merged_save.h"
#include "openraster/openraster.h"
#include "layers/angle_layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/text_layer.h"
#include "test_host.h"

namespace zz {
namespace {

using test::THostedView;

constexpr int kDocW = 320, kDocH = 220;

struct TDiff {
  int Max = 0;
  int Count = 0;  // pixels differing by more than 2 in some channel
  double Mean = 0;
};

// Compares the RGB of B against A's (ax, ay)-based region of B's size.
TDiff Compare(const TIEBitmap& a, int ax, int ay, const TIEBitmap& b) {
  TDiff d;
  int64_t sum = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TRGB p = a.GetPixelRGB(ax + x, ay + y), q = b.GetPixelRGB(x, y);
      const int m = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      d.Max = std::max(d.Max, m);
      d.Count += m > 2;
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  d.Mean = double(sum) / (3.0 * std::max(1, b.Width() * b.Height()));
  return d;
}

struct Case {
  TIELayerKind kind;
  double rotate;
  int32_t transparency;
  bool decorated;  // lines: arrows at both ends and a label
};

// Adds the case's layer to a fresh document, through the setters only.
void AddLayer(TZuzirIzView& v, const Case& c) {
  if (c.kind == ielkImage) {
    const int32_t i = v.LayersAdd(ielkImage, 90, 60, 80, 50);
    TIEBitmap* b = v.Layers(i)->GetBitmap();
    b->Fill(clRed);
    for (int y = 10; y < 40; ++y)
      for (int x = 20; x < 60; ++x) b->SetPixelRGB(x, y, TRGB{255, 0, 0});
    v.Layers(i)->SetBorderColor(clNone);
  } else if (c.kind == ielkShape) {
    const int32_t i = v.LayersAdd(ielkShape, 80, 50, 140, 90);
    v.Layers(i)->SetFillColor(0x3080F0);
    v.Layers(i)->SetBorderWidth(3);
  } else if (c.kind == ielkLine) {
    const int32_t i = v.LayersAdd(ielkLine);
    auto* l = static_cast<TIELineLayer*>(v.Layers(i));
    l->SetLinePointsD(TDPoint{60, 140}, TDPoint{260, 140});
    l->SetLineWidth(3);
    if (c.decorated) {
      l->SetStartShape(ieesArrow);
      l->SetEndShape(ieesArrow);
      l->SetShapeSize(20);
      l->SetLabelText("Label");
    }
  } else if (c.kind == ielkPolyline) {
    const int32_t i = v.LayersAdd(ielkPolyline, 70, 40, 160, 120);
    auto* p = static_cast<TIEPolylineLayer*>(v.Layers(i));
    p->SetPoints({TPoint{0, 0}, TPoint{1000, 300}, TPoint{400, 1000}}, true);
    p->SetBorderWidth(2);
    p->SetFillColor(0x20C020);
  } else if (c.kind == ielkText) {
    const int32_t i = v.LayersAdd(ielkText, 60, 50, 150, 80);
    static_cast<TIETextLayer*>(v.Layers(i))->SetText("Double-click to edit text");
  } else if (c.kind == ielkAngle) {
    const int32_t i = v.LayersAdd(ielkAngle);
    static_cast<TIEAngleLayer*>(v.Layers(i))->SetAnglePoints(TDPoint{220, 90}, TDPoint{100, 170}, TDPoint{240, 180});
    v.Layers(i)->SetBorderWidth(2);
  }
  TIELayer* l = v.Layers(v.LayersCount() - 1);
  if (c.rotate != 0) l->SetRotate(c.rotate);
  l->SetTransparency(c.transparency);
}

std::string Name(const Case& c) {
  return "kind " + std::to_string(int(c.kind)) +
         " rotate " + std::to_string(int(c.rotate)) + " transparency " + std::to_string(c.transparency) +
         (c.decorated ? " decorated" : "");
}

TEST(OnePicture, WindowMergeThumbnailAndOpenRasterLayersAgree) {
  std::vector<Case> cases;
  for (TIELayerKind k : {ielkImage, ielkShape, ielkLine, ielkPolyline, ielkText, ielkAngle})
    for (double r : {0.0, 30.0})
      for (int32_t t : {255, 128})
        for (bool d : {false, true}) {
          if (d && k != ielkLine) continue;
          cases.push_back(Case{k, r, t, d});
        }
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c));
    // The merged picture of a document no one has painted.
    THostedView merged(kDocW + 40, kDocH + 40, kDocW, kDocH);
    AddLayer(merged.view, c);
    TIEBitmap flat;
    ASSERT_TRUE(merged.view.LayersSaveMergedTo(flat));
    ASSERT_EQ(flat.Width(), kDocW);
    ASSERT_EQ(flat.Height(), kDocH);

    // The window at 100 %, painted for the first time.
    THostedView shown(kDocW + 40, kDocH + 40, kDocW, kDocH);
    AddLayer(shown.view, c);
    shown.view.SetZoom(100);
    shown.view.Paint();
    const TDiff window = Compare(shown.view.BackBuffer(), shown.view.XBmp2Scr(0.0), shown.view.YBmp2Scr(0.0), flat);
    EXPECT_LE(window.Max, 2) << window.Count << " pixels differ from the window";
    // The OpenRaster layer pictures, composited as the file says.
    THostedView saved(kDocW + 40, kDocH + 40, kDocW, kDocH);
    AddLayer(saved.view, c);
    std::vector<uint8_t> ora;
    ASSERT_TRUE(SaveOpenRaster(saved.view, ora));
    TIELayerStack back(DefaultLayerFactory());
    ASSERT_TRUE(LoadOpenRaster(ora.data(), ora.size(), back));
    TIEBitmap composed;
    ASSERT_TRUE(back.LayersSaveMergedTo(composed));
    ASSERT_EQ(composed.Width(), kDocW);
    const TDiff layers = Compare(flat, 0, 0, composed);
    EXPECT_LE(layers.Max, 2) << layers.Count << " pixels differ in the OpenRaster layers";

    // The DAZ thumbnail, against the merged picture at the thumbnail's size.
    // It is a JPEG, so only its mean error is small.
    THostedView daz(kDocW + 40, kDocH + 40, kDocW, kDocH);
    AddLayer(daz.view, c);
    TIEStream s;
    LayersSaveToStream(daz.view, s, -2, false, false, false, true, {}, 0);
    s.Seek(0);
    TIEDAZHeader header;
    TIEBitmap thumb;
    ASSERT_TRUE(DAZReadHeader(s, header, &thumb));
    ASSERT_FALSE(thumb.IsEmpty());
    TIEBitmap small;
    small.Assign(flat);
    small.Resample(thumb.Width(), thumb.Height(), IEGlobalSettings().DefaultResampleFilter);
    const TDiff th = Compare(small, 0, 0, thumb);
    EXPECT_LE(th.Mean, 2.0) << "thumbnail";
  }
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

// Everything a save could touch: every stored field of every layer (its
// record), the modified and selection flags, and the stack's own state.
std::vector<std::vector<uint8_t>> Snapshot(TZuzirIzView& v) {
  std::vector<std::vector<uint8_t>> out;
  for (int32_t i = 0; i < v.LayersCount(); ++i) {
    TIELayer* l = v.Layers(i);
    TIEStream s;
    l->SaveToStream(s, false, -2, 0);
    std::vector<uint8_t> r = s.Data();
    r.push_back(uint8_t(l->Modified()));
    r.push_back(uint8_t(l->OwnSelectedFlag()));
    out.push_back(std::move(r));
  }
  out.push_back({uint8_t(v.LayersCurrent()), uint8_t(v.Modified())});
  return out;
}

TEST(OnePicture, SavingChangesNothingInTheDocument) {
  using TSave = std::function<bool(TZuzirIzView&)>;
  const std::pair<const char*, TSave> saves[] = {
      {"DAZ", [](TZuzirIzView& v) {
         TIEStream s;
         LayersSaveToStream(v, s, -2, false, false, false, true, {}, 0);
         return s.Size() > 0;
       }},
      {"OpenRaster", [](TZuzirIzView& v) {
         std::vector<uint8_t> out;
         return SaveOpenRaster(v, out);
       }},
      {"PNG", [](TZuzirIzView& v) {
         std::vector<uint8_t> out;
         return LayersSaveMergedTo(v, out, ioPNG);
       }},
      {"JPEG", [](TZuzirIzView& v) {
         std::vector<uint8_t> out;
         return LayersSaveMergedTo(v, out, ioJPEG);
       }},
  };
  for (const auto& [name, save] : saves) {
    SCOPED_TRACE(name);
    // A document with every kind, rotated and decorated, never painted.
    THostedView d(kDocW + 40, kDocH + 40, kDocW, kDocH);
    for (TIELayerKind k : {ielkImage, ielkShape, ielkLine, ielkPolyline, ielkText, ielkAngle})
      AddLayer(d.view, Case{k, 30, 200, true});
    static_cast<TIETextLayer*>(d.view.Layers(5))->SetAutoSize(true);
    d.view.SetLayersCurrent(3);
    const auto before = Snapshot(d.view);
    ASSERT_TRUE(save(d.view));
    const auto after = Snapshot(d.view);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]) << "layer " << i;
  }
}

// The window draws a text layer at its zoom, the merged picture and exports
// at 100 %: the lines must break in the same places at every zoom. The
// editor's new text layer (200 x 25) nearly fills its box with the default
// text, so a zoom whose metrics differ wraps "text" out of the box.
TEST(OnePicture, TextBreaksTheSameAtEveryZoom) {
  // How far right the ink reaches, in unzoomed pixels: the last word is cut
  // off when it wraps. A square picture at the layer's proportions (the
  // thumbnails) places the box in its middle.
  auto reach = [](double z, bool square) {
    TIETextLayer t(nullptr);
    t.SetText("Double-click to edit text");
    t.SetWidth(200);
    t.SetHeight(25);
    std::unique_ptr<TIEBitmap> out;
    const int w = int(std::lround(200 * z)), h = square ? w : int(std::lround(25 * z));
    t.RenderContent(out, w, h, false, false, square, 0);
    int right = -1;
    for (int y = 0; y < h; ++y)
      for (int x = right + 1; x < w; ++x)
        if (out->GetPixelRGB(x, y).g < 160) right = x;
    return (right + 1) / z;
  };
  const double unzoomed = reach(1, false);
  ASSERT_GT(unzoomed, 100);
  for (double z : {1.21, 1.5, 2.0, 3.0}) EXPECT_NEAR(reach(z, false), unzoomed, 4) << z;
  for (double z : {0.4, 2.0}) EXPECT_NEAR(reach(z, true), unzoomed, 4) << "square " << z;
}

}  // namespace
}  // namespace zz
