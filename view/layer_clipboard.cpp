// The private clipboard form of layers and the PNG picture form.
#include "view/layer_clipboard.h"

#include <cstring>

#include "daz/container.h"
#include "daz/layer_record.h"
#include "daz/stream.h"
#include "document/ie_exception.h"
#include "imageio/io.h"

namespace zz {

namespace {

// Exactly eight characters with no terminating zero, so sizeof is the number of bytes written and
// compared.
constexpr char kMagic[8] = {'Z', 'Z', 'L', 'A', 'Y', 'E', 'R', 'S'};
// DecodeLayers accepts this value alone, so raising it makes forms written earlier unreadable.
constexpr int32_t kFormatVersion = 1;
// The smallest record (its framing) bounds how many a form can claim.
constexpr size_t kMinRecordBytes = 28;
// Pixels of image layers stay deflated, as in undo snapshots.
constexpr int32_t kDeflatedPixels = -2;

}  // namespace

// Both forms are reset first, so a copy that supplies one never leaves the other from an earlier
// copy. An empty form is kept as absent, not as an empty vector.
void TIEMemoryClipboard::SetContent(const std::vector<uint8_t>& LayerData,
                                    const std::vector<uint8_t>& Png) {
  fLayers.reset();
  fPng.reset();
  if (!LayerData.empty()) fLayers = LayerData;
  if (!Png.empty()) fPng = Png;
}

std::vector<uint8_t> EncodeLayers(const std::vector<const TIELayer*>& Layers) {
  TIEStream s;
  s.WriteBytes(kMagic, sizeof kMagic);
  s.WriteInt32(kFormatVersion);
  s.WriteInt32(static_cast<int32_t>(Layers.size()));
  // SaveToStream is not const (image layers record their stored size).
  for (const TIELayer* l : Layers)
    const_cast<TIELayer*>(l)->SaveToStream(s, false, kDeflatedPixels, kDAZContainerVersion);
  // The stream is local, so its buffer is moved out rather than copied.
  return std::move(s.Data());
}

std::vector<std::unique_ptr<TIELayer>> DecodeLayers(const std::vector<uint8_t>& Data,
                                                    TIELayerFactory& Factory) {
  TIEStream s(Data);
  char magic[sizeof kMagic];
  s.ReadBytes(magic, sizeof magic);
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) throw EIEException(kCorruptStream);
  if (s.ReadInt32() != kFormatVersion) throw EIEException(kCorruptStream);
  const int32_t count = s.ReadInt32();
  // Checked before reserve, so a false count cannot cause a huge allocation. With 100 bytes left,
  // 100 / 28 allows 3 records and a count of 4 raises.
  if (count < 0 || static_cast<size_t>(count) > s.Remaining() / kMinRecordBytes)
    throw EIEException(kCorruptStream);
  std::vector<std::unique_ptr<TIELayer>> out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const TIELayerRecordPeek p = TIELayerRecord::Peek(s, true);
    // The range is checked before the number is cast to a layer kind and given to the factory.
    if (p.Kind < 0 || p.Kind >= kLayerKindCount) throw EIEException(kCorruptStream);
    std::unique_ptr<TIELayer> l = Factory.CreateLayer(static_cast<TIELayerKind>(p.Kind), nullptr);
    // Nothing seeks between records, so each load must end where the next record begins. If one
    // raises, the layers decoded so far are freed with out.
    l->LoadFromStream(s);
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<uint8_t> EncodePng(const TIEBitmap& Picture) {
  std::vector<uint8_t> out;
  if (Picture.IsEmpty()) return out;
  TZuzirIzIO io;
  // Saving only reads the attached bitmap.
  io.AttachedBitmap(const_cast<TIEBitmap*>(&Picture));
  // Clearing drops partial output, so an empty result is the one sign of failure.
  if (!io.SaveToBuffer(out, ioPNG)) out.clear();
  return out;
}

bool DecodePng(const std::vector<uint8_t>& Png, TIEBitmap& Picture) {
  if (Png.empty()) return false;
  TZuzirIzIO io;
  io.AttachedBitmap(&Picture);
  return io.LoadFromBuffer(Png.data(), Png.size(), ioPNG) && Picture.Width() > 0 &&
         Picture.Height() > 0;
}

}  // namespace zz
