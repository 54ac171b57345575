// libFuzzer target of the clipboard's private layer form: any bytes either
// throw the corrupt-stream error or give layers that encode again and whose
// copy decodes to as many layers.
#include <memory>
#include <vector>

#include "document/ie_exception.h"
#include "layers/layer_factory.h"
#include "view/layer_clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  std::vector<std::unique_ptr<TIELayer>> layers;
  try {
    layers = DecodeLayers(std::vector<uint8_t>(data, data + size), DefaultLayerFactory());
  } catch (const EIEException&) {
    return 0;
  }
  // Layers that were read must copy again: an error here escapes and is reported.
  std::vector<const TIELayer*> view;
  for (const auto& l : layers) view.push_back(l.get());
  const std::vector<uint8_t> copied = EncodeLayers(view);
  // ... and the copy must paste: an error here escapes too.
  if (DecodeLayers(copied, DefaultLayerFactory()).size() != layers.size()) std::abort();
  return 0;
}
