// The polyline layer's record: the point list (with path formats) and flags.
#include "daz/layer_record.h"
#include "document/ie_exception.h"
#include "layers/polyline_layer.h"

namespace zz {

namespace {

// One stored format: 8 leading bytes, four doubles (32) and 8 trailing bytes. WriteFormat and
// ReadFormat must both keep to this size, since the loader checks the remaining bytes with it.
constexpr size_t kFormatBytes = 48;

// Only the first two bytes of each 8-byte block carry a value; the others are written as zeros and
// ignored on reading.
void WriteFormat(TIEStream& s, const TIEPointFormat& f) {
  uint8_t head[8] = {};
  head[0] = f.Action;
  head[1] = f.ClosePath ? 1 : 0;
  s.WriteBytes(head, 8);
  s.WriteDouble(f.CurveX1);
  s.WriteDouble(f.CurveY1);
  s.WriteDouble(f.CurveX2);
  s.WriteDouble(f.CurveY2);
  uint8_t tail[8] = {};
  tail[0] = f.ArcLarge ? 1 : 0;
  tail[1] = f.ArcSweepCW ? 1 : 0;
  s.WriteBytes(tail, 8);
}

TIEPointFormat ReadFormat(TIEStream& s) {
  TIEPointFormat f;
  uint8_t b[8];
  s.ReadBytes(b, 8);
  // An action byte beyond the last known one reads as a plain line.
  f.Action = b[0] <= iepaArcTo ? static_cast<TIEPathAction>(b[0]) : iepaLineTo;
  f.ClosePath = b[1] != 0;
  f.CurveX1 = s.ReadDouble();
  f.CurveY1 = s.ReadDouble();
  f.CurveX2 = s.ReadDouble();
  f.CurveY2 = s.ReadDouble();
  s.ReadBytes(b, 8);
  f.ArcLarge = b[0] != 0;
  f.ArcSweepCW = b[1] != 0;
  return f;
}

// Tested on both coordinates of an old point: only when x and y both hold one of these values is
// the pair kept as it stands instead of being scaled to the box.
bool IsMarkerValue(int32_t v) { return v == 1048575 || v == 1048558; }

}  // namespace

void TIEPolylineLayer::SaveToStream(TIEStream& s, bool /*MetaOnly*/, int32_t /*CompressionFormat*/,
                                    int32_t /*DAZVersion*/) {
  Update(false);  // pending scaling and fitting first: the box is written too
  const size_t start = TIELayerRecord::BeginWrite(s, *this);
  const int32_t n = fPoints->PointCount();
  s.WriteInt32(n);
  for (int32_t i = 0; i < n; ++i) {
    const TDPoint p = fPoints->GetPoint(i);
    s.WriteDouble(p.X);
    s.WriteDouble(p.Y);
  }
  // The flag is written even when it is false, because the loader reads it before deciding whether
  // n formats follow.
  const bool formats = fPoints->PointFormattingActive();
  s.WriteBool(formats);
  if (formats)
    for (int32_t i = 0; i < n; ++i) WriteFormat(s, fPoints->GetFormat(i));
  s.WriteBool(fPolylineClosed);
  s.WriteBool(fAutoSize);
  s.WriteByte(fLineStyle);
  s.WriteInt32(fAutoCurving);
  TIELayerRecord::FinishWrite(s, start);
}

// The common part goes straight into the layer, but points, formats and flags are collected in
// locals and applied only after FinishRead. A record that fails before then leaves the old point
// list in place.
void TIEPolylineLayer::LoadFromStream(TIEStream& s) {
  TIELayerRecord::TUpdatingScope updating(*this);
  size_t start = 0;
  const int32_t V = TIELayerRecord::ReadCommon(s, *this, start);
  const int32_t n = s.ReadInt32();
  const size_t pointBytes = V >= 8006 ? 16 : 8;
  // Dividing the remaining bytes avoids an overflowing product and bounds n before the vector is
  // allocated: 100 bytes left at 16 per point allow at most 6 points.
  if (n < 0 || static_cast<size_t>(n) > s.Remaining() / pointBytes) throw EIEException(kCorruptStream);
  std::vector<TDPoint> pts(static_cast<size_t>(n));
  for (TDPoint& p : pts) {
    if (V >= 8006) {
      p.X = s.ReadDouble();
      p.Y = s.ReadDouble();
    } else {
      // Thousandths of the layer box as just read.
      const int32_t x = s.ReadInt32(), y = s.ReadInt32();
      if (IsMarkerValue(x) && IsMarkerValue(y)) {
        p = TDPoint{double(x), double(y)};
      } else {
        // With fPosX 10 and a width of 200, a stored 250 gives 10 + 0.25 * 200 = 60. A width or
        // height below 1 counts as 1.
        p.X = fPosX + x / 1000.0 * std::max(fResizedWidth, 1.0);
        p.Y = fPosY + y / 1000.0 * std::max(fResizedHeight, 1.0);
      }
    }
  }
  std::vector<TIEPointFormat> formats;
  bool active = false;
  if (V >= 13500) {
    active = s.ReadBool();
    if (active) {
      if (static_cast<size_t>(n) > s.Remaining() / kFormatBytes) throw EIEException(kCorruptStream);
      formats.reserve(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) formats.push_back(ReadFormat(s));
    }
  }
  const bool closed = s.ReadBool();
  // Versions without one of the following fields keep the layer's present value.
  const bool autoSize = V >= 8000 ? s.ReadBool() : fAutoSize;
  const TIEGPPenStyle style =
      V >= 12200 ? [&] { const uint8_t b = s.ReadByte(); return b <= iegpWideDash ? static_cast<TIEGPPenStyle>(b) : iegpSolid; }()
                 : fLineStyle;
  const int32_t curving = V >= 13100 ? s.ReadInt32() : fAutoCurving;
  TIELayerRecord::FinishRead(s, *this, start);

  fPoints->Clear();
  fPoints->SetPointFormattingActive(active);
  if (active) fPoints->SetPoints(pts, formats);
  else fPoints->AddPoints(pts);
  fPolylineClosed = closed;
  fAutoSize = autoSize;
  fLineStyle = style;
  fAutoCurving = curving;
  // Points and box were both taken from the record, so no scaling or fitting is left pending.
  fUpdatePending = fScalePending = false;
  // Lowered before InvalidateCache, so that the call runs with the layer no longer marked as
  // updating.
  updating.Release();
  InvalidateCache();
}

}  // namespace zz
