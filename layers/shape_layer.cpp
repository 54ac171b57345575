#include "layers/shape_layer.h"

#include "document/global_settings.h"
#include "layers/vector_layer.h"

namespace zz {

TIEShapeLayer::TIEShapeLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkShape) {
  SetUpdating(true);
  SetDefaults();
  fResizedWidth = 100;
  fResizedHeight = 100;
  SetUpdating(false);
}

void TIEShapeLayer::SetKindDefaults() {
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fFillColor = clRed;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  fShape = IEGlobalSettings().DefaultLayerShape;
  fShapeModifier = 0;
}

void TIEShapeLayer::AssignKindData(const TIELayer& Source) {
  const auto& src = static_cast<const TIEShapeLayer&>(Source);
  fShape = src.fShape;
  fShapeModifier = src.fShapeModifier;
}

bool TIEShapeLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfFill:
    case ielfGradient:
    case ielfShape:
      return true;
    default:
      return TIELayer::SupportsFeature(Feature);
  }
}

void TIEShapeLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                                  bool, bool, bool, uint8_t) {
  AllocateTransparentContent(Dest, Width, Height);
}

}  // namespace zz
