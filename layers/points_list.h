// TIEDPointsList: a growable list of double points, optionally with one
// TIEPointFormat per point (curves and arcs of complex paths). Outline lists
// may hold marker points that end sub-paths (see kCloseMarker, kBreakMarker).
#pragma once

#include <cstdint>
#include <vector>

#include "document/ie_types.h"

namespace zz {

// Ends the current sub-path and closes it.
inline constexpr double kCloseMarkerValue = 1048558;
// Ends the current sub-path without closing it.
inline constexpr double kBreakMarkerValue = 1048575;
inline constexpr TDPoint kCloseMarker{kCloseMarkerValue, kCloseMarkerValue};
inline constexpr TDPoint kBreakMarker{kBreakMarkerValue, kBreakMarkerValue};
inline bool IsCloseMarker(const TDPoint& p) { return p.X == kCloseMarkerValue && p.Y == kCloseMarkerValue; }
inline bool IsBreakMarker(const TDPoint& p) { return p.X == kBreakMarkerValue && p.Y == kBreakMarkerValue; }
inline bool IsMarker(const TDPoint& p) { return IsCloseMarker(p) || IsBreakMarker(p); }

// Ordinals are stored in files: 0 move, 1 line, 2 cubic, 3 quadratic, 4 arc.
enum TIEPathAction : uint8_t {
  iepaMoveTo, iepaLineTo, iepaBezierCurveTo, iepaQuadraticCurveTo, iepaArcTo
};
using TIEPointAction = TIEPathAction;

// How the path reaches one point. For cubic curves (CurveX1, CurveY1) and
// (CurveX2, CurveY2) are the control points, for quadratic ones only the
// first; for arcs CurveX1/CurveY1 are the radii and CurveX2 the rotation of
// the ellipse in degrees (SVG endpoint form).
struct TIEPointFormat {
  TIEPathAction Action = iepaLineTo;
  bool ClosePath = false;
  double CurveX1 = 0, CurveY1 = 0, CurveX2 = 0, CurveY2 = 0;
  bool ArcLarge = false;
  bool ArcSweepCW = false;
  friend bool operator==(const TIEPointFormat&, const TIEPointFormat&) = default;
};

// Whether the format carries control points that move with the outline.
inline int ControlPointCount(const TIEPointFormat& f) {
  return f.Action == iepaBezierCurveTo ? 2 : (f.Action == iepaQuadraticCurveTo ? 1 : 0);
}

class TIEDPointsList {
 public:
  explicit TIEDPointsList(bool AllowPointFormatting = false);

  // Frees the storage, switches formatting off, count 0.
  void Clear();
  int32_t PointCount() const;
  // Shrinks (or regrows within the capacity) the count; Value above the
  // capacity throws "Cannot increase count beyond allocation"; negative is ignored.
  void SetPointCount(int32_t Value);
  int32_t Capacity() const;
  // Sets the count to NewCount; when the capacity is too small the storage is
  // replaced by 2 x NewCount default points (old points lost, formatting off).
  void Allocate(int32_t NewCount);

  // No index checks here (callers check); Index must be in [0, PointCount).
  TDPoint GetPoint(int32_t Index) const;
  void SetPoint(int32_t Index, const TDPoint& Point);
  // The default format when formatting is inactive.
  TIEPointFormat GetFormat(int32_t Index) const;
  // Switches formatting on first (throws when the list does not allow it).
  void SetFormat(int32_t Index, const TIEPointFormat& Format);

  bool AllowPointFormatting() const;
  bool PointFormattingActive() const;
  // On: every point gets the default format; off: the formats are discarded.
  // Switching on a list created without formatting throws "Attributes cannot be enabled".
  void SetPointFormattingActive(bool v);

  void AddPoint(double X, double Y);
  void AddPoint(const TDPoint& P) { AddPoint(P.X, P.Y); }
  // Switches formatting on (throws when not allowed).
  void AddPoint(const TIEPointFormat& Format, double X, double Y);
  void AddPoints(const std::vector<TDPoint>& Points);
  // Ignored unless 0 <= Index <= PointCount.
  void InsertPoint(int32_t Index, const TDPoint& Point);
  void InsertPoints(int32_t Index, const std::vector<TDPoint>& Points);
  // Ignored outside [0, PointCount).
  void RemovePoint(int32_t Index);
  // Inclusive range, clipped at the end; ignored when FromIndex is outside the list.
  void RemovePoints(int32_t FromIndex, int32_t ToIndex);

  // Replace all points; the forms without formats keep formatting as it is
  // (every point then has the default format).
  void SetPoints(const std::vector<TPoint>& Points);
  void SetPoints(const std::vector<TDPoint>& Points);
  // Switches formatting on; missing formats are the default.
  void SetPoints(const std::vector<TDPoint>& Points, const std::vector<TIEPointFormat>& Formats);

  // Bounding box (markers excluded; with formats, control points included).
  // Returns false (and zeros) for a list without real points.
  bool GetPointsRange(double& MinX, double& MinY, double& MaxX, double& MaxY) const;
  // Maps the bounding box onto the rectangle; a degenerate target side is
  // widened by 1, a degenerate source extent keeps scale 1. MaintainAR uses
  // the smaller scale for both axes and centres the other axis.
  void ScalePoints(bool MaintainAR, double MinX, double MinY, double MaxX, double MaxY);
  void ShiftPoints(double AdjustX, double AdjustY);
  // Crossing-number test over the real points (markers skipped) as one polygon.
  bool PointInPolygon(double X, double Y) const;

  // Copies points, formats and both formatting flags.
  void Assign(const TIEDPointsList& Source);

  // PointCount() points (and formats when active), or null without storage.
  const TDPoint* Data() const;
  const TIEPointFormat* FormatData() const;
  std::vector<TDPoint> ToVector() const;

 private:
  void Grow(int32_t NeededCount);

  std::vector<TDPoint> fPoints;  // size() == capacity (fAllocPtCount)
  std::vector<TIEPointFormat> fPtFormats;  // empty, or as large as fPoints
  int32_t fPtCount = 0;
  bool fAllowPtFormatting = false;
  bool fPtFormattingActive = false;
};

}  // namespace zz
