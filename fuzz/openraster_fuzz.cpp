// libFuzzer target of OpenRaster files as the application reads them:
// through the layered-file interface, with the application's limits, into a
// small document (written back when it succeeds), appended above one, and as
// the merged picture a reader without layers takes.
#include <cstdlib>
#include <exception>
#include <vector>

#include "document/layer_stack.h"
#include "imageio/file_types.h"
#include "imageio/layered_format.h"
#include "layers/layer_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  // The fuzzer's memory limit catches any input that makes the application's
  // limits demand too much.
  const TIELayeredFormat& format = *IELayeredFormatOf(ioOpenRaster);
  try {
    for (const bool append : {false, true}) {
      TIELayerStack stack(DefaultLayerFactory());
      stack.IEBitmap()->Allocate(4, 4, TColor(0xFFFFFF), 255);
      TIOParams params;
      if (!format.Load(data, size, stack, append, params, {})) {
        if (params.ErrorReason.empty()) std::abort();  // a failure always says why
        if (stack.LayersCount() != 1) std::abort();    // and leaves the document
        continue;
      }
      if (stack.LayersCount() < (append ? 2 : 1)) std::abort();
      std::vector<uint8_t> again;
      TIOParams out;
      format.Save(stack, again, false, out, {});
    }
    TIEBitmap merged;
    TIOParams p;
    if (format.LoadPicture(data, size, merged, p) && merged.IsEmpty()) std::abort();
  } catch (const std::exception&) {
    // reported by the interface's callers as a failed load or save
  }
  return 0;
}
