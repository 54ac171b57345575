// TIEShapeLayer: one shape of the catalogue drawn in the layer box with border,
// fill and gradient.
#pragma once

#include "document/layer.h"
#include "layers/shape_catalogue.h"

namespace zz {

class TIEShapeLayer : public TIELayer {
 public:
  explicit TIEShapeLayer(TIELayerOwner* Owner);

  // No range check: a value above 123 fails when the layer is drawn.
  TIEShape Shape() const { return fShape; }
  void SetShape(TIEShape v) { fShape = v; LayerChanged(true, true); }
  // Sweep angle, number of sides, points or teeth, depending on the shape.
  int32_t ShapeModifier() const { return fShapeModifier; }
  void SetShapeModifier(int32_t v) { fShapeModifier = v; LayerChanged(true, true); }
  // 0 draws straight segments; above 0 smooths the outline into a curve.
  int32_t AutoCurving() const { return fAutoCurving; }
  void SetAutoCurving(int32_t v) { fAutoCurving = v; LayerChanged(true, true); }

  // Stored form (daz/shape_record.cpp).
  void SaveToStream(TIEStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t DAZVersion) override;
  void LoadFromStream(TIEStream& Stream) override;

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  double PreferredAspectRatio() const override;
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  double ComputeOriginalAspectRatio() const override;
  void SizeChanged() override;

 private:
  TIEShape fShape = iesEllipse;
  int32_t fShapeModifier = 0;
  int32_t fAutoCurving = 0;
};

}  // namespace zz
