// Value types of the view: fitting, background, decorations, delayed quality,
// mouse-wheel settings, mouse behaviour sets and input state.
#pragma once

#include <cstdint>

#include "document/ie_types.h"

namespace zz {

enum TIEFitMode : uint8_t { iefmBoth, iefmWidth, iefmHeight };

enum TIEBackgroundStyle : uint8_t {
  iebsSolid, iebsHorizontal, iebsVertical, iebsFDiagonal, iebsBDiagonal, iebsCross,
  iebsDiagCross, iebsChessboard, iebsDiagonals, iebsCropped, iebsCropShadow, iebsGradient,
  iebsSoftShadow, iebsPhotoLike, iebsBlurredImage, iebsPaper, iebsMetal
};

// Toolkit brush styles. The hatched styles draw one-pixel lines every 8 pixels.
enum TBrushStyle : uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// pmNot inverts the pixels under the pen; pmCopy paints the pen colour.
enum TPenMode : uint8_t { pmCopy, pmNot };

struct TIEViewPen {
  TColor Color = clBlack;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  int32_t Width = 1;
};

enum TIEDisplayOption : uint8_t {
  iedoDisableAutoFitWhenZoom, iedoMaintainAROnZoomSelect, iedoPaintWhenOffScreen
};
using TIEDisplayOptions = uint8_t;
inline constexpr TIEDisplayOptions DO(TIEDisplayOption o) { return TIEDisplayOptions(1u << o); }

enum TIEUpdateReason : uint8_t {
  ieurDefault, ieurScrolled, ieurZoomed, ieurSelectionChanged, ieurComponentStuffChanged,
  ieurImageEdited, ieurIO
};

enum TIEFastDrawing : uint8_t { iefFast, iefDelayed, iefNormal };

enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// Look of grips. Shape and AlternateShape are TIEShape values of the shape
// catalogue (0 ellipse, 4 rectangle); AlternateShape draws the rotation grip.
struct TIEGripStyle {
  int32_t Size = 5;  // half the side of a grip square
  TColor Color = clBlack;
  TColor FillColor = 0x9DF5FF;
  TBrushStyle BrushStyle = bsSolid;
  uint8_t Shape = 0;
  uint8_t AlternateShape = 0;
  uint8_t Spare = 0;
};
static_assert(sizeof(TIEGripStyle) == 16);

inline constexpr uint8_t kGripShapeEllipse = 0;
inline constexpr uint8_t kGripShapeRectangle = 4;

enum TIEGrip : uint8_t {
  ieNone, ieTopLeft, ieTopRight, ieBottomRight, ieBottomLeft, ieLeftSide, ieRightSide,
  ieTopSide, ieBottomSide, ieRotationCenter, ieRotate
};

enum TIEMouseWheelParamsAction : uint8_t { iemwNone, iemwVScroll, iemwZoom, iemwNavigate, iemwZoomView };
enum TIEMouseWheelVariation : uint8_t { iemwAbsolute, iemwPercentage };
enum TIEMouseWheelZoomPosition : uint8_t { iemwCenter, iemwMouse };

struct TIEMouseWheelParams {
  TIEMouseWheelParamsAction Action = iemwZoom;
  bool InvertDirection = false;
  TIEMouseWheelVariation Variation = iemwPercentage;
  int32_t Value = 8;
  TIEMouseWheelZoomPosition ZoomPosition = iemwCenter;
};

// General mouse behaviours (bits 0 to 31).
enum TIEMouseInteractItem : uint8_t {
  miZoom, miScroll, miMovingScroll, miSelect, miSelectPolygon, miSelectCircle, miSelectZoom,
  miSelectMagicWand, miSelectLasso, miSelectChromaKey, miCropTool, miBrushTool, miCloneTool,
  miRotateTool, miColorFill, miAlphaFill, miMeasureLength, miMeasureRect, miMeasureEllipse,
  miMeasurePath, miMeasureAngle, miColorPicker, miRetouchTool, miSmoothZoom,
  miAdjustBlackWhite, miPdfSelectText, miPdfSelectRgn, miDblClickZoom, miTransformTool,
  miPdfSelectObject, miPdfSelectAnnotation, miSpaceBarToScroll
};
using TIEMouseInteract = uint32_t;
inline constexpr TIEMouseInteract MI(TIEMouseInteractItem i) { return TIEMouseInteract(1) << i; }

// Layer mouse behaviours (bits 0 to 13).
enum TIEMouseInteractLayerItem : uint8_t {
  mlMoveLayers, mlResizeLayers, mlRotateLayers, mlCreateImageLayers, mlCreateShapeLayers,
  mlCreateLineLayers, mlCreatePolylineLayers, mlCreateAngleLayers, mlCreateTextLayers,
  mlClickCreateLineLayers, mlClickCreatePolylineLayers, mlDrawCreatePolylineLayers,
  mlClickCreateAngleLayers, mlEditLayerPoints
};
using TIEMouseInteractLayers = uint16_t;
inline constexpr TIEMouseInteractLayers ML(TIEMouseInteractLayerItem i) {
  return TIEMouseInteractLayers(1u << i);
}

// Selecting and measuring behaviours, during which layers are never fast-drawn.
inline constexpr TIEMouseInteract kSelectingInteractions =
    MI(miSelect) | MI(miSelectPolygon) | MI(miSelectCircle) | MI(miSelectMagicWand) |
    MI(miSelectLasso) | MI(miSelectChromaKey) | MI(miMeasureLength) | MI(miMeasureRect) |
    MI(miMeasureEllipse) | MI(miMeasurePath) | MI(miMeasureAngle);

// Keyboard and mouse-button state of an input event.
enum TShiftStateItem : uint8_t {
  ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};
using TShiftState = uint8_t;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Cursor resources of the view (0 = the toolkit's default cursor).
inline constexpr int32_t crDefault = 0;
inline constexpr int32_t crIEHandScroll = 1782;
inline constexpr int32_t crIECross = 1784;
inline constexpr int32_t crIESizeNWSE = 1786;
inline constexpr int32_t crIESizeNS = 1787;
inline constexpr int32_t crIESizeNESW = 1788;
inline constexpr int32_t crIESizeWE = 1789;
inline constexpr int32_t crIEMove = 1790;

}  // namespace zz
