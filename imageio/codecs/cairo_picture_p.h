// What the SVG and PDF readers share: the size a vector page is rendered at
// and the copy of a rendered Cairo surface into a TIEBitmap.
#pragma once

#include <cairo.h>

#include <cstdint>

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

}  // namespace zz
