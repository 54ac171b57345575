// Value types of layer interaction: selection options and the aspect-ratio
// rule of resizing.
#pragma once

#include <cstdint>

#include "view/view_types.h"

namespace zz {

// Selection options (bit numbers); only the two that touch layers are used.
enum TIESelectionOption : uint8_t { iesoCanScroll, iesoSelectTranspLayers };
using TIESelectionOptions = uint16_t;
inline constexpr TIESelectionOptions SO(TIESelectionOption o) { return TIESelectionOptions(1u << o); }
inline constexpr TIESelectionOptions kDefaultSelectionOptions = SO(iesoCanScroll);

enum TIELayersResizeAspectRatio : uint8_t {
  iearDisabled, iearALTKey, iearAlways, iearAlwaysOnCornerGrip, iearLayerDefaultOnCornerGrip
};

// Smallest width and height a resize drag leaves, in document pixels.
inline constexpr double kMinLayerDragSize = 1;

// One press of a mouse button and the drag that follows it.
struct TIEDragState {
  // Where the button went down and the view position then.
  int32_t DownX = 0, DownY = 0, DownViewX = 0, DownViewY = 0;
  bool Down = false;
  bool Scrolling = false;
  // Layer being moved (-1 none) and grip being dragged.
  int32_t MovingLayer = -1;
  TIEGrip Resizing = ieNone;
  // The pointer at the last event.
  int32_t LastX = 0, LastY = 0;
  bool Moved = false;
  bool Started = false;
  double AspectRatio = 1;
  // The layer's box when the drag began and the press point in document pixels.
  double StartX = 0, StartY = 0, StartW = 0, StartH = 0;
  double DownBX = 0, DownBY = 0;
};

}  // namespace zz
