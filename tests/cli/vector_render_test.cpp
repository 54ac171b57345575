// zuziriz-cli render of a layered document into PDF, SVG and PostScript.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli_runner.h"
#include "daz/container.h"
#include "layers/layer_factory.h"
#include "layers/text_layer.h"

namespace zz {
namespace {

using test::Result;

// Renders one small layered document through the command line program and inspects the page files
// that come out. PutDocument saves that document as a DAZ file and returns its path, which each
// test passes to the render command. The PDF is examined with outside tools, whose text Output
// collects; the other formats are recognised by their first bytes.
class VectorRender : public test::TCliFixture {
 protected:
  // A 200 x 100 document with a text layer and a shape drawn in a blend mode
  // no page format composes.
  std::string PutDocument() {
    TIELayerStack doc(DefaultLayerFactory());
    doc.IEBitmap()->Allocate(200, 100, TColor(0xFFFFFF), 255);
    // Layer 0 is the background, so the text becomes layer 1 and the shape layer 2, the number the
    // PDF test looks for in the message.
    auto* text = static_cast<TIETextLayer*>(doc.Layers(doc.LayersAdd(ielkText, 10, 10, 150, 40)));
    text->SetText("Quarterly figures");
    const int32_t shape = doc.LayersAdd(ielkShape, 120, 40, 60, 50);
    doc.Layers(shape)->SetOperation(ielAdd);
    doc.Layers(shape)->SetName("Glow");
    const std::string daz = Path("report.daz");
    LayersSaveToFile(doc, daz, -2);
    return daz;
  }
  // Collects only standard output, in blocks of up to 4096 bytes. If the command cannot be started
  // the result is empty, and a search in it then fails the test.
  static std::string Output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
};

TEST_F(VectorRender, PdfTakesTheResolutionTitleAndNamesTheLayersDrawnAsPictures) {
  const std::string daz = PutDocument();
  const Result r = Run({"render", daz, Path("report.pdf"), "--dpi", "144"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("layer 2 'Glow' (blend mode)"), std::string::npos) << r.err;
  // The shell returns 0 only if both tools are found. The exit code and the layer message are
  // checked before this, so they count even where the rest is skipped.
  if (std::system("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null") != 0)
    GTEST_SKIP() << "poppler-utils not installed";
  const std::string info = Output("pdfinfo '" + Path("report.pdf") + "'");
  EXPECT_NE(info.find("report"), std::string::npos) << info;
  // A point is 1/72 inch, so 200 * 72 / 144 = 100 and 100 * 72 / 144 = 50.
  EXPECT_NE(info.find("100 x 50 pts"), std::string::npos) << info;  // 200 x 100 pixels at 144 dpi
  EXPECT_NE(Output("pdftotext '" + Path("report.pdf") + "' -").find("Quarterly figures"), std::string::npos);
}

TEST_F(VectorRender, EveryPageFormatIsWrittenAndBadResolutionsAreRefused) {
  const std::string daz = PutDocument();
  struct Case {
    const char* Name;
    const char* Start;
  };
  for (const Case& c : {Case{"r.svg", "<?xml"}, Case{"r.ps", "%!PS-Adobe-3.0\n"}, Case{"r.eps", "%!PS-Adobe-3.0 EPSF"}}) {
    const Result r = Run({"render", daz, Path(c.Name)});
    ASSERT_EQ(r.code, 0) << c.Name << ": " << r.err;
    // A search backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(test::Slurp(Path(c.Name)).rfind(c.Start, 0), 0u) << c.Name;
  }
  for (const char* bad : {"0", "9601", "x", "-3"}) {
    const Result r = Run({"render", daz, Path("bad.pdf"), "--dpi", bad});
    EXPECT_EQ(r.code, 2) << bad;
    // The message has to name the option, so a refusal for some other reason does not pass.
    EXPECT_NE(r.err.find("--dpi"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zz
