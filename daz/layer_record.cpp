/*
 * Writes and reads the part of a layer record that all layer kinds share. A layer's own writer
 * calls BeginWrite, adds its fields and ends with FinishWrite, which fills in the record length;
 * its reader calls ReadCommon, reads its fields and can use FinishRead to move to the record's
 * end. Fields carry no tags, so the order in BeginWrite and ReadCommon is the format, and the
 * record's version alone tells which fields are present. A field added in one place must therefore
 * be added in the other, behind a version test.
 */
#include "daz/layer_record.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/ie_exception.h"
#include "document/ie_math.h"

namespace zz {

namespace {

constexpr const char* kUnsupportedVersion =
    "Unsupported DAZ file version. Update software to newer version";
constexpr const char* kIntegerOutOfRange = "Integer out of range";

// Throws for anything above 2147483647, which would otherwise narrow to a negative length.
int32_t CheckedInt32(size_t v) {
  if (v > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EIEException(kIntegerOutOfRange);
  return static_cast<int32_t>(v);
}

// Layer rectangles are added and subtracted in int32 (position + size, right
// - left), so a record's positions and sizes stay within +-2^30.
constexpr int64_t kMaxRecordCoordinate = int64_t(1) << 30;

// A position or size as the reader takes it back: held to +-2^30, which no
// picture reaches (a line whose label or arc lies far off has such a box).
double RecordCoordinate(double v) {
  // Tested first because std::clamp would let a NaN through; an infinity is refused as well rather
  // than clamped.
  if (!std::isfinite(v)) throw EIEException(kIntegerOutOfRange);
  return std::clamp(v, -double(kMaxRecordCoordinate), double(kMaxRecordCoordinate));
}

// Used for sizes, while positions go through TruncatedField: 10.7 is stored as 11 for a size and
// as 10 for a position.
int32_t RoundedField(double v) { return IERound(RecordCoordinate(v)); }

int32_t TruncatedField(double v) { return Trunc(RecordCoordinate(v)); }

constexpr double kMaxShadowOffset = 1 << 20;

// Both limits are included, so a value the writer clamped to exactly 2^30 is accepted on reading.
bool InCoordinateRange(int64_t v) { return v >= -kMaxRecordCoordinate && v <= kMaxRecordCoordinate; }

}  // namespace

void TIELayerRecord::WriteRect(TIEStream& s, const TRect& r) {
  s.WriteInt32(r.Left);
  s.WriteInt32(r.Top);
  s.WriteInt32(r.Right);
  s.WriteInt32(r.Bottom);
}

TRect TIELayerRecord::ReadRect(TIEStream& s) {
  TRect r;
  r.Left = s.ReadInt32();
  r.Top = s.ReadInt32();
  r.Right = s.ReadInt32();
  r.Bottom = s.ReadInt32();
  return r;
}

uint8_t TIELayerRecord::ReadShape(TIEStream& s) {
  constexpr uint8_t kStoredShapeCount = 124;
  // Codes 0 to 123 are kept; 124 and above read as shape 0 instead of raising an error.
  const uint8_t v = s.ReadByte();
  return v < kStoredShapeCount ? v : 0;
}

void TIELayerRecord::WriteFont(TIEStream& s, const TIEFont& f) {
  s.WriteWideString(f.Name);
  s.WriteByte(static_cast<uint8_t>(f.Charset));
  s.WriteInt32(static_cast<int32_t>(f.Color));
  s.WriteInt32(f.ToolkitHeight());
  // Only the low four style bits are stored, and ReadFont applies the same mask: 0x13 becomes
  // 0x03.
  s.WriteByte(f.Style & 0x0F);
}

void TIELayerRecord::ReadFont(TIEStream& s, TIEFont& f) {
  f.Name = s.ReadWideString();
  f.Charset = s.ReadByte();
  f.Color = static_cast<TColor>(s.ReadInt32());
  f.SetToolkitHeight(s.ReadInt32());
  f.Style = s.ReadByte() & 0x0F;
}

void TIELayerRecord::WriteShadow(TIEStream& s, const TIEVSoftShadow& sh) {
  s.WriteBool(sh.Enabled);
  s.WriteDouble(sh.Radius);
  s.WriteDouble(sh.OffsetX);
  s.WriteDouble(sh.OffsetY);
  s.WriteInt32(sh.Intensity);
  s.WriteByte(sh.ShadowColor.b);
  s.WriteByte(sh.ShadowColor.g);
  s.WriteByte(sh.ShadowColor.r);
}

void TIELayerRecord::ReadShadow(TIEStream& s, TIEVSoftShadow& sh, int32_t V) {
  sh.Enabled = s.ReadBool();
  sh.Radius = s.ReadDouble();
  // The offsets changed from int32 to double with version 10101. Taking the wrong branch would
  // misplace all later fields by 8 bytes, as two offsets take 16 bytes in one form and 8 in the
  // other.
  if (V >= 10101) {
    // Kept as stored; a value no picture could use reads as no offset.
    auto offset = [](double v) { return std::isfinite(v) && std::fabs(v) <= kMaxShadowOffset ? v : 0.0; };
    sh.OffsetX = offset(s.ReadDouble());
    sh.OffsetY = offset(s.ReadDouble());
  } else {
    sh.OffsetX = s.ReadInt32();
    sh.OffsetY = s.ReadInt32();
  }
  sh.Intensity = s.ReadInt32();
  sh.ShadowColor.b = s.ReadByte();
  sh.ShadowColor.g = s.ReadByte();
  sh.ShadowColor.r = s.ReadByte();
}

// Returns the position of the length field, which the caller must hand to FinishWrite. Until then
// the record holds no valid length.
size_t TIELayerRecord::BeginWrite(TIEStream& s, const TIELayer& l) {
  const size_t start = s.Position();
  s.WriteInt32(CheckedInt32(start));  // placeholder, patched by FinishWrite
  // The current version is written whatever version the layer was read from, so every field below
  // has to be present.
  s.WriteInt32(kDAZVersion);
  s.WriteInt32(l.fKind);
  s.WriteBytes(l.fGuid.data(), l.fGuid.size());
  s.WriteInt32(RoundedField(l.fResizedWidth));
  s.WriteInt32(RoundedField(l.fResizedHeight));
  s.WriteBool(l.fVisible);
  s.WriteBool(l.fVisibleBox);
  s.WriteBool(l.fSelectable);
  s.WriteInt32(l.fTransparency);
  s.WriteDouble(l.fOpacity);
  s.WriteDouble(l.fFillOpacity);
  s.WriteInt32(TruncatedField(l.PosXD()));
  s.WriteInt32(TruncatedField(l.PosYD()));
  WriteRect(s, l.fClientAreaBox);
  s.WriteBool(l.fCropped);
  s.WriteBool(l.fLocked);
  s.WriteByte(l.fOperation);
  // Without a buffer the stored length is 0 whatever fUserDataLen says, so the length and the
  // bytes that follow agree.
  const int32_t udl = l.fUserData ? l.fUserDataLen : 0;
  s.WriteInt32(udl);
  if (udl > 0) s.WriteBytes(l.fUserData.get(), static_cast<size_t>(udl));
  s.WriteWideString(l.fName);
  s.WriteWideString(l.fHint);
  s.WriteWideString(l.fURL);
  s.WriteBool(l.fIsMask);
  s.WriteBool(l.fMaskInverted);
  s.WriteBool(l.fDrawOuter);
  s.WriteDouble(l.fRotate);
  s.WriteDouble(l.fRotateCenterX);
  s.WriteDouble(l.fRotateCenterY);
  s.WriteByte(l.fFlip);
  s.WriteInt32(l.fAlphaEdgeFeathering);
  s.WriteBool(l.fSelected);
  s.WriteInt32(l.fGroupIndex);
  s.WriteBool(l.fAspectRatioLocked);
  s.WriteBool(l.fAntiAlias);
  s.WriteDouble(l.fOriginalAspectRatio);
  s.WriteInt32(l.fTag);
  s.WriteInt32(static_cast<int32_t>(l.fBorderColor));
  s.WriteInt32(l.fBorderWidth);
  s.WriteInt32(static_cast<int32_t>(l.fFillColor));
  s.WriteInt32(static_cast<int32_t>(l.fFillColor2));
  s.WriteByte(l.fFillGradient);
  WriteShadow(s, l.fSoftShadow);
  WriteShadow(s, l.fInnerGlow);
  s.WriteInt32(l.fTextStyling.BorderWidth());
  s.WriteInt32(static_cast<int32_t>(l.fTextStyling.BorderColor));
  s.WriteByte(l.fTextStyling.BorderLineJoin);
  s.WriteInt32(l.fTextStyling.FillTransparency1);
  s.WriteInt32(l.fTextStyling.FillTransparency2);
  s.WriteInt32(static_cast<int32_t>(l.fTextStyling.FillColor2));
  s.WriteByte(l.fTextStyling.FillGradient);
  s.WriteByte(l.fRulerMode);
  s.WriteByte(l.fRulerUnits);
  // Three bits are stored; ReadCommon masks the byte in the same way.
  s.WriteByte(l.fScaleLocking & 0x07);
  s.WriteDouble(l.fModifiedDate);
  return start;
}

int32_t TIELayerRecord::FinishWrite(TIEStream& s, size_t start) {
  // The length includes its own field: a record that starts at 200 and ends at 950 has length 750.
  const int32_t len = CheckedInt32(s.Position() - start);
  s.PatchInt32(start, len);
  return len;
}

// Skips whatever the layer's reader left unread. A position already beyond the end means its
// fields ran over into the next record, which is reported as corruption. Relies on fLayerSize
// still holding the length ReadCommon stored.
void TIELayerRecord::FinishRead(TIEStream& s, const TIELayer& l, size_t Start) {
  const size_t end = Start + static_cast<size_t>(l.fLayerSize);
  if (s.Position() > end || end > s.Size()) throw EIEException(kCorruptStream);
  s.Seek(end);
}

// Lets a caller learn the kind before it has a layer to read into. With Rewind the stream returns
// to the length field, where ReadCommon has to start. The values are not checked here.
TIELayerRecordPeek TIELayerRecord::Peek(TIEStream& s, bool Rewind) {
  const size_t start = s.Position();
  TIELayerRecordPeek p;
  p.RecordLength = s.ReadInt32();
  p.Version = s.ReadInt32();
  p.Kind = s.ReadInt32();
  s.ReadBytes(p.Guid.data(), p.Guid.size());
  if (Rewind) s.Seek(start);
  return p;
}

int32_t TIELayerRecord::ReadCommon(TIEStream& s, TIELayer& l, size_t& start) {
  start = s.Position();
  const int32_t length = s.ReadInt32();
  const int32_t V = s.ReadInt32();
  // The order of the tests picks the message: with 13600 as the current version, 14000 asks for
  // newer software, while 6300 and 100000 count as corruption.
  if (V > kDAZVersion && V <= 99999) throw EIEException(kUnsupportedVersion);
  if (V < 6400 || V > 99999) throw EIEException(kCorruptStream);
  // The two reads above succeeded, so start lies inside the stream and the subtraction cannot
  // wrap.
  if (length < 28 || static_cast<size_t>(length) > s.Size() - start) throw EIEException(kCorruptStream);
  l.fLayerSize = length;
  s.ReadInt32();  // kind: the container already chose the layer
  s.ReadBytes(l.fGuid.data(), l.fGuid.size());
  l.fResizedWidth = s.ReadInt32();
  l.fResizedHeight = s.ReadInt32();
  l.fVisible = s.ReadBool();
  l.fVisibleBox = s.ReadBool();
  l.fSelectable = s.ReadBool();
  l.fTransparency = s.ReadInt32();
  l.fOpacity = s.ReadDouble();
  // When a version lacks a field, the layer keeps the value it had before the call; this holds for
  // the other version tests too, unless an else branch says otherwise.
  if (V >= 8003) l.fFillOpacity = s.ReadDouble();
  l.fPosX = s.ReadInt32();
  l.fPosY = s.ReadInt32();
  l.fClientAreaBox = ReadRect(s);
  // Checked before any later step can calculate with these values; a single one out of range
  // rejects the record.
  for (int64_t v : {int64_t(l.fResizedWidth), int64_t(l.fResizedHeight), int64_t(l.fPosX),
                    int64_t(l.fPosY), int64_t(l.fClientAreaBox.Left), int64_t(l.fClientAreaBox.Top),
                    int64_t(l.fClientAreaBox.Right), int64_t(l.fClientAreaBox.Bottom)})
    if (!InCoordinateRange(v)) throw EIEException(kCorruptStream);
  l.fCropped = s.ReadBool();
  l.fLocked = s.ReadBool();
  const uint8_t op = s.ReadByte();
  // 128 and above read as normal; other values that name no blend mode are
  // kept as stored (written back unchanged) and draw as normal.
  l.fOperation = op >= 128 ? ielNormal : static_cast<TIERenderOperation>(op);
  const int32_t udl = s.ReadInt32();
  if (udl < 0) throw EIEException(kCorruptStream);
  if (udl > 0) {
    // The declared length must be checked against the stream before SetUserData is given a pointer
    // into its data.
    s.Require(static_cast<size_t>(udl));
    l.SetUserData(s.Current(), udl);
    s.Skip(static_cast<size_t>(udl));
  } else {
    l.SetUserData(nullptr, 0);
  }
  l.fName = s.ReadWideString();
  // The hint comes before the URL although it was added later: a version 10000 record has the URL
  // directly after the name.
  if (V >= 10100) l.fHint = s.ReadWideString();
  if (V >= 10000) l.fURL = s.ReadWideString();
  l.fIsMask = s.ReadBool();
  if (V >= 8003) l.fMaskInverted = s.ReadBool();
  l.fDrawOuter = s.ReadBool();
  l.fRotate = s.ReadDouble();
  l.fRotateCenterX = s.ReadDouble();
  l.fRotateCenterY = s.ReadDouble();
  if (V >= 9000) {
    const uint8_t f = s.ReadByte();
    l.fFlip = f <= fdNone ? static_cast<TFlipDir>(f) : fdNone;
  }
  l.fAlphaEdgeFeathering = s.ReadInt32();
  l.fSelected = s.ReadBool();
  l.fGroupIndex = s.ReadInt32();
  l.fAspectRatioLocked = s.ReadBool();
  l.fAntiAlias = s.ReadBool();
  l.fOriginalAspectRatio = s.ReadDouble();
  if (V >= 7001) l.fTag = s.ReadInt32();
  l.fBorderColor = static_cast<TColor>(s.ReadInt32());
  l.fBorderWidth = s.ReadInt32();
  l.fFillColor = static_cast<TColor>(s.ReadInt32());
  l.fFillColor2 = static_cast<TColor>(s.ReadInt32());
  const uint8_t g = s.ReadByte();
  // Before version 10000 the numbering differed: 8 becomes 0, 0 becomes 1 and 7 becomes 8. Held as
  // int, 255 becomes 256 instead of wrapping to 0, a valid-looking value.
  int gi = V >= 10000 ? g : (g == 8 ? 0 : g + 1);
  l.fFillGradient = gi < kGradientCount ? static_cast<TIEGDIPlusGradient>(gi) : gpgNone;
  ReadShadow(s, l.fSoftShadow, V);
  if (V >= 9010) ReadShadow(s, l.fInnerGlow, V);
  if (V >= 10000) {
    l.fTextStyling.SetBorderWidth(s.ReadInt32());
    l.fTextStyling.BorderColor = static_cast<TColor>(s.ReadInt32());
    const uint8_t j = s.ReadByte();
    l.fTextStyling.BorderLineJoin = j <= ieljMiterClipped ? static_cast<TIECanvasPenLineJoin>(j) : ieljMiter;
    l.fTextStyling.FillTransparency1 = s.ReadInt32();
    l.fTextStyling.FillTransparency2 = s.ReadInt32();
    l.fTextStyling.FillColor2 = static_cast<TColor>(s.ReadInt32());
    const uint8_t tg = s.ReadByte();
    l.fTextStyling.FillGradient = tg < kGradientCount ? static_cast<TIEGDIPlusGradient>(tg) : gpgNone;
  }
  if (V >= 10101) {
    const uint8_t rm = s.ReadByte();
    l.fRulerMode = rm <= iermLabel ? static_cast<TIERulerMode>(rm) : iermNone;
    const uint8_t ru = s.ReadByte();
    l.fRulerUnits = ru <= ieuMiles ? static_cast<TIEUnits>(ru) : ieuPixels;
  }
  // Versions 10310 to 11309 have a byte here whose value is not used. It must still be consumed,
  // or the layer's own fields would be read one byte too early.
  if (V >= 11310) l.fScaleLocking = s.ReadByte() & 0x07;
  else if (V >= 10310) s.Skip(1);
  if (V >= 11450) l.fModifiedDate = s.ReadDouble();
  // Returned so that the layer's reader can apply version tests to its own fields.
  return V;
}

}  // namespace zz
