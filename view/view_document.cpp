// The view's document services: its input/output object (over the whole
// stack, so layered files replace it),
// the undo history, and the picture dialog and reader for image layers.
#include "imageio/stack_io_host.h"
#include "undo/proc.h"
#include "view/view.h"

namespace zz {

void TZuzirIzView::InitDocumentServices() {
  fIOHost = std::make_unique<TStackIOHost>(*this);
  fOpenPictureDialog = [this](std::string& FileName) { return AskPictureFileName(FileName); };
  fProc = std::make_unique<TZuzirIzProc>(*this);
}

TZuzirIzIO& TZuzirIzView::IO() { return fIOHost->IO(); }

TZuzirIzProc& TZuzirIzView::Proc() { return *fProc; }

}  // namespace zz
