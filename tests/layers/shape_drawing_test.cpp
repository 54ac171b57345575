/*
 * Draws shapes into small transparent or white pictures and checks the result by probing single
 * pixels, their alpha and the two point lists that go with an outline. The earlier tests go
 * through Draw, which fixes the arguments a test does not vary. The first list keeps the generated
 * outline so that a later call can reuse it; the second receives the outline as placed in the box.
 * Two empty lists after a visible drawing therefore show that the shape was drawn without an
 * outline. Each canvas goes out of scope before the pixels are read.
 */
#include "layers/shape_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/raster_image.h"
#include "layers/outline_drawing.h"

namespace zz {
namespace {

// A picture without an alpha channel counts as opaque everywhere, so 255 stands in for the missing
// scanline.
int AlphaAt(const TIEBitmap& b, int x, int y) {
  const TIEBitmap* a = b.AlphaChannelOrNull();
  return a ? a->GetScanline(y)[x] : 255;
}

// Compares channel by channel. The default tolerance of 2 absorbs rounding; callers raise it where
// an antialiased edge mixes two colours.
bool Near(TRGB c, TColor want, int tol = 2) {
  const TRGB w = TColor2TRGB(want);
  return std::abs(c.r - w.r) <= tol && std::abs(c.g - w.g) <= tol && std::abs(c.b - w.b) <= tol;
}

// A transparent picture to draw on.
struct TPicture {
  TIEBitmap bmp;
  // The clNone background is what makes the picture transparent, in spite of the 255 that follows.
  // The tests depend on untouched pixels having alpha 0.
  TPicture(int w, int h) { bmp.Allocate(w, h, ie24RGB, static_cast<double>(clNone), 255); }
};

// The defaults form a complete call, a red ellipse with a one-pixel black border in a 100 x 100
// box, so a test passes {} or sets only the fields it is about.
struct TShapeCall {
  TIEShape shape = iesEllipse;
  int w = 100, h = 100;
  int angle = 0;
  double aspect = 0;
  TColor border = clBlack;
  int borderWidth = 1;
  TColor fill = clRed;
  int mode = kDrawModeCopy;
};

// Draws one shape at scale 1 into a fresh transparent picture.
void Draw(TPicture& pic, const TShapeCall& c, TIEDPointsList& cache, TIEDPointsList& drawn) {
  TIECanvas canvas(pic.bmp);
  DrawShapeOutline(&canvas, 0, 0, c.w, c.h, 1, 1, c.shape, 0, c.angle, c.aspect, c.border,
                   c.borderWidth, 1, true, c.fill, clNone, gpgNone, 1, 0, true, cache, drawn, c.mode);
}

// Counts pixels with any coverage, faint edge pixels included. It needs an alpha channel to mean
// anything: without one, AlphaAt gives 255 and the result is width times height.
int InkCount(const TIEBitmap& b) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += AlphaAt(b, x, y) > 0;
  return n;
}

TEST(ShapeDrawing, UnrotatedEllipseTakesThePrimitiveAndBuildsNoOutline) {
  TPicture pic(100, 100);
  TIEDPointsList cache, drawn;
  Draw(pic, {}, cache, drawn);
  EXPECT_EQ(cache.PointCount(), 0);
  EXPECT_EQ(drawn.PointCount(), 0);
  EXPECT_TRUE(Near(pic.bmp.GetPixelRGB(50, 50), clRed));
  EXPECT_EQ(AlphaAt(pic.bmp, 50, 50), 255);
  // The border may fall on row 0 or row 1 and be blended with its neighbours, hence the choice of
  // two rows and the wide tolerance.
  EXPECT_TRUE(Near(pic.bmp.GetPixelRGB(50, 0), clBlack, 60) || Near(pic.bmp.GetPixelRGB(50, 1), clBlack, 60));
  EXPECT_EQ(AlphaAt(pic.bmp, 0, 0), 0);
  EXPECT_EQ(AlphaAt(pic.bmp, 99, 99), 0);
}

TEST(ShapeDrawing, SimplePathOnlyForUnturnedFreeEllipsesRectanglesAndRoundRects) {
  struct Case { TIEShape shape; int angle; double aspect; bool simple; };
  // A half turn in either direction maps a rectangle or round rectangle onto itself, so 180 and
  // -180 still count as simple. A quarter turn, an odd angle or a nonzero aspect needs the
  // outline.
  const Case cases[] = {
      {iesEllipse, 0, 0, true},      {iesRectangle, 180, 0, true}, {iesRoundRect, -180, 0, true},
      {iesRectangle, 90, 0, false},  {iesEllipse, 30, 0, false},   {iesEllipse, 0, 1.5, false},
      {iesTriangle, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.shape) << " at " << c.angle);
    TPicture pic(50, 50);
    // The lists are new for each case; an outline left from the previous one would be drawn again
    // and would spoil the count.
    TIEDPointsList cache, drawn;
    TShapeCall call;
    call.shape = c.shape;
    call.w = call.h = 50;
    call.angle = c.angle;
    call.aspect = c.aspect;
    Draw(pic, call, cache, drawn);
    // Comparing two booleans tests both directions: simple cases must leave the list empty and the
    // others must fill it.
    EXPECT_EQ(cache.PointCount() == 0, c.simple);
    EXPECT_EQ(drawn.PointCount() == 0, c.simple);
    EXPECT_GT(InkCount(pic.bmp), 0);
  }
}

TEST(ShapeDrawing, QuarterTurnedRectangleStillFillsItsBox) {
  TPicture pic(100, 60);
  TIEDPointsList cache, drawn;
  TShapeCall call;
  call.shape = iesRectangle;
  call.w = 100;
  call.h = 60;
  call.angle = 90;
  Draw(pic, call, cache, drawn);
  // Four points lie just inside the corners. A plain quarter turn of the 100 x 60 figure would be
  // 60 wide and cover columns 20 to 80 only, missing x = 3 and x = 96.
  for (auto [x, y] : {std::pair{3, 3}, {96, 3}, {3, 56}, {96, 56}, {50, 30}}) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    EXPECT_TRUE(Near(pic.bmp.GetPixelRGB(x, y), clRed));
  }
}

TEST(ShapeDrawing, AFilledCacheIsDrawnInsteadOfTheShape) {
  // A heart would leave the top-left corner empty; the cached square fills it.
  TIEDPointsList cache, drawn;
  cache.SetPoints(std::vector<TDPoint>{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
  TPicture pic(60, 60);
  TShapeCall call;
  call.shape = iesHeart;
  call.w = call.h = 60;
  Draw(pic, call, cache, drawn);
  EXPECT_TRUE(Near(pic.bmp.GetPixelRGB(4, 4), clRed));
  // Still the five points put in above, the first repeated to close the square, so the list was
  // used as it stood and not regenerated.
  EXPECT_EQ(cache.PointCount(), 5);

  // The same call with an empty list draws the real heart, which proves that (4, 4) tells the two
  // apart.
  TIEDPointsList fresh;
  TPicture heart(60, 60);
  Draw(heart, call, fresh, drawn);
  EXPECT_GT(fresh.PointCount(), 5);
  EXPECT_EQ(AlphaAt(heart.bmp, 4, 4), 0);
}

TEST(ShapeDrawing, NothingVisibleDrawsAndComputesNothing) {
  TPicture pic(40, 40);
  TIEDPointsList cache, drawn;
  // A marker point: finding it still there after the call shows that the early exit left the list
  // untouched.
  drawn.SetPoints(std::vector<TDPoint>{{7, 7}});
  TShapeCall call;
  call.shape = iesStar5;
  call.w = call.h = 40;
  call.fill = clNone;
  call.border = clNone;
  Draw(pic, call, cache, drawn);
  EXPECT_EQ(InkCount(pic.bmp), 0);
  EXPECT_EQ(cache.PointCount(), 0);
  ASSERT_EQ(drawn.PointCount(), 1);
  // A border narrower than one pixel is no border either.
  call.border = clBlack;
  call.borderWidth = 0;
  Draw(pic, call, cache, drawn);
  EXPECT_EQ(InkCount(pic.bmp), 0);
}

TEST(ShapeDrawing, CalculatingModesPlaceTheOutlineWithoutDrawing) {
  for (int mode : {kDrawModeSize, kDrawModeCalculate}) {
    TPicture pic(40, 40);
    TIEDPointsList cache, drawn;
    TShapeCall call;
    call.shape = iesStar5;
    call.w = call.h = 40;
    call.mode = mode;
    Draw(pic, call, cache, drawn);
    EXPECT_EQ(InkCount(pic.bmp), 0);
    EXPECT_GT(drawn.PointCount(), 0);
    double x0, y0, x1, y1;
    ASSERT_TRUE(drawn.GetPointsRange(x0, y0, x1, y1));
    // With a one-pixel border in a 40-pixel box the star runs from 1 to 39, one pixel clear of
    // either side.
    EXPECT_NEAR(x0, 1, 0.01);
    EXPECT_NEAR(x1, 39, 0.01);
  }
  // Calculating needs no canvas.
  TIEDPointsList cache, drawn;
  DrawShapeOutline(nullptr, 0, 0, 40, 40, 1, 1, iesHeart, 0, 30, 0, clBlack, 1, 1, true, clRed, clNone,
                   gpgNone, 1, 0, true, cache, drawn, kDrawModeCalculate);
  EXPECT_GT(drawn.PointCount(), 0);
}

TEST(ShapeDrawing, ValueBeyondTheCatalogueThrows) {
  TPicture pic(20, 20);
  TIEDPointsList cache, drawn;
  TShapeCall call;
  call.shape = static_cast<TIEShape>(124);
  call.w = call.h = 20;
  try {
    Draw(pic, call, cache, drawn);
    // Reached only when Draw returns normally; the expected exception jumps straight to the
    // handler.
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Unexpected Shape:124");
  }
}

// Width of the horizontal and the vertical run of one corner arc, in pixels.
void CornerRuns(const TIEDPointsList& pts, double& alongX, double& alongY) {
  double x0, y0, x1, y1;
  pts.GetPointsRange(x0, y0, x1, y1);
  // Starts larger than any real run, so a list with no point on the top or left edge fails the
  // comparison instead of passing by chance.
  alongX = alongY = 1e9;
  for (int i = 0; i < pts.PointCount(); ++i) {
    const TDPoint p = pts.GetPoint(i);
    // Markers are list entries that are not positions on the outline, so they must not take part
    // in the minimum.
    if (IsMarker(p)) continue;
    // Of the points on the top edge, the one nearest the left side is where the arc ends. If the
    // box starts at 0 and that point is at x = 5, the run is 5.
    if (std::fabs(p.Y - y0) < 1e-6) alongX = std::min(alongX, p.X - x0);
    if (std::fabs(p.X - x0) < 1e-6) alongY = std::min(alongY, p.Y - y0);
  }
}

TEST(ShapeDrawing, RoundRectangleCornersStayRoundAtEveryQuarterTurn) {
  for (int angle : {90, 270}) {
    SCOPED_TRACE(angle);
    TIEDPointsList cache, drawn;
    // The box is about twice as wide as high, so an arc stretched along with it would show unequal
    // runs in the two directions.
    DrawShapeOutline(nullptr, 0, 0, 201, 101, 1, 1, iesRoundRect, 0, angle, 0, clNone, 0, 1, true,
                     clRed, clNone, gpgNone, 1, 0, true, cache, drawn, kDrawModeCalculate);
    double ax, ay;
    CornerRuns(drawn, ax, ay);
    // Corner radius: 5 % of the smaller side, 100 pixels.
    EXPECT_NEAR(ax, 5, 0.6);
    EXPECT_NEAR(ay, 5, 0.6);
  }
}

TEST(ShapeDrawing, PreferredRatioBoxIsCentredAndFollowsTheAngle) {
  // A half ellipse (ratio 0.5) stands in the middle half of a square, or lies
  // across it once turned by a quarter.
  struct Case { bool usePreferred; int angle; std::pair<int, int> inside, outside; };
  // An outside point of -1, -1 means there is none to probe. At ratio 0.5 the shape gets columns
  // 25 to 75, so x = 30 is inside and x = 10 is not; turned by 90 degrees the same holds for rows.
  const Case cases[] = {
      {false, 0, {10, 50}, {-1, -1}},
      {true, 0, {30, 50}, {10, 50}},
      {true, 90, {50, 35}, {50, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.usePreferred << " " << c.angle);
    TPicture pic(100, 100);
    {
      TIECanvas canvas(pic.bmp);
      AdvancedDrawShape(canvas, 0, 0, 100, 100, iesHalfEllipse, 0, c.angle, clNone, 0, 1, clBlue,
                        clNone, gpgNone, 1, c.usePreferred, true, false);
    }
    EXPECT_TRUE(Near(pic.bmp.GetPixelRGB(c.inside.first, c.inside.second), clBlue));
    if (c.outside.first >= 0) {
      EXPECT_EQ(AlphaAt(pic.bmp, c.outside.first, c.outside.second), 0);
    }
  }
}

TEST(ShapeDrawing, PreferredRatioKeepsTurnedShapesInProportion) {
  // A 5-point star (ratio 1) turned by 30 degrees in a wide box stays within a
  // square region instead of stretching across the box.
  TPicture pic(200, 100);
  {
    TIECanvas canvas(pic.bmp);
    AdvancedDrawShape(canvas, 0, 0, 200, 100, iesStar5, 0, 30, clNone, 0, 1, clBlue, clNone, gpgNone,
                      1, true, true, false);
  }
  // The centred square spans columns 50 to 150, which leaves these four columns empty over the
  // full height.
  for (int x : {0, 30, 170, 199})
    for (int y = 0; y < 100; ++y) ASSERT_EQ(AlphaAt(pic.bmp, x, y), 0) << x << "," << y;
  // Guards against passing the loop above merely because nothing was drawn.
  EXPECT_GT(InkCount(pic.bmp), 1000);
}

TEST(ShapeDrawing, CalculateOnlyDrawsNothing) {
  TPicture pic(50, 50);
  {
    TIECanvas canvas(pic.bmp);
    AdvancedDrawShape(canvas, 0, 0, 50, 50, iesStar6, false, clBlack, 1, clRed, clNone, gpgNone, true,
                      true);
  }
  EXPECT_EQ(InkCount(pic.bmp), 0);
}

// Preview rows on a white list: the brush is the list's background.
struct Row {
  TIEBitmap bmp{200, 30, clWhite, 255};
  void Paint(bool enabled, bool showText, TIEShape shape, TColor colour = clBlue) {
    TIECanvas canvas(bmp);
    // The brush has to be set before the preview call, because the row is cleared with it.
    canvas.Brush().Color = clWhite;
    canvas.Brush().Clear = false;
    canvas.Brush().Gradient = false;
    canvas.Font().Color = clBlack;
    canvas.Font().Height = -12;
    DrawShapePreview(canvas, TRect{0, 0, 200, 30}, enabled, showText, colour, shape);
  }
  // Columns [x0, x1) holding any pixel that is not white.
  bool InkIn(int x0, int x1) const {
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = x0; x < x1; ++x)
        if (!Near(bmp.GetPixelRGB(x, y), clWhite, 8)) return true;
    return false;
  }
};

TEST(ShapeDrawing, PreviewDrawsTheSquareThenTheNameRightOfIt) {
  // Side min(200, 30) - 6 = 24: the square spans 3..26, the name starts at 32.
  Row row;
  row.bmp.Fill(clYellow);  // the row is cleared first
  row.Paint(true, true, iesRectangle);
  EXPECT_TRUE(Near(row.bmp.GetPixelRGB(15, 15), clBlue));
  // Column 1 lies in the margin left of the square. White here also shows that the yellow was
  // cleared.
  EXPECT_TRUE(Near(row.bmp.GetPixelRGB(1, 15), clWhite));
  EXPECT_TRUE(Near(row.bmp.GetPixelRGB(15, 1), clWhite));
  EXPECT_FALSE(row.InkIn(28, 31));
  EXPECT_TRUE(row.InkIn(32, 120));
  EXPECT_FALSE(row.InkIn(150, 200));  // "Rectangle" is short

  Row bare;
  bare.Paint(true, false, iesRectangle);
  EXPECT_TRUE(Near(bare.bmp.GetPixelRGB(15, 15), clBlue));
  EXPECT_FALSE(bare.InkIn(28, 200));
}

TEST(ShapeDrawing, DisabledPreviewIsGrey) {
  Row row;
  row.Paint(false, true, iesRectangle, clBlue);
  // clGrayText names a system colour, so it is resolved to RGB before pixels are compared with it.
  const TColor grey = ColorToRGBValue(clGrayText);
  EXPECT_TRUE(Near(row.bmp.GetPixelRGB(15, 15), grey));
  // The name's ink is grey too: no pixel of it is darker than the grey.
  const TRGB g = TColor2TRGB(grey);
  // The green channel stands for brightness, with 3 levels of slack. Black text, as used for an
  // enabled row, would drop to 0 and fail.
  for (int y = 0; y < 30; ++y)
    for (int x = 32; x < 200; ++x) ASSERT_GE(row.bmp.GetPixelRGB(x, y).g + 3, g.g) << x << "," << y;
}

TEST(ShapeDrawing, PreviewKeepsPreferredRatioAndStrokesLineArt) {
  // Male (ratio 0.375) fills only the middle columns of its square.
  Row male;
  male.Paint(true, false, iesMale);
  // 24 x 0.375 gives 9 columns, centred at about 10 to 19 of the row, so 0 to 7 stay white and 12
  // to 17 hold ink.
  EXPECT_FALSE(male.InkIn(0, 8));
  EXPECT_TRUE(male.InkIn(12, 18));
  // The balloon's string is an open stroke below the ball and knot: it shows
  // only because line art gets a border in the preview.
  Row balloon, borderless;
  balloon.Paint(true, false, iesBalloon);
  {
    TIECanvas canvas(borderless.bmp);
    // The same square as the preview uses, but with border width 0, to show what is lost without
    // the stroke.
    AdvancedDrawShape(canvas, 3, 3, 24, 24, iesBalloon, 0, 0, clBlue, 0, 1, clBlue, clNone, gpgNone, 1,
                      true, true, false);
  }
  const auto stringInk = [](const Row& r) {
    int n = 0;
    // Only the rows below the ball are counted. Blue has no red in it and white has 255, so red
    // below 128 marks ink.
    for (int y = 22; y < 30; ++y)
      for (int x = 0; x < 30; ++x) n += r.bmp.GetPixelRGB(x, y).r < 128;
    return n;
  };
  EXPECT_GE(stringInk(balloon), 4);
  EXPECT_EQ(stringInk(borderless), 0);
  EXPECT_TRUE(Near(balloon.bmp.GetPixelRGB(15, 10), clBlue));  // the ball
}

TEST(ShapeDrawing, FitBoxToRatio) {
  struct Case { int w, h; double ratio; TRect want; };
  // The ratio is width over height and the box is shrunk on one side, then centred. For 200 x 100
  // at ratio 1 the width becomes 100 and the spare 100 is halved, giving 50 to 150. For 101 x 100
  // the spare single pixel halves to 0, so the box stays at the left.
  const Case cases[] = {
      {100, 100, 0.5, {25, 0, 75, 100}},
      {100, 100, 2, {0, 25, 100, 75}},
      {200, 100, 1, {50, 0, 150, 100}},
      {101, 100, 1, {0, 0, 100, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitBoxToRatio(0, 0, c.w, c.h, c.ratio), c.want);
}

}  // namespace
}  // namespace zz
