// The image layer's record: common part, magnifier, filter fields and pixels.
#include "daz/image_record.h"

#include <algorithm>

#include "daz/bitmap_access.h"
#include "daz/layer_record.h"
#include "daz/raw_image.h"
#include "document/ie_exception.h"
#include "imageio/file_types.h"
#include "layers/image_layer.h"

namespace zz {

namespace {

// Shared by all image layers being written. WriteCodecPixels reads it because SaveToStream has no
// quality parameter; TIEDAZJPEGQualityScope swaps it for the length of a save.
int32_t gLayerJPEGQuality = 80;

// A missing or empty alpha channel counts as opaque. Otherwise the scan stops at the first sample
// other than 255, so only opaque pictures cost a full pass.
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

// Pixels in a codec's form must also read back from the record alone: the
// codec can write and read, and its data carries the picture's size (raw
// bitmaps take theirs from the caller).
bool CodecStoresPixels(int32_t Format) {
  if (Format == ioBMPRAW || !DAZIsRasterCodecFormat(Format)) return false;
  // The info pointer cannot be null here: DAZIsRasterCodecFormat has already found the entry.
  return IEFileFormatInfo(Format)->WriteFunction != nullptr;
}

// Appends the encoded picture without a length in front. The reader takes everything up to the end
// of the record as codec data, so nothing may be written after it.
void WriteCodecPixels(TIEStream& s, int32_t Format, const TIEBitmap& bmp) {
  if (!CodecStoresPixels(Format)) throw EIEException("Unable to save layer pixels as type " + std::to_string(Format));
  const TIEFileFormatInfo* info = IEFileFormatInfo(Format);
  TIOParams params;
  params.JPEG_Quality = gLayerJPEGQuality;
  params.BMP_HandleTransparency = true;  // a layer's transparency is part of its pixels
  std::vector<uint8_t> out;
  bool ok;
  if (bmp.PixelFormat() == ie1g || bmp.PixelFormat() == ie8g || bmp.PixelFormat() == ie24RGB) {
    ok = info->WriteFunction(bmp, params, out);
  } else {
    // Other pixel formats are converted in a copy, so that saving does not change the layer's own
    // bitmap.
    TIEBitmap rgb;
    rgb.Assign(bmp);
    rgb.SetPixelFormat(ie24RGB);
    ok = info->WriteFunction(rgb, params, out);
  }
  // An encoder that reports success but delivers no bytes counts as failed, or the record would
  // claim pixels it does not hold.
  if (!ok || out.empty()) throw EIEException("Unable to save layer pixels as type " + std::to_string(Format));
  s.WriteBytes(out.data(), out.size());
}

}  // namespace

int32_t DAZStoredFormat(int32_t CompressionFormat, const TIEBitmap& Bitmap) {
  if (CompressionFormat == 1 || CompressionFormat == 10001) return -1;
  // For a picture with transparency 9998 gives -2 (raw) and 9999 gives -1 (deflated raw); an
  // opaque one gives 3 in both cases. 10001 has to be caught above, or it would come out as 1.
  if (CompressionFormat >= 9998) return AlphaEntirelyOpaque(Bitmap) ? 3 : CompressionFormat - 10000;
  // JPEG has no alpha channel: a layer with transparency would come back opaque.
  if (CompressionFormat == ioJPEG && !AlphaEntirelyOpaque(Bitmap)) return ioPNG;
  return CompressionFormat;
}

bool DAZCarriesPixels(const TIEBitmap& Bitmap) {
  return !Bitmap.IsEmpty() && (Bitmap.Width() > 1 || Bitmap.Height() > 1);
}

bool DAZIsRasterCodecFormat(int32_t Format) {
  if (Format == ioIEV || Format == ioDAZ || Format == ioALL) return false;
  const TIEFileFormatInfo* info = IEFileFormatInfo(Format);
  return info && info->ReadFunction;
}

bool DAZCanStorePixelsAs(int32_t CompressionFormat) {
  const auto writable = [](int32_t f) { return f == -1 || f == -2 || CodecStoresPixels(f); };
  if (CompressionFormat == 1 || CompressionFormat == 10001) return true;
  // A choice stores opaque layers as JPEG and the others in the chosen form.
  if (CompressionFormat >= 9998) return writable(CompressionFormat - 10000) && writable(ioJPEG);
  // Plain JPEG also needs a PNG writer, because DAZStoredFormat switches to PNG for layers with
  // transparency.
  return writable(CompressionFormat) && (CompressionFormat != ioJPEG || writable(ioPNG));
}

int32_t DAZLayerJPEGQuality() { return gLayerJPEGQuality; }

// Remembers the previous quality, so scopes may nest and the old value returns even when a save
// ends in an exception.
TIEDAZJPEGQualityScope::TIEDAZJPEGQualityScope(int32_t Quality) : fOld(gLayerJPEGQuality) {
  gLayerJPEGQuality = Quality;
}

TIEDAZJPEGQualityScope::~TIEDAZJPEGQualityScope() { gLayerJPEGQuality = fOld; }

void TIEImageLayer::SaveToStream(TIEStream& s, bool MetaOnly, int32_t CompressionFormat,
                                 int32_t /*DAZVersion*/) {
  const size_t start = TIELayerRecord::BeginWrite(s, *this);
  // Both 8-byte blocks come from this array: the first holds the flag and seven zeros, the second
  // the style, the source and six zeros. LoadFromStream reads blocks of the same size.
  uint8_t pad[8] = {};
  pad[0] = Magnify.Enabled ? 1 : 0;
  s.WriteBytes(pad, 8);
  s.WriteDouble(Magnify.Rate);
  pad[0] = Magnify.Style;
  pad[1] = Magnify.Source;
  s.WriteBytes(pad, 8);
  s.WriteByte(fResampleFilter);
  s.WriteBool(fUseResampleFilter);

  // The format is written even when no pixels follow, so the fixed fields have the same layout in
  // every image record.
  const int32_t fmt = DAZStoredFormat(CompressionFormat, *fBitmap);
  const bool hasPixels = !MetaOnly && DAZCarriesPixels(*fBitmap);
  s.WriteBool(hasPixels);
  s.WriteInt32(fmt);
  if (hasPixels) {
    if (fmt == -1 || fmt == -2) {
      const size_t lenAt = s.Position();
      // Placeholder for the data length, which is known only after the pixels are written.
      s.WriteInt32(0);
      if (fmt == -2) {
        WriteRawImage(s, *fBitmap);
      } else {
        TIEStream raw;
        raw.Reserve(size_t(fBitmap->RowLen()) * size_t(fBitmap->Height()) * 4 / 3 + 4096);
        WriteRawImage(raw, *fBitmap);
        const std::vector<uint8_t> z = DeflateBytes(raw.Data().data(), raw.Size());
        s.WriteBytes(z.data(), z.size());
      }
      // The 4 bytes of the length field do not count: with lenAt 1000 and the position at 1504 the
      // length is 500.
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
  // ReadCommon has checked that this length fits the stream. It bounds all pixel reading below.
  const size_t recordEnd = start + static_cast<size_t>(fLayerSize);

  uint8_t pad[8];
  s.ReadBytes(pad, 8);
  Magnify.Enabled = pad[0] != 0;
  Magnify.Rate = s.ReadDouble();
  s.ReadBytes(pad, 8);
  // An unknown style or source falls back to a default instead of failing the whole record.
  Magnify.Style = pad[0] == iemEllipse ? iemEllipse : iemRectangle;
  Magnify.Source = pad[1] == iemBackgroundLayer ? iemBackgroundLayer : iemCanvas;
  const uint8_t filter = s.ReadByte();
  fResampleFilter = filter <= rfWICCubicHQ ? static_cast<TResampleFilter>(filter) : rfFastLinear;
  fUseResampleFilter = s.ReadBool();
  const bool hasPixels = s.ReadBool();
  const int32_t fmt = s.ReadInt32();

  // The fields above were read without regard to the declared length, so a record that is too
  // short shows up only here.
  if (recordEnd < s.Position() || recordEnd > s.Size()) throw EIEException(kCorruptStream);
  if (hasPixels) {
    if (fmt == -1 || fmt == -2) {
      const int32_t len = s.ReadInt32();
      // Reading the length may itself have passed recordEnd; std::min then makes the remainder 0
      // where the unsigned subtraction would wrap to a huge number. With recordEnd 1000 and the
      // position at 1002 only a length of 0 gets through, and FinishRead rejects that.
      if (len < 0 || static_cast<size_t>(len) > recordEnd - std::min(recordEnd, s.Position()))
        throw EIEException(kCorruptStream);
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
      // The declared length decides where reading goes on, however much of the data the picture
      // needed.
      s.Seek(dataEnd);
      TIELayerRecord::FinishRead(s, *this, start);
    } else {
      // A codec of the layered or vector kinds would read records inside records.
      if (!DAZIsRasterCodecFormat(fmt)) throw EIEException(kCorruptStream);
      const TIEFileFormatInfo* info = IEFileFormatInfo(fmt);
      TIOParams params;
      params.BMP_HandleTransparency = true;
      TIEBitmap decoded;
      // No length is stored for codec data, so the codec gets the rest of the record.
      if (!info->ReadFunction(s.Current(), recordEnd - s.Position(), decoded, params))
        throw EIEException(kCorruptStream);
      // Reached only after a successful decode, so a failed one leaves the bitmap alone. The
      // pixels move into the existing bitmap object.
      TIEBitmapAccess::Take(*fBitmap, decoded);
      // Kept with the picture: a PDF export embeds a layer that came as JPEG as JPEG again.
      params.FileType = fmt;
      fBitmap->SetParams(std::make_unique<TIOParams>(params));
      s.Seek(recordEnd);
    }
  } else {
    TIELayerRecord::FinishRead(s, *this, start);
  }
  InvalidateCache();
  updating.Release();
  // Comes last, so that a change noted by the steps above does not leave a freshly read layer
  // marked as modified.
  SetModified(false);
}

}  // namespace zz
