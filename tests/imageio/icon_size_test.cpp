// Icons hold at most 256 x 256 pixels; a larger picture says so.
#include <string>

#include <gtest/gtest.h>

#include "imageio/codecs/codecs.h"
#include "test_pictures.h"

namespace zz {
namespace {

// Checks WriteICO at the edge of its limit: 256 x 256 is written, while one side above 256 is
// enough for a refusal. The reason must name both the limit and the picture's own size, such as
// 257 x 10.
TEST(IconSize, LargerThan256SaysWhy) {
  struct Case {
    int w, h;
    bool ok;
  } cases[] = {{256, 256, true}, {257, 10, false}, {10, 300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    TIEBitmap b;
    test::MakePicture(b, c.w, c.h);
    TIOParams p;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(WriteICO(b, p, bytes), c.ok);
    if (!c.ok) {
      EXPECT_NE(p.ErrorReason.find("at most 256 x 256"), std::string::npos) << p.ErrorReason;
      EXPECT_NE(p.ErrorReason.find(std::to_string(c.w) + " x " + std::to_string(c.h)), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zz
