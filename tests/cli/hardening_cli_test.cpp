// zuziriz-cli on hostile and damaged inputs: a damaged picture is written
// with a warning and its own exit code, a document above the pixel budget
// fails at once with the sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "daz/container.h"
#include "daz/stream.h"
#include "imageio/damaged_files.h"
#include "layers/layer_factory.h"

namespace zz {
namespace {

namespace fs = std::filesystem;
using test::Result;

class HardeningCli : public test::TCliFixture {
 protected:
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Path(name);
  }
};

TEST_F(HardeningCli, DamagedPicturesWarnAndExitSixUnlessAccepted) {
  const std::string cut = Put("cut.bmp", test::Rle8Bmp(3, false));
  const std::string whole = Put("whole.bmp", test::Rle8Bmp(6, true));
  const std::string warning =
      "warning: " + cut + ": the picture is damaged (the compressed data holds only 3 of 6 rows)\n";
  const struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"convert", cut, Path("a.png")}, 6, warning},
      {{"render", cut, Path("b.png")}, 6, warning},
      {{"convert", "--accept-damaged", cut, Path("c.png")}, 0, warning},
      {{"render", cut, Path("d.png"), "--accept-damaged"}, 0, warning},
      {{"convert", whole, Path("e.png")}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(fs::exists(c.args.back() == "--accept-damaged" ? c.args[2] : c.args.back()));
  }
  // In a batch the damaged file warns, the whole one is written, and the
  // exit code is the damaged one's; nothing counts as failed.
  const Result r = Run({"convert", whole, cut, "-o", Path("out")});
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(r.err, warning);
  EXPECT_TRUE(fs::exists(Path("out/whole.png")));
  EXPECT_TRUE(fs::exists(Path("out/cut.png")));
}

// A DAZ document whose one-pixel background is shown at W x H, with one
// more layer: tiny on disk, W x H once flattened.
std::vector<uint8_t> StretchedDocument(int W, int H) {
  TIELayerStack stack{DefaultLayerFactory()};
  stack.IEBitmap()->Allocate(1, 1, clWhite, 255);
  stack.Layers(0)->SetWidthD(W);
  stack.Layers(0)->SetHeightD(H);
  stack.LayersAdd(ielkImage, 0, 0, 4, 4);
  TIEStream s;
  LayersSaveToStream(stack, s, -1, false, false, false, false, {}, 13600);
  return s.Data();
}

TEST_F(HardeningCli, DocumentsAboveThePixelBudgetFailWithTheSizes) {
  const std::string big = Put("big.daz", StretchedDocument(65536, 7168));
  Result r = Run({"render", big, Path("big.png")});
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.err, "zuziriz-cli: cannot render '" + big +
                       "': the document's canvas is 65536 \u00D7 7168 (470 megapixels), above the limit "
                       "of 256 megapixels\n");
  EXPECT_FALSE(fs::exists(Path("big.png")));
  // The limit is an option; a small document is refused under a smaller one.
  const std::string small = Put("small.daz", StretchedDocument(40, 30));
  EXPECT_EQ(Run({"render", small, Path("s.png"), "--max-pixels", "1200"}).code, 0);
  r = Run({"render", "--max-pixels", "1199", small, Path("t.png")});
  EXPECT_EQ(r.code, 5);
  EXPECT_NE(r.err.find("40 \u00D7 30 (0.0012 megapixels)"), std::string::npos) << r.err;
  for (const char* bad : {"0", "-5", "many", "2000000000000"})
    EXPECT_EQ(Run({"render", small, Path("u.png"), "--max-pixels", bad}).code, 2) << bad;
}

}  // namespace
}  // namespace zz
