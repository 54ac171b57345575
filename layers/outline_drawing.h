// The outline drawer shared by shape, polyline and text-frame drawing: maps
// an outline of points into a box, rotates it, strokes and fills it on a
// TIECanvas and reports the points as drawn. Also the three simple shapes
// (ellipse, rectangle, round rectangle) that unrotated shape layers use.
#pragma once

#include <cstdint>
#include <vector>

#include "document/ie_types.h"
#include "layers/canvas.h"
#include "layers/gradient.h"
#include "document/points_list.h"

namespace zz {

// Drawing modes: 0 draws for the view, 1 draws a copy, 2 (sizing) and 3
// (calculating) only compute the drawn points.
inline constexpr int kDrawModeView = 0;
inline constexpr int kDrawModeCopy = 1;
inline constexpr int kDrawModeSize = 2;
inline constexpr int kDrawModeCalculate = 3;

// Strokes wider than this cover the largest drawable surface (32767 pixels a
// side) several times over; wider stored widths draw as this one.
inline constexpr int kMaxStrokeWidth = 1 << 16;

// Smoothing of an outline by curving: tolerance of the flattened curve.
inline constexpr double kCurveFlatteningTolerance = 0.25;

// Opacity 0..1 -> pen or brush transparency 0..255 (255 opaque).
int OpacityToTransparency(double Opacity);

// Draws the outline Points into the box (X, Y, W, H) of Canvas.
// XScale, YScale: drawing size over the layer's own size. Angle: whole
// degrees, counter-clockwise. AspectRatio 0 stretches freely; otherwise the
// outline keeps its proportions when rotated. Curving 0..100 smooths each
// sub-path into a curve. Modes 2 and 3 draw nothing (Canvas may be null).
// DrawnPoints receives the placed points in the layer's own coordinates
// (divided by the scales, markers included) unless Mode is 1 with a scale
// other than 1. An outline without real points leaves everything untouched.
void DrawPointsPath(TIECanvas* Canvas, int X, int Y, int W, int H, double XScale, double YScale,
                    const TIEDPointsList& Points, bool Closed, TIEDPointsList& DrawnPoints,
                    TColor LineColor, int LineWidth, TIEGPPenStyle LineStyle, double LineOpacity,
                    bool ScaleBorder, TColor FillColor, TColor FillColor2,
                    TIEGDIPlusGradient FillGradient, double FillOpacity, int Angle,
                    double AspectRatio, int Curving, bool AntiAlias, int Mode);

// DrawPointsPath with the box taken from the points' bounding rectangle,
// scales 1, the border scaled and no curving; CalculateOnly uses mode 3.
void AdvancedDrawPolyline(TIECanvas* Canvas, const std::vector<TPoint>& Points, bool PolylineClosed,
                          TColor LineColor, int LineWidth, TIEGPPenStyle LineStyle,
                          double LineOpacity, TColor FillColor, TColor FillColor2,
                          TIEGDIPlusGradient FillGradient, double FillOpacity, int Angle,
                          double AspectRatio, bool AntiAlias, bool CalculateOnly);

// The shape values of the catalogue that DrawSimpleShape draws (TIEShape
// ordinals; the catalogue itself lives with the shape layer). Other values
// draw nothing.
inline constexpr int kSimpleShapeEllipse = 0;
inline constexpr int kSimpleShapeRectangle = 4;
inline constexpr int kSimpleShapeRoundRect = 5;

// An ellipse, rectangle or round rectangle (corner ellipse CornerSize)
// filling the box (X, Y, W, H), the border kept inside the box.
void DrawSimpleShape(TIECanvas& Canvas, int X, int Y, bool AntiAlias, int CornerSize, int Shape,
                     double FillOpacity, TIEGDIPlusGradient FillGradient, TColor FillColor2,
                     TColor FillColor, double BorderOpacity, int BorderWidth, TColor BorderColor,
                     int H, int W);

// Smooths a sub-path into a cubic curve through its points (Curving 0..100,
// control distance Curving / 200 of each segment) and flattens it with
// kCurveFlatteningTolerance. Closed wraps around; a repeated first point at
// the end of a closed list is dropped. Fewer than 3 distinct points, or
// Curving 0, return the points unchanged.
std::vector<TDPoint> CurvePoints(const std::vector<TDPoint>& Points, bool Closed, int Curving);

// Flattens a list of joined cubic curves (start, then control, control, end
// per curve: 3k + 1 points) into straight segments, the curve's own points
// included; any other length throws "rsInvalidCBezier".
std::vector<TDPoint> FlattenBezier(const std::vector<TDPoint>& Bezier, double Tolerance);

}  // namespace zz
