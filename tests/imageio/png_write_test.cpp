// The PNG writer: colour types chosen from the alpha plane, exact round trips
// through libpng, and a banded zlib stream that inflates whole.
#include <zlib.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "document/thread_pool.h"
#include "imageio/codecs/codecs.h"
#include "test_pictures.h"

namespace zz {
namespace {

using test::MakePicture;
using test::MaxDiff;

// Writes pictures to PNG in memory, checks the bytes directly, then reads them back and compares
// pixels. The first test varies pixel format and alpha and looks at the depth and colour type in
// the header. The second writes a large, partly noisy picture with one and with six pool threads
// and expects equal bytes. It then walks the chunks with big-endian reads, joins the IDAT payloads
// and inflates them with zlib directly, so the stream is checked apart from the PNG reader.
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The IDAT payloads joined, after checking every chunk's CRC.
std::vector<uint8_t> ZlibStream(const std::vector<uint8_t>& png) {
  std::vector<uint8_t> z;
  size_t at = 8;
  // The walk starts past the 8-byte signature. A chunk has 12 bytes besides its payload (length,
  // type and CRC), so with fewer left there is no further chunk.
  while (at + 12 <= png.size()) {
    const uint32_t n = BE32(&png[at]);
    EXPECT_LE(at + 12 + n, png.size());
    // EXPECT does not leave the function, so this break is what keeps the CRC and the copy below
    // inside the buffer.
    if (at + 12 + n > png.size()) break;
    const uint8_t* type = &png[at + 4];
    // The CRC covers the type and the payload but not the length field, hence 4 + n bytes from the
    // type.
    EXPECT_EQ(crc32(0, type, 4 + n), BE32(&png[at + 8 + n])) << std::string(type, type + 4);
    if (std::memcmp(type, "IDAT", 4) == 0) z.insert(z.end(), type + 4, type + 4 + n);
    at += 12 + n;
  }
  EXPECT_EQ(at, png.size());
  return z;
}

void Noise(TIEBitmap& b, uint32_t seed) {
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* r = b.GetScanline(y);
    for (int i = 0; i < b.Width() * 3; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Both terms are at most 127, so the sum peaks at 254 and cannot wrap.
      if ((y / 64 + i / 300) % 2) r[i] = uint8_t(r[i] / 2 + (seed >> 25));  // photo-like and flat areas
    }
  }
}

TEST(PngWriter, ColourTypeFollowsTheAlphaPlaneAndPixelsRoundTrip) {
  enum Alpha { kNone, kOpaque, kVaried };
  struct Case {
    const char* name;
    TIEPixelFormat pf;
    Alpha alpha;
    bool keep;
    int depth, colourType;
  } cases[] = {
      {"rgb", ie24RGB, kNone, false, 8, 2},
      {"opaque alpha is dropped", ie24RGB, kOpaque, false, 8, 2},
      {"opaque alpha kept on request", ie24RGB, kOpaque, true, 8, 6},
      {"rgba", ie24RGB, kVaried, false, 8, 6},
      {"grey alpha", ie8g, kVaried, false, 8, 4},
      {"grey 16 alpha", ie16g, kVaried, false, 16, 4},
      {"rgb 48 alpha", ie48RGB, kVaried, false, 16, 6},
      {"rgb 48 opaque", ie48RGB, kOpaque, false, 16, 2},
      {"bilevel", ie1g, kNone, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap src;
    MakePicture(src, 37, 23);
    src.SetPixelFormat(c.pf);
    if (c.pf == ie16g || c.pf == ie48RGB) {
      auto* s = reinterpret_cast<uint16_t*>(src.GetScanline(4));
      s[5] = 0x1234;  // both bytes matter and must keep their order
      s[6] = 0xFE01;
    }
    if (c.alpha != kNone) {
      TIEBitmap* a = src.AlphaChannel();
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) a->GetScanline(y)[x] = c.alpha == kOpaque ? 255 : uint8_t((x * 7 + y) | 1);
    }
    TIOParams p;
    std::vector<uint8_t> png;
    ASSERT_TRUE((c.keep ? WritePNGKeepAlpha : WritePNG)(src, p, png));
    // The signature (8) and the IHDR chunk (25) make 33 bytes. Width and height fill bytes 16 to
    // 23, which puts the depth at 24 and the colour type at 25.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[24], c.depth);
    EXPECT_EQ(png[25], c.colourType);
    TIEBitmap back;
    TIOParams rp;
    ASSERT_TRUE(ReadPNG(png.data(), png.size(), back, rp));
    EXPECT_EQ(back.PixelFormat(), c.pf);
    EXPECT_EQ(back.HasAlphaChannel(), c.colourType >= 4);
    EXPECT_EQ(MaxDiff(src, back), 0);
    if (c.alpha == kVaried) {
      for (int y = 0; y < 23; ++y)
        ASSERT_EQ(std::memcmp(back.AlphaChannel()->GetScanline(y), src.AlphaChannel()->GetScanline(y), 37), 0);
    }
  }
}

TEST(PngWriter, ManyBandsJoinIntoOneStreamThatIsTheSameOnAnyThreadCount) {
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha);
    TIEBitmap src;
    MakePicture(src, 1100, 1000, 0, alpha);  // several bands of filtered rows
    Noise(src, 7);
    std::vector<uint8_t> one, many;
    const int saved = PoolThreads();
    TIOParams p;
    SetPoolThreads(1);
    ASSERT_TRUE(WritePNG(src, p, one));
    SetPoolThreads(6);
    ASSERT_TRUE(WritePNG(src, p, many));
    SetPoolThreads(saved);
    EXPECT_EQ(one, many);

    // zlib checks the joined stream's Adler-32 and its end.
    const std::vector<uint8_t> z = ZlibStream(many);
    // Every row leads with its filter byte: 1100 RGB pixels give 3301 bytes, 3301000 for the
    // picture. The spare byte in raw lets a stream that is one byte too long show up in len.
    const size_t rowBytes = size_t(1100) * (alpha ? 4 : 3) + 1;
    std::vector<uint8_t> raw(rowBytes * 1000 + 1);
    uLongf len = uLongf(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &len, z.data(), uLong(z.size())), Z_OK);
    EXPECT_EQ(len, rowBytes * 1000);

    TIEBitmap back;
    TIOParams rp;
    ASSERT_TRUE(ReadPNG(many.data(), many.size(), back, rp));
    EXPECT_EQ(MaxDiff(src, back), 0);
  }
}

}  // namespace
}  // namespace zz
