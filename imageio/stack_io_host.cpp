#include "imageio/stack_io_host.h"

namespace zz {

// Change source passed to ImageChange when a load replaced the pixels.
static constexpr int32_t kImageLoaded = 1;

TStackIOHost::TStackIOHost(TIELayerStack& Stack) : fStack(Stack), fIO(this) {
  if (!fStack.fLoadPicture)
    fStack.fLoadPicture = [](const std::string& Name, TIEBitmap& Into) { return IELoadPictureFile(Name, Into); };
}

TIEBitmap* TStackIOHost::IOCurrentBitmap() {
  // Asked of the layer itself rather than the stack's alias, which is only
  // refreshed when the list changes.
  TIELayer* cur = fStack.CurrentLayer();
  return cur->Kind() == ielkImage ? cur->GetBitmap() : nullptr;
}

void TStackIOHost::IOSelectLayer0() { fStack.SetLayersCurrent(0); }

void TStackIOHost::IOProgress(int32_t Percent) {
  if (fStack.fOnProgress) fStack.fOnProgress(&fStack, Percent);
}

void TStackIOHost::IOFinishWork(int32_t /*Code*/) {
  if (fStack.fOnFinishWork) fStack.fOnFinishWork(&fStack);
}

void TStackIOHost::IOImageChanged() {
  fStack.CurrentLayer()->Update(true);
  fStack.ImageChange(kImageLoaded);
}

bool IELoadPictureFile(const std::string& FileName, TIEBitmap& Into, std::string* Reason,
                       std::string* Damage) {
  // A private object without a stack: a layered file chosen in a picture
  // dialog gives a picture instead of replacing the document.
  TIEBitmap picture;
  TZuzirIzIO io;
  io.AttachedBitmap(&picture);
  if (!io.LoadFromFile(FileName, true) || picture.IsEmpty()) {
    if (Reason) *Reason = io.Aborting() ? io.LastError() : "the file holds no picture";
    return false;
  }
  if (Damage) *Damage = io.LastDamage();
  Into.Assign(picture);
  return true;
}

}  // namespace zz
