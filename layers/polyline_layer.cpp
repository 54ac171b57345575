#include "layers/polyline_layer.h"

#include <algorithm>

#include "layers/vector_layer.h"

namespace zz {

TIEPolylineLayer::TIEPolylineLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkPolyline) {
  fPoints = std::make_unique<TIEDPointsList>(true);
  SetUpdating(true);
  SetDefaults();
  fResizedWidth = 100;
  fResizedHeight = 100;
  SetUpdating(false);
}

void TIEPolylineLayer::SetKindDefaults() {
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fFillColor = clWhite;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  if (fPoints) fPoints->Clear();
}

void TIEPolylineLayer::AssignKindData(const TIELayer& Source) {
  const auto& src = static_cast<const TIEPolylineLayer&>(Source);
  fPoints->Assign(*src.fPoints);
  fPolylineClosed = src.fPolylineClosed;
}

void TIEPolylineLayer::PositionShifted(double dx, double dy) { fPoints->ShiftPoints(dx, dy); }

void TIEPolylineLayer::WidthChanging(double& newWidth) {
  newWidth = std::max<double>(newWidth, fBorderWidth);
}

void TIEPolylineLayer::HeightChanging(double& newHeight) {
  newHeight = std::max<double>(newHeight, fBorderWidth);
}

bool TIEPolylineLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfFill:
    case ielfGradient:
      return fPolylineClosed;
    case ielfPointEditing:
      return true;
    default:
      return TIELayer::SupportsFeature(Feature);
  }
}

void TIEPolylineLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width,
                                     int32_t Height, bool, bool, bool, uint8_t) {
  AllocateTransparentContent(Dest, Width, Height);
}

}  // namespace zz
