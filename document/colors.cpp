#include "document/colors.h"

#include <mutex>
#include <utility>

namespace zz {

namespace {

// Windows-classic palette indexed by COLOR_* (0x00BBGGRR).
constexpr TColor kClassic[31] = {
    0xC8C8C8,  // scroll bar
    0x000000,  // background (desktop)
    0xD1B499,  // active caption
    0xDBCDBF,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xFCF7F4,  // inactive border
    0xABABAB,  // app work space
    0xD77800,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
    0x000000,  // (unused index 25)
    0xCC6600,  // hot light
    0xEAD1B9,  // gradient active caption
    0xF2E4D7,  // gradient inactive caption
    0xFF9933,  // menu highlight
    0xF0F0F0,  // menu bar
};

std::mutex gResolverMutex;
TColorResolver gResolver;

}  // namespace

TColor DefaultSystemColor(TColor systemColor) {
  const unsigned idx = systemColor & 0xFFu;
  return idx < std::size(kClassic) ? kClassic[idx] : 0x000000;
}

void SetColorResolver(TColorResolver resolver) {
  std::lock_guard<std::mutex> lock(gResolverMutex);
  gResolver = std::move(resolver);
}

TColor ColorToRGBValue(TColor c) {
  if (IsSystemColor(c)) {
    TColorResolver r;
    {
      std::lock_guard<std::mutex> lock(gResolverMutex);
      r = gResolver;
    }
    return (r ? r(c) : DefaultSystemColor(c)) & 0x00FFFFFFu;
  }
  return c & 0x00FFFFFFu;
}

TRGB TColor2TRGB(TColor c) {
  const TColor v = ColorToRGBValue(c);
  TRGB p;
  p.r = static_cast<uint8_t>(v & 0xFF);
  p.g = static_cast<uint8_t>((v >> 8) & 0xFF);
  p.b = static_cast<uint8_t>((v >> 16) & 0xFF);
  return p;
}

}  // namespace zz
