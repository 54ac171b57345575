// The line layer's record, and the end points of records older than 9000.
#include <algorithm>
#include <cmath>

#include "daz/layer_record.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "layers/line_layer.h"

namespace zz {

namespace {

template <typename E>
E EnumByte(TIEStream& s, int count, E fallback) {
  const uint8_t v = s.ReadByte();
  return v < count ? static_cast<E>(v) : fallback;
}

// Old records keep the line as a box and a rotation: the box's diagonal from
// its top-left corner, turned about the box centre by the whole degrees.
std::array<TDPoint, 2> PointsFromBox(double x, double y, double w, double h, double rotate) {
  const double W = IERound(w), H = IERound(h);
  if (W < 0 || H < 0) return {TDPoint{x, y}, TDPoint{x + W, y + H}};
  const double cx = x + W / 2, cy = y + H / 2;
  // Whole degrees of the angle within one turn, however large the stored value.
  const double a = IERound(std::fmod(rotate, 360.0)) * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  auto turn = [&](double px, double py) {
    const double dx = px - cx, dy = py - cy;  // counter-clockwise on screen, y down
    return TDPoint{cx + dx * c + dy * s, cy - dx * s + dy * c};
  };
  return {turn(x, y), turn(x + W, y + H)};
}

}  // namespace

void TIELineLayer::SaveToStream(TIEStream& s, bool /*MetaOnly*/, int32_t /*CompressionFormat*/,
                                int32_t /*DAZVersion*/) {
  ApplyPendingRotation();
  const size_t start = TIELayerRecord::BeginWrite(s, *this);
  s.WriteInt32(static_cast<int32_t>(fLineColor));
  s.WriteInt32(fLineWidth);
  s.WriteByte(fLineStyle);
  s.WriteInt32(static_cast<int32_t>(fLineFillColor));
  TIELayerRecord::WriteFont(s, *fFont);
  s.WriteWideString(fLabelText);
  s.WriteByte(fLabelAlignment);
  s.WriteByte(fLabelPosition);
  s.WriteByte(fLabelShape);
  s.WriteBool(fReadOnly);
  s.WriteInt32(fShapeSize);
  s.WriteByte(fStartShape);
  s.WriteByte(fEndShape);
  s.WriteDouble(fCurve);
  s.WriteDouble(fLabelHorzMargin);
  s.WriteDouble(fLabelVertMargin);
  s.WriteByte(fTextOverflow);
  for (const TDPoint& p : fPoints) {
    s.WriteDouble(p.X);
    s.WriteDouble(p.Y);
  }
  // The offsets widen the points' box as the reader takes them back: within
  // +-2^30 (a label or arc far off can reach the ends of int32).
  static constexpr int32_t kMax = int32_t(1) << 30;
  const auto held = [](int32_t v) { return std::clamp(v, -kMax, kMax); };
  TIELayerRecord::WriteRect(
      s, TRect{held(fOffset.Left), held(fOffset.Top), held(fOffset.Right), held(fOffset.Bottom)});
  TIELayerRecord::FinishWrite(s, start);
}

void TIELineLayer::LoadFromStream(TIEStream& s) {
  TIELayerRecord::TUpdatingScope updating(*this);
  size_t start = 0;
  const int32_t V = TIELayerRecord::ReadCommon(s, *this, start);
  fLineColor = static_cast<TColor>(s.ReadInt32());
  fLineWidth = s.ReadInt32();
  if (V >= 12200) fLineStyle = EnumByte(s, iegpWideDash + 1, iegpSolid);
  fLineFillColor = static_cast<TColor>(s.ReadInt32());
  TIELayerRecord::ReadFont(s, *fFont);
  fLabelText = s.ReadWideString();
  fLabelAlignment = EnumByte(s, iejJustify + 1, iejCenter);
  fLabelPosition = EnumByte(s, ielpAutoBelow + 1, ielpAtEnd);
  fLabelShape = TIELayerRecord::ReadShape(s);
  fReadOnly = s.ReadBool();
  fShapeSize = s.ReadInt32();
  fStartShape = EnumByte(s, ieesDecorative + 1, ieesNone);
  fEndShape = EnumByte(s, ieesDecorative + 1, ieesNone);
  // A stored bend outside what the property takes is read as it would be set.
  if (V >= 9000) SetCurve(s.ReadDouble());
  if (V <= 7001) s.Skip(8);
  if (V < 9000) s.Skip(8);
  if (V >= 7001 && V < 9000) s.Skip(1);
  if (V >= 7004 && V < 10101) {
    fRulerMode = s.ReadByte() != 0 ? iermLabel : iermNone;
    fRulerUnits = EnumByte(s, ieuMiles + 1, ieuPixels);
  }
  if (V >= 8000) {
    fLabelHorzMargin = s.ReadDouble();
    fLabelVertMargin = s.ReadDouble();
    fTextOverflow = EnumByte(s, ieoHide + 1, ieoTruncate);
  }
  if (V >= 9000) {
    // The line's box is its points' rectangle widened by the offset, in int32:
    // both stay within +-2^30 like the common fields.
    constexpr double kMax = double(int64_t(1) << 30);
    const auto inRange = [&](double v) { return std::isfinite(v) && std::fabs(v) <= kMax; };
    for (TDPoint& p : fPoints) {
      p.X = s.ReadDouble();
      p.Y = s.ReadDouble();
      if (!inRange(p.X) || !inRange(p.Y)) throw EIEException(kCorruptStream);
    }
    fOffset = TIELayerRecord::ReadRect(s);
    for (int32_t v : {fOffset.Left, fOffset.Top, fOffset.Right, fOffset.Bottom})
      if (!inRange(v)) throw EIEException(kCorruptStream);
  } else {
    fPoints = PointsFromBox(fPosX, fPosY, fResizedWidth, fResizedHeight, fRotate);
    fRotate = 0;  // the turn is in the points now
  }
  TIELayerRecord::FinishRead(s, *this, start);
  fPendingRotate = false;
  fUpdatePending = true;
  updating.Release();
  InvalidateCache();
}

}  // namespace zz
