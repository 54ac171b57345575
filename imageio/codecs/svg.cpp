// SVG reading through librsvg: the drawing rendered at its own size at 96 dpi
// (a size given only as a view box uses the box), transparent where nothing
// is drawn. Files it refers to are not loaded.
#include <librsvg/rsvg.h>

#include <memory>
#include <string>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/cairo_picture_p.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

// Lets a unique_ptr own a GObject by dropping one reference. A unique_ptr skips its deleter when
// it holds null, so a handle that failed to load never reaches g_object_unref.
struct GObjectFree {
  void operator()(void* o) const { g_object_unref(o); }
};

}  // namespace

// Nothing uses `out` before IETakeBitmap, so each failure return leaves the caller's picture as it
// was.
bool ReadSVG(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || size == 0) return IEFail(params, "the SVG file is empty");
  GError* err = nullptr;
  std::unique_ptr<RsvgHandle, GObjectFree> h(rsvg_handle_new_from_data(data, size, &err));
  if (!h) {
    // The message belongs to err, so it is copied before g_error_free releases it.
    const std::string why = err && err->message ? err->message : "not an SVG drawing";
    if (err) g_error_free(err);
    return IEFail(params, "the SVG cannot be read: " + why);
  }
  // Set before any size is asked for, because physical units depend on it: a width of 1in becomes
  // 96 pixels.
  rsvg_handle_set_dpi(h.get(), 96);
  double w = 0, hgt = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(h.get(), &w, &hgt)) {
    gboolean hasW = false, hasH = false, hasBox = false;
    RsvgLength lw{}, lh{};
    RsvgRectangle box{};
    rsvg_handle_get_intrinsic_dimensions(h.get(), &hasW, &lw, &hasH, &lh, &hasBox, &box);
    // A view box of "0 0 200 100" gives 200 by 100 here.
    if (!hasBox) return IEFail(params, "the SVG gives neither a size nor a view box");
    w = box.width;
    hgt = box.height;
  }
  int pw = 0, ph = 0;
  double scale = 1;
  if (!IERenderSize(w, hgt, pw, ph, scale)) return IEFail(params, "the SVG drawing has no area");
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(s, cairo_surface_destroy);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return IEFail(params, "out of memory");
  cairo_t* cr = cairo_create(s);
  const RsvgRectangle viewport{0, 0, double(pw), double(ph)};
  const bool drawn = rsvg_handle_render_document(h.get(), cr, &viewport, &err);
  // Drops the context's reference to the surface; `surface` still keeps it alive for the readout
  // below.
  cairo_destroy(cr);
  if (!drawn) {
    const std::string why = err && err->message ? err->message : "rendering failed";
    if (err) g_error_free(err);
    return IEFail(params, "the SVG cannot be drawn: " + why);
  }
  TIEBitmap bmp;
  if (!IEFromCairoSurface(s, bmp, true)) return IEFail(params, "out of memory");
  IESetReadInfo(params, pw, ph, ie24RGB);
  params.ImageCount = 1;
  IETakeBitmap(out, bmp);
  return true;
}

}  // namespace zz
