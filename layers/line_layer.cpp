#include "layers/line_layer.h"

#include <algorithm>
#include <cmath>

#include "layers/vector_layer.h"

namespace zz {

TIELineLayer::TIELineLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkLine) {
  SetUpdating(true);
  CreateFont(12);
  SetDefaults();
  fPoints = {TDPoint{0, 0}, TDPoint{100, 0}};
  SetUpdating(false);
}

void TIELineLayer::SetKindDefaults() {
  fBorderColor = fLineColor = clBlack;
  fBorderWidth = fLineWidth = 1;
  fFillColor = fLineFillColor = clWhite;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  if (fFont) fFont->Reset(12);
}

void TIELineLayer::AssignKindData(const TIELayer& Source) {
  const auto& src = static_cast<const TIELineLayer&>(Source);
  fPoints = src.fPoints;
  fLineColor = src.fLineColor;
  fLineWidth = src.fLineWidth;
  fLineFillColor = src.fLineFillColor;
  fOffset = src.fOffset;
}

void TIELineLayer::SetLinePointsD(const TDPoint& p0, const TDPoint& p1) {
  fPoints = {p0, p1};
  LayerChanged(true, true);
}

double TIELineLayer::LineLength() const {
  return std::hypot(fPoints[1].X - fPoints[0].X, fPoints[1].Y - fPoints[0].Y);
}

double TIELineLayer::PosXD() const { return std::min(fPoints[0].X, fPoints[1].X) - fOffset.Left; }
double TIELineLayer::PosYD() const { return std::min(fPoints[0].Y, fPoints[1].Y) - fOffset.Top; }
double TIELineLayer::WidthD() const {
  return std::fabs(fPoints[1].X - fPoints[0].X) + fOffset.Left + fOffset.Right;
}
double TIELineLayer::HeightD() const {
  return std::fabs(fPoints[1].Y - fPoints[0].Y) + fOffset.Top + fOffset.Bottom;
}

double TIELineLayer::Rotate() const {
  // Counter-clockwise on screen with y growing downwards.
  double a = std::atan2(-(fPoints[1].Y - fPoints[0].Y), fPoints[1].X - fPoints[0].X) * 180.0 / M_PI;
  if (a < 0) a += 360.0;
  if (a >= 360.0) a -= 360.0;
  return a;
}

void TIELineLayer::SetBorderColor(TColor v) {
  fLineColor = v;
  TIELayer::SetBorderColor(v);
}

void TIELineLayer::SetBorderWidth(int32_t v) {
  fLineWidth = v;
  TIELayer::SetBorderWidth(v);
}

void TIELineLayer::SetFillColor(TColor v) {
  fLineFillColor = v;
  TIELayer::SetFillColor(v);
}

void TIELineLayer::PositionShifted(double dx, double dy) {
  for (auto& p : fPoints) {
    p.X += dx;
    p.Y += dy;
  }
}

void TIELineLayer::WidthChanging(double& newWidth) {
  // The stored width starts from the derived one; the end-point span scales.
  const double room = fOffset.Left + fOffset.Right;
  newWidth = std::max(newWidth, room + 1.0);
  const double oldSpan = std::fabs(fPoints[1].X - fPoints[0].X);
  const double newSpan = newWidth - room;
  const double left = std::min(fPoints[0].X, fPoints[1].X);
  for (auto& p : fPoints)
    p.X = oldSpan > 0 ? left + (p.X - left) * newSpan / oldSpan : p.X;
  if (oldSpan == 0) fPoints[1].X = fPoints[0].X + newSpan;
}

void TIELineLayer::HeightChanging(double& newHeight) {
  const double room = fOffset.Top + fOffset.Bottom;
  newHeight = std::max(newHeight, room);
  const double oldSpan = std::fabs(fPoints[1].Y - fPoints[0].Y);
  const double newSpan = newHeight - room;
  const double top = std::min(fPoints[0].Y, fPoints[1].Y);
  if (oldSpan > 0)
    for (auto& p : fPoints) p.Y = top + (p.Y - top) * newSpan / oldSpan;
}

void TIELineLayer::RotationChanged(double /*oldRotate*/) {
  fPendingRotate = true;
  fPendingRotateVal = fRotate;
}

bool TIELineLayer::SupportsFeature(TIELayerFeatures Feature) const {
  if (Feature == ielfPointEditing) return true;
  return TIELayer::SupportsFeature(Feature);
}

void TIELineLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                                 bool, bool, bool, uint8_t) {
  AllocateTransparentContent(Dest, Width, Height);
}

}  // namespace zz
