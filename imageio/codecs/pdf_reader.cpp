// PDF reading through poppler-glib: one page (params.ImageIndex, the first by
// default) rendered at 96 dpi on white paper.
#include <poppler.h>

#include <memory>
#include <string>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/cairo_picture_p.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

// Lets unique_ptr hold poppler's objects, which are reference counted and must be released with
// g_object_unref, not delete.
struct GObjectFree {
  void operator()(void* o) const { g_object_unref(o); }
};

}  // namespace

bool ReadPDF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || !TryPDF(data, size)) return IEFail(params, "not a PDF file");
  // The bytes are wrapped without a copy, so data must stay valid while the document is open.
  // Being declared before doc, the wrapper is also released after it.
  std::unique_ptr<GBytes, void (*)(GBytes*)> bytes(g_bytes_new_static(data, size), g_bytes_unref);
  GError* err = nullptr;
  std::unique_ptr<PopplerDocument, GObjectFree> doc(poppler_document_new_from_bytes(bytes.get(), nullptr, &err));
  if (!doc) {
    // The message is copied because err is freed before the text is used.
    std::string why = err && err->message ? err->message : "damaged document";
    const bool locked = err && err->domain == POPPLER_ERROR && err->code == POPPLER_ERROR_ENCRYPTED;
    if (err) g_error_free(err);
    return IEFail(params, locked ? "the PDF is protected by a password" : "the PDF cannot be read: " + why);
  }
  const int pages = poppler_document_get_n_pages(doc.get());
  if (pages < 1) return IEFail(params, "the PDF has no pages");
  const int index = params.ImageIndex;
  if (index < 0 || index >= pages)
    return IEFail(params, "the PDF has " + std::to_string(pages) + " pages; page " + std::to_string(index) +
                            " does not exist");
  std::unique_ptr<PopplerPage, GObjectFree> page(poppler_document_get_page(doc.get(), index));
  if (!page) return IEFail(params, "the PDF page cannot be read");
  double wpt = 0, hpt = 0;
  poppler_page_get_size(page.get(), &wpt, &hpt);
  int pw = 0, ph = 0;
  double scale = 1;
  // Page sizes are in points, 72 to the inch: a page of 612 by 792 points asks for 816 by 1056
  // pixels.
  if (!IERenderSize(wpt * 96 / 72, hpt * 96 / 72, pw, ph, scale)) return IEFail(params, "the PDF page has no area");
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(s, cairo_surface_destroy);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return IEFail(params, "out of memory");
  cairo_t* cr = cairo_create(s);
  // A new ARGB surface is transparent, and a page need not paint its own background.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Derived from the final pixel size for each axis, so the page fills the surface exactly even
  // where the size was rounded.
  cairo_scale(cr, pw / wpt, ph / hpt);
  poppler_page_render(page.get(), cr);
  // Cairo keeps the first drawing error in the context, so the status has to be read before the
  // context is destroyed.
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  if (!ok) return IEFail(params, "the PDF page cannot be drawn");
  TIEBitmap bmp;
  if (!IEFromCairoSurface(s, bmp, false)) return IEFail(params, "out of memory");
  IESetReadInfo(params, pw, ph, ie24RGB);
  params.ImageCount = pages;
  IETakeBitmap(out, bmp);
  return true;
}

}  // namespace zz
