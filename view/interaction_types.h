// Value types of layer interaction: selection options and the aspect-ratio
// rule of resizing.
#pragma once

#include <cstdint>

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

}  // namespace zz
