// Layered documents written as PDF, SVG and PostScript stay vector; checked
// with the poppler and librsvg command-line tools (skipped without them).
#include "imageio/vector_document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "daz/container.h"
#include "imageio/io.h"
#include "imageio/codecs/io_params.h"
#include "imageio/merged_save.h"
#include "openraster/xml_reader.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"

namespace zz {
namespace {

namespace fs = std::filesystem;

// std::system runs the line through the shell, where command -v exits with 0 if the tool is on the
// path; its output is discarded so the test log stays readable.
bool HasTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command (arguments are test-made paths).
std::string Output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  // No error is reported: a command that cannot be started looks like one that printed nothing.
  // Standard error is not captured.
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool Read(const std::string& path, TIEBitmap& into) {
  TZuzirIzIO io;
  io.AttachedBitmap(&into);
  return io.LoadFromFile(path, true);
}

// The picture as seen on white paper, each pixel the mean of its 3 x 3
// neighbourhood: renderers differ in anti-aliasing and in snapping thin
// strokes to the pixel grid, not in colours, fills and positions.
std::vector<TRGB> Softened(TIEBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  const TIEBitmap* alpha = bmp.HasAlphaChannel() ? bmp.AlphaChannel() : nullptr;
  std::vector<int> paper(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TRGB p = bmp.GetPixelRGB(x, y);
      const int a = alpha ? alpha->GetScanline(y)[x] : 255;
      int* d = &paper[(size_t(y) * w + x) * 3];
      // Composes over white in integers: a black pixel with alpha 128 becomes (0 * 128 + 255 *
      // 127) / 255 = 127. From here on the channel order is red, green, blue.
      d[0] = (p.r * a + 255 * (255 - a)) / 255;
      d[1] = (p.g * a + 255 * (255 - a)) / 255;
      d[2] = (p.b * a + 255 * (255 - a)) / 255;
    }
  std::vector<TRGB> out(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          // Clamping repeats the border pixels, so nine samples are summed at the edges too and
          // the division by 9 holds there; at x = 0 column 0 counts twice.
          const int qx = std::clamp(x + dx, 0, w - 1), qy = std::clamp(y + dy, 0, h - 1);
          for (int c = 0; c < 3; ++c) sum[c] += paper[(size_t(qy) * w + qx) * 3 + c];
        }
      // TRGB is filled blue first, so the sums go in from last to first.
      out[size_t(y) * w + x] = TRGB{uint8_t(sum[2] / 9), uint8_t(sum[1] / 9), uint8_t(sum[0] / 9)};
    }
  return out;
}

// Share of pixels whose softened colours differ by more than 48 in a channel.
double DifferingShare(TIEBitmap& a, TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 1.0;
  const std::vector<TRGB> p = Softened(a), q = Softened(b);
  int64_t bad = 0;
  // The comparison yields 0 or 1, so a pixel counts once however many channels differ. At 240 x
  // 160 there are 38400 pixels, and a limit of 0.02 lets 768 of them differ.
  for (size_t i = 0; i < p.size(); ++i)
    bad += std::max({std::abs(p[i].r - q[i].r), std::abs(p[i].g - q[i].g), std::abs(p[i].b - q[i].b)}) > 48;
  return double(bad) / double(p.size());
}

// Holds a stack with an opaque 240 x 160 background as layer 0; tests add layers, export the stack
// and compare the outcome with the merged picture or with what a command-line tool reports.
class VectorDocument : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zz_vector_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
    stack.IEBitmap()->Allocate(240, 160, TColor(0xF0E0D0), 255);
    stack.Layers(0)->SetName("Paper");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& n) const { return dir + "/" + n; }

  // One layer of each drawn kind: a gradient ellipse, a framed text, an
  // arrow with a label and a closed curved polyline.
  void AddEveryKind() {
    // The layers land at indexes 1 shape, 2 text, 3 line and 4 polyline, and tests address them by
    // these numbers, so a new kind belongs at the end. The casts rely on LayersAdd making the kind
    // it was asked for.
    auto* shape = static_cast<TIEShapeLayer*>(stack.Layers(stack.LayersAdd(ielkShape, 10, 10, 90, 60)));
    shape->SetShape(iesEllipse);
    shape->SetFillColor(TColor(0x2040E0));
    shape->SetFillColor2(TColor(0xE0C020));
    shape->SetFillGradient(gpgHorizontal);
    shape->SetBorderWidth(3);
    shape->SetName("Blob");
    auto* text = static_cast<TIETextLayer*>(stack.Layers(stack.LayersAdd(ielkText, 110, 10, 120, 40)));
    text->SetText("Hello vector");
    text->SetFillColor(TColor(0xFFFFFF));
    text->SetBorderColor(TColor(0x008000));
    text->SetBorderWidth(2);
    text->SetName("Greeting");
    auto* line = static_cast<TIELineLayer*>(stack.Layers(stack.LayersAdd(ielkLine)));
    line->SetLinePointsD(TDPoint{20, 140}, TDPoint{140, 90});
    line->SetLineColor(TColor(0x800000));
    line->SetLineWidth(3);
    line->SetEndShape(ieesArrow);
    line->SetLabelText("Label text");
    // Ampersand and angle brackets have to be escaped in SVG; the SVG test expects the name back
    // unchanged after parsing.
    line->SetName("Arrow & <label>");
    auto* poly = static_cast<TIEPolylineLayer*>(stack.Layers(stack.LayersAdd(ielkPolyline)));
    poly->SetPointsD({TDPoint{160, 80}, TDPoint{230, 100}, TDPoint{200, 150}, TDPoint{165, 140}}, iepbBitmap);
    poly->SetPolylineClosed(true);
    poly->SetFillColor(TColor(0x40A040));
    poly->SetAutoCurving(1);
    poly->SetName("Curve");
    // Settled as editing leaves them, so the merged picture has the final boxes.
    for (int i = 0; i < stack.LayersCount(); ++i) stack.Layers(i)->Update(false);
  }

  // Exports the fixture's stack into a file and returns its path for the tools. A caller
  // interested in the outcome passes a report; otherwise a local one takes the result. Failure is
  // recorded with EXPECT because ASSERT cannot return from a function with a value, so the path
  // comes back even then.
  std::string Export(TIEVectorFormat f, const std::string& name, TIEVectorExportReport* report = nullptr,
                     TIEVectorExportOptions o = {}) {
    std::vector<uint8_t> out;
    TIEVectorExportReport local;
    TIEVectorExportReport& r = report ? *report : local;
    EXPECT_TRUE(ExportVectorDocument(stack, f, o, out, r)) << r.Error;
    const std::string path = Path(name);
    // The temporary stream closes at the end of the statement, so the tool started next sees the
    // complete file; binary mode keeps the bytes as they are.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
    return path;
  }

  void Merged(TIEBitmap& b) { ASSERT_TRUE(stack.LayersSaveMergedTo(b)); }

  std::string dir;
  TIELayerStack stack{DefaultLayerFactory()};
};

TEST_F(VectorDocument, PdfKeepsTextAsTextAndDrawsNoPictureForVectorLayers) {
  if (!HasTool("pdftotext") || !HasTool("pdffonts") || !HasTool("pdfimages") || !HasTool("pdftoppm"))
    GTEST_SKIP() << "poppler-utils not installed";
  AddEveryKind();
  const std::string pdf = Export(ievfPDF, "doc.pdf");
  const std::string text = Output("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("Hello vector"), std::string::npos) << text;
  EXPECT_NE(text.find("Label text"), std::string::npos) << text;
  EXPECT_NE(Output("pdffonts '" + pdf + "'").find("Liberation"), std::string::npos);
  // The listing is two header lines and then one line per embedded picture.
  std::istringstream images(Output("pdfimages -list '" + pdf + "'"));
  int lines = 0;
  for (std::string l; std::getline(images, l);) lines += !l.empty();
  EXPECT_EQ(lines, 2) << "a document without image layers embeds no picture";

  // At 96 dpi, the resolution for which a default export makes one document pixel 0.75 points, a
  // page pixel equals a document pixel. -singlefile leaves the page number out of the name, hence
  // page.png.
  ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + Path("page") + "'").c_str()), 0);
  TIEBitmap page, merged;
  ASSERT_TRUE(Read(Path("page.png"), page));
  Merged(merged);
  EXPECT_EQ(page.Width(), stack.LayersRect().Width());
  EXPECT_EQ(page.Height(), stack.LayersRect().Height());
  EXPECT_LT(DifferingShare(page, merged), 0.02);
  // The comparison sees a missing layer.
  stack.Layers(4)->SetVisible(false);
  // With the polyline hidden the merged picture no longer matches the page rendered before, so the
  // share has to rise above the same limit; a comparison that could not fail would be caught here.
  TIEBitmap without;
  Merged(without);
  EXPECT_GT(DifferingShare(page, without), 0.02);
}

TEST_F(VectorDocument, SvgHasOneNamedGroupPerLayerInOrderAndMatchesTheMergedPicture) {
  AddEveryKind();
  const std::string svg = Export(ievfSVG, "doc.svg");
  std::ifstream in(svg);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TIEXmlElement root;
  std::string error;
  ASSERT_TRUE(IEParseXml(xml, root, error)) << error;
  std::vector<std::string> names;
  // Other top-level elements are skipped, so the names hold the layer groups in file order, which
  // has to be the stack order from the background up.
  for (const TIEXmlElement& g : root.Children) {
    if (g.Name != "g") continue;
    const std::string* label = g.Attribute("inkscape:label");
    ASSERT_NE(label, nullptr);
    names.push_back(*label);
    ASSERT_FALSE(g.Children.empty());
    EXPECT_EQ(g.Children[0].Name, "title");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Paper", "Blob", "Greeting", "Arrow & <label>", "Curve"}));

  // The skip stands after the structure checks, which need no tool and so run everywhere.
  if (!HasTool("rsvg-convert")) GTEST_SKIP() << "librsvg2-bin not installed";
  ASSERT_EQ(std::system(("rsvg-convert -o '" + Path("svg.png") + "' '" + svg + "'").c_str()), 0);
  TIEBitmap page, merged;
  ASSERT_TRUE(Read(Path("svg.png"), page));
  Merged(merged);
  EXPECT_LT(DifferingShare(page, merged), 0.02);
}

TEST_F(VectorDocument, FiftyShapesAndTextsMakeASmallPdf) {
  for (int i = 0; i < 25; ++i) {
    // A 5 x 5 grid with cells of 45 x 30: i = 7 gives x = 2 * 45 = 90 and y = 1 * 30 = 30, with
    // the text 5 lower over the shape.
    auto* s = static_cast<TIEShapeLayer*>(stack.Layers(stack.LayersAdd(ielkShape, (i % 5) * 45, (i / 5) * 30, 40, 25)));
    s->SetShape(static_cast<TIEShape>(i * 4));
    auto* t = static_cast<TIETextLayer*>(stack.Layers(stack.LayersAdd(ielkText, (i % 5) * 45, (i / 5) * 30 + 5, 44, 20)));
    t->SetText("Item " + std::to_string(i));
  }
  std::vector<uint8_t> out;
  TIEVectorExportReport r;
  ASSERT_TRUE(ExportVectorDocument(stack, ievfPDF, {}, out, r)) << r.Error;
  EXPECT_LT(out.size(), 100u * 1024u);
  EXPECT_TRUE(r.Rasterised.empty());
}

TEST_F(VectorDocument, BlendModesTheFormatLacksAreDrawnAsPicturesAndReported) {
  AddEveryKind();
  stack.Layers(1)->SetOperation(ielMul);  // PDF and SVG compose it, PostScript cannot
  stack.Layers(2)->SetOperation(ielAdd);  // nothing but the screen composes it
  struct Case {
    TIEVectorFormat Format;
    std::vector<int32_t> Rasterised;
  };
  // PDF and SVG have to rasterise layer 2 alone, PostScript both. The indexes are compared as a
  // list, so their order in the report counts as well.
  for (const Case& c : {Case{ievfPDF, {2}}, Case{ievfSVG, {2}}, Case{ievfPS, {1, 2}}}) {
    std::vector<uint8_t> out;
    TIEVectorExportReport r;
    ASSERT_TRUE(ExportVectorDocument(stack, c.Format, {}, out, r)) << r.Error;
    std::vector<int32_t> got;
    for (const TIEVectorRasterisedLayer& l : r.Rasterised) {
      got.push_back(l.Index);
      EXPECT_EQ(l.Reason, "blend mode");
    }
    EXPECT_EQ(got, c.Rasterised) << "format " << int(c.Format);
  }
  if (!HasTool("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
  const std::string pdf = Export(ievfPDF, "blend.pdf");
  ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + Path("blend") + "'").c_str()), 0);
  TIEBitmap page, merged;
  ASSERT_TRUE(Read(Path("blend.png"), page));
  Merged(merged);
  EXPECT_LT(DifferingShare(page, merged), 0.02);
}

TEST_F(VectorDocument, ImageLayersAreEmbeddedAtTheirResolutionAndShadowsAsPictures) {
  if (!HasTool("pdfimages")) GTEST_SKIP() << "poppler-utils not installed";
  // A 30 x 20 picture shown at 90 x 60 keeps its 30 x 20 pixels.
  const int img = stack.LayersAdd(ielkImage, 20, 20, 30, 20);
  TIEBitmap* b = stack.Layers(img)->GetBitmap();
  b->Allocate(30, 20, TColor(0x0000FF), 255);
  // Byte 3 * y is the first channel of pixel y in row y, so a diagonal gets values from 0 up to
  // 190. The last write, byte 57 at y = 19, lies inside the 90 bytes of a 30-pixel row.
  for (int y = 0; y < 20; ++y) b->GetScanline(y)[3 * y] = uint8_t(10 * y);  // not one colour
  // Changes the shown size alone; the bitmap keeps 30 x 20, the size pdfimages has to list.
  stack.Layers(img)->SetWidth(90);
  stack.Layers(img)->SetHeight(60);
  const std::string pdf = Export(ievfPDF, "image.pdf");
  const std::string list = Output("pdfimages -list '" + pdf + "'");
  EXPECT_NE(list.find("   30    20 "), std::string::npos) << list;
  EXPECT_EQ(list.find("jpeg"), std::string::npos) << "lossless unless it came as JPEG";

  // A picture that came as JPEG is embedded as JPEG while it is opaque.
  auto params = std::make_unique<TIOParams>();
  params->FileType = ioJPEG;
  b->SetParams(std::move(params));
  EXPECT_NE(Output("pdfimages -list '" + Export(ievfPDF, "jpeg.pdf") + "'").find("jpeg"), std::string::npos);
  // One pixel, x 4 and y 3, with alpha 100 is enough: JPEG has no alpha channel, so the picture
  // can no longer be embedded that way.
  b->AlphaChannel()->GetScanline(3)[4] = 100;
  EXPECT_EQ(Output("pdfimages -list '" + Export(ievfPDF, "alpha.pdf") + "'").find("jpeg"), std::string::npos);
  b->RemoveAlphaChannel();

  auto* shape = stack.Layers(stack.LayersAdd(ielkShape, 120, 20, 60, 60));
  shape->SoftShadow().Enabled = true;
  shape->SoftShadow().OffsetX = 4;
  shape->SoftShadow().OffsetY = 4;
  const std::string shadowed = Export(ievfPDF, "shadow.pdf");
  std::istringstream images(Output("pdfimages -list '" + shadowed + "'"));
  int lines = 0;
  for (std::string l; std::getline(images, l);) lines += !l.empty();
  // Two header lines plus at least two pictures; a lower bound, because pdfimages lists a soft
  // mask on a line of its own.
  EXPECT_GE(lines, 2 + 2) << "the image layer and the shadow";
}

TEST_F(VectorDocument, LayersStoredAsJpegInADocumentStayJpegInThePdf) {
  if (!HasTool("pdfimages")) GTEST_SKIP() << "poppler-utils not installed";
  const int img = stack.LayersAdd(ielkImage, 20, 20, 64, 48);
  TIEBitmap* b = stack.Layers(img)->GetBitmap();
  b->Allocate(64, 48, TColor(0x3070B0), 255);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) b->SetPixelRGB(x, y, TRGB{uint8_t(4 * x), uint8_t(5 * y), 90});
  const std::string daz = Path("photo.daz");
  LayersSaveToFile(stack, daz, ioJPEG);
  // A second stack, so that the JPEG origin can reach the PDF through the saved document alone.
  // Export works on the fixture's stack, which is why the PDF is written by hand below.
  TIELayerStack loaded{DefaultLayerFactory()};
  ASSERT_TRUE(LayersLoadFromFile(loaded, daz, false));
  std::vector<uint8_t> out;
  TIEVectorExportReport r;
  ASSERT_TRUE(ExportVectorDocument(loaded, ievfPDF, {}, out, r)) << r.Error;
  std::ofstream(Path("photo.pdf"), std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
  const std::string list = Output("pdfimages -list '" + Path("photo.pdf") + "'");
  EXPECT_NE(list.find("   64    48  rgb     3   8  jpeg"), std::string::npos) << list;
}

TEST_F(VectorDocument, PageSizeFollowsTheResolutionAndTheTitleIsKept) {
  if (!HasTool("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  AddEveryKind();
  TIEVectorExportOptions o;
  o.Dpi = 192;
  o.Title = "Quarterly plan";
  const TRect doc = stack.LayersRect();
  auto pageSize = [&](const std::string& info) {
    const size_t at = info.find("Page size:");
    double w = 0, h = 0;
    if (at != std::string::npos) std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
    return std::pair{w, h};
  };
  const std::string info = Output("pdfinfo '" + Export(ievfPDF, "dpi.pdf", nullptr, o) + "'");
  EXPECT_NE(info.find("Quarterly plan"), std::string::npos) << info;
  // A point is 1/72 inch: 240 pixels at 192 dpi are 240 * 72 / 192 = 90 points, and 180 at the
  // default 96. Multiples of 3/8 and 3/4 are exact in a double, so the pairs can be compared with
  // ==.
  EXPECT_EQ(pageSize(info), (std::pair{doc.Width() * 72.0 / 192, doc.Height() * 72.0 / 192}));
  const std::string plain = Output("pdfinfo '" + Export(ievfPDF, "96.pdf") + "'");
  EXPECT_EQ(pageSize(plain), (std::pair{doc.Width() * 0.75, doc.Height() * 0.75}));
}

TEST_F(VectorDocument, BadResolutionIsRefusedWithAReason) {
  AddEveryKind();
  // NaN is the special case: it compares false with everything, so a plain range test such as dpi
  // <= 0 || dpi > limit lets it through.
  for (double dpi : {0.0, -5.0, 1e6, std::nan("")}) {
    TIEVectorExportOptions o;
    o.Dpi = dpi;
    // Filled beforehand, so an empty vector afterwards proves that the refusal cleared it.
    std::vector<uint8_t> out{1, 2};
    TIEVectorExportReport r;
    EXPECT_FALSE(ExportVectorDocument(stack, ievfPDF, o, out, r));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(r.Error.empty());
  }
}

TEST_F(VectorDocument, ExportLeavesTheDocumentAsItWas) {
  AddEveryKind();
  // Rotation and a blend mode that has to be rasterised give an exporter reason to alter layers
  // for a while; boxes, count and angle must be back afterwards.
  stack.Layers(3)->SetRotate(30);
  stack.Layers(2)->SetOperation(ielAdd);
  const double rotation = stack.Layers(3)->Rotate();
  std::vector<TRect> before;
  for (int i = 0; i < stack.LayersCount(); ++i) before.push_back(stack.Layers(i)->LayerRect());
  const int count = stack.LayersCount();
  for (TIEVectorFormat f : {ievfPDF, ievfSVG, ievfPS, ievfEPS}) Export(f, "same");
  ASSERT_EQ(stack.LayersCount(), count);
  for (int i = 0; i < count; ++i) EXPECT_EQ(stack.Layers(i)->LayerRect(), before[size_t(i)]) << i;
  EXPECT_EQ(stack.Layers(3)->Rotate(), rotation);
}

TEST_F(VectorDocument, SavingByNameRoutesLayeredDocumentsOnlyAndMakesEps) {
  // A flat picture stays one picture on a page.
  ASSERT_TRUE(LayersSaveMergedTo(stack, Path("flat.pdf")));
  AddEveryKind();
  ASSERT_TRUE(LayersSaveMergedTo(stack, Path("layered.pdf")));
  ASSERT_TRUE(LayersSaveMergedTo(stack, Path("layered.eps")));
  std::ifstream eps(Path("layered.eps"));
  std::string first;
  std::getline(eps, first);
  EXPECT_NE(first.find("EPSF"), std::string::npos) << first;
  if (!HasTool("pdfimages") || !HasTool("pdfinfo")) GTEST_SKIP() << "poppler-utils not installed";
  // pdfinfo prints metadata and not the path it was given, so the name has to come from inside the
  // PDF.
  EXPECT_NE(Output("pdfinfo '" + Path("layered.pdf") + "'").find("layered"), std::string::npos);
  auto imageCount = [&](const std::string& f) {
    std::istringstream s(Output("pdfimages -list '" + f + "'"));
    int n = 0;
    for (std::string l; std::getline(s, l);) n += !l.empty();
    // Takes off the two header lines; if pdfimages prints nothing the result is -2, which matches
    // neither expectation.
    return n - 2;
  };
  EXPECT_EQ(imageCount(Path("flat.pdf")), 1);
  EXPECT_EQ(imageCount(Path("layered.pdf")), 0);
}

}  // namespace
}  // namespace zz
