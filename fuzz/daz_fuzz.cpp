// libFuzzer target of the DAZ reader, reached as the window and the
// command-line tool reach it: the input/output object over a small document.
// Errors are fine, crashes and leaks are not; what it reads writes back and
// reads again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "imageio/editor_defaults.h"
#include "imageio/file_types.h"
#include "imageio/stack_io_host.h"
#include "layers/layer_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  // Enough for any picture a small input can hold honestly; the preview of
  // a save flattens within it.
  IEGlobalSettings().MaxDocumentPixels = int64_t(1) << 22;
  TIELayerStack stack(DefaultLayerFactory());
  stack.IEBitmap()->Allocate(8, 8, TColor(0xFFFFFF), 255);
  stack.LayersAdd(ielkShape);
  TStackIOHost host(stack);
  TZuzirIzIO& io = host.IO();
  IEApplyEditorDefaults(io.Params());
  io.Params().DAZ_Compression = -2;
  try {
    if (!io.LoadFromBuffer(data, size, ioDAZ)) {
      // A refused file leaves the document whole and says why.
      if (stack.LayersCount() != 2 || io.LastError().empty()) {
        std::fprintf(stderr, "refused without its reason or with the document changed: %s\n",
                     io.LastError().c_str());
        std::abort();
      }
      return 0;
    }
  } catch (const EIEException&) {
    return 0;
  }
  // What was read must write back: an error here escapes and is reported.
  std::vector<uint8_t> out;
  if (!io.SaveToBuffer(out, ioDAZ)) {
    std::fprintf(stderr, "read but not written back: %s\n", io.LastError().c_str());
    std::abort();
  }
  // ... and what was written must read again.
  TIELayerStack again(DefaultLayerFactory());
  TStackIOHost againHost(again);
  if (!againHost.IO().LoadFromBuffer(out.data(), out.size(), ioDAZ)) {
    std::fprintf(stderr, "written but not read again: %s\n", againHost.IO().LastError().c_str());
    std::abort();
  }
  return 0;
}
