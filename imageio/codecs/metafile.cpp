// Windows metafiles are recognised but not drawn: no renderer on this system
// draws them faithfully, so the readers say so instead of showing a wrong
// picture.
#include "imageio/codecs/codecs.h"

namespace zz {

bool ReadWMF(const uint8_t*, size_t, TIEBitmap&, TIOParams& params) {
  params.ErrorReason = "Windows Metafile pictures cannot be read on this system";
  return false;
}

bool ReadEMF(const uint8_t*, size_t, TIEBitmap&, TIOParams& params) {
  params.ErrorReason = "Enhanced Metafile pictures cannot be read on this system";
  return false;
}

}  // namespace zz
