// The image layer's record: common part, magnifier, filter fields and pixels.
#include "daz/image_record.h"

#include "daz/layer_record.h"
#include "daz/raw_image.h"
#include "document/ie_exception.h"
#include "imageio/file_types.h"
#include "layers/image_layer.h"

namespace zz {

namespace {

int32_t gLayerJPEGQuality = 80;

bool AlphaEntirelyOpaque(const TIEBitmap& b) {
  const TIEBitmap* a = b.AlphaChannelOrNull();
  if (!a || a->IsEmpty()) return true;
  const int w = a->Width();
  for (int y = 0; y < a->Height(); ++y) {
    const uint8_t* row = a->GetScanline(y);
    for (int x = 0; x < w; ++x)
      if (row[x] != 255) return false;
  }
  return true;
}

void WriteCodecPixels(TIEStream& s, int32_t Format, const TIEBitmap& bmp) {
  const TIEFileFormatInfo* info = IEFileFormatInfo(Format);
  if (!info || !info->WriteFunction) throw EIEException("Unable to save layer pixels as type " + std::to_string(Format));
  TIOParams params;
  params.JPEG_Quality = gLayerJPEGQuality;
  std::vector<uint8_t> out;
  bool ok;
  if (bmp.PixelFormat() == ie1g || bmp.PixelFormat() == ie8g || bmp.PixelFormat() == ie24RGB) {
    ok = info->WriteFunction(bmp, params, out);
  } else {
    TIEBitmap rgb;
    rgb.Assign(bmp);
    rgb.SetPixelFormat(ie24RGB);
    ok = info->WriteFunction(rgb, params, out);
  }
  if (!ok || out.empty()) throw EIEException("Unable to save layer pixels as type " + std::to_string(Format));
  s.WriteBytes(out.data(), out.size());
}

}  // namespace

int32_t DAZStoredFormat(int32_t CompressionFormat, const TIEBitmap& Bitmap) {
  if (CompressionFormat == 1 || CompressionFormat == 10001) return -1;
  if (CompressionFormat >= 9998) return AlphaEntirelyOpaque(Bitmap) ? 3 : CompressionFormat - 10000;
  return CompressionFormat;
}

int32_t DAZLayerJPEGQuality() { return gLayerJPEGQuality; }

TIEDAZJPEGQualityScope::TIEDAZJPEGQualityScope(int32_t Quality) : fOld(gLayerJPEGQuality) {
  gLayerJPEGQuality = Quality;
}

TIEDAZJPEGQualityScope::~TIEDAZJPEGQualityScope() { gLayerJPEGQuality = fOld; }

void TIEImageLayer::SaveToStream(TIEStream& s, bool MetaOnly, int32_t CompressionFormat,
                                 int32_t /*DAZVersion*/) {
  const size_t start = TIELayerRecord::BeginWrite(s, *this);
  uint8_t pad[8] = {};
  pad[0] = fMagnify.Enabled ? 1 : 0;
  s.WriteBytes(pad, 8);
  s.WriteDouble(fMagnify.Rate);
  pad[0] = fMagnify.Style;
  pad[1] = fMagnify.Source;
  s.WriteBytes(pad, 8);
  s.WriteByte(fResampleFilter);
  s.WriteBool(fUseResampleFilter);

  const int32_t fmt = DAZStoredFormat(CompressionFormat, *fBitmap);
  const bool hasPixels = !MetaOnly && fBitmap->Width() > 1;
  s.WriteBool(hasPixels);
  s.WriteInt32(fmt);
  if (hasPixels) {
    if (fmt == -1 || fmt == -2) {
      const size_t lenAt = s.Position();
      s.WriteInt32(0);
      if (fmt == -2) {
        WriteRawImage(s, *fBitmap);
      } else {
        TIEStream raw;
        WriteRawImage(raw, *fBitmap);
        const std::vector<uint8_t> z = DeflateBytes(raw.Data().data(), raw.Size());
        s.WriteBytes(z.data(), z.size());
      }
      const size_t len = s.Position() - lenAt - 4;
      if (len > size_t(INT32_MAX)) throw EIEException("Integer out of range");
      if (len != 0) s.PatchInt32(lenAt, static_cast<int32_t>(len));
    } else {
      WriteCodecPixels(s, fmt, *fBitmap);
    }
  }
  fLayerSize = TIELayerRecord::FinishWrite(s, start);
}

void TIEImageLayer::LoadFromStream(TIEStream& s) {
  TIELayerRecord::TUpdatingScope updating(*this);
  size_t start = 0;
  TIELayerRecord::ReadCommon(s, *this, start);
  const size_t recordEnd = start + static_cast<size_t>(fLayerSize);

  uint8_t pad[8];
  s.ReadBytes(pad, 8);
  fMagnify.Enabled = pad[0] != 0;
  fMagnify.Rate = s.ReadDouble();
  s.ReadBytes(pad, 8);
  fMagnify.Style = pad[0] == iemEllipse ? iemEllipse : iemRectangle;
  fMagnify.Source = pad[1] == iemBackgroundLayer ? iemBackgroundLayer : iemCanvas;
  const uint8_t filter = s.ReadByte();
  fResampleFilter = filter <= rfWICCubicHQ ? static_cast<TResampleFilter>(filter) : rfFastLinear;
  fUseResampleFilter = s.ReadBool();
  const bool hasPixels = s.ReadBool();
  const int32_t fmt = s.ReadInt32();

  if (hasPixels) {
    if (fmt == -1 || fmt == -2) {
      const int32_t len = s.ReadInt32();
      if (len < 0 || static_cast<size_t>(len) > s.Remaining()) throw EIEException(kCorruptStream);
      const size_t dataAt = s.Position();
      const size_t dataEnd = dataAt + static_cast<size_t>(len);
      if (fmt == -2) {
        ReadRawImage(s, dataEnd, *fBitmap);
      } else {
        std::vector<uint8_t> raw;
        const TIEInflateResult r = InflateRawImage(s.Current(), static_cast<size_t>(len), raw);
        if (r == TIEInflateResult::Corrupt) throw EIEException(kCorruptStream);
        if (r == TIEInflateResult::Ok) {  // NotRaw keeps the picture
          TIEStream rs(std::move(raw));
          ReadRawImage(rs, rs.Size(), *fBitmap);
        }
      }
      s.Seek(dataEnd);
    } else {
      if (recordEnd < s.Position() || recordEnd > s.Size()) throw EIEException(kCorruptStream);
      const TIEFileFormatInfo* info = IEFileFormatInfo(fmt);
      if (!info || !info->ReadFunction) throw EIEException(kCorruptStream);
      TIOParams params;
      TIEBitmap decoded;
      if (!info->ReadFunction(s.Current(), recordEnd - s.Position(), decoded, params))
        throw EIEException(kCorruptStream);
      const TIELocation loc = fBitmap->Location();
      fBitmap->Assign(decoded);
      fBitmap->SetLocation(loc);
      s.Seek(recordEnd);
    }
  }
  InvalidateCache();
  updating.Release();
  SetModified(false);
}

}  // namespace zz
