// TIEShapeLayer: one shape of the catalogue drawn in the layer box with border,
// fill and gradient.
#pragma once

#include "document/layer.h"

namespace zz {

class TIEShapeLayer : public TIELayer {
 public:
  explicit TIEShapeLayer(TIELayerOwner* Owner);

  uint8_t Shape() const { return fShape; }
  void SetShape(uint8_t v) { fShape = v; LayerChanged(true, true); }
  int32_t ShapeModifier() const { return fShapeModifier; }
  void SetShapeModifier(int32_t v) { fShapeModifier = v; LayerChanged(true, true); }
  int32_t AutoCurving() const { return fAutoCurving; }
  void SetAutoCurving(int32_t v) { fAutoCurving = v; LayerChanged(true, true); }

  // Stored form (daz/shape_record.cpp).
  void SaveToStream(TIEStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t DAZVersion) override;
  void LoadFromStream(TIEStream& Stream) override;

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;

 private:
  uint8_t fShape = 0;  // a TIEShape value
  int32_t fShapeModifier = 0;
  int32_t fAutoCurving = 0;
};

}  // namespace zz
