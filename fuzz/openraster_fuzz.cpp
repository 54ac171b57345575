// libFuzzer target of the OpenRaster readers: the layered load into a small
// document (written back when it succeeds) and the merged-picture form.
#include <cstdlib>
#include <vector>

#include "document/ie_exception.h"
#include "openraster/openraster.h"
#include "layers/layer_factory.h"
#include "document/layer_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  // The application's own limits; the fuzzer's memory limit catches any
  // input that makes them demand too much.
  const TIEOpenRasterLimits limits;
  try {
    TIELayerStack stack(DefaultLayerFactory());
    stack.IEBitmap()->Allocate(4, 4, TColor(0xFFFFFF), 255);
    if (LoadOpenRaster(data, size, stack, limits)) {
      if (stack.LayersCount() < 1) std::abort();
      std::vector<uint8_t> again;
      SaveOpenRaster(stack, again);
    }
  } catch (const EIEException&) {
  }
  try {
    TIEBitmap merged;
    TIOParams p;
    if (ReadOpenRasterMerged(data, size, merged, p) && merged.IsEmpty()) std::abort();
  } catch (const EIEException&) {
  }
  return 0;
}
