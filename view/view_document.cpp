// The view's document services: its input/output object (with the DAZ and
// OpenRaster handlers installed, so layered files replace the whole stack),
// the undo history, and the picture dialog and reader for image layers.
#include "daz/daz_io.h"
#include "openraster/openraster.h"
#include "imageio/stack_io_host.h"
#include "undo/proc.h"
#include "view/view.h"

namespace zz {

void TZuzirIzView::InitDocumentServices() {
  fIOHost = std::make_unique<TStackIOHost>(*this);
  fDAZHandler = std::make_unique<TIEDAZLayersHandler>(this, fIOHost->IO());
  InstallDAZHandler(fIOHost->IO(), *fDAZHandler);
  fORAHandler = std::make_unique<TIEOpenRasterHandler>(*this);
  fIOHost->IO().SetLayeredHandler(fORAHandler.get());
  fOpenPictureDialog = [this](std::string& FileName) { return AskPictureFileName(FileName); };
  fProc = std::make_unique<TZuzirIzProc>(*this);
}

TZuzirIzIO& TZuzirIzView::IO() { return fIOHost->IO(); }

TZuzirIzProc& TZuzirIzView::Proc() { return *fProc; }

}  // namespace zz
