// Drawing one catalogue shape on a TIECanvas: the shape layer's drawer with
// its outline cache, the public form with a preferred-ratio box, and the row
// painter of shape lists.
#pragma once

#include <cstdint>

#include "document/ie_types.h"
#include "document/points_list.h"
#include "layers/canvas.h"
#include "layers/gradient.h"
#include "layers/shape_catalogue.h"

namespace zz {

// Draws Shape into the box (X, Y, W, H) of Canvas. XScale, YScale: drawing
// size over the layer's own size (border width and round-rectangle corners
// follow the smaller one). Angle: whole degrees, counter-clockwise.
// AspectRatio 0 stretches freely; otherwise a rotated outline keeps its
// proportions. Unrotated (0 or 180 degrees) free ellipses, rectangles and
// round rectangles without curving are drawn as canvas primitives; every
// other case maps the outline held in ShapePoints, which is generated (in a
// 1000 x 1000 box, at the box's proportions) only when it is empty. The
// outline path replaces DrawnPoints with the outline as placed, in layer
// coordinates. Mode 2 or above draws nothing (Canvas may then be null) but
// still computes the outline. No fill and no visible border: nothing at all.
// Throws "Unexpected Shape:N" for a value above 123.
void DrawShapeOutline(TIECanvas* Canvas, int X, int Y, int W, int H, double XScale, double YScale,
                      TIEShape Shape, int32_t ShapeModifier, int Angle, double AspectRatio,
                      TColor BorderColor, int BorderWidth, double BorderOpacity, bool ScaleBorder,
                      TColor FillColor, TColor FillColor2, TIEGDIPlusGradient FillGradient,
                      double FillOpacity, int32_t AutoCurving, bool AntiAlias,
                      TIEDPointsList& ShapePoints, TIEDPointsList& DrawnPoints, int Mode);

// The largest box of width / height Ratio centred in (X, Y, W, H), Ratio > 0.
TRect FitBoxToRatio(int X, int Y, int W, int H, double Ratio);

// DrawShapeOutline at scale 1 with a scaled border, no curving and throwaway
// outline lists. With UsePreferedAR and a shape that has a preferred ratio,
// the shape is drawn at that ratio, as large as fits centred in the box at
// ShapeAngle. CalculateOnly draws nothing.
void AdvancedDrawShape(TIECanvas& Canvas, int X, int Y, int W, int H, TIEShape Shape,
                       int32_t ShapeModifier, int ShapeAngle, TColor BorderColor, int BorderWidth,
                       double BorderOpacity, TColor FillColor, TColor FillColor2,
                       TIEGDIPlusGradient FillGradient, double FillOpacity, bool UsePreferedAR,
                       bool AntiAlias, bool CalculateOnly);
// Both opacities 1, no rotation, modifier 0.
void AdvancedDrawShape(TIECanvas& Canvas, int X, int Y, int W, int H, TIEShape Shape,
                       bool UsePreferedAR, TColor BorderColor, int BorderWidth, TColor FillColor,
                       TColor FillColor2, TIEGDIPlusGradient FillGradient, bool AntiAlias,
                       bool CalculateOnly);

// One row of a shape list in Rect: cleared with the canvas's current brush,
// the shape in Colour in a square of side min(width, height) - 6 placed 3
// pixels from the left and centred vertically, and with ShowText its display
// name 8 pixels right of the square in the canvas font, centred vertically.
// A disabled row draws shape and name in clGrayText. Line-art shapes get a
// 1-pixel border so that their open strokes show.
void DrawShapePreview(TIECanvas& Canvas, const TRect& Rect, bool Enabled, bool ShowText,
                      TColor Colour, TIEShape Shape);

}  // namespace zz
