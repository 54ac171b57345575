// TIEAngleLayer: an angle measurement kept from files (three points); the
// editor never creates one.
#pragma once

#include <algorithm>
#include <array>

#include "document/layer.h"

namespace zz {

class TIEAngleLayer : public TIELayer {
 public:
  explicit TIEAngleLayer(TIELayerOwner* Owner);

  TDPoint AnglePoint(int i) const { return fAnglePoints[static_cast<size_t>(std::clamp(i, 0, 2))]; }
  void SetAnglePoints(const TDPoint& a, const TDPoint& vertex, const TDPoint& b);

  double PosXD() const override;
  double PosYD() const override;
  double WidthD() const override;
  double HeightD() const override;
  bool SupportsFeature(TIELayerFeatures Feature) const override;
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  void PositionShifted(double dx, double dy) override;
  void RotationChanged(double oldRotate) override;

 private:
  std::array<TDPoint, 3> fAnglePoints{};
};

}  // namespace zz
