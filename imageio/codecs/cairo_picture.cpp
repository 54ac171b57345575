/*
 * Converts between page sizes, Cairo ARGB32 surfaces and bitmaps. One direction divides the
 * colours by alpha and the other multiplies them, because Cairo stores premultiplied pixels while
 * the bitmaps hold straight colours with alpha in a separate channel. Both walk the surface by its
 * stride, and flush it before touching its memory.
 */
#include "imageio/codecs/cairo_picture_p.h"

#include <algorithm>
#include <cmath>

#include "imageio/codecs/codec_util.h"

namespace zz {

bool IERenderSize(double w, double h, int& pw, int& ph, double& scale) {
  // Written as !(w > 0) so that NaN is rejected as well as zero and negative sizes.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return false;
  scale = 1;
  scale = std::min(scale, kMaxRenderSide / w);
  scale = std::min(scale, kMaxRenderSide / h);
  // The square root is there because scale applies to both sides. A 16384 x 16384 page has four
  // times the pixel budget, so scale becomes 0.5 and the result is 8192 x 8192.
  scale = std::min(scale, std::sqrt(double(kMaxRenderPixels) / (w * h)));
  pw = std::max(1, int(std::lround(w * scale)));
  ph = std::max(1, int(std::lround(h * scale)));
  pw = std::min(pw, kMaxRenderSide);
  ph = std::min(ph, kMaxRenderSide);
  // Trimming the longer side distorts the proportions least.
  while (int64_t(pw) * ph > kMaxRenderPixels) {  // rounding up may pass the budget
    if (pw >= ph) --pw; else --ph;
  }
  return IEValidSize(pw, ph);
}

bool IEFromCairoSurface(cairo_surface_t* s, TIEBitmap& out, bool keepAlpha) {
  cairo_surface_flush(s);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
    return false;
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const uint8_t* base = cairo_image_surface_get_data(s);
  TIEBitmap bmp;
  if (!base || !bmp.Allocate(w, h, ie24RGB)) return false;
  TIEBitmap* alpha = keepAlpha ? bmp.AlphaChannel() : nullptr;
  if (keepAlpha && !alpha) return false;
  for (int y = 0; y < h; ++y) {
    const auto* p = reinterpret_cast<const uint32_t*>(base + int64_t(y) * stride);
    uint8_t* d = bmp.GetScanline(y);
    uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
    for (int x = 0; x < w; ++x, d += 3) {
      const uint32_t v = p[x], av = v >> 24;
      uint32_t r = v >> 16 & 255, g = v >> 8 & 255, b = v & 255;
      // Alpha 0 would divide by zero and alpha 255 needs no change. Otherwise the division rounds
      // to nearest: alpha 128 with stored red 64 gives (64 * 255 + 64) / 128 = 128. The clamp
      // covers a channel larger than its alpha.
      if (av && av < 255) {
        r = std::min(255u, (r * 255 + av / 2) / av);
        g = std::min(255u, (g * 255 + av / 2) / av);
        b = std::min(255u, (b * 255 + av / 2) / av);
      }
      d[0] = uint8_t(b);
      d[1] = uint8_t(g);
      d[2] = uint8_t(r);
      if (a) a[x] = uint8_t(av);
    }
  }
  // out is touched only here, so every earlier failure leaves it as it was.
  IETakeBitmap(out, bmp);
  return true;
}

cairo_status_t CairoAppendBytes(void* Closure, const unsigned char* Data, unsigned int Length) {
  auto* v = static_cast<std::vector<uint8_t>*>(Closure);
  v->insert(v->end(), Data, Data + Length);
  return CAIRO_STATUS_SUCCESS;
}

TCairoSurfacePtr CairoImageOf(const TIEBitmap& Bitmap) {
  if (Bitmap.IsEmpty()) return nullptr;
  TIEBitmap tmp;
  const TIEBitmap& src = IEAsFormat(Bitmap, ie24RGB, tmp);
  const int w = src.Width(), h = src.Height();
  TCairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  // Cairo reports a failed creation through an error surface rather than a null pointer, so the
  // status has to be tested.
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(s.get());
  uint8_t* base = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = src.GetScanline(y);
    // Alpha is taken from Bitmap, not src, so it does not depend on what the format conversion
    // does with the channel.
    const uint8_t* a = IEAlphaRow(Bitmap, y);
    auto* d = reinterpret_cast<uint32_t*>(base + int64_t(y) * stride);
    for (int x = 0; x < w; ++x, p += 3) {
      const uint32_t av = a ? a[x] : 255;
      // Premultiplies with rounding: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      const uint32_t b = (p[0] * av + 127) / 255, g = (p[1] * av + 127) / 255, r = (p[2] * av + 127) / 255;
      d[x] = av << 24 | r << 16 | g << 8 | b;
    }
  }
  // Tells Cairo that the pixels were changed behind its back; without it, drawing could use stale
  // content.
  cairo_surface_mark_dirty(s.get());
  return s;
}

}  // namespace zz
