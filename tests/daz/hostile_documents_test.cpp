// Documents that read but did not write back, or whose preview took minutes
// and gigabytes: small files (found by fuzzing) and the cases behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "daz/container.h"
#include "daz/image_record.h"
#include "daz/stream.h"
#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "imageio/file_types.h"
#include "imageio/io.h"
#include "imageio/stack_io_host.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/text_layer.h"
#include "view/layer_clipboard.h"

namespace zz {
namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(IEReadFileBytes(std::string(ZZ_SOURCE_DIR) + "/tests/daz/fixtures/" + name, bytes)) << name;
  return bytes;
}

struct BudgetScope {
  int64_t old = IEGlobalSettings().MaxDocumentPixels;
  explicit BudgetScope(int64_t v) { IEGlobalSettings().MaxDocumentPixels = v; }
  ~BudgetScope() { IEGlobalSettings().MaxDocumentPixels = old; }
};

// Opens the bytes as the window does, saves them as the window does, and
// opens what was saved; returns the layer count read back (0: failed).
int32_t OpenSaveOpen(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* saved = nullptr) {
  TIELayerStack doc(DefaultLayerFactory());
  TStackIOHost host(doc);
  if (!host.IO().LoadFromBuffer(bytes.data(), bytes.size(), ioDAZ)) {
    ADD_FAILURE() << "open: " << host.IO().LastError();
    return 0;
  }
  std::vector<uint8_t> out;
  if (!host.IO().SaveToBuffer(out, ioDAZ)) {
    ADD_FAILURE() << "save: " << host.IO().LastError();
    return 0;
  }
  TIELayerStack again(DefaultLayerFactory());
  TStackIOHost againHost(again);
  if (!againHost.IO().LoadFromBuffer(out.data(), out.size(), ioDAZ)) {
    ADD_FAILURE() << "reopen: " << againHost.IO().LastError();
    return 0;
  }
  if (saved) *saved = out;
  return again.LayersCount();
}

// A preview JPEG cannot hold a side above 65500 pixels: such a document
// saves without one instead of failing ("Unable to write the thumbnail").
TEST(HostileDocuments, APreviewTooWideForJpegIsLeftOutAndTheLayersSave) {
  TIELayerStack doc(DefaultLayerFactory());
  doc.IEBitmap()->Allocate(70000, 8, TColor(0x3366CC), 255);
  doc.LayersAdd(ielkShape, 100, 1, 50, 6);
  TStackIOHost host(doc);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(host.IO().SaveToBuffer(bytes, ioDAZ)) << host.IO().LastError();
  TIEStream s(bytes);
  TIEDAZHeader h;
  ASSERT_TRUE(DAZReadHeader(s, h, nullptr));
  EXPECT_FALSE(h.HasThumbnail);
  EXPECT_EQ(h.Width, 70000);
  EXPECT_EQ(OpenSaveOpen(bytes), 2);
  // The document found by fuzzing: a line drawn far wider than JPEG allows.
  EXPECT_GT(OpenSaveOpen(Fixture("wide_preview.daz")), 0);
}

// Without a stored preview the file list flattens the document; above the
// pixel budget that is refused with the sizes before any work.
TEST(HostileDocuments, APreviewFlattenedFromTheLayersKeepsToThePixelBudget) {
  BudgetScope budget(int64_t(1) << 22);
  struct Case {
    const char* file;
    const char* reason;  // empty: a picture comes back
  } cases[] = {
      {"huge_angle_no_preview.daz", "above the limit of 4.19 megapixels"},
      {"slow_flatten_no_preview.daz", "above the limit of 4.19 megapixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = Fixture(c.file);
    TIEBitmap picture;
    picture.Allocate(3, 2, TColor(0x123456), 255);
    TZuzirIzIO io;
    io.AttachedBitmap(&picture);
    io.Params().DAZ_GetThumbnail = true;
    const bool ok = io.LoadFromBuffer(bytes.data(), bytes.size(), ioDAZ);
    if (*c.reason == 0) {
      EXPECT_TRUE(ok) << io.LastError();
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(io.LastError().find(c.reason), std::string::npos) << io.LastError();
    EXPECT_EQ(io.LastErrorKind(), ioeNoMemory);
    EXPECT_EQ(picture.Width(), 3);  // the picture it had is kept
  }
}

// A stored bend reads as the property would take it: outside +-10 straight,
// a tiny one +-0.025. Such bends drew arcs billions of
// pixels wide, whose box no record can hold, so copies failed to paste.
TEST(HostileDocuments, StoredLineBendsReadAsThePropertyTakesThem) {
  struct Case {
    double stored, read;
  } cases[] = {{0.5, 0.5},        {-10, -10},         {2.923e48, 0},  {-1.9e289, 0},
               {10.5, 0},         {2.05e-289, 0.025}, {-1e-9, -0.025}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TIELineLayer line(nullptr);
    line.SetLinePointsD({10, 10}, {90, 40});
    const double marker = 0.123456789;  // written as the bend, then replaced
    line.SetCurve(marker);
    std::vector<uint8_t> patched = EncodeLayers({&line});
    uint8_t pattern[8];
    std::memcpy(pattern, &marker, 8);
    const auto at = std::search(patched.begin(), patched.end(), pattern, pattern + 8);
    ASSERT_NE(at, patched.end());
    std::memcpy(&*at, &c.stored, 8);
    std::vector<std::unique_ptr<TIELayer>> layers;
    ASSERT_NO_THROW(layers = DecodeLayers(patched, DefaultLayerFactory()));
    ASSERT_EQ(layers.size(), 1u);
    const auto* read = dynamic_cast<const TIELineLayer*>(layers[0].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Curve(), c.read);
  }
  for (const char* file : {"tiny_curve.zzlayers", "huge_curve.zzlayers"}) {
    SCOPED_TRACE(file);
    std::vector<std::unique_ptr<TIELayer>> layers;
    ASSERT_NO_THROW(layers = DecodeLayers(Fixture(file), DefaultLayerFactory()));
    std::vector<const TIELayer*> view;
    for (const auto& l : layers) view.push_back(l.get());
    EXPECT_EQ(DecodeLayers(EncodeLayers(view), DefaultLayerFactory()).size(), layers.size());
  }
}

// A line whose arc lies beyond +-2^30 (the range a record's box reads back
// in) still saves, and the file opens again with the same points.
TEST(HostileDocuments, ALineBoxBeyondTheRecordRangeSavesAndReopens) {
  TIELayerStack doc(DefaultLayerFactory());
  doc.IEBitmap()->Allocate(64, 64, TColor(0xFFFFFF), 255);
  const int32_t i = doc.LayersAdd(ielkLine);
  auto* line = static_cast<TIELineLayer*>(doc.Layers(i));
  line->SetLinePointsD({-1000000000, 5}, {1000000000, 5});
  line->SetCurve(10);
  line->SetLabelText("far");
  std::vector<uint8_t> saved;
  {
    BudgetScope budget(1);  // no preview: only the records matter here
    TIEStream s;
    LayersSaveToStream(doc, s, -2, false, false, false, false, {}, 13600);
    saved = s.Data();
  }
  TIELayerStack back(DefaultLayerFactory());
  TIEStream in(saved);
  ASSERT_TRUE(LayersLoadFromStream(back, in, false, {}));
  ASSERT_EQ(back.LayersCount(), 2);
  auto* read = dynamic_cast<TIELineLayer*>(back.Layers(1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetPoints(0).X, -1000000000);
  EXPECT_EQ(read->GetPoints(1).X, 1000000000);
  EXPECT_EQ(read->Curve(), 10);
}

// Text offsets far beyond the box (found by fuzzing: the shifted box
// overflowed int, which the sanitizer build stops at) draw, save and come
// back as stored.
TEST(HostileDocuments, TextShiftedFarOutsideItsBoxDrawsAndKeepsItsOffsets) {
  for (const double offset : {1e12, -1e12, 1e300, -1e300}) {
    SCOPED_TRACE(offset);
    TIELayerStack doc(DefaultLayerFactory());
    doc.IEBitmap()->Allocate(40, 30, TColor(0xFFFFFF), 255);
    auto* text = static_cast<TIETextLayer*>(doc.Layers(doc.LayersAdd(ielkText, 2, 2, 30, 20)));
    text->SetText("far");
    text->SetTextOffsetX(offset);
    text->SetTextOffsetY(-offset);
    TIEBitmap merged;
    ASSERT_TRUE(doc.LayersSaveMergedTo(merged));
    EXPECT_EQ(merged.Width(), 40);
    TIEStream s;
    LayersSaveToStream(doc, s, -2, false, false, false, true, {}, 13600);
    TIELayerStack back(DefaultLayerFactory());
    s.Seek(0);
    ASSERT_TRUE(LayersLoadFromStream(back, s, false, {}));
    const auto* read = dynamic_cast<const TIETextLayer*>(back.Layers(1));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->TextOffsetX(), offset);
    EXPECT_EQ(read->TextOffsetY(), -offset);
  }
}

// Every pixel form a document may be saved with reads back (found by
// fuzzing: headerless raw bitmaps were written that no reader could size).
TEST(HostileDocuments, EveryStorablePixelFormReadsBack) {
  for (int32_t form = -2; form <= 40; ++form) {
    if (!DAZCanStorePixelsAs(form)) continue;
    SCOPED_TRACE(form);
    TIELayerStack doc(DefaultLayerFactory());
    doc.IEBitmap()->Allocate(24, 16, TColor(0x3366CC), 255);
    const int32_t i = doc.LayersAdd(ielkImage, 3, 4, 12, 10);
    doc.Layers(i)->GetBitmap()->Allocate(12, 10, TColor(0x00AA55), 255);
    TIEStream s;
    EXPECT_NO_THROW(LayersSaveToStream(doc, s, form, false, false, false, false, {}, 13600));
    TIELayerStack back(DefaultLayerFactory());
    s.Seek(0);
    EXPECT_NO_THROW(LayersLoadFromStream(back, s, false, {}));
    if (back.LayersCount() != 2) {
      ADD_FAILURE() << "did not read back";
      continue;
    }
    EXPECT_EQ(back.Layers(1)->GetBitmap()->Width(), 12);
    EXPECT_EQ(back.Layers(1)->GetBitmap()->Height(), 10);
  }
  // A form that cannot be read back is refused when saving, with its number.
  TIELayerStack doc(DefaultLayerFactory());
  doc.IEBitmap()->Allocate(24, 16, TColor(0x3366CC), 255);
  TIEStream s;
  try {
    LayersSaveToStream(doc, s, ioBMPRAW, false, false, false, false, {}, 13600);
    ADD_FAILURE() << "saved raw bitmaps without their size";
  } catch (const EIEException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to save layer pixels as type 21");
  }
}

}  // namespace
}  // namespace zz
