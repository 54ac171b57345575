// Private to the shape catalogue: the unit-square outline builder and the
// family generators split over shape_outlines_*.cpp.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "layers/shape_catalogue.h"

namespace zz::shape_detail {

// One entry of a curved table: Bulge 0 appends the point, any other bulge
// appends an arc to it. Marker entries carry the marker's coordinates.
struct TCurveEntry {
  double Bulge, X, Y;
};

// Bulge of a circular arc turning by Sweep degrees (sign = direction).
double BulgeForSweep(double Sweep);

struct TOutlineBuilder {
  std::vector<TDPoint> P;
  int32_t Q = kDefaultLayerCurveQuality;
  double XFactor = 1, YFactor = 1;
  bool FlipX = false, FlipY = false, Swap = false;
  int64_t fExpected = 0;

  // Every generator announces its point count first and checks it at the end.
  void Expect(int64_t n) {
    fExpected = n;
    P.reserve(static_cast<size_t>(n));
  }
  void Done() const { CheckOutlinePointCount(static_cast<int64_t>(P.size()), fExpected); }

  int32_t Seg(int32_t m, int32_t S) const { return ShapeArcSegments(m, S, Q); }
  void Pt(double x, double y) { P.push_back({x, y}); }
  void Arc(int32_t n, double w, double h, double sweep, double start) { AppendEllipseArc(P, n, w, h, sweep, start); }
  void Bulge(int32_t n, double x, double y, double b) { AppendBulgeArc(P, n, {x, y}, b); }
  void Close() { P.push_back(kCloseMarker); }
  void Break() { P.push_back(kBreakMarker); }
  void Table(const std::vector<TCurveEntry>& t, int32_t A);
  static int64_t TableCount(const std::vector<TCurveEntry>& t, int32_t n) {
    int64_t c = 0;
    for (const auto& e : t) c += e.Bulge == 0 ? 1 : n;
    return c;
  }
  void Points(std::initializer_list<TDPoint> pts) {
    for (const auto& p : pts) P.push_back(p);
  }
};

inline constexpr TCurveEntry kCloseEntry{0, kCloseMarkerValue, kCloseMarkerValue};

// Each returns false when the shape is not one of its family.
bool BuildBasicOutline(TIEShape Shape, int32_t ShapeModifier, TOutlineBuilder& b);
bool BuildRadialOutline(TIEShape Shape, int32_t ShapeModifier, TOutlineBuilder& b);
bool BuildPictorialOutline(TIEShape Shape, int32_t ShapeModifier, TOutlineBuilder& b);

}  // namespace zz::shape_detail
