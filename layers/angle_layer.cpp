/*
 * Measures and draws an angle given by three points: the end of one arm, the vertex at index 1 and
 * the end of the other arm. Position and size are not stored but read off the points, so moving,
 * turning or replacing them changes the layer's box by itself. RenderContent maps the points from
 * document coordinates into the content bitmap, strokes the arms and the arc through a TIECanvas
 * and places the text from DisplayedLabel, which falls back to AngleDegrees.
 */
#include "layers/angle_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/ie_math.h"
#include "layers/canvas.h"
#include "layers/outline_drawing.h"
#include "layers/vector_layer.h"

namespace zz {

TIEAngleLayer::TIEAngleLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkAngle) {
  SetUpdating(true);
  CreateFont(12);
  SetDefaults();
  // The vertex is at the lower left, one arm level and one rising to the right, so AngleDegrees
  // starts at 45.
  fAnglePoints = {TDPoint{100, 0}, TDPoint{0, 100}, TDPoint{100, 100}};
  SetUpdating(false);
}

void TIEAngleLayer::SetKindDefaults() {
  fBorderColor = clBlack;
  fBorderWidth = 1;
  if (fFont) fFont->Reset(12);
}

// The cast is unchecked: Source must itself be a TIEAngleLayer.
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
  const TIETurn t(fRotate - oldRotate);
  const TDPoint c = fAnglePoints[1];
  for (size_t i : {size_t(0), size_t(2)}) fAnglePoints[i] = t.About(c, fAnglePoints[i].X, fAnglePoints[i].Y);
}

bool TIEAngleLayer::SupportsFeature(TIELayerFeatures Feature) const {
  if (Feature == ielfPointEditing || Feature == ielfFont) return true;
  return TIELayer::SupportsFeature(Feature);
}

// Y is negated because it grows downwards. Each atan2 lies within -180 .. 180, so the plain
// difference can reach 360 and the larger way round is folded back: arms at 170 and -170 differ by
// 340, which becomes 20.
double TIEAngleLayer::AngleDegrees() const {
  const TDPoint& v = fAnglePoints[1];
  const double a1 = std::atan2(-(fAnglePoints[0].Y - v.Y), fAnglePoints[0].X - v.X);
  const double a2 = std::atan2(-(fAnglePoints[2].Y - v.Y), fAnglePoints[2].X - v.X);
  double d = IERadToDeg(std::fabs(a1 - a2));
  if (d > 180) d = 360 - d;
  return d;
}

std::string TIEAngleLayer::DisplayedLabel() const {
  if (!fLabelText.empty()) return fLabelText;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f\u00B0", std::clamp(fLabelDecimalPlaces, 0, 9), AngleDegrees());
  return buf;
}

void TIEAngleLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                                  bool FastOutput, bool, bool, uint8_t Mode) {
  if (Mode == kDrawModeSize || Mode == kDrawModeCalculate) return;
  if (Width < 1) Width = std::max(1, this->Width());
  if (Height < 1) Height = std::max(1, this->Height());
  AllocateTransparentContent(Dest, Width, Height);
  if (!Dest || Dest->IsEmpty() || !TIECanvas::CanBind(*Dest)) return;
  // Scale from the layer's own size to the requested one; the divisor is at least 1 because points
  // in one line can give a box without width or height.
  const double sx = double(Width) / std::max(1, this->Width());
  const double sy = double(Height) / std::max(1, this->Height());
  const double x0 = PosXD(), y0 = PosYD();
  auto at = [&](const TDPoint& p) { return TDPoint{(p.X - x0) * sx, (p.Y - y0) * sy}; };
  const TDPoint a = at(fAnglePoints[0]), v = at(fAnglePoints[1]), b = at(fAnglePoints[2]);
  const bool scaleBorder = !(fScaleLocking & ieslBorder);
  // The smaller factor keeps the pen from growing with a one-sided stretch: a 200 x 100 layer
  // drawn at 400 x 100 has sx 2 and sy 1, so the border keeps its width.
  const double penWidth = std::max(1.0, fBorderWidth * (scaleBorder ? std::min(sx, sy) : 1.0));

  TIECanvas cv(*Dest);
  cv.SetSmoothingMode(fAntiAlias && !FastOutput ? iesmBestRenderingQuality : iesmBestPerformance);
  cv.Pen().Color = fBorderColor;
  cv.Pen().Width = penWidth;
  cv.Pen().Style = iegpSolid;
  cv.Brush().Clear = true;
  if (fBorderColor != clNone && fBorderWidth > 0) {
    cv.Line(v.X, v.Y, a.X, a.Y);
    cv.Line(v.X, v.Y, b.X, b.Y);
  }

  // The arc sits on the shorter arm's inner part; the label just beyond it,
  // on the bisector.
  const double la = std::hypot(a.X - v.X, a.Y - v.Y), lb = std::hypot(b.X - v.X, b.Y - v.Y);
  // Arms of 100 and 60 pixels give a radius of 18. Below 1 pixel both the arc and the label are
  // left out.
  const double r = std::min(la, lb) * 0.3;
  if (r < 1) return;
  const double t1 = std::atan2(a.Y - v.Y, a.X - v.X), t2 = std::atan2(b.Y - v.Y, b.X - v.X);
  // The loops bring the difference into -pi .. pi: 170 to -170 degrees is first -340, then 20.
  // That is why ArcTo below gets no large arc, and the sign alone tells it the direction.
  double sweep = t2 - t1;  // screen radians, the smaller way round
  while (sweep > M_PI) sweep -= 2 * M_PI;
  while (sweep < -M_PI) sweep += 2 * M_PI;
  if (fBorderColor != clNone && fBorderWidth > 0) {
    TIECanvasPath arc;
    arc.MoveTo(v.X + r * std::cos(t1), v.Y + r * std::sin(t1));
    const double te = t1 + sweep;
    arc.ArcTo(r, r, 0, false, sweep > 0, v.X + r * std::cos(te), v.Y + r * std::sin(te));
    cv.StrokePath(arc);
  }
  const std::string label = DisplayedLabel();
  if (!fFont || label.empty() || fFont->Color == clNone) return;
  TIECanvasFont& font = cv.Font();
  font.Name = fFont->Name;
  font.Color = fFont->Color;
  font.Bold = (fFont->Style & fsBold) != 0;
  font.Italic = (fFont->Style & fsItalic) != 0;
  font.Underline = (fFont->Style & fsUnderline) != 0;
  font.StrikeOut = (fFont->Style & fsStrikeOut) != 0;
  font.Height = -std::clamp(IERound(fFont->Height() * std::min(sx, sy)), 1, 2000);
  cv.SetTextAntiAlias(fAntiAlias);
  const TIETextSize ts = cv.MeasureText(label);
  // Half the larger text side clears the arc whatever the direction: radius 18 and a 40 x 16 label
  // put the label's centre 18 + 4 + 20 = 42 pixels from the vertex.
  const double mid = t1 + sweep / 2, d = r + 4 + std::max(ts.Width, ts.Height) / 2.0;
  const double cx = v.X + d * std::cos(mid), cy = v.Y + d * std::sin(mid);
  const TRect box{IERound(cx - ts.Width / 2.0), IERound(cy - ts.Height / 2.0), 0, 0};
  cv.DrawText(label, TRect{box.Left, box.Top, box.Left + ts.Width, box.Top + ts.Height}, iejLeft, false);
}

}  // namespace zz
