/*
 * Checks how colours resolve to RGB values; the resolver is state shared across calls, so the test
 * hands back nullptr to restore the default before other tests run.
 */
#include <gtest/gtest.h>

#include "document/colors.h"

namespace zz {
namespace {

TEST(Colors, SystemColoursResolveThroughTheReplaceableResolver) {
  EXPECT_EQ(ColorToRGBValue(clBtnFace), 0xF0F0F0u);
  EXPECT_EQ(ColorToRGBValue(clRed), 0x0000FFu);
  SetColorResolver([](TColor c) { return c == clBtnFace ? TColor(0x123456) : TColor(0); });
  EXPECT_EQ(ColorToRGBValue(clBtnFace), 0x123456u);
  const TRGB p = TColor2TRGB(clBtnFace);
  EXPECT_EQ(p.r, 0x56);
  EXPECT_EQ(p.g, 0x34);
  EXPECT_EQ(p.b, 0x12);
  SetColorResolver(nullptr);
  EXPECT_EQ(ColorToRGBValue(clBtnFace), 0xF0F0F0u);
}

}  // namespace
}  // namespace zz
