// The JPEG writer: large pictures are encoded in parallel bands joined by
// restart markers; the stream must decode to exactly the pixels of a
// one-piece libjpeg encode with the same settings, and its bytes must not
// depend on the number of threads.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "document/thread_pool.h"
#include "imageio/codecs/codecs.h"
#include "test_pictures.h"

namespace zz {
namespace {

using test::MaxDiff;

// Photo-like content with noise, so every band's entropy-coded data is busy
// (byte stuffing, non-zero DC steps between blocks).
void Photo(TIEBitmap& b, int w, int h, bool grey, uint32_t seed) {
  b.Allocate(w, h, grey ? ie8g : ie24RGB);
  const int channels = grey ? 1 : 3;
  for (int y = 0; y < h; ++y) {
    uint8_t* r = b.GetScanline(y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        seed = seed * 1664525u + 1013904223u;
        r[x * channels + c] = uint8_t((x / 5 + y / 3 + c * 70) % 200 + (seed >> 27));
      }
  }
}

struct TJpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

[[noreturn]] void Fail(j_common_ptr c) { longjmp(reinterpret_cast<TJpegError*>(c->err)->jump, 1); }

// The whole picture through libjpeg in one piece with the writer's settings.
std::vector<uint8_t> OnePieceEncode(const TIEBitmap& b, int quality) {
  jpeg_compress_struct ci{};
  TJpegError err;
  ci.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = Fail;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> out;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&ci);
    std::free(mem);
    return {};
  }
  jpeg_create_compress(&ci);
  jpeg_mem_dest(&ci, &mem, &size);
  const bool grey = b.PixelFormat() == ie8g;
  ci.image_width = JDIMENSION(b.Width());
  ci.image_height = JDIMENSION(b.Height());
  ci.input_components = grey ? 1 : 3;
  ci.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&ci);
  jpeg_set_quality(&ci, quality, TRUE);
  jpeg_start_compress(&ci, TRUE);
  while (ci.next_scanline < ci.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(b.GetScanline(int(ci.next_scanline)));
    jpeg_write_scanlines(&ci, &row, 1);
  }
  jpeg_finish_compress(&ci);
  out.assign(mem, mem + size);
  jpeg_destroy_compress(&ci);
  std::free(mem);
  return out;
}

// Mean channel difference of two pictures of one size and format.
double MeanDiff(const TIEBitmap& a, const TIEBitmap& b) {
  const int n = a.Width() * (a.PixelFormat() == ie8g ? 1 : 3);
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < n; ++i) sum += std::abs(int(a.GetScanline(y)[i]) - int(b.GetScanline(y)[i]));
  return sum / (double(n) * a.Height());
}

bool HasRestartInterval(const std::vector<uint8_t>& j) {
  for (size_t i = 0; i + 1 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == 0xDD) return true;
  return false;
}

struct TPoolThreads {
  int saved = PoolThreads();
  explicit TPoolThreads(int n) { SetPoolThreads(n); }
  ~TPoolThreads() { SetPoolThreads(saved); }
};

TEST(JpegWriter, BandedStreamDecodesToTheOnePieceEncode) {
  struct Case {
    const char* name;
    int w, h;
    bool grey;
    int quality;
    bool banded;
  } cases[] = {
      {"three bands, the last one short", 1024, 1100, false, 80, true},
      {"odd sizes: padded MCUs at the right and bottom", 1001, 1037, false, 92, true},
      {"grey, 8-row MCUs", 2000, 700, true, 75, true},
      {"wide and short: two bands of two MCU rows", 20000, 60, false, 80, true},
      {"small picture: one piece, the bytes of a plain encode", 300, 200, false, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap pic;
    Photo(pic, c.w, c.h, c.grey, uint32_t(c.w * 31 + c.h));
    TIOParams p;
    p.JPEG_Quality = c.quality;
    std::vector<uint8_t> ours;
    ASSERT_TRUE(WriteJPEG(pic, p, ours));
    const std::vector<uint8_t> ref = OnePieceEncode(pic, c.quality);
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(HasRestartInterval(ours), c.banded);
    if (!c.banded) {
      EXPECT_EQ(ours, ref);
    }

    TIEBitmap a, b;
    TIOParams pa, pb;
    ASSERT_TRUE(ReadJPEG(ours.data(), ours.size(), a, pa));
    ASSERT_TRUE(ReadJPEG(ref.data(), ref.size(), b, pb));
    EXPECT_EQ(pa.DamageReason, "");  // libjpeg found every restart marker where it belongs
    ASSERT_EQ(a.Width(), c.w);
    ASSERT_EQ(a.Height(), c.h);
    EXPECT_EQ(MaxDiff(a, b), 0);
    // Lossy, but still the picture (not a band repeated or shifted).
    EXPECT_LT(MeanDiff(a, pic), 12.0);
  }
}

TEST(JpegWriter, BytesAreTheSameOnAnyNumberOfThreads) {
  TIEBitmap pic;
  Photo(pic, 1536, 1200, false, 5);
  std::vector<uint8_t> one, many;
  TIOParams p;
  {
    TPoolThreads t(1);
    ASSERT_TRUE(WriteJPEG(pic, p, one));
  }
  {
    TPoolThreads t(6);
    ASSERT_TRUE(WriteJPEG(pic, p, many));
  }
  EXPECT_TRUE(HasRestartInterval(one));
  EXPECT_EQ(one, many);
}

}  // namespace
}  // namespace zz
