// Layer records of containers older than 6400: no framing, every record an
// image layer whose pixels stand elsewhere in the stream.
#include "daz/bitmap_access.h"
#include "daz/image_record.h"
#include "daz/layer_record.h"
#include "daz/raw_image.h"
#include "document/ie_exception.h"
#include "imageio/file_types.h"

namespace zz {

namespace {

// 8-bit names of old files: taken as Latin-1, the code page's common part.
std::string Latin1ToUtf8(const uint8_t* p, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // A byte from 0x80 up becomes two bytes: 0xE9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 |
      // 0x29).
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Compression picks the form: -2 is a plain raw image and -1 a deflated one, both behind a length,
// while another value must name a raster codec. A payload that turns out not to be a raw image
// raises nothing and leaves Picture as it was. The stream position afterwards depends on the
// branch, so the caller restores it.
void ReadLegacyPixels(TIEStream& s, TIEBitmap& Picture, int32_t Compression) {
  if (Compression == -1 || Compression == -2) {
    const int32_t len = s.ReadInt32();
    if (len < 0 || static_cast<size_t>(len) > s.Remaining()) throw EIEException(kCorruptStream);
    const size_t end = s.Position() + static_cast<size_t>(len);
    if (Compression == -2) {
      ReadRawImage(s, end, Picture);
    } else {
      std::vector<uint8_t> raw;
      const TIEInflateResult r = InflateRawImage(s.Current(), static_cast<size_t>(len), raw);
      if (r == TIEInflateResult::Corrupt) throw EIEException(kCorruptStream);
      if (r == TIEInflateResult::Ok) {
        TIEStream rs(std::move(raw));
        ReadRawImage(rs, rs.Size(), Picture);
      }
    }
    return;
  }
  // Must come before the lookup, whose result is dereferenced without a test.
  if (!DAZIsRasterCodecFormat(Compression)) throw EIEException(kCorruptStream);
  const TIEFileFormatInfo* info = IEFileFormatInfo(Compression);
  TIOParams params;
  TIEBitmap decoded;
  // No length is stored for codec data, so the reader is offered everything up to the end of the
  // stream.
  if (!info->ReadFunction(s.Current(), s.Remaining(), decoded, params)) throw EIEException(kCorruptStream);
  TIEBitmapAccess::Take(Picture, decoded);
}

}  // namespace

// Fields are read strictly in stored order, each gate on L adding those that version brought in; a
// field the version lacks keeps the value the layer already has. The pixels are fetched by a jump
// and a return, so the stream ends just after this record's fields.
void TIELayerRecord::ReadLegacy(TIEStream& s, TIELayer& l, TIEBitmap& Picture, int32_t L,
                                int32_t Compression) {
  TUpdatingScope updating(l);
  l.fVisible = s.ReadBool();
  l.fVisibleBox = s.ReadBool();
  l.fTransparency = s.ReadInt32();
  if (L >= 7) l.fOpacity = s.ReadDouble();
  // Positions and sizes stay within +-2^30 as in current records, so layer
  // rectangles never overflow (found by fuzzing an old-version stream).
  const auto coordinate = [&s] {
    const int32_t v = s.ReadInt32();
    if (v < -(int32_t(1) << 30) || v > (int32_t(1) << 30)) throw EIEException(kCorruptStream);
    return v;
  };
  l.fPosX = coordinate();
  l.fPosY = coordinate();
  l.fCropped = s.ReadBool();
  l.fLocked = s.ReadBool();
  s.Skip(1 + 8 + 1);
  if (L >= 3) s.Skip(1);
  const uint8_t op = s.ReadByte();
  l.fOperation = op < kRenderOperationCount ? static_cast<TIERenderOperation>(op) : ielNormal;
  // Read here because of their place in the record, but stored in the layer only after the pixels
  // have loaded.
  const int32_t w = coordinate();
  const int32_t h = coordinate();
  if (L >= 3) {
    s.Skip(1 + 1);
    const int32_t n = s.ReadInt32();
    // Tested before the cast, which would turn a negative length into a huge one.
    if (n < 0) throw EIEException(kCorruptStream);
    s.Require(static_cast<size_t>(n));
    l.fName = Latin1ToUtf8(s.Current(), static_cast<size_t>(n));
    s.Skip(static_cast<size_t>(n));
    const int32_t u = s.ReadInt32();
    if (u < 0) throw EIEException(kCorruptStream);
    s.Require(static_cast<size_t>(u));
    // Current does not advance the stream, so the bytes are handed over first and skipped
    // afterwards.
    l.SetUserData(u > 0 ? s.Current() : nullptr, u);
    s.Skip(static_cast<size_t>(u));
    l.fIsMask = s.ReadBool();
  }
  if (L >= 4) l.fSelectable = s.ReadBool();
  if (L >= 6) l.fDrawOuter = s.ReadBool();
  if (L >= 8) l.fAlphaEdgeFeathering = s.ReadInt32();
  if (L >= 9) {
    l.fRotateCenterX = s.ReadDouble();
    l.fRotateCenterY = s.ReadDouble();
    l.fRotate = s.ReadDouble();
    l.fGroupIndex = s.ReadInt32();
    l.fSelected = s.ReadBool();
  }
  // Two stored int32 values add up to the absolute pixel position, say 100 + 20 = 120. The sum is
  // taken in 64 bits because two large values would overflow int32.
  const int64_t a = s.ReadInt32();
  const int64_t b = s.ReadInt32();
  const size_t back = s.Position();
  const int64_t at = a + b;
  if (at < 0 || static_cast<uint64_t>(at) > s.Size()) throw EIEException(kCorruptStream);
  s.Seek(static_cast<size_t>(at));
  ReadLegacyPixels(s, Picture, Compression);
  s.Seek(back);
  l.fResizedWidth = w;
  l.fResizedHeight = h;
  l.fClientAreaBox = TRect{};
  l.InvalidateCache();
}

}  // namespace zz
