// TStackIOHost: the input/output host over a layer stack. Layered files are
// read into and written from the whole stack. Flat pictures are read into and
// written from the current image layer's bitmap, or layer 0's when the
// current layer holds none; a load refreshes that layer and raises the
// stack's image change. It also gives the stack its picture reader, so
// that an image layer's open dialog can load files.
#pragma once

#include <string>

#include "document/layer_stack.h"
#include "imageio/io.h"

namespace zz {

class TStackIOHost final : public TIEIOHost {
 public:
  // Serves Stack (which must outlive the host) and installs IELoadPictureFile
  // as the stack's picture reader when it has none.
  explicit TStackIOHost(TIELayerStack& Stack);

  TZuzirIzIO& IO() { return fIO; }
  TIELayerStack& Stack() { return fStack; }

  TIEBitmap* IOCurrentBitmap() override;
  void IOSelectLayer0() override;
  void IOProgress(int32_t Percent) override;
  void IOFinishWork(int32_t Code) override;
  void IOImageChanged() override;
  TIELayerStack* IOLayerStack() override { return &fStack; }

 private:
  TIELayerStack& fStack;
  TZuzirIzIO fIO;
};

// Reads a picture file into Into, the type chosen by extension and then by
// content; a layered file gives its flattened picture. Into is unchanged when
// the file cannot be read; Reason, when given, then says why in the user's
// words. Damage, when given, receives what was missing from a picture read
// with damage (empty when whole).
bool IELoadPictureFile(const std::string& FileName, TIEBitmap& Into, std::string* Reason = nullptr,
                       std::string* Damage = nullptr);

}  // namespace zz
