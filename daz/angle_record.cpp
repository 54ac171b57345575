// The angle layer's record: kept from files, written back unchanged.
#include <cmath>

#include "daz/layer_record.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "layers/angle_layer.h"

namespace zz {

// The order of fields must match LoadFromStream exactly. The last three parameters are ignored, so
// a metadata-only save writes the same record as a full one.
void TIEAngleLayer::SaveToStream(TIEStream& s, bool /*MetaOnly*/, int32_t /*CompressionFormat*/,
                                 int32_t /*DAZVersion*/) {
  const size_t start = TIELayerRecord::BeginWrite(s, *this);
  TIELayerRecord::WriteFont(s, *fFont);
  s.WriteWideString(fLabelText);
  s.WriteInt32(fLabelDecimalPlaces);
  s.WriteByte(fAngleMode);
  for (const TDPoint& p : fAnglePoints) {
    // Points are stored as whole numbers: an X of 10.6 comes back as 11.
    s.WriteInt32(IERound(p.X));
    s.WriteInt32(IERound(p.Y));
  }
  s.WriteDouble(fRealPosX);
  s.WriteDouble(fRealPosY);
  s.WriteDouble(fRealWidth);
  s.WriteDouble(fRealHeight);
  s.WriteDouble(fWasRotate);
  TIELayerRecord::WriteRect(s, fOffset);
  s.WriteDouble(fSweepAngle);
  TIELayerRecord::FinishWrite(s, start);
}

// Reads the fields in the order SaveToStream writes them and refuses records older than version
// 8005.
void TIEAngleLayer::LoadFromStream(TIEStream& s) {
  TIELayerRecord::TUpdatingScope updating(*this);
  size_t start = 0;
  const int32_t V = TIELayerRecord::ReadCommon(s, *this, start);
  if (V < 8005) throw EIEException("Unexpected version");
  TIELayerRecord::ReadFont(s, *fFont);
  fLabelText = s.ReadWideString();
  fLabelDecimalPlaces = s.ReadInt32();
  fAngleMode = s.ReadByte();
  // The box derives from these points: keep them where int32 sums hold.
  constexpr int32_t kMax = int32_t(1) << 30;
  for (TDPoint& p : fAnglePoints) {
    // The initialisers of one declaration run left to right, so x is read before y as the format
    // needs.
    const int32_t x = s.ReadInt32(), y = s.ReadInt32();
    if (x < -kMax || x > kMax || y < -kMax || y > kMax) throw EIEException(kCorruptStream);
    p.X = x;
    p.Y = y;
  }
  fRealPosX = s.ReadDouble();
  fRealPosY = s.ReadDouble();
  fRealWidth = s.ReadDouble();
  fRealHeight = s.ReadDouble();
  fWasRotate = s.ReadDouble();
  fOffset = TIELayerRecord::ReadRect(s);
  // Records before 10210 lack this field; reading it anyway would consume eight bytes that belong
  // to something else.
  fSweepAngle = V >= 10210 ? s.ReadDouble() : -999;
  TIELayerRecord::FinishRead(s, *this, start);
  // Line lengths are not in the record, so they are reset and the geometry is marked as pending.
  fGeometryPending = true;
  fLineLengths = {0, 0};
  updating.Release();
  InvalidateCache();
}

}  // namespace zz
