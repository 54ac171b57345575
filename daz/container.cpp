/*
 * Reads and writes the DAZ container: a header, an optional thumbnail, then one record per layer.
 * Saving picks the layers, writes the header with their count, adds the preview and lets each
 * layer write its own record. Loading reads the header, builds all layers apart from the stack and
 * changes the stack only after the last record has been read. Layer 0 is special: it is never
 * removed, and a loaded state is moved into the existing object. A stream that is not DAZ yields
 * false, a broken one raises EIEException.
 */
#include "daz/container.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "daz/bitmap_access.h"
#include "daz/image_record.h"
#include "document/pixel_budget.h"
#include "daz/layer_record.h"
#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "imageio/codecs/codecs.h"
#include "imageio/file_types.h"
#include "imageio/atomic_file.h"
#include "imageio/io.h"

namespace zz {

namespace {

// Smallest number of bytes a record of each form can take: the framing of a
// current record, the fixed fields of a legacy one.
constexpr size_t kMinRecordBytes = 28;
constexpr size_t kMinLegacyRecordBytes = 36;

// The factor 100.0 moves the calculation to double, so a large done cannot overflow int32.
int32_t Percent(int32_t done, int32_t total) { return IERound(done * 100.0 / total); }

// Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would not
// fit when shifted by 24.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Length of the PNG stream at p (through its IEND chunk), 0 when it is not one.
size_t PngStreamLength(const uint8_t* p, size_t n) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n < 8 || std::memcmp(p, kSig, 8) != 0) return 0;
  size_t at = 8;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, 12 bytes around the
  // data. An IHDR with 13 data bytes moves at from 8 to 33. Since at never passes n, the
  // subtraction cannot wrap.
  while (n - at >= 12) {
    const uint64_t len = BigEndian32(p + at);
    // Compared with what is left instead of adding len to at, so a huge length cannot overflow.
    // Checksums are not verified.
    if (len > n - at - 12) return 0;
    const bool iend = std::memcmp(p + at + 4, "IEND", 4) == 0;
    at += size_t(len) + 12;
    if (iend) return at;
  }
  return 0;
}

// Decodes into a local picture first, so Out keeps its content when decoding fails.
void DecodeThumbnail(const uint8_t* p, size_t n, bool Jpeg, TIEBitmap& Out) {
  TIOParams params;
  TIEBitmap pic;
  const bool ok = Jpeg ? ReadJPEG(p, n, pic, params) : ReadPNG(p, n, pic, params);
  if (!ok) throw EIEException(kCorruptStream);
  Out.Assign(pic);
}

// Restores what writing changes for its duration, also after an error.
struct SaveStateGuard {
  TIELayerStack& s;
  int32_t current;
  bool constrains;
  explicit SaveStateGuard(TIELayerStack& st)
      : s(st), current(st.LayersCurrent()), constrains(st.LayersSelectConstrains()) {
    // The constraint is switched off only after the initialisers have recorded the old values.
    s.SetLayersSelectConstrains(false);
  }
  ~SaveStateGuard() {
    // The current layer goes back first, while the constraint is still off; the old constraint
    // setting follows.
    if (s.LayersCurrent() != current) s.SetCurrentLayerEx(current, false, false, false);
    s.SetLayersSelectConstrains(constrains);
  }
};

// Pairs suspend and resume on every way out of the loader, including its early return and its
// exceptions.
struct RepaintGuard {
  TIELayerStack& s;
  explicit RepaintGuard(TIELayerStack& st) : s(st) { s.SuspendRepaint(); }
  ~RepaintGuard() { s.ResumeRepaint(); }
};

// False means "save without a preview" and is no error. The picture comes from the selected layer
// when a single layer other than layer 0 is written, otherwise from the merged stack.
bool MakeThumbnail(TIELayerStack& Stack, bool ExcludeLayer0, int32_t Written, TIEBitmap& pic) {
  const int32_t ts = IEGlobalSettings().ThumbnailSize;
  // The preview is optional: a canvas above the pixel budget cannot be
  // flattened for it, but its layers still save.
  if (!(ExcludeLayer0 && Written == 1)) {
    const TRect r = Stack.LayersRect();
    if (!IEPixelBudgetExcess(r.Width(), r.Height()).empty()) return false;
  }
  if (ExcludeLayer0 && Written == 1) {
    Stack.FirstSelectedLayer()->CopyToBitmap(pic, ts, ts, true, true);
  } else {
    Stack.LayersSaveMergedTo(pic, ts < 1000);
  }
  if (pic.IsEmpty() || pic.Width() < 5 || pic.Height() < 5) return false;
  const int32_t w = pic.Width(), h = pic.Height();
  // Scales in proportion. With ts = 100, a picture of 400 x 200 becomes 200 x 100 and one of 200 x
  // 400 becomes 100 x 200.
  if (h > w && w > ts) {
    pic.Resample(ts, std::max(1, IERound(double(h) * ts / w)), IEGlobalSettings().DefaultResampleFilter);
  } else if (h > ts) {
    // The lower bound of 1 matters for thin pictures: 5 x 2000 with ts = 100 gives a width of
    // 0.25, which would round to 0.
    pic.Resample(std::max(1, IERound(double(w) * ts / h)), ts, IEGlobalSettings().DefaultResampleFilter);
  }
  if (pic.PixelFormat() != ie24RGB) pic.SetPixelFormat(ie24RGB);
  return true;
}

}  // namespace

// Dst remains the same object, so pointers to it stay valid. Properties travel through a metadata
// record, while the pixels are moved and leave Src's bitmap empty.
void LayerTakeOver(TIELayer& Dst, TIELayer& Src) {
  TIEStream meta;
  Src.SaveToStream(meta, true, -2, kDAZContainerVersion);
  // Read before the pixels leave Src and set on Dst after the load, so the load cannot replace it.
  const int32_t size = Src.LayerSize();
  meta.Seek(0);
  Dst.LoadFromStream(meta);
  TIEBitmap* dst = Dst.GetBitmap();
  TIEBitmap* src = Src.GetBitmap();
  // An empty source leaves Dst's own picture in place, which is how a layer 0 record without
  // pixels keeps the present one.
  if (dst && src && !src->IsEmpty()) TIEBitmapAccess::Take(*dst, *src);
  Dst.SetLayerSize(size);
  Dst.InvalidateCache();
  Dst.SetModified(false);
}

// The 25 bytes are the 13 of the magic plus three int32: version, compression and layer count. The
// version is assembled with its low byte first.
bool DAZIsStream(const uint8_t* Data, size_t Size) {
  if (Size < 25 || std::memcmp(Data, kDAZMagic, 13) != 0) return false;
  const int32_t v = static_cast<int32_t>(uint32_t(Data[13]) | uint32_t(Data[14]) << 8 |
                                         uint32_t(Data[15]) << 16 | uint32_t(Data[16]) << 24);
  return v > 0;
}

// False means "not a DAZ stream" and leaves the position where it was; damage after that point
// raises an exception. With a null Thumbnail the preview is stepped over without being decoded.
bool DAZReadHeader(TIEStream& s, TIEDAZHeader& h, TIEBitmap* Thumbnail) {
  const size_t start = s.Position();
  if (s.Remaining() < 25 || std::memcmp(s.Current(), kDAZMagic, 13) != 0) return false;
  s.Skip(13);
  h = TIEDAZHeader{};
  h.Version = s.ReadInt32();
  if (h.Version <= 0) {
    s.Seek(start);
    return false;
  }
  h.Compression = s.ReadInt32();
  h.LayerCount = s.ReadInt32();
  bool thumbRead = false;
  // Older headers end after the layer count, so size and description keep their defaults.
  if (h.Version >= 7000) {
    h.Width = s.ReadInt32();
    h.Height = s.ReadInt32();
    h.Description = s.ReadWideString();
    if (h.Version >= 8002) h.Layer0Included = s.ReadBool();
    h.HasThumbnail = s.ReadBool();
    if (h.HasThumbnail) {
      if (h.Version >= 7003) {
        const size_t p = s.Position();
        const int32_t len = s.ReadInt32();
        // The length includes its own four bytes: 1004 means 1000 bytes of picture. Testing for
        // less than 4 first keeps the unsigned subtraction from wrapping.
        if (len < 4 || static_cast<size_t>(len) - 4 > s.Remaining()) throw EIEException(kCorruptStream);
        if (Thumbnail) {
          // The preview is a JPEG from version 9030 on and a PNG before.
          DecodeThumbnail(s.Current(), static_cast<size_t>(len) - 4, h.Version >= 9030, *Thumbnail);
          thumbRead = true;
        }
        // Measured from the length field, so the next read starts correctly whether or not the
        // preview was decoded.
        s.Seek(p + static_cast<size_t>(len));
      } else {
        // No length before it: the PNG's own chunks tell where it ends.
        const size_t len = PngStreamLength(s.Current(), s.Remaining());
        if (len == 0) throw EIEException(kCorruptStream);
        if (Thumbnail) {
          DecodeThumbnail(s.Current(), len, false, *Thumbnail);
          thumbRead = true;
        }
        s.Skip(len);
      }
    }
  }
  // A caller's bitmap is emptied when the file has no preview, so an old picture cannot pass for
  // this document's.
  if (Thumbnail && !thumbRead) Thumbnail->Assign(TIEBitmap());
  return true;
}

// Writes the fields in the order DAZReadHeader expects, but stops before the thumbnail flag, which
// the caller must write next.
void DAZWriteHeader(TIEStream& s, int32_t CompressionFormat, int32_t LayerCount, int32_t Width,
                    int32_t Height, const std::string& Description, bool Layer0Included) {
  s.WriteBytes(kDAZMagic, 13);
  s.WriteInt32(kDAZContainerVersion);
  s.WriteInt32(CompressionFormat);
  s.WriteInt32(LayerCount);
  s.WriteInt32(Width);
  s.WriteInt32(Height);
  s.WriteWideString(Description);
  s.WriteBool(Layer0Included);
}

void LayersSaveToStream(TIELayerStack& Stack, TIEStream& s, int32_t CompressionFormat,
                        bool SelectedOnly, bool ExcludeLayer0, bool ExcludeImageLayers,
                        bool SaveThumbnail, const TIEDAZProgress& Progress, int32_t DAZVersion,
                        const TIOParams* Params) {
  if (Progress) Progress(0);
  // A version below 9010 is replaced by the current one.
  if (DAZVersion < 9010) DAZVersion = kDAZContainerVersion;
  SaveStateGuard state(Stack);
  Stack.LayoutLayers();

  // Collected before anything is written because the header needs the count. The filters add up: a
  // layer must pass each of them, and stack order is kept.
  std::vector<int32_t> chosen;
  for (int32_t i = 0; i < Stack.LayersCount(); ++i) {
    TIELayer* l = Stack.Layers(i);
    if (SelectedOnly && !l->Selected()) continue;
    if (ExcludeImageLayers && l->Kind() == ielkImage) continue;
    if (ExcludeLayer0 && i == 0) continue;
    chosen.push_back(i);
  }
  const int32_t count = static_cast<int32_t>(chosen.size());

  // The pixels dominate: room for them up front saves regrowing the stream.
  size_t expected = s.Position() + 4096;
  for (int32_t i : chosen) {
    expected += 1024;
    // Only image layers store pixels; asking a vector layer would render it.
    if (Stack.Layers(i)->Kind() != ielkImage) continue;
    if (const TIEBitmap* b = Stack.Layers(i)->GetBitmap(); b && !b->IsEmpty()) {
      expected += size_t(b->RowLen()) * size_t(b->Height());
      if (const TIEBitmap* a = b->AlphaChannelOrNull()) expected += size_t(a->RowLen()) * size_t(a->Height());
    }
  }
  // The estimate adds up uncompressed rows, so it is applied for these two formats only.
  if (CompressionFormat == -2 || CompressionFormat == 9998) s.Reserve(expected);
  const TRect r = Stack.LayersRect();
  DAZWriteHeader(s, CompressionFormat, count, r.Width(), r.Height(),
                 Params ? Params->DAZ_Description : std::string(), !ExcludeLayer0);

  if (IEGlobalSettings().ThumbnailSize <= 0) SaveThumbnail = false;
  TIEBitmap pic;
  std::vector<uint8_t> bytes;
  if (SaveThumbnail) SaveThumbnail = MakeThumbnail(Stack, ExcludeLayer0, count, pic);
  // Encoded before the flag: a preview JPEG cannot hold (a side above 65500
  // pixels, as a very wide document's is) is left out, the layers still save.
  if (SaveThumbnail) {
    TIOParams jp;
    SaveThumbnail = WriteJPEG(pic, jp, bytes);
  }
  s.WriteBool(SaveThumbnail);
  if (SaveThumbnail) {
    const size_t p = s.Position();
    // A placeholder, patched once the end is known. The length counts these four bytes too, as the
    // reader expects.
    s.WriteInt32(0);
    s.WriteBytes(bytes.data(), bytes.size());
    const size_t len = s.Position() - p;
    if (len > size_t(INT32_MAX)) throw EIEException("Integer out of range");
    s.PatchInt32(p, static_cast<int32_t>(len));
  }

  std::unique_ptr<TIEDAZJPEGQualityScope> quality;
  // Lives until the function ends and so covers every record written below; used only for format 3
  // with parameters given.
  if (CompressionFormat == 3 && Params) quality = std::make_unique<TIEDAZJPEGQualityScope>(Params->JPEG_Quality);
  for (int32_t i : chosen) {
    if (Progress) Progress(Percent(i + 1, count + 1));
    Stack.Layers(i)->SaveToStream(s, false, CompressionFormat, DAZVersion);
  }
}

// Runs in two phases, reading and then swapping in. Both a false return and an exception from the
// reading phase leave the stack's layers as they were.
bool LayersLoadFromStream(TIELayerStack& Stack, TIEStream& s, bool Append,
                          const TIEDAZProgress& Progress, TIOParams* Params) {
  RepaintGuard repaint(Stack);
  if (Progress) Progress(0);
  TIEDAZHeader h;
  if (!DAZReadHeader(s, h, nullptr)) return false;
  const int32_t V = h.Version;
  const size_t minRecord = V >= 6400 ? kMinRecordBytes : kMinLegacyRecordBytes;
  // Refuses an impossible count before any layer is created: 2800 remaining bytes hold at most 100
  // records of 28. Dividing avoids the overflow a multiplication could bring.
  if (h.LayerCount < 0 || static_cast<size_t>(h.LayerCount) > s.Remaining() / minRecord)
    throw EIEException(kCorruptStream);

  // Read everything into layers of our own first; the stack changes only
  // once every record has been read.
  TIELayerFactory& factory = Stack.Factory();
  std::unique_ptr<TIELayer> layer0;  // the new state of layer 0, when the file has it
  std::vector<std::unique_ptr<TIELayer>> added;
  for (int32_t i = 0; i < h.LayerCount; ++i) {
    // Dividing by count + 1 keeps the figure below 100 while records are read: three layers report
    // 25, 50 and 75.
    if (Progress) Progress(Percent(i + 1, h.LayerCount + 1));
    int32_t kind = ielkImage;
    // Records before 6400 are read as image layers, the preset kind.
    if (V >= 6400) kind = TIELayerRecord::Peek(s, true).Kind;
    const bool intoLayer0 = !Append && i == 0 && h.Layer0Included;
    // Checked before the cast, so the factory is asked only for kinds in range.
    if (kind < 0 || kind >= kLayerKindCount)
      throw EIEException(std::string(msg::kInvalidLayerType) + std::to_string(kind));
    if (intoLayer0 && kind != ielkImage) throw EIEException(kCorruptStream);
    std::unique_ptr<TIELayer> l = factory.CreateLayer(static_cast<TIELayerKind>(kind), nullptr);
    if (intoLayer0) {
      // Layer 0's own properties stand for any field an older record lacks;
      // its pixels are not copied: the layer read starts empty, and stays so
      // when the record carries none, which then keeps layer 0's picture.
      TIEStream meta;
      Stack.Layers(0)->SaveToStream(meta, true, -2, kDAZContainerVersion);
      meta.Seek(0);
      l->LoadFromStream(meta);
      l->GetBitmap()->Assign(TIEBitmap());
    }
    if (V >= 6400) l->LoadFromStream(s);
    else TIELayerRecord::ReadLegacy(s, *l, *l->GetBitmap(), V, h.Compression);
    if (intoLayer0) layer0 = std::move(l);
    else added.push_back(std::move(l));
  }

  // Swap in. The parameters, too, change only now: a failed load leaves
  // them describing the document that stays.
  if (Params) {
    // A compression that pixels cannot be stored with is not taken over; the earlier setting
    // remains.
    if (DAZCanStorePixelsAs(h.Compression)) Params->DAZ_Compression = h.Compression;
    Params->DAZ_Version = V;
    Params->DAZ_LayerCount = h.LayerCount;
    Params->DAZ_Description.clear();
    Params->ImageCount = 1;
    if (V >= 7000) {
      Params->DAZ_Description = h.Description;
      Params->Width = Params->OriginalWidth = h.Width;
      Params->Height = Params->OriginalHeight = h.Height;
    }
  }
  // Goes from the top down so that a removal does not shift the indexes still to come, and stops
  // before layer 0.
  if (!Append)
    for (int32_t i = Stack.LayersCount() - 1; i >= 1; --i) Stack.LayersRemoveEx(i, false, false, false, false);
  if (layer0) LayerTakeOver(*Stack.Layers(0), *layer0);
  // Each layer goes on top of the last, so file order becomes stack order.
  for (auto& l : added) {
    const int32_t idx = Stack.LayersInsertLayer(Stack.LayersCount(), std::move(l));
    Stack.SetCurrentLayerEx(idx, false, true, false);
  }
  // These headers carry no size, so it is taken from layer 0's picture, which must already have
  // been swapped in.
  if (V < 7000 && Params) {
    const TIEBitmap* b = Stack.Layers(0)->GetBitmap();
    Params->Width = Params->OriginalWidth = b->Width();
    Params->Height = Params->OriginalHeight = b->Height();
  }
  if (!Append) {
    Stack.SetCurrentLayerEx(0, false, true, true);
    // Covers the case where the call above leaves another layer current.
    if (Stack.LayersCurrent() != 0) Stack.SetLayersCurrent(0);
  }
  return true;
}

// The document is built in memory first, so an error while saving layers comes before the file is
// touched.
void LayersSaveToFile(TIELayerStack& Stack, const std::string& FileName, int32_t CompressionFormat) {
  TIEStream s;
  LayersSaveToStream(Stack, s, CompressionFormat, false, false, false, false, {}, kDAZContainerVersion);
  if (!IEWriteFileAtomic(FileName, s.Data())) throw EIEException("Cannot create file \"" + FileName + "\"");
}

// An unreadable file and one above the size limit give the same exception; a readable file that is
// not DAZ gives false.
bool LayersLoadFromFile(TIELayerStack& Stack, const std::string& FileName, bool Append) {
  std::vector<uint8_t> bytes;
  if (!IEReadFileBytes(FileName, bytes) || bytes.size() > kMaxDAZFileSize)
    throw EIEException("Cannot open file \"" + FileName + "\"");
  TIEStream s(std::move(bytes));
  return LayersLoadFromStream(Stack, s, Append, {});
}

}  // namespace zz
