// Enumerations and small records shared by the layer base, the stack and the
// layer kinds.
#pragma once

#include <cstdint>
#include <string>

#include "document/ie_types.h"

namespace zz {

enum TIELayerKind : uint8_t { ielkImage, ielkShape, ielkLine, ielkPolyline, ielkText, ielkAngle };
inline constexpr int kLayerKindCount = 6;

// Fill gradient directions; end points per direction are in layers/outline_drawing.
enum TIEGDIPlusGradient : uint8_t {
  gpgNone, gpgHorizontal, gpgVertical, gpgHorzCenter, gpgVertCenter, gpgDiagonal,
  gpgDiagonal2, gpgDiagCenter, gpgDiagCenter2, gpgLeft, gpgRight, gpgTop, gpgBottom,
  gpgTopLeft, gpgTopRight, gpgBottomLeft, gpgBottomRight
};
inline constexpr int kGradientCount = 17;

// Set of what does not scale with the zoom (bit flags).
enum TIEScaleLockingItem : uint8_t { ieslBorder = 1, ieslFont = 2, ieslSize = 4 };
using TIEScaleLocking = uint8_t;

enum TIERulerMode : uint8_t { iermNone, iermHintOnly, iermLabel };

enum TIEUnits : uint8_t {
  ieuPixels, ieuInches, ieuCentimeters, ieuMillimeters, ieuPoints, ieuPicas, ieuFeet,
  ieuYards, ieuMeters, ieuKilometers, ieuMiles
};

enum TIELayerFeatures : uint8_t {
  ielfBorder, ielfRotation, ielfFill, ielfGradient, ielfMoveRotationCenter, ielfTextEditing,
  ielfPointEditing, ielfShape, ielfAspectRatio, ielfFont
};

enum TIELayerEvent : uint8_t {
  ielSelected, ielMoved, ielResized, ielMoving, ielResizing, ielRotating, ielRotated,
  ielBeginResizing, ielBeginRotating, ielBeginMoving, ielDeselected, ielEdited,
  ielBeginCreating, ielCreating, ielCreated, ielAction, ielLeftClicked, ielRightClicked,
  ielDblClicked, ielMouseOver, ielEditedPoints, ielAddedPoint, ielMovedPoint, ielArranged,
  ielBeforeRemove, ielRemoved, ielEditedProps, ielTextEditorClick, ielTextEditorChange,
  ielNewLayer, ielMerged, ielGrouped
};

// Undo snapshot sources.
enum TIEUndoSource : uint8_t {
  ieuUnknown, ieuImage, ieuSelection, ieuObject, ieuLayer, ieuFullLayer, ieuObjectsAndLayers
};

// Stored as a byte in text styling records.
enum TIECanvasPenLineJoin : uint8_t { ieljMiter, ieljBevel, ieljRound, ieljMiterClipped };

// Font style bits.
enum TFontStyleItem : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// A toolkit font: Height is pixels at 96 dpi (Size 14 pt = 19 px).
struct TIEFont {
  std::string Name = "Arial";
  int32_t Size = 12;  // points
  TColor Color = clBlack;
  TFontStyles Style = 0;
  int32_t Charset = 1;  // DEFAULT_CHARSET
  // The height as a file gave it in toolkit units (negative: character
  // height in pixels, positive: cell height); 0 when none. A point size
  // cannot hold every pixel height, nor the sign, so a read font writes back
  // what it read until Size is changed.
  int32_t StoredHeight = 0;
  int32_t Height() const;
  void SetHeight(int32_t pixels);
  // Toolkit units, as a file holds them; Size follows.
  int32_t ToolkitHeight() const;
  void SetToolkitHeight(int32_t units);
  void Reset(int32_t size);
  // Equal when they draw and store the same (a height derived from Size
  // equals the same height given explicitly).
  friend bool operator==(const TIEFont& a, const TIEFont& b) {
    return a.Name == b.Name && a.Size == b.Size && a.Color == b.Color && a.Style == b.Style &&
           a.Charset == b.Charset && a.ToolkitHeight() == b.ToolkitHeight();
  }
};

// Drop shadow or inner glow of a layer.
struct TIEVSoftShadow {
  bool Enabled = false;
  double Radius = 3.0;
  double OffsetX = 0, OffsetY = 0;  // drawn at whole pixels, kept as given
  int32_t Intensity = 100;  // 0 .. 100
  TRGB ShadowColor{};
  friend bool operator==(const TIEVSoftShadow&, const TIEVSoftShadow&) = default;
};

// Information about the last drawing; reset to zero by SetDefaults.
struct TIEDrawingInfo {
  int32_t Values[8] = {};
};

}  // namespace zz
