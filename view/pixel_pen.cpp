// The one-pixel pen of layer boxes and grip sticks.
#include "view/pixel_pen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/colors.h"

namespace zz {

namespace {

// On/off runs of the pen styles, in pixels along the line.
std::vector<int32_t> DashPattern(TPenStyle s) {
  switch (s) {
    case psDot: return {1, 1};
    case psDash: return {6, 2};
    case psDashDot: return {6, 2, 1, 2};
    case psDashDotDot: return {6, 2, 1, 2, 1, 2};
    default: return {};
  }
}

}  // namespace

TPixelPen::TPixelPen(TIEBitmap& bmp, const TIEViewPen& pen)
    : fBmp(bmp), fPen(pen), fColor(TColor2TRGB(pen.Color)), fDash(DashPattern(pen.Style)) {}

void TPixelPen::Polygon(const std::vector<TPoint>& pts) {
  for (size_t i = 0; i < pts.size(); ++i) Segment(pts[i], pts[(i + 1) % pts.size()]);
}

void TPixelPen::Line(TPoint a, TPoint b) {
  Segment(a, b);
  Plot(b.X, b.Y);
}

// From a to b, b itself excluded (the next segment starts there). A segment
// reaching outside the bitmap is walked only where it can show, so a box at
// a high zoom costs its visible length; the dash keeps its phase.
void TPixelPen::Segment(TPoint a, TPoint b) {
  const int64_t steps = std::max(std::abs(int64_t(b.X) - a.X), std::abs(int64_t(b.Y) - a.Y));
  const int32_t W = fBmp.Width(), H = fBmp.Height();
  const bool inside = std::min(a.X, b.X) >= -1 && std::max(a.X, b.X) <= W && std::min(a.Y, b.Y) >= -1 &&
                      std::max(a.Y, b.Y) <= H;
  if (!inside && steps > 0) {
    // The part of the segment within the bitmap and a margin of 2 pixels.
    double t0 = 0, t1 = 1;
    const double px = a.X, py = a.Y, ex = double(b.X) - a.X, ey = double(b.Y) - a.Y;
    auto clip = [&](double p, double q) {  // keeps the t with p * t <= q
      if (p == 0) return q >= 0;
      const double t = q / p;
      if (p < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      return t0 <= t1;
    };
    if (!clip(-ex, px + 2) || !clip(ex, W + 1 - px) || !clip(-ey, py + 2) || !clip(ey, H + 1 - py)) {
      fStep += steps;
      return;
    }
    const int64_t k0 = static_cast<int64_t>(std::floor(t0 * steps));
    const int64_t k1 = std::min<int64_t>(steps, static_cast<int64_t>(std::ceil(t1 * steps)));
    const TPoint c{static_cast<int32_t>(std::lround(px + ex * k0 / steps)),
                   static_cast<int32_t>(std::lround(py + ey * k0 / steps))};
    const TPoint d{static_cast<int32_t>(std::lround(px + ex * k1 / steps)),
                   static_cast<int32_t>(std::lround(py + ey * k1 / steps))};
    const int64_t start = fStep;
    fStep = start + k0;
    Walk(c, d);
    fStep = start + steps;
    return;
  }
  Walk(a, b);
}

void TPixelPen::Walk(TPoint a, TPoint b) {
  int32_t x = a.X, y = a.Y;
  const int32_t dx = std::abs(b.X - x), dy = -std::abs(b.Y - y);
  const int32_t sx = x < b.X ? 1 : -1, sy = y < b.Y ? 1 : -1;
  int32_t err = dx + dy;
  while (x != b.X || y != b.Y) {
    Plot(x, y);
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void TPixelPen::Plot(int32_t x, int32_t y) {
  const bool on = DashOn();
  if (!on || fPen.Style == psClear || x < 0 || y < 0 || x >= fBmp.Width() || y >= fBmp.Height()) return;
  uint8_t* p = fBmp.GetScanline(y) + int64_t(x) * 3;
  if (fPen.Mode == pmNot) {
    p[0] = static_cast<uint8_t>(255 - p[0]);
    p[1] = static_cast<uint8_t>(255 - p[1]);
    p[2] = static_cast<uint8_t>(255 - p[2]);
  } else {
    p[0] = fColor.b;
    p[1] = fColor.g;
    p[2] = fColor.r;
  }
}

bool TPixelPen::DashOn() {
  if (fDash.empty()) return true;
  int32_t total = 0;
  for (int32_t d : fDash) total += d;
  int32_t pos = fStep++ % total;
  for (size_t i = 0; i < fDash.size(); ++i) {
    if (pos < fDash[i]) return i % 2 == 0;
    pos -= fDash[i];
  }
  return true;
}

}  // namespace zz
