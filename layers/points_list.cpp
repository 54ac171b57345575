/*
 * Keeps points, and optionally one format per point, in vectors whose size is the capacity, while
 * a separate count says how many entries are in use. Additions and insertions go through Grow,
 * which keeps the contents; Allocate replaces storage that is too small. While formatting is
 * active both vectors have the same size, and inserting or removing moves them in step. Bounds,
 * scaling and shifting skip markers and take curve control points along with their points.
 */
#include "layers/points_list.h"

#include <algorithm>
#include <cmath>

#include "document/ie_exception.h"

namespace zz {

namespace {

constexpr const char* kAttributesCannotBeEnabled = "Attributes cannot be enabled";
constexpr const char* kCannotIncreaseCount = "Cannot increase count beyond allocation";

// Beyond this a list would not fit in memory anyway; fail with an error
// instead of overflowing the doubled capacity.
constexpr int32_t kMaxPointCount = 1 << 28;

// Takes 64 bits so that a doubled count or a sum is tested before it is narrowed to int32_t.
void CheckCount(int64_t n) {
  if (n > kMaxPointCount) throw EIEException("Too many points");
}

}  // namespace

TIEDPointsList::TIEDPointsList(bool AllowPointFormatting) : fAllowPtFormatting(AllowPointFormatting) {}

void TIEDPointsList::Clear() {
  fPoints.clear();
  fPoints.shrink_to_fit();
  fPtFormats.clear();
  fPtFormats.shrink_to_fit();
  fPtCount = 0;
  fPtFormattingActive = false;
}

int32_t TIEDPointsList::PointCount() const { return fPoints.empty() ? 0 : fPtCount; }

void TIEDPointsList::SetPointCount(int32_t Value) {
  if (Value < 0) return;
  // Entries past the count keep their values, so raising the count again brings back points cut
  // off earlier, unless they were overwritten meanwhile.
  if (Value > Capacity()) throw EIEException(kCannotIncreaseCount);
  fPtCount = Value;
}

int32_t TIEDPointsList::Capacity() const { return static_cast<int32_t>(fPoints.size()); }

void TIEDPointsList::Allocate(int32_t NewCount) {
  NewCount = std::max<int32_t>(NewCount, 0);
  if (NewCount > Capacity()) {
    CheckCount(int64_t(2) * NewCount);
    fPoints.assign(size_t(2) * NewCount, TDPoint{});
    fPtFormats.clear();
    fPtFormattingActive = false;
  }
  fPtCount = NewCount;
}

// Reserving twice the need spares repeated AddPoint calls a copy each time: needing 5 entries with
// a capacity of 4 makes room for 10.
void TIEDPointsList::Grow(int32_t NeededCount) {
  if (NeededCount <= Capacity()) return;
  CheckCount(int64_t(2) * NeededCount);
  const size_t cap = size_t(2) * NeededCount;
  fPoints.resize(cap);
  if (fPtFormattingActive) fPtFormats.resize(cap);
}

TDPoint TIEDPointsList::GetPoint(int32_t Index) const { return fPoints[Index]; }

void TIEDPointsList::SetPoint(int32_t Index, const TDPoint& Point) { fPoints[Index] = Point; }

TIEPointFormat TIEDPointsList::GetFormat(int32_t Index) const {
  return fPtFormattingActive ? fPtFormats[Index] : TIEPointFormat{};
}

void TIEDPointsList::SetFormat(int32_t Index, const TIEPointFormat& Format) {
  SetPointFormattingActive(true);
  fPtFormats[Index] = Format;
}

bool TIEDPointsList::AllowPointFormatting() const { return fAllowPtFormatting; }
bool TIEDPointsList::PointFormattingActive() const { return fPtFormattingActive; }

void TIEDPointsList::SetPointFormattingActive(bool v) {
  // Returning early keeps the existing formats when formatting is already on; the assign below
  // would reset them all.
  if (v == fPtFormattingActive) return;
  if (v && !fAllowPtFormatting) throw EIEException(kAttributesCannotBeEnabled);
  fPtFormattingActive = v;
  // Sized to the capacity, not the count, so that AddPoint can write a format wherever it can
  // write a point.
  if (v)
    fPtFormats.assign(fPoints.size(), TIEPointFormat{});
  else
    fPtFormats.clear();
}

void TIEDPointsList::AddPoint(double X, double Y) {
  Grow(fPtCount + 1);
  fPoints[fPtCount] = TDPoint{X, Y};
  // The slot may still hold the format of a point removed earlier.
  if (fPtFormattingActive) fPtFormats[fPtCount] = TIEPointFormat{};
  ++fPtCount;
}

void TIEDPointsList::AddPoint(const TIEPointFormat& Format, double X, double Y) {
  SetPointFormattingActive(true);
  // Formatting has to be on before this call so that both vectors grow together. The call also
  // raises the count, which puts the new point at fPtCount - 1.
  AddPoint(X, Y);
  fPtFormats[fPtCount - 1] = Format;
}

void TIEDPointsList::AddPoints(const std::vector<TDPoint>& Points) {
  InsertPoints(fPtCount, Points);
}

void TIEDPointsList::InsertPoint(int32_t Index, const TDPoint& Point) {
  InsertPoints(Index, std::vector<TDPoint>{Point});
}

void TIEDPointsList::InsertPoints(int32_t Index, const std::vector<TDPoint>& Points) {
  if (Index < 0 || Index > fPtCount || Points.empty()) return;
  CheckCount(int64_t(fPtCount) + int64_t(Points.size()));
  const int32_t n = static_cast<int32_t>(Points.size());
  Grow(fPtCount + n);
  // The ranges overlap while moving right, so copying runs from the back; from the front it would
  // overwrite entries not yet moved. Inserting 2 points at index 1 of A B C leaves A, two free
  // slots, B, C.
  std::copy_backward(fPoints.begin() + Index, fPoints.begin() + fPtCount,
                     fPoints.begin() + fPtCount + n);
  std::copy(Points.begin(), Points.end(), fPoints.begin() + Index);
  if (fPtFormattingActive) {
    std::copy_backward(fPtFormats.begin() + Index, fPtFormats.begin() + fPtCount,
                       fPtFormats.begin() + fPtCount + n);
    std::fill(fPtFormats.begin() + Index, fPtFormats.begin() + Index + n, TIEPointFormat{});
  }
  fPtCount += n;
}

void TIEDPointsList::RemovePoint(int32_t Index) { RemovePoints(Index, Index); }

void TIEDPointsList::RemovePoints(int32_t FromIndex, int32_t ToIndex) {
  if (FromIndex < 0 || FromIndex >= fPtCount || ToIndex < FromIndex) return;
  ToIndex = std::min(ToIndex, fPtCount - 1);
  const int32_t n = ToIndex - FromIndex + 1;
  // Moving left is correct from the front. Removing 1 to 2 out of 5 points moves entries 3 and 4
  // to 1 and 2 and leaves a count of 3; the capacity stays.
  std::copy(fPoints.begin() + ToIndex + 1, fPoints.begin() + fPtCount, fPoints.begin() + FromIndex);
  if (fPtFormattingActive)
    std::copy(fPtFormats.begin() + ToIndex + 1, fPtFormats.begin() + fPtCount,
              fPtFormats.begin() + FromIndex);
  fPtCount -= n;
}

void TIEDPointsList::SetPoints(const std::vector<TPoint>& Points) {
  std::vector<TDPoint> d;
  d.reserve(Points.size());
  for (const TPoint& p : Points) d.push_back(TDPoint{double(p.X), double(p.Y)});
  SetPoints(d);
}

void TIEDPointsList::SetPoints(const std::vector<TDPoint>& Points) {
  // Dropping only the count keeps the capacity and the formatting flag, and makes AddPoints insert
  // at index 0.
  fPtCount = 0;
  AddPoints(Points);
}

void TIEDPointsList::SetPoints(const std::vector<TDPoint>& Points,
                               const std::vector<TIEPointFormat>& Formats) {
  // Switched on first so that SetPoints gives each new point the default format, over which the
  // supplied ones are then copied. Surplus formats are cut off by the minimum.
  SetPointFormattingActive(true);
  SetPoints(Points);
  const size_t n = std::min(Points.size(), Formats.size());
  std::copy(Formats.begin(), Formats.begin() + n, fPtFormats.begin());
}

bool TIEDPointsList::GetPointsRange(double& MinX, double& MinY, double& MaxX, double& MaxY) const {
  bool any = false;
  auto take = [&](double x, double y) {
    if (!any) {
      MinX = MaxX = x;
      MinY = MaxY = y;
      any = true;
      return;
    }
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
  };
  const int32_t n = PointCount();
  for (int32_t i = 0; i < n; ++i) {
    const TDPoint& p = fPoints[i];
    // A marker's huge coordinates would otherwise stretch the box.
    if (IsMarker(p)) continue;
    take(p.X, p.Y);
    if (fPtFormattingActive) {
      const TIEPointFormat& f = fPtFormats[i];
      // Arcs count as 0 here, which keeps their radii and rotation from being taken for
      // coordinates.
      const int c = ControlPointCount(f);
      if (c >= 1) take(f.CurveX1, f.CurveY1);
      if (c >= 2) take(f.CurveX2, f.CurveY2);
    }
  }
  if (!any) MinX = MinY = MaxX = MaxY = 0;
  return any;
}

void TIEDPointsList::ScalePoints(bool MaintainAR, double MinX, double MinY, double MaxX, double MaxY) {
  double sMinX, sMinY, sMaxX, sMaxY;
  if (!GetPointsRange(sMinX, sMinY, sMaxX, sMaxY)) return;
  if (MaxX == MinX) MaxX = MinX + 1;
  if (MaxY == MinY) MaxY = MinY + 1;
  const double rx = sMaxX - sMinX, ry = sMaxY - sMinY;
  double kx = rx != 0 ? (MaxX - MinX) / rx : 1;
  double ky = ry != 0 ? (MaxY - MinY) / ry : 1;
  double ox = MinX, oy = MinY;
  if (MaintainAR) {
    // Fitting 100 x 50 into 200 x 200 gives scales 2 and 4; 2 is used for both, and the 100 units
    // left over vertically move the outline down by 50.
    const double k = std::min(kx, ky);
    ox += ((MaxX - MinX) - rx * k) / 2;
    oy += ((MaxY - MinY) - ry * k) / 2;
    kx = ky = k;
  }
  auto map = [&](double& x, double& y) {
    x = ox + (x - sMinX) * kx;
    y = oy + (y - sMinY) * ky;
  };
  const int32_t n = PointCount();
  for (int32_t i = 0; i < n; ++i) {
    TDPoint& p = fPoints[i];
    if (IsMarker(p)) continue;
    map(p.X, p.Y);
    if (!fPtFormattingActive) continue;
    TIEPointFormat& f = fPtFormats[i];
    const int c = ControlPointCount(f);
    if (c >= 1) map(f.CurveX1, f.CurveY1);
    if (c >= 2) map(f.CurveX2, f.CurveY2);
    // Radii are lengths, so they are scaled but not offset. The scale is negative when a target
    // maximum lies below its minimum, hence the absolute value.
    if (f.Action == iepaArcTo) {
      f.CurveX1 *= std::fabs(kx);
      f.CurveY1 *= std::fabs(ky);
    }
  }
}

void TIEDPointsList::ShiftPoints(double AdjustX, double AdjustY) {
  if (AdjustX == 0 && AdjustY == 0) return;
  const int32_t n = PointCount();
  for (int32_t i = 0; i < n; ++i) {
    TDPoint& p = fPoints[i];
    if (IsMarker(p)) continue;
    p.X += AdjustX;
    p.Y += AdjustY;
    if (!fPtFormattingActive) continue;
    TIEPointFormat& f = fPtFormats[i];
    const int c = ControlPointCount(f);
    if (c >= 1) {
      f.CurveX1 += AdjustX;
      f.CurveY1 += AdjustY;
    }
    if (c >= 2) {
      f.CurveX2 += AdjustX;
      f.CurveY2 += AdjustY;
    }
  }
}

// Only straight edges between the points are tested; curve control points play no part.
bool TIEDPointsList::PointInPolygon(double X, double Y) const {
  bool inside = false;
  const TDPoint* prev = nullptr;
  const TDPoint* first = nullptr;
  auto edge = [&](const TDPoint& a, const TDPoint& b) {
    // Comparing strictly on one side counts a vertex lying exactly at Y for just one of two edges
    // passing through it. Horizontal edges fail the test too, so the division below never has a
    // zero divisor.
    if ((a.Y > Y) != (b.Y > Y)) {
      const double xCross = a.X + (Y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
      if (X < xCross) inside = !inside;
    }
  };
  const int32_t n = PointCount();
  for (int32_t i = 0; i < n; ++i) {
    const TDPoint& p = fPoints[i];
    if (IsMarker(p)) continue;
    if (prev) edge(*prev, p);
    else first = &p;
    prev = &p;
  }
  // Joins the last point to the first. The pointers are equal for a single point, which has no
  // edge.
  if (prev && first && prev != first) edge(*prev, *first);
  return inside;
}

void TIEDPointsList::Assign(const TIEDPointsList& Source) {
  if (&Source == this) return;
  fPoints = Source.fPoints;
  fPtFormats = Source.fPtFormats;
  fPtCount = Source.fPtCount;
  fAllowPtFormatting = Source.fAllowPtFormatting;
  fPtFormattingActive = Source.fPtFormattingActive;
}

// The pointer becomes invalid when a later edit reallocates the storage.
const TDPoint* TIEDPointsList::Data() const { return fPoints.empty() ? nullptr : fPoints.data(); }

const TIEPointFormat* TIEDPointsList::FormatData() const {
  return fPtFormattingActive && !fPtFormats.empty() ? fPtFormats.data() : nullptr;
}

std::vector<TDPoint> TIEDPointsList::ToVector() const {
  const int32_t n = PointCount();
  return std::vector<TDPoint>(fPoints.begin(), fPoints.begin() + n);
}

}  // namespace zz
