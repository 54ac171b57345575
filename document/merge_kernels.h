// Row kernels of the layer merge.
//
// Rows are ie24RGB (B, G, R) with a separate 8-bit alpha row. A layer's pixel
// opacity is a = min(alpha, Cap) / 255 * Opacity; the kernels apply
//   aR = aU + (1 - aU) aL,  colour = (cU aU + cL aL (1 - aU)) / aR
// to the lower row in place. Every kernel is a pure function of its row, so
// splitting rows over threads gives the same bytes as one thread.
#pragma once

#include <array>
#include <cstdint>

namespace zz {

// The opacity of one layer's pixels, prepared once per layer.
struct TMergeOpacity {
  // Sets the tables for Transparency (clamped to 0..255) and Opacity
  // (clamped to 0..1; not finite = 1).
  TMergeOpacity(int Transparency, double Opacity);
  // True when every alpha value maps to itself (Transparency 255, Opacity 1).
  bool Identity() const { return fIdentity; }
  // True when alpha 255 gives an opacity of exactly 1.
  bool OpaqueAt255() const { return Real[255] == 1.0f; }

  std::array<float, 256> Real{};       // a as 0..1
  std::array<uint8_t, 256> Trunc8{};   // trunc(a * 255): a pixel that only this layer covers
  uint8_t Cap = 255;
  int16_t WeightScale = 0;             // see MergeRowOverOpaque

 private:
  bool fIdentity = false;
};

// Upper over a lower row that is opaque everywhere (its alpha stays 255):
// Lower += round((Upper - Lower) * w / 16384) per channel with the Q14 weight
// w = (min(alpha, Cap) * 128 * WeightScale + 16384) >> 15. UpperAlpha null
// means alpha 255. Count pixels.
void MergeRowOverOpaque(const uint8_t* Upper, const uint8_t* UpperAlpha, uint8_t* Lower, int Count,
                        const TMergeOpacity& U);

// Upper over a lower row of any opacity, in single precision. Writes colour
// and alpha round(aR * 255); where aR = 0 the colour is the upper one.
void MergeRowOver(const uint8_t* Upper, const uint8_t* UpperAlpha, uint8_t* Lower, uint8_t* LowerAlpha,
                  int Count, const TMergeOpacity& U, const TMergeOpacity& L);

// A span only the upper layer covers: its colour and trunc(aU * 255).
void CopyRowUpperOnly(const uint8_t* Upper, const uint8_t* UpperAlpha, uint8_t* Out, uint8_t* OutAlpha,
                      int Count, const TMergeOpacity& U);

}  // namespace zz
