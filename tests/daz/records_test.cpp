// Layer records: round trips of every kind, pixel forms, version gates.
#include <gtest/gtest.h>

#include "document/blend.h"

#include <cmath>
#include <string>

#include "daz/image_record.h"
#include "daz/layer_record.h"
#include "daz/raw_image.h"
#include "daz_test_util.h"
#include "document/ie_exception.h"
#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/shape_layer.h"

namespace zz {
namespace {

using daztest::ExpectCommonEqual;
using daztest::Pattern;
using daztest::SamePixels;
using daztest::SetCommonFields;

// Runs f and hands back the text of the EIEException it throws. An empty string means nothing was
// thrown, so comparing the result with an expected message also fails when no error came.
// Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EIEException& e) {
    return e.what();
  }
  return "";
}

// What an image record says about its pixels.
struct PixelInfo {
  bool HasPixels = false;
  // Written even when HasPixels is false, so a format here does not prove that pixels follow.
  int32_t Format = 0;
  int32_t Length = -1;     // PixelLength for -1 and -2
  size_t DataStart = 0;    // first byte after PixelLength (or of the codec file)
  int32_t RecordLength = 0;
};

// Parses the image record that starts at offset at. It reads through a second stream, so the
// caller's position in src stays where it was. The scratch layer only takes up the common fields,
// which have to be read to find out where the image fields begin.
PixelInfo ReadPixelInfo(const TIEStream& src, size_t at) {
  TIEStream s(src.Data());
  s.Seek(at);
  TIEImageLayer scratch(nullptr, nullptr);
  size_t start = 0;
  TIELayerRecord::ReadCommon(s, scratch, start);
  PixelInfo p;
  p.RecordLength = scratch.LayerSize();
  // Steps over the 26 bytes between the common fields and the pixel flag. This mirrors the record
  // layout: if a field is added there, the skip must grow too, or the flag and format are taken
  // from the wrong bytes.
  s.Skip(24 + 1 + 1);
  p.HasPixels = s.ReadBool();
  p.Format = s.ReadInt32();
  // Only the forms -1 and -2 store a length. Codec pixels start right after the format, and a
  // record without pixels ends there, so reading a length in those cases would run into other
  // data.
  if (p.HasPixels && (p.Format == -1 || p.Format == -2)) p.Length = s.ReadInt32();
  p.DataStart = s.Position();
  return p;
}

// The layer takes ownership of the bitmap through the moved pointer, so later changes go through
// Picture().
std::unique_ptr<TIEImageLayer> ImageLayer(int w, int h, bool alpha) {
  auto bmp = std::make_unique<TIEBitmap>();
  Pattern(*bmp, w, h, alpha);
  return std::make_unique<TIEImageLayer>(nullptr, std::move(bmp));
}

TEST(ImageRecord, EveryFieldRoundTripsInEveryLosslessForm) {
  // 9999 and 9998 are requests that get stored as -1 and -2, so the five values come down to three
  // stored forms: -1, -2 and 8, which is PNG. JPEG has its own test because its pixels do not come
  // back exactly.
  for (int32_t fmt : {-1, -2, 8, 9998, 9999}) {
    SCOPED_TRACE(fmt);
    auto a = ImageLayer(7, 5, true);
    SetCommonFields(*a, 3);
    a->Magnify = TIELayerMagnification{true, 3.5, iemEllipse, iemBackgroundLayer};
    a->SetResampleFilter(rfLanczos3);
    a->SetUseResampleFilter(true);
    a->SetRotate(33.25);
    TIEStream s;
    a->SaveToStream(s, false, fmt, 13600);
    // Saving also sets LayerSize on the layer that was written, and it counts the whole record,
    // which here is the whole stream.
    EXPECT_EQ(a->LayerSize(), static_cast<int32_t>(s.Size()));

    // Starts without a bitmap, so the picture compared below can only have come from the record.
    TIEImageLayer b(nullptr, nullptr);
    s.Seek(0);
    b.LoadFromStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    ExpectCommonEqual(*a, b);
    // Literal values rather than a comparison with a, so a mistake that altered both layers alike
    // would still show.
    EXPECT_EQ(b.WidthD(), 123);
    EXPECT_EQ(b.HeightD(), 83);
    EXPECT_EQ(b.PosXD(), 18);
    EXPECT_EQ(b.PosYD(), -10);
    EXPECT_EQ(b.Magnify, a->Magnify);
    EXPECT_EQ(b.ResampleFilter(), rfLanczos3);
    EXPECT_TRUE(b.UseResampleFilter());
    EXPECT_TRUE(SamePixels(a->Picture(), b.Picture()));
    // Loading goes through many fields, yet it must not leave the layer marked as changed.
    EXPECT_FALSE(b.Modified());
    EXPECT_EQ(b.LayerSize(), a->LayerSize());
  }
}

TEST(ImageRecord, JpegPixelsComeBackClose) {
  auto a = ImageLayer(16, 16, false);
  // Gentle ramps suit JPEG and stay within a byte: red runs from 0 to 120, green from 200 down to
  // 140, blue from 60 to 90.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      a->Picture().SetPixelRGB(x, y, TRGB{uint8_t(x * 8), uint8_t(200 - y * 4), uint8_t(60 + x + y)});
  TIEStream s;
  a->SaveToStream(s, false, 3, 13600);
  EXPECT_EQ(ReadPixelInfo(s, 0).Format, 3);
  TIEImageLayer b(nullptr, nullptr);
  s.Seek(0);
  b.LoadFromStream(s);
  ASSERT_EQ(b.Picture().Width(), 16);
  ASSERT_EQ(b.Picture().Height(), 16);
  // The largest difference in a single channel over all 256 pixels. The limit of 60 is loose
  // because JPEG is lossy; it catches swapped channels or a wrong picture, not small coding
  // errors.
  int worst = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const TRGB p = a->Picture().GetPixelRGB(x, y), q = b.Picture().GetPixelRGB(x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  EXPECT_LT(worst, 60);
}

TEST(ImageRecord, MetaOnlyAndOnePixelImagesCarryNoPixels) {
  // Two separate reasons to leave pixels out: the caller asks for metadata only, or the picture is
  // a single pixel even though pixels were asked for.
  struct Case {
    int w, h;
    bool metaOnly;
  } cases[] = {{7, 5, true}, {1, 1, false}};
  for (const Case& c : cases) {
    auto a = ImageLayer(c.w, c.h, false);
    TIEStream s;
    a->SaveToStream(s, c.metaOnly, -2, 13600);
    const PixelInfo info = ReadPixelInfo(s, 0);
    EXPECT_FALSE(info.HasPixels);
    EXPECT_EQ(info.Format, -2);
    // No length field follows the format when there are no pixels, so the record ends right there.
    EXPECT_EQ(info.DataStart, s.Size());

    // The target has a picture of its own, with different size and alpha, to show that a record
    // without pixels leaves the existing picture alone instead of clearing it.
    auto b = ImageLayer(3, 3, true);
    TIEBitmap before;
    before.Assign(b->Picture());
    s.Seek(0);
    b->LoadFromStream(s);
    EXPECT_TRUE(SamePixels(before, b->Picture()));
  }
}

TEST(ImageRecord, ContentChoiceStoresJpegForOpaqueAndPngForTransparent) {
  auto opaque = ImageLayer(8, 8, false);
  // The choice must depend on the alpha values, not on whether a channel exists: this picture has
  // one and still has to be stored as JPEG.
  opaque->Picture().AlphaChannel();  // present but all 255
  auto clear = ImageLayer(8, 8, true);
  TIEStream s1, s2;
  opaque->SaveToStream(s1, false, 10008, 13600);
  clear->SaveToStream(s2, false, 10008, 13600);
  EXPECT_EQ(ReadPixelInfo(s1, 0).Format, 3);
  EXPECT_EQ(ReadPixelInfo(s2, 0).Format, 8);
  // Besides the two special requests, 1 and 10001 also end up as -1, while an ordinary codec
  // number such as 5 is kept. The picture has transparency in all five calls.
  EXPECT_EQ(DAZStoredFormat(9999, clear->Picture()), -1);
  EXPECT_EQ(DAZStoredFormat(9998, clear->Picture()), -2);
  EXPECT_EQ(DAZStoredFormat(1, clear->Picture()), -1);
  EXPECT_EQ(DAZStoredFormat(10001, clear->Picture()), -1);
  EXPECT_EQ(DAZStoredFormat(5, clear->Picture()), 5);

  TIEImageLayer back(nullptr, nullptr);
  s2.Seek(0);
  back.LoadFromStream(s2);
  EXPECT_TRUE(SamePixels(clear->Picture(), back.Picture()));
}

TEST(ImageRecord, DeflatedLengthCountsTheCompressedBytesAndTheNextRecordFollows) {
  auto a = ImageLayer(40, 30, true);
  TIEShapeLayer next(nullptr);
  next.SetName("after");
  TIEStream s;
  a->SaveToStream(s, false, -1, 13600);
  // After a save the stream stands at the end of the record, which is where the next one begins.
  const size_t second = s.Position();
  next.SaveToStream(s, false, -1, 13600);
  const PixelInfo info = ReadPixelInfo(s, 0);
  ASSERT_TRUE(info.HasPixels);
  // The length must count compressed bytes. The uncompressed size of a 40 by 30 picture would
  // point somewhere other than the start of the second record.
  EXPECT_EQ(info.DataStart + size_t(info.Length), second);
  EXPECT_EQ(size_t(info.RecordLength), second);
  // The deflated bytes are a zlib stream (deflate, 32 K window).
  EXPECT_EQ(s.Data()[info.DataStart], 0x78);

  TIEImageLayer b(nullptr, nullptr);
  TIEShapeLayer c(nullptr);
  s.Seek(0);
  b.LoadFromStream(s);
  EXPECT_EQ(s.Position(), second);
  c.LoadFromStream(s);
  EXPECT_EQ(c.Name(), "after");
}

TEST(ShapeRecord, RoundTrip) {
  TIEShapeLayer a(nullptr);
  SetCommonFields(a, 5);
  a.SetShape(iesExplosion);
  a.SetShapeModifier(-12);
  a.SetAutoCurving(3);
  // Comes back as 5, since 725 - 2 * 360 = 5.
  a.SetRotate(725);
  TIEStream s;
  // A last argument of 0 does not store version 0: the Peek test makes the same call and finds
  // 13600 in the record.
  a.SaveToStream(s, false, 0, 0);
  TIEShapeLayer b(nullptr);
  s.Seek(0);
  b.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  ExpectCommonEqual(a, b);
  EXPECT_EQ(b.Width(), a.Width());
  EXPECT_EQ(b.PosX(), a.PosX());
  // Checked as a number, because the number is what files hold; renumbering the shapes would
  // change the meaning of stored records.
  EXPECT_EQ(b.Shape(), 37);
  EXPECT_EQ(b.ShapeModifier(), -12);
  EXPECT_EQ(b.AutoCurving(), 3);
  EXPECT_EQ(b.Rotate(), 5);
}

TEST(AngleRecord, ReadKeptAndWrittenBack) {
  TIEAngleLayer a(nullptr);
  SetCommonFields(a, 1);
  a.SetAnglePoints(TDPoint{10, 20}, TDPoint{30, 40}, TDPoint{-5, 60});
  a.Font()->Name = "Liberation Serif";
  a.Font()->Size = 20;
  a.Font()->Color = 0x00AA00;
  a.Font()->Style = fsBold | fsStrikeOut;
  // The escaped bytes are the UTF-8 degree sign, so the label also tests text beyond ASCII.
  a.SetLabelText("45\xC2\xB0");
  a.SetLabelDecimalPlaces(2);
  a.SetAngleMode(1);
  a.SetRealPosX(1.5);
  a.SetRealPosY(2.5);
  a.SetRealWidth(30.25);
  a.SetRealHeight(40.75);
  a.SetWasRotate(12.5);
  a.SetOffset(Rect(-1, -2, 3, 4));
  a.SetSweepAngle(270);
  TIEStream s;
  a.SaveToStream(s, false, 0, 0);
  TIEAngleLayer b(nullptr);
  s.Seek(0);
  b.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  ExpectCommonEqual(a, b);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.AnglePoint(i), a.AnglePoint(i));
  EXPECT_EQ(*b.Font(), *a.Font());
  EXPECT_EQ(b.LabelText(), a.LabelText());
  EXPECT_EQ(b.LabelDecimalPlaces(), 2);
  EXPECT_EQ(b.AngleMode(), 1);
  EXPECT_EQ(b.RealPosX(), 1.5);
  EXPECT_EQ(b.RealPosY(), 2.5);
  EXPECT_EQ(b.RealWidth(), 30.25);
  EXPECT_EQ(b.RealHeight(), 40.75);
  EXPECT_EQ(b.WasRotate(), 12.5);
  EXPECT_EQ(b.Offset(), Rect(-1, -2, 3, 4));
  EXPECT_EQ(b.SweepAngle(), 270);
  EXPECT_TRUE(b.GeometryPending());

  // Written back unchanged.
  TIEStream again;
  // Comparing bytes also catches fields that the getters above do not cover.
  b.SaveToStream(again, false, 0, 0);
  EXPECT_EQ(again.Data(), s.Data());
}

// ------------------------------------------------------------ older versions

// A shape record written the way a writer of version V laid it out.
TIEStream ShapeRecordAt(int32_t V, uint8_t gradient = 2, uint8_t op = 0) {
  TIEStream s;
  // Callers load the returned stream without a Seek, so it has to come back positioned at its
  // start.
  daztest::WriteCommonAt(s, V, ielkShape, gradient, op);
  s.WriteByte(4);
  s.WriteInt32(7);
  // The one gated field in the shape's own part; the other gates lie in the common fields. Writing
  // it for an older version would leave four bytes unread.
  if (V >= 13100) s.WriteInt32(2);
  daztest::FinishRecord(s);
  return s;
}

TEST(RecordVersions, EveryGatedLayoutReadsToItsEnd) {
  // The list puts versions on both sides of the gates: Tag, for example, is absent at 7000 and
  // present at 7001. A new gate needs its own pair here.
  for (int32_t V : {6400, 7000, 7001, 8003, 9000, 9010, 9500, 10000, 10100, 10101, 10310, 11310,
                    11450, 13100, 13600}) {
    SCOPED_TRACE(V);
    TIEStream s = ShapeRecordAt(V);
    TIEShapeLayer l(nullptr);
    l.LoadFromStream(s);
    // Reaching the exact end shows that each gated field was consumed when present and not looked
    // for when absent.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(l.Name(), "old");
    EXPECT_EQ(l.PosX(), 3);
    EXPECT_EQ(l.Width(), 50);
    EXPECT_EQ(l.Shape(), 4);
    EXPECT_EQ(l.ShapeModifier(), 7);
    EXPECT_EQ(l.Tag(), V >= 7001 ? 77 : 0);
    EXPECT_EQ(l.Hint(), V >= 10100 ? "hint" : "");
    EXPECT_EQ(l.SoftShadow().OffsetY, -6);
    EXPECT_EQ(l.InnerGlow().Enabled, V >= 9010);
    EXPECT_EQ(l.ScaleLocking(), V >= 11310 ? 1 : 0);
    EXPECT_EQ(l.AutoCurving(), V >= 13100 ? 2 : 0);
  }
}

TEST(RecordVersions, GradientBytesBefore10000AreShifted) {
  // The same byte means different things on each side of the change: 8 is gpgNone at 9500 but
  // gpgDiagCenter2 at 13600, and 0 is gpgHorizontal at 9500 but gpgNone at 13600. A byte beyond
  // the known gradients, such as 200, reads as gpgNone.
  struct Case {
    int32_t V;
    uint8_t stored;
    TIEGDIPlusGradient read;
  } cases[] = {{9500, 8, gpgNone},         {9500, 0, gpgHorizontal}, {9500, 15, gpgBottomRight},
               {13600, 8, gpgDiagCenter2}, {13600, 0, gpgNone},      {9500, 200, gpgNone}};
  for (const Case& c : cases) {
    TIEStream s = ShapeRecordAt(c.V, c.stored);
    TIEShapeLayer l(nullptr);
    l.LoadFromStream(s);
    EXPECT_EQ(l.FillGradient(), c.read) << c.V << " " << int(c.stored);
  }
}

TEST(RecordVersions, OperationBeyondTheBlendModesReadsNormal) {
  // 128 is the lowest value that is replaced by ielNormal; the loop below takes 127, the highest
  // that is kept.
  for (uint8_t op : {uint8_t(200), uint8_t(128)}) {
    TIEStream s = ShapeRecordAt(13600, 2, op);
    TIEShapeLayer l(nullptr);
    l.LoadFromStream(s);
    EXPECT_EQ(l.Operation(), ielNormal);
  }
  // A value below 128 that names no mode is kept, written back as it was, and
  // blends as normal.
  for (uint8_t op : {uint8_t(45), uint8_t(127)}) {
    TIEStream s = ShapeRecordAt(13600, 2, op);
    TIEShapeLayer l(nullptr);
    l.LoadFromStream(s);
    EXPECT_EQ(static_cast<int>(l.Operation()), op);
    TIEStream out;
    l.SaveToStream(out, false, -2, 13600);
    EXPECT_EQ(out.Data()[85], op);
    // Normal blending returns the first colour here, so an unnamed mode must do the same. The
    // parentheses around the expected colour keep the macro from splitting it at its commas.
    EXPECT_EQ(BlendPixel(l.Operation(), TRGB{1, 2, 3}, TRGB{200, 100, 50}), (TRGB{1, 2, 3}));
  }
  TIEStream s = ShapeRecordAt(13600, 2, ielScreen);
  EXPECT_EQ(s.Data()[85], ielScreen);  // the operation byte's offset
  TIEShapeLayer l(nullptr);
  l.LoadFromStream(s);
  EXPECT_EQ(l.Operation(), ielScreen);
}

TEST(RecordVersions, VersionTestsRaiseTheFixedMessages) {
  const std::string unsupported = "Unsupported DAZ file version. Update software to newer version";
  // Versions just above 13600 and up to 99999 count as newer files, while 6399, 100000 and
  // negative numbers count as damage. The cases sit on the edges of these ranges.
  struct Case {
    int32_t V;
    std::string message;
  } cases[] = {{13601, unsupported}, {99999, unsupported}, {6399, "File stream is corrupt"},
               {100000, "File stream is corrupt"}, {-5, "File stream is corrupt"}};
  for (const Case& c : cases) {
    TIEStream s = ShapeRecordAt(13600);
    // The version is the second 32-bit field, after the record length, hence offset 4.
    s.PatchInt32(4, c.V);
    TIEShapeLayer l(nullptr);
    EXPECT_EQ(ErrorOf([&] { l.LoadFromStream(s); }), c.message) << c.V;
    // A load that throws must still end the layer's updating state.
    EXPECT_FALSE(l.Updating());
  }
}

TEST(RecordVersions, AngleRecordsBefore8005AreRejected) {
  TIEAngleLayer a(nullptr);
  TIEStream s;
  a.SaveToStream(s, false, 0, 0);
  TIEStream old(s.Data());
  // Only the version number changes, so the rejection comes from the number and not from the
  // layout. Shape records are read from 6400 on; angle records have this higher limit of their
  // own.
  old.PatchInt32(4, 8004);
  TIEAngleLayer b(nullptr);
  EXPECT_EQ(ErrorOf([&] { b.LoadFromStream(old); }), "Unexpected version");

}

TEST(Peek, ReadsTheFramingAndRewinds) {
  TIEShapeLayer a(nullptr);
  TIEStream s;
  // Two bytes in front place the record at offset 2, so a Peek that rewound to the start of the
  // stream would be noticed.
  s.WriteBytes("xx", 2);
  a.SaveToStream(s, false, 0, 0);
  s.Seek(2);
  const TIELayerRecordPeek p = TIELayerRecord::Peek(s, true);
  EXPECT_EQ(s.Position(), 2u);
  EXPECT_EQ(p.RecordLength, static_cast<int32_t>(s.Size() - 2));
  EXPECT_EQ(p.Version, 13600);
  EXPECT_EQ(p.Kind, ielkShape);
  EXPECT_EQ(p.Guid, a.Guid());
  TIELayerRecord::Peek(s, false);
  // Without the rewind the stream stays behind the framing: 28 bytes counted from the record's
  // start at 2.
  EXPECT_EQ(s.Position(), 30u);
}

TEST(FontRecord, HeightsOfEitherSignAndTheMostNegativeOneRead) {
  // INT32_MIN has no positive counterpart in 32 bits, so plain negation would overflow. For it the
  // test asks only that reading goes on and finds the style byte after it; no point size is
  // expected.
  for (int32_t h : {-19, 19, INT32_MIN}) {
    TIEStream s;
    s.WriteWideString("Arial");
    s.WriteByte(1);
    s.WriteInt32(0);
    s.WriteInt32(h);
    s.WriteByte(0xFF);
    s.Seek(0);
    TIEFont f;
    TIELayerRecord::ReadFont(s, f);
    // Of the stored 0xFF only the low four bits are kept as styles.
    EXPECT_EQ(f.Style, 0x0F);
    if (h != INT32_MIN) {
      EXPECT_EQ(f.Size, 14);
    }
  }
}

// A height read from a file is written back as it was, sign included, while
// the point size follows from it; changing the size drops the stored height.
TEST(FontRecord, StoredHeightsComeBackExactly) {
  // The sizes fit 96 pixels to 72 points with halves rounded to the even number: 26 * 72 / 96 =
  // 19.5 gives 20, and 30 gives 22.5 and then 22. Going back from 20 or 22 would not reliably
  // restore the height, so the stored one is kept.
  struct Case {
    int32_t stored;
    int32_t size, pixels;
  } cases[] = {{-26, 20, 26}, {-30, 22, 30}, {16, 12, 16}, {-19, 14, 19}, {19, 14, 19}, {-1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TIEFont f;
    f.SetToolkitHeight(c.stored);
    TIEStream s;
    TIELayerRecord::WriteFont(s, f);
    s.Seek(0);
    TIEFont g;
    TIELayerRecord::ReadFont(s, g);
    EXPECT_EQ(g.ToolkitHeight(), c.stored);
    EXPECT_EQ(g.Size, c.size);
    EXPECT_EQ(g.Height(), c.pixels);
    EXPECT_EQ(g, f);
    TIEStream again;
    TIELayerRecord::WriteFont(again, g);
    EXPECT_EQ(again.Data(), s.Data());
    g.Size = 40;
    // The stored height no longer applies, so it is worked out from the size: 40 * 96 / 72 = 53.3,
    // rounded to 53 and made negative.
    EXPECT_EQ(g.ToolkitHeight(), -53);
  }
}

TEST(ShadowRecord, OffsetsKeepEveryBitAndUnusableOnesReadAsNone) {
  // A magnitude of 1e6 is still kept and 2e6 is not; unusable offsets become 0 instead of being
  // cut to the limit.
  struct Case {
    double stored, read;
  } cases[] = {{2.5, 2.5}, {-1.5, -1.5}, {0.75, 0.75}, {0.1, 0.1}, {-1e6, -1e6},
               {1e300, 0}, {-2e6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TIEVSoftShadow sh;
    sh.Enabled = true;
    sh.OffsetX = c.stored;
    // The opposite sign in the other offset tests each magnitude both ways in one pass.
    sh.OffsetY = -c.stored;
    TIEStream s;
    TIELayerRecord::WriteShadow(s, sh);
    s.Seek(0);
    TIEVSoftShadow back;
    TIELayerRecord::ReadShadow(s, back, 13600);
    // Compares bits, so 0.1 must return unrounded and a refused offset must be positive zero,
    // which == could not tell from negative zero.
    EXPECT_EQ(std::memcmp(&back.OffsetX, &c.read, sizeof(double)), 0) << back.OffsetX;
    EXPECT_EQ(back.OffsetY, c.read == 0 ? 0.0 : -c.read);
    EXPECT_EQ(s.Position(), s.Size());
  }
}

}  // namespace
}  // namespace zz
