// TIELineLayer: a line between two end points. The layer box derives from the
// points, widened by the room end shapes and label need (fOffset).
#pragma once

#include <array>

#include "document/layer.h"

namespace zz {

class TIELineLayer : public TIELayer {
 public:
  explicit TIELineLayer(TIELayerOwner* Owner);

  TDPoint LinePointD(int i) const { return fPoints[static_cast<size_t>(i & 1)]; }
  void SetLinePointsD(const TDPoint& p0, const TDPoint& p1);
  TColor LineColor() const { return fLineColor; }
  int32_t LineWidth() const { return fLineWidth; }
  TColor ShapeFillColor() const { return fLineFillColor; }
  const TRect& Offset() const { return fOffset; }
  double LineLength() const;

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
  bool SupportsFeature(TIELayerFeatures Feature) const override;
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;

  bool PendingRotate() const { return fPendingRotate; }
  double PendingRotateVal() const { return fPendingRotateVal; }

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  void PositionShifted(double dx, double dy) override;
  void WidthChanging(double& newWidth) override;
  void HeightChanging(double& newHeight) override;
  void RotationChanged(double oldRotate) override;

 private:
  std::array<TDPoint, 2> fPoints{};
  TColor fLineColor = clBlack;
  int32_t fLineWidth = 1;
  TColor fLineFillColor = clWhite;
  TRect fOffset{};
  bool fPendingRotate = false;
  double fPendingRotateVal = 0;
};

}  // namespace zz
