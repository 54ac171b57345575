// TIELineLayer: a straight or bent line between two end points with end
// decorations and an optional label. The layer box derives from the points,
// widened by fOffset, the room the end shapes and the label need; fOffset is
// recomputed lazily (fUpdatePending) by a calculate-only drawing pass.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "document/layer.h"
#include "layers/line_drawing.h"
#include "layers/point_base.h"
#include "layers/polyline_layer.h"

namespace zz {

class TIELineLayer : public TIELayer {
 public:
  explicit TIELineLayer(TIELayerOwner* Owner);

  // --- points (document pixels)
  // The stored point as it is, without applying a pending rotation.
  TDPoint LinePointD(int i) const { return fPoints[static_cast<size_t>(i & 1)]; }
  void SetLinePointsD(const TDPoint& p0, const TDPoint& p1);
  TPoint LinePoint1();
  TPoint LinePoint2();
  void SetLinePoint1(const TPoint& p) { SetPoints(0, p.X, p.Y, iepbBitmap, false); }
  void SetLinePoint2(const TPoint& p) { SetPoints(1, p.X, p.Y, iepbBitmap, false); }

  // Both points from PointBase (iepbRange spans 0..1000 across the bounding
  // box of the current points). With SnapAngles the end point (FixToStartPt)
  // or the start point snaps as seen from the other one.
  void SetPoints(double StartX, double StartY, double EndX, double EndY,
                 TIEPointBase PointBase = iepbBitmap, bool SnapAngles = false, bool FixToStartPt = true);
  void SetPoints(const std::array<TPoint, 2>& Pts, TIEPointBase PointBase = iepbBitmap,
                 bool SnapAngles = false, bool FixToStartPt = true);
  // Throws "Invalid Points array" for an empty list; one point sets the start.
  void SetPointsD(const std::vector<TDPoint>& Pts, TIEPointBase PointBase = iepbBitmap,
                  bool SnapAngles = false, bool FixToStartPt = true);
  // One point; Index below 0 does nothing, above 1 throws "Index out of bounds (i)".
  void SetPoints(int32_t Index, int32_t X, int32_t Y, TIEPointBase PointBase = iepbBitmap,
                 bool SnapAngles = false);
  // Throws "Index out of bounds (i)" outside 0..1.
  TDPoint GetPoints(int32_t Index, TIEPointBase PointBase = iepbBitmap);
  // Pts must hold two elements ("Array length invalid" otherwise).
  void GetPoints(std::vector<TDPoint>& Pts, TIEPointBase PointBase = iepbBitmap);
  void GetPoints(std::vector<TPoint>& Pts, TIEPointBase PointBase = iepbBitmap);
  // The indexed Points property: integer points in iepbRange.
  TPoint PointsR(int32_t Index);
  void SetPointsR(int32_t Index, const TPoint& P) { SetPoints(Index, P.X, P.Y, iepbRange, false); }

  // Turns the line to the absolute direction Angle (degrees, counter-
  // clockwise): FixedPt 1 keeps the start, 2 the end, anything else the middle.
  void RotateLine(double Angle, int32_t FixedPt);
  int32_t LineLength() const;
  // Keeps the start and the direction.
  void SetLineLength(int32_t v);

  // --- line style
  TColor LineColor() const { return fLineColor; }
  void SetLineColor(TColor v);
  int32_t LineWidth() const { return fLineWidth; }
  void SetLineWidth(int32_t v);
  TIEGPPenStyle LineStyle() const { return fLineStyle; }
  void SetLineStyle(TIEGPPenStyle v);
  TColor ShapeFillColor() const { return fLineFillColor; }
  void SetShapeFillColor(TColor v);
  TIELineEndShape StartShape() const { return fStartShape; }
  void SetStartShape(TIELineEndShape v);
  TIELineEndShape EndShape() const { return fEndShape; }
  void SetEndShape(TIELineEndShape v);
  int32_t ShapeSize() const { return fShapeSize; }
  void SetShapeSize(int32_t v);
  double Curve() const { return fCurve; }
  // Outside [-10, 10] becomes 0; a bend below 0.025 either way becomes ±0.025.
  void SetCurve(double v);

  // --- label
  const std::string& LabelText() const { return fLabelText; }
  void SetLabelText(const std::string& v);
  TIELineLabelPos LabelPosition() const { return fLabelPosition; }
  void SetLabelPosition(TIELineLabelPos v);
  uint8_t LabelShape() const { return fLabelShape; }  // a TIEShape value
  void SetLabelShape(uint8_t v);
  TIEAlignment LabelAlignment() const { return fLabelAlignment; }
  void SetLabelAlignment(TIEAlignment v);
  TIETextOverflow TextOverflow() const { return fTextOverflow; }
  void SetTextOverflow(TIETextOverflow v);
  double LabelHorzMargin() const { return fLabelHorzMargin; }
  void SetLabelHorzMargin(double v);
  double LabelVertMargin() const { return fLabelVertMargin; }
  void SetLabelVertMargin(double v);
  const TIEFont& LabelFont() const { return *fFont; }
  void SetLabelFont(const TIEFont& v);
  const TIECanvasTextStyling& LabelTextStyling() const { return fTextStyling; }
  void SetLabelTextStyling(const TIECanvasTextStyling& v);
  TColor LabelBorderColor() const { return fBorderColor; }
  void SetLabelBorderColor(TColor v);
  int32_t LabelBorderWidth() const { return fBorderWidth; }
  void SetLabelBorderWidth(int32_t v);
  TColor LabelFillColor() const { return fFillColor; }
  void SetLabelFillColor(TColor v);
  TColor LabelFillColor2() const { return FillColor2(); }
  void SetLabelFillColor2(TColor v) { SetFillColor2(v); }
  TIEGDIPlusGradient LabelFillGradient() const { return FillGradient(); }
  void SetLabelFillGradient(TIEGDIPlusGradient v) { SetFillGradient(v); }
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool v);

  // --- layout as last computed
  const TRect& LabelRect() const { return fLabelDrawRect; }
  const TPoint& TextDrawPos() const { return fTextDrawPos; }
  int32_t TextDrawFontHeight() const { return fTextDrawFontH; }
  const TIEEndShapeDrawInfo& StartShapePoints() const { return fStartShapePoints; }
  const TIEEndShapeDrawInfo& EndShapePoints() const { return fEndShapePoints; }
  const TRect& Offset() const { return fOffset; }
  bool UpdatePending() const { return fUpdatePending; }
  bool PendingRotate() const { return fPendingRotate; }
  double PendingRotateVal() const { return fPendingRotateVal; }

  // --- the box, derived from the points (a pending rotation is applied first)
  double PosXD() const override;
  double PosYD() const override;
  double WidthD() const override;
  double HeightD() const override;
  double Rotate() const override;
  TColor BorderColor() const override { return fLineColor; }
  void SetBorderColor(TColor v) override;
  int32_t BorderWidth() const override { return fLineWidth; }
  void SetBorderWidth(int32_t v) override;
  TColor FillColor() const override { return fLineFillColor; }
  void SetFillColor(TColor v) override;

  // Stored form (daz/line_record.cpp).
  void SaveToStream(TIEStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t DAZVersion) override;
  void LoadFromStream(TIEStream& Stream) override;

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  void Update(bool ForceUpdate = false) override;
  void UpdateLayout() override { LayoutIfPending(); }
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;
  // Leaves the on-screen layout (label box, end-shape records, offsets) as it was.
  void CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth = -1, int32_t CreateHeight = -1,
                    bool EnableAlpha = true, bool UseDisplayAR = false) override;

  // Point base conversions of a line; "Base Conversion Error" for window
  // coordinates without an owning view.
  TDPoint ToBitmap(double X, double Y, TIEPointBase Base) const;
  TDPoint FromBitmap(const TDPoint& P, TIEPointBase Base) const;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  void PositionShifted(double dx, double dy) override;
  void WidthChanging(double& newWidth) override;
  void HeightChanging(double& newHeight) override;
  void RotationChanged(double oldRotate) override;

 private:
  // The box iepbRange spans: the bounding box of the two points.
  TIEPointRangeBox RangeBox() const;
  // The points' rounded bounding box.
  TRect PointsRect() const;
  // Reading the box of a line with a pending rotation turns it first and
  // lays it out; the layer itself is never const, only the accessors are.
  void ApplyPendingRotation() const;
  void SettleBox() const;
  bool ShowsLabel() const;
  void Changed(bool layout);
  TIELabeledLineStyle DrawStyle(bool FastOutput) const;
  // One DrawLabeledLine pass for a W x H drawing; a calculate-only pass
  // (Canvas null) also sets fOffset from the covered rectangle.
  void LayoutPass(TIECanvas* Canvas, int32_t W, int32_t H, double ox, double oy, bool FastOutput,
                  int Mode);
  void LayoutIfPending();

  std::array<TDPoint, 2> fPoints{};
  std::string fLabelText;
  TIELineEndShape fStartShape = ieesNone;
  TIELineEndShape fEndShape = ieesNone;
  int32_t fShapeSize = 20;
  double fCurve = 0;
  TIELineLabelPos fLabelPosition = ielpAtEnd;
  uint8_t fLabelShape = kLabelShapeRectangle;
  TIEAlignment fLabelAlignment = iejCenter;
  bool fReadOnly = false;
  TIETextOverflow fTextOverflow = ieoTruncate;
  bool fUpdatePending = true;
  bool fPendingRotate = false;
  double fPendingRotateVal = 0;
  TColor fLineColor = clBlack;
  int32_t fLineWidth = 1;
  TIEGPPenStyle fLineStyle = iegpSolid;
  TColor fLineFillColor = clWhite;
  double fLabelHorzMargin = 0, fLabelVertMargin = 0;
  TRect fLabelDrawRect{};
  TIEEndShapeDrawInfo fStartShapePoints, fEndShapePoints;
  TPoint fTextDrawPos{};
  int32_t fTextDrawFontH = 0;
  TRect fOffset{};
  TIEFont fLayoutFont;  // the font the layout was computed with
  bool fInLayout = false;  // the layout pass reads the box it is computing
};

}  // namespace zz
