/*
 * Tests a text layer from the outside: properties are set, the layer is rendered into a bitmap,
 * and the dark pixels or the resulting layer size are compared with what a separate canvas
 * measures for the same text. The fixture puts a known default text into the global settings
 * before it creates the layer, and restores the settings after each test. Sizes follow one pattern
 * throughout: measured text plus 5 in width and 1 in height, with more for a frame. The last tests
 * load files from a temporary directory of their own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "document/raster_image.h"
#include "layers/canvas.h"
#include "layers/layer_factory.h"
#include "layers/text_layer.h"

namespace zz {
namespace {

constexpr const char* kDefaultText = "Double-click to edit text";

bool IsDark(const uint8_t* p) { return p[0] < 128 && p[1] < 128 && p[2] < 128; }

// Bounding box (right and bottom inclusive) of the dark pixels; Left > Right when none.
TRect DarkBox(const TIEBitmap& bmp) {
  // Starts inverted, so a picture without dark pixels is recognised by Left > Right.
  TRect box{1 << 30, 1 << 30, -1, -1};
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* row = bmp.GetScanline(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      if (!IsDark(row + 3 * x)) continue;
      box.Left = std::min(box.Left, x);
      box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x);
      box.Bottom = std::max(box.Bottom, y);
    }
  }
  return box;
}

// Number of pixels that are neither white nor black (smoothed edges).
int GreyLevels(const TIEBitmap& bmp) {
  // Reads only the first byte of each pixel, which is enough for black text on white, where
  // smoothing gives greys.
  int n = 0;
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* row = bmp.GetScanline(y);
    for (int x = 0; x < bmp.Width(); ++x)
      if (row[3 * x] > 20 && row[3 * x] < 235) ++n;
  }
  return n;
}

// The size the canvas measures for Text in the default 14-point Arial.
TIETextSize Measure(const std::string& text, int wrap = 0) {
  // The 1 x 1 bitmap only serves to get a canvas; nothing is drawn on it. The height of -19 must
  // match the layer's default font, or the size comparisons below lose their basis.
  TIEBitmap b;
  b.Allocate(1, 1, ie24RGB, static_cast<double>(clWhite));
  TIECanvas c(b);
  c.Font().Height = -19;
  return c.MeasureText(text, wrap);
}

struct TextLayerFixture : ::testing::Test {
  std::string savedText;
  TIELayerFastDrawingEffects savedEffects = 0;
  std::unique_ptr<TIETextLayer> layer;
  std::filesystem::path dir;

  void SetUp() override {
    // The settings are global to the process, so the old values are saved before the first change;
    // otherwise a test would alter those that run after it.
    savedText = IEGlobalSettings().DefaultLayerText;
    savedEffects = IEGlobalSettings().LayerFastDrawingEffects;
    IEGlobalSettings().DefaultLayerText = kDefaultText;
    // Created after the default text is set, because a new layer takes its text from there. The
    // null argument means that it has no owner.
    layer = std::make_unique<TIETextLayer>(nullptr);
    // Process id and test name keep runs in parallel from sharing a directory.
    dir = std::filesystem::temp_directory_path() /
          ("zz_text_layer_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    IEGlobalSettings().DefaultLayerText = savedText;
    IEGlobalSettings().LayerFastDrawingEffects = savedEffects;
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::filesystem::remove_all(dir, ec);
  }
  // Zero for width and height renders at the layer's own size; other values zoom it. The bitmap is
  // created by RenderContent, since out starts empty.
  std::unique_ptr<TIEBitmap> Render(int w = 0, int h = 0, bool fast = false, bool alpha = false) {
    std::unique_ptr<TIEBitmap> out;
    layer->RenderContent(out, w, h, fast, alpha, false, 0);
    return out;
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before its path is returned. Binary mode keeps line ends and null bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(TextLayerFixture, NewLayerDrawsWrappedBlackTextAtTheTopLeft) {
  EXPECT_EQ(layer->Text(), kDefaultText);
  EXPECT_EQ(layer->Width(), 100);
  EXPECT_EQ(layer->Height(), 100);
  EXPECT_TRUE(layer->WordWrap());
  EXPECT_EQ(layer->BorderShape(), iesRectangle);
  EXPECT_EQ(layer->MaxWidth(), -1);
  const auto bmp = Render();
  ASSERT_EQ(bmp->Width(), 100);
  ASSERT_EQ(bmp->Height(), 100);
  EXPECT_FALSE(bmp->HasAlphaChannel());
  const TRect ink = DarkBox(*bmp);
  ASSERT_LE(ink.Left, ink.Right);
  // The upper bounds leave room for side padding and the empty space around the glyphs, so they do
  // not depend on exact glyph shapes.
  EXPECT_LT(ink.Left, 6);
  EXPECT_LT(ink.Top, 8);
  EXPECT_LT(ink.Right, 100);
  // The default text does not fit one 100-pixel line: it wraps.
  EXPECT_GT(ink.Bottom - ink.Top, Measure(kDefaultText).Height + 5);
  // No frame and no fill: the corner far from the text stays white.
  EXPECT_EQ(bmp->GetPixelRGB(99, 99), (TRGB{255, 255, 255}));
  EXPECT_EQ(layer->TextDrawFontHeight(), -19);
  EXPECT_EQ(layer->TextDrawPos(), (TPoint{0, 0}));
}

TEST_F(TextLayerFixture, AlphaRenderingIsTransparentAroundTheText) {
  const auto bmp = Render(0, 0, false, true);
  ASSERT_TRUE(bmp->HasAlphaChannel());
  // Pixel (99, 99) lies far from the text and must be fully transparent, while the stems in the
  // top rows must be fully opaque.
  EXPECT_EQ(bmp->AlphaChannelOrNull()->GetScanline(99)[99], 0);
  int opaque = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) opaque += bmp->AlphaChannelOrNull()->GetScanline(y)[x] == 255;
  EXPECT_GT(opaque, 20);
}

TEST_F(TextLayerFixture, AutoSizeFitsTheBoxToTheText) {
  layer->SetWordWrap(false);
  layer->SetAutoSize(true);
  const TIETextSize m = Measure(kDefaultText);
  EXPECT_EQ(layer->Width(), m.Width + 5);
  EXPECT_EQ(layer->Height(), m.Height + 1);
  // Fitting the box does not count as drawing: the height stays 0 until the layer is rendered.
  EXPECT_EQ(layer->TextDrawFontHeight(), 0);

  layer->SetText("Hi");
  EXPECT_EQ(layer->Width(), std::max(Measure("Hi").Width + 5, 10));

  TIEFont big = *layer->Font();
  big.Size = 28;
  layer->SetFont(big);
  // Twice the point size should double the line height; 1.8 leaves room for rounding to whole
  // pixels.
  EXPECT_GT(layer->Height(), 1.8 * m.Height);

  // A change made through Font() in place is noticed by Update.
  layer->Font()->Size = 14;
  layer->Update();
  EXPECT_EQ(layer->Height(), m.Height + 1);

  layer->SetText(kDefaultText);
  const int w = layer->Width(), h = layer->Height();
  layer->SetRotate(90);
  // At 90 degrees the fitted box swaps its sides, so the former height becomes the width.
  EXPECT_EQ(layer->Width(), h + 0);
  EXPECT_EQ(layer->Height(), w);
  EXPECT_GT(layer->Height(), layer->Width());
}

TEST_F(TextLayerFixture, AutoSizeGrowsTheBoxForLongerText) {
  layer->SetWordWrap(false);
  layer->SetAutoSize(true);
  const int before = layer->Width();
  layer->SetText(std::string(kDefaultText) + " and more words");
  EXPECT_GT(layer->Width(), before);
  const auto bmp = Render();
  const TRect ink = DarkBox(*bmp);
  EXPECT_LT(ink.Right, layer->Width());
  EXPECT_LT(ink.Bottom, layer->Height());
  // The lower bound matters as much as the upper one: a box that grew too far would also contain
  // the ink.
  EXPECT_GT(ink.Right, layer->Width() - 8);  // the box hugs the text
}

TEST_F(TextLayerFixture, AFrameAndItsBorderWidthEnterTheFit) {
  layer->SetWordWrap(false);
  layer->SetAutoSize(true);
  const int bare = layer->Width();
  layer->SetBorderColor(clBlack);
  layer->SetBorderWidth(1);  // the fit follows the border width
  // The bare width already holds the 5. The frame adds three times its inset, which is border
  // width plus 3: 3 * 4 = 12 for width 1 and 3 * 6 = 18 for width 3.
  EXPECT_EQ(layer->Width(), bare + 3 * 4);
  layer->SetBorderWidth(3);
  EXPECT_EQ(layer->Width(), bare + 3 * 6);
  layer->SetBorderShape(iesEllipse);
  // A frame that is not a rectangle gets extra room of one "W", since its outline cuts into the
  // corners.
  EXPECT_EQ(layer->Width(), bare + 3 * 6 + Measure("W").Width);
}

TEST_F(TextLayerFixture, SizeToTextEnlargeOnlyAndLengthenOnly) {
  layer->SetText("Hi");
  // The first argument only allows growth, so the short text leaves 100 x 100 alone. The next
  // call, without it, shrinks the box.
  layer->SizeToText(true, false);  // 100 x 100 is already larger
  EXPECT_EQ(layer->Width(), 100);
  EXPECT_EQ(layer->Height(), 100);
  layer->SizeToText(false, false);
  EXPECT_LT(layer->Width(), 40);

  layer->SetText("one two three four five six seven eight");
  layer->SetWidth(80);
  layer->SizeToText(false, true);  // re-wrap at the current width, only the height follows
  // The wrap width of 80 holds for the text, and the padding of 5 is added to it.
  EXPECT_LE(layer->Width(), 80 + 5);
  EXPECT_GE(layer->Height(), 3 * Measure("one").Height);
}

TEST_F(TextLayerFixture, MaxWidthLimitsTheAutomaticWidth) {
  // The limit depends on the owner's view, so this layer needs a stack. The stack is declared
  // first and therefore outlives the layer.
  TIELayerStack stack(DefaultLayerFactory());
  TIETextLayer owned(&stack);
  owned.SetPosX(100);
  EXPECT_EQ(owned.MaxTextWidth(), 0);  // -1: no limit
  owned.SetMaxWidth(300);
  EXPECT_EQ(owned.MaxTextWidth(), 300);
  owned.SetMaxWidth(5000);  // the view's client width less 20 pixels
  // 5000 exceeds the view, so what remains is the client width less 20 and less the layer's
  // position of 100.
  EXPECT_EQ(owned.MaxTextWidth(), kDefaultClientWidth - 20 - 100);
  owned.SetMaxWidth(0);
  EXPECT_EQ(owned.MaxTextWidth(), owned.Width());
  owned.SetMaxWidth(-50);  // below the width: the width itself
  EXPECT_EQ(owned.MaxTextWidth(), owned.Width());
  owned.SetMaxWidth(-400);
  // A negative limit other than -1 counts by its amount, but not below the layer's width: -400
  // gives 400, while -50 gives the width of 100.
  EXPECT_EQ(owned.MaxTextWidth(), 400);
  owned.SetMaxWidth(10);
  // Positive limits have a lower bound of 20.
  EXPECT_EQ(owned.MaxTextWidth(), 20);
  owned.SetWordWrap(false);
  // Without word wrap there is nothing to limit, and 0 means no limit.
  EXPECT_EQ(owned.MaxTextWidth(), 0);
  layer->SetMaxWidth(300);
  EXPECT_EQ(layer->MaxTextWidth(), 0);  // no owning view

  owned.SetWordWrap(true);
  owned.SetMaxWidth(150);
  owned.SetText("a rather long line of words that needs wrapping to fit");
  owned.SetAutoSize(true);
  EXPECT_LE(owned.Width(), 150 + 5);
  EXPECT_GT(owned.Height(), 2 * Measure("a").Height);
}

TEST_F(TextLayerFixture, SettersIgnoreSameValuesAndBadMargins) {
  // One flag covers the six calls below: if any of them took effect, Modified would be set.
  // Margins are fractions, so 1.5 and -0.1 are refused and the old 0 stays.
  layer->SetModified(false);
  layer->SetText(kDefaultText);
  layer->SetBorderShape(iesRectangle);
  layer->SetHorzMargin(1.5);
  layer->SetVertMargin(-0.1);
  layer->SetTextOffsetX(0);
  layer->SetMaxWidth(-1);
  EXPECT_FALSE(layer->Modified());
  EXPECT_EQ(layer->HorzMargin(), 0);
  EXPECT_EQ(layer->VertMargin(), 0);
  layer->SetHorzMargin(0.1);
  EXPECT_EQ(layer->HorzMargin(), 0.1);
  EXPECT_TRUE(layer->Modified());
  layer->SetModified(false);
  layer->SetText("other");
  EXPECT_TRUE(layer->Modified());
}

TEST_F(TextLayerFixture, TextClearsRichTextAndFormattingNeedsBoth) {
  layer->SetRichText("{\\rtf1 x}");
  // Rich text alone is not enough; formatting also has to be enabled. A ruler label overrides
  // both, because it shows a measurement instead of the text.
  EXPECT_FALSE(layer->IsFormatted());
  layer->SetEnableFormatting(true);
  EXPECT_TRUE(layer->IsFormatted());
  layer->SetRulerMode(iermLabel);
  EXPECT_FALSE(layer->IsFormatted());
  EXPECT_FALSE(layer->SupportsFeature(ielfTextEditing));
  layer->SetRulerMode(iermNone);
  layer->SetText("plain");
  // Setting plain text discards the rich text, so the two cannot contradict each other.
  EXPECT_EQ(layer->RichText(), "");
  EXPECT_FALSE(layer->IsFormatted());
}

TEST_F(TextLayerFixture, RulerLabelDrawsTheMeasuredSize) {
  layer->SetRulerMode(iermLabel);
  EXPECT_EQ(layer->RulerLabelText(), "100 x 100 px");
  layer->SetRulerUnits(ieuInches);
  layer->SetWidth(192);
  // At 96 pixels per inch 192 gives 2 and 100 gives 1.0417, shown as 1.04. Zeros at the end are
  // left out.
  EXPECT_EQ(layer->RulerLabelText(), "2 x 1.04 in");
  layer->SetWordWrap(false);
  const TRect ink = DarkBox(*Render());
  // The ink width tells which text was drawn: it fits the label, although Text still returns the
  // default text.
  EXPECT_NEAR(ink.Right - ink.Left + 1, Measure(layer->RulerLabelText()).Width, 3);
  EXPECT_EQ(layer->Text(), kDefaultText);
}

TEST_F(TextLayerFixture, AlignmentAndFrameThroughTheLayer) {
  layer->SetText("Hi");
  layer->SetAlignment(iejRight);
  layer->SetLayout(ielBottom);
  const auto bmp = Render();
  const TRect ink = DarkBox(*bmp);
  EXPECT_GT(ink.Right, 90);
  EXPECT_GT(ink.Bottom, 85);
  // The position belongs to the text block and not to the glyphs. The block spans the width of the
  // box, so X stays 0 while the ink is at the right.
  EXPECT_EQ(layer->TextDrawPos().X, 0);
  EXPECT_GT(layer->TextDrawPos().Y, 70);

  layer->SetBorderColor(clBlack);
  layer->SetBorderWidth(2);
  layer->SetFillColor(clBlue);
  const auto framed = Render();
  // The bytes are in the order blue, green, red, so this is blue. The text sits at the bottom
  // right and leaves the centre free.
  EXPECT_EQ(framed->GetPixelRGB(50, 50), (TRGB{255, 0, 0}));
  EXPECT_EQ(framed->GetPixelRGB(0, 50), (TRGB{0, 0, 0}));
  // A half-transparent FillOpacity lightens fill and outline alike.
  layer->SetFillOpacity(0.5);
  const auto light = Render();
  // Half-covered white leaves red at about 128, both under the black outline and under the blue
  // fill. At full opacity it is 0 in both places.
  EXPECT_GT(light->GetPixelRGB(0, 50).r, 100);
  EXPECT_GT(light->GetPixelRGB(50, 50).r, 100);
}

TEST_F(TextLayerFixture, ZoomedRenderingScalesTheFont) {
  layer->SetText("Hi there");
  layer->SetWordWrap(false);
  const auto small = Render();
  const auto big = Render(200, 200);
  const TRect a = DarkBox(*small), b = DarkBox(*big);
  // 200 x 200 is twice the layer's size. Glyph widths do not double exactly with the font height,
  // hence the tolerance.
  EXPECT_NEAR(b.Right - b.Left, 2 * (a.Right - a.Left), 6);
  EXPECT_EQ(layer->TextDrawFontHeight(), -19);  // only scale 1 records it
  layer->SetScaleLocking(ieslFont);
  const TRect c = DarkBox(*Render(200, 200));
  // With the font locked the zoom enlarges the box but not the text, so the width is that of the
  // small rendering.
  EXPECT_NEAR(c.Right - c.Left, a.Right - a.Left, 3);
}

TEST_F(TextLayerFixture, FastOutputKeepsSmoothTextUnlessTheEffectsSaySo) {
  layer->SetText("Smooth");
  // The flag is cleared and set explicitly, so the result does not depend on the settings the test
  // run started with.
  IEGlobalSettings().LayerFastDrawingEffects &= ~ieleNoTextSmoothing;
  EXPECT_GT(GreyLevels(*Render(0, 0, true)), 20);
  IEGlobalSettings().LayerFastDrawingEffects |= ieleNoTextSmoothing;
  EXPECT_EQ(GreyLevels(*Render(0, 0, true)), 0);
  EXPECT_GT(GreyLevels(*Render(0, 0, false)), 20);
}

TEST_F(TextLayerFixture, CopyToBitmapKeepsTheFormatAndTheDrawPosition) {
  layer->SetText("Hi");
  Render();
  const TPoint pos = layer->TextDrawPos();
  // Moving the text to the bottom after the position was recorded makes a copy that overwrote it
  // visible.
  layer->SetLayout(ielBottom);
  TIEBitmap dest;
  dest.Allocate(3, 3, ie8g, 0.0);
  // -1 stands for the layer's own size. The 3 x 3 bitmap is resized to 100 x 100 but keeps its
  // grey format; the unallocated one below gets 24-bit colour instead.
  layer->CopyToBitmap(dest, -1, -1, false, false);
  EXPECT_EQ(dest.PixelFormat(), ie8g);
  EXPECT_EQ(dest.Width(), 100);
  EXPECT_EQ(layer->TextDrawPos(), pos);
  TIEBitmap fresh;
  layer->CopyToBitmap(fresh, 50, 40, true, false);
  EXPECT_EQ(fresh.PixelFormat(), ie24RGB);
  EXPECT_EQ(fresh.Width(), 50);
  EXPECT_EQ(fresh.Height(), 40);
  EXPECT_TRUE(fresh.HasAlphaChannel());
}

TEST_F(TextLayerFixture, AssignCopiesTheTextProperties) {
  TIETextLayer other(nullptr);
  // The values differ from a new layer's, for instance word wrap off and 77 instead of -1, so a
  // property that was not copied shows up.
  layer->SetText("copied");
  layer->SetAlignment(iejCenter);
  layer->SetLayout(ielCenter);
  layer->SetTextOverflow(ieoShrink);
  layer->SetWordWrap(false);
  layer->SetHorzMargin(0.25);
  layer->SetBorderRotate(30);
  layer->SetMaxWidth(77);
  layer->SetReadOnly(true);
  other.Assign(*layer);
  EXPECT_EQ(other.Text(), "copied");
  EXPECT_EQ(other.Alignment(), iejCenter);
  EXPECT_EQ(other.Layout(), ielCenter);
  EXPECT_EQ(other.TextOverflow(), ieoShrink);
  EXPECT_FALSE(other.WordWrap());
  EXPECT_EQ(other.HorzMargin(), 0.25);
  EXPECT_EQ(other.BorderRotate(), 30);
  EXPECT_EQ(other.MaxWidth(), 77);
  EXPECT_TRUE(other.ReadOnly());
}

TEST_F(TextLayerFixture, StylingOutlineWidthRefits) {
  layer->SetWordWrap(false);
  layer->SetAutoSize(true);
  const int h = layer->Height();
  TIEFont f = *layer->Font();
  f.Size = 40;
  layer->SetFont(f);
  const int w40 = layer->Width();
  EXPECT_GT(layer->Height(), h);
  TIECanvasTextStyling s;
  // Works on a copy and hands it over through the setter, which can then compare it with the
  // layer's styling and mark the layer as modified.
  s.Assign(layer->TextStyling());
  s.BorderColor = clBlue;
  s.SetBorderWidth(4);
  layer->SetModified(false);
  layer->SetTextStyling(s);
  EXPECT_TRUE(layer->Modified());
  EXPECT_EQ(layer->Width(), w40);  // the padding of sizing does not depend on it
  const auto bmp = Render();
  int blue = 0;
  for (int y = 0; y < bmp->Height(); ++y)
    for (int x = 0; x < bmp->Width(); ++x) {
      const uint8_t* p = bmp->GetScanline(y) + 3 * x;
      // High blue with low red: white fails on red and the black text on blue, so only the outline
      // counts.
      blue += p[0] > 150 && p[2] < 110;
    }
  EXPECT_GT(blue, 50);
}

TEST_F(TextLayerFixture, AspectRatioAndFeatures) {
  EXPECT_EQ(layer->PreferredAspectRatio(), 0);
  layer->SetAspectRatioLocked(true);
  EXPECT_EQ(layer->PreferredAspectRatio(), 0);  // a rectangle stretches freely
  EXPECT_DOUBLE_EQ(layer->OriginalAspectRatio(), 1.0);
  for (auto f : {ielfFill, ielfGradient, ielfShape, ielfFont, ielfBorder, ielfRotation})
    EXPECT_TRUE(layer->SupportsFeature(f)) << int(f);
  EXPECT_FALSE(layer->SupportsFeature(ielfPointEditing));
  EXPECT_FALSE(layer->SupportsFeature(ielfMoveRotationCenter));
  layer->SetBorderShape(iesHeart);
  // The shape decides: a heart has proportions of its own, whereas a locked rectangle still
  // reports 0.
  EXPECT_EQ(layer->PreferredAspectRatio(), 1.0);
  layer->SetAspectRatioLocked(false);
  EXPECT_EQ(layer->PreferredAspectRatio(), 0);
  layer->SetAspectRatioLocked(true);

  // A locked ellipse frame, centred both ways, keeps the remembered proportions.
  layer->SetText("");
  layer->SetBorderShape(iesEllipse);
  layer->SetFillColor(clBlack);
  layer->SetAlignment(iejCenter);
  layer->SetLayout(ielCenter);
  layer->SetWidth(200);
  // The layer is now 200 x 100, but the remembered ratio is 1. The ellipse becomes a circle of 100
  // pixels from 50 to 149, and 149 - 50 = 99. The empty text adds no ink.
  const TRect ink = DarkBox(*Render());
  EXPECT_NEAR(ink.Right - ink.Left, 99, 2);
  EXPECT_NEAR(ink.Left, 50, 2);
}

TEST_F(TextLayerFixture, LoadsPlainTextFiles) {
  layer->LoadTextFromFile(File("a.txt", "first line\r\nsecond line\r\n"));
  // Line ends become single line feeds, and the one at the end of the file is dropped.
  EXPECT_EQ(layer->Text(), "first line\nsecond line");
  EXPECT_FALSE(layer->EnableFormatting());
  // Bytes that are not UTF-8 read as Latin-1; byte order marks are honoured.
  layer->LoadTextFromFile(File("b.txt", "caf\xE9"));
  EXPECT_EQ(layer->Text(), "caf\xC3\xA9");
  // The length is given because the UTF-16 text contains null bytes, at which a plain literal
  // would end. FF FE marks the low byte as coming first.
  layer->LoadTextFromFile(File("c.txt", std::string("\xFF\xFEh\0i\0", 6)));
  EXPECT_EQ(layer->Text(), "hi");
  layer->LoadTextFromFile(File("d.txt", "\xEF\xBB\xBFok\n"));
  EXPECT_EQ(layer->Text(), "ok");
}

TEST_F(TextLayerFixture, KeepsRichTextVerbatim) {
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0\\pard Hello\\par}\n";
  // The capital extension must be recognised too. Unlike plain text, the rich text keeps its final
  // line feed.
  layer->LoadTextFromFile(File("note.RTF", rtf));
  EXPECT_EQ(layer->RichText(), rtf);
  EXPECT_TRUE(layer->EnableFormatting());
  EXPECT_TRUE(layer->IsFormatted());
  EXPECT_EQ(layer->Text(), kDefaultText);  // the plain text stays what is drawn
  // A Word extension is accepted when the bytes are rich text; the failure test below shows a
  // binary one being refused.
  layer->LoadTextFromFile(File("w.docx", rtf));
  EXPECT_EQ(layer->RichText(), rtf);
}

TEST_F(TextLayerFixture, FailedLoadsReportAndChangeNothing) {
  struct Case {
    std::string path;
    std::string message;
  };
  const std::string missing = (dir / "missing.txt").string();
  const std::string missingDoc = (dir / "missing.DOC").string();
  const std::string empty = File("empty.txt", "");
  const std::string binaryDoc = File("zip.docx", std::string("PK\3\4\0\0\0\0", 8));
  // The explicit length of 8 includes the null byte, which makes this otherwise plausible rich
  // text unacceptable.
  const std::string binaryRtf = File("bad.rtf", std::string("{\\rtf1\0}", 8));
  const std::string folder = (dir / "sub.txt").string();
  std::filesystem::create_directories(folder);
  const std::string huge = (dir / "huge.txt").string();
  std::ofstream(huge).close();
  // The file must exist before it can be resized. One byte above the limit is the smallest size
  // that has to be refused, and resizing avoids writing the content.
  std::filesystem::resize_file(huge, TIETextLayer::kMaxTextFileSize + 1);
  // The wording follows the extension and not the cause: .doc and .docx in either case name a Word
  // document, the others a text file, .rtf included.
  const Case cases[] = {
      {missing, "Cannot load text file: " + missing},
      {missingDoc, "Cannot load Word document: " + missingDoc},
      {empty, "Cannot load text file: " + empty},
      {binaryDoc, "Cannot load Word document: " + binaryDoc},
      {binaryRtf, "Cannot load text file: " + binaryRtf},
      {folder, "Cannot load text file: " + folder},
      {huge, "Cannot load text file: " + huge},
  };
  for (const Case& c : cases) {
    // All cases share one layer, so the flag is reset before each load. The checks after the catch
    // then show that a failed load left text, rich text and formatting as they were.
    layer->SetModified(false);
    try {
      layer->LoadTextFromFile(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const EIEException& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(layer->Text(), kDefaultText);
    EXPECT_EQ(layer->RichText(), "");
    EXPECT_FALSE(layer->EnableFormatting());
    EXPECT_FALSE(layer->Modified());
  }
}

}  // namespace
}  // namespace zz
