// TIEDPointsList: a growable list of double points, optionally with one
// TIEPointFormat per point (curves and arcs of complex paths). Outline lists
// may hold marker points that end sub-paths (see kCloseMarker, kBreakMarker).
#pragma once

#include <cstdint>
#include <memory>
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

enum TIEPointAction : uint8_t { iepaLineTo, iepaMoveTo, iepaBezierTo, iepaQuadraticBezierTo, iepaArcTo };

struct TIEPointFormat {
  TIEPointAction Action = iepaLineTo;
  bool ClosePath = false;
  double CurveX1 = 0, CurveY1 = 0, CurveX2 = 0, CurveY2 = 0;
  bool ArcLarge = false;
  bool ArcSweepCW = false;
  friend bool operator==(const TIEPointFormat&, const TIEPointFormat&) = default;
};

class TIEDPointsList {
 public:
  explicit TIEDPointsList(bool AllowPointFormatting = false);

  void Clear();
  int32_t PointCount() const;
  void SetPointCount(int32_t Value);  // throws "Cannot increase count beyond allocation"
  int32_t Capacity() const;
  void Allocate(int32_t NewCount);

  TDPoint GetPoint(int32_t Index) const;
  void SetPoint(int32_t Index, const TDPoint& Point);
  TIEPointFormat GetFormat(int32_t Index) const;
  void SetFormat(int32_t Index, const TIEPointFormat& Format);

  bool AllowPointFormatting() const;
  bool PointFormattingActive() const;
  void SetPointFormattingActive(bool v);  // throws "Attributes cannot be enabled"

  void AddPoint(double X, double Y);
  void AddPoint(const TDPoint& P) { AddPoint(P.X, P.Y); }
  void AddPoint(const TIEPointFormat& Format, double X, double Y);
  void AddPoints(const std::vector<TDPoint>& Points);
  void InsertPoint(int32_t Index, const TDPoint& Point);
  void InsertPoints(int32_t Index, const std::vector<TDPoint>& Points);
  void RemovePoint(int32_t Index);
  void RemovePoints(int32_t FromIndex, int32_t ToIndex);

  void SetPoints(const std::vector<TPoint>& Points);
  void SetPoints(const std::vector<TDPoint>& Points);
  void SetPoints(const std::vector<TDPoint>& Points, const std::vector<TIEPointFormat>& Formats);

  // Bounding box (markers excluded; with formats, control points included).
  // Returns false for a list without real points.
  bool GetPointsRange(double& MinX, double& MinY, double& MaxX, double& MaxY) const;
  void ScalePoints(bool MaintainAR, double MinX, double MinY, double MaxX, double MaxY);
  void ShiftPoints(double AdjustX, double AdjustY);
  bool PointInPolygon(double X, double Y) const;

  void Assign(const TIEDPointsList& Source);

  const TDPoint* Data() const;

 private:
  std::vector<TDPoint> fPoints;  // size() == capacity
  std::vector<TIEPointFormat> fPtFormats;
  int32_t fPtCount = 0;
  bool fAllowPtFormatting = false;
  bool fPtFormattingActive = false;
};

}  // namespace zz
