// A picture whose header claims more pixels than memory holds is refused as
// such ("not enough memory for a W × H picture", exit 5), not as damage, in
// every reader that allocates the picture from the size it read.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "imageio/damaged_files.h"
#include "imageio/io.h"

namespace zz {
namespace {
// Under AddressSanitizer an address-space limit stops the tool itself.
#if !defined(__SANITIZE_ADDRESS__)

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The side of the claimed square picture: 14000 x 14000 RGB wants 560 MiB,
// more than the tool's 384 MiB of address space; one byte a pixel (the
// readers' index buffers) still fits.
constexpr uint32_t kSide = 14000;
constexpr const char* kAddressSpaceKiB = "393216";

using test::Put16;
using test::Put32;

void Be16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Be32(Bytes& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}

// An 8-bit colour-palette BMP with RLE8 data: one run, the end-of-bitmap
// mark, then padding to the length a picture of that size plausibly needs.
Bytes RleBmp() {
  Bytes pixels = {1, 7, 0, 1};
  pixels.resize(size_t(kSide) * kSide / 256 + 16, 0);
  Bytes dib;
  Put32(dib, 40);
  Put32(dib, kSide);
  Put32(dib, kSide);
  Put16(dib, 1);
  Put16(dib, 8);
  Put32(dib, 1);  // BI_RLE8
  Put32(dib, uint32_t(pixels.size()));
  Put32(dib, 2835);
  Put32(dib, 2835);
  Put32(dib, 256);
  Put32(dib, 0);
  for (int i = 0; i < 256; ++i) {
    dib.insert(dib.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
  }
  Bytes f = {'B', 'M'};
  Put32(f, uint32_t(14 + dib.size() + pixels.size()));
  Put32(f, 0);
  Put32(f, uint32_t(14 + dib.size()));
  f.insert(f.end(), dib.begin(), dib.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// An indexed-colour PSD with PackBits rows: header, palette, empty sections,
// the row-length table and as many bytes as the rows could expand from.
Bytes IndexedPsd() {
  Bytes f = {'8', 'B', 'P', 'S'};
  Be16(f, 1);
  f.insert(f.end(), 6, 0);
  Be16(f, 1);  // channels
  Be32(f, kSide);
  Be32(f, kSide);
  Be16(f, 8);
  Be16(f, 2);  // indexed
  Be32(f, 768);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) f.push_back(uint8_t(i * (c + 3)));
  Be32(f, 0);  // image resources
  Be32(f, 0);  // layers and masks
  Be16(f, 1);  // PackBits
  for (uint32_t y = 0; y < kSide; ++y) Be16(f, 2);
  f.resize(f.size() + size_t(kSide) * kSide / 64 + 16, 0);
  return f;
}

// A lossless WebP whose header claims the size, padded to the length the
// reader takes as plausible for it.
Bytes LosslessWebP() {
  Bytes vp8l = {0x2F};
  const uint32_t bits = (kSide - 1) | ((kSide - 1) << 14);
  Put32(vp8l, bits);
  vp8l.resize(size_t(kSide) * kSide / 1024 + 16, 0);
  Bytes f = {'R', 'I', 'F', 'F'};
  Put32(f, uint32_t(4 + 8 + vp8l.size()));
  f.insert(f.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
  Put32(f, uint32_t(vp8l.size()));
  f.insert(f.end(), vp8l.begin(), vp8l.end());
  return f;
}

Bytes Encode(int W, int H, TIOFileType Type) {
  TIEBitmap pic;
  pic.Allocate(W, H, TColor(0x2060C0), 255);
  TZuzirIzIO io;
  io.AttachedBitmap(&pic);
  Bytes out;
  EXPECT_TRUE(io.SaveToBuffer(out, Type));
  return out;
}

// A real 16 x 16 baseline JPEG whose frame header is made to claim the size,
// with comment segments as long as that many blocks plausibly need.
Bytes ClaimingJpeg() {
  Bytes f = Encode(16, 16, ioJPEG);
  for (size_t i = 2; i + 9 < f.size(); ++i)
    if (f[i] == 0xFF && f[i + 1] == 0xC0) {
      f[i + 5] = uint8_t(kSide >> 8), f[i + 6] = uint8_t(kSide);
      f[i + 7] = uint8_t(kSide >> 8), f[i + 8] = uint8_t(kSide);
      break;
    }
  Bytes comments;
  const size_t need = size_t(kSide / 8) * (kSide / 8) * 3 / 16;
  while (comments.size() < need) {
    comments.insert(comments.end(), {0xFF, 0xFE, 0xFF, 0xFF});
    comments.resize(comments.size() + 0xFFFD, 'x');
  }
  f.insert(f.begin() + 2, comments.begin(), comments.end());
  return f;
}

// A real GIF of one 4096 x 4096 frame whose logical screen is made to claim
// the size (a frame of that area makes such a screen plausible).
Bytes ClaimingGif() {
  Bytes f = Encode(4096, 4096, ioGIF);
  if (f.size() > 10) {
    f[6] = uint8_t(kSide), f[7] = uint8_t(kSide >> 8);
    f[8] = uint8_t(kSide), f[9] = uint8_t(kSide >> 8);
  }
  return f;
}

// A flat TIFF written here (one strip) whose width, height and rows per strip
// are made to claim the size; its strip stays small enough to be plausible.
Bytes ClaimingTiff() {
  Bytes f = Encode(4096, 4096, ioTIFF);
  if (f.size() < 8 || f[0] != 'I') return f;
  const auto get16 = [&](size_t at) { return uint32_t(f[at] | f[at + 1] << 8); };
  const size_t ifd = get16(4) | size_t(get16(6)) << 16;
  const uint32_t entries = ifd + 2 <= f.size() ? get16(ifd) : 0;
  for (uint32_t i = 0; i < entries && ifd + 2 + 12 * (i + 1) <= f.size(); ++i) {
    const size_t e = ifd + 2 + 12 * i;
    const uint32_t tag = get16(e), type = get16(e + 2);
    if (tag != 256 && tag != 257 && tag != 278) continue;  // width, height, rows per strip
    f[e + 8] = uint8_t(kSide), f[e + 9] = uint8_t(kSide >> 8);
    if (type == 4) f[e + 10] = f[e + 11] = 0;
  }
  return f;
}

class MemoryCli : public test::TCliFixture {};

TEST_F(MemoryCli, AClaimedSizeBeyondMemoryIsNotEnoughMemoryInEveryReader) {
  struct Case {
    const char* file;
    std::function<Bytes()> make;
  };
  const Case cases[] = {
      {"rle8.bmp", RleBmp},       {"indexed.psd", IndexedPsd}, {"lossless.webp", LosslessWebP},
      {"baseline.jpg", ClaimingJpeg}, {"screen.gif", ClaimingGif}, {"strip.tif", ClaimingTiff},
  };
  const std::string want =
      "not enough memory for a " + std::to_string(kSide) + " \u00d7 " + std::to_string(kSide) + " picture";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = c.make();
    std::ofstream(Path(c.file), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string cmd = std::string("ulimit -v ") + kAddressSpaceKiB + "; '" + test::CliPath().string() +
                            "' convert '" + Path(c.file) + "' '" + Path("out.png") + "' 2>'" + Path("err") + "'";
    const int status = std::system(("sh -c \"" + cmd + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string err = test::Slurp(Path("err"));
    EXPECT_EQ(WEXITSTATUS(status), 5) << err;
    EXPECT_NE(err.find(want), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(Path("out.png")));
    fs::remove(Path(c.file));
  }
}

#endif
}  // namespace
}  // namespace zz
