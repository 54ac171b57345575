// Records of the line, polyline and text layers, with their older layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "daz/layer_record.h"
#include "daz_test_util.h"
#include "document/ie_exception.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/text_layer.h"

namespace zz {
namespace {

using daztest::ExpectCommonEqual;
using daztest::FinishRecord;
using daztest::SetCommonFields;
using daztest::WriteCommonAt;

// Checks that line, polyline and text layers keep their fields when saved as version 13600 and
// loaded into a fresh layer, and that records built by hand in older layouts still load. The
// hand-built ones start with WriteCommonAt, add the fields of their kind and close with
// FinishRecord. Tests that load a whole record also expect the stream to stand at its end, which
// exposes a field read with the wrong width even if its value is not compared. Saving and loading
// share one stream position, so a rewind is needed between them.
template <typename L>
void RoundTrip(L& a, L& b) {
  TIEStream s;
  a.SaveToStream(s, false, -1, 13600);
  s.Seek(0);
  b.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
}

TEST(LineRecord, RoundTrip) {
  TIELineLayer a(nullptr);
  SetCommonFields(a, 2);
  a.SetLinePointsD(TDPoint{10.5, 20.25}, TDPoint{90.75, 60.5});
  a.SetLineColor(0x112233);
  a.SetLineWidth(3);
  a.SetLineStyle(iegpDashDot);
  a.SetShapeFillColor(0x445566);
  // A changed copy of the layer's own font: attributes not touched here keep their defaults and
  // are still compared through the whole font below.
  TIEFont f = a.LabelFont();
  f.Name = "Liberation Mono";
  // At 96 pixels per inch, 26 pixels are 19.5 points, so a record keeping only whole points would
  // return another height.
  f.SetToolkitHeight(-26);  // between two point sizes
  f.Style = fsItalic;
  a.SetLabelFont(f);
  a.SetLabelText("label \xE2\x9C\x93");
  a.SetLabelAlignment(iejRight);
  a.SetLabelPosition(ielpAbove);
  a.SetLabelShape(5);
  a.SetReadOnly(true);
  a.SetShapeSize(14);
  a.SetStartShape(ieesCircle);
  a.SetEndShape(ieesArrow2);
  a.SetCurve(0.5);
  a.SetLabelHorzMargin(0.2);
  a.SetLabelVertMargin(0.3);
  a.SetTextOverflow(ieoShrink);
  TIELineLayer b(nullptr);
  RoundTrip(a, b);
  ExpectCommonEqual(a, b);
  // ExpectCommonEqual leaves the geometry out, so the end points are compared here.
  EXPECT_EQ(b.LinePointD(0), a.LinePointD(0));
  EXPECT_EQ(b.LinePointD(1), a.LinePointD(1));
  EXPECT_EQ(b.LineColor(), 0x112233u);
  EXPECT_EQ(b.LineWidth(), 3);
  EXPECT_EQ(b.LineStyle(), iegpDashDot);
  EXPECT_EQ(b.ShapeFillColor(), 0x445566u);
  EXPECT_EQ(b.LabelFont(), a.LabelFont());
  EXPECT_EQ(b.LabelFont().ToolkitHeight(), -26);
  EXPECT_EQ(b.LabelText(), a.LabelText());
  EXPECT_EQ(b.LabelAlignment(), iejRight);
  EXPECT_EQ(b.LabelPosition(), ielpAbove);
  EXPECT_EQ(b.LabelShape(), 5);
  EXPECT_TRUE(b.ReadOnly());
  EXPECT_EQ(b.ShapeSize(), 14);
  EXPECT_EQ(b.StartShape(), ieesCircle);
  EXPECT_EQ(b.EndShape(), ieesArrow2);
  EXPECT_EQ(b.Curve(), 0.5);
  // 0.2 has no exact binary form; plain equality holds only if the margin is stored as a full
  // double.
  EXPECT_EQ(b.LabelHorzMargin(), 0.2);
  EXPECT_EQ(b.LabelVertMargin(), 0.3);
  EXPECT_EQ(b.TextOverflow(), ieoShrink);
  // The test sets neither of these directly, so the expected values come from the saved layer
  // instead of literals.
  EXPECT_EQ(b.Offset(), a.Offset());
  EXPECT_EQ(b.LabelBorderColor(), a.LabelBorderColor());
}

// A line record of version V < 9000: no points, the ruler pair, skipped bytes.
TIEStream OldLineRecord(int32_t V, uint8_t ruler) {
  TIEStream s;
  WriteCommonAt(s, V, ielkLine);
  s.WriteInt32(0x0000FF);
  s.WriteInt32(2);
  s.WriteInt32(0xFFFFFF);
  s.WriteWideString("Arial");
  s.WriteByte(1);
  s.WriteInt32(0);
  s.WriteInt32(-16);
  s.WriteByte(0);
  s.WriteWideString("lbl");
  s.WriteByte(iejLeft);
  s.WriteByte(ielpAtStart);
  s.WriteByte(4);
  s.WriteBool(false);
  s.WriteInt32(9);
  s.WriteByte(ieesArrow);
  s.WriteByte(ieesNone);
  // The two version tests overlap at 7001. Version 6400 has two doubles and no byte, 7001 two
  // doubles and the byte, 7004 one double and the byte.
  if (V <= 7001) s.WriteDouble(0);
  s.WriteDouble(0);
  if (V >= 7001) s.WriteByte(0);
  // Versions 7002 and 7003 have the byte above but not yet this pair.
  if (V >= 7004) {
    s.WriteByte(ruler);
    s.WriteByte(ieuInches);
  }
  if (V >= 8000) {
    s.WriteDouble(0.1);
    s.WriteDouble(0.2);
    s.WriteByte(ieoHide);
  }
  FinishRecord(s);
  return s;
}

TEST(LineRecord, OldRecordsDeriveTheirPointsFromTheBox) {
  // 6400 lies below every version test in OldLineRecord, 7001, 7004 and 8000 each sit on one, and
  // 8999 is the last version without stored points.
  for (int32_t V : {6400, 7001, 7004, 8000, 8999}) {
    SCOPED_TRACE(V);
    TIEStream s = OldLineRecord(V, 1);
    TIELineLayer l(nullptr);
    l.LoadFromStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(l.LabelText(), "lbl");
    EXPECT_EQ(l.ShapeSize(), 9);
    EXPECT_EQ(l.StartShape(), ieesArrow);
    // The ruler byte 1 reads as iermLabel. Where a record is too old to hold a field, the layer
    // must show the default, here iermNone and on the next line ieoTruncate.
    EXPECT_EQ(l.RulerMode(), V >= 7004 ? iermLabel : iermNone);
    EXPECT_EQ(l.TextOverflow(), V >= 8000 ? ieoHide : ieoTruncate);
    // Box (3, 4) 50 x 40 turned by 10 degrees about its centre (28, 24).
    const double a = 10 * M_PI / 180;
    // Half the box size, negative: the step from the centre (28, 24) to the top left corner (3,
    // 4).
    const double dx = -25, dy = -20;
    // Gives about (-0.09, 8.65) for the first point. The second is its mirror image through the
    // centre, with X near 56.09, so the line is the turned diagonal of the box.
    EXPECT_NEAR(l.LinePointD(0).X, 28 + dx * std::cos(a) + dy * std::sin(a), 1e-9);
    EXPECT_NEAR(l.LinePointD(0).Y, 24 - dx * std::sin(a) + dy * std::cos(a), 1e-9);
    EXPECT_NEAR(l.LinePointD(1).X, 28 - dx * std::cos(a) - dy * std::sin(a), 1e-9);
  }
}

TEST(LineRecord, AHugeOldRotationTurnsTheBoxByItsRemainder) {
  // 10 degrees plus a trillion turns derives the points of 10 degrees.
  TIEStream plain = OldLineRecord(8000, 1);
  TIEStream huge = OldLineRecord(8000, 1);
  // A double holds whole numbers exactly up to 2^53, about 9e15, so 3.6e14 + 10 keeps its 10 and
  // the remainder after full turns is exact.
  const double ten = 10, big = 360.0 * 1e12 + 10;
  uint8_t b[8];
  std::memcpy(b, &ten, 8);
  auto& d = huge.Data();
  // The first match is the angle, as WriteCommonAt writes no 10 as a double before it.
  size_t at = 0;
  while (at + 8 <= d.size() && std::memcmp(d.data() + at, b, 8) != 0) ++at;
  // Without a match the loop stops with at + 8 past the end, so this also catches a search that
  // found nothing.
  ASSERT_LT(at + 8, d.size());
  // Replaces eight bytes with eight, so the record size stored at the start stays right.
  std::memcpy(d.data() + at, &big, 8);
  TIELineLayer p(nullptr), h(nullptr);
  p.LoadFromStream(plain);
  h.LoadFromStream(huge);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(h.LinePointD(i).X, p.LinePointD(i).X, 1e-9);
    EXPECT_NEAR(h.LinePointD(i).Y, p.LinePointD(i).Y, 1e-9);
  }
}

TEST(PolylineRecord, RoundTripWithAndWithoutFormats) {
  // Runs once with plain points and once with a format per point, as the two are stored
  // differently after the points.
  for (bool formats : {false, true}) {
    SCOPED_TRACE(formats);
    TIEPolylineLayer a(nullptr);
    SetCommonFields(a, 4);
    if (formats) {
      TIEPointFormat f;
      f.Action = iepaBezierCurveTo;
      f.CurveX1 = 1.5;
      f.CurveY1 = 2.5;
      f.CurveX2 = 3.5;
      f.CurveY2 = 4.5;
      f.ArcSweepCW = true;
      TIEPointFormat g;
      g.Action = iepaArcTo;
      g.ClosePath = true;
      g.ArcLarge = true;
      a.SetPoints({TDPoint{10, 10}, TDPoint{50.5, 20}, TDPoint{30, 60}}, {TIEPointFormat{}, f, g}, true,
                  iepbBitmap);
    } else {
      a.SetPointsD({TDPoint{10, 10}, TDPoint{50.5, 20}, TDPoint{30, 60}}, iepbBitmap);
      a.SetPolylineClosed(true);
    }
    a.SetLineStyle(iegpDot);
    a.SetAutoSize(false);
    a.SetAutoCurving(2);
    TIEStream s;
    a.SaveToStream(s, false, -1, 13600);
    TIEPolylineLayer b(nullptr);
    s.Seek(0);
    b.LoadFromStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    ExpectCommonEqual(a, b);
    EXPECT_EQ(b.Width(), a.Width());
    EXPECT_EQ(b.PosX(), a.PosX());
    ASSERT_EQ(b.PointCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.Points().GetPoint(i), a.Points().GetPoint(i));
    // No call sets this flag directly; it has to follow from whether the record holds formats.
    EXPECT_EQ(b.EnableComplexPath(), formats);
    if (formats)
      for (int i = 0; i < 3; ++i) {
        const TIEPointFormat x = a.Points().GetFormat(i), y = b.Points().GetFormat(i);
        EXPECT_EQ(y.Action, x.Action);
        EXPECT_EQ(y.ClosePath, x.ClosePath);
        // The first and the last of the four control values are compared, so doubles read one
        // place off would show.
        EXPECT_EQ(y.CurveX1, x.CurveX1);
        EXPECT_EQ(y.CurveY2, x.CurveY2);
        EXPECT_EQ(y.ArcLarge, x.ArcLarge);
        EXPECT_EQ(y.ArcSweepCW, x.ArcSweepCW);
      }
    EXPECT_TRUE(b.PolylineClosed());
    EXPECT_EQ(b.LineStyle(), iegpDot);
    EXPECT_FALSE(b.AutoSize());
    EXPECT_EQ(b.AutoCurving(), 2);
  }
}

TEST(PolylineRecord, InactiveFormattingIsOneZeroByteAfterThePoints) {
  TIEPolylineLayer a(nullptr);
  a.SetPointsD({TDPoint{0, 0}, TDPoint{10, 5}}, iepbBitmap);
  TIEStream s;
  a.SaveToStream(s, false, -1, 13600);
  // ... N, 2 x 16 point bytes, the formatting byte, closed, autosize, style, curving.
  const size_t end = s.Size();
  // Counted back from the end, since the common part varies in length with its strings: 4 bytes of
  // curving and three single bytes follow the formatting byte, which puts it 8 bytes before the
  // end.
  const size_t formattingAt = end - (4 + 1 + 1 + 1) - 1;
  EXPECT_EQ(s.Data()[formattingAt], 0);
  TIEStream c(s.Data());
  // Steps back over two points of 16 bytes and the 4-byte count, so the next read yields the count
  // itself.
  c.Seek(formattingAt - 32 - 4);
  EXPECT_EQ(c.ReadInt32(), 2);
  EXPECT_EQ(c.ReadDouble(), 0);
}

TEST(PolylineRecord, PointsBefore8006AreThousandthsOfTheBox) {
  TIEStream s;
  WriteCommonAt(s, 8005, ielkPolyline);  // box (3, 4), 50 x 40
  s.WriteInt32(3);
  s.WriteInt32(0);
  s.WriteInt32(0);
  // Thousandths of the box: X is 3 + 50 * 500 / 1000 = 28 and Y is 4 + 40 * 1000 / 1000 = 44.
  s.WriteInt32(500);
  s.WriteInt32(1000);
  s.WriteInt32(1048558);  // a close marker stays as it is
  s.WriteInt32(1048558);
  // At version 8005 the record ends with these two flags: the formatting byte, line style and
  // curving of newer records are absent.
  s.WriteBool(true);
  s.WriteBool(false);
  FinishRecord(s);
  TIEPolylineLayer l(nullptr);
  l.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  ASSERT_EQ(l.PointCount(), 3);
  EXPECT_EQ(l.Points().GetPoint(0), (TDPoint{3, 4}));
  EXPECT_EQ(l.Points().GetPoint(1), (TDPoint{28, 44}));
  // Scaled like the others, the marker would become about (52430.9, 41946.3) and no longer be
  // recognisable.
  EXPECT_EQ(l.Points().GetPoint(2), (TDPoint{1048558, 1048558}));
  EXPECT_TRUE(l.PolylineClosed());
  EXPECT_FALSE(l.AutoSize());
}

// 100 million points of 16 bytes would need 1.6 GB, yet the record ends right after the count. The
// stored size is correct, so the count is the one thing wrong, and loading must throw
// EIEException.
TEST(PolylineRecord, APointCountBeyondTheDataIsCorrupt) {
  TIEStream s;
  WriteCommonAt(s, 13600, ielkPolyline);
  s.WriteInt32(100000000);
  FinishRecord(s);
  TIEPolylineLayer l(nullptr);
  EXPECT_THROW(l.LoadFromStream(s), EIEException);
}

TEST(TextRecord, RoundTripWithStyling) {
  TIETextLayer a(nullptr);
  SetCommonFields(a, 6);
  a.SetText("Hello\nworld \xE2\x82\xAC");
  // The escaped backslash puts a single one in the string. The rich text is a field of its own, so
  // it may differ from the plain text, and both must come back as set.
  a.SetRichText("{\\rtf1 x}");
  a.SetEnableFormatting(true);
  a.SetBorderShape(iesRoundRect);
  TIEFont f = *a.Font();
  f.Name = "Liberation Serif";
  f.SetToolkitHeight(16);  // a cell height: positive
  f.Color = 0x00FF00;
  f.Style = fsBold | fsUnderline;
  a.SetFont(f);
  a.SetReadOnly(true);
  a.SetAlignment(iejJustify);
  a.SetLayout(ielCenter);
  a.SetWordWrap(false);
  a.SetHorzMargin(0.25);
  a.SetVertMargin(0.5);
  a.SetTextOverflow(ieoHide);
  a.SetBorderRotate(12.5);
  a.SetTextOffsetX(3.5);
  a.SetTextOffsetY(-2.5);
  a.SetMaxWidth(400);
  TIETextLayer b(nullptr);
  RoundTrip(a, b);
  ExpectCommonEqual(a, b);
  EXPECT_EQ(b.Width(), a.Width());
  EXPECT_EQ(b.Text(), a.Text());
  EXPECT_EQ(b.RichText(), a.RichText());
  EXPECT_TRUE(b.EnableFormatting());
  EXPECT_EQ(b.BorderShape(), iesRoundRect);
  EXPECT_EQ(*b.Font(), *a.Font());
  // The sign matters: a positive height measures the cell and a negative one the characters, so
  // -16 would be another font size.
  EXPECT_EQ(b.Font()->ToolkitHeight(), 16);
  EXPECT_EQ(b.AutoSize(), a.AutoSize());
  EXPECT_TRUE(b.ReadOnly());
  EXPECT_EQ(b.Alignment(), iejJustify);
  EXPECT_EQ(b.Layout(), ielCenter);
  EXPECT_FALSE(b.WordWrap());
  EXPECT_EQ(b.HorzMargin(), 0.25);
  EXPECT_EQ(b.VertMargin(), 0.5);
  EXPECT_EQ(b.TextOverflow(), ieoHide);
  EXPECT_EQ(b.BorderRotate(), 12.5);
  EXPECT_EQ(b.TextOffsetX(), 3.5);
  EXPECT_EQ(b.TextOffsetY(), -2.5);
  EXPECT_EQ(b.MaxWidth(), 400);
  // A literal this time: SameValues compares the two layers only with each other and would pass if
  // both had lost the gradient.
  EXPECT_EQ(b.TextStyling().FillGradient, gpgTop);
}

TEST(TextRecord, OldLayoutsReadToTheirEnd) {
  // Apart from 6400, which has none of the optional fields, and 10100, the last tested version
  // with the ruler pair, each version is the first to have some field written below.
  for (int32_t V : {6400, 8000, 8002, 8006, 9025, 10100, 13600}) {
    SCOPED_TRACE(V);
    TIEStream s;
    WriteCommonAt(s, V, ielkText);
    s.WriteWideString("txt");
    // Inserted straight after the plain text and not at the end, so a reader that misses it takes
    // the rich text for the border shape.
    if (V >= 8006) {
      s.WriteWideString("rich");
      s.WriteBool(true);
    }
    s.WriteByte(iesEllipse);
    s.WriteWideString("Arial");
    s.WriteByte(1);
    s.WriteInt32(0);
    s.WriteInt32(-19);
    s.WriteByte(0);
    s.WriteBool(false);
    s.WriteBool(true);
    s.WriteByte(iejCenter);
    s.WriteByte(ielBottom);
    if (V >= 8000) {
      s.WriteBool(false);
      s.WriteDouble(0.1);
      s.WriteDouble(0.2);
      s.WriteByte(ieoShrink);
      // The ruler pair exists only in versions 8000 to 10100, so this field has an upper bound as
      // well as a lower one.
      if (V < 10101) {
        s.WriteByte(1);
        s.WriteByte(ieuMillimeters);
      }
    }
    if (V >= 8002) s.WriteDouble(7);
    if (V >= 9025) {
      s.WriteDouble(1);
      s.WriteDouble(2);
    }
    if (V >= 13600) s.WriteInt32(55);
    FinishRecord(s);
    TIETextLayer l(nullptr);
    l.LoadFromStream(s);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(l.Text(), "txt");
    EXPECT_EQ(l.EnableFormatting(), V >= 8006);
    // The stored height -19 is 19 * 72 / 96 = 14.25 points at 96 pixels per inch, read as 14.
    EXPECT_EQ(l.Font()->Size, 14);
    EXPECT_EQ(l.Layout(), ielBottom);
    EXPECT_EQ(l.RulerMode(), V >= 8000 && V < 10101 ? iermLabel : iermNone);
    EXPECT_EQ(l.BorderRotate(), V >= 8002 ? 7 : 0);
    // -1 is what a layer reports when its record is too old to hold a maximum width.
    EXPECT_EQ(l.MaxWidth(), V >= 13600 ? 55 : -1);
  }
}

}  // namespace
}  // namespace zz
