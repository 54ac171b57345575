// The input/output parameters the editor works with. The window and the
// command-line tool both start from them, so a file gives the same picture in
// either and a document saved by one is what the other would save.
#pragma once

#include "imageio/file_types.h"
#include "imageio/codecs/io_params.h"

namespace zz {

// The editor's choices where TIOParams' own defaults differ: the alpha of
// 32-bit BMP files is kept, JPEG is the save type when a name gives none, and
// DAZ documents store their image layers with compression 3.
inline void IEApplyEditorDefaults(TIOParams& p) {
  p.BMP_HandleTransparency = true;
  p.FileType = ioJPEG;
  p.DAZ_Compression = 3;
}

}  // namespace zz
