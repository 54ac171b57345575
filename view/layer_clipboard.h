// The clipboard the view copies layers to and pastes them from. A host
// implements it over the system clipboard; TIEMemoryClipboard keeps the data
// in the object for a view without a host.
//
// One copy puts two forms at once: the private layer form (the layers' DAZ
// records, see EncodeLayers) and a PNG picture of the copied layers for other
// programs. Pasting prefers the layer form and falls back to a picture.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "document/layer.h"
#include "document/layer_factory.h"
#include "document/raster_image.h"

namespace zz {

// Name a host registers the private form under.
inline constexpr const char* kLayersClipboardFormat = "application/x-zuziriz-layers";

class TIEClipboard {
 public:
  virtual ~TIEClipboard() = default;
  // Replaces the whole content by the two forms (either may be empty).
  virtual void SetContent(const std::vector<uint8_t>& LayerData, const std::vector<uint8_t>& Png) = 0;
  // The private layer form, when the clipboard holds one.
  virtual std::optional<std::vector<uint8_t>> LayerData() const = 0;
  // A picture: PNG bytes, when the clipboard holds one.
  virtual std::optional<std::vector<uint8_t>> PngData() const = 0;
};

class TIEMemoryClipboard final : public TIEClipboard {
 public:
  void SetContent(const std::vector<uint8_t>& LayerData, const std::vector<uint8_t>& Png) override;
  std::optional<std::vector<uint8_t>> LayerData() const override { return fLayers; }
  std::optional<std::vector<uint8_t>> PngData() const override { return fPng; }
  void Clear() { fLayers.reset(), fPng.reset(); }

 private:
  std::optional<std::vector<uint8_t>> fLayers, fPng;
};

// The private form: "ZZLAYERS", version (int32), count (int32), then one DAZ
// layer record per layer (image pixels kept deflated).
std::vector<uint8_t> EncodeLayers(const std::vector<const TIELayer*>& Layers);
// Layers made with Factory (no owner). Throws "File stream is corrupt" on a
// damaged or foreign form; nothing is returned then.
std::vector<std::unique_ptr<TIELayer>> DecodeLayers(const std::vector<uint8_t>& Data,
                                                    TIELayerFactory& Factory);
// PNG bytes of Picture (alpha kept); empty on failure.
std::vector<uint8_t> EncodePng(const TIEBitmap& Picture);
// False when the bytes are not a readable PNG.
bool DecodePng(const std::vector<uint8_t>& Png, TIEBitmap& Picture);

}  // namespace zz
