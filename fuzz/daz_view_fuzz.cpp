// DAZ documents as the window opens them: through a view's I/O object into
// its layer stack, then drawn (the composite, within a small pixel budget);
// and the stored thumbnail as the file list reads it.
#include <cstdlib>
#include <exception>

#include "document/global_settings.h"
#include "imageio/io.h"
#include "view/view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  // Enough for any picture a small input can hold honestly.
  IEGlobalSettings().MaxDocumentPixels = int64_t(1) << 22;
  {
    TZuzirIzView view;
    if (view.IO().LoadFromBuffer(data, size, ioDAZ)) {
      if (view.LayersCount() < 1) std::abort();
      TIEBitmap merged;
      try {
        view.LayersSaveMergedTo(merged);
      } catch (const std::exception&) {
        // above the budget, or a layer that cannot be drawn: reported, fine
      }
    }
  }
  TIEBitmap thumb;
  TZuzirIzIO io;
  io.AttachedBitmap(&thumb);
  io.Params().DAZ_GetThumbnail = true;
  if (io.LoadFromBuffer(data, size, ioDAZ) && thumb.IsEmpty()) std::abort();
  return 0;
}
