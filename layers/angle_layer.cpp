#include "layers/angle_layer.h"

#include <algorithm>
#include <cmath>

#include "layers/vector_layer.h"

namespace zz {

TIEAngleLayer::TIEAngleLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkAngle) {
  SetUpdating(true);
  CreateFont(12);
  SetDefaults();
  fAnglePoints = {TDPoint{100, 0}, TDPoint{0, 100}, TDPoint{100, 100}};
  SetUpdating(false);
}

void TIEAngleLayer::SetKindDefaults() {
  fBorderColor = clBlack;
  fBorderWidth = 1;
  if (fFont) fFont->Reset(12);
}

void TIEAngleLayer::AssignKindData(const TIELayer& Source) {
  fAnglePoints = static_cast<const TIEAngleLayer&>(Source).fAnglePoints;
}

void TIEAngleLayer::SetAnglePoints(const TDPoint& a, const TDPoint& vertex, const TDPoint& b) {
  fAnglePoints = {a, vertex, b};
  LayerChanged(true, true);
}

double TIEAngleLayer::PosXD() const {
  return std::min({fAnglePoints[0].X, fAnglePoints[1].X, fAnglePoints[2].X});
}
double TIEAngleLayer::PosYD() const {
  return std::min({fAnglePoints[0].Y, fAnglePoints[1].Y, fAnglePoints[2].Y});
}
double TIEAngleLayer::WidthD() const {
  return std::max({fAnglePoints[0].X, fAnglePoints[1].X, fAnglePoints[2].X}) - PosXD();
}
double TIEAngleLayer::HeightD() const {
  return std::max({fAnglePoints[0].Y, fAnglePoints[1].Y, fAnglePoints[2].Y}) - PosYD();
}

void TIEAngleLayer::PositionShifted(double dx, double dy) {
  for (auto& p : fAnglePoints) {
    p.X += dx;
    p.Y += dy;
  }
}

void TIEAngleLayer::RotationChanged(double oldRotate) {
  // Both arms turn about the vertex by the change of angle.
  const double d = (fRotate - oldRotate) * M_PI / 180.0;
  const TDPoint c = fAnglePoints[1];
  for (size_t i : {size_t(0), size_t(2)}) {
    const double x = fAnglePoints[i].X - c.X, y = fAnglePoints[i].Y - c.Y;
    fAnglePoints[i].X = c.X + x * std::cos(d) + y * std::sin(d);
    fAnglePoints[i].Y = c.Y - x * std::sin(d) + y * std::cos(d);
  }
}

bool TIEAngleLayer::SupportsFeature(TIELayerFeatures Feature) const {
  if (Feature == ielfPointEditing || Feature == ielfFont) return true;
  return TIELayer::SupportsFeature(Feature);
}

void TIEAngleLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                                  bool, bool, bool, uint8_t) {
  AllocateTransparentContent(Dest, Width, Height);
}

}  // namespace zz
