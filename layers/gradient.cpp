/*
 * Turns a gradient direction and a rectangle into the two points a ramp runs between, and tests
 * whether two colours need a ramp at all.
 */
#include "layers/gradient.h"

#include "document/ie_math.h"

namespace zz {

TIEGradientPoints GradientPoints(TIEGDIPlusGradient Direction, const TRect& Rect) {
  const int32_t L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  const int32_t hw = Div(R - L, 2), hh = Div(B - T, 2);
  // One-sided directions use a ramp 1.75 times the box. With L = 0 and R = 100, ew is 175 and
  // gpgLeft runs from -75 to 100, so the left edge is already 43% of the way along.
  const int32_t ew = IERound((R - L) * 1.75), eh = IERound((B - T) * 1.75);
  switch (Direction) {
    case gpgVertical: return {{L, T}, {L, B}};
    case gpgHorzCenter: return {{L, T}, {L + hw, T}};
    case gpgVertCenter: return {{L, T}, {L, T + hh}};
    case gpgDiagonal: return {{L, T}, {R, B}};
    case gpgDiagonal2: return {{R, T}, {L, B}};
    case gpgDiagCenter: return {{L, T}, {L + hw, T + hh}};
    case gpgDiagCenter2: return {{R, T}, {L + hw, T + hh}};
    case gpgLeft: return {{R - ew, T}, {R, T}};
    case gpgRight: return {{L, T}, {L + ew, T}};
    case gpgTop: return {{L, B - eh}, {L, B}};
    case gpgBottom: return {{L, T}, {L, T + eh}};
    case gpgTopLeft: return {{R - ew, B - eh}, {R, B}};
    case gpgTopRight: return {{L + ew, B - eh}, {L, B}};
    case gpgBottomLeft: return {{R, T}, {R - ew, T + eh}};
    case gpgBottomRight: return {{L, T}, {L + ew, T + eh}};
    case gpgNone:
    case gpgHorizontal:
    default: return {{L, T}, {R, T}};
  }
}

bool UsesGradient(TIEGDIPlusGradient Direction, TColor Color1, TColor Color2) {
  // Equal colours would only give a flat fill, and clNone leaves one end without a colour.
  return Direction != gpgNone && Color1 != Color2 && Color1 != clNone && Color2 != clNone;
}

}  // namespace zz
