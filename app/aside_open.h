// TAsideOpen: opens a picture or an OpenRaster document beside the window.
// The file is read on a worker into a stack of its own while the window
// keeps painting and the progress bar runs; the document changes only when
// Commit swaps the result in on the window thread, so a failed read leaves
// it exactly as it was.
#pragma once

#include <string>

#include "document/layer_stack.h"
#include "imageio/stack_io_host.h"

namespace zz {

class TProgress;
class TZuzirIzView;

class TAsideOpen {
 public:
  TAsideOpen(TZuzirIzView& View, TProgress& Progress);

  // Reads FileName with the document's reading settings; on false Error()
  // says why.
  bool Read(const std::string& FileName);
  // Whether what was read is a layered document (it replaces every layer).
  bool Layered();
  // Puts what Read delivered into the document: a layered document replaces
  // every layer, a picture the current image layer's (else the
  // background's); the document's parameters become the file's.
  void Commit();

  const std::string& Error() { return fHost.IO().LastError(); }
  // What is wrong with a picture that was read with missing or corrupt data.
  const std::string& Damage() { return fHost.IO().LastDamage(); }

 private:
  void CommitLayers();
  void CommitPicture();

  TZuzirIzView& fView;
  TProgress& fProgress;
  TIELayerStack fFile;
  TStackIOHost fHost;
};

}  // namespace zz
