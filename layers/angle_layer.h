// TIEAngleLayer: an angle measurement kept from files (three points); the
// editor never creates one.
#pragma once

#include <algorithm>
#include <array>
#include <string>

#include "document/layer.h"

namespace zz {

class TIEAngleLayer : public TIELayer {
 public:
  explicit TIEAngleLayer(TIELayerOwner* Owner);

  TDPoint AnglePoint(int i) const { return fAnglePoints[static_cast<size_t>(std::clamp(i, 0, 2))]; }
  void SetAnglePoints(const TDPoint& a, const TDPoint& vertex, const TDPoint& b);
  const std::string& LabelText() const { return fLabelText; }
  void SetLabelText(const std::string& v) { fLabelText = v; LayerChanged(true, true); }
  int32_t LabelDecimalPlaces() const { return fLabelDecimalPlaces; }
  void SetLabelDecimalPlaces(int32_t v) { fLabelDecimalPlaces = v; LayerChanged(true, true); }
  // A TIEAngleMode value, kept as stored.
  uint8_t AngleMode() const { return fAngleMode; }
  void SetAngleMode(uint8_t v) { fAngleMode = v; LayerChanged(true, true); }
  double RealPosX() const { return fRealPosX; }
  void SetRealPosX(double v) { fRealPosX = v; }
  double RealPosY() const { return fRealPosY; }
  void SetRealPosY(double v) { fRealPosY = v; }
  double RealWidth() const { return fRealWidth; }
  void SetRealWidth(double v) { fRealWidth = v; }
  double RealHeight() const { return fRealHeight; }
  void SetRealHeight(double v) { fRealHeight = v; }
  double WasRotate() const { return fWasRotate; }
  void SetWasRotate(double v) { fWasRotate = v; }
  const TRect& Offset() const { return fOffset; }
  void SetOffset(const TRect& r) { fOffset = r; }
  double SweepAngle() const { return fSweepAngle; }
  void SetSweepAngle(double v) { fSweepAngle = v; }
  bool GeometryPending() const { return fGeometryPending; }
  void SetGeometryPending(bool v) { fGeometryPending = v; }
  double LineLength(int i) const { return fLineLengths[static_cast<size_t>(i & 1)]; }
  void SetLineLength(int i, double v) { fLineLengths[static_cast<size_t>(i & 1)] = v; }

  // Stored form (daz/angle_record.cpp).
  void SaveToStream(TIEStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t DAZVersion) override;
  void LoadFromStream(TIEStream& Stream) override;

  double PosXD() const override;
  double PosYD() const override;
  double WidthD() const override;
  double HeightD() const override;
  bool SupportsFeature(TIELayerFeatures Feature) const override;
  // The angle between the arms, 0 .. 180 degrees.
  double AngleDegrees() const;
  // LabelText, or the angle with LabelDecimalPlaces when it is empty.
  std::string DisplayedLabel() const;
  // Draws the two arms from the vertex through the other points, an arc
  // between them and the label, in the border colour and width and the font.
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  void PositionShifted(double dx, double dy) override;
  void RotationChanged(double oldRotate) override;

 private:
  std::array<TDPoint, 3> fAnglePoints{};
  std::string fLabelText;
  int32_t fLabelDecimalPlaces = 1;
  uint8_t fAngleMode = 0;
  double fRealPosX = 0, fRealPosY = 0, fRealWidth = 0, fRealHeight = 0;
  double fWasRotate = 0;
  TRect fOffset{};
  double fSweepAngle = -999;
  bool fGeometryPending = false;
  std::array<double, 2> fLineLengths{};
};

}  // namespace zz
