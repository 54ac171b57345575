// TIEGDIPlusGradient: the fill gradient directions of layers and text, and
// the end points each one lays over a rectangle. The gradient runs from the
// first colour at P1 to the second at P2 and repeats mirrored beyond both.
#pragma once

#include <cstdint>

#include "document/ie_types.h"

namespace zz {

// Stored as a byte in layer records; the order is part of the file format.
enum TIEGDIPlusGradient : uint8_t {
  gpgNone, gpgHorizontal, gpgVertical, gpgHorzCenter, gpgVertCenter, gpgDiagonal,
  gpgDiagonal2, gpgDiagCenter, gpgDiagCenter2, gpgLeft, gpgRight, gpgTop, gpgBottom,
  gpgTopLeft, gpgTopRight, gpgBottomLeft, gpgBottomRight
};
inline constexpr int kGradientDirectionCount = 17;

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
