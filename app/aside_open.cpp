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
  TZuzirIzView& v = fView;
  v.LayersClear(false);
  // Into the background's own bitmap, which the stack aliases.
  TIELayer* l0 = v.Layers(0);
  const bool locked = l0->Locked(), box = l0->VisibleBox();
  l0->Assign(*fFile.Layers(0));
  l0->SetLocked(locked);
  l0->SetVisibleBox(box);
  for (int32_t i = 1; i < fFile.LayersCount(); ++i)
    v.LayersInsertLayer(v.LayersCount(), v.CloneLayer(*fFile.Layers(i), &v));
  v.SetLayersCurrent(0);
  for (int32_t i = 0; i < v.LayersCount(); ++i) v.Layers(i)->SetModified(false);
  v.SetModified(false);
  v.Repaint();
}

}  // namespace zz
