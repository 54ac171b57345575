// TIEPolylineLayer: an open line or closed polygon through a list of points
// kept in document pixels.
#pragma once

#include <memory>

#include "document/layer.h"
#include "document/points_list.h"

namespace zz {

class TIEPolylineLayer : public TIELayer {
 public:
  explicit TIEPolylineLayer(TIELayerOwner* Owner);

  TIEDPointsList& Points() { return *fPoints; }
  const TIEDPointsList& Points() const { return *fPoints; }
  bool PolylineClosed() const { return fPolylineClosed; }
  void SetPolylineClosed(bool v) { fPolylineClosed = v; LayerChanged(true, true); }
  bool UpdatePending() const { return fUpdatePending; }
  bool ScalePending() const { return fScalePending; }

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  void PositionShifted(double dx, double dy) override;
  void WidthChanging(double& newWidth) override;
  void HeightChanging(double& newHeight) override;
  void SizeChanged() override { fScalePending = true; }

 private:
  std::unique_ptr<TIEDPointsList> fPoints;
  bool fPolylineClosed = false;
  bool fUpdatePending = false;
  bool fScalePending = false;
};

}  // namespace zz
