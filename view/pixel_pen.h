// A one-pixel pen on an ie24RGB bitmap: polylines with the toolkit's dash
// patterns, each pixel plotted at most once, copying the pen colour or
// inverting what is under it.
#pragma once

#include <cstdint>
#include <vector>

#include "document/raster_image.h"
#include "view/view_types.h"

namespace zz {

// Draws one-pixel polylines with a dash pattern, each pixel at most once, so
// an inverting pen never undoes itself where segments meet.
class TPixelPen {
 public:
  TPixelPen(TIEBitmap& bmp, const TIEViewPen& pen);

  void Polygon(const std::vector<TPoint>& pts);
  // From a to b, both ends drawn.
  void Line(TPoint a, TPoint b);

 private:
  void Segment(TPoint a, TPoint b);
  void Walk(TPoint a, TPoint b);
  void Plot(int32_t x, int32_t y);
  bool DashOn();

  TIEBitmap& fBmp;
  const TIEViewPen& fPen;
  TRGB fColor;
  std::vector<int32_t> fDash;
  int64_t fStep = 0;
};

}  // namespace zz
