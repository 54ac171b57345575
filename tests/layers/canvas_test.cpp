/*
 * Draws on small bitmaps through a canvas and checks what arrives: single pixels, the box of all
 * ink, run lengths of dashes. The drawing tests put the canvas in a block of its own and read the
 * bitmap after the block, once the canvas is destroyed; keep that order in new tests. Bitmaps made
 * with clNone start transparent, so their alpha shows where something was drawn. Path tests
 * flatten curves and compare the points with plain geometry, and the text tests measure layouts or
 * look for ink. Coordinates have y pointing down.
 */
#include "layers/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/raster_image.h"

namespace zz {
namespace {

// Alpha without creating a channel on opaque bitmaps.
int AlphaAt(const TIEBitmap& b, int x, int y) {
  const TIEBitmap* a = b.AlphaChannelOrNull();
  return a ? a->GetScanline(y)[x] : 255;
}

bool Near(TRGB c, TColor want, int tol = 2) {
  const TRGB w = TColor2TRGB(want);
  return std::abs(c.r - w.r) <= tol && std::abs(c.g - w.g) <= tol && std::abs(c.b - w.b) <= tol;
}

// Pixels whose alpha is above 0, as a bounding box.
TRect InkBox(const TIEBitmap& b) {
  // Starts inside out, so the first inked pixel sets all four sides and a bitmap without ink
  // returns Right = Bottom = -1. Right and Bottom are the last inked pixels, unlike the rectangles
  // given to the canvas, which end one further.
  TRect r{b.Width(), b.Height(), -1, -1};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (AlphaAt(b, x, y) > 0) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

// Fill without outline; the pen has to be switched off, or its stroke would reach beyond the
// filled area.
void SolidFill(TIECanvas& c, TColor color) {
  c.Pen().Clear = true;
  c.Brush().Clear = false;
  c.Brush().Color = color;
}

TEST(Canvas, FilledEllipseHasFillInsideAndTransparentCorners) {
  TIEBitmap bmp(40, 40, clNone, 255);
  {
    TIECanvas c(bmp);
    SolidFill(c, clRed);
    c.Ellipse(0, 0, 39, 39);
  }
  EXPECT_TRUE(Near(bmp.GetPixelRGB(20, 20), clRed, 0));
  EXPECT_EQ(AlphaAt(bmp, 20, 20), 255);
  EXPECT_EQ(AlphaAt(bmp, 19, 1), 255);  // top of the ellipse reaches row 1
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}, {3, 3}})
    EXPECT_EQ(AlphaAt(bmp, x, y), 0) << x << "," << y;
}

TEST(Canvas, FillRulesDecideTheStarsHole) {
  // Pentagram drawn in one stroke: its centre is covered twice.
  std::vector<TDPoint> star;
  // Turning 144 degrees a step joins each second corner of a pentagon. i = 0 gives angle -90 and
  // the point (50, 5), the top tip; the outline runs twice round the centre, so the alternate rule
  // leaves a hole there and the winding rule fills it.
  for (int i = 0; i < 5; ++i) {
    const double a = (-90 + i * 144) * std::numbers::pi / 180;
    star.push_back({50 + 45 * std::cos(a), 50 + 45 * std::sin(a)});
  }
  struct Case { TIEFillMode mode; int centreAlpha; };
  for (const Case& k : {Case{ieFillAlternate, 0}, Case{ieFillWinding, 255}}) {
    TIEBitmap bmp(100, 100, clNone, 255);
    {
      TIECanvas c(bmp);
      SolidFill(c, clBlue);
      c.Brush().FillMode = k.mode;
      c.Polygon(star);
    }
    EXPECT_EQ(AlphaAt(bmp, 50, 52), k.centreAlpha) << int(k.mode);
    EXPECT_EQ(AlphaAt(bmp, 50, 12), 255);  // a tip is always filled
  }
}

TEST(Canvas, OnePixelBorderFromOneTo99IsCrisp) {
  TIEBitmap bmp(100, 100, clWhite, 255);
  {
    TIECanvas c(bmp);
    c.Brush().Clear = true;
    c.Pen().Color = clBlack;
    c.Pen().Width = 1;
    c.Rectangle(1, 1, 100, 100);  // outline through pixels 1 and 99
  }
  for (int x = 1; x <= 99; ++x) {
    ASSERT_TRUE(Near(bmp.GetPixelRGB(x, 1), clBlack, 0)) << x;
    ASSERT_TRUE(Near(bmp.GetPixelRGB(x, 99), clBlack, 0)) << x;
    ASSERT_TRUE(Near(bmp.GetPixelRGB(1, x), clBlack, 0)) << x;
    ASSERT_TRUE(Near(bmp.GetPixelRGB(x, 0), clWhite, 0)) << x;
    ASSERT_TRUE(Near(bmp.GetPixelRGB(0, x), clWhite, 0)) << x;
    // Columns 1 and 99 are left out of the row 2 check, because there the vertical sides are
    // black.
    if (x >= 2 && x <= 98) {
      ASSERT_TRUE(Near(bmp.GetPixelRGB(x, 2), clWhite, 0)) << x;
    }
  }
  EXPECT_TRUE(Near(bmp.GetPixelRGB(99, 50), clBlack, 0));
  EXPECT_TRUE(Near(bmp.GetPixelRGB(98, 50), clWhite, 0));
  EXPECT_TRUE(Near(bmp.GetPixelRGB(50, 50), clWhite, 0));
  EXPECT_FALSE(bmp.HasAlphaChannel());  // an opaque bitmap stays without alpha
}

TEST(Canvas, RectangleFillCoversExactlyItsPixels) {
  TIEBitmap bmp(20, 20, clNone, 255);
  {
    TIECanvas c(bmp);
    SolidFill(c, clLime);
    c.Rectangle(5, 5, 15, 10);
  }
  // The right and bottom edges given to Rectangle are exclusive: 15 and 10 make 14 and 9 the last
  // filled column and row.
  EXPECT_EQ(InkBox(bmp), (TRect{5, 5, 14, 9}));
  EXPECT_EQ(AlphaAt(bmp, 5, 5), 255);
  EXPECT_EQ(AlphaAt(bmp, 14, 9), 255);
}

TEST(Canvas, LinearGradientEndsAndMirroredRepeat) {
  TIEBitmap bmp(100, 10, clNone, 255);
  {
    TIECanvas c(bmp);
    SolidFill(c, clRed);
    c.Brush().Gradient = true;
    c.Brush().GradientP1 = {0, 0};
    // The gradient spans 49 pixels and the fill 100, so beyond x = 49 it runs backwards and is red
    // again at 2 * 49 = 98. Half way, x = 25 is 25 / 49 = 0.51 along, with red and blue both near
    // 128; 90 leaves room for rounding and interpolation.
    c.Brush().GradientP2 = {49, 0};
    c.Brush().Color2 = clBlue;
    c.FillRect(TRect{0, 0, 100, 10});
  }
  EXPECT_TRUE(Near(bmp.GetPixelRGB(0, 5), clRed, 4));
  EXPECT_TRUE(Near(bmp.GetPixelRGB(49, 5), clBlue, 4));
  EXPECT_TRUE(Near(bmp.GetPixelRGB(98, 5), clRed, 8));  // mirrored back towards red
  const TRGB mid = bmp.GetPixelRGB(25, 5);
  EXPECT_GT(mid.r, 90);
  EXPECT_GT(mid.b, 90);
}

TEST(Canvas, TransparencyOverTransparentAndOverOpaque) {
  TIEBitmap clear(10, 10, clNone, 255);
  TIEBitmap white(10, 10, clWhite, 255);
  for (TIEBitmap* b : {&clear, &white}) {
    TIECanvas c(*b);
    SolidFill(c, clBlue);
    c.Brush().Transparency = 128;
    c.FillRect(TRect{0, 0, 10, 10});
  }
  EXPECT_NEAR(AlphaAt(clear, 5, 5), 128, 1);
  EXPECT_TRUE(Near(clear.GetPixelRGB(5, 5), clBlue, 2));  // colour divided back out
  // Alpha 128 over white leaves 255 * 127 / 255 = 127 = 7F in red and green; a TColor holds blue
  // in the high byte, so the expected value starts with FF.
  EXPECT_TRUE(Near(white.GetPixelRGB(5, 5), 0xFF7F7F, 2));
}

TEST(Canvas, DashStylesRepeatInPenWidths) {
  // Lengths are in pixels for a pen 2 wide: a dash of 10 is five pen widths, a dot of 2 is one.
  // Dash-dot patterns are checked on their first dash and gap, so they share the figures of the
  // narrow dash.
  struct Case { TIEGPPenStyle style; int on, off; };
  const Case cases[] = {
      {iegpDash, 10, 10}, {iegpDot, 2, 2}, {iegpNarrowDash, 6, 2}, {iegpWideDash, 20, 10},
      {iegpDashDot, 6, 2}, {iegpDashDotDot, 6, 2},
  };
  for (const Case& k : cases) {
    TIEBitmap bmp(120, 6, clNone, 255);
    {
      TIECanvas c(bmp);
      c.SetSmoothingMode(iesmBestPerformance);
      c.Pen().Width = 2;
      c.Pen().Style = k.style;
      c.Line(-0.5, 2.5, 120, 2.5);  // starts on a pixel edge
    }
    std::vector<int> runs;
    int run = 0;
    bool on = AlphaAt(bmp, 0, 2) > 0;
    ASSERT_TRUE(on) << int(k.style);
    for (int x = 0; x < 120; ++x) {
      const bool now = AlphaAt(bmp, x, 2) > 0;
      // A run is stored when the state flips, so runs[0] is a dash, runs[1] a gap, and the piece
      // cut off at x = 119 is left out.
      if (now != on) {
        runs.push_back(run);
        run = 0;
        on = now;
      }
      ++run;
    }
    ASSERT_GE(runs.size(), 2u) << int(k.style);
    EXPECT_NEAR(runs[0], k.on, 1) << int(k.style);
    EXPECT_NEAR(runs[1], k.off, 1) << int(k.style);
  }
  TIEBitmap solid(50, 6, clNone, 255);
  {
    TIECanvas c(solid);
    c.Pen().Width = 2;
    c.Line(0, 2.5, 49, 2.5);
  }
  // Pixel centres lie on whole coordinates: the line starts and ends in the middle of pixels 0 and
  // 49, so these are left out, while y 2.5 with width 2 covers rows 2 and 3 in full.
  for (int x = 1; x < 49; ++x) ASSERT_EQ(AlphaAt(solid, x, 2), 255) << x;
}

TEST(Canvas, LineJoinsShapeTheTip) {
  // The sides rise 30 over 15, so half the tip angle is 26.6 degrees. The miter reaches 4 / sin
  // 26.6 = 8.9 above the vertex, to y 1.1; the round join goes 4 up, to y 6; the bevel 4 * sin
  // 26.6 = 1.8, to y 8.2. Rows 4 and 7 therefore tell the three apart.
  struct Case { TIECanvasPenLineJoin join; bool at4, at7; };
  // Vertex at (25, 10), pen 8: a miter reaches y ~1, a round join y 6, a bevel y ~8.
  const Case cases[] = {{ieljMiter, true, true}, {ieljRound, false, true}, {ieljBevel, false, false}};
  for (const Case& k : cases) {
    TIEBitmap bmp(50, 50, clNone, 255);
    {
      TIECanvas c(bmp);
      c.Pen().Width = 8;
      c.Pen().LineJoin = k.join;
      c.Polyline({{10, 40}, {25, 10}, {40, 40}});
    }
    EXPECT_EQ(AlphaAt(bmp, 25, 4) > 128, k.at4) << int(k.join);
    EXPECT_EQ(AlphaAt(bmp, 25, 7) > 128, k.at7) << int(k.join);
  }
}

TEST(Canvas, ClipSaveRestore) {
  TIEBitmap bmp(30, 30, clNone, 255);
  {
    TIECanvas c(bmp);
    SolidFill(c, clRed);
    c.Save();
    c.SetClipRect(TRect{0, 0, 10, 10});
    c.FillRect(TRect{0, 0, 30, 30});
    c.Restore();
    c.Brush().Color = clBlue;
    // The blue fill lies wholly outside the clip rectangle and appears only if Restore lifted it.
    c.FillRect(TRect{20, 20, 30, 30});
  }
  EXPECT_TRUE(Near(bmp.GetPixelRGB(9, 9), clRed, 0));
  EXPECT_EQ(AlphaAt(bmp, 10, 10), 0);
  EXPECT_EQ(AlphaAt(bmp, 15, 5), 0);
  EXPECT_TRUE(Near(bmp.GetPixelRGB(25, 25), clBlue, 0));  // the clip was restored
}

TEST(Canvas, RotateAtTurnsCounterClockwise) {
  TIEBitmap bmp(100, 100, clNone, 255);
  {
    TIECanvas c(bmp);
    SolidFill(c, clRed);
    c.RotateAt(90, 50, 50);
    c.FillRect(TRect{60, 45, 90, 56});  // a bar right of the centre...
    // The reset matters for the next fill: still turned, the square at the lower left would land
    // at the lower right, near (97, 98).
    c.ResetTransform();
    c.Brush().Color = clBlue;
    c.FillRect(TRect{0, 95, 5, 100});
  }
  EXPECT_GT(AlphaAt(bmp, 50, 25), 200);  // ...ends up above it
  EXPECT_EQ(AlphaAt(bmp, 75, 50), 0);
  EXPECT_TRUE(Near(bmp.GetPixelRGB(2, 97), clBlue, 0));
}

TEST(Canvas, SmoothingModeControlsAntialiasing) {
  for (TIESmoothingMode mode : {iesmBestPerformance, iesmBestRenderingQuality}) {
    TIEBitmap bmp(40, 40, clNone, 255);
    {
      TIECanvas c(bmp);
      c.SetSmoothingMode(mode);
      SolidFill(c, clBlack);
      c.Ellipse(2, 2, 37, 30);
    }
    int partial = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) partial += AlphaAt(bmp, x, y) > 0 && AlphaAt(bmp, x, y) < 255;
    if (mode == iesmBestPerformance) EXPECT_EQ(partial, 0);
    else EXPECT_GT(partial, 20);
  }
}

TEST(Canvas, SystemColoursResolve) {
  TIEBitmap bmp(4, 4, clNone, 255);
  {
    TIECanvas c(bmp);
    SolidFill(c, clBtnFace);
    c.FillRect(TRect{0, 0, 4, 4});
  }
  EXPECT_TRUE(Near(bmp.GetPixelRGB(1, 1), DefaultSystemColor(clBtnFace), 0));
}

TEST(Canvas, ClearAllMakesOpaqueBitmapTransparent) {
  TIEBitmap bmp(4, 4, clRed, 255);
  ASSERT_FALSE(bmp.HasAlphaChannel());
  {
    TIECanvas c(bmp);
    // The bitmap starts without an alpha channel, so clearing has to create one.
    c.ClearAll();
  }
  ASSERT_TRUE(bmp.HasAlphaChannel());
  EXPECT_EQ(AlphaAt(bmp, 2, 2), 0);
}

TEST(Canvas, ExistingPixelsAndAlphaSurviveARoundTrip) {
  TIEBitmap bmp(3, 1, clNone, 255);
  // TRGB takes blue first, so 200 in the second pixel is its blue. No drawing happens: opening and
  // closing the canvas must give back opaque pixels exactly and translucent colours within one
  // step.
  bmp.SetPixelRGB(0, 0, TRGB{10, 200, 30});
  bmp.AlphaChannel()->GetScanline(0)[0] = 255;
  bmp.SetPixelRGB(1, 0, TRGB{200, 100, 50});
  bmp.AlphaChannel()->GetScanline(0)[1] = 200;
  { TIECanvas c(bmp); }
  EXPECT_EQ(bmp.GetPixelRGB(0, 0), (TRGB{10, 200, 30}));
  const TRGB p = bmp.GetPixelRGB(1, 0);
  EXPECT_NEAR(p.b, 200, 1);
  EXPECT_NEAR(p.g, 100, 1);
  EXPECT_NEAR(p.r, 50, 1);
  EXPECT_EQ(AlphaAt(bmp, 1, 0), 200);
  EXPECT_EQ(AlphaAt(bmp, 2, 0), 0);
}

TEST(Canvas, EmptyBitmapIsRefused) {
  TIEBitmap empty;
  EXPECT_THROW({ TIECanvas c(empty); }, EIEException);
}

// --- path geometry ---------------------------------------------------------

double Length(const std::vector<TDPoint>& pts) {
  double l = 0;
  for (size_t i = 1; i < pts.size(); ++i) l += std::hypot(pts[i].X - pts[i - 1].X, pts[i].Y - pts[i - 1].Y);
  return l;
}

TEST(CanvasPath, ArcsFollowSvgEndpointRules) {
  const double pi = std::numbers::pi;
  // cx, cy and r describe the circle the arc has to lie on. Between (0, 0) and (50, 50) with
  // radius 50 there are two, centred on (50, 0) and (0, 50); the large and sweep flags choose. A
  // radius of 10 cannot span the chord of 100 and grows to 50, the smallest that does.
  struct Case {
    const char* name;
    double rx, ry;
    bool large, sweepCW;
    double ex, ey;
    double cx, cy, r;  // expected circle
    double length;
    double extremeY;  // most negative (over the top) or positive y reached
  };
  const Case cases[] = {
      {"half over the top", 50, 50, false, true, 100, 0, 50, 0, 50, pi * 50, -50},
      {"half underneath", 50, 50, false, false, 100, 0, 50, 0, 50, pi * 50, 50},
      {"radius too small grows", 10, 10, false, true, 100, 0, 50, 0, 50, pi * 50, -50},
      {"small quarter", 50, 50, false, false, 50, 50, 50, 0, 50, pi * 25, 50},
      {"large three quarters", 50, 50, true, false, 50, 50, 0, 50, 50, pi * 75, 100},
  };
  for (const Case& k : cases) {
    TIECanvasPath p;
    p.MoveTo(0, 0);
    p.ArcTo(k.rx, k.ry, 0, k.large, k.sweepCW, k.ex, k.ey);
    const auto figs = p.Flatten(0.05);
    ASSERT_EQ(figs.size(), 1u) << k.name;
    const auto& pts = figs[0];
    EXPECT_EQ(pts.back(), (TDPoint{k.ex, k.ey})) << k.name;
    double ext = 0;
    for (const TDPoint& q : pts) {
      EXPECT_NEAR(std::hypot(q.X - k.cx, q.Y - k.cy), k.r, 0.1) << k.name;
      // Keeps the y farthest from 0 with its sign, so an arc on the wrong side gives 50 where -50
      // is expected.
      if (std::fabs(q.Y) > std::fabs(ext)) ext = q.Y;
    }
    EXPECT_NEAR(ext, k.extremeY, 0.5) << k.name;
    EXPECT_NEAR(Length(pts), k.length, 0.5) << k.name;
  }
}

TEST(CanvasPath, ArcWithZeroRadiusIsALine) {
  TIECanvasPath p;
  p.MoveTo(0, 0);
  p.ArcTo(0, 20, 0, false, true, 10, 10);
  ASSERT_EQ(p.Elements().size(), 2u);
  EXPECT_EQ(p.Elements()[1].Kind, TIECanvasPath::pkLine);
}

TEST(CanvasPath, QuadraticCurvePassesThroughItsMidpoint) {
  TIECanvasPath p;
  p.MoveTo(0, 0);
  p.QuadraticTo(50, 100, 100, 0);  // B(0.5) = (50, 50)
  const auto pts = p.Flatten(0.01)[0];
  double best = 1e9;
  for (const TDPoint& q : pts) best = std::min(best, std::hypot(q.X - 50, q.Y - 50));
  EXPECT_LT(best, 0.5);
}

TEST(CanvasPath, FlattenRespectsTolerance) {
  TIECanvasPath p;
  p.AddEllipse(0, 0, 200, 100);
  for (double tol : {2.0, 0.25}) {
    const auto pts = p.Flatten(tol)[0];
    // Midpoints of the chords stay within the tolerance of the ellipse.
    for (size_t i = 1; i < pts.size(); ++i) {
      const double mx = (pts[i].X + pts[i - 1].X) / 2 - 100, my = (pts[i].Y + pts[i - 1].Y) / 2 - 50;
      // Scaled by the semi-axes 100 and 50 the ellipse becomes the unit circle, so r is 1 on the
      // curve and below 1 at a chord's middle; 50 turns the difference back into pixels of the
      // short axis.
      const double r = std::hypot(mx / 100, my / 50);
      EXPECT_LT((1 - r) * 50, tol + 0.05);
    }
  }
  EXPECT_GT(p.Flatten(0.25)[0].size(), p.Flatten(2.0)[0].size());
}

// --- text ------------------------------------------------------------------

TEST(CanvasText, FontSizeConvertsAt96Dpi) {
  TIECanvasFont f;
  // 14 points are 14 * 96 / 72 = 18.7 pixels, rounded to 19; the negative sign marks a character
  // height, as in Windows fonts. For 10 points 13.3 becomes 13, and back again 13 * 72 / 96 =
  // 9.75, so a size need not survive exactly.
  f.SetSize(14);
  EXPECT_EQ(f.Height, -19);
  f.SetSize(10);
  EXPECT_EQ(f.Height, -13);
  EXPECT_NEAR(f.Size(), 9.75, 1e-9);
}

TEST(CanvasText, MeasureGrowsWithStyleSizeAndWrap) {
  TIEBitmap bmp(10, 10, clNone, 255);
  TIECanvas c(bmp);
  const std::string text = "Double-click to edit text";
  const TIETextSize plain = c.MeasureText(text);
  EXPECT_GT(plain.Width, 100);
  EXPECT_GE(plain.Height, 19);
  EXPECT_LT(plain.Height, 30);
  c.Font().Bold = true;
  EXPECT_GT(c.MeasureText(text).Width, plain.Width);
  c.Font().Bold = false;
  c.Font().Height = -38;
  EXPECT_GT(c.MeasureText(text).Height, plain.Height * 3 / 2);
  // Goes back before wrapping, because the wrapped height is compared with the plain one: over 100
  // wide in one line, the text needs two lines at least.
  c.Font().Height = -19;
  const TIETextSize wrapped = c.MeasureText(text, 100);
  EXPECT_LE(wrapped.Width, 100);
  EXPECT_GE(wrapped.Height, 2 * plain.Height - 2);
  EXPECT_EQ(c.MeasureText(""), TIETextSize{});
  EXPECT_NEAR(c.MeasureText("A\nB").Height, c.MeasureText("A").Height * 2, 1);
  EXPECT_GT(c.MeasureText("bad \xff\xfe utf8").Width, 0);  // damaged text still lays out
}

TEST(CanvasText, AlignmentPlacesTheInk) {
  struct Case { TIEAlignment align; int minLeft, maxLeft; };
  const Case cases[] = {{iejLeft, 0, 4}, {iejCenter, 60, 90}, {iejRight, 130, 190}};
  for (const Case& k : cases) {
    TIEBitmap bmp(200, 40, clNone, 255);
    {
      TIECanvas c(bmp);
      c.Font().Color = clBlack;
      c.DrawText("Hi there", TRect{0, 0, 200, 40}, k.align, false);
    }
    const TRect ink = InkBox(bmp);
    EXPECT_GE(ink.Left, k.minLeft) << int(k.align);
    EXPECT_LE(ink.Left, k.maxLeft) << int(k.align);
    EXPECT_LT(ink.Bottom, 25);
  }
}

TEST(CanvasText, WordWrapBreaksInsideTheRectangle) {
  TIEBitmap bmp(100, 100, clNone, 255);
  {
    TIECanvas c(bmp);
    c.DrawText("Double-click to edit text", TRect{0, 0, 100, 100}, iejLeft, true);
  }
  const TRect ink = InkBox(bmp);
  EXPECT_LE(ink.Right, 99);
  EXPECT_GT(ink.Bottom, 25);  // at least two lines
}

TEST(CanvasText, RotatedTextTurnsAboutTheCentre) {
  TIEBitmap bmp(100, 100, clNone, 255);
  {
    TIECanvas c(bmp);
    c.DrawText("Rotated", TRect{0, 0, 100, 100}, iejLeft, false, 90);
  }
  const TRect ink = InkBox(bmp);
  // Seven letters in one line are wider than tall, so a tall box shows the turn; although left
  // alignment is passed, the ink has to be centred near (50, 50).
  EXPECT_GT(ink.Height(), 2 * ink.Width());
  EXPECT_NEAR((ink.Left + ink.Right) / 2.0, 50, 6);
  EXPECT_NEAR((ink.Top + ink.Bottom) / 2.0, 50, 6);
}

TEST(CanvasText, OutlinedAndGradientGlyphs) {
  // Counts fully opaque pixels, which leaves out the anti-aliased edges; 30 a channel allows for
  // small shifts in colour.
  auto count = [](const TIEBitmap& b, TColor want) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) n += AlphaAt(b, x, y) == 255 && Near(b.GetPixelRGB(x, y), want, 30);
    return n;
  };
  TIEBitmap outlined(160, 60, clNone, 255);
  {
    TIECanvas c(outlined);
    c.Font().Height = -40;
    c.Font().Bold = true;
    c.Font().Color = clBlue;
    c.TextStyling().SetBorderWidth(3);
    c.TextStyling().BorderColor = clRed;
    c.DrawText("HOH", TRect{0, 0, 160, 60}, iejLeft, false);
  }
  EXPECT_GT(count(outlined, clRed), 50);
  EXPECT_GT(count(outlined, clBlue), 20);

  TIEBitmap graded(160, 60, clNone, 255);
  {
    TIECanvas c(graded);
    c.Font().Height = -48;
    c.Font().Bold = true;
    c.Font().Color = clRed;
    c.TextStyling().FillGradient = gpgVertical;
    c.TextStyling().FillColor2 = clBlue;
    c.DrawText("HH", TRect{0, 0, 160, 60}, iejLeft, false);
  }
  const TRect ink = InkBox(graded);
  // Down the stem of the first H, red fades to blue.
  int x = ink.Left + 2;
  const TRGB top = graded.GetPixelRGB(x, ink.Top + 2), bottom = graded.GetPixelRGB(x, ink.Bottom - 2);
  EXPECT_GT(top.r, top.b);
  EXPECT_GT(bottom.b, bottom.r);
}

TEST(CanvasText, StylingResetAndSizeEvent) {
  TIECanvasTextStyling s;
  int events = 0;
  s.OnSizeChange = [&](TIECanvasTextStyling*) { ++events; };
  s.SetBorderWidth(4);
  // Setting the same width again raises no event, so one is counted. Reset takes the width from 4
  // to 0 and raises the second; FillGradient is a plain field and raises none.
  s.SetBorderWidth(4);
  EXPECT_EQ(events, 1);
  s.FillGradient = gpgDiagonal;
  s.Reset();
  EXPECT_EQ(events, 2);
  EXPECT_EQ(s.BorderWidth(), 0);
  EXPECT_EQ(s.BorderColor, clBlack);
  EXPECT_EQ(s.BorderLineJoin, ieljMiter);
  EXPECT_EQ(s.FillColor2, clRed);
  EXPECT_EQ(s.FillGradient, gpgNone);
  EXPECT_EQ(s.FillTransparency1, 255);
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

// Documents name "Arial"; it must measure like its metric-compatible
// replacement, so layouts match what their authors saw.
TEST(CanvasText, ArialIsMetricCompatible) {
  TIEBitmap bmp(400, 60, clNone, 255);
  TIECanvas c(bmp);
  const std::string text = "Double-click to edit text 0123456789";
  c.Font().Name = "Arial";
  c.Font().SetSize(14);
  const TIETextSize arial = c.MeasureText(text);
  c.Font().Name = "Liberation Sans";
  const TIETextSize liberation = c.MeasureText(text);
  EXPECT_EQ(arial.Width, liberation.Width);
  EXPECT_EQ(arial.Height, liberation.Height);
  // Shows that the font name has an effect; otherwise the equal sizes above would prove nothing.
  c.Font().Name = "Liberation Mono";
  EXPECT_NE(c.MeasureText(text).Width, arial.Width);
}

}  // namespace
}  // namespace zz
