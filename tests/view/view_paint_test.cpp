/*
 * Paints views and compares single pixels with expected colours, covering the backdrop, layers,
 * grips, selection boxes, shading and drawing events, then the switch between fast and
 * full-quality drawing. Most layer tests share a scene with a known zoom and scroll, where a
 * document point lands at twice its coordinate minus the scroll. Its Paint helper updates and
 * paints the view, then returns the back buffer for reading. The last tests step the host's timer
 * by hand, so no real time passes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "layers/canvas.h"
#include "test_host.h"

namespace zz {
namespace {

using test::THostedView;

// TRGB lists blue, green, red in that order, so {0, 0, 255} is red. TColor values go through RGBOf
// before they are compared with pixels.
constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kRed{0, 0, 255};
constexpr TRGB kCyan{255, 255, 0};  // red inverted
constexpr TRGB kGreen{0, 255, 0};

TRGB RGBOf(TColor c) { return TColor2TRGB(c); }

TEST(ViewBackground, SecondChessboardColour) {
  struct Case {
    TColor background, second, expected;
  };
  // With clNone as second colour the view picks one itself: white for clBtnFace, a light grey for
  // clWindow, otherwise the inverse of the background, such as 0xFFFFFF - 0x102030 = 0xEFDFCF. An
  // explicit colour, as in the last row, is used unchanged.
  const Case cases[] = {
      {clBtnFace, clNone, clWhite},     {clWindow, clNone, 0xEEEEEE},
      {0x102030, clNone, 0xEFDFCF},     {clWhite, clNone, clBlack},
      {clBtnFace, 0x00FF00, 0x00FF00},
  };
  for (const Case& c : cases) {
    TZuzirIzView view;
    view.SetBackground(c.background);
    view.SetChessboardStyle(8, bsSolid, clNone, c.second);
    EXPECT_EQ(view.Painter().ChessboardSecondColor(), c.expected) << std::hex << c.background;
  }
}

TEST(ViewBackground, ChessboardSquares) {
  // The 1 x 1 background is not drawn: the whole frame is background.
  THostedView v(42, 34, 1, 1);
  v.view.SetBackgroundStyle(iebsChessboard);
  v.view.SetChessboardStyle(8, bsSolid, clNone, clNone);
  v.view.Paint();
  const TIEBitmap& bb = v.view.BackBuffer();
  ASSERT_EQ(bb.Width(), 40);
  const TRGB face = RGBOf(clBtnFace);
  struct Case {
    int x, y;
    TRGB c;
  };
  // The square of a pixel is (x / 8, y / 8); an even sum shows the second colour, white here, and
  // an odd sum the background colour. For (39, 24) that is 4 + 3 = 7, so clBtnFace.
  const Case cases[] = {{0, 0, kWhite}, {7, 7, kWhite},  {8, 0, face},  {15, 7, face},
                        {8, 8, kWhite}, {0, 8, face},    {16, 0, kWhite}, {39, 31, face},
                        {39, 24, face}, {32, 16, kWhite}};
  for (const Case& c : cases) EXPECT_EQ(bb.GetPixelRGB(c.x, c.y), c.c) << c.x << "," << c.y;
}

TEST(ViewBackground, SolidAndOuterColour) {
  THostedView v(42, 34, 10, 10);  // a 10 x 10 document centred at (15, 11)
  v.view.SetBackground(0x123456);
  // An outer colour wins over the chessboard outside the document. Once it is reset to clNone
  // below, the solid style shows the plain background colour there.
  v.view.SetBackgroundOuter(clRed);
  v.view.SetBackgroundStyle(iebsChessboard);
  v.view.IEBitmap()->Fill(clBlue);
  v.view.Paint();
  const TIEBitmap& bb = v.view.BackBuffer();
  EXPECT_EQ(bb.GetPixelRGB(0, 0), kRed);     // outside the document
  EXPECT_EQ(bb.GetPixelRGB(16, 12), RGBOf(clBlue));
  v.view.SetBackgroundOuter(clNone);
  v.view.SetBackgroundStyle(iebsSolid);
  v.view.Paint();
  EXPECT_EQ(v.view.BackBuffer().GetPixelRGB(0, 0), RGBOf(0x123456));
}

// A white 100 x 80 background with a red 10 x 10 image layer at (20, 30),
// shown at 200 % scrolled to (30, 40) in a 102 x 82 control (with both bars).
struct Scene : ::testing::Test {
  THostedView v{102, 82, 100, 80};
  int32_t red = 0;
  void SetUp() override {
    red = v.view.LayersAdd(ielkImage, 20, 30, 10, 10);
    v.view.Layers(red)->GetBitmap()->Fill(clRed);
    // Without a border the layer's edge pixels keep their own red, which the exact edge checks
    // rely on.
    v.view.Layers(red)->SetBorderColor(clNone);
    v.view.SetZoom(200);
    v.view.SetViewXY(30, 40);
    // The expected coordinates in the tests hold only if this scroll was not clamped, so the setup
    // stops here when it was.
    ASSERT_EQ(v.view.ViewX(), 30);
    ASSERT_EQ(v.view.ViewY(), 40);
  }
  // Update marks the back buffer for redrawing, as Paint alone may find nothing to do. The result
  // refers to the view's own buffer, so its pixels should be read before the next call.
  const TIEBitmap& Paint() {
    v.view.Update();
    v.view.Paint();
    return v.view.BackBuffer();
  }
};

TEST_F(Scene, LayerAtTwiceTheSizeWhereTheScrollPutsIt) {
  const TIEBitmap& bb = Paint();
  // Document (20, 30) is zoomed (40, 60), minus the scroll (30, 40).
  EXPECT_EQ(v.view.Layers(red)->ClientAreaBox(), (TRect{10, 20, 30, 40}));
  struct Case {
    int x, y;
    TRGB c;
  };
  // The right and bottom edges are exclusive: (29, 39) is the last red pixel, while column 30 and
  // row 40 are white again.
  const Case cases[] = {{10, 20, kRed},   {29, 39, kRed},   {20, 30, kRed},  {9, 20, kWhite},
                        {30, 20, kWhite}, {10, 19, kWhite}, {10, 40, kWhite}, {0, 0, kWhite}};
  for (const Case& c : cases) EXPECT_EQ(bb.GetPixelRGB(c.x, c.y), c.c) << c.x << "," << c.y;
}

TEST_F(Scene, GripsOfTheCurrentLayerInTheGripStyle) {
  // Grips need the resize flag as well as a current layer that is not the background; the scene's
  // red layer became current when it was added.
  v.view.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  struct Shape {
    uint8_t shape;
    bool cornerIsBorder;  // the square's corner is on its outline, the circle's is not
  };
  for (const Shape s : {Shape{kGripShapeEllipse, false}, Shape{kGripShapeRectangle, true}}) {
    v.view.SetLayersGripStyle(clBlack, 0x00FF00, bsSolid, 3, s.shape, s.shape);
    const TIEBitmap& bb = Paint();
    // The order must follow the grip enumeration, since the loop adds g to ieTopLeft: four corners
    // clockwise from the top left, then the middles of the left, right, top and bottom sides.
    const TPoint expected[8] = {{10, 20}, {30, 20}, {30, 40}, {10, 40},
                                {10, 30}, {30, 30}, {20, 20}, {20, 40}};
    for (int g = 0; g < 8; ++g) {
      const TPoint c = v.view.GripCenter(red, static_cast<TIEGrip>(ieTopLeft + g));
      EXPECT_EQ(c, expected[g]) << g;
      EXPECT_EQ(bb.GetPixelRGB(c.X, c.Y), kGreen) << "grip " << g;
      EXPECT_EQ(bb.GetPixelRGB(c.X + 1, c.Y + 1), kGreen) << "grip " << g;
      // A grip size of 3 puts the outline three pixels from the centre. The limit of 100 lies
      // between the black pen and the green fill at 255, so a blended outline pixel still passes.
      const TRGB top = bb.GetPixelRGB(c.X, c.Y - 3);  // on the outline
      EXPECT_LT(top.g, 100) << "grip " << g;
      const TRGB corner = bb.GetPixelRGB(c.X - 3, c.Y - 3);
      if (s.cornerIsBorder) EXPECT_LT(corner.g, 100) << "grip " << g;
      else EXPECT_NE(corner, kGreen) << "grip " << g;
    }
    // Nothing drawn beyond the grip.
    EXPECT_EQ(bb.GetPixelRGB(20, 30), kRed);
    // The right-hand corner grip is centred at x = 30 and reaches 33, so 34 must already be white.
    EXPECT_EQ(bb.GetPixelRGB(34, 20), kWhite);
  }
}

TEST_F(Scene, NoGripsWithoutResizingOrOnOtherLayers) {
  v.view.SetLayersGripStyle(clBlack, 0x00FF00, bsSolid, 3, 0, 0);
  v.view.SetMouseInteractLayers(ML(mlMoveLayers));
  // Moving is still enabled, so the dotted box inverts this corner; the check is therefore for the
  // absence of green and not for red.
  EXPECT_NE(Paint().GetPixelRGB(10, 20), kGreen);
  v.view.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  v.view.SetLayersCurrent(0);  // the background: hidden box, no grips
  EXPECT_EQ(Paint().GetPixelRGB(10, 20), kRed);
  v.view.SetLayersCurrent(red);
  v.view.Layers(red)->SetLocked(true);
  EXPECT_NE(Paint().GetPixelRGB(10, 20), kGreen);
}

TEST_F(Scene, DefaultBoxIsADottedInversion) {
  v.view.SetMouseInteractLayers(ML(mlMoveLayers));
  const TIEBitmap& bb = Paint();
  // The outline runs through the layer's edge pixels, every other one inverted.
  EXPECT_EQ(bb.GetPixelRGB(10, 20), kCyan);
  EXPECT_EQ(bb.GetPixelRGB(11, 20), kRed);
  EXPECT_EQ(bb.GetPixelRGB(12, 20), kCyan);
  // The dots run on round the corner: (29, 20) is the 20th pixel.
  EXPECT_EQ(bb.GetPixelRGB(29, 20), kRed);
  // Counting from 0 at the corner (10, 20), even pixels are inverted. The top edge ends with
  // number 19 at (29, 20), so (29, 21) is number 20 and inverted: the pattern does not restart at
  // the corner.
  EXPECT_EQ(bb.GetPixelRGB(29, 21), kCyan);
  EXPECT_EQ(bb.GetPixelRGB(20, 30), kRed);  // inside untouched
  EXPECT_EQ(bb.GetPixelRGB(9, 20), kWhite);
}

TEST_F(Scene, CustomBoxReplacesTheDefault) {
  v.view.SetMouseInteractLayers(ML(mlMoveLayers));
  std::vector<int32_t> boxed;
  v.view.fOnDrawLayerBox = [&](TZuzirIzView* s, TIECanvas& c, int32_t i) {
    boxed.push_back(i);
    const TRect r = s->Layers(i)->ClientAreaBox();
    c.Pen().Color = clGreen;
    c.Brush().Clear = true;
    c.Rectangle(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
  };
  // With this switch on, the handler runs for layers that are not current too, in layer order.
  v.view.SetLayersDrawBox(true);
  const int32_t other = v.view.LayersAdd(ielkImage, 0, 0, 5, 5);
  v.view.Layers(other)->GetBitmap()->Fill(clBlue);
  // The layer just added became current, so the selection is put back; its box then shows that
  // being current is not required.
  v.view.SetLayersCurrent(red);
  const TIEBitmap& bb = Paint();
  EXPECT_EQ(boxed, (std::vector<int32_t>{red, other}));  // the background has no box
  EXPECT_EQ(bb.GetPixelRGB(9, 25), RGBOf(clGreen));
  // The custom outline runs one pixel outside the layer and its brush is clear, so the corner
  // pixel keeps its red.
  EXPECT_EQ(bb.GetPixelRGB(10, 20), kRed);  // no dotted inversion
}

TEST_F(Scene, ShadingOutsideTheCurrentLayer) {
  v.view.Layers(red)->SetDrawOuter(true);
  const TIEBitmap& bb = Paint();
  const TRGB grey{97, 97, 97};
  // The shade covers pixels whose x + y is even and leaves the others alone: (0, 0), (1, 1) and
  // (8, 20) are grey, (1, 0) stays white. The sum for (10, 20) is even too, but it lies inside the
  // layer.
  EXPECT_EQ(bb.GetPixelRGB(0, 0), grey);
  EXPECT_EQ(bb.GetPixelRGB(1, 1), grey);
  EXPECT_EQ(bb.GetPixelRGB(1, 0), kWhite);
  EXPECT_EQ(bb.GetPixelRGB(10, 20), kRed);  // inside the box
  EXPECT_EQ(bb.GetPixelRGB(8, 20), grey);
  EXPECT_EQ(bb.GetPixelRGB(31, 21), grey);
  v.view.SetLayersCurrent(0);
  EXPECT_EQ(Paint().GetPixelRGB(0, 0), kWhite);  // only the current layer shades
}

TEST_F(Scene, PerLayerEventInOrderWithBoxes) {
  std::vector<int32_t> order;
  std::vector<TRect> boxes;
  v.view.fOnDrawLayer = [&](TZuzirIzView*, TIEBitmap&, int32_t i, const TRect& box) {
    order.push_back(i);
    boxes.push_back(box);
  };
  v.view.Layers(red)->SetVisible(false);
  const int32_t top = v.view.LayersAdd(ielkImage, 0, 0, 4, 4);
  Paint();
  EXPECT_EQ(order, (std::vector<int32_t>{0, top}));
  // The event still comes for a layer scrolled out of sight: 0 * 2 - 30 = -30 and 0 * 2 - 40 =
  // -40, and the 4 x 4 layer is 8 pixels wide and high. The hidden red layer gets none.
  EXPECT_EQ(boxes[1], (TRect{-30, -40, -22, -32}));
}

TEST_F(Scene, PaintToExWithoutBackgroundOrGadgets) {
  v.view.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  v.view.SetLayersGripStyle(clBlack, 0x00FF00, bsSolid, 3, 0, 0);
  // The target is filled beforehand so that untouched pixels can be recognised. The bottom layer
  // is hidden as well, since its white would otherwise cover (0, 0).
  TIEBitmap out(v.view.ClientWidth(), v.view.ClientHeight(), TColor(0x0000FF00), 255);
  v.view.Layers(0)->SetVisible(false);
  v.view.PaintToEx(out, nullptr, false, false);
  EXPECT_EQ(out.GetPixelRGB(0, 0), kGreen);  // untouched: no background
  EXPECT_EQ(out.GetPixelRGB(10, 20), kRed);  // no grip over the corner
  const TRect upd{0, 0, 15, 25};
  TIEBitmap clipped(v.view.ClientWidth(), v.view.ClientHeight(), TColor(0x00FF0000), 255);
  v.view.PaintToEx(clipped, &upd, true, false);
  EXPECT_EQ(clipped.GetPixelRGB(12, 22), kRed);
  // This point lies in the middle of the red layer, so the surviving fill shows that drawing was
  // cut off at the rectangle.
  EXPECT_EQ(clipped.GetPixelRGB(20, 30), RGBOf(0xFF0000));  // outside the update rectangle
}

// The view is unstable for four ticks after a scroll or zoom; meanwhile layers
// are drawn fast, then a full-quality update follows and the timer stops.
TEST(ViewDelayedQuality, CountdownOverTheHostTimer) {
  THostedView v(402, 302, 1000, 800);
  v.view.SetViewXY(10, 10);
  EXPECT_FALSE(v.host.TimerRunning);  // the background alone needs no delay
  v.view.LayersAdd(ielkShape, 10, 10, 50, 50);
  v.view.SetMouseInteractLayers(ML(mlMoveLayers) | ML(mlResizeLayers));
  v.view.SetViewXY(20, 20);
  EXPECT_TRUE(v.host.TimerRunning);
  EXPECT_EQ(v.host.TimerInterval, 210);
  EXPECT_EQ(v.view.ViewStable(), 4);
  EXPECT_TRUE(v.view.LayersFastDrawingActive());
  // Cleaning the buffer here means that the dirty flag after the fourth tick comes from the end of
  // the countdown and not from the scroll.
  v.view.Paint();
  ASSERT_FALSE(v.view.BackBufferDirty());
  for (int i = 0; i < 3; ++i) v.view.TimerTick();
  EXPECT_TRUE(v.host.TimerRunning);
  EXPECT_FALSE(v.view.BackBufferDirty());
  EXPECT_TRUE(v.view.LayersFastDrawingActive());
  v.view.TimerTick();
  EXPECT_FALSE(v.host.TimerRunning);
  EXPECT_EQ(v.view.ViewStable(), 0);
  EXPECT_FALSE(v.view.LayersFastDrawingActive());
  EXPECT_TRUE(v.view.BackBufferDirty());  // the full-quality redraw is due

  // A new change during the countdown restarts it.
  v.view.SetZoom(200);
  v.view.TimerTick();
  // The zoom had started a countdown that was one tick old; the scroll sets it back to the full
  // four, which RunTimer then has to work through.
  v.view.SetViewXY(300, 300);
  EXPECT_EQ(v.view.ViewStable(), 4);
  EXPECT_EQ(v.host.RunTimer(v.view), 4);
}

TEST(ViewDelayedQuality, FastDrawingModesAndFilter) {
  THostedView v(402, 302, 1000, 800);
  v.view.LayersAdd(ielkShape, 10, 10, 50, 50);
  EXPECT_FALSE(v.view.LayersFastDrawingActive());  // not editing layers
  v.view.SetMouseInteractLayers(ML(mlMoveLayers));
  v.view.SetLayersFastDrawing(iefFast);
  // In this mode fast drawing is on without any scroll or zoom before it, as long as layers can be
  // edited.
  EXPECT_TRUE(v.view.LayersFastDrawingActive());
  v.view.SetMouseInteractGeneral(MI(miSelect));
  EXPECT_FALSE(v.view.LayersFastDrawingActive());  // never while selecting
  v.view.SetMouseInteractGeneral(0);
  v.view.SetLayersFastDrawing(iefNormal);
  v.view.SetZoomFilter(rfBicubic);
  v.view.SetDelayZoomFilter(true);
  v.view.SetZoom(300);
  EXPECT_EQ(v.view.ViewStable(), 4);
  EXPECT_FALSE(v.view.LayersFastDrawingActive());
  // While the view is unstable the zoom filter is held back, and it returns when the countdown
  // ends. Fast layer drawing stays off in the same period, as iefNormal is set.
  EXPECT_EQ(v.view.DisplayFilter(), rfNone);
  v.host.RunTimer(v.view);
  EXPECT_EQ(v.view.DisplayFilter(), rfBicubic);
  TIEPaintContext ctx;
  v.view.FillPaintContext(ctx, 1);
  EXPECT_EQ(ctx.Filter, rfBicubic);
  EXPECT_FALSE(ctx.FastDrawingActive);
  EXPECT_TRUE(ctx.SolidBackground);
}

}  // namespace
}  // namespace zz
