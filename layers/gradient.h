// TIEGDIPlusGradient: the fill gradient directions of layers and text, and
// the end points each one lays over a rectangle. The gradient runs from the
// first colour at P1 to the second at P2 and repeats mirrored beyond both.
#pragma once

#include <cstdint>

#include "document/ie_types.h"
#include "document/layer_types.h"

namespace zz {

// TIEGDIPlusGradient itself lives with the layer types (document/layer_types.h).
inline constexpr int kGradientDirectionCount = kGradientCount;

struct TIEGradientPoints {
  TPoint P1, P2;
  friend bool operator==(const TIEGradientPoints&, const TIEGradientPoints&) = default;
};

// End points for Direction over Rect; gpgNone (and any unknown value) gives
// the horizontal pair, so a caller that uses it directly still gets a ramp.
TIEGradientPoints GradientPoints(TIEGDIPlusGradient Direction, const TRect& Rect);

// Whether a fill of Color1 with Color2 in Direction is a gradient at all.
bool UsesGradient(TIEGDIPlusGradient Direction, TColor Color1, TColor Color2);

}  // namespace zz
