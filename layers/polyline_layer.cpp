/*
 * Holds a polyline's points in document pixels and keeps them and the layer box in agreement.
 * Editing methods convert their input from the caller's base, change the list and mark an update
 * as pending through PointsEdited. Update then settles the difference in one of two directions: it
 * scales the points into the box or fits the box around the points. Drawing and reading range
 * coordinates call Update first, because both depend on a settled box. Placement, rotation and
 * stroking are left to DrawPointsPath, which also reports the drawn points that FixRotation can
 * take over as the new outline.
 */
#include "layers/polyline_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "layers/outline_drawing.h"
#include "layers/polygon_simplify.h"
#include "layers/shape_catalogue.h"
#include "layers/vector_layer.h"

namespace zz {

namespace {

// Splits the real points into sub-paths at the markers.
std::vector<std::vector<TDPoint>> SubPaths(const TIEDPointsList& pts) {
  std::vector<std::vector<TDPoint>> out(1);
  for (int32_t i = 0; i < pts.PointCount(); ++i) {
    const TDPoint p = pts.GetPoint(i);
    if (IsMarker(p)) {
      // A new sub-path starts only after one with points, so leading or repeated markers produce
      // no empty entries. The check after the loop drops the empty one left by a final marker.
      if (!out.back().empty()) out.emplace_back();
    } else {
      out.back().push_back(p);
    }
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

// Signed shoelace area and the area-weighted centre sums of one ring.
void RingMoments(const std::vector<TDPoint>& r, double& a2, double& cx6, double& cy6) {
  // The sums are added to what the arguments already hold, so callers start them at 0. The modulo
  // joins the last point to the first, treating each ring as closed whether or not it is drawn so.
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const TDPoint& p = r[i];
    const TDPoint& q = r[(i + 1) % n];
    const double c = p.X * q.Y - q.X * p.Y;
    a2 += c;
    cx6 += (p.X + q.X) * c;
    cy6 += (p.Y + q.Y) * c;
  }
}

}  // namespace

TDPoint SnapPointToAngle(const TDPoint& From, const TDPoint& P, double StepDeg) {
  const double dx = P.X - From.X, dy = P.Y - From.Y;
  const double d = std::hypot(dx, dy);
  // Two equal points have no direction to snap. The negated comparison also turns away a NaN step.
  if (d == 0 || !(StepDeg > 0)) return P;
  const double a = IEScreenAngle(dx, dy);
  // Only the direction changes: with a step of 45, an angle of 50 becomes round(1.11) * 45 = 45,
  // at the same distance d.
  return IEPointAt(From, d, std::round(a / StepDeg) * StepDeg);
}

TIEPolylineLayer::TIEPolylineLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkPolyline) {
  // Created with formatting allowed; otherwise SetEnableComplexPath(true) and the SetPoints form
  // with formats would throw.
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
  fPolylineClosed = false;
  fLineStyle = iegpSolid;
  fAutoSize = true;
  fAutoCurving = 0;
  fUpdatePending = fScalePending = false;
  if (fPoints) fPoints->Clear();
}

void TIEPolylineLayer::AssignKindData(const TIELayer& Source) {
  // The cast is unchecked, so Source must be a polyline layer.
  const auto& src = static_cast<const TIEPolylineLayer&>(Source);
  fPoints->Assign(*src.fPoints);
  fPolylineClosed = src.fPolylineClosed;
  fLineStyle = src.fLineStyle;
  fAutoSize = src.fAutoSize;
  fAutoCurving = src.fAutoCurving;
  fUpdatePending = src.fUpdatePending;
  fScalePending = src.fScalePending;
}

void TIEPolylineLayer::AssignFromOtherKind(const TIELayer& Source) {
  const TIELayerKind k = Source.Kind();
  if (k != ielkLine && k != ielkAngle && k != ielkShape && k != ielkText) return;
  // The source's outline as it draws at its own size, in its own pixels.
  auto& src = const_cast<TIELayer&>(Source);
  std::unique_ptr<TIEBitmap> none;
  src.RenderContent(none, src.Width(), src.Height(), false, true, false, kDrawModeCalculate);
  std::vector<TDPoint> pts = src.DrawnPointsList().ToVector();
  const double ox = src.PosX(), oy = src.PosY();
  // Drawn points are relative to the source's box, so its position is added to get document
  // pixels. Markers must keep their exact values or IsMarker would no longer recognise them.
  for (TDPoint& p : pts)
    if (!IsMarker(p)) p = TDPoint{p.X + ox, p.Y + oy};
  fPoints->Clear();
  fPoints->SetPoints(pts);
  fPolylineClosed = k == ielkShape || k == ielkText;
  // The outline was taken as drawn, with the source's rotation already in it; keeping an angle
  // here would turn it again.
  fRotate = 0;
  fScalePending = false;
  fUpdatePending = true;
}

// ---------------------------------------------------------------- coordinates

TDPoint TIEPolylineLayer::ToBitmap(double X, double Y, TIEPointBase Base) const {
  const TDPoint p{X, Y};
  // Markers bypass the conversion in both directions, since scaling would turn them into ordinary,
  // very distant points.
  if (IsMarker(p)) return p;
  return PointBaseToBitmap(X, Y, Base, RangeBox(), fOwner);
}

TDPoint TIEPolylineLayer::FromBitmap(const TDPoint& P, TIEPointBase Base) const {
  if (IsMarker(P)) return P;
  return PointBaseFromBitmap(P, Base, RangeBox(), fOwner);
}

TIEPointRangeBox TIEPolylineLayer::RangeBox() const {
  return TIEPointRangeBox{double(PosX()), double(PosY()), double(std::max(1, Width())),
                          double(std::max(1, Height()))};
}

// ---------------------------------------------------------------- properties

void TIEPolylineLayer::SetPolylineClosed(bool v) {
  fPolylineClosed = v;
  LayerChanged(true, true);
}

void TIEPolylineLayer::SetLineStyle(TIEGPPenStyle v) {
  fLineStyle = v;
  LayerChanged(true, true);
}

void TIEPolylineLayer::SetAutoSize(bool v) {
  fAutoSize = v;
  LayerChanged(true, true);
}

void TIEPolylineLayer::SetAutoCurving(int32_t v) {
  fAutoCurving = v;
  LayerChanged(true, true);
}

void TIEPolylineLayer::SetEnableComplexPath(bool v) {
  fPoints->SetPointFormattingActive(v);
  LayerChanged(true, true);
}

void TIEPolylineLayer::SetPointCount(int32_t v) {
  // Only shortens the list. Equal or larger values are ignored, so entries left over in the spare
  // capacity do not reappear.
  if (v < 0 || v >= fPoints->PointCount()) return;
  fPoints->SetPointCount(v);
  PointsEdited();
}

// Gives 0 for a border that is not drawn, which makes the box and the points' bounds coincide when
// fitting or scaling.
int32_t TIEPolylineLayer::VisibleLineWidth() const {
  return (fBorderColor != clNone && fBorderWidth >= 1) ? fBorderWidth : 0;
}

// ---------------------------------------------------------------- geometry hooks

void TIEPolylineLayer::PositionShifted(double dx, double dy) { fPoints->ShiftPoints(dx, dy); }

void TIEPolylineLayer::WidthChanging(double& newWidth) {
  // Keeps the box at least as wide as the border: asking for 3 with a border of 10 gives 10.
  newWidth = std::max<double>(newWidth, fBorderWidth);
}

void TIEPolylineLayer::HeightChanging(double& newHeight) {
  newHeight = std::max<double>(newHeight, fBorderWidth);
}

double TIEPolylineLayer::ComputeOriginalAspectRatio() const {
  // The box holds the rotated drawing; the ratio wanted is the unrotated one.
  const double W = Width(), H = Height();
  const double r = UnturnedAspectRatio(W, H, Rotate());
  // A result of 0 or less is treated as no answer, and the ratio of the box itself stands in.
  if (r > 0) return r;
  return H > 0 ? W / H : 0;
}

void TIEPolylineLayer::ScalePointsIntoBox() {
  const int32_t w = VisibleLineWidth();
  // Half the line width, rounded up, is kept free on each side so that the outer half of the
  // stroke stays inside the box: a width of 5 insets the points by 3.
  const int32_t b = w > 0 ? Div(w + 1, 2) : 0;
  fPoints->ScalePoints(false, PosX() + b, PosY() + b, PosX() + Width() - b, PosY() + Height() - b);
}

void TIEPolylineLayer::FitBoxToPoints() {
  double x0, y0, x1, y1;
  if (!fPoints->GetPointsRange(x0, y0, x1, y1)) return;
  // Points spanning 10 to 110 with a line width of 4 give a left edge of 8 and a width of 104,
  // leaving half the stroke on either side.
  const double w = VisibleLineWidth();
  // The box follows the points directly: a move here must not shift them.
  fPosX = x0 - w / 2;
  fPosY = y0 - w / 2;
  fResizedWidth = x1 - x0 + w;
  fResizedHeight = y1 - y0 + w;
}

void TIEPolylineLayer::Update(bool ForceUpdate) {
  if (ForceUpdate) fUpdatePending = true;
  if (fPoints->PointCount() > 0) {
    // A pending scale wins even with fAutoSize on: the box then stands and the points follow it.
    // Otherwise fAutoSize decides which of the two adapts.
    if (fScalePending || (fUpdatePending && !fAutoSize)) ScalePointsIntoBox();
    else if (fUpdatePending) FitBoxToPoints();
  }
  // Cleared before LayerChanged, so an Update reached from there finds nothing pending. An empty
  // list also clears the flags, leaving its box as it was.
  fUpdatePending = fScalePending = false;
  if (ForceUpdate) LayerChanged(true, true);
}

// ---------------------------------------------------------------- editing

void TIEPolylineLayer::PointsEdited() {
  // Set before the notification so that code it reaches already sees the box as out of date.
  fUpdatePending = true;
  LayerChanged(true, true);
}

void TIEPolylineLayer::ClearAllPoints() {
  fPoints->Clear();
  // Has to be emptied here too, because DrawPointsPath leaves the drawn points untouched when the
  // outline has no real points.
  fDrawnPoints->Clear();
  fUpdatePending = false;
  LayerChanged(true, true);
}

void TIEPolylineLayer::AddPoint(double X, double Y, TIEPointBase PointBase, bool SnapAngles) {
  TIEPointFormat f;
  AddPoint(X, Y, f, PointBase, SnapAngles);
}

void TIEPolylineLayer::AddPoint(double X, double Y, const TIEPointFormat& Format,
                                TIEPointBase PointBase, bool SnapAngles) {
  const bool marker = IsMarker(TDPoint{X, Y});
  // Range coordinates are exempt because they are already relative to the box, and a marker is no
  // position. A first document point (300, 200) moves the layer there and is then stored through
  // range (0, 0), the box's top left corner.
  if (fPoints->PointCount() == 0 && PointBase != iepbRange && !marker) {
    // The first point places the layer.
    const TDPoint at = ToBitmap(X, Y, PointBase);
    SetPosXD(at.X);
    SetPosYD(at.Y);
    X = Y = 0;
    PointBase = iepbRange;
  }
  TDPoint p = ToBitmap(X, Y, PointBase);
  const int32_t n = fPoints->PointCount();
  if (SnapAngles && n > 0 && !marker) {
    const TDPoint last = fPoints->GetPoint(n - 1);
    // After a marker a new sub-path begins, so there is no segment whose angle could be snapped.
    if (!IsMarker(last)) p = SnapPointToAngle(last, p);
  }
  // A point equal to the last one is not stored again, and its format is dropped with it. This is
  // tested after snapping, on the final document position.
  if (n > 0 && fPoints->GetPoint(n - 1) == p) {
    LayerChanged(true, true);
    return;
  }
  // A single non-default format switches formatting on for the whole list; earlier points then get
  // the default format.
  if (fPoints->PointFormattingActive() || Format != TIEPointFormat{})
    fPoints->AddPoint(Format, p.X, p.Y);
  else
    fPoints->AddPoint(p);
  PointsEdited();
}

void TIEPolylineLayer::InsertPoint(int32_t AfterIndex, double X, double Y, TIEPointBase PointBase) {
  // An AfterIndex of -1 inserts before the first point.
  const int32_t at = AfterIndex + 1;
  if (at < 0 || at > fPoints->PointCount()) return;
  fPoints->InsertPoint(at, ToBitmap(X, Y, PointBase));
  PointsEdited();
}

void TIEPolylineLayer::RemovePoint(int32_t Index) {
  if (Index < 0 || Index >= fPoints->PointCount()) return;
  fPoints->RemovePoint(Index);
  PointsEdited();
}

void TIEPolylineLayer::RemovePoint(int32_t FromIndex, int32_t ToIndex) {
  if (FromIndex < 0 || FromIndex >= fPoints->PointCount() || ToIndex < FromIndex) return;
  fPoints->RemovePoints(FromIndex, ToIndex);
  PointsEdited();
}

void TIEPolylineLayer::SetPoint(int32_t Index, double X, double Y, TIEPointBase PointBase,
                                bool SnapAngles) {
  if (Index < 0 || Index >= fPoints->PointCount()) return;
  // Passing the existing format back in lets a point move without losing its action or control
  // points.
  SetPoint(Index, X, Y, fPoints->GetFormat(Index), PointBase, SnapAngles);
}

void TIEPolylineLayer::SetPoint(int32_t Index, double X, double Y, const TIEPointFormat& Format,
                                TIEPointBase PointBase, bool SnapAngles) {
  const int32_t n = fPoints->PointCount();
  if (Index < 0 || Index >= n) return;
  TDPoint p = ToBitmap(X, Y, PointBase);
  if (SnapAngles && n > 1 && !IsMarker(p)) {
    // The first point has no predecessor, so it snaps relative to the second one; n > 1 guarantees
    // that one exists.
    const TDPoint from = fPoints->GetPoint(Index > 0 ? Index - 1 : 1);
    if (!IsMarker(from)) p = SnapPointToAngle(from, p);
  }
  fPoints->SetPoint(Index, p);
  if (fPoints->PointFormattingActive() || Format != TIEPointFormat{}) fPoints->SetFormat(Index, Format);
  PointsEdited();
}

TDPoint TIEPolylineLayer::GetPoints(int32_t Index, TIEPointBase Base) {
  if (Index < 0 || Index >= fPoints->PointCount()) return TDPoint{-1, -1};
  // Range coordinates are measured against the box, so a pending fit or scale has to be applied
  // first.
  if (Base == iepbRange) Update(false);
  return FromBitmap(fPoints->GetPoint(Index), Base);
}

void TIEPolylineLayer::GetPoints(std::vector<TDPoint>& Pts, TIEPointBase Base) {
  if (Base == iepbRange) Update(false);
  Pts = fPoints->ToVector();
  for (TDPoint& p : Pts) p = FromBitmap(p, Base);
}

void TIEPolylineLayer::GetPoints(std::vector<TPoint>& Pts, TIEPointBase Base) {
  std::vector<TDPoint> d;
  GetPoints(d, Base);
  Pts.clear();
  Pts.reserve(d.size());
  for (const TDPoint& p : d) Pts.push_back(TPoint{IERound(p.X), IERound(p.Y)});
}

void TIEPolylineLayer::GetPoints(std::vector<TDPoint>& Pts, std::vector<TIEPointFormat>& Formats,
                                 TIEPointBase Base) {
  // Must come before the formats are read, because the Update inside it may rescale the stored
  // control points.
  GetPoints(Pts, Base);
  Formats.clear();
  for (int32_t i = 0; i < fPoints->PointCount(); ++i) {
    TIEPointFormat f = fPoints->GetFormat(i);
    const int c = ControlPointCount(f);
    if (c >= 1) {
      const TDPoint q = FromBitmap(TDPoint{f.CurveX1, f.CurveY1}, Base);
      f.CurveX1 = q.X;
      f.CurveY1 = q.Y;
    }
    if (c >= 2) {
      const TDPoint q = FromBitmap(TDPoint{f.CurveX2, f.CurveY2}, Base);
      f.CurveX2 = q.X;
      f.CurveY2 = q.Y;
    }
    Formats.push_back(f);
  }
}

TPoint TIEPolylineLayer::GetPointR(int32_t Index) {
  Update(false);
  // An index outside the list gives (-1, -1).
  const TDPoint p = GetPoints(Index, iepbRange);
  return TPoint{IERound(p.X), IERound(p.Y)};
}

void TIEPolylineLayer::ReplacePoints(const std::vector<TDPoint>& Pts, TIEPointBase PointBase) {
  // Range input is measured against the box as it stands now; the box adapts to the new points
  // only at a later Update.
  std::vector<TDPoint> conv;
  conv.reserve(Pts.size());
  for (const TDPoint& p : Pts) conv.push_back(ToBitmap(p.X, p.Y, PointBase));
  fPoints->SetPoints(conv);
}

void TIEPolylineLayer::SetPoints(const std::vector<TPoint>& Pts, bool ClosePolyline,
                                 TIEPointBase PointBase) {
  std::vector<TDPoint> d;
  d.reserve(Pts.size());
  for (const TPoint& p : Pts) d.push_back(TDPoint{double(p.X), double(p.Y)});
  ReplacePoints(d, PointBase);
  fPolylineClosed = ClosePolyline;
  PointsEdited();
}

void TIEPolylineLayer::SetPointsD(const std::vector<TDPoint>& Pts, TIEPointBase PointBase) {
  ReplacePoints(Pts, PointBase);
  PointsEdited();
}

void TIEPolylineLayer::SetPoints(const std::vector<TDPoint>& Pts,
                                 const std::vector<TIEPointFormat>& Formats, bool ClosePolyline,
                                 TIEPointBase PointBase) {
  std::vector<TDPoint> conv;
  // Formats beyond the last point are cut off. Points beyond the last format are still converted
  // and get the default format from the list.
  std::vector<TIEPointFormat> fmts(Formats.begin(),
                                   Formats.begin() + std::min(Formats.size(), Pts.size()));
  conv.reserve(Pts.size());
  for (size_t i = 0; i < Pts.size(); ++i) {
    conv.push_back(ToBitmap(Pts[i].X, Pts[i].Y, PointBase));
    if (i >= fmts.size()) continue;
    TIEPointFormat& f = fmts[i];
    const int c = ControlPointCount(f);
    if (c >= 1) {
      const TDPoint q = ToBitmap(f.CurveX1, f.CurveY1, PointBase);
      f.CurveX1 = q.X;
      f.CurveY1 = q.Y;
    }
    if (c >= 2) {
      const TDPoint q = ToBitmap(f.CurveX2, f.CurveY2, PointBase);
      f.CurveX2 = q.X;
      f.CurveY2 = q.Y;
    }
  }
  fPoints->SetPoints(conv, fmts);
  fPolylineClosed = ClosePolyline;
  PointsEdited();
}

void TIEPolylineLayer::SetPoints(uint8_t Shape, bool ClosePolyline) {
  TIEDPointsList outline;
  int32_t count = 0;
  // The outline is built at an intermediate 1000 x 1000 and then stretched by ScalePointsIntoBox
  // to the present box, less the border inset.
  BuildShapeOutline(outline, count, static_cast<TIEShape>(Shape), 1, 0, false, 0, 1000, 1000, 0, 0);
  fPoints->SetPoints(outline.ToVector());
  ScalePointsIntoBox();
  fPolylineClosed = ClosePolyline;
  // RenderContent uses this ratio when the aspect ratio is locked.
  fOriginalAspectRatio = PreferredShapeAspectRatio(static_cast<TIEShape>(Shape));
  PointsEdited();
}

void TIEPolylineLayer::SetPointsFromText(const std::string& Text, bool ClosePolyline,
                                         TIEPointBase PointBase) {
  std::vector<double> nums;
  const char* s = Text.c_str();
  const char* end = s + Text.size();
  while (s < end) {
    // Separators are interchangeable and may repeat: "10,20; 30 40" reads as (10, 20) and (30,
    // 40).
    if (*s == ',' || *s == ';' || *s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') {
      ++s;
      continue;
    }
    char* stop = nullptr;
    const double v = std::strtod(s, &stop);
    // strtod leaves stop at s when no number starts there. It also accepts spellings of infinity
    // and NaN, which the second test rejects.
    if (stop == s || !std::isfinite(v)) throw EIEException("Invalid point list");
    nums.push_back(v);
    s = stop;
  }
  // Parsing is complete before the list is touched, so rejected text leaves the layer's points as
  // they were.
  if (nums.size() % 2 != 0) throw EIEException("Invalid point list");
  std::vector<TDPoint> pts;
  pts.reserve(nums.size() / 2);
  for (size_t i = 0; i + 1 < nums.size(); i += 2) pts.push_back(TDPoint{nums[i], nums[i + 1]});
  ReplacePoints(pts, PointBase);
  fPolylineClosed = ClosePolyline;
  PointsEdited();
}

void TIEPolylineLayer::SetPointsArc(double StartAngle, double Sweep, int32_t Segments,
                                    bool ClosePolyline) {
  // At least one segment is needed for the division by Segments below; the upper bound limits the
  // allocation.
  Segments = std::clamp(Segments, 1, 100000);
  const int32_t b = VisibleLineWidth() > 0 ? Div(VisibleLineWidth() + 1, 2) : 0;
  const double rx = std::max(0.0, Width() / 2.0 - b), ry = std::max(0.0, Height() / 2.0 - b);
  const double cx = PosX() + Width() / 2.0, cy = PosY() + Height() / 2.0;
  std::vector<TDPoint> pts;
  pts.reserve(static_cast<size_t>(Segments) + 1);
  // Both ends are included, giving Segments + 1 points: a sweep of 180 in 4 segments from 0 yields
  // 0, 45, 90, 135 and 180 degrees.
  for (int32_t k = 0; k <= Segments; ++k) {
    const double a = IEDegToRad(StartAngle + Sweep * k / Segments);
    // The sine is subtracted because Y grows downwards, so positive angles run counter-clockwise
    // on screen.
    pts.push_back(TDPoint{cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  fPoints->SetPoints(pts);
  fPolylineClosed = ClosePolyline;
  PointsEdited();
}

// ---------------------------------------------------------------- simplification

void TIEPolylineLayer::SimplifyPolygon(int32_t MaxPoints) {
  if (fPoints->PointCount() <= 2) return;
  // With formatting on, SetPoints gives the remaining points the default format, so curves become
  // straight lines.
  fPoints->SetPoints(SimplifyToCount(fPoints->ToVector(), MaxPoints));
  PointsEdited();
}

void TIEPolylineLayer::SimplifyPolygon2(double Tolerance) {
  if (fPoints->PointCount() <= 2) return;
  // The tolerance is in document pixels, the unit of the stored points.
  fPoints->SetPoints(SimplifyPoints(fPoints->ToVector(), Tolerance));
  PointsEdited();
}

// ---------------------------------------------------------------- measures

double TIEPolylineLayer::CalculateLength() const {
  const bool closedAll = fPolylineClosed;
  double len = 0;
  bool closeNext = closedAll;
  std::vector<TDPoint> sub;
  // Adds the length of the collected sub-path and empties it for the next. The closing edge needs
  // more than 2 points, or a single line would count twice. For (0, 0), (3, 0), (3, 4) the length
  // is 7 open and 12 closed.
  auto flush = [&](bool close) {
    for (size_t i = 1; i < sub.size(); ++i) len += std::hypot(sub[i].X - sub[i - 1].X, sub[i].Y - sub[i - 1].Y);
    if (close && sub.size() > 2)
      len += std::hypot(sub.front().X - sub.back().X, sub.front().Y - sub.back().Y);
    sub.clear();
  };
  for (int32_t i = 0; i < fPoints->PointCount(); ++i) {
    const TDPoint p = fPoints->GetPoint(i);
    if (IsMarker(p)) {
      // A marker decides for the sub-path it ends. The last one, without a marker, is closed only
      // by fPolylineClosed.
      closeNext = closedAll || IsCloseMarker(p);
      flush(closeNext);
    } else {
      sub.push_back(p);
    }
  }
  flush(closedAll);
  return len;
}

double TIEPolylineLayer::CalculateArea() const {
  double total = 0;
  for (const auto& r : SubPaths(*fPoints)) {
    double a2 = 0, cx = 0, cy = 0;
    RingMoments(r, a2, cx, cy);
    // The absolute value is taken per ring, so winding does not matter and a ring inside another
    // adds to the total instead of cutting a hole.
    total += std::fabs(a2) / 2;
  }
  return total;
}

TDPoint TIEPolylineLayer::CalculateCentroid() const {
  double a2 = 0, cx6 = 0, cy6 = 0, sx = 0, sy = 0;
  size_t n = 0;
  for (const auto& r : SubPaths(*fPoints)) {
    // Rings wound either way add up as areas, not as holes.
    double ra = 0, rx = 0, ry = 0;
    RingMoments(r, ra, rx, ry);
    const double sign = ra < 0 ? -1 : 1;
    a2 += ra * sign;
    cx6 += rx * sign;
    cy6 += ry * sign;
    for (const TDPoint& p : r) {
      sx += p.X;
      sy += p.Y;
      ++n;
    }
  }
  // The sums carry factors of 2 and 6, leaving a division by 3 * a2. A square from (0, 0) to (10,
  // 10) has a2 = 200 and cx6 = 3000, so X is 5. Without area, as on a straight line, the mean of
  // the points is used.
  if (std::fabs(a2) > 1e-9) return TDPoint{cx6 / (3 * a2), cy6 / (3 * a2)};
  return n ? TDPoint{sx / n, sy / n} : TDPoint{0, 0};
}

void TIEPolylineLayer::FixRotation() {
  // Settles the box first, since the rotation centre and the drawn outline are both derived from
  // it.
  Update(false);
  if (Rotate() == 0 || fPoints->PointCount() == 0) {
    fRotate = 0;
    return;
  }
  if (fPoints->PointFormattingActive()) {
    // Curves keep their formats: turn points and control points about the
    // rotation centre instead of taking the flattened drawing.
    const double cx = PosX() + fRotateCenterX * Width(), cy = PosY() + fRotateCenterY * Height();
    const TIETurn t(Rotate());
    auto turn = [&](double& x, double& y) {
      const TDPoint q = t.About(TDPoint{cx, cy}, x, y);
      x = q.X;
      y = q.Y;
    };
    for (int32_t i = 0; i < fPoints->PointCount(); ++i) {
      TDPoint p = fPoints->GetPoint(i);
      if (IsMarker(p)) continue;
      turn(p.X, p.Y);
      fPoints->SetPoint(i, p);
      TIEPointFormat f = fPoints->GetFormat(i);
      const int cc = ControlPointCount(f);
      if (cc >= 1) turn(f.CurveX1, f.CurveY1);
      if (cc >= 2) turn(f.CurveX2, f.CurveY2);
      // The ellipse's own rotation turns with the layer. It is subtracted because layer angles run
      // counter-clockwise and the stored SVG form clockwise; the radii do not change.
      if (f.Action == iepaArcTo) f.CurveX2 -= Rotate();
      fPoints->SetFormat(i, f);
    }
  } else {
    // What the view shows: the rotated outline fitted into the box.
    std::unique_ptr<TIEBitmap> none;
    // Calculate mode returns before allocating a bitmap, so none stays null and only fDrawnPoints
    // is filled. Passing the layer's own size makes both scales 1.
    RenderContent(none, Width(), Height(), false, true, false, kDrawModeCalculate);
    std::vector<TDPoint> pts = fDrawnPoints->ToVector();
    for (TDPoint& p : pts)
      if (!IsMarker(p)) p = TDPoint{p.X + PosX(), p.Y + PosY()};
    fPoints->SetPoints(pts);
  }
  // The points now contain the turn, so the angle must go or the next drawing would apply it
  // twice.
  fRotate = 0;
  PointsEdited();
}

// ---------------------------------------------------------------- features, drawing

bool TIEPolylineLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfFill:
    case ielfGradient:
      // An open polyline encloses nothing to fill, so these features follow the closed flag.
      return fPolylineClosed;
    case ielfPointEditing:
      return true;
    default:
      return TIELayer::SupportsFeature(Feature);
  }
}

void TIEPolylineLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t W, int32_t H,
                                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR,
                                     uint8_t Mode) {
  // Comes before Width() and Height() are read, because fitting the box can change them.
  Update(false);
  if (W < 1) W = Width();
  if (H < 1) H = Height();
  int32_t bx = 0, by = 0, bw = W, bh = H;
  if (UseDisplayAR) {
    const TRect b = DisplayAspectBox(W, H, static_cast<double>(Width()) / Height());
    bx = b.Left;
    by = b.Top;
    bw = b.Width();
    bh = b.Height();
  }
  // Drawing a layer 200 pixels wide at W = 400 gives a scale of 2, by which DrawPointsPath divides
  // to report points in layer coordinates.
  const double xs = static_cast<double>(W) / Width(), ys = static_cast<double>(H) / Height();
  const int angle = IERound(Rotate());
  // 0 lets the outline stretch freely to the box.
  const double aspect = fAspectRatioLocked ? fOriginalAspectRatio : 0;
  const bool aa = fAntiAlias && !FastOutput;
  const bool scaleBorder = !(fScaleLocking & ieslBorder);
  auto draw = [&](TIECanvas* cv, int mode) {
    DrawPointsPath(cv, bx, by, bw, bh, xs, ys, *fPoints, fPolylineClosed, *fDrawnPoints, fBorderColor,
                   fBorderWidth, fLineStyle, 1.0, scaleBorder, fFillColor, fFillColor2, fFillGradient,
                   fFillOpacity, angle, aspect, fAutoCurving, aa, mode);
  };
  if (Mode == kDrawModeSize || Mode == kDrawModeCalculate) {
    // No canvas is needed here: these modes only compute the drawn points and leave Dest alone.
    draw(nullptr, Mode);
    return;
  }
  if (!AllocateDrawingContent(Dest, W, H, EnableAlpha)) return;
  TIECanvas canvas(*Dest);  // writes the drawing back when it goes
  draw(&canvas, Mode);
}

}  // namespace zz
