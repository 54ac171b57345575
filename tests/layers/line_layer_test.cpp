/*
 * Tests the line drawing routines on bare bitmaps, then the line layer that uses them. A layer
 * stores two points, and Update derives its box, offsets, label rectangle and end-shape points
 * from them, so most tests set properties, call Update and then read the layout. Those results are
 * relative to the top-left corner of the box, where Offset says how far the line is moved in to
 * make room for shapes and label. Some tests also render the layer and probe single pixels for
 * line, fill or untouched background.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "document/ie_exception.h"
#include "layers/line_drawing.h"
#include "layers/line_layer.h"
#include "layers/outline_drawing.h"
#include "pixel_probe.h"

namespace zz {
namespace {

using test::At;
using test::IsBlack;
using test::Px;
using test::IsWhite;

// A size of 0 x 0 renders the layer at its own size, so layout coordinates can be used directly as
// pixel positions. Alpha is requested, so undrawn pixels read back with alpha 0.
std::unique_ptr<TIEBitmap> Render(TIELineLayer& l) {
  std::unique_ptr<TIEBitmap> out;
  l.RenderContent(out, 0, 0, false, true, false, kDrawModeView);
  return out;
}

// A transparent W x H picture for drawing lines directly.
struct Picture {
  TIEBitmap bmp;
  Picture(int w, int h) { bmp.Allocate(w, h, ie24RGB, static_cast<double>(clNone), 255); }
};

TEST(LineDrawing, ThickLineCoversItsWidthOnly) {
  Picture pic(40, 20);
  {
    // The canvas goes out of scope before the pixels are read. A test that keeps its canvas alive
    // has to call Flush first.
    TIECanvas cv(pic.bmp);
    const TRect covered =
        AdvancedDrawLine(cv, 5, 10, 35, 10, clBlack, 3, iegpSolid, ieesNone, ieesNone, 20, clWhite);
    // Half of 3 is 1.5, which rounds to 2, so the reported area runs from 10 - 2 = 8 to 10 + 2 =
    // 12. The ink itself covers only rows 9 to 11.
    EXPECT_EQ(covered.Top, 8);  // the stroke's half width, rounded half to even
    EXPECT_EQ(covered.Bottom, 12);
  }
  for (int y : {9, 10, 11}) EXPECT_TRUE(IsBlack(At(pic.bmp, 20, y))) << y;
  EXPECT_EQ(At(pic.bmp, 20, 15).a, 0);
  EXPECT_EQ(At(pic.bmp, 20, 5).a, 0);
  EXPECT_EQ(At(pic.bmp, 2, 10).a, 0);  // beyond the end
}

TEST(LineDrawing, EveryEndShapeReportsItsOutline) {
  struct Case {
    TIELineEndShape shape;
    int count;
  };
  // count is the number of points the shape reports, 0 when nothing is drawn. A new end shape
  // needs a row here.
  const Case cases[] = {{ieesNone, 0},         {ieesArrow, 3}, {ieesCircle, 2},   {ieesDiamond, 4},
                        {ieesArrow2, 3},       {ieesReverseArrow, 3}, {ieesBar, 2}, {ieesDot, 2},
                        {ieesArrowBar, 6},     {ieesDecorative, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.shape));
    Picture pic(120, 60);
    TIECanvas cv(pic.bmp);
    TIELabeledLineStyle st;
    // The start shape is drawn at the second point, (90, 30), which is why the probes below lie
    // near x = 90.
    st.StartShape = c.shape;
    st.ShapeFillColor = clRed;
    TIELabeledLineOutput out;
    DrawLabeledLine(&cv, {TPoint{10, 30}, TPoint{90, 30}}, 1, 1, st, kDrawModeView, out);
    EXPECT_EQ(out.StartInfo.Shape, c.shape);
    EXPECT_EQ(out.StartInfo.PointCount, c.count);
    EXPECT_EQ(out.EndInfo.Shape, ieesNone);
    // The canvas is still alive, so its drawing must be flushed before the bitmap is read.
    cv.Flush();
    if (c.shape == ieesArrow || c.shape == ieesDiamond || c.shape == ieesCircle) {
      // The probes sit a row or two below the line at y = 30, so they hit the shape's fill and not
      // the line.
      const Px inside = c.shape == ieesArrow ? At(pic.bmp, 77, 31) : At(pic.bmp, 86, 32);
      EXPECT_EQ(inside.c, (TRGB{0, 0, 255}));  // the end-shape fill
      EXPECT_EQ(inside.a, 255);
    }
    if (c.shape == ieesDot) {
      EXPECT_TRUE(IsBlack(At(pic.bmp, 90, 32)));  // filled in the line colour
    }
  }
}

TEST(LineDrawing, RulerLengthsReadClearly) {
  struct Case {
    double dx, dy;
    TIEUnits units;
    const char* text;
  };
  // Lengths are the straight distance, so 300 and 400 give 500. At 96 pixels to the inch, 96
  // pixels are 1 inch, 2.54 cm, 25.4 mm or 72 points. Inches and centimetres get two decimals, the
  // other units one.
  const Case cases[] = {{300, 400, ieuPixels, "500.0 px"},
                        {123.44, 0, ieuPixels, "123.4 px"},
                        {96, 0, ieuInches, "1.00 in"},
                        {0, 96, ieuCentimeters, "2.54 cm"},
                        {96, 0, ieuMillimeters, "25.4 mm"},
                        {96, 0, ieuPoints, "72.0 pt"}};
  for (const Case& c : cases) EXPECT_EQ(FormatRulerLength(c.dx, c.dy, c.units), c.text);
}

// ------------------------------------------------------------------ layer geometry

TEST(LineLayer, BoxFollowsThePointsAndResizesMoveTheFarEnd) {
  // A new line runs from (0, 0) to (100, 0). Its height is 1, not 0, because the box is never
  // thinner than the line.
  TIELineLayer l(nullptr);
  EXPECT_EQ(l.Width(), 100);
  EXPECT_EQ(l.Height(), 1);
  l.SetHeight(50);  // the editor's new line: a diagonal
  EXPECT_EQ(l.LinePoint2(), (TPoint{100, 50}));
  EXPECT_EQ(l.LinePoint1(), (TPoint{0, 0}));
  l.SetWidth(150);
  EXPECT_EQ(l.LinePoint2(), (TPoint{150, 50}));
  // Whichever end lies on the right moves.
  l.SetPoints(100, 0, 0, 0, iepbBitmap);
  l.SetWidth(60);
  EXPECT_EQ(l.LinePoint1(), (TPoint{60, 0}));
  EXPECT_EQ(l.LinePoint2(), (TPoint{0, 0}));
  l.SetWidth(0);  // never below the line width
  EXPECT_EQ(l.Width(), 1);
  l.SetPosX(20);
  // The width of 0 was raised to 1, which left point 1 one pixel to the right of point 2. Moving
  // the box to 20 shifts both points and keeps that gap.
  EXPECT_EQ(l.LinePoint1().X, 21);
  EXPECT_EQ(l.LinePoint2().X, 20);
}

TEST(LineLayer, StylingAliases) {
  TIELineLayer l(nullptr);
  l.SetBorderColor(clRed);
  EXPECT_EQ(l.BorderColor(), clRed);
  EXPECT_EQ(l.LineColor(), clRed);
  l.SetLineColor(clBlue);
  EXPECT_EQ(l.BorderColor(), clBlue);
  // SetBorderColor coloured the line and the label frame, but SetLineColor changes the line alone,
  // so the frame is still red.
  EXPECT_EQ(l.LabelBorderColor(), clRed);
  l.SetFillColor(clLime);
  EXPECT_EQ(l.ShapeFillColor(), clLime);
  EXPECT_EQ(l.LabelFillColor(), clLime);
}

TEST(LineLayer, CurveClamps) {
  struct Case {
    double in, out;
  };
  // Values too close to zero are raised to 0.025 with their sign kept. -11 is out of range and NaN
  // is no number, so both give a straight line, while 10 is still accepted.
  const Case cases[] = {{0.01, 0.025}, {-0.01, -0.025}, {-11, 0}, {10, 10}, {0.5, 0.5}, {NAN, 0}};
  for (const Case& c : cases) {
    TIELineLayer l(nullptr);
    l.SetCurve(c.in);
    EXPECT_DOUBLE_EQ(l.Curve(), c.out) << c.in;
  }
}

TEST(LineLayer, RotationIsDerivedAndAppliedLazily) {
  TIELineLayer l(nullptr);
  l.SetPoints(0, 0, 0, 100, iepbBitmap);
  // Angles run counterclockwise while y grows downwards, so a line pointing straight down has 270
  // degrees.
  EXPECT_DOUBLE_EQ(l.Rotate(), 270);
  // The second argument names the point that stays fixed. Turning 90 degrees about point 1 takes
  // the line from 270 to 0 degrees plus 360, so the expected end is the one checked next.
  l.RotateLine(90, 1);
  EXPECT_EQ(l.LinePoint2(), (TPoint{0, -100}));

  TIELineLayer m(nullptr);  // (0, 0) - (100, 0)
  m.SetRotate(90);
  // SetRotate only notes the angle. LinePointD reads the stored points as they are, whereas asking
  // for the box position applies the turn.
  EXPECT_TRUE(m.PendingRotate());
  EXPECT_DOUBLE_EQ(m.LinePointD(1).X, 100);  // not applied yet
  EXPECT_EQ(m.PosY(), -50);                  // a box query turns it about the middle
  EXPECT_FALSE(m.PendingRotate());
  // The middle is (50, 0) and each end is 50 away from it. Turning counterclockwise takes the left
  // end to the bottom and the right end to the top.
  EXPECT_EQ(m.LinePoint1(), (TPoint{50, 50}));
  EXPECT_EQ(m.LinePoint2(), (TPoint{50, -50}));
  EXPECT_NEAR(m.Rotate(), 90, 1e-9);

  TIELineLayer n(nullptr);
  n.RotateLine(180, 2);  // end fixed
  // The end stays at (100, 0), so the start swings from 0 to 200. SetLineLength then keeps the
  // start and the direction, which puts the end at 200 - 50 = 150.
  EXPECT_EQ(n.LinePoint1(), (TPoint{200, 0}));
  n.SetLineLength(50);
  EXPECT_EQ(n.LinePoint2(), (TPoint{150, 0}));
  EXPECT_EQ(n.LineLength(), 50);
}

TEST(LineLayer, PointBasesAndIndexErrors) {
  TIELineLayer l(nullptr);
  l.SetPoints(10, 20, 110, 70, iepbBitmap);
  EXPECT_EQ(l.PointsR(1), (TPoint{1000, 1000}));
  // Relative points count in thousandths of the box from (10, 20) to (110, 70). 500 is half way,
  // giving 10 + 50 = 60 and 20 + 25 = 45.
  l.SetPointsR(1, TPoint{500, 500});  // across the bounding box of the points
  EXPECT_EQ(l.GetPoints(1), (TDPoint{60, 45}));
  l.SetPoints(0, 0, 0, iepbBitmap, true);  // snapped as seen from the end point
  const TDPoint p = l.GetPoints(0);
  // Snapping changes the direction but not the distance: from (60, 45) to the requested (0, 0) is
  // 75. The unsnapped angle of about 143 degrees moves to a multiple of 15.
  EXPECT_NEAR(std::hypot(p.X - 60, p.Y - 45), 75, 1e-9);
  EXPECT_NEAR(std::fmod(std::atan2(45 - p.Y, p.X - 60) * 180 / M_PI + 360, 15), 0, 1e-6);
  // Setting index -1 does nothing, but reading it throws, as checked below. Index 2 throws when
  // setting too.
  l.SetPoints(-1, 5, 5);  // ignored
  try {
    l.SetPoints(2, 0, 0);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Index out of bounds (2)");
  }
  EXPECT_THROW(l.GetPoints(-1), EIEException);
  // A line has exactly two points, so an array of three is refused.
  std::vector<TDPoint> three(3);
  try {
    l.GetPoints(three);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Array length invalid");
  }
  try {
    l.SetPointsD({});
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Invalid Points array");
  }
  // The layer has no owner, so client coordinates cannot be converted and the call throws.
  EXPECT_THROW(l.SetPoints(0, 1, 1, iepbClientArea), EIEException);  // no view to convert with
}

// ------------------------------------------------------------------ end shapes and label

TEST(LineLayer, ArrowAtTheEndPointWidensTheBoxVertically) {
  TIELineLayer l(nullptr);
  l.SetStartShape(ieesArrow);
  // The setters leave the derived layout to Update, so it must run before the shape points and
  // offsets are read.
  l.Update();
  const TIEEndShapeDrawInfo a = l.StartShapePoints();
  ASSERT_EQ(a.Shape, ieesArrow);
  ASSERT_EQ(a.PointCount, 3);
  // Tip at point 1 = (100, 0), corners (80, -6) and (80, 6), in the box.
  EXPECT_EQ(a.Points[0], (TPoint{100, 6}));
  EXPECT_EQ(a.Points[1], (TPoint{80, 0}));
  EXPECT_EQ(a.Points[2], (TPoint{80, 12}));
  // The head reaches 6 pixels to either side of the line. The box therefore starts at 0 - 6 = -6
  // and is 6 + 6 = 12 high, with the line on row 6.
  EXPECT_EQ(l.Offset(), (TRect{0, 6, 0, 6}));
  EXPECT_EQ(l.PosY(), -6);
  EXPECT_EQ(l.Width(), 100);
  EXPECT_EQ(l.Height(), 12);

  auto bmp = Render(l);
  ASSERT_EQ(bmp->Height(), 12);
  EXPECT_TRUE(IsWhite(At(*bmp, 88, 4)));   // inside the head, the end-shape fill
  EXPECT_TRUE(IsBlack(At(*bmp, 50, 6)));   // the line itself
  EXPECT_EQ(At(*bmp, 70, 1).a, 0);         // beside the line, before the head
  EXPECT_EQ(At(*bmp, 99, 1).a, 0);         // beside the tip
  EXPECT_EQ(l.StartShapePoints(), a);  // drawing at its own size reports the same

  l.SetStartShape(ieesNone);
  l.SetEndShape(ieesArrow);
  l.Update();
  EXPECT_EQ(l.EndShapePoints().Points[0], (TPoint{0, 6}));
  // At point 0 the arrow is mirrored: the tip is at x = 0 and the base at x = 20.
  EXPECT_EQ(l.EndShapePoints().Points[1], (TPoint{20, 12}));
  EXPECT_EQ(l.EndShapePoints().Points[2], (TPoint{20, 0}));

  l.SetShapeSize(1);  // too small to draw
  l.Update();
  // A shape too small to draw is reported as none and takes no room, so the box falls back to the
  // line's own height of 1.
  EXPECT_EQ(l.EndShapePoints().Shape, ieesNone);
  EXPECT_EQ(l.Height(), 1);
}

TEST(LineLayer, ThickHorizontalLineIsNotCutByItsBox) {
  TIELineLayer l(nullptr);
  l.SetLineWidth(3);
  l.Update();
  // The half width of 1.5 is rounded up to 2 on each side, giving 4 rows. The three inked rows are
  // 1 to 3.
  EXPECT_EQ(l.Height(), 4);
  auto bmp = Render(l);
  for (int y = 1; y <= 3; ++y) EXPECT_TRUE(IsBlack(At(*bmp, 50, y))) << y;
}

TEST(LineLayer, LabelAtTheEndReplacesTheEndShape) {
  TIELineLayer l(nullptr);
  l.SetPoints(0, 50, 200, 50, iepbBitmap);
  l.SetStartShape(ieesArrow);
  l.SetEndShape(ieesArrow);
  l.Update();
  // Kept to show later that removing the label restores the box exactly.
  const int plainHeight = l.Height();
  l.SetLabelText("Hi");  // at the end: a box on point 0
  l.Update();
  EXPECT_EQ(l.StartShapePoints().Shape, ieesArrow);
  // The label sits on point 0, where the end shape would be drawn, so it suppresses that shape
  // only. The start shape at the other point stays.
  EXPECT_EQ(l.EndShapePoints().Shape, ieesNone);
  const TRect box = l.LabelRect();
  ASSERT_FALSE(box.IsEmpty());
  // Centred on point 0, which lies at (Offset.Left, Offset.Top) in the box.
  EXPECT_LE(std::abs((box.Left + box.Right) / 2 - l.Offset().Left), 1);
  EXPECT_LE(std::abs((box.Top + box.Bottom) / 2 - l.Offset().Top), 1);
  EXPECT_GT(l.Height(), plainHeight);
  EXPECT_GT(l.Offset().Left, 0);
  // The label box is what makes gradients available. An end shape alone does not, as the feature
  // test shows.
  EXPECT_TRUE(l.SupportsFeature(ielfGradient));

  auto bmp = Render(l);
  // The box corner: black frame; inside near the corner: white fill.
  const TRect r = l.LabelRect();
  EXPECT_TRUE(IsBlack(At(*bmp, r.Left, r.Top + r.Height() / 2)));
  EXPECT_TRUE(IsWhite(At(*bmp, r.Left + 2, r.Top + 2)));
  int ink = 0;  // the text itself, inside the frame
  for (int y = r.Top + 3; y < r.Bottom - 3; ++y)
    for (int x = r.Left + 3; x < r.Right - 3; ++x) ink += IsBlack(At(*bmp, x, y));
  // Only a low limit, since the number of black pixels depends on the font.
  EXPECT_GT(ink, 5);

  l.SetLabelText("");
  l.Update();
  EXPECT_EQ(l.EndShapePoints().Shape, ieesArrow);
  EXPECT_TRUE(l.LabelRect().IsEmpty());
  EXPECT_EQ(l.Height(), plainHeight);
  EXPECT_EQ(l.Offset().Left, 0);
}

TEST(LineLayer, AutomaticLabelsStayOnTheReadableSide) {
  // The line points left, so its own upper side is the lower side on screen. The plain positions
  // follow the line's direction and appear reversed here, while the automatic ones go by the
  // screen.
  struct Case {
    TIELineLabelPos pos;
    bool labelAboveOnScreen;
  };
  // A line pointing left (theta = 180).
  const Case cases[] = {{ielpAutoAbove, true}, {ielpAbove, false}, {ielpAutoBelow, false},
                        {ielpBelow, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.pos));
    TIELineLayer l(nullptr);
    l.SetPoints(200, 100, 0, 100, iepbBitmap);
    l.SetLabelText("Label");
    l.SetLabelPosition(c.pos);
    l.Update();
    const TRect r = l.LabelRect();
    ASSERT_FALSE(r.IsEmpty());
    const int lineY = l.Offset().Top;  // the line's row inside the box
    if (c.labelAboveOnScreen) EXPECT_LT(r.Bottom, lineY + 1);
    else EXPECT_GT(r.Top, lineY - 1);
  }
}

TEST(LineLayer, LongLabelsAlongTheLineAreTruncated) {
  TIELineLayer l(nullptr);
  l.SetPoints(0, 0, 60, 0, iepbBitmap);
  l.SetLabelPosition(ielpAbove);
  l.SetLabelText("A rather long label for a short line");
  l.Update();
  EXPECT_FALSE(l.LabelRect().IsEmpty());
  // Along the line, the label may take no more than the line's 60 pixels.
  EXPECT_LE(l.LabelRect().Width(), 60);
  // With ieoHide a label that does not fit is dropped altogether, which shows as an empty
  // rectangle.
  l.SetTextOverflow(ieoHide);
  l.Update();
  EXPECT_TRUE(l.LabelRect().IsEmpty());
}

TEST(LineLayer, RulerLabelShowsTheLength) {
  TIELineLayer l(nullptr);
  l.SetPoints(0, 0, 300, 400, iepbBitmap);
  EXPECT_FALSE(l.SupportsFeature(ielfShape));
  l.SetRulerMode(iermLabel);
  l.Update();
  EXPECT_FALSE(l.LabelRect().IsEmpty());
  EXPECT_TRUE(l.SupportsFeature(ielfShape));
  // The ruler label's text comes from the line's length, so there is nothing for the user to edit.
  EXPECT_FALSE(l.SupportsFeature(ielfTextEditing));
}

TEST(LineLayer, CurvedLineBulgesAndSetsTheBox) {
  TIELineLayer l(nullptr);
  l.SetCurve(1);  // a half circle below the line from left to right
  l.Update();
  EXPECT_EQ(l.Offset().Top, 0);
  EXPECT_NEAR(l.Offset().Bottom, 50, 1);
  auto bmp = Render(l);
  const int bottom = bmp->Height() - 1;  // the arc's lowest point, kept on the last row
  EXPECT_TRUE(IsBlack(At(*bmp, 50, bottom)) || IsBlack(At(*bmp, 50, bottom - 1)));
  EXPECT_EQ(At(*bmp, 50, 10).a, 0);  // the chord is not drawn
}

TEST(LineLayer, CopiesLeaveTheLayoutAlone) {
  TIELineLayer l(nullptr);
  l.SetPoints(0, 0, 100, 40, iepbBitmap);
  l.SetStartShape(ieesCircle);
  l.SetLabelText("x");
  l.Update();
  const TRect offset = l.Offset(), label = l.LabelRect();
  const TIEEndShapeDrawInfo start = l.StartShapePoints();
  TIEBitmap copy;
  // Rendering at double size works out a larger layout. If that were written back, the layer's
  // offsets, label rectangle and shape points would no longer match its own box.
  l.CopyToBitmap(copy, l.Width() * 2, l.Height() * 2);
  EXPECT_EQ(copy.Width(), l.Width() * 2);
  EXPECT_EQ(l.Offset(), offset);
  EXPECT_EQ(l.LabelRect(), label);
  EXPECT_EQ(l.StartShapePoints(), start);
}

TEST(LineLayer, FontChangesRedoTheLayout) {
  TIELineLayer l(nullptr);
  l.SetLabelText("Size");
  l.Update();
  const int h = l.LabelRect().Height();
  // The layer gets no call when the font object is edited, so Update has to detect the change
  // itself.
  l.Font()->Size = 24;  // changed in place, not through a setter
  l.Update();
  EXPECT_GT(l.LabelRect().Height(), h);
  TIECanvasTextStyling thick;
  thick.SetBorderWidth(3);
  l.SetLabelTextStyling(thick);
  EXPECT_TRUE(l.UpdatePending());
}

TEST(LineLayer, Features) {
  TIELineLayer l(nullptr);
  EXPECT_TRUE(l.SupportsFeature(ielfPointEditing));
  EXPECT_FALSE(l.SupportsFeature(ielfFill));
  // A bar has no inside to fill, whereas a diamond does, so only the diamond turns the fill
  // feature on.
  l.SetEndShape(ieesBar);
  EXPECT_FALSE(l.SupportsFeature(ielfFill));
  l.SetEndShape(ieesDiamond);
  EXPECT_TRUE(l.SupportsFeature(ielfFill));
  EXPECT_FALSE(l.SupportsFeature(ielfGradient));
  l.SetReadOnly(true);
  EXPECT_FALSE(l.SupportsFeature(ielfTextEditing));
}

TEST(LineLayer, AssignCopiesTheLine) {
  TIELineLayer a(nullptr), b(nullptr);
  a.SetPoints(5, 6, 70, 80, iepbBitmap);
  a.SetStartShape(ieesDot);
  a.SetLabelText("copy");
  a.SetCurve(-0.5);
  b.Assign(a);
  EXPECT_EQ(b.LinePoint1(), (TPoint{5, 6}));
  EXPECT_EQ(b.LinePoint2(), (TPoint{70, 80}));
  EXPECT_EQ(b.StartShape(), ieesDot);
  EXPECT_EQ(b.LabelText(), "copy");
  EXPECT_DOUBLE_EQ(b.Curve(), -0.5);
  // Offsets are derived, so both layers must be updated before they can be compared.
  b.Update();
  a.Update();
  EXPECT_EQ(b.Offset(), a.Offset());
}

}  // namespace
}  // namespace zz
