/*
 * Checks DrawTextBox from two sides: the numbers it reports and the pixels it leaves on a white
 * picture. A test fills a parameter record through the fixture, then either lays it out without a
 * canvas or draws it, and FindInk turns the coloured pixels into a count and a bounding box.
 * Picture has to come before Draw, because it creates the canvas. The two outline lists live as
 * long as one test, so an outline built by one drawing is still there for the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/points_list.h"
#include "document/raster_image.h"
#include "layers/canvas.h"
#include "layers/outline_drawing.h"
#include "layers/text_box.h"

namespace zz {
namespace {

using TPixelTest = std::function<bool(const TRGB&)>;

// White fails these tests because its other two channels are too high. A smoothed edge counts only
// when mostly covered: red over white at 60 percent leaves g = b = 102 and passes, at 50 percent
// it leaves about 128 and does not.
bool IsRed(const TRGB& c) { return c.r > 150 && c.g < 110 && c.b < 110; }
bool IsBlue(const TRGB& c) { return c.b > 150 && c.r < 110 && c.g < 110; }
bool IsDark(const TRGB& c) { return c.r < 128 && c.g < 128 && c.b < 128; }

// The box starts inverted, so the first hit sets all four sides. With no hit it stays inverted and
// Width, Height and CenterX mean nothing; check Count first.
struct TInk {
  int Count = 0;
  TRect Box{1 << 30, 1 << 30, -1, -1};  // right and bottom inclusive
  int CenterX() const { return (Box.Left + Box.Right) / 2; }
  int Width() const { return Box.Right - Box.Left + 1; }
  int Height() const { return Box.Bottom - Box.Top + 1; }
};

// The area excludes its right and bottom edge, while the box in the result includes them. An empty
// area means the whole picture, so a computed area that collapses would search everything rather
// than nothing.
TInk FindInk(const TIEBitmap& bmp, const TPixelTest& test, TRect area = {0, 0, 0, 0}) {
  if (area.IsEmpty()) area = TRect{0, 0, bmp.Width(), bmp.Height()};
  TInk ink;
  for (int y = area.Top; y < area.Bottom; ++y) {
    const uint8_t* row = bmp.GetScanline(y);
    for (int x = area.Left; x < area.Right; ++x) {
      const TRGB c{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
      if (!test(c)) continue;
      ++ink.Count;
      ink.Box.Left = std::min(ink.Box.Left, x);
      ink.Box.Top = std::min(ink.Box.Top, y);
      ink.Box.Right = std::max(ink.Box.Right, x);
      ink.Box.Bottom = std::max(ink.Box.Bottom, y);
    }
  }
  return ink;
}

// A white picture, a canvas on it and the two outline lists of an owner.
struct TextBoxFixture : ::testing::Test {
  // The canvas is built on bmp and declared after it, so it is destroyed first, while the bitmap
  // still exists.
  TIEBitmap bmp;
  std::unique_ptr<TIECanvas> canvas;
  TIEDPointsList shapePoints, drawnPoints;

  // Each call starts again with a white picture and a new canvas, so font or styling set on the
  // previous canvas is gone. Tests that only measure text use a tiny picture just to get a canvas.
  void Picture(int w, int h) {
    bmp.Allocate(w, h, ie24RGB, static_cast<double>(clWhite));
    canvas = std::make_unique<TIECanvas>(bmp);
  }
  // Sets only box, text, size and colour; whatever a test does not set afterwards, such as
  // Overflow or WordWrap, runs with the defaults of the record.
  TIETextBoxParams Params(const std::string& text, TRect box) {
    TIETextBoxParams p;
    p.Box = box;
    p.Text = text;
    p.Font.Size = 14;
    p.Font.Color = clRed;
    return p;
  }
  TIETextBoxResult Draw(const TIETextBoxParams& p) {
    TIETextBoxResult r = DrawTextBox(canvas.get(), p, shapePoints, drawnPoints);
    // Flush comes before any test reads bmp, so that the pixels examined include everything drawn
    // on the canvas.
    canvas->Flush();
    return r;
  }
  // Takes the parameters by value, so the changed Mode does not reach the caller and the same
  // record can go to Draw afterwards. The null canvas is accepted in the calculating and sizing
  // modes used here.
  TIETextBoxResult Layout(TIETextBoxParams p, int mode = kDrawModeCalculate) {
    p.Mode = mode;
    return DrawTextBox(nullptr, p, shapePoints, drawnPoints);
  }
};

TEST_F(TextBoxFixture, TextIsDrawnInsideTheBoxInTheFontColour) {
  Picture(200, 100);
  const TIETextBoxResult r = Draw(Params("Hello", TRect{10, 20, 190, 90}));
  const TInk ink = FindInk(bmp, IsRed);
  ASSERT_GT(ink.Count, 20);
  EXPECT_GE(ink.Box.Left, 10);
  EXPECT_GE(ink.Box.Top, 20);
  EXPECT_LT(ink.Box.Right, 190);
  EXPECT_LT(ink.Box.Bottom, 90);
  // Stems of 14-point glyphs cover whole pixels in the pure font colour.
  EXPECT_GT(FindInk(bmp, [](const TRGB& c) { return c.r >= 240 && c.g <= 30 && c.b <= 30; }).Count, 0);
  EXPECT_EQ(FindInk(bmp, IsDark).Count, 0);
  EXPECT_EQ(r.LaidOutText, "Hello");
  // Heights are negative pixel counts: 14 * 96 / 72 = 18.67, which rounds to 19. Many later tests
  // rely on this -19.
  EXPECT_EQ(r.FontHeight, -19);
  EXPECT_FALSE(r.TextDropped);
}

TEST_F(TextBoxFixture, AlignmentMovesTheInk) {
  for (bool wrap : {false, true}) {
    int centres[3];
    const TIEAlignment aligns[3] = {iejLeft, iejCenter, iejRight};
    for (int i = 0; i < 3; ++i) {
      Picture(240, 40);
      TIETextBoxParams p = Params("Hi there", TRect{0, 0, 240, 40});
      p.Alignment = aligns[i];
      p.WordWrap = wrap;
      Draw(p);
      const TInk ink = FindInk(bmp, IsRed);
      ASSERT_GT(ink.Count, 0) << "wrap " << wrap << " alignment " << i;
      centres[i] = ink.CenterX();
      if (aligns[i] == iejLeft) {
        EXPECT_LT(ink.Box.Left, 8) << "wrap " << wrap;
      } else if (aligns[i] == iejCenter) {
        EXPECT_NEAR(ink.CenterX(), 120, 4) << "wrap " << wrap;
      } else {
        EXPECT_GT(ink.Box.Right, 230) << "wrap " << wrap;
      }
    }
    // Comparing the centres with a gap of 50 pixels proves that the three settings differ clearly,
    // even where the tolerances above would let a small shift pass.
    EXPECT_LT(centres[0] + 50, centres[1]);
    EXPECT_LT(centres[1] + 50, centres[2]);
  }
}

TEST_F(TextBoxFixture, LayoutPlacesTheTextVertically) {
  // The box does not start at the top so that its offset counts.
  struct Case {
    TIELayout layout;
    int top, bottom;  // where the ink must lie
  };
  // The box covers rows 30 to 129, and each range is roughly the third of it in which the text
  // must end up.
  const Case cases[] = {{ielTop, 30, 60}, {ielCenter, 60, 100}, {ielBottom, 100, 130}};
  for (const Case& c : cases) {
    Picture(120, 140);
    TIETextBoxParams p = Params("Ag", TRect{10, 30, 110, 130});
    p.Layout = c.layout;
    Draw(p);
    const TInk ink = FindInk(bmp, IsRed);
    ASSERT_GT(ink.Count, 0) << int(c.layout);
    EXPECT_GE(ink.Box.Top, c.top) << int(c.layout);
    EXPECT_LE(ink.Box.Bottom, c.bottom) << int(c.layout);
  }
}

TEST_F(TextBoxFixture, WordWrapMakesMoreLines) {
  const std::string text = "one two three four five six seven";
  TIETextBoxParams p = Params(text, TRect{0, 0, 100, 300});
  p.WordWrap = false;
  p.Overflow = ieoShrink;  // a wide box keeps the font; only the line count matters
  p.Box = TRect{0, 0, 1000, 300};
  const TIETextBoxResult single = Layout(p);
  p.Box = TRect{0, 0, 100, 300};
  p.WordWrap = true;
  const TIETextBoxResult wrapped = Layout(p);
  EXPECT_EQ(single.FontHeight, wrapped.FontHeight);
  // The width of 100 must give at least three lines. Both layouts have the same font height, so
  // the text heights can be compared directly.
  EXPECT_GE(wrapped.TextHeight, 3 * single.TextHeight);
  EXPECT_LT(wrapped.TextWidth, single.TextWidth);

  Picture(100, 300);
  Draw(p);
  const TInk ink = FindInk(bmp, IsRed);
  // The ink is shorter than the text block, since the space above the first line's glyphs and
  // below the last line's stays empty. Three lines still span two line distances, hence 2 and not
  // 3.
  EXPECT_GE(ink.Height(), 2 * single.TextHeight);
  EXPECT_LT(ink.Box.Right, 100);
}

TEST_F(TextBoxFixture, TruncationCutsTheTextAndAppendsDots) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  TIETextBoxParams p = Params(text, TRect{0, 0, 120, 40});
  p.WordWrap = false;
  const TIETextBoxResult r = Layout(p);
  // Guarantees at least one character before the dots, which the substr calls and kept.back()
  // below depend on.
  ASSERT_GT(r.LaidOutText.size(), 3u);
  EXPECT_EQ(r.LaidOutText.substr(r.LaidOutText.size() - 3), "...");
  const std::string kept = r.LaidOutText.substr(0, r.LaidOutText.size() - 3);
  EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << r.LaidOutText;
  EXPECT_NE(kept.back(), ' ');  // trailing blanks go before the dots
  EXPECT_LE(r.TextWidth, 120);
  // One more character would not fit any more.
  std::string longer = text.substr(0, kept.size() + 1);
  while (!longer.empty() && longer.back() == ' ') longer = text.substr(0, longer.size() + 1);
  // At 10000 pixels nothing is cut, so TextWidth is the full width of the longer candidate with
  // its dots.
  TIETextBoxParams q = Params(longer + "...", TRect{0, 0, 10000, 40});
  q.WordWrap = false;
  EXPECT_GT(Layout(q).TextWidth, 120);

  // A text that fits is left alone; a frame's inset narrows the room.
  p.Text = "Fox";
  EXPECT_EQ(Layout(p).LaidOutText, "Fox");
  p.Text = text;
  p.BorderColor = clBlack;
  p.BorderWidth = 5;
  const TIETextBoxResult framed = Layout(p);
  EXPECT_LT(framed.LaidOutText.size(), r.LaidOutText.size());
  // The inset on each side is the border width plus 3, here 5 + 3 = 8, which leaves 104 of the 120
  // pixels.
  EXPECT_LE(framed.TextWidth, 120 - 2 * 8);
}

TEST_F(TextBoxFixture, TruncationOfLongTextsFindsTheSameCut) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word ";
  TIETextBoxParams p = Params(text, TRect{0, 0, 300, 40});
  p.WordWrap = false;
  const TIETextBoxResult r = Layout(p);
  // 60 * 5 = 300 characters lie above this bound and the 200 used below lie under it, so the two
  // layouts compare a long text with a short one. Both cuts must fall well inside the first 200
  // characters for the results to be equal.
  ASSERT_GT(text.size(), 256u);
  const std::string kept = r.LaidOutText.substr(0, r.LaidOutText.size() - 3);
  EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
  EXPECT_LE(r.TextWidth, 300);
  // The same cut as for the first 200 characters, which are cut one by one.
  p.Text = text.substr(0, 200);
  EXPECT_EQ(Layout(p).LaidOutText, r.LaidOutText);
}

TEST_F(TextBoxFixture, TruncationKeepsWholeCharacters) {
  // Ten times the same two-byte UTF-8 character. A cut in the middle of one would leave an odd
  // number of bytes before the dots.
  TIETextBoxParams p = Params("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                              TRect{0, 0, 50, 40});
  p.WordWrap = false;
  const TIETextBoxResult r = Layout(p);
  // The smallest useful result is one character of two bytes plus three dots.
  ASSERT_GE(r.LaidOutText.size(), 5u);
  const std::string kept = r.LaidOutText.substr(0, r.LaidOutText.size() - 3);
  EXPECT_EQ(kept.size() % 2, 0u);
  for (size_t i = 0; i < kept.size(); i += 2) EXPECT_EQ(kept.substr(i, 2), "\xC3\xA9");
}

TEST_F(TextBoxFixture, ShrinkReducesTheFontWithinTheLimit) {
  TIETextBoxParams p = Params("Shrinking text", TRect{0, 0, 90, 40});
  p.WordWrap = false;
  p.Overflow = ieoShrink;
  const TIETextBoxResult r = Layout(p);
  EXPECT_EQ(r.LaidOutText, "Shrinking text");
  // With negative heights a greater value is a smaller font: the result has to lie between -19 and
  // the limit, never past it.
  EXPECT_GT(r.FontHeight, -19);
  EXPECT_LE(r.FontHeight, -kMinShrinkFontHeight);
  EXPECT_LE(r.TextWidth, 90);
  // One unit larger would not have fitted (side padding 2 on each side).
  Picture(10, 10);
  // One less is one unit larger. If that size also fitted, the search would have stopped too
  // early.
  canvas->Font().Height = r.FontHeight - 1;
  const TIETextSize larger = canvas->MeasureText("Shrinking text");
  EXPECT_TRUE(larger.Width + 4 > 90 || larger.Height > 40);

  // A huge font shrinks to the same height as stepping one unit at a time would.
  TIETextBoxParams huge = p;
  // Starting far above the fitting size checks that the result depends on the box and not on the
  // starting size.
  huge.Font.Size = 5000;
  const TIETextBoxResult fromHuge = Layout(huge);
  EXPECT_EQ(fromHuge.FontHeight, r.FontHeight);
  EXPECT_EQ(fromHuge.LaidOutText, "Shrinking text");

  // A box too small for any height drops the text, the frame still shows.
  p.Box = TRect{0, 0, 12, 40};
  p.BorderColor = clBlue;
  p.BorderWidth = 1;
  const TIETextBoxResult gone = Layout(p);
  EXPECT_TRUE(gone.TextDropped);
  EXPECT_EQ(gone.LaidOutText, "");
  EXPECT_EQ(gone.FontHeight, -kMinShrinkFontHeight);
  Picture(12, 40);
  Draw(p);
  EXPECT_EQ(FindInk(bmp, IsRed).Count, 0);
  EXPECT_GT(FindInk(bmp, IsBlue).Count, 0);
}

TEST_F(TextBoxFixture, HideDrawsNothingButTheFrame) {
  Picture(80, 40);
  TIETextBoxParams p = Params("Far too wide for the box", TRect{0, 0, 80, 40});
  p.WordWrap = false;
  p.Overflow = ieoHide;
  p.BorderColor = clBlue;
  p.BorderWidth = 1;
  const TIETextBoxResult r = Draw(p);
  EXPECT_TRUE(r.TextDropped);
  EXPECT_EQ(FindInk(bmp, IsRed).Count, 0);
  const TInk frame = FindInk(bmp, IsBlue);
  // The ink box names the last painted pixel, 79 and 39, while FrameRect reports the box with one
  // added on the right and bottom, 81 and 41. Code using FrameRect has to allow for that extra
  // unit.
  EXPECT_EQ(frame.Box, (TRect{0, 0, 79, 39}));
  EXPECT_EQ(r.FrameRect, (TRect{0, 0, 81, 41}));

  p.Text = "Ok";
  Picture(80, 40);
  Draw(p);
  EXPECT_GT(FindInk(bmp, IsRed).Count, 0);
}

TEST_F(TextBoxFixture, RotationTurnsTheExtent) {
  TIETextBoxParams p = Params("Hello world", TRect{0, 0, 200, 60});
  p.WordWrap = false;
  const TIETextBoxResult flat = Layout(p);
  ASSERT_EQ(flat.LaidOutText, "Hello world");
  p.Box = TRect{0, 0, 60, 200};
  p.TextAngle = 90;
  const TIETextBoxResult turned = Layout(p);
  // At a quarter turn the sides swap: the turned width is the line height and the turned height is
  // the line length. EXPECT_DOUBLE_EQ leaves room for rounding in the last digits only.
  EXPECT_DOUBLE_EQ(turned.TurnedWidth, flat.TextHeight);
  EXPECT_DOUBLE_EQ(turned.TurnedHeight, flat.TextWidth);
  EXPECT_EQ(turned.LaidOutText, "Hello world");  // fits along the box's height
  p.TextAngle = -270;                            // the same turn
  EXPECT_DOUBLE_EQ(Layout(p).TurnedHeight, flat.TextWidth);

  Picture(60, 200);
  p.TextAngle = 90;
  Draw(p);
  const TInk ink = FindInk(bmp, IsRed);
  ASSERT_GT(ink.Count, 0);
  EXPECT_GT(ink.Height(), 2 * ink.Width());
  EXPECT_GE(ink.Box.Left, 0);
  EXPECT_LT(ink.Box.Right, 40);  // left-aligned: the turned block starts at the left
  EXPECT_GE(ink.Box.Top, 0);
}

TEST_F(TextBoxFixture, SizingGivesTheWorkedExample) {
  const std::string text = "Double-click to edit text";
  Picture(10, 10);
  canvas->Font().Height = -19;
  const TIETextSize m = canvas->MeasureText(text);
  TIETextBoxParams p = Params(text, TRect{0, 0, 100, 100});
  p.WordWrap = false;
  const TIETextBoxResult r = Layout(p, kDrawModeSize);
  // The 5 is made of 2 pixels of padding on the left and right plus 1; the height gets only the 1.
  EXPECT_EQ(r.NeededSize, (TPoint{m.Width + 5, m.Height + 1}));
  // With word wrap and no limit sizing does not wrap at the box.
  p.WordWrap = true;
  EXPECT_EQ(Layout(p, kDrawModeSize).NeededSize, (TPoint{m.Width + 5, m.Height + 1}));
  // A wrap limit wraps, and a frame adds its inset on the sides.
  p.WrapLimit = 80;
  const TIETextBoxResult limited = Layout(p, kDrawModeSize);
  // The limit applies to the text alone, so the padding of 5 comes on top of it.
  EXPECT_LE(limited.NeededSize.X, 80 + 5);
  EXPECT_GE(limited.NeededSize.Y, 2 * m.Height + 1);
  p.WrapLimit = 0;
  p.BorderColor = clBlack;
  p.BorderWidth = 1;
  // The inset for a border of 1 is 4. It enters the width three times, 12, and the height twice,
  // 8.
  EXPECT_EQ(Layout(p, kDrawModeSize).NeededSize, (TPoint{m.Width + 4 + 12 + 1, m.Height + 8 + 1}));
  // Non-rectangular frames leave room of one "W".
  p.Shape = iesEllipse;
  const TIETextSize w = [&] {
    canvas->Font().Height = -19;
    return canvas->MeasureText("W");
  }();
  EXPECT_EQ(Layout(p, kDrawModeSize).NeededSize,
            (TPoint{m.Width + 4 + 12 + 1 + w.Width, m.Height + 8 + 1 + w.Height}));
}

TEST_F(TextBoxFixture, MarginsMoveTheTextInsideAFrame) {
  TIETextBoxParams p = Params("Margin", TRect{0, 0, 200, 100});
  p.HorzMargin = 0.1;
  p.VertMargin = 0.2;
  // Without frame or fill the margins do nothing.
  EXPECT_EQ(Layout(p).TextRect.Left, 0);
  p.BorderColor = clBlue;
  p.BorderWidth = 1;
  const TIETextBoxResult r = Layout(p);
  // The inset 1 + 3 = 4 is followed by the margin, a fraction of the box: 0.1 * 200 = 20 across
  // and 0.2 * 100 = 20 down.
  EXPECT_EQ(r.TextRect.Left, 4 + 20);
  EXPECT_EQ(r.TextRect.Top, 4 + 20);
  Picture(200, 100);
  Draw(p);
  const TInk ink = FindInk(bmp, IsRed);
  ASSERT_GT(ink.Count, 0);
  EXPECT_GE(ink.Box.Left, 24);
  EXPECT_LT(ink.Box.Left, 34);
  EXPECT_GE(ink.Box.Top, 24);
}

TEST_F(TextBoxFixture, FrameRectangleOutput) {
  TIETextBoxParams p = Params("", TRect{5, 6, 50, 60});
  // Without text, frame and fill there is no rectangle to report, and -99999 on all sides marks
  // that. With text alone it is the text rectangle, and with a fill the box plus one on the right
  // and bottom.
  EXPECT_EQ(Layout(p).FrameRect, (TRect{-99999, -99999, -99999, -99999}));
  p.Text = "A";
  const TIETextBoxResult r = Layout(p);
  EXPECT_EQ(r.FrameRect, r.TextRect);
  p.FillColor = clBlue;
  EXPECT_EQ(Layout(p).FrameRect, (TRect{5, 6, 51, 61}));
}

TEST_F(TextBoxFixture, FrameIsFilledBehindTheText) {
  Picture(100, 50);
  TIETextBoxParams p = Params("Hi", TRect{0, 0, 100, 50});
  p.FillColor = clBlue;
  p.BorderColor = clBlack;
  p.BorderWidth = 2;
  Draw(p);
  // TRGB lists blue first, so {255, 0, 0} is blue. The point is far from the short text at the top
  // left.
  EXPECT_EQ(bmp.GetPixelRGB(90, 40), (TRGB{255, 0, 0}));
  EXPECT_EQ(bmp.GetPixelRGB(0, 25), (TRGB{0, 0, 0}));
  EXPECT_GT(FindInk(bmp, IsRed).Count, 0);
}

TEST_F(TextBoxFixture, CatalogueFramesAreDrawnThroughTheirOutline) {
  Picture(100, 60);
  TIETextBoxParams p = Params("", TRect{0, 0, 100, 60});
  p.Shape = iesDiamond;
  p.FillColor = clBlue;
  Draw(p);
  EXPECT_EQ(bmp.GetPixelRGB(50, 30), (TRGB{255, 0, 0}));
  // Inside the diamond |x - 50| / 50 + |y - 30| / 30 is at most 1. For (3, 3) it is 0.94 + 0.9, so
  // this corner and the opposite one stay white.
  EXPECT_EQ(bmp.GetPixelRGB(3, 3), (TRGB{255, 255, 255}));
  EXPECT_EQ(bmp.GetPixelRGB(96, 56), (TRGB{255, 255, 255}));
  EXPECT_GT(drawnPoints.PointCount(), 3);
  EXPECT_GT(shapePoints.PointCount(), 3);  // the outline is cached for the next drawing
  // A frame rectangle turned by 90 degrees still fills the box.
  Picture(100, 60);
  // The list still holds the diamond's outline as a cache, so it is emptied before the shape
  // changes.
  shapePoints.Clear();
  p.Shape = iesRectangle;
  p.ShapeAngle = 90;
  Draw(p);
  // Simply turning the 100 x 60 rectangle would give one 60 wide, covering only x from 20 to 80.
  // Blue at x = 5 and x = 94 shows that the sides are swapped before the turn.
  EXPECT_EQ(bmp.GetPixelRGB(5, 5), (TRGB{255, 0, 0}));
  EXPECT_EQ(bmp.GetPixelRGB(94, 54), (TRGB{255, 0, 0}));
}

TEST_F(TextBoxFixture, ProportionalFrameKeepsItsRatio) {
  TIETextBoxParams p = Params("", TRect{0, 0, 200, 100});
  p.Alignment = iejCenter;
  p.Layout = ielCenter;
  p.AspectRatio = 1;
  p.FillColor = clBlue;
  // Ratio 1 in 200 x 100 gives a square of 100, starting at (200 - 100) / 2 = 50. The right side
  // is 50 + 100 + 1 = 151.
  EXPECT_EQ(Layout(p).FrameRect, (TRect{50, 0, 151, 101}));
  Picture(200, 100);
  Draw(p);
  const TInk square = FindInk(bmp, IsBlue);
  EXPECT_NEAR(square.Box.Left, 50, 1);
  EXPECT_NEAR(square.Box.Right, 149, 1);
  EXPECT_NEAR(square.Box.Top, 0, 1);
  EXPECT_NEAR(square.Box.Bottom, 99, 1);
  EXPECT_EQ(FindInk(bmp, IsBlue, TRect{0, 0, 48, 100}).Count, 0);
  // Turned by 45 degrees the square shrinks so its corners stay in the box.
  p.ShapeAngle = 45;
  const TRect turned = Layout(p).FrameRect;
  // A square turned by 45 degrees is as wide as its diagonal, so its side may be 100 / 1.414 =
  // 70.7, rounded to 71. The 1 taken off is the extra unit of FrameRect.
  EXPECT_EQ(turned.Right - 1 - turned.Left, 71);
  EXPECT_EQ(turned.Bottom - 1 - turned.Top, 71);
  // Other alignments keep the box as given.
  p.ShapeAngle = 0;
  p.Alignment = iejLeft;
  EXPECT_EQ(Layout(p).FrameRect, (TRect{0, 0, 201, 101}));
}

TEST_F(TextBoxFixture, OutlinedAndGradientTextGoThroughTheStyling) {
  TIECanvasTextStyling styling;
  styling.SetBorderWidth(2);
  styling.BorderColor = clBlue;
  Picture(200, 60);
  TIETextBoxParams p = Params("WWW", TRect{0, 0, 200, 60});
  p.Font.Size = 30;
  p.Font.Color = clYellow;
  p.TextStyling = &styling;
  Draw(p);
  EXPECT_GT(FindInk(bmp, IsBlue).Count, 30);
  EXPECT_GT(FindInk(bmp, [](const TRGB& c) { return c.r > 200 && c.g > 200 && c.b < 80; }).Count, 10);

  TIECanvasTextStyling gradient;
  gradient.FillGradient = gpgHorizontal;
  gradient.FillColor2 = clBlue;
  Picture(200, 60);
  p.Font.Color = clRed;
  p.WordWrap = false;  // the gradient spans the text block itself
  p.TextStyling = &gradient;
  const TIETextBoxResult r = Draw(p);
  const TRect tr = r.TextRect;
  const TInk leftRed = FindInk(bmp, IsRed, TRect{0, 0, 30, 60});
  // Starts 25 pixels before the end of the text, not of the box, because the gradient reaches its
  // second colour there.
  const TInk rightBlue = FindInk(bmp, IsBlue, TRect{tr.Left + r.TextWidth - 25, 0, 200, 60});
  EXPECT_GT(leftRed.Count, 0);
  EXPECT_GT(rightBlue.Count, 0);
  EXPECT_EQ(FindInk(bmp, IsBlue, TRect{0, 0, 30, 60}).Count, 0);
}

TEST_F(TextBoxFixture, ScalesAndOffsets) {
  TIETextBoxParams p = Params("Scaled", TRect{0, 0, 200, 100});
  p.XScale = 2;
  p.YScale = 3;
  // The font follows the scale of 2 and not that of 3: 19 * 2 = 38.
  EXPECT_EQ(Layout(p, kDrawModeCalculate).FontHeight, -38);
  p.ScaleFont = false;
  EXPECT_EQ(Layout(p).FontHeight, -19);
  p.ScaleFont = true;
  p.XScale = 0.5;
  p.YScale = 0.5;
  p.Box = TRect{0, 0, 100, 50};
  Picture(100, 50);
  const TIETextBoxResult r = Draw(p);
  EXPECT_EQ(r.FontHeight, -9);  // drawing truncates 9.5
  EXPECT_EQ(Layout(p).FontHeight, -10);  // calculating rounds half to even
  // TextRect is in scaled pixels; TextPos divides the scale out again.
  EXPECT_EQ(r.TextPos.Left, IERound(r.TextRect.Left / 0.5));

  // Offsets shift the ink by fractions of the box.
  Picture(200, 100);
  TIETextBoxParams q = Params("Off", TRect{0, 0, 200, 100});
  Draw(q);
  const TInk base = FindInk(bmp, IsRed);
  Picture(200, 100);
  q.TextOffsetX = 0.25;
  q.TextOffsetY = 0.3;
  Draw(q);
  const TInk moved = FindInk(bmp, IsRed);
  // Taking the difference of two drawings cancels padding and the empty space beside the glyphs:
  // 0.25 * 200 = 50 and 0.3 * 100 = 30 remain.
  EXPECT_EQ(moved.Box.Left - base.Box.Left, 50);
  EXPECT_EQ(moved.Box.Top - base.Box.Top, 30);
}

TEST_F(TextBoxFixture, CanvasStateIsPutBack) {
  Picture(50, 50);
  // Height and outline width differ from what the text box asks for, 14 points and 1, so a value
  // left behind by the drawing would show up below.
  canvas->Font().Name = "Liberation Serif";
  canvas->Font().Height = -11;
  canvas->SetTextAntiAlias(false);
  canvas->TextStyling().SetBorderWidth(3);
  TIECanvasTextStyling styling;
  styling.SetBorderWidth(1);
  TIETextBoxParams p = Params("x", TRect{0, 0, 50, 50});
  p.TextStyling = &styling;
  Draw(p);
  EXPECT_EQ(canvas->Font().Name, "Liberation Serif");
  EXPECT_EQ(canvas->Font().Height, -11);
  EXPECT_FALSE(canvas->TextAntiAlias());
  EXPECT_EQ(canvas->TextStyling().BorderWidth(), 3);
}

TEST_F(TextBoxFixture, DrawingNeedsACanvas) {
  TIETextBoxParams p = Params("x", TRect{0, 0, 50, 50});
  p.Mode = kDrawModeView;
  EXPECT_THROW(DrawTextBox(nullptr, p, shapePoints, drawnPoints), EIEException);
}

TEST(CenteredAspectBox, LargestCentredBox) {
  // The ratio is width over height, and the side that is too long is cut equally at both ends. In
  // the next case 100 x 300 at 0.5 becomes 100 x 200, with 50 taken off the top and bottom. A
  // ratio of 0 keeps the box.
  EXPECT_EQ(CenteredAspectBox(TRect{0, 0, 200, 100}, 1), (TRect{50, 0, 150, 100}));
  EXPECT_EQ(CenteredAspectBox(TRect{10, 10, 110, 310}, 0.5), (TRect{10, 60, 110, 260}));
  EXPECT_EQ(CenteredAspectBox(TRect{0, 0, 30, 40}, 0), (TRect{0, 0, 30, 40}));
}

}  // namespace
}  // namespace zz
