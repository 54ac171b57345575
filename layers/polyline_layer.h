// TIEPolylineLayer: an open line or closed polygon through a list of points
// kept in document pixels. The box and the points are reconciled lazily:
// point edits set fUpdatePending, resizes set fScalePending, and Update (run
// before every drawing) either scales the points into the box or fits the
// box to the points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/layer.h"
#include "document/points_list.h"
#include "layers/canvas.h"
#include "layers/point_base.h"

namespace zz {

// Angle step (degrees) of snapped point edits.
inline constexpr double kLayerAngleSnapStep = 15.0;

// P moved onto the nearest direction from From that is a multiple of
// StepDeg, keeping its distance from From.
TDPoint SnapPointToAngle(const TDPoint& From, const TDPoint& P, double StepDeg = kLayerAngleSnapStep);

class TIEPolylineLayer : public TIELayer {
 public:
  explicit TIEPolylineLayer(TIELayerOwner* Owner);

  // Direct access to the stored points (document pixels). Editing through
  // it bypasses the pending flags; prefer the editing operations below.
  TIEDPointsList& Points() { return *fPoints; }
  const TIEDPointsList& Points() const { return *fPoints; }

  bool PolylineClosed() const { return fPolylineClosed; }
  void SetPolylineClosed(bool v);
  TIEGPPenStyle LineStyle() const { return fLineStyle; }
  void SetLineStyle(TIEGPPenStyle v);
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool v);
  int32_t AutoCurving() const { return fAutoCurving; }
  void SetAutoCurving(int32_t v);
  bool EnableComplexPath() const { return fPoints->PointFormattingActive(); }
  void SetEnableComplexPath(bool v);
  TColor LineColor() const { return BorderColor(); }
  void SetLineColor(TColor v) { SetBorderColor(v); }
  int32_t LineWidth() const { return BorderWidth(); }
  void SetLineWidth(int32_t v) { SetBorderWidth(v); }
  bool UpdatePending() const { return fUpdatePending; }
  bool ScalePending() const { return fScalePending; }

  int32_t PointCount() const { return fPoints->PointCount(); }
  // Only shrinks: values outside 0 .. count - 1 are ignored.
  void SetPointCount(int32_t v);

  // --- editing (each sets fUpdatePending and notifies a full change)
  void ClearAllPoints();
  // On an empty list a window or document point also moves the layer there.
  // With SnapAngles the point snaps as seen from the last point. A point
  // equal to the last one is not added.
  void AddPoint(double X, double Y, TIEPointBase PointBase = iepbRange, bool SnapAngles = false);
  void AddPoint(const TPoint& P, TIEPointBase PointBase = iepbRange, bool SnapAngles = false) {
    AddPoint(P.X, P.Y, PointBase, SnapAngles);
  }
  void AddPoint(double X, double Y, const TIEPointFormat& Format, TIEPointBase PointBase = iepbRange,
                bool SnapAngles = false);
  void InsertPoint(int32_t AfterIndex, double X, double Y, TIEPointBase PointBase = iepbRange);
  void RemovePoint(int32_t Index);
  void RemovePoint(int32_t FromIndex, int32_t ToIndex);
  // Ignored for an index outside the list. With SnapAngles the point snaps
  // as seen from its predecessor (the next point for index 0).
  void SetPoint(int32_t Index, double X, double Y, TIEPointBase PointBase = iepbRange,
                bool SnapAngles = false);
  void SetPoint(int32_t Index, double X, double Y, const TIEPointFormat& Format,
                TIEPointBase PointBase = iepbRange, bool SnapAngles = false);

  // One point converted to Base; (-1, -1) outside the list. iepbRange first
  // reconciles pending changes (the range is relative to the box).
  TDPoint GetPoints(int32_t Index, TIEPointBase Base = iepbBitmap);
  void GetPoints(std::vector<TDPoint>& Pts, TIEPointBase Base = iepbBitmap);
  void GetPoints(std::vector<TPoint>& Pts, TIEPointBase Base = iepbBitmap);
  void GetPoints(std::vector<TDPoint>& Pts, std::vector<TIEPointFormat>& Formats,
                 TIEPointBase Base = iepbBitmap);
  TPoint GetPointR(int32_t Index);
  void SetPointR(int32_t Index, const TPoint& Pt) { SetPoint(Index, Pt.X, Pt.Y, iepbRange); }

  void SetPoints(const std::vector<TPoint>& Pts, bool ClosePolyline, TIEPointBase PointBase = iepbRange);
  void SetPointsD(const std::vector<TDPoint>& Pts, TIEPointBase PointBase = iepbRange);
  // Points with their path formats (switches complex paths on).
  void SetPoints(const std::vector<TDPoint>& Pts, const std::vector<TIEPointFormat>& Formats,
                 bool ClosePolyline, TIEPointBase PointBase = iepbRange);
  // The outline of a catalogue shape (a TIEShape value) fitted into the box.
  void SetPoints(uint8_t Shape, bool ClosePolyline);
  // Coordinates as text, "x1,y1 x2,y2 ..." (commas, blanks, semicolons or
  // line breaks between numbers). Throws "Invalid point list" when the text
  // holds an odd count of numbers or anything that is not a number.
  void SetPointsFromText(const std::string& Text, bool ClosePolyline,
                         TIEPointBase PointBase = iepbRange);
  // A circular arc of Sweep degrees (counter-clockwise from StartAngle)
  // inscribed in the box, in Segments steps.
  void SetPointsArc(double StartAngle, double Sweep, int32_t Segments, bool ClosePolyline);

  // Reduces the points to at most max(MaxPoints, 2) (radial pass, then
  // Douglas-Peucker with a tolerance growing from 0.1 in steps of 0.1).
  void SimplifyPolygon(int32_t MaxPoints);
  // One simplification pass with the given tolerance, on the unrounded points.
  void SimplifyPolygon2(double Tolerance);
  // Length of the drawn path in document pixels (with the closing segment
  // when closed; markers end sub-paths).
  double CalculateLength() const;
  // Area enclosed by the points (each sub-path closed), document pixels².
  double CalculateArea() const;
  // Centre of the enclosed area; the mean of the points for a degenerate area.
  TDPoint CalculateCentroid() const;
  // Bakes the rotation into the points as drawn, then sets Rotate to 0.
  void FixRotation();

  // Stored form (daz/polyline_record.cpp).
  void SaveToStream(TIEStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t DAZVersion) override;
  void LoadFromStream(TIEStream& Stream) override;

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  void Update(bool ForceUpdate = false) override;
  void UpdateLayout() override { Update(false); }
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;

  // Point base conversions; a marker is never converted. Throws
  // "Base Conversion Error" for window coordinates without an owning view.
  TDPoint ToBitmap(double X, double Y, TIEPointBase Base) const;
  TDPoint FromBitmap(const TDPoint& P, TIEPointBase Base) const;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  void AssignFromOtherKind(const TIELayer& Source) override;
  void PositionShifted(double dx, double dy) override;
  void WidthChanging(double& newWidth) override;
  void HeightChanging(double& newHeight) override;
  void SizeChanged() override { fScalePending = true; }
  double ComputeOriginalAspectRatio() const override;

 private:
  // The box iepbRange spans: the layer box.
  TIEPointRangeBox RangeBox() const;
  // Visible line width: 0 without a line colour or below width 1.
  int32_t VisibleLineWidth() const;
  void ScalePointsIntoBox();
  void FitBoxToPoints();
  void PointsEdited();
  void ReplacePoints(const std::vector<TDPoint>& Pts, TIEPointBase PointBase);

  std::unique_ptr<TIEDPointsList> fPoints;
  bool fPolylineClosed = false;
  TIEGPPenStyle fLineStyle = iegpSolid;
  bool fAutoSize = true;
  bool fUpdatePending = false;
  bool fScalePending = false;
  int32_t fAutoCurving = 0;
};

}  // namespace zz
