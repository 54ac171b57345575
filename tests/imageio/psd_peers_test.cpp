// PSD files with transparency between this program and the peers that read
// and write them: ImageMagick, PIL (Debian's python3-pil) and Krita must see
// the alpha we write, and we must read theirs exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imageio/codecs/codecs.h"
#include "imageio/atomic_file.h"
#include "imageio/io.h"

namespace zz {
namespace {

namespace fs = std::filesystem;

bool Succeeds(const std::string& cmd) { return std::system(("{ " + cmd + "; } >/dev/null 2>&1").c_str()) == 0; }

std::string FixturePath(const std::string& name) {
  return std::string(ZZ_SOURCE_DIR) + "/tests/imageio/fixtures/" + name;
}

bool ReadPng(const std::string& file, TIEBitmap& out) {
  TZuzirIzIO io;
  io.AttachedBitmap(&out);
  return io.LoadFromFile(file, ioPNG);
}

// Alpha equal everywhere; colours within `tolerance` wherever alpha is at
// least `from` (colours blended with white come back coarser the fainter
// the pixel).
void ExpectAlike(const TIEBitmap& got, const TIEBitmap& want, int tolerance, int from) {
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  ASSERT_NE(got.AlphaChannelOrNull(), nullptr) << "no alpha";
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x) {
      const int a = got.AlphaChannelOrNull()->GetScanline(y)[x];
      ASSERT_EQ(a, want.AlphaChannelOrNull()->GetScanline(y)[x]) << x << "," << y;
      if (a < from || a == 0) continue;
      const TRGB g = got.GetPixelRGB(x, y), w = want.GetPixelRGB(x, y);
      EXPECT_LE(std::abs(g.r - w.r), tolerance) << x << "," << y;
      EXPECT_LE(std::abs(g.g - w.g), tolerance) << x << "," << y;
      EXPECT_LE(std::abs(g.b - w.b), tolerance) << x << "," << y;
    }
}

class PsdPeers : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zz_psd_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // Alpha 0..255 with faint pixels, in distinct colours.
    ASSERT_TRUE(ReadPng(FixturePath("alpha_reference.png"), reference));
    ASSERT_NE(reference.AlphaChannelOrNull(), nullptr);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& n) const { return (dir / n).string(); }

  fs::path dir;
  TIEBitmap reference;
};

TEST_F(PsdPeers, OtherReadersSeeTheAlphaWeWrite) {
  TIOParams p;
  std::vector<uint8_t> psd;
  ASSERT_TRUE(WritePSD(reference, p, psd));
  const std::string file = Path("ours.psd");
  ASSERT_TRUE(IEWriteFileAtomic(file, psd));

  struct Peer {
    const char* name;
    std::string available, command;
    int tolerance, from;  // on colours
  };
  const std::string out = Path("peer.png");
  const Peer peers[] = {
      // The merged image: ImageMagick takes its colours back from white.
      {"ImageMagick", "command -v convert", "convert '" + file + "[0]' PNG32:'" + out + "'", 2, 64},
      // PIL shows the merged image as stored, blended with white: the
      // alpha is what must come through.
      {"PIL", "/usr/bin/python3 -c 'import PIL'",
       "/usr/bin/python3 -c \"import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])\" '" +
           file + "' '" + out + "'",
       255, 256},
      // Krita opens the layer.
      {"Krita", "command -v krita && command -v xvfb-run",
       "xvfb-run -a krita '" + file + "' --export --export-filename '" + out + "'", 0, 1},
  };
  for (const Peer& peer : peers) {
    SCOPED_TRACE(peer.name);
    if (!Succeeds(peer.available)) {
      std::printf("%s is not installed: not checked\n", peer.name);
      continue;
    }
    fs::remove(out);
    ASSERT_TRUE(Succeeds(peer.command)) << peer.command;
    TIEBitmap seen;
    ASSERT_TRUE(ReadPng(out, seen));
    ExpectAlike(seen, reference, peer.tolerance, peer.from);
  }
}

TEST_F(PsdPeers, WeReadTheirsAndOursExactly) {
  TIOParams wp;
  std::vector<uint8_t> ours;
  ASSERT_TRUE(WritePSD(reference, wp, ours));
  // Without a layer that can stand for it, the merged image is read and its
  // colours are taken back from white.
  std::vector<uint8_t> mergedOnly = ours;
  const size_t opacity = 26 + 4 + 4 + 4 + 4 + 2 + 16 + 2 + 4 * 6 + 8;
  ASSERT_EQ(mergedOnly[opacity], 255);
  mergedOnly[opacity] = 128;

  std::vector<uint8_t> magick;
  ASSERT_TRUE(IEReadFileBytes(FixturePath("alpha_magick.psd"), magick));
  const struct {
    const char* name;
    const std::vector<uint8_t>& bytes;
    int tolerance, from;
  } cases[] = {
      {"ours", ours, 0, 1},
      {"ImageMagick's, deflated layer", magick, 0, 1},
      {"merged image only", mergedOnly, 2, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap got;
    TIOParams p;
    ASSERT_TRUE(ReadPSD(c.bytes.data(), c.bytes.size(), got, p));
    ExpectAlike(got, reference, c.tolerance, c.from);
  }
}

}  // namespace
}  // namespace zz
