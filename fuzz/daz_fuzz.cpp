// libFuzzer target of the DAZ container reader: any bytes are loaded into a
// small document; errors are fine, crashes and leaks are not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "daz/container.h"
#include "document/ie_exception.h"
#include "layers/layer_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  TIELayerStack stack(DefaultLayerFactory());
  stack.IEBitmap()->Allocate(8, 8, TColor(0xFFFFFF), 255);
  stack.LayersAdd(ielkShape);
  TIEStream s(std::vector<uint8_t>(data, data + size));
  try {
    TIOParams params;
    if (!LayersLoadFromStream(stack, s, false, {}, &params)) return 0;
  } catch (const EIEException&) {
    return 0;
  }
  // What was read must write back: an error here escapes and is reported.
  TIEStream out;
  LayersSaveToStream(stack, out, -2, false, false, false, false, {}, 13600);
  return 0;
}
