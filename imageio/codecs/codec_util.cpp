/*
 * Hands over decoded pictures by swapping, converts formats through a scratch bitmap supplied by
 * the caller, and scans alpha rows until a value below 255 turns up.
 */
#include "imageio/codecs/codec_util.h"

namespace zz {

void IETakeBitmap(TIEBitmap& out, TIEBitmap& decoded) {
  // The decoded picture moves into out; nothing is copied.
  out.SwapContent(decoded);
}

const TIEBitmap& IEAsFormat(const TIEBitmap& bmp, TIEPixelFormat pf, TIEBitmap& tmp) {
  // Here tmp stays untouched and the result refers to bmp itself, so whichever bitmap is returned
  // must outlive the reference.
  if (bmp.PixelFormat() == pf) return bmp;
  tmp.Assign(bmp);
  tmp.SetPixelFormat(pf);
  return tmp;
}

bool IEHasTransparency(const TIEBitmap& bmp) {
  const TIEBitmap* a = bmp.AlphaChannelOrNull();
  if (!a) return false;
  for (int y = 0; y < a->Height(); ++y) {
    const uint8_t* r = a->GetScanline(y);
    for (int x = 0; x < a->Width(); ++x)
      if (r[x] != 255) return true;
  }
  return false;
}

}  // namespace zz
