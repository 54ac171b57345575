// The line drawer of line layers: a straight or bent line between two
// points, a decoration at each end (arrow, circle, bar ...) and an optional
// label in a box at an end or along the line. Reports what it covered and
// where the end shapes and the label went, for layout and hit testing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "document/ie_types.h"
#include "document/layer_types.h"
#include "document/points_list.h"
#include "document/text_styling.h"
#include "layers/canvas.h"
#include "layers/text_box.h"

namespace zz {

// Stored as bytes in layer records; the order is fixed.
enum TIELineEndShape : uint8_t {
  ieesNone, ieesArrow, ieesCircle, ieesDiamond, ieesArrow2, ieesReverseArrow, ieesBar, ieesDot,
  ieesArrowBar, ieesDecorative
};
enum TIELineLabelPos : uint8_t {
  ielpHide, ielpAtStart, ielpAtEnd, ielpAbove, ielpBelow, ielpAutoAbove, ielpAutoBelow
};

// The catalogue value of the default label box (iesRectangle).
inline constexpr uint8_t kLabelShapeRectangle = 4;
// A first point X below this draws nothing.
inline constexpr double kNoLineX = -999999;
// Samples of a curved line.
inline constexpr int kCurveSamples = 36;
// Resolution assumed for ruler labels when nothing better is known.
inline constexpr double kDefaultRulerDpi = 96.0;

// One end shape as drawn, in the layer's unscaled content coordinates. For
// circle-like shapes (circle, dot, decorative) PointCount is 2 and the points
// are the corners of the bounding square.
struct TIEEndShapeDrawInfo {
  TIELineEndShape Shape = ieesNone;
  std::array<TPoint, 6> Points{};
  int32_t PointCount = 0;
  friend bool operator==(const TIEEndShapeDrawInfo&, const TIEEndShapeDrawInfo&) = default;
};

// Everything that styles a labelled line.
struct TIELabeledLineStyle {
  TColor LineColor = clBlack;
  int32_t LineWidth = 1;
  TIEGPPenStyle LineStyle = iegpSolid;
  bool ScaleLineWidth = true;
  // StartShape sits at point 1 (the end point), EndShape at point 0.
  TIELineEndShape StartShape = ieesNone;
  TIELineEndShape EndShape = ieesNone;
  int32_t ShapeSize = 20;
  TColor ShapeFillColor = clWhite;
  double Curve = 0;
  TIELineLabelPos LabelPosition = ielpHide;
  std::string LabelText;
  TIEAlignment LabelAlignment = iejCenter;
  TIEFont LabelFont;
  bool ScaleFont = true;
  TIETextOverflow TextOverflow = ieoTruncate;
  uint8_t LabelShape = kLabelShapeRectangle;
  int32_t LabelBorderWidth = 1;
  TColor LabelBorderColor = clBlack;
  double LabelBorderOpacity = 1.0;
  TColor LabelFillColor = clWhite;
  TColor LabelFillColor2 = clNone;
  TIEGDIPlusGradient LabelFillGradient = gpgVertical;
  double LabelFillOpacity = 1.0;
  double LabelHorzMargin = 0, LabelVertMargin = 0;
  const TIECanvasTextStyling* TextStyling = nullptr;  // null: plain text
  bool AntiAlias = true;
  bool TextAntiAlias = true;
  // The label shows the measured length instead of LabelText.
  bool RulerLabel = false;
  TIEUnits RulerUnits = ieuPixels;
  double RulerDpiX = kDefaultRulerDpi, RulerDpiY = kDefaultRulerDpi;
};

// What a drawing reports back; rectangles and points are unscaled content
// coordinates (divided by the scales).
struct TIELabeledLineOutput {
  TRect LabelRect{};  // empty without a label
  TPoint TextPos{};
  TIEEndShapeDrawInfo StartInfo, EndInfo;
  int32_t FontHeight = 0;  // pixel height of the label font as used
  // Receives the two points unless a copy is drawn at a scale other than 1.
  TIEDPointsList* DrawnPoints = nullptr;
};

// Draws the line between Points (unscaled content coordinates, scaled here
// by SX, SY) on Canvas and returns the rectangle covered by everything drawn
// (line stroke, end shapes, label) in destination pixels. Mode 0 draws for
// the view, 1 draws a copy, 2 and 3 only lay out (Canvas may then be null).
TRect DrawLabeledLine(TIECanvas* Canvas, const std::array<TPoint, 2>& Points, double SX, double SY,
                      const TIELabeledLineStyle& Style, int Mode, TIELabeledLineOutput& Out);

// The canvas-level form: integer end points at scale 1 without label.
TRect AdvancedDrawLine(TIECanvas& Canvas, int X1, int Y1, int X2, int Y2, TColor LineColor,
                       int LineWidth, TIEGPPenStyle LineStyle, TIELineEndShape StartingShape,
                       TIELineEndShape EndingShape, int ShapeSize, TColor ShapeFillColor,
                       double LineCurve = 0, bool AntiAlias = true, bool CalculateOnly = false);

// A measured length for a ruler label, e.g. "123.4 px" or "3.25 cm". DX, DY
// are pixel distances; the resolutions convert them to physical units.
std::string FormatRulerLength(double DX, double DY, TIEUnits Units, double DpiX = kDefaultRulerDpi,
                              double DpiY = kDefaultRulerDpi);

// Whether an end shape is filled with the end-shape fill colour.
bool IsFilledEndShape(TIELineEndShape Shape);

}  // namespace zz
