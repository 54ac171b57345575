/*
 * Sets properties on a shape layer, renders it to a bitmap and probes pixels, alpha and the
 * layer's point lists. The fixture gives each test its own layer, and Render goes through
 * CopyToBitmap; tests that need fast output, a measuring mode, the display ratio or a reused
 * picture call RenderContent directly. The layer keeps its generated outline from one rendering to
 * the next, so several tests check when that outline is reused and when a setter discards it. A
 * rendered bitmap is a snapshot, so properties must be set before rendering. The last test places
 * a layer in a stack and looks at the merged picture.
 */
#include "layers/shape_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "document/points_list.h"
#include "document/raster_image.h"
#include "layers/layer_factory.h"

namespace zz {
namespace {

// Reports 255 for a picture without an alpha channel, so such a picture counts as fully opaque.
int AlphaAt(const TIEBitmap& b, int x, int y) {
  const TIEBitmap* a = b.AlphaChannelOrNull();
  return a ? a->GetScanline(y)[x] : 255;
}

bool Near(TRGB c, TColor want, int tol = 2) {
  const TRGB w = TColor2TRGB(want);
  return std::abs(c.r - w.r) <= tol && std::abs(c.g - w.g) <= tol && std::abs(c.b - w.b) <= tol;
}

// A dark, opaque pixel: the black border (antialiased edges count when mostly black).
bool IsBorder(const TIEBitmap& b, int x, int y) {
  // The limits keep the red fill out, as its red channel is 255, and also faint edge pixels. An
  // opaque pixel that is half black and half red has red near 127 and does not count.
  const TRGB c = b.GetPixelRGB(x, y);
  return AlphaAt(b, x, y) > 128 && c.r < 100 && c.g < 100 && c.b < 100;
}

int InkCount(const TIEBitmap& b) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += AlphaAt(b, x, y) > 0;
  return n;
}

struct ShapeLayer : ::testing::Test {
  // Has no owner. The framework builds a new fixture for each test, so settings carry over only
  // between the steps and loop rounds of a single test.
  TIEShapeLayer layer{nullptr};
  // A size of -1 asks for the layer's own size, 100 x 100 unless a test has changed it.
  std::unique_ptr<TIEBitmap> Render(int w = -1, int h = -1, bool alpha = true) {
    auto out = std::make_unique<TIEBitmap>();
    layer.CopyToBitmap(*out, w, h, alpha, false);
    return out;
  }
};

TEST_F(ShapeLayer, NewLayerIsARedEllipseWithAThinBlackBorder) {
  EXPECT_EQ(layer.Shape(), iesEllipse);
  EXPECT_EQ(layer.ShapeModifier(), 0);
  EXPECT_EQ(layer.AutoCurving(), 0);
  // The pointer is kept in a local because the reference below refers into it. Binding a reference
  // to *Render() directly would leave it dangling at the end of the statement.
  const auto pb = Render();
  const TIEBitmap& b = *pb;
  ASSERT_EQ(b.Width(), 100);
  ASSERT_EQ(b.Height(), 100);
  EXPECT_TRUE(Near(b.GetPixelRGB(50, 50), clRed));
  EXPECT_TRUE(IsBorder(b, 50, 0) || IsBorder(b, 50, 1));
  EXPECT_TRUE(IsBorder(b, 0, 50) || IsBorder(b, 1, 50));
  // Red only three pixels from the edge shows that the border is thin.
  EXPECT_TRUE(Near(b.GetPixelRGB(50, 3), clRed, 40));
  // Even (10, 10) is outside: it is 40 pixels from the centre both ways, a distance of about 57
  // against a radius of 50.
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}, {10, 10}})
    EXPECT_EQ(AlphaAt(b, x, y), 0) << x << "," << y;
}

TEST_F(ShapeLayer, WithoutAlphaTheBackgroundIsWhite) {
  const auto bPic = Render(-1, -1, false);
  const TIEBitmap& b = *bPic;
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetPixelRGB(0, 0), (TRGB{255, 255, 255}));
  EXPECT_TRUE(Near(b.GetPixelRGB(50, 50), clRed));
}

TEST_F(ShapeLayer, RotatedRectangleLeavesTheBoxCornersEmpty) {
  layer.SetShape(iesRectangle);
  layer.SetRotate(45);
  const auto bPic = Render();
    const TIEBitmap& b = *bPic;
  EXPECT_TRUE(Near(b.GetPixelRGB(50, 50), clRed));
  for (auto [x, y] : {std::pair{2, 2}, {97, 2}, {2, 97}, {97, 97}})
    EXPECT_EQ(AlphaAt(b, x, y), 0) << x << "," << y;
  // The turned square still reaches the middle of every side.
  EXPECT_GT(AlphaAt(b, 50, 1), 0);
  EXPECT_GT(AlphaAt(b, 1, 50), 0);
}

TEST_F(ShapeLayer, GradientRunsFromFillColorToFillColor2) {
  layer.SetShape(iesRectangle);
  // Without a border the probes one pixel from the edge read the gradient itself.
  layer.SetBorderColor(clNone);
  layer.SetFillColor(clRed);
  layer.SetFillColor2(clBlue);
  struct Case { TIEGDIPlusGradient g; std::pair<int, int> first, second; };
  const Case cases[] = {
      {gpgVertical, {50, 1}, {50, 98}},
      {gpgHorizontal, {1, 50}, {98, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.g));
    layer.SetFillGradient(c.g);
    const auto bPic = Render();
    const TIEBitmap& b = *bPic;
    // One pixel from the end, the gradient has moved about 1 to 2 % of the way, some 4 levels of
    // 255, well within the tolerance of 12.
    EXPECT_TRUE(Near(b.GetPixelRGB(c.first.first, c.first.second), clRed, 12));
    EXPECT_TRUE(Near(b.GetPixelRGB(c.second.first, c.second.second), clBlue, 12));
  }
  // The same colour twice, or gpgNone, is a plain fill.
  layer.SetFillGradient(gpgNone);
  // The second colour is still blue here, so red at the bottom proves that it is ignored.
  EXPECT_TRUE(Near(Render()->GetPixelRGB(50, 98), clRed));
  layer.SetFillGradient(gpgVertical);
  layer.SetFillColor2(clRed);
  EXPECT_TRUE(Near(Render()->GetPixelRGB(50, 98), clRed));
}

TEST_F(ShapeLayer, BorderAndFillEachDisappearWithClNone) {
  struct Case {
    const char* name;
    TIEShape shape;
    int rotate;
    TColor fill, border;
    bool centreFilled, edgeBorder;
  };
  // Rectangles appear both unturned and turned because the two are drawn differently: directly, or
  // through a generated outline. A missing fill or border has to work on both routes.
  const Case cases[] = {
      {"ellipse, no fill", iesEllipse, 0, clNone, clBlack, false, true},
      {"rectangle, no fill", iesRectangle, 0, clNone, clBlack, false, true},
      {"star, no fill", iesStar6, 0, clNone, clBlack, false, true},
      {"turned rectangle, no fill", iesRectangle, 90, clNone, clBlack, false, true},
      {"rectangle, no border", iesRectangle, 0, clRed, clNone, true, false},
      {"turned rectangle, no border", iesRectangle, 90, clRed, clNone, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layer.SetShape(c.shape);
    layer.SetRotate(c.rotate);
    layer.SetFillColor(c.fill);
    layer.SetBorderColor(c.border);
    const auto bPic = Render();
    const TIEBitmap& b = *bPic;
    EXPECT_EQ(AlphaAt(b, 50, 50) == 255, c.centreFilled);
    // The comparison above would accept a half-transparent centre as not filled, so the alpha must
    // also be exactly 0.
    if (!c.centreFilled) {
      EXPECT_EQ(AlphaAt(b, 50, 50), 0);
    }
    // The star's and the rectangles' outlines pass through the top middle.
    const bool edge = IsBorder(b, 50, 0) || IsBorder(b, 50, 1);
    EXPECT_EQ(edge, c.edgeBorder);
    // With no border the fill has to reach the outermost pixels; no gap may remain where the
    // stroke would have been.
    if (!c.edgeBorder) {
      EXPECT_TRUE(Near(b.GetPixelRGB(50, 0), clRed));
      EXPECT_TRUE(Near(b.GetPixelRGB(0, 50), clRed));
    }
  }
  // Neither: nothing at all, and no failure.
  layer.SetBorderColor(clNone);
  layer.SetFillColor(clNone);
  EXPECT_EQ(InkCount(*Render()), 0);
  EXPECT_EQ(Render(-1, -1, false)->GetPixelRGB(50, 50), (TRGB{255, 255, 255}));
}

TEST_F(ShapeLayer, WideBorderStaysInsideTheBox) {
  layer.SetShape(iesRectangle);
  layer.SetBorderWidth(10);
  // Covers the directly drawn rectangle and the one drawn from its outline, which must place the
  // stroke alike.
  for (int rotate : {0, 90}) {
    SCOPED_TRACE(rotate);
    layer.SetRotate(rotate);
    const auto bPic = Render();
    const TIEBitmap& b = *bPic;
    // The stroke's outer edge lies on the box's edge pixels, none of it is cut off.
    for (auto [x, y] : {std::pair{1, 50}, {98, 50}, {50, 1}, {50, 98}, {8, 50}, {91, 50}})
      EXPECT_TRUE(IsBorder(b, x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 50}, {99, 50}, {50, 0}, {50, 99}})
      EXPECT_GE(AlphaAt(b, x, y), 100) << x << "," << y;
    // The 10-pixel stroke ends near column 10, so 12 is already fill, and 87 is its mirror image
    // on the right.
    EXPECT_TRUE(Near(b.GetPixelRGB(12, 50), clRed));
    EXPECT_TRUE(Near(b.GetPixelRGB(87, 50), clRed));
  }
}

TEST_F(ShapeLayer, FillOpacityIsTheFillsAlpha) {
  layer.SetFillOpacity(0.5);
  const auto bPic = Render();
    const TIEBitmap& b = *bPic;
  // Half of 255 is 127.5, so either rounding is accepted. The colour check below shows that the
  // opacity changes only the alpha and does not mix the red with a background.
  EXPECT_NEAR(AlphaAt(b, 50, 50), 128, 1);
  EXPECT_TRUE(Near(b.GetPixelRGB(50, 50), clRed, 2));
}

// Pixels that are neither empty nor fully covered.
int PartialPixels(const TIEBitmap& b) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const int a = AlphaAt(b, x, y);
      n += a > 0 && a < 255;
    }
  return n;
}

TEST_F(ShapeLayer, EdgesAreSmoothOnlyWithAntiAliasAndNotInFastOutput) {
  // One shape drawn directly and one drawn from an outline, since smoothing has to be right on
  // both routes.
  for (TIEShape s : {iesEllipse, iesStar5}) {
    SCOPED_TRACE(int(s));
    layer.SetShape(s);
    layer.SetAntiAlias(true);
    EXPECT_GT(PartialPixels(*Render()), 20);
    std::unique_ptr<TIEBitmap> fast;
    // The first flag asks for fast output, which overrides the antialiasing still switched on in
    // the layer.
    layer.RenderContent(fast, 100, 100, true, true, false, 0);
    EXPECT_EQ(PartialPixels(*fast), 0);
    layer.SetAntiAlias(false);
    EXPECT_EQ(PartialPixels(*Render()), 0);
  }
}

TEST_F(ShapeLayer, MeasuringModesDrawNothing) {
  for (uint8_t mode : {2, 3}) {
    std::unique_ptr<TIEBitmap> dest;
    layer.RenderContent(dest, 50, 50, false, true, false, mode);
    // The pointer is still null, so these modes do not even allocate a picture.
    EXPECT_EQ(dest, nullptr);
  }
}

TEST_F(ShapeLayer, RedrawingStartsFromAClearPicture) {
  std::unique_ptr<TIEBitmap> dest;
  layer.SetShape(iesRectangle);
  layer.RenderContent(dest, 100, 100, false, true, false, 0);
  layer.SetShape(iesTriangle);
  // Gets the bitmap from the first call back. If it were not cleared, the rectangle's corner would
  // remain around the triangle.
  layer.RenderContent(dest, 100, 100, false, true, false, 0);
  EXPECT_EQ(AlphaAt(*dest, 5, 5), 0);  // the rectangle's corner is gone
}

TEST_F(ShapeLayer, ScaledRenderingScalesTheBorderUnlessLocked) {
  layer.SetShape(iesRectangle);
  layer.SetBorderWidth(4);
  // Doubling the size from 100 to 200 doubles the 4-pixel border to 8: column 6 is border and
  // column 10 is fill.
  const auto scaledPic = Render(200, 200);
  const TIEBitmap& scaled = *scaledPic;
  EXPECT_TRUE(IsBorder(scaled, 6, 100));  // 8 pixels wide
  EXPECT_TRUE(Near(scaled.GetPixelRGB(10, 100), clRed));
  layer.SetScaleLocking(ieslBorder);
  const auto lockedPic = Render(200, 200);
  const TIEBitmap& locked = *lockedPic;
  EXPECT_TRUE(IsBorder(locked, 2, 100));  // 4 pixels wide
  // The locked border keeps its 4 pixels, so column 6, still border in the scaled picture, is fill
  // here.
  EXPECT_TRUE(Near(locked.GetPixelRGB(6, 100), clRed));
}

TEST_F(ShapeLayer, DisplayRatioCentresTheDrawingInAWiderPicture) {
  layer.SetShape(iesRectangle);
  layer.SetBorderColor(clNone);
  std::unique_ptr<TIEBitmap> dest;
  // The third flag keeps the layer's proportions. Its 100 x 100 drawing lands in columns 50 to 149
  // of the 200, so 52 is just inside while 20 and 180 stay empty.
  layer.RenderContent(dest, 200, 100, false, true, true, 1);
  EXPECT_EQ(AlphaAt(*dest, 20, 50), 0);
  EXPECT_EQ(AlphaAt(*dest, 180, 50), 0);
  EXPECT_TRUE(Near(dest->GetPixelRGB(100, 50), clRed));
  EXPECT_TRUE(Near(dest->GetPixelRGB(52, 50), clRed));
  // With the flag off the drawing is stretched over the full width, and column 20 is filled.
  layer.RenderContent(dest, 200, 100, false, true, false, 1);
  EXPECT_TRUE(Near(dest->GetPixelRGB(20, 50), clRed));
}

TEST_F(ShapeLayer, DrawnPointsAreInTheLayersOwnPixels) {
  layer.SetShape(iesStar5);
  std::unique_ptr<TIEBitmap> dest;
  layer.RenderContent(dest, 200, 200, false, true, false, 0);  // a view at 200 %
  ASSERT_GT(layer.DrawnPointCount(), 0);
  double x0, y0, x1, y1;
  ASSERT_TRUE(layer.DrawnPointsList().GetPointsRange(x0, y0, x1, y1));
  EXPECT_NEAR(x0, 0.5, 0.01);
  // Left in pixels of the 200 % view, the right end would be near 198 instead of 99.
  EXPECT_NEAR(x1, 99, 0.01);
  EXPECT_NEAR(y1, 99, 0.01);
}

TEST_F(ShapeLayer, OutlineIsGeneratedOnceAndDiscardedByChanges) {
  layer.SetShape(iesStar5);
  Render();
  const int32_t n = layer.CachedShapePoints().PointCount();
  ASSERT_GT(n, 0);
  Render(300, 300);  // another zoom reuses it
  EXPECT_EQ(layer.CachedShapePoints().PointCount(), n);

  // Each change must empty the stored outline and mark the layer as modified. Besides the setters,
  // a forced update does the same without any property changing.
  struct Change { const char* name; std::function<void(TIEShapeLayer&)> apply; };
  const Change changes[] = {
      {"shape", [](TIEShapeLayer& l) { l.SetShape(iesStar6); }},
      {"modifier", [](TIEShapeLayer& l) { l.SetShapeModifier(7); }},
      {"curving", [](TIEShapeLayer& l) { l.SetAutoCurving(20); }},
      {"width", [](TIEShapeLayer& l) { l.SetWidth(l.Width() + 40); }},
      {"height", [](TIEShapeLayer& l) { l.SetHeightD(l.HeightD() + 40); }},
      {"force update", [](TIEShapeLayer& l) { l.Update(true); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Goes back to the star and renders, so that every round starts with a filled outline whatever
    // the previous change did. The added width and height stay.
    layer.SetShape(iesStar5);
    Render();
    ASSERT_GT(layer.CachedShapePoints().PointCount(), 0);
    // Cleared just before the change, so that the flag read afterwards can only come from it.
    layer.SetModified(false);
    c.apply(layer);
    EXPECT_EQ(layer.CachedShapePoints().PointCount(), 0);
    EXPECT_TRUE(layer.Modified());
  }
  // Without force, Update keeps everything.
  Render();
  layer.Update(false);
  EXPECT_GT(layer.CachedShapePoints().PointCount(), 0);
}

TEST_F(ShapeLayer, ResizingRebuildsTheOutlineForTheNewProportions) {
  // The name plate's side notches are 12 % of the smaller side deep.
  layer.SetShape(iesNamePlate);
  layer.SetBorderColor(clNone);
  // Walks in from the left along the middle row until the first ink. The width limit ends the walk
  // on an empty row and then returns the full width.
  const auto notchDepth = [](const TIEBitmap& b) {
    int d = 0;
    while (d < b.Width() && AlphaAt(b, d, b.Height() / 2) == 0) ++d;
    return d;
  };
  const auto squarePic = Render();
  const int square = notchDepth(*squarePic);
  EXPECT_NEAR(square, 12, 1);
  // The smaller side stays 100, so the depth stays 12. An outline kept from the square and merely
  // stretched would give 24 at width 200 and 36 at 300.
  for (int w : {200, 300}) {
    layer.SetWidth(w);
    EXPECT_EQ(notchDepth(*Render()), square) << w;
  }
}

TEST_F(ShapeLayer, LightningStaysSquareInAWideBox) {
  layer.SetShape(iesLightningLeft);
  layer.SetBorderColor(clNone);
  layer.SetWidth(200);
  const auto [lo, hi] = [&] {
    const auto pic = Render();
    // Both ends start beyond the picture on the wrong side, so the first ink pixel sets them both.
    int l = 200, h = -1;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (AlphaAt(*pic, x, y) > 0) {
          l = std::min(l, x);
          h = std::max(h, x);
        }
    return std::pair{l, h};
  }();
  // The square's side is the height, 100, and it is centred in 200 columns, which gives 50 to 149.
  EXPECT_NEAR(lo, 50, 1);
  EXPECT_NEAR(hi, 149, 1);
}

TEST_F(ShapeLayer, ModifierChangesTheDrawing) {
  layer.SetShape(iesCustomShape);
  layer.SetShapeModifier(4);  // square standing on a vertex
  const auto diamondPic = Render();
    const TIEBitmap& diamond = *diamondPic;
  layer.SetShapeModifier(50);  // nearly round
  const auto roundPic = Render();
    const TIEBitmap& round = *roundPic;
  // (20, 20) is 30 pixels from the centre both ways. The diamond ends where the two distances add
  // up to 50, and 60 is beyond that; the circle reaches 50 in a straight line, and 42 is within
  // it.
  EXPECT_EQ(AlphaAt(diamond, 20, 20), 0);
  EXPECT_GT(AlphaAt(round, 20, 20), 0);
}

TEST_F(ShapeLayer, CurvingRoundsTheCorners) {
  layer.SetShape(iesRectangle);
  layer.SetBorderColor(clNone);
  // Taken before curving, to show that the corner pixel is covered at first and that curving is
  // what empties it.
  EXPECT_GT(AlphaAt(*Render(), 3, 3), 0);
  layer.SetAutoCurving(100);
  const auto curvedPic = Render();
    const TIEBitmap& curved = *curvedPic;
  EXPECT_EQ(AlphaAt(curved, 3, 3), 0);
  EXPECT_TRUE(Near(curved.GetPixelRGB(50, 50), clRed));
}

TEST_F(ShapeLayer, EveryCatalogueShapeDrawsSomething) {
  for (int s = 0; s < kShapeCount; ++s) {
    SCOPED_TRACE(ShapeDisplayName(static_cast<TIEShape>(s)));
    // A separate layer for each shape, so that no outline or size carries over from the one
    // before.
    TIEShapeLayer l(nullptr);
    l.SetShape(static_cast<TIEShape>(s));
    l.SetWidth(64);
    l.SetHeight(64);
    TIEBitmap b;
    ASSERT_NO_THROW(l.CopyToBitmap(b, -1, -1, true, false));
    ASSERT_EQ(b.Width(), 64);
    // A low limit out of 4096 pixels: it catches shapes that come out empty without judging their
    // form.
    EXPECT_GT(InkCount(b), 40);
  }
}

TEST_F(ShapeLayer, ShapeBeyondTheCatalogueFailsWhenDrawn) {
  layer.SetShape(static_cast<TIEShape>(200));
  // Setting an unknown shape and asking for its ratio do not throw; it reports 0, as a shape
  // without a preferred ratio does. Only drawing fails.
  EXPECT_EQ(layer.PreferredAspectRatio(), 0);
  try {
    Render();
    FAIL() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Unexpected Shape:200");
  }
  // ... unless there is nothing to draw.
  layer.SetFillColor(clNone);
  layer.SetBorderColor(clNone);
  // With no fill and no border the drawing ends before the shape's value is looked at.
  EXPECT_NO_THROW(Render());
}

TEST_F(ShapeLayer, PreferredRatioIsTheShapes) {
  struct Case { TIEShape s; double r; };
  // A ratio of 0 stands for no preference, as for the ellipse, which stretches to any box. The
  // crown's 5.0 keeps the division from being done in integers.
  for (const Case& c : {Case{iesEllipse, 0}, {iesHeart, 1}, {iesMale, 0.375}, {iesCrown, 5.0 / 3}}) {
    layer.SetShape(c.s);
    EXPECT_DOUBLE_EQ(layer.PreferredAspectRatio(), c.r);
  }
}

TEST_F(ShapeLayer, LockedRatioIsTheUnrotatedBoxs) {
  struct Case { int w, h; double rotate, want; };
  // The third case, traced: a 120 x 60 box turned by 30 degrees is 120 cos 30 + 60 sin 30 = 134
  // wide and 120 sin 30 + 60 cos 30 = 112 high, so the result must be 2 and not 134 / 112. At 90
  // degrees the sides swap, giving 0.5.
  const Case cases[] = {
      {100, 50, 0, 2},
      {100, 50, 90, 0.5},
      {134, 112, 30, 2.0},  // a 120 x 60 box turned by 30 degrees
      {100, 100, 45, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    TIEShapeLayer l(nullptr);
    l.SetWidth(c.w);
    l.SetHeight(c.h);
    l.SetRotate(c.rotate);
    // Comes last because the ratio is worked out from the size and angle set above. The tolerance
    // below allows for the box being rounded to whole pixels.
    l.SetAspectRatioLocked(true);
    EXPECT_NEAR(l.OriginalAspectRatio(), c.want, 0.03);
  }
}

// Columns of a picture that hold any ink.
std::pair<int, int> InkColumns(const TIEBitmap& b) {
  // An empty picture returns its width and -1, so the high end is below the low end.
  int lo = b.Width(), hi = -1;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (AlphaAt(b, x, y) > 0) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  return {lo, hi};
}

TEST_F(ShapeLayer, LockedRatioKeepsTurnedShapesInProportion) {
  struct Case {
    const char* name;
    TIEShape shape;
    bool locked;
    double original;
    bool fillsWidth;
  };
  const Case cases[] = {
      {"free heart", iesHeart, false, 0, true},
      {"heart at its own ratio", iesHeart, true, 0, false},
      {"rectangle locked at 2", iesRectangle, true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEShapeLayer l(nullptr);
    l.SetShape(c.shape);
    l.SetWidth(200);
    l.SetHeight(100);
    l.SetRotate(30);
    l.SetAspectRatioLocked(c.locked);
    // Has to follow the lock, which works out a ratio by itself as the previous test shows. A
    // value of 0 leaves the heart with its own ratio of 1.
    l.SetOriginalAspectRatio(c.original);
    TIEBitmap b;
    l.CopyToBitmap(b, -1, -1, true, false);
    const auto [lo, hi] = InkColumns(b);
    // The widest possible difference is 199, so more than 190 means that the shape reaches across
    // the whole box.
    EXPECT_EQ(hi - lo > 190, c.fillsWidth) << lo << ".." << hi;
  }
}

TEST_F(ShapeLayer, LockWithoutRatioDrawsFreeShapesAsUnlocked) {
  for (TIEShape s : {iesRectangle, iesEllipse}) {
    SCOPED_TRACE(int(s));
    TIEShapeLayer free(nullptr), locked(nullptr);
    for (TIEShapeLayer* l : {&free, &locked}) {
      l->SetShape(s);
      l->SetWidth(120);
      l->SetHeight(70);
    }
    locked.SetAspectRatioLocked(true);
    // Removes the ratio that locking has just stored, leaving a lock with nothing to hold to.
    locked.SetOriginalAspectRatio(0);
    TIEBitmap a, b;
    free.CopyToBitmap(a, -1, -1, true, false);
    locked.CopyToBitmap(b, -1, -1, true, false);
    bool same = true;
    // The flag stops both loops at the first difference, so a mismatch gives one failure and not
    // up to 8400.
    for (int y = 0; y < 70 && same; ++y)
      for (int x = 0; x < 120 && same; ++x)
        same = a.GetPixelRGB(x, y) == b.GetPixelRGB(x, y) && AlphaAt(a, x, y) == AlphaAt(b, x, y);
    EXPECT_TRUE(same);
  }
}

TEST_F(ShapeLayer, SupportsFeature) {
  for (TIELayerFeatures f : {ielfFill, ielfGradient, ielfShape, ielfBorder, ielfRotation})
    EXPECT_TRUE(layer.SupportsFeature(f)) << int(f);
  for (TIELayerFeatures f : {ielfPointEditing, ielfTextEditing, ielfFont, ielfMoveRotationCenter})
    EXPECT_FALSE(layer.SupportsFeature(f)) << int(f);

  struct Case { TIEShape s; int w, h; double original; bool offered; };
  // A box of 200 x 100 has ratio 2. The heart at a remembered ratio of 2 is still offered the
  // feature because its own ratio is 1; the rectangle has no ratio of its own, so matching the
  // remembered one is enough to withhold it.
  const Case cases[] = {
      {iesRectangle, 200, 100, 0, false},  // stretches freely, nothing to restore
      {iesHeart, 100, 100, 0, false},
      {iesHeart, 200, 100, 0, true},       // away from the heart's own ratio
      {iesRectangle, 200, 100, 1, true},   // away from the remembered ratio
      {iesHeart, 200, 100, 2, true},       // at the remembered ratio, not at its own
      {iesRectangle, 200, 100, 2, false},
  };
  for (const Case& c : cases) {
    TIEShapeLayer l(nullptr);
    l.SetShape(c.s);
    l.SetWidth(c.w);
    l.SetHeight(c.h);
    l.SetOriginalAspectRatio(c.original);
    EXPECT_EQ(l.SupportsFeature(ielfAspectRatio), c.offered) << int(c.s) << " " << c.original;
  }
}

TEST_F(ShapeLayer, AssignCopiesTheShapeData) {
  TIEShapeLayer src(nullptr);
  // The three values differ from a new layer's ellipse, 0 and 0, so the checks cannot pass on
  // defaults.
  src.SetShape(iesCustomStar);
  src.SetShapeModifier(9);
  src.SetAutoCurving(30);
  layer.Assign(src);
  EXPECT_EQ(layer.Shape(), iesCustomStar);
  EXPECT_EQ(layer.ShapeModifier(), 9);
  EXPECT_EQ(layer.AutoCurving(), 30);
}

TEST(ShapeLayerDocument, MergedDocumentShowsTheShapeAtItsPlace) {
  TIELayerStack stack{DefaultLayerFactory()};
  stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
  stack.IEBitmap()->Allocate(120, 90, TColor(0xFFFFFF), 255);
  const int idx = stack.LayersAdd(ielkShape, 30, 20, 40, 40);
  // The cast relies on the factory creating this class for the kind requested, which the next
  // check supports. The pointer is borrowed from the stack and not deleted here.
  auto* shape = static_cast<TIEShapeLayer*>(stack.Layers(idx));
  ASSERT_EQ(shape->Kind(), ielkShape);
  ASSERT_EQ(shape->PosX(), 30);
  ASSERT_EQ(shape->Width(), 40);
  shape->SetShape(iesRectangle);
  shape->SetFillColor(clBlue);
  TIEBitmap out;
  ASSERT_TRUE(stack.LayersSaveMergedTo(out));
  ASSERT_EQ(out.Width(), 120);
  // The layer covers columns 30 to 69 and rows 20 to 59. The probes take its middle, a point just
  // inside its corner, its left border, and then points to the left, right and above.
  EXPECT_TRUE(Near(out.GetPixelRGB(50, 40), clBlue));
  EXPECT_TRUE(Near(out.GetPixelRGB(33, 23), clBlue));
  EXPECT_TRUE(Near(out.GetPixelRGB(30, 40), clBlack, 60));  // its border
  EXPECT_TRUE(Near(out.GetPixelRGB(25, 40), clWhite));
  EXPECT_TRUE(Near(out.GetPixelRGB(75, 40), clWhite));
  EXPECT_TRUE(Near(out.GetPixelRGB(50, 15), clWhite));
  // The background and the shape are both still there: merging into another bitmap does not
  // flatten the stack.
  EXPECT_EQ(stack.LayersCount(), 2);

  shape->SetShape(iesEllipse);
  ASSERT_TRUE(stack.LayersSaveMergedTo(out));
  EXPECT_TRUE(Near(out.GetPixelRGB(50, 40), clBlue));
  EXPECT_TRUE(Near(out.GetPixelRGB(32, 22), clWhite));  // outside the ellipse
}

}  // namespace
}  // namespace zz
