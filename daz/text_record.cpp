// The text layer's record.
#include "daz/layer_record.h"
#include "layers/text_layer.h"

namespace zz {

namespace {

// Reads one byte as an enum. Callers pass the last enumerator plus one as count, so iejJustify + 1
// admits every value up to iejJustify; a larger byte yields the fallback instead of an enum value
// with no name.
template <typename E>
E EnumByte(TIEStream& s, int count, E fallback) {
  const uint8_t v = s.ReadByte();
  return v < count ? static_cast<E>(v) : fallback;
}

}  // namespace

// Field order is the format: nothing tags a field, so each write here must match a read in
// LoadFromStream. The two ruler bytes read for V < 10101 are not written.
void TIETextLayer::SaveToStream(TIEStream& s, bool /*MetaOnly*/, int32_t /*CompressionFormat*/,
                                int32_t /*DAZVersion*/) {
  const size_t start = TIELayerRecord::BeginWrite(s, *this);
  s.WriteWideString(fText);
  s.WriteWideString(fRichText);
  s.WriteBool(fEnableFormatting);
  s.WriteByte(fBorderShape);
  TIELayerRecord::WriteFont(s, *fFont);
  s.WriteBool(fAutoSize);
  s.WriteBool(fReadOnly);
  s.WriteByte(fAlignment);
  s.WriteByte(fLayout);
  s.WriteBool(fWordWrap);
  s.WriteDouble(fHorzMargin);
  s.WriteDouble(fVertMargin);
  s.WriteByte(fTextOverflow);
  s.WriteDouble(fBorderRotate);
  s.WriteDouble(fTextOffsetX);
  s.WriteDouble(fTextOffsetY);
  s.WriteInt32(fMaxWidth);
  TIELayerRecord::FinishWrite(s, start);
}

void TIETextLayer::LoadFromStream(TIEStream& s) {
  TIELayerRecord::TUpdatingScope updating(*this);
  size_t start = 0;
  // V decides which later fields exist. A gate that is wrong by one field shifts every read after
  // it.
  const int32_t V = TIELayerRecord::ReadCommon(s, *this, start);
  fText = s.ReadWideString();
  if (V >= 8006) {
    fRichText = s.ReadWideString();
    fEnableFormatting = s.ReadBool();
  } else {
    fRichText.clear();
    fEnableFormatting = false;
  }
  fBorderShape = static_cast<TIEShape>(TIELayerRecord::ReadShape(s));
  TIELayerRecord::ReadFont(s, *fFont);
  fAutoSize = s.ReadBool();
  fReadOnly = s.ReadBool();
  fAlignment = EnumByte(s, iejJustify + 1, iejLeft);
  fLayout = EnumByte(s, ielCenter + 1, ielTop);
  // Below 8000 these fields are absent and the layer keeps the values it already had, unlike the
  // rich text above, which is cleared.
  if (V >= 8000) {
    fWordWrap = s.ReadBool();
    fHorzMargin = s.ReadDouble();
    fVertMargin = s.ReadDouble();
    fTextOverflow = EnumByte(s, ieoHide + 1, ieoTruncate);
    if (V < 10101) {
      fRulerMode = s.ReadByte() != 0 ? iermLabel : iermNone;
      fRulerUnits = EnumByte(s, ieuMiles + 1, ieuPixels);
    }
  }
  if (V >= 8002) fBorderRotate = s.ReadDouble();
  if (V >= 9025) {
    fTextOffsetX = s.ReadDouble();
    fTextOffsetY = s.ReadDouble();
  }
  if (V >= 13600) fMaxWidth = s.ReadInt32();
  TIELayerRecord::FinishRead(s, *this, start);
  fNotifiedFont = *fFont;  // the font read is no change to react to
  updating.Release();
  InvalidateCache();
}

}  // namespace zz
