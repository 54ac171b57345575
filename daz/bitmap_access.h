// The DAZ readers' access to what a TIEBitmap keeps to itself: the stored
// fFull flags and taking a decoded picture's pixels without copying them.
#pragma once

#include "document/raster_image.h"

namespace zz {

class TIEBitmapAccess {
 public:
  static void SetFull(TIEBitmap& b, bool v) { b.fFull = v; }
  // Dst takes Src's size, format, pixels, palette and alpha channel (Src is
  // left empty); Dst keeps its owner, location, params and callback, which
  // then hears of the change as after Assign.
  static void Take(TIEBitmap& Dst, TIEBitmap& Src) {
    Dst.TakePixels(Src);
    Dst.Changed();
  }
};

}  // namespace zz
