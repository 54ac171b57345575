// Row kernels of the display renderer: a B, G, R row drawn over another with
// per-pixel or constant alpha,
//   Dst := round((Src * a + Dst * (255 - a)) / 255)   per channel.
// The vector loops compute the same integer steps as the plain ones, so the
// bytes never depend on the machine.
#pragma once

#include <cstdint>

namespace zz {

// Count pixels; Alpha[i] is pixel i's alpha. Src and Dst must not overlap.
void MixRowPlain(const uint8_t* Src, uint8_t* Dst, const uint8_t* Alpha, int Count);
void MixRowFast(const uint8_t* Src, uint8_t* Dst, const uint8_t* Alpha, int Count);

// The same with one alpha for all Count * 3 channels.
void MixRowConstPlain(const uint8_t* Src, uint8_t* Dst, uint8_t Alpha, int Count);
void MixRowConstFast(const uint8_t* Src, uint8_t* Dst, uint8_t Alpha, int Count);

}  // namespace zz
