#include "app/aside_open.h"

#include "app/progress.h"
#include "document/ie_exception.h"
#include "imageio/layered_format.h"
#include "view/view.h"

namespace zz {

TAsideOpen::TAsideOpen(TZuzirIzView& View, TProgress& Progress)
    : fView(View), fProgress(Progress), fFile(View.Factory()), fHost(fFile) {
  // From the worker only the value is kept, for the window's thread to show.
  fFile.fOnProgress = [this](TIELayerStack*, int32_t Percent) { fProgress.Step(Percent); };
  fHost.IO().Params() = fView.IO().Params();
}

bool TAsideOpen::Read(const std::string& FileName) {
  return fProgress.RunAside([&] { return fHost.IO().LoadFromFile(FileName, true); });
}

bool TAsideOpen::Layered() { return IELayeredFormatOf(fHost.IO().Params().FileType) != nullptr; }

void TAsideOpen::Commit() {
  if (Layered()) CommitLayers();
  else CommitPicture();
  fView.IO().Params() = fHost.IO().Params();
}

void TAsideOpen::CommitPicture() {
  TIEIOHost& host = *fView.IO().Host();
  TIEBitmap* target = host.IOCurrentBitmap();
  if (!target) {
    host.IOSelectLayer0();
    target = host.IOCurrentBitmap();
    if (!target) throw EIEException(msg::kNoBitmapInLayer);
  }
  target->SwapContent(*fFile.Layers(0)->GetBitmap());
  target->SetModified(false);
  host.IOImageChanged();
}

void TAsideOpen::CommitLayers() {
  // The layers read aside move over; only the background is copied.
  fView.LayersReplaceDocument(*fFile.Layers(0), fFile.LayersDetachAbove());
}

}  // namespace zz
