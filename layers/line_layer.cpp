/*
 * Keeps a line as two end points in bitmap coordinates and derives position, size and angle from
 * them. The layer's box is the rectangle of the points plus fOffset, the margins that stroke, end
 * shapes and label need beyond it. Those margins come from a measuring run of DrawLabeledLine,
 * which is put off: setters raise fUpdatePending, and reading the box or rendering calls
 * LayoutIfPending. A rotation is put off in the same way and must be applied before the points are
 * read. Measuring and drawing both go through LayoutPass, which also records where the label and
 * end shapes went.
 */
#include "layers/line_layer.h"

#include <algorithm>
#include <cmath>

#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "layers/outline_drawing.h"
#include "layers/vector_layer.h"

namespace zz {

TIELineLayer::TIELineLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkLine) {
  SetUpdating(true);
  // The font has to exist before defaults are set, because SetKindDefaults resets it if it is
  // there but does not create it.
  CreateFont(12);
  SetDefaults();
  // SetKindDefaults leaves the points alone, so the starting line of 100 pixels is set here.
  fPoints = {TDPoint{0, 0}, TDPoint{100, 0}};
  fResizedWidth = fResizedHeight = 0;
  // The handler captures this layer, so text styling edited in place still marks the layout as
  // outdated.
  fTextStyling.OnSizeChange = [this](TIECanvasTextStyling*) { Changed(true); };
  SetUpdating(false);
}

void TIELineLayer::SetKindDefaults() {
  fBorderColor = fLineColor = clBlack;
  fBorderWidth = fLineWidth = 1;
  fLineStyle = iegpSolid;
  fFillColor = fLineFillColor = clWhite;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  if (fFont) fFont->Reset(12);
  fLabelText.clear();
  fLabelPosition = ielpAtEnd;
  fLabelShape = kLabelShapeRectangle;
  fLabelAlignment = iejCenter;
  fReadOnly = false;
  fTextOverflow = ieoTruncate;
  fLabelHorzMargin = fLabelVertMargin = 0;
  fStartShape = fEndShape = ieesNone;
  fShapeSize = 20;
  fCurve = 0;
  fOffset = TRect{};
  // The margins and recorded positions are zeroed here, so the next reader of the box has to
  // measure again.
  fUpdatePending = true;
  fPendingRotate = false;
  fPendingRotateVal = 0;
  fLabelDrawRect = TRect{};
  fTextDrawPos = TPoint{};
  fStartShapePoints = fEndShapePoints = TIEEndShapeDrawInfo{};
}

void TIELineLayer::AssignKindData(const TIELayer& Source) {
  // The cast is unchecked: Source must be a line layer.
  const auto& src = static_cast<const TIELineLayer&>(Source);
  // The common copy went through the line's own colour and width; the
  // label's frame and fill keep theirs.
  fBorderColor = src.fBorderColor;
  fBorderWidth = src.fBorderWidth;
  fFillColor = src.fFillColor;
  fPoints = src.fPoints;
  fLabelText = src.fLabelText;
  fStartShape = src.fStartShape;
  fEndShape = src.fEndShape;
  fShapeSize = src.fShapeSize;
  fCurve = src.fCurve;
  fLabelPosition = src.fLabelPosition;
  fLabelShape = src.fLabelShape;
  fLabelAlignment = src.fLabelAlignment;
  fReadOnly = src.fReadOnly;
  fTextOverflow = src.fTextOverflow;
  // A rotation still waiting in the source is copied together with the unturned points, so the
  // copy turns when it is first read.
  fPendingRotate = src.fPendingRotate;
  fPendingRotateVal = src.fPendingRotateVal;
  fLineColor = src.fLineColor;
  fLineWidth = src.fLineWidth;
  fLineStyle = src.fLineStyle;
  fLineFillColor = src.fLineFillColor;
  fLabelHorzMargin = src.fLabelHorzMargin;
  fLabelVertMargin = src.fLabelVertMargin;
  fLabelDrawRect = src.fLabelDrawRect;
  fStartShapePoints = src.fStartShapePoints;
  fEndShapePoints = src.fEndShapePoints;
  fTextDrawPos = src.fTextDrawPos;
  fTextDrawFontH = src.fTextDrawFontH;
  fOffset = src.fOffset;
  fUpdatePending = true;  // the copied font and styling may differ from the layout's
}

// Marks the layout as outdated if asked and sends the notification in either case. Nothing is
// measured here, so several changes in a row cost one layout at the next read.
void TIELineLayer::Changed(bool layout) {
  if (layout) fUpdatePending = true;
  LayerChanged(true, true);
}

// ---------------------------------------------------------------- box

TRect TIELineLayer::PointsRect() const {
  return TRect{IERound(std::min(fPoints[0].X, fPoints[1].X)), IERound(std::min(fPoints[0].Y, fPoints[1].Y)),
               IERound(std::max(fPoints[0].X, fPoints[1].X)), IERound(std::max(fPoints[0].Y, fPoints[1].Y))};
}

// Turns the line about its middle if a rotation is waiting. It is const because getters call it;
// the cast is needed since the points really change.
void TIELineLayer::ApplyPendingRotation() const {
  if (!fPendingRotate) return;
  auto* self = const_cast<TIELineLayer*>(this);
  self->RotateLine(fPendingRotateVal, 0);
}

void TIELineLayer::SettleBox() const {
  // LayoutIfPending itself asks for width and height. This test gives it the box as it stands
  // instead of starting a second layout inside the first.
  if (fInLayout) return;
  const_cast<TIELineLayer*>(this)->LayoutIfPending();
}

double TIELineLayer::PosXD() const {
  SettleBox();
  // Points at X = 50 and 150 with margins of 3 and 5 give a position of 47 and a width of 108.
  return double(PointsRect().Left) - fOffset.Left;
}

double TIELineLayer::PosYD() const {
  SettleBox();
  return double(PointsRect().Top) - fOffset.Top;
}

double TIELineLayer::WidthD() const {
  SettleBox();
  const TRect r = PointsRect();
  return double(r.Right) - r.Left + fOffset.Left + fOffset.Right;
}

double TIELineLayer::HeightD() const {
  SettleBox();
  const TRect r = PointsRect();
  return double(r.Bottom) - r.Top + fOffset.Top + fOffset.Bottom;
}

// The angle is read from the points and not from fRotate, so it also follows edits of the end
// points.
double TIELineLayer::Rotate() const {
  ApplyPendingRotation();
  return IEScreenDirection(fPoints[0], fPoints[1]);
}

// Moves both points by the same amount. The margins are relative to the rectangle of the points,
// so no new layout is marked.
void TIELineLayer::PositionShifted(double dx, double dy) {
  for (auto& p : fPoints) {
    p.X += dx;
    p.Y += dy;
  }
}

void TIELineLayer::WidthChanging(double& newWidth) {
  const double old = WidthD();
  // WidthD has just settled the layout, so the margins are current. Shrinking stops at margins
  // plus line width: with margins 3 and 5 and a width of 2, asking for 4 gives 10. The caller sees
  // the corrected value through the reference.
  if (newWidth < old) newWidth = std::max<double>(newWidth, double(fOffset.Left) + fOffset.Right + fLineWidth);
  const int32_t dw = IERound(newWidth - old);
  if (dw == 0) return;
  // Dragging the right edge moves whichever end lies on the right.
  fPoints[fPoints[0].X > fPoints[1].X ? 0 : 1].X += dw;
  fUpdatePending = true;
}

void TIELineLayer::HeightChanging(double& newHeight) {
  const double old = HeightD();
  if (newHeight < old) newHeight = std::max<double>(newHeight, double(fOffset.Top) + fOffset.Bottom + fLineWidth);
  const int32_t dh = IERound(newHeight - old);
  if (dh == 0) return;
  // The lower end moves and the upper one stays; at equal heights it is the second point.
  fPoints[fPoints[0].Y > fPoints[1].Y ? 0 : 1].Y += dh;
  fUpdatePending = true;
}

void TIELineLayer::RotationChanged(double /*oldRotate*/) {
  // The turn is put off until the points or the box are next read. Later calls overwrite the
  // value, so a run of changes turns the line once, to the last angle.
  fPendingRotate = true;
  fPendingRotateVal = fRotate;
}

// ---------------------------------------------------------------- points

TIEPointRangeBox TIELineLayer::RangeBox() const {
  // The extents are at least 1, so a horizontal or vertical line still gives the conversion a box
  // with a size.
  return TIEPointRangeBox{std::min(fPoints[0].X, fPoints[1].X), std::min(fPoints[0].Y, fPoints[1].Y),
                          std::max(1.0, std::fabs(fPoints[1].X - fPoints[0].X)),
                          std::max(1.0, std::fabs(fPoints[1].Y - fPoints[0].Y))};
}

TDPoint TIELineLayer::ToBitmap(double X, double Y, TIEPointBase Base) const {
  return PointBaseToBitmap(X, Y, Base, RangeBox(), fOwner);
}

TDPoint TIELineLayer::FromBitmap(const TDPoint& P, TIEPointBase Base) const {
  return PointBaseFromBitmap(P, Base, RangeBox(), fOwner);
}

void TIELineLayer::SetLinePointsD(const TDPoint& p0, const TDPoint& p1) {
  SetPointsD({p0, p1}, iepbBitmap, false, false);
}

TPoint TIELineLayer::LinePoint1() {
  ApplyPendingRotation();
  return TPoint{IERound(fPoints[0].X), IERound(fPoints[0].Y)};
}

TPoint TIELineLayer::LinePoint2() {
  ApplyPendingRotation();
  return TPoint{IERound(fPoints[1].X), IERound(fPoints[1].Y)};
}

void TIELineLayer::SetPoints(double StartX, double StartY, double EndX, double EndY,
                             TIEPointBase PointBase, bool SnapAngles, bool FixToStartPt) {
  SetPointsD({TDPoint{StartX, StartY}, TDPoint{EndX, EndY}}, PointBase, SnapAngles, FixToStartPt);
}

void TIELineLayer::SetPoints(const std::array<TPoint, 2>& Pts, TIEPointBase PointBase, bool SnapAngles,
                             bool FixToStartPt) {
  SetPointsD({TDPoint{double(Pts[0].X), double(Pts[0].Y)}, TDPoint{double(Pts[1].X), double(Pts[1].Y)}},
             PointBase, SnapAngles, FixToStartPt);
}

void TIELineLayer::SetPointsD(const std::vector<TDPoint>& Pts, TIEPointBase PointBase, bool SnapAngles,
                              bool FixToStartPt) {
  if (Pts.empty()) throw EIEException("Invalid Points array");
  // Every point converts against the box of the points before the change.
  TDPoint p0 = ToBitmap(Pts[0].X, Pts[0].Y, PointBase);
  // A single entry replaces the first point and keeps the second; entries after the second are
  // ignored.
  TDPoint p1 = Pts.size() > 1 ? ToBitmap(Pts[1].X, Pts[1].Y, PointBase) : fPoints[1];
  if (SnapAngles) {
    // The fixed end is the pivot and the other end moves to the snapped angle.
    if (FixToStartPt) p1 = SnapPointToAngle(p0, p1);
    else p0 = SnapPointToAngle(p1, p0);
  }
  fPoints = {p0, p1};
  Changed(true);
}

void TIELineLayer::SetPoints(int32_t Index, int32_t X, int32_t Y, TIEPointBase PointBase, bool SnapAngles) {
  // A negative index is quietly ignored, while one above 1 throws. GetPoints throws for both.
  if (Index < 0) return;
  if (Index > 1) throw EIEException(FormatIndexOutOfBounds(Index));
  TDPoint p = ToBitmap(X, Y, PointBase);
  // The end that is not being set serves as the pivot for snapping.
  if (SnapAngles) p = SnapPointToAngle(fPoints[1 - Index], p);
  fPoints[static_cast<size_t>(Index)] = p;
  Changed(true);
}

TDPoint TIELineLayer::GetPoints(int32_t Index, TIEPointBase PointBase) {
  if (Index < 0 || Index > 1) throw EIEException(FormatIndexOutOfBounds(Index));
  // The points are stale while a rotation waits, so it is applied before they are read.
  ApplyPendingRotation();
  return FromBitmap(fPoints[static_cast<size_t>(Index)], PointBase);
}

void TIELineLayer::GetPoints(std::vector<TDPoint>& Pts, TIEPointBase PointBase) {
  // The caller must size the vector to two; it is not resized here.
  if (Pts.size() != 2) throw EIEException("Array length invalid");
  Pts[0] = GetPoints(0, PointBase);
  Pts[1] = GetPoints(1, PointBase);
}

void TIELineLayer::GetPoints(std::vector<TPoint>& Pts, TIEPointBase PointBase) {
  if (Pts.size() != 2) throw EIEException("Array length invalid");
  for (int i = 0; i < 2; ++i) {
    const TDPoint p = GetPoints(i, PointBase);
    Pts[static_cast<size_t>(i)] = TPoint{IERound(p.X), IERound(p.Y)};
  }
}

TPoint TIELineLayer::PointsR(int32_t Index) {
  const TDPoint p = GetPoints(Index, iepbRange);
  return TPoint{IERound(p.X), IERound(p.Y)};
}

// Angle is the direction the line should have, not an amount to add. FixedPt 1 holds the first
// point, 2 the second, and other values the middle; the length is kept.
void TIELineLayer::RotateLine(double Angle, int32_t FixedPt) {
  // Cleared before the points change, because getters called during the change notification would
  // otherwise start the same rotation again.
  fPendingRotate = false;
  const TDPoint s = fPoints[0], e = fPoints[1];
  const double L = std::hypot(e.X - s.X, e.Y - s.Y);
  TDPoint ns = s, ne = e;
  if (FixedPt == 1) {
    ne = IEPointAt(s, L, Angle);
  } else if (FixedPt == 2) {
    ns = IEPointAt(e, L, Angle - 180);
  } else {
    const TDPoint c = IEPointAt(s, L / 2, IEScreenDirection(s, e));
    // For (0, 0) to (100, 0) and an angle of 90 the middle is (50, 0), the first point goes to
    // (50, 50) and the second to (50, -50), so the line points up the screen.
    ns = IEPointAt(c, L / 2, Angle - 180);
    ne = IEPointAt(c, L / 2, Angle);
  }
  SetPointsD({ns, ne}, iepbBitmap, false, false);
}

int32_t TIELineLayer::LineLength() const {
  ApplyPendingRotation();
  return IERound(std::hypot(fPoints[1].X - fPoints[0].X, fPoints[1].Y - fPoints[0].Y));
}

void TIELineLayer::SetLineLength(int32_t v) {
  ApplyPendingRotation();
  // The first point and the direction stay. A line from (0, 0) to (30, 40) set to length 100 ends
  // at (60, 80).
  fPoints[1] = IEPointAt(fPoints[0], v, IEScreenDirection(fPoints[0], fPoints[1]));
  Changed(true);
}

// ---------------------------------------------------------------- properties

void TIELineLayer::SetBorderColor(TColor v) {
  // The general border colour reaches the line's stroke as well as the base class, whereas
  // SetLineColor changes the stroke alone.
  fLineColor = v;
  TIELayer::SetBorderColor(v);
}

void TIELineLayer::SetBorderWidth(int32_t v) {
  fLineWidth = v;
  // The stroke width is part of the measured margins, so the layout is marked before the base
  // class is called.
  fUpdatePending = true;
  TIELayer::SetBorderWidth(v);
}

void TIELineLayer::SetFillColor(TColor v) {
  fLineFillColor = v;
  TIELayer::SetFillColor(v);
}

void TIELineLayer::SetLineColor(TColor v) {
  fLineColor = v;
  Changed(false);
}

void TIELineLayer::SetLineWidth(int32_t v) {
  fLineWidth = v;
  Changed(true);
}

void TIELineLayer::SetLineStyle(TIEGPPenStyle v) {
  fLineStyle = v;
  Changed(true);
}

void TIELineLayer::SetShapeFillColor(TColor v) {
  fLineFillColor = v;
  Changed(false);
}

void TIELineLayer::SetStartShape(TIELineEndShape v) {
  // An unchanged value returns early, which saves a layout and a notification.
  if (v == fStartShape) return;
  fStartShape = v;
  Changed(true);
}

void TIELineLayer::SetEndShape(TIELineEndShape v) {
  if (v == fEndShape) return;
  fEndShape = v;
  Changed(true);
}

void TIELineLayer::SetShapeSize(int32_t v) {
  if (v == fShapeSize) return;
  fShapeSize = v;
  Changed(true);
}

void TIELineLayer::SetCurve(double v) {
  // Values outside -10 to 10 and non-finite ones make the line straight: 12 becomes 0. Tiny bends
  // are raised to 0.025, so 0.01 becomes 0.025; this bounds the arc's centre distance, which grows
  // with 1 / |curve|.
  if (!std::isfinite(v) || v < -10 || v > 10) v = 0;
  else if (v > 0 && v < 0.025) v = 0.025;
  else if (v < 0 && v > -0.025) v = -0.025;
  if (v == fCurve) return;
  fCurve = v;
  Changed(true);
}

void TIELineLayer::SetLabelText(const std::string& v) {
  if (v == fLabelText) return;
  fLabelText = v;
  Changed(true);
}

void TIELineLayer::SetLabelPosition(TIELineLabelPos v) {
  if (v == fLabelPosition) return;
  fLabelPosition = v;
  Changed(true);
}

void TIELineLayer::SetLabelShape(uint8_t v) {
  // The byte is stored unchecked; LabelParams replaces one past the catalogue's end with a
  // rectangle when the line is drawn.
  fLabelShape = v;
  Changed(true);
}

void TIELineLayer::SetLabelAlignment(TIEAlignment v) {
  fLabelAlignment = v;
  Changed(false);
}

void TIELineLayer::SetTextOverflow(TIETextOverflow v) {
  fTextOverflow = v;
  Changed(true);
}

void TIELineLayer::SetLabelHorzMargin(double v) {
  fLabelHorzMargin = v;
  Changed(true);
}

void TIELineLayer::SetLabelVertMargin(double v) {
  fLabelVertMargin = v;
  Changed(true);
}

void TIELineLayer::SetLabelFont(const TIEFont& v) {
  *fFont = v;
  Changed(true);
}

void TIELineLayer::SetLabelTextStyling(const TIECanvasTextStyling& v) {
  fTextStyling.Assign(v);
  Changed(true);
}

void TIELineLayer::SetLabelBorderColor(TColor v) {
  // Sets the label's frame colour and leaves the stroke in fLineColor alone. The frame's size does
  // not depend on it, so no layout is marked.
  fBorderColor = v;
  Changed(false);
}

void TIELineLayer::SetLabelBorderWidth(int32_t v) {
  fBorderWidth = v;
  Changed(true);  // the frame inset sizes the label box
}

void TIELineLayer::SetLabelFillColor(TColor v) {
  fFillColor = v;
  Changed(false);
}

void TIELineLayer::SetReadOnly(bool v) {
  // Affects whether text editing is offered in SupportsFeature and not the drawing, so the layout
  // stays valid.
  fReadOnly = v;
  LayerChanged(false, true);
}

// True for a label in a box at one of the ends. Labels along the line have neither frame nor fill,
// so they do not count here although they are drawn.
bool TIELineLayer::ShowsLabel() const {
  const bool text = fRulerMode == iermLabel || !fLabelText.empty();
  return text && (fLabelPosition == ielpAtStart || fLabelPosition == ielpAtEnd);
}

bool TIELineLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfFill: return ShowsLabel() || IsFilledEndShape(fStartShape) || IsFilledEndShape(fEndShape);
    case ielfGradient:
    case ielfShape: return ShowsLabel();
    case ielfTextEditing:
      // A ruler label's text is computed from the line's length, so there is no text to edit.
      return !fReadOnly && fRulerMode != iermLabel && fLabelPosition != ielpHide;
    case ielfFont: return fLabelPosition != ielpHide;
    case ielfPointEditing: return true;
    default: return TIELayer::SupportsFeature(Feature);
  }
}

// ---------------------------------------------------------------- drawing

TIELabeledLineStyle TIELineLayer::DrawStyle(bool FastOutput) const {
  TIELabeledLineStyle st;
  st.LineColor = fLineColor;
  st.LineWidth = fLineWidth;
  st.LineStyle = fLineStyle;
  st.ScaleLineWidth = !(fScaleLocking & ieslBorder);
  st.StartShape = fStartShape;
  st.EndShape = fEndShape;
  st.ShapeSize = fShapeSize;
  st.ShapeFillColor = fLineFillColor;
  st.Curve = fCurve;
  st.LabelPosition = fLabelPosition;
  st.LabelText = fLabelText;
  st.LabelAlignment = fLabelAlignment;
  st.LabelFont = *fFont;
  st.ScaleFont = !(fScaleLocking & ieslFont);
  st.TextOverflow = fTextOverflow;
  st.LabelShape = fLabelShape;
  st.LabelBorderWidth = fBorderWidth;
  st.LabelBorderColor = fBorderColor;
  st.LabelBorderOpacity = 1.0;
  st.LabelFillColor = fFillColor;
  st.LabelFillColor2 = fFillColor2;
  st.LabelFillGradient = fFillGradient;
  st.LabelFillOpacity = fFillOpacity;
  st.LabelHorzMargin = fLabelHorzMargin;
  st.LabelVertMargin = fLabelVertMargin;
  st.TextStyling = &fTextStyling;
  // Fast output gives up smooth lines but keeps smooth text.
  st.AntiAlias = fAntiAlias && !FastOutput;
  st.TextAntiAlias = fAntiAlias;
  st.RulerLabel = fRulerMode == iermLabel;
  st.RulerUnits = fRulerUnits;
  return st;
}

// Serves both measuring and drawing. It places the points relative to the layer's box, runs the
// drawer and stores what it reports; in a measuring mode it also derives the margins.
void TIELineLayer::LayoutPass(TIECanvas* Canvas, int32_t W, int32_t H, double ox, double oy,
                              bool FastOutput, int Mode) {
  const TRect R = PointsRect();
  const double sx = static_cast<double>(W) / Width(), sy = static_cast<double>(H) / Height();
  std::array<TPoint, 2> pts;
  // The drawer multiplies by the scales, so the origin is divided by them first: at sx = 2 an ox
  // of 20 becomes 10 here and lands on 20 again.
  for (size_t i = 0; i < 2; ++i)
    pts[i] = TPoint{IERound(ox / sx + fOffset.Left + fPoints[i].X - R.Left),
                    IERound(oy / sy + fOffset.Top + fPoints[i].Y - R.Top)};
  TIELabeledLineOutput out;
  out.DrawnPoints = fDrawnPoints.get();
  const bool calc = Mode == kDrawModeSize || Mode == kDrawModeCalculate;
  const TRect C = DrawLabeledLine(calc ? nullptr : Canvas, pts, sx, sy, DrawStyle(FastOutput), Mode, out);
  fLabelDrawRect = out.LabelRect;
  fTextDrawPos = out.TextPos;
  fStartShapePoints = out.StartInfo;
  fEndShapePoints = out.EndInfo;
  // The height is recorded from real drawings at scale 1, so a scaled rendering does not replace
  // it.
  if (!calc && sx == 1 && sy == 1) fTextDrawFontH = out.FontHeight;
  if (calc) {
    // 64-bit: far-off points leave C at the ends of the int32 range.
    auto sat = [](int64_t v) { return TRect::Saturate(v); };
    // During measuring the points' rectangle starts at 0, so what sticks out to the left has a
    // negative coordinate. Points spanning 0 to 100 with a covered range of -3 to 105 give margins
    // of 3 and 5.
    fOffset.Left = sat(std::abs(int64_t(C.Left)));
    fOffset.Top = sat(std::abs(int64_t(C.Top)));
    fOffset.Right = sat(std::max<int64_t>(0, int64_t(C.Right) - std::max(pts[0].X, pts[1].X)));
    fOffset.Bottom = sat(std::max<int64_t>(0, int64_t(C.Bottom) - std::max(pts[0].Y, pts[1].Y)));
    // The pass ran before the offsets were known; move its records into the
    // box so hit tests agree with what a drawing at this size will report.
    const int dx = fOffset.Left, dy = fOffset.Top;
    auto shift = [&](TPoint& p) { p = TPoint{sat(int64_t(p.X) + dx), sat(int64_t(p.Y) + dy)}; };
    // An empty rectangle means there is no label and is left at zero.
    if (!fLabelDrawRect.IsEmpty())
      fLabelDrawRect = TRect{sat(int64_t(fLabelDrawRect.Left) + dx), sat(int64_t(fLabelDrawRect.Top) + dy),
                             sat(int64_t(fLabelDrawRect.Right) + dx), sat(int64_t(fLabelDrawRect.Bottom) + dy)};
    shift(fTextDrawPos);
    for (TIEEndShapeDrawInfo* info : {&fStartShapePoints, &fEndShapePoints})
      for (int i = 0; i < info->PointCount; ++i) shift(info->Points[static_cast<size_t>(i)]);
    fDrawnPoints->ShiftPoints(dx, dy);
  }
}

void TIELineLayer::LayoutIfPending() {
  if (fInLayout) return;
  // The rotation comes first, because it moves the points and marks the layout as outdated.
  ApplyPendingRotation();
  if (fFont && !(*fFont == fLayoutFont)) fUpdatePending = true;  // changed in place
  if (!fUpdatePending) return;
  struct Guard {
    // The guard resets fInLayout when the scope is left, also by an exception; a flag left set
    // would block later layouts.
    bool& f;
    ~Guard() { f = false; }
  } guard{fInLayout = true};
  // The margins are zeroed before measuring, because both the box size and the point positions
  // include them and the old margins would be counted again.
  fOffset = TRect{};
  LayoutPass(nullptr, Width(), Height(), 0, 0, false, kDrawModeCalculate);
  // Cleared after the pass, so a layout that throws is tried again at the next read.
  fUpdatePending = false;
  // Remembers the font this layout was made with, for the comparison at the next call.
  if (fFont) fLayoutFont = *fFont;
}

void TIELineLayer::Update(bool ForceUpdate) {
  ApplyPendingRotation();
  if (ForceUpdate) fUpdatePending = true;
  LayoutIfPending();
  if (ForceUpdate) LayerChanged(true, true);
}

void TIELineLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t W, int32_t H,
                                 bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) {
  // Width, height and margins must be settled before the scales are worked out from them.
  LayoutIfPending();
  if (Mode == kDrawModeSize || Mode == kDrawModeCalculate) return;
  // A missing size means the layer's own size, which draws at scale 1.
  if (W < 1) W = Width();
  if (H < 1) H = Height();
  double ox = 0, oy = 0;
  int32_t bw = W, bh = H;
  if (UseDisplayAR) {
    const TRect b = DisplayAspectBox(W, H, static_cast<double>(Width()) / Height());
    bw = b.Width();
    bh = b.Height();
    ox = b.Left;
    oy = b.Top;
  }
  if (!AllocateDrawingContent(Dest, W, H, EnableAlpha)) return;
  TIECanvas canvas(*Dest);  // writes the drawing back when it goes
  // Limits the drawing to the box that keeps the proportions, so strokes do not spill into the
  // margins around it.
  if (UseDisplayAR) canvas.SetClipRect(TRect{IERound(ox), IERound(oy), IERound(ox) + bw, IERound(oy) + bh});
  LayoutPass(&canvas, UseDisplayAR ? bw : W, UseDisplayAR ? bh : H, ox, oy, FastOutput, Mode);
}

void TIELineLayer::CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight,
                                bool EnableAlpha, bool UseDisplayAR) {
  LayoutIfPending();
  // Drawing at another size overwrites the recorded positions with rounded values for that size.
  // They are saved after the layout is settled and put back afterwards, so hit tests keep matching
  // the view.
  const TRect labelRect = fLabelDrawRect, offset = fOffset;
  const TPoint textPos = fTextDrawPos;
  const TIEEndShapeDrawInfo startInfo = fStartShapePoints, endInfo = fEndShapePoints;
  TIELayer::CopyToBitmap(Dest, CreateWidth, CreateHeight, EnableAlpha, UseDisplayAR);
  fLabelDrawRect = labelRect;
  fOffset = offset;
  fTextDrawPos = textPos;
  fStartShapePoints = startInfo;
  fEndShapePoints = endInfo;
}

}  // namespace zz
