// What the SVG and PDF readers and the vector writers share: the size a
// vector page is rendered at, the copies between Cairo surfaces and
// TIEBitmaps, owned surfaces and a byte sink for stream surfaces.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "document/raster_image.h"

namespace zz {

// Largest vector rendering: Cairo's side limit, and a pixel budget that keeps
// the surface (4 bytes a pixel, plus the bitmap) within a few hundred MB.
inline constexpr int kMaxRenderSide = 32767;
inline constexpr int64_t kMaxRenderPixels = int64_t(1) << 26;

// Pixel size of a page of w x h pixels at 96 dpi, scaled down proportionally
// to the limits above; false when the page has no area.
bool IERenderSize(double w, double h, int& pw, int& ph, double& scale);

// The premultiplied ARGB32 surface as ie24RGB with straight colours; the
// alpha channel is attached when keepAlpha is set.
bool IEFromCairoSurface(cairo_surface_t* s, TIEBitmap& out, bool keepAlpha);

struct TCairoSurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using TCairoSurfacePtr = std::unique_ptr<cairo_surface_t, TCairoSurfaceFree>;

// Write callback of Cairo's stream surfaces; Closure is a std::vector<uint8_t>.
cairo_status_t CairoAppendBytes(void* Closure, const unsigned char* Data, unsigned int Length);

// The picture as premultiplied ARGB32 (with its alpha channel, if any); null
// when Cairo cannot hold it.
TCairoSurfacePtr CairoImageOf(const TIEBitmap& Bitmap);

}  // namespace zz
