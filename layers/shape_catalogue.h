// The catalogue of 124 shapes: values, display names, preferred aspect ratios
// and the outline generator shared by shape layers, polyline presets and the
// shape list previews.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/ie_types.h"
#include "document/points_list.h"

namespace zz {

enum TIEShape : uint8_t {
  iesEllipse, iesHalfEllipse, iesQuarterEllipse, iesEllipseSegment, iesRectangle, iesRoundRect,
  iesTriangle, iesCorner, iesDiamond, iesPentagon, iesHexagon, iesHeptagon, iesOctagon,
  iesCustomShape, iesStar5, iesStar6, iesCustomStar, iesArrowLeft, iesArrowRight, iesArrowUp,
  iesArrowDown, iesArrowLeftRight, iesArrowUpDown, iesArrowNW, iesArrowNE, iesArrowSW, iesArrowSE,
  iesFatArrowLeft, iesFatArrowRight, iesFatArrowUp, iesFatArrowDown, iesShootingArrowNW,
  iesShootingArrowNE, iesShootingArrowSW, iesShootingArrowSE, iesLightningLeft, iesLightningRight,
  iesExplosion, iesCustomExplosion, iesCross, iesHeart, iesDoubleHeart, iesCloud, iesMoon,
  iesSpeechBubbleLeftInShort, iesSpeechBubbleLeftOutShort, iesSpeechBubbleRightInShort,
  iesSpeechBubbleRightOutShort, iesSpeechBubbleLeftInLong, iesSpeechBubbleLeftOutLong,
  iesSpeechBubbleRightInLong, iesSpeechBubbleRightOutLong, iesThoughtBubbleLeft,
  iesThoughtBubbleRight, iesShield, iesBadge, iesNamePlate, iesFrame, iesNarrowFrame, iesFatFrame,
  iesCircularFrame, iesPinLeft, iesPinRight, iesMarker, iesRainDrop, iesBanner, iesFemale, iesMale,
  iesMusic, iesPower, iesSmile, iesRainbow, iesCandy, iesSun, iesBrooch, iesCog, iesCog2,
  iesCustomCog, iesAsterisk, iesCustomAsterisk, iesClover, iesFlower, iesFlower2, iesCustomFlower,
  iesRadiance, iesCustomRadiance, iesCustomRadiance2, iesSplat, iesCrown, iesEnvelope,
  iesHandPointLeft, iesHandPointRight, iesTagLeft, iesTagRight, iesTagUp, iesTagDown, iesTag2Left,
  iesTag2Right, iesTag2Up, iesTag2Down, iesChevronLeft, iesChevronRight, iesChevronUp,
  iesChevronDown, iesSimpleArrowLeft, iesSimpleArrowRight, iesSimpleArrowUp, iesSimpleArrowDown,
  iesSimpleArrowNW, iesSimpleArrowNE, iesSimpleArrowSW, iesSimpleArrowSE, iesFlag, iesDinosaur,
  iesPineTree, iesPalmTree, iesBalloon, iesGladiator, iesLink, iesEarth, iesMagnifyingGlass,
  iesZoomIn, iesZoomOut, iesPan
};

inline constexpr int kShapeCount = 124;
// The pack-wide default of LayerCurveQuality: a full ellipse gets 360 div 4 segments.
inline constexpr int32_t kDefaultLayerCurveQuality = 4;

// Display name as listed in the shape list; empty for a value above 123.
std::string ShapeDisplayName(TIEShape Shape);
// Width / height the shape looks best at; 0 when it stretches freely (and above 123).
double PreferredShapeAspectRatio(TIEShape Shape);
// Balloon to Zoom Out are line art: drawn as an open outline whose marker-ended
// sub-paths are filled and whose last sub-path is only stroked.
bool IsLineArtShape(TIEShape Shape);

// max(MinSegments, SweepDegrees div Quality); a Quality below 1 counts as 1.
int32_t ShapeArcSegments(int32_t MinSegments, int32_t SweepDegrees, int32_t Quality);

// Outline primitives on a unit-square outline (angles in degrees, counter-
// clockwise on screen, y downwards). An elliptical arc continues from the
// last point, which it takes to lie at StartAngle; it appends Segments points.
// Throws "Unexpected SweepAngle" for a sweep of 0 or beyond ±360.
void AppendEllipseArc(std::vector<TDPoint>& Points, int32_t Segments, double W, double H, double Sweep,
                      double StartAngle);
// A circular arc from the last point to End: |Bulge| 1 is a half circle, above 1
// more, below 1 less; positive turns counter-clockwise. Bulge 0 appends nothing.
void AppendBulgeArc(std::vector<TDPoint>& Points, int32_t Segments, const TDPoint& End, double Bulge);
// The generators' self-check: throws "Unexpected point count (written<>length)".
void CheckOutlinePointCount(int64_t Written, int64_t Length);

// Generates the outline of Shape fitted into the box (Left, Top, Width, Height),
// markers included. AspectRatio is the box's width / height used to keep round
// parts round (1 means "use Width / Height"); KeepAspect fits with one scale,
// centred; Angle in degrees (clockwise on screen). Throws "Unexpected Shape:N"
// for a value above 123.
std::vector<TDPoint> BuildShapeOutlinePoints(TIEShape Shape, double AspectRatio, int32_t ShapeModifier,
                                             bool KeepAspect, int32_t Angle, int32_t Height, int32_t Width,
                                             int32_t Top, int32_t Left,
                                             int32_t CurveQuality = kDefaultLayerCurveQuality);

// The same into a point list (replacing its points); Count receives the number of points.
void BuildShapeOutline(TIEDPointsList& Points, int32_t& Count, TIEShape Shape, double AspectRatio,
                       int32_t ShapeModifier, bool KeepAspect, int32_t Angle, int32_t Height, int32_t Width,
                       int32_t Top, int32_t Left, int32_t CurveQuality = kDefaultLayerCurveQuality);

}  // namespace zz
