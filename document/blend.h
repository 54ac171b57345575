// Blend formulas of the 45 TIERenderOperation modes and the row kernels that
// apply them. s is the upper (drawn) channel, d the lower (destination)
// channel, both 0..255; results are clamped to 0..255, divisions truncate.
//
//   ielNormal        s
//   ielAdd           s + d
//   ielSub           d - s
//   ielDiv           s = 0 ? (d = 0 ? 0 : 255) : d * 255 / s
//   ielMul           s * d / 255
//   ielOR, ielAND, ielXOR   bitwise s | d, s & d, s ^ d
//   ielMAX, ielMIN   max(s, d), min(s, d)
//   ielAverage       (s + d) / 2
//   ielHue, ielSaturation, ielColor, ielLuminosity
//                    the non-separable W3C compositing modes (Lum = 0.3 R +
//                    0.59 G + 0.11 B), computed in doubles and rounded
//   ielScreen        255 - (255 - s) * (255 - d) / 255
//   ielNegation      255 - |255 - s - d|
//   ielExclusion     s + d - 2 * s * d / 255
//   ielOverlay       d < 128 ? 2 s d / 255 : 255 - 2 (255 - s)(255 - d) / 255
//   ielLighten, ielDarken   max(s, d), min(s, d)
//   ielColorDodge    s = 255 ? 255 : d * 255 / (255 - s)
//   ielColorBurn     s = 0 ? 0 : 255 - (255 - d) * 255 / s
//   ielSoftLight     (Pegtop) (255 - 2 s) d^2 / 255^2 + 2 s d / 255
//   ielHardLight     s < 128 ? 2 s d / 255 : 255 - 2 (255 - s)(255 - d) / 255
//   ielReflect       s = 255 ? 255 : d^2 / (255 - s)
//   ielGlow          d = 255 ? 255 : s^2 / (255 - d)
//   ielFreeze        s = 0 ? 0 : 255 - (255 - d)^2 / s
//   ielHeat          d = 0 ? 0 : 255 - (255 - s)^2 / d
//   ielStamp         d + 2 s - 256
//   ielInterpolation round(128 - 64 cos(pi s / 255) - 64 cos(pi d / 255))
//   ielDifference    |s - d|
//   ielPhoenix       min(s, d) - max(s, d) + 255
//   ielLinearDodge   s + d
//   ielLinearBurn    s + d - 255
//   ielLinearLight   d + 2 s - 255
//   ielVividLight    s < 128 ? ColorBurn(2 s, d) : ColorDodge(2 (s - 128), d)
//   ielPinLight      s < 128 ? min(d, 2 s) : max(d, 2 (s - 128))
//   ielHardMix       s + d >= 255 ? 255 : 0
//   ielSubtractive   s - d
//   ielDivide        256 * d / (s + 1)
//   ielGrainExtract  d - s + 128
//   ielGrainMerge    d + s - 128
//   ielSoftLightSvg  the W3C soft-light formula, in doubles, rounded
//   ielLighterColor  whole pixel: the upper one when Lum(s) >= Lum(d), else the lower
#pragma once

#include <cstdint>

#include "document/raster_image.h"

namespace zz {

// Writes op(Upper, Lower) for Count B, G, R pixels into Out (which may alias
// Upper or Lower). Null for ielNormal, whose blend colour is Upper itself.
using TBlendColorRow = void (*)(const uint8_t* Upper, const uint8_t* Lower, uint8_t* Out, int Count);
TBlendColorRow BlendColorRowFor(TIERenderOperation Op);

// One pixel of the same formulas (for single pixels and checks).
TRGB BlendPixel(TIERenderOperation Op, TRGB Upper, TRGB Lower);

// Dst := round((Src * a + Dst * (255 - a)) / 255) per channel of Count B, G, R
// pixels, a = Alpha[i].
void MixRow(const uint8_t* Src, uint8_t* Dst, const uint8_t* Alpha, int Count);
// The same with one alpha for the whole row.
void MixRowConst(const uint8_t* Src, uint8_t* Dst, uint8_t Alpha, int Count);

}  // namespace zz
