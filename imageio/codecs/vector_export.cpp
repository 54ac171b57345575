// PostScript, PDF and SVG written through Cairo's stream surfaces: one page
// holding the picture at 96 dpi.
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/cairo_picture_p.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

enum TVectorKind : uint8_t { vkPS, vkPDF, vkSVG };

// Collects the document in a local buffer and appends it to out only after Cairo has finished
// without error, so a failed export leaves out and params as they were.
bool Export(const TIEBitmap& bmp, TVectorKind kind, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty() || bmp.Width() > 32767 || bmp.Height() > 32767) return false;
  TCairoSurfacePtr image = CairoImageOf(bmp);
  if (!image) return false;
  // A picture 960 pixels wide gives a page of 720 points, which is 10 inches.
  const double scale = 72.0 / 96.0;  // pixels at 96 dpi -> points
  const double pw = bmp.Width() * scale, ph = bmp.Height() * scale;
  // Declared before page because the surface writes into it until it is finished or destroyed, and
  // locals are destroyed in reverse order.
  std::vector<uint8_t> bytes;
  TCairoSurfacePtr page;
  switch (kind) {
    case vkPS: page.reset(cairo_ps_surface_create_for_stream(CairoAppendBytes, &bytes, pw, ph)); break;
    case vkPDF: page.reset(cairo_pdf_surface_create_for_stream(CairoAppendBytes, &bytes, pw, ph)); break;
    case vkSVG: page.reset(cairo_svg_surface_create_for_stream(CairoAppendBytes, &bytes, pw, ph)); break;
  }
  // Cairo reports a failed creation through a surface in an error state, not a null pointer, so
  // the status has to be asked.
  if (!page || cairo_surface_status(page.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_t* cr = cairo_create(page.get());
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_show_page(cr);
  // A Cairo context keeps its first error, so this one check covers the drawing calls above.
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // Finishing sends the rest of the document to bytes, so neither the data nor the surface status
  // is final before this call.
  cairo_surface_finish(page.get());
  ok = ok && cairo_surface_status(page.get()) == CAIRO_STATUS_SUCCESS;
  page.reset();
  if (!ok || bytes.empty()) return false;
  out.insert(out.end(), bytes.begin(), bytes.end());
  params.Width = bmp.Width();
  params.Height = bmp.Height();
  return true;
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool WritePS(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  return Export(bmp, vkPS, params, out);
}
bool WritePDF(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  return Export(bmp, vkPDF, params, out);
}
bool WriteSVG(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  return Export(bmp, vkSVG, params, out);
}

bool TryPDF(const uint8_t* d, size_t n) { return n >= 5 && std::memcmp(d, "%PDF-", 5) == 0; }

// Looks for the tag at offsets 0 to 496 at most, since an XML declaration or comments may stand
// before it.
bool TrySVG(const uint8_t* d, size_t n) {
  const size_t lim = n < 500 ? n : 500;
  for (size_t i = 0; i + 4 <= lim; ++i)
    if (std::memcmp(d + i, "<svg", 4) == 0) return true;
  return false;
}

// Placeable metafile key, or a plain header: type 1 or 2, 9 words, version 1 or 3.
bool TryWMF(const uint8_t* d, size_t n) {
  if (n >= 4 && Le32(d) == 0x9AC6CDD7u) return true;
  // A plain header is 9 words of 2 bytes, hence 18.
  if (n < 18) return false;
  uint16_t type = Le16(d), words = Le16(d + 2), ver = Le16(d + 4);
  return (type == 1 || type == 2) && words == 9 && (ver == 0x0100 || ver == 0x0300);
}

// EMR_HEADER record with the " EMF" signature at offset 40.
bool TryEMF(const uint8_t* d, size_t n) {
  // The signature takes bytes 40 to 43, so 44 bytes must be present before it is read.
  return n >= 44 && Le32(d) == 1 && Le32(d + 40) == 0x464D4520u;
}

}  // namespace zz
