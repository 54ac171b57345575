// What a record reader refuses or keeps within the record: non-finite
// doubles, lengths past the record, stored formats that are no raster codec,
// records longer or shorter than their fields; and which pictures keep their
// pixels and alpha on writing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "daz/container.h"
#include "daz/image_record.h"
#include "daz/layer_record.h"
#include "daz_test_util.h"
#include "document/ie_exception.h"
#include "imageio/file_types.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/shape_layer.h"

namespace zz {
namespace {

using daztest::Pattern;
using daztest::SamePixels;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EIEException& e) {
    return e.what();
  }
  return "";
}

// Position of the 8 bytes of v in s (the first match); fails the test when absent.
size_t FindDouble(const TIEStream& s, double v) {
  uint8_t b[8];
  std::memcpy(b, &v, 8);
  const auto& d = s.Data();
  for (size_t i = 0; i + 8 <= d.size(); ++i)
    if (std::memcmp(d.data() + i, b, 8) == 0) return i;
  ADD_FAILURE() << "value " << v << " not in the record";
  return 0;
}

void PutDouble(TIEStream& s, size_t at, double v) { std::memcpy(s.Data().data() + at, &v, 8); }
void PutInt32(TIEStream& s, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) s.Data()[at + size_t(i)] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
}

std::unique_ptr<TIEImageLayer> ImageLayer(int w, int h, bool alpha) {
  auto bmp = std::make_unique<TIEBitmap>();
  Pattern(*bmp, w, h, alpha);
  return std::make_unique<TIEImageLayer>(nullptr, std::move(bmp));
}

int32_t StoredFormatOf(const TIEStream& rec) {
  TIEStream s(rec.Data());
  TIEImageLayer scratch(nullptr, nullptr);
  size_t start = 0;
  TIELayerRecord::ReadCommon(s, scratch, start);
  s.Skip(24 + 1 + 1 + 1);
  return s.ReadInt32();
}

TEST(RecordBounds, NonFiniteDoublesAreCorrupt) {
  // A distinctive value in a field of each kind, then replaced in the bytes.
  struct Case {
    const char* field;
    std::function<std::unique_ptr<TIELayer>(double)> make;
  };
  const Case cases[] = {
      {"opacity", [](double v) { auto l = std::make_unique<TIEShapeLayer>(nullptr); l->SetOpacity(v); return l; }},
      {"rotate", [](double v) { auto l = std::make_unique<TIEShapeLayer>(nullptr); l->SetRotate(v); return l; }},
      {"shadow radius", [](double v) {
         auto l = std::make_unique<TIEShapeLayer>(nullptr);
         l->SoftShadow().Radius = v;
         return l;
       }},
      {"line point", [](double v) {
         auto l = std::make_unique<TIELineLayer>(nullptr);
         l->SetLinePointsD(TDPoint{v, 3}, TDPoint{40, 50});
         return l;
       }},
  };
  const double marker = 0.3671875;  // exact in binary, unlike any default
  for (const Case& c : cases) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
      SCOPED_TRACE(std::string(c.field) + " " + std::to_string(bad));
      auto a = c.make(marker);
      TIEStream s;
      a->SaveToStream(s, false, -2, 13600);
      PutDouble(s, FindDouble(s, marker), bad);
      auto b = c.make(0);
      s.Seek(0);
      EXPECT_EQ(ErrorOf([&] { b->LoadFromStream(s); }), kCorruptStream);
    }
  }
}

TEST(RecordBounds, AHugeStoredAngleReadsAsItsTurnRemainder) {
  TIEShapeLayer a(nullptr);
  a.SetRotate(0.3671875);
  TIEStream s;
  a.SaveToStream(s, false, -2, 13600);
  PutDouble(s, FindDouble(s, 0.3671875), 1e300);
  TIEShapeLayer b(nullptr);
  s.Seek(0);
  b.LoadFromStream(s);
  EXPECT_GE(b.Rotate(), 0);
  EXPECT_LT(b.Rotate(), 360);
  EXPECT_EQ(b.Rotate(), std::fmod(1e300, 360.0));
}

TEST(RecordBounds, ReadingContinuesAtTheStoredRecordEnd) {
  // A record with bytes beyond its fields (a newer writer's additions), then
  // a second record: the reader skips to the stored length.
  TIEShapeLayer a(nullptr), next(nullptr);
  a.SetName("first");
  next.SetName("second");
  TIEStream s;
  a.SaveToStream(s, false, -2, 13600);
  const size_t fields = s.Size();
  for (int i = 0; i < 11; ++i) s.WriteByte(0xEE);
  PutInt32(s, 0, static_cast<int32_t>(s.Size()));
  const size_t second = s.Size();
  next.SaveToStream(s, false, -2, 13600);

  TIEShapeLayer b(nullptr), c(nullptr);
  s.Seek(0);
  b.LoadFromStream(s);
  EXPECT_EQ(s.Position(), second);
  c.LoadFromStream(s);
  EXPECT_EQ(b.Name(), "first");
  EXPECT_EQ(c.Name(), "second");

  // A stored length shorter than the fields: the fields ran into what follows.
  TIEStream t(s.Data());
  PutInt32(t, 0, static_cast<int32_t>(fields - 1));
  t.Seek(0);
  TIEShapeLayer d(nullptr);
  EXPECT_EQ(ErrorOf([&] { d.LoadFromStream(t); }), kCorruptStream);
}

TEST(RecordBounds, EveryKindEndsAtItsRecordEnd) {
  for (int32_t kind = 0; kind < kLayerKindCount; ++kind) {
    SCOPED_TRACE(kind);
    auto a = DefaultLayerFactory().CreateLayer(static_cast<TIELayerKind>(kind), nullptr);
    TIEStream s;
    a->SaveToStream(s, false, -2, 13600);
    for (int i = 0; i < 5; ++i) s.WriteByte(0);
    PutInt32(s, 0, static_cast<int32_t>(s.Size()));
    auto b = DefaultLayerFactory().CreateLayer(static_cast<TIELayerKind>(kind), nullptr);
    s.Seek(0);
    b->LoadFromStream(s);
    EXPECT_EQ(s.Position(), s.Size());
  }
}

TEST(RecordBounds, PixelLengthBeyondTheRecordIsCorrupt) {
  for (int32_t fmt : {-1, -2}) {
    SCOPED_TRACE(fmt);
    auto a = ImageLayer(6, 4, false);
    TIEShapeLayer next(nullptr);
    TIEStream s;
    a->SaveToStream(s, false, fmt, 13600);
    const size_t recordEnd = size_t(a->LayerSize());
    next.SaveToStream(s, false, fmt, 13600);
    // PixelLength stands right after StoredFormat: grow it into the next record.
    TIEStream probe(s.Data());
    TIEImageLayer scratch(nullptr, nullptr);
    size_t start = 0;
    TIELayerRecord::ReadCommon(probe, scratch, start);
    probe.Skip(24 + 1 + 1 + 1 + 4);
    const size_t at = probe.Position();
    const int32_t len = probe.ReadInt32();
    PutInt32(s, at, len + 8);
    ASSERT_LT(at + 4 + size_t(len) + 8, s.Size());
    ASSERT_GT(at + 4 + size_t(len) + 8, recordEnd);
    auto b = ImageLayer(2, 2, false);
    s.Seek(0);
    EXPECT_EQ(ErrorOf([&] { b->LoadFromStream(s); }), kCorruptStream);
  }
}

TEST(RecordBounds, CodecPixelsEndWithTheRecord) {
  // A PNG layer record whose stored length cuts into the PNG file: the codec
  // sees only the record's bytes, although the rest of the file follows.
  auto a = ImageLayer(12, 9, true);
  TIEShapeLayer next(nullptr);
  TIEStream s;
  a->SaveToStream(s, false, ioPNG, 13600);
  const int32_t len = a->LayerSize();
  next.SaveToStream(s, false, ioPNG, 13600);
  PutInt32(s, 0, len - 20);
  auto b = ImageLayer(3, 3, false);
  TIEBitmap before;
  before.Assign(b->Picture());
  s.Seek(0);
  EXPECT_EQ(ErrorOf([&] { b->LoadFromStream(s); }), kCorruptStream);
  EXPECT_TRUE(SamePixels(before, b->Picture()));
}

TEST(RecordBounds, StoredFormatsThatAreNoRasterCodecAreRefused) {
  // The pixels of a layered or vector type would be records inside a record.
  TIELayerStack inner(DefaultLayerFactory());
  Pattern(*inner.IEBitmap(), 4, 4, false);
  TIEStream daz;
  LayersSaveToStream(inner, daz, -2, false, false, false, false, {}, 13600);
  for (int32_t fmt : {int32_t(ioIEV), int32_t(ioDAZ), int32_t(ioALL), 0, -3, 4242}) {
    SCOPED_TRACE(fmt);
    EXPECT_FALSE(DAZIsRasterCodecFormat(fmt));
    auto a = ImageLayer(6, 4, false);
    TIEStream s;
    a->SaveToStream(s, false, -2, 13600);
    // Same record, its pixels replaced by a DAZ stream under the type.
    TIEStream probe(s.Data());
    TIEImageLayer scratch(nullptr, nullptr);
    size_t start = 0;
    TIELayerRecord::ReadCommon(probe, scratch, start);
    probe.Skip(24 + 1 + 1 + 1);
    const size_t fmtAt = probe.Position();
    s.Data().resize(fmtAt);
    s.Seek(fmtAt);
    s.WriteInt32(fmt);
    s.WriteBytes(daz.Data().data(), daz.Size());
    PutInt32(s, 0, static_cast<int32_t>(s.Size()));
    auto b = ImageLayer(2, 2, false);
    s.Seek(0);
    EXPECT_EQ(ErrorOf([&] { b->LoadFromStream(s); }), kCorruptStream);
  }
  EXPECT_TRUE(DAZIsRasterCodecFormat(ioPNG));
  EXPECT_TRUE(DAZIsRasterCodecFormat(ioJPEG));
}

TEST(ImagePixels, JpegKeepsTransparencyByStoringPng) {
  struct Case {
    const char* name;
    bool alpha;          // a ramp in the alpha channel
    bool opaqueChannel;  // an alpha channel of 255 only
    int32_t stored;
  };
  const Case cases[] = {
      {"no alpha", false, false, ioJPEG},
      {"opaque alpha channel", false, true, ioJPEG},
      {"transparent", true, false, ioPNG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = ImageLayer(10, 6, c.alpha);
    if (c.opaqueChannel) a->Picture().AlphaChannel();
    TIEStream s;
    a->SaveToStream(s, false, ioJPEG, 13600);
    EXPECT_EQ(StoredFormatOf(s), c.stored);
    auto b = ImageLayer(2, 2, false);
    s.Seek(0);
    b->LoadFromStream(s);
    ASSERT_EQ(b->Picture().Width(), 10);
    if (c.alpha) {
      EXPECT_TRUE(SamePixels(a->Picture(), b->Picture()));  // PNG is exact, alpha included
    }
  }
}

TEST(ImagePixels, OnlyTheOnePixelPictureLeavesItsPixelsOut) {
  struct Case {
    int w, h;
    bool metaOnly;
    bool carried;
  } cases[] = {{7, 5, true, false}, {1, 1, false, false}, {1, 5, false, true}, {5, 1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto a = ImageLayer(c.w, c.h, true);
    TIEStream s;
    a->SaveToStream(s, c.metaOnly, -2, 13600);
    auto b = ImageLayer(3, 3, false);
    TIEBitmap before;
    before.Assign(b->Picture());
    s.Seek(0);
    b->LoadFromStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_TRUE(SamePixels(c.carried ? a->Picture() : before, b->Picture()));
  }
}

}  // namespace
}  // namespace zz
