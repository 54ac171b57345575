// Degenerate geometry and content for every vector layer kind: empty text,
// boxes of no size, coinciding or missing points, huge and non-finite
// coordinates, unknown shapes and sizes too large to allocate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "document/raster_image.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/outline_drawing.h"
#include "layers/polygon_simplify.h"
#include "layers/polyline_layer.h"
#include "layers/shape_drawing.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"

namespace zz {
namespace {

// NaN compares unequal to everything, itself included, so results computed from it are checked
// below with isfinite, isinf or ordering bounds rather than by equality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The tests that loop over this array pick up a kind added here. The canvas-limit and stored-width
// tests further down list their kinds themselves and need the same addition.
const TIELayerKind kVectorKinds[] = {ielkShape, ielkLine, ielkPolyline, ielkText};

// The caller owns the returned layer and dereferences it without a null check, so the factory has
// to know every kind passed in. Properties a test doesn't set keep their defaults.
std::unique_ptr<TIELayer> Make(TIELayerKind k) { return DefaultLayerFactory().CreateLayer(k, nullptr); }

// Counts pixels with non-zero alpha. A bitmap without an alpha channel gives -1, which stays
// distinct from 0 for a fully transparent one, though both fail a "> 0" test.
int InkCount(const TIEBitmap& b) {
  const TIEBitmap* a = b.AlphaChannelOrNull();
  if (!a) return -1;
  int n = 0;
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* row = a->GetScanline(y);
    // The comparison adds 0 or 1, so a faint antialiased pixel with alpha 1 counts as much as an
    // opaque one.
    for (int x = 0; x < b.Width(); ++x) n += row[x] > 0;
  }
  return n;
}

// Draws at the layer's own size, on screen and for copying, after an update.
void DrawEveryWay(TIELayer& l) {
  l.Update(true);
  // The second RenderContent call receives the bitmap the first one left in the pointer, so reuse
  // of an existing target is exercised as well as creation from null.
  std::unique_ptr<TIEBitmap> out;
  l.RenderContent(out, 0, 0, false, true, false, kDrawModeView);
  l.RenderContent(out, 0, 0, true, false, true, kDrawModeView);
  // RenderContent takes 0 x 0 for the layer's own size, while CopyToBitmap takes -1 x -1.
  TIEBitmap copy;
  l.CopyToBitmap(copy, -1, -1, true, false);
  (void)l.LayerRect();
  (void)l.ClientAreaBox();
}

// --- boxes of no size -------------------------------------------------------

TEST(DegenerateInput, BoxesWithoutSizeDrawAtLeastOnePixel) {
  // Covers both sides zero, both negative, just one side collapsed, a hugely negative side, and a
  // fraction that rounds down to nothing (0.4).
  const double sizes[][2] = {{0, 0}, {-5, -7}, {0, 40}, {40, 0}, {-1e9, 3}, {0.4, 0.4}};
  for (TIELayerKind k : kVectorKinds) {
    for (const auto& s : sizes) {
      SCOPED_TRACE(std::to_string(k) + ": " + std::to_string(s[0]) + " x " + std::to_string(s[1]));
      auto l = Make(k);
      l->SetWidthD(s[0]);
      l->SetHeightD(s[1]);
      EXPECT_NO_THROW(DrawEveryWay(*l));
      EXPECT_GE(l->Width(), 1);
      EXPECT_GE(l->Height(), 1);
      // A fresh pointer makes sure the size compared below comes from this call and not from a
      // picture left by DrawEveryWay.
      std::unique_ptr<TIEBitmap> out;
      l->RenderContent(out, 0, 0, false, true, false, kDrawModeView);
      ASSERT_TRUE(out);
      // Together with the checks that the box is at least 1 x 1, equality here means that even a 0
      // x 0 or -5 x -7 request yields a real picture.
      EXPECT_EQ(out->Width(), l->Width());
      EXPECT_EQ(out->Height(), l->Height());
    }
  }
}

// --- empty text ---------------------------------------------------------------

TEST(DegenerateInput, EmptyTextDrawsOnlyItsFrameAndSizesToTheMinimum) {
  struct Case {
    TColor border, fill;
    bool expectInk;
  };
  // With no letters to draw, ink can come only from the border or the fill: neither gives none,
  // and either one alone gives some.
  const Case cases[] = {{clNone, clNone, false}, {clBlack, clNone, true}, {clNone, clRed, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    TIETextLayer t(nullptr);
    t.SetText("");
    t.SetBorderColor(c.border);
    t.SetFillColor(c.fill);
    t.SetWidth(60);
    t.SetHeight(30);
    std::unique_ptr<TIEBitmap> out;
    // An assertion rather than an expectation, because the bitmap is dereferenced on the next
    // line.
    ASSERT_NO_THROW(t.RenderContent(out, 0, 0, false, true, false, kDrawModeView));
    EXPECT_EQ(InkCount(*out) > 0, c.expectInk);
    // Runs all six pairs of wrapping and overflow mode on the empty string, since fitting text to
    // a box has no extent to work with here. The last pair, no wrapping with ieoHide, is still set
    // when SizeToText runs.
    for (bool wrap : {true, false}) {
      t.SetWordWrap(wrap);
      for (TIETextOverflow o : {ieoTruncate, ieoShrink, ieoHide}) {
        t.SetTextOverflow(o);
        EXPECT_NO_THROW(t.RenderContent(out, 0, 0, false, true, false, kDrawModeView));
      }
    }
    // The box starts at 60 x 30. Sizing it to nothing must not collapse it: each side has to stay
    // at 10 or more.
    ASSERT_NO_THROW(t.SizeToText());
    EXPECT_GE(t.Width(), 10);
    EXPECT_GE(t.Height(), 10);
  }
}

// --- lines whose points coincide ---------------------------------------------

TEST(DegenerateInput, LineOfNoLengthKeepsABoxAndDraws) {
  struct Case {
    TIELineEndShape start, end;
    double curve;
    std::string label;
  };
  // End shapes, a curve and a label placed above the line all depend on the line's direction,
  // which two equal points don't define. The cases therefore mix these features instead of testing
  // a bare line only.
  const Case cases[] = {
      {ieesNone, ieesNone, 0, ""},
      {ieesArrow, ieesCircle, 0, ""},
      {ieesDiamond, ieesArrowBar, 0.5, "Label"},
      {ieesDecorative, ieesReverseArrow, -3, "A longer label"},
      {ieesBar, ieesDot, 0, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + std::to_string(c.start));
    TIELineLayer l(nullptr);
    l.SetLinePointsD({50, 50}, {50, 50});
    l.SetStartShape(c.start);
    l.SetEndShape(c.end);
    l.SetCurve(c.curve);
    l.SetLabelText(c.label);
    l.SetLabelPosition(ielpAbove);
    EXPECT_NO_THROW(DrawEveryWay(l));
    EXPECT_GE(l.Width(), 1);
    // The length must be exactly 0 even in the cases with a curve of 0.5 or -3, so bending may not
    // invent a distance between equal points.
    EXPECT_EQ(l.LineLength(), 0);
    // Turning or lengthening a line of no length keeps both points finite.
    EXPECT_NO_THROW(l.RotateLine(45, 0));
    EXPECT_NO_THROW(l.SetRotate(90));
    EXPECT_NO_THROW(DrawEveryWay(l));
    for (int i = 0; i < 2; ++i) {
      // Normalising a direction by a length of zero gives 0/0, which is NaN. Checking both points
      // after the two rotations catches such a value if it was stored back into the geometry.
      const TDPoint p = l.GetPoints(i);
      EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y)) << i;
    }
    // Growing from 0 to 30 has no direction to grow along, so the test demands only that the call
    // and the drawing succeed, not where the points end up.
    l.SetLineLength(30);
    EXPECT_NO_THROW(DrawEveryWay(l));
  }
}

// --- polylines of 0, 1 or 2 points -------------------------------------------

std::vector<TDPoint> FirstPoints(size_t n) {
  // The min keeps the end iterator inside the vector: n = 2 yields (10,10) and (60,30), and
  // anything above 3 yields all three points.
  const std::vector<TDPoint> all{{10, 10}, {60, 30}, {20, 50}};
  return std::vector<TDPoint>(all.begin(), all.begin() + std::min(n, all.size()));
}

TEST(DegenerateInput, ShortPolylinesDrawSimplifyMeasureAndConvert) {
  for (size_t n : {0u, 1u, 2u}) {
    for (bool closed : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (closed ? " closed" : " open"));
      TIEPolylineLayer p(nullptr);
      p.SetBounds(5, 5, 80, 60);
      p.SetPolylineClosed(closed);
      p.SetPointsD(FirstPoints(n), iepbBitmap);
      EXPECT_NO_THROW(DrawEveryWay(p));
      // The simplifiers must leave lines this short alone. Two points with a budget of 1 still
      // have to be two points when the count is compared with n below.
      EXPECT_NO_THROW(p.SimplifyPolygon(1));
      EXPECT_NO_THROW(p.SimplifyPolygon2(5));
      EXPECT_EQ(p.PointCount(), int32_t(n));
      EXPECT_TRUE(std::isfinite(p.CalculateLength()));
      EXPECT_TRUE(std::isfinite(p.CalculateArea()));
      // Length and area must be finite, but the centroid may be NaN, as an empty polyline has no
      // centre. Only infinity is ruled out.
      const TDPoint c = p.CalculateCentroid();
      EXPECT_FALSE(std::isinf(c.X) || std::isinf(c.Y));
      EXPECT_NO_THROW(p.FixRotation());
      EXPECT_GE(p.Width(), 1);

      // Into and out of the other kinds.
      for (TIELayerKind k : kVectorKinds) {
        SCOPED_TRACE(int(k));
        // Converts the short polyline to each kind and back again. The point count after the round
        // trip is left unchecked, as another kind need not hold the same points; only the direct
        // polyline copy below must keep n.
        auto other = Make(k);
        EXPECT_NO_THROW(other->Assign(p));
        EXPECT_NO_THROW(DrawEveryWay(*other));
        TIEPolylineLayer back(nullptr);
        EXPECT_NO_THROW(back.Assign(*other));
        EXPECT_NO_THROW(DrawEveryWay(back));
      }
      TIEPolylineLayer copy(nullptr);
      copy.Assign(p);
      EXPECT_EQ(copy.PointCount(), int32_t(n));
    }
  }
}

// --- huge and non-finite coordinates -----------------------------------------

struct FarCase {
  // The name labels failures because std::to_string would write 1e300 out as a number of 301
  // digits.
  const char* name;
  double v;
};
// The values 1e9 and -1e9 still fit a 32-bit integer, whereas the others do not. Converting those
// straight to an integer type is undefined in C++, so the drawing code has to bound them first.
const FarCase kFar[] = {{"1e9", 1e9},   {"-1e9", -1e9}, {"1e300", 1e300},
                        {"-1e300", -1e300}, {"NaN", kNaN}, {"inf", kInf}, {"-inf", -kInf}};

TEST(DegenerateInput, PolylinePointsFarOffOrNotFiniteNeverBreakDrawing) {
  for (const FarCase& f : kFar) {
    for (int which = 0; which < 3; ++which) {
      SCOPED_TRACE(std::string(f.name) + " at point " + std::to_string(which));
      // One coordinate of a sound triangle is replaced per round: X of point 0, X of point 1, then
      // Y of point 2. Each axis is thus hit while the other points stay ordinary.
      std::vector<TDPoint> pts{{0, 0}, {100, 0}, {50, 80}};
      (which == 2 ? pts[which].Y : pts[which].X) = f.v;
      TIEPolylineLayer p(nullptr);
      p.SetPolylineClosed(true);
      // Closing and filling the polygon sends the bad point through the fill as well as the
      // outline.
      p.SetFillColor(clRed);
      ASSERT_NO_THROW(p.SetPointsD(pts, iepbBitmap));
      EXPECT_NO_THROW(DrawEveryWay(p));
      EXPECT_NO_THROW(p.SimplifyPolygon(2));
      EXPECT_GE(p.Width(), 1);
      // Rendering at a sane size stays sane whatever the geometry says.
      std::unique_ptr<TIEBitmap> out;
      EXPECT_NO_THROW(p.RenderContent(out, 50, 50, false, true, false, kDrawModeView));
      // Converting to a shape carries the box derived from the bad points into another layer kind,
      // which must then cope with it too.
      TIEShapeLayer s(nullptr);
      EXPECT_NO_THROW(s.Assign(p));
      EXPECT_NO_THROW(DrawEveryWay(s));
    }
  }
}

TEST(DegenerateInput, LinePointsFarOffOrNotFiniteNeverBreakDrawing) {
  for (const FarCase& f : kFar) {
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(std::string(f.name) + " at point " + std::to_string(which));
      TIELineLayer l(nullptr);
      l.SetEndShape(ieesArrow);
      l.SetStartShape(ieesCircle);
      l.SetLabelText("Label");
      // Round 0 spoils the X of the start point, round 1 the Y of the end point. End shapes and a
      // label are already set, so they are placed from the spoiled geometry as well.
      TDPoint a{0, 0}, b{100, 40};
      (which ? b.Y : a.X) = f.v;
      ASSERT_NO_THROW(l.SetLinePointsD(a, b));
      EXPECT_NO_THROW(DrawEveryWay(l));
      std::unique_ptr<TIEBitmap> out;
      EXPECT_NO_THROW(l.RenderContent(out, 50, 50, false, true, false, kDrawModeView));
      // Curve and rotation are changed after the points are bad, and each change is followed by a
      // full draw so that a failure points to the step that caused it.
      EXPECT_NO_THROW(l.SetCurve(1));
      EXPECT_NO_THROW(DrawEveryWay(l));
      EXPECT_NO_THROW(l.SetRotate(30));
      EXPECT_NO_THROW(DrawEveryWay(l));
      (void)l.LineLength();
    }
  }
}

TEST(DegenerateInput, BoxesFarOffOrNotFiniteNeverBreakDrawing) {
  for (TIELayerKind k : kVectorKinds) {
    for (const FarCase& f : kFar) {
      SCOPED_TRACE(std::to_string(k) + " " + f.name);
      auto l = Make(k);
      // Only the position is extreme at first, so drawing at the layer's own size is still
      // reasonable. Once the size is extreme too, the layer is rendered at an explicit 40 x 40
      // instead.
      l->SetPosXD(f.v);
      l->SetPosYD(f.v);
      EXPECT_NO_THROW(DrawEveryWay(*l));
      const TRect r = l->LayerRect();
      // The edges must stay in order for NaN and infinite positions as well, so that code using
      // the rectangle never meets an inverted one.
      EXPECT_LE(r.Left, r.Right);
      EXPECT_LE(r.Top, r.Bottom);
      EXPECT_GE(r.Width(), 0);
      l->SetWidthD(f.v);
      l->SetHeightD(f.v);
      // Sizes that cannot be drawn are not drawn, but nothing escapes.
      std::unique_ptr<TIEBitmap> out;
      EXPECT_NO_THROW(l->RenderContent(out, 40, 40, false, true, false, kDrawModeView));
      EXPECT_NO_THROW((void)l->LayerRect());
    }
  }
}

TEST(DegenerateInput, LayerRectSaturatesInsteadOfOverflowing) {
  TIEShapeLayer s(nullptr);
  // The right edge would be 2147483000 + 5000 = 2147488000, which is 4353 above INT32_MAX, so it
  // stops at the maximum. The bottom edge, -2147483000 + 5000, fits and must remain exact.
  s.SetBounds(2147483000.0, -2147483000.0, 5000, 5000);
  const TRect r = s.LayerRect();
  EXPECT_EQ(r.Left, 2147483000);
  EXPECT_EQ(r.Right, INT32_MAX);
  EXPECT_EQ(r.Top, -2147483000);
  EXPECT_EQ(r.Bottom, -2147483000 + 5000);

  struct Case {
    TRect r;
    int32_t w, h;
  };
  // Full-range edges differ by 4294967295, too much for 32 bits, so the width clamps to INT32_MAX,
  // or to INT32_MIN when the edges are reversed, keeping the sign. The ordinary box gives 30 -
  // (-10) = 40 and 7 - 5 = 2.
  const Case cases[] = {
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, INT32_MAX, INT32_MAX},
      {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, INT32_MIN, INT32_MIN},
      {{-10, 5, 30, 7}, 40, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.Width(), c.w);
    EXPECT_EQ(c.r.Height(), c.h);
  }
}

// --- point reduction at any scale --------------------------------------------

// Indices in Src of the points kept in Kept (both in order).
std::vector<size_t> KeptIndices(const std::vector<TDPoint>& Src, const std::vector<TDPoint>& Kept) {
  // One forward walk matches each kept point to the next equal source point, so with duplicates
  // the earliest fitting index is reported. Indices, unlike coordinates, can be compared between
  // scales.
  std::vector<size_t> idx;
  size_t j = 0;
  for (size_t i = 0; i < Src.size() && j < Kept.size(); ++i)
    if (Src[i] == Kept[j]) {
      idx.push_back(i);
      ++j;
    }
  // Kept points left unmatched mean that a point was moved, invented or put out of order.
  EXPECT_EQ(j, Kept.size()) << "kept points are not a subsequence of the input";
  return idx;
}

// A wobbly star outline on whole-pixel coordinates.
std::vector<TDPoint> Star(double scale) {
  std::vector<TDPoint> pts;
  for (int i = 0; i < 120; ++i) {
    const double a = i * 2 * M_PI / 120;
    // Odd points lie near radius 200 and even ones near 330, plus 0 to 54 from the period of
    // seven. For i = 1 this is 200 + 9 = 209.
    const double r = (i % 2 ? 200 : 330) + (i % 7) * 9;
    // Rounding comes before scaling, so every scale holds exact multiples of the same whole
    // numbers. Rounding afterwards would change the shape slightly and could change which points
    // are kept.
    pts.push_back({std::round(400 + r * std::cos(a)) * scale, std::round(400 + r * std::sin(a)) * scale});
  }
  return pts;
}

TEST(DegenerateInput, SimplifyKeepsTheSamePointsAtHugeScale) {
  // At 1x two removals can fall into one 0.1 step of the tolerance and go in
  // one pass; from 10x on they come in separate passes. So 1x is compared only
  // for budgets free of such ties, 10x (exact tolerance steps) always.
  struct Case {
    int budget;
    bool tieFreeAt1x;
  };
  const Case cases[] = {{60, true}, {25, true}, {12, true}, {8, false}, {5, true}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    const auto one = Star(1), ten = Star(10);
    const auto a = KeptIndices(one, SimplifyToCount(one, c.budget));
    const auto a10 = KeptIndices(ten, SimplifyToCount(ten, c.budget));
    // The budget is an upper limit, not a target, as one pass can remove several points at once.
    EXPECT_LE(a.size(), size_t(c.budget));
    if (c.tieFreeAt1x) {
      EXPECT_EQ(a, a10);
    }
    for (double scale : {1e7, 1e9}) {
      SCOPED_TRACE(scale);
      const auto huge = Star(scale);
      const auto b = KeptIndices(huge, SimplifyToCount(huge, c.budget));
      // The 10x result is the reference here, so this comparison also holds for the budget of 8,
      // which is skipped at 1x.
      EXPECT_EQ(a10, b);

      // The layer must reach the same number of points as the free function does on the same
      // input. Only the count is compared.
      TIEPolylineLayer p(nullptr);
      p.SetPolylineClosed(true);
      p.SetPointsD(huge, iepbBitmap);
      p.SimplifyPolygon(c.budget);
      EXPECT_EQ(size_t(p.PointCount()), b.size());
    }
  }
}

TEST(DegenerateInput, SimplifyFinishesOnFarOffAndNotFinitePoints) {
  for (const FarCase& f : kFar) {
    SCOPED_TRACE(f.name);
    std::vector<TDPoint> pts = Star(1);
    // Point 17 is bad in both coordinates and point 60 in X alone, leaving 118 sound points around
    // them. The result must respect the budget of 10 yet keep at least two points.
    pts[17] = {f.v, f.v};
    pts[60].X = f.v;
    const auto out = SimplifyToCount(pts, 10);
    EXPECT_LE(out.size(), 10u);
    EXPECT_GE(out.size(), 2u);
    const auto one = SimplifyPoints(pts, 3);
    EXPECT_GE(one.size(), 2u);
  }
}

// --- unknown shapes ------------------------------------------------------------

TEST(DegenerateInput, ShapeValuesBeyondTheCatalogueRaiseTheirError) {
  for (int v : {124, 200, 255}) {
    SCOPED_TRACE(v);
    // The message is compared in full, with no space after the colon, as in "Unexpected
    // Shape:124". Rewording it in the drawing code breaks this test.
    const std::string want = "Unexpected Shape:" + std::to_string(v);
    TIEShapeLayer s(nullptr);
    s.SetShape(static_cast<TIEShape>(v));
    std::unique_ptr<TIEBitmap> out;
    // The message has to be inspected, hence try and catch instead of EXPECT_THROW. ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
      s.RenderContent(out, 0, 0, false, true, false, kDrawModeView);
      ADD_FAILURE() << "no error";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.what(), want);
    }
    // Calls the outline routine directly on a 20 x 20 canvas, so the same error is required
    // without a layer around it. The bitmap is declared before the canvas built on it and so
    // outlives it.
    TIEDPointsList cache, drawn;
    TIEBitmap b(20, 20, ie24RGB, double(clWhite), 255);
    TIECanvas c(b);
    try {
      DrawShapeOutline(&c, 0, 0, 20, 20, 1, 1, static_cast<TIEShape>(v), 0, 30, 0, clBlack, 1, 1, true,
                       clRed, clNone, gpgNone, 1, 0, true, cache, drawn, 0);
      ADD_FAILURE() << "no error";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.what(), want);
    }
    // A text frame of an unknown shape fails the same way, cleanly.
    TIETextLayer t(nullptr);
    t.SetBorderShape(static_cast<TIEShape>(v));
    // The border colour gives the text layer a frame to draw, which is what brings the unknown
    // shape into use.
    t.SetBorderColor(clBlack);
    EXPECT_THROW(t.RenderContent(out, 0, 0, false, true, false, kDrawModeView), EIEException);
  }
}

// --- sizes that cannot be allocated ------------------------------------------

TEST(DegenerateInput, UnallocatableSizesDrawNothingAndRaiseNothing) {
  for (TIELayerKind k : kVectorKinds) {
    SCOPED_TRACE(int(k));
    auto l = Make(k);
    l->SetFillColor(clRed);
    std::unique_ptr<TIEBitmap> out;
    // The request is for 4e12 pixels. Both a null result and a bitmap within kMaxBitmapPixels are
    // acceptable; an exception is not.
    EXPECT_NO_THROW(l->RenderContent(out, 2000000, 2000000, false, true, false, kDrawModeView));
    if (out) {
      // Widening to 64 bits before multiplying matters: 2000000 x 2000000 does not fit in 32 bits,
      // and a wrapped product could slip under the limit.
      EXPECT_LE(int64_t(out->Width()) * out->Height(), kMaxBitmapPixels);
    }
    EXPECT_NO_THROW(l->RenderContent(out, 2000000, 2000000, false, false, true, kDrawModeCopy));
    TIEBitmap copy;
    EXPECT_NO_THROW(l->CopyToBitmap(copy, 2000000, 2000000, true, false));
    EXPECT_LE(int64_t(copy.Width()) * copy.Height(), kMaxBitmapPixels);
    // The layer box itself at that size.
    l->SetWidthD(2000000);
    l->SetHeightD(2000000);
    EXPECT_NO_THROW(l->RenderContent(out, 0, 0, false, true, false, kDrawModeView));
    EXPECT_NO_THROW(l->CopyToBitmap(copy, -1, -1, true, false));
    // A later sane rendering still works.
    l->SetWidthD(30);
    l->SetHeightD(20);
    // Reuses the pointer from the oversized attempts, so a width of 30 shows that neither the
    // layer nor the target stayed stuck in the failed state.
    ASSERT_NO_THROW(l->RenderContent(out, 0, 0, false, true, false, kDrawModeView));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Width(), 30);
  }
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

// Cairo refuses surfaces above 32767 pixels a side; such pictures allocate
// but draw nothing, for every vector kind, and never raise (found by fuzzing).
TEST(DegenerateInput, PicturesBeyondTheCanvasLimitDrawNothing) {
  for (TIELayerKind k : {ielkShape, ielkText, ielkLine, ielkPolyline}) {
    auto l = DefaultLayerFactory().CreateLayer(k, nullptr);
    // At 40000 x 4 the picture has just 160000 pixels, so memory is no obstacle and only the
    // length of one side is out of range.
    std::unique_ptr<TIEBitmap> dest;
    EXPECT_NO_THROW(l->RenderContent(dest, 40000, 4, false, true, false, 0)) << int(k);
  }
}

}  // namespace
}  // namespace zz

namespace zz {
namespace {

// Widths, angles and font heights at the ends of their stored types draw
// without overflow and in bounded time (found by fuzzing DAZ records).
TEST(DegenerateInput, ExtremeStoredWidthsAnglesAndFontsDraw) {
  // INT32_MIN has no positive counterpart in 32 bits, so negating it overflows. INT32_MAX - 2
  // leaves room to add 2 but not 3, which catches small margins added to a width.
  const int32_t widths[] = {INT32_MAX, INT32_MIN, INT32_MAX - 2};
  for (int32_t w : widths) {
    SCOPED_TRACE(w);
    for (TIELayerKind k : {ielkShape, ielkPolyline, ielkText}) {
      auto l = Make(k);
      l->SetBorderColor(clRed);
      l->SetBorderWidth(w);
      EXPECT_NO_THROW(DrawEveryWay(*l)) << int(k);
    }
    // Lines are handled apart from the loop because their widths are set through the line and
    // label border setters instead of SetBorderWidth.
    TIELineLayer line(nullptr);
    line.SetLineWidth(w);
    line.SetLabelText("label");
    line.SetLabelBorderWidth(w);
    EXPECT_NO_THROW(DrawEveryWay(line));
    TIETextLayer text(nullptr);
    // The text styling carries a border width of its own, separate from the layer's frame, so it
    // is pushed to the extremes in a layer of its own.
    TIECanvasTextStyling s;
    s.SetBorderWidth(w);
    text.TextStyling().Assign(s);
    text.SetText("styled");
    EXPECT_NO_THROW(DrawEveryWay(text));
  }
  // Doubling 1e308 already exceeds the largest double. -2147483648 is the lowest 32-bit integer
  // and 4294967296 is 2^32, one past the unsigned range, so both probe angle reduction done with
  // integers.
  for (double r : {-1e308, 1e308, -2147483648.0, 4294967296.0, kNaN, kInf}) {
    SCOPED_TRACE(r);
    TIETextLayer text(nullptr);
    text.SetBorderColor(clRed);
    text.SetBorderRotate(r);
    text.SetText("turned");
    EXPECT_NO_THROW(DrawEveryWay(text));
  }
  // Font heights: the layout stays within a bounded size (a few letters at
  // the largest drawable height), and drawing it small stays cheap.
  for (int32_t h : {INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(h);
    TIELineLayer line(nullptr);
    line.SetLabelText("huge");
    // The label font is edited as a copy and must be set back, while the text layer's font is
    // changed in place through its pointer.
    TIEFont f = line.LabelFont();
    f.SetHeight(h);
    line.SetLabelFont(f);
    TIETextLayer text(nullptr);
    text.Font()->SetHeight(h);
    text.SetText("huge");
    text.SetAutoSize(true);
    for (TIELayer* l : {static_cast<TIELayer*>(&line), static_cast<TIELayer*>(&text)}) {
      l->Update(true);
      // The limit is 67108864 pixels, the area of an 8192 x 8192 square. Update runs first so that
      // the measured box reflects the new font height.
      EXPECT_LE(int64_t(l->Width()) * l->Height(), int64_t(1) << 26);
      std::unique_ptr<TIEBitmap> out;
      EXPECT_NO_THROW(l->RenderContent(out, 200, 100, false, true, false, kDrawModeView));
    }
  }
}

// Offsets are fractions of the box, so stored ones from a file can shift the
// text past either end of int; such text draws as text far outside the box:
// the frame alone.
TEST(DegenerateInput, TextOffsetsBeyondTheEndsOfIntDrawLikeFarOffText) {
  const auto draw = [](double angle, TIEAlignment align, double ox, double oy) {
    TIETextLayer t(nullptr);
    t.SetText("far away");
    // Automatic sizing is off so that the box stays 120 x 40 and the offsets, being fractions of
    // it, mean the same distance in both drawings compared.
    t.SetAutoSize(false);
    t.SetWidth(120);
    t.SetHeight(40);
    t.SetBorderColor(clRed);
    t.SetBorderWidth(2);
    t.SetAlignment(align);
    t.SetRotate(angle);
    t.SetTextOffsetX(ox);
    t.SetTextOffsetY(oy);
    auto out = std::make_unique<TIEBitmap>();
    t.CopyToBitmap(*out, -1, -1, true, false);
    // The text must not stretch the layer's rectangle towards its far position. EXPECT is needed
    // here, since gtest's fatal ASSERT macros work only in functions returning void.
    EXPECT_LT(t.LayerRect().Width(), 1000);
    return out;
  };
  // Flattens a picture for comparison: for a row 120 wide, 360 colour bytes and then 120 alpha
  // bytes. Going row by row leaves out any padding between rows. The bitmap must have an alpha
  // channel.
  const auto pixels = [](const TIEBitmap& b) {
    std::vector<uint8_t> v;
    for (int y = 0; y < b.Height(); ++y) {
      v.insert(v.end(), b.GetScanline(y), b.GetScanline(y) + 3 * b.Width());
      const uint8_t* a = b.AlphaChannelOrNull()->GetScanline(y);
      v.insert(v.end(), a, a + b.Width());
    }
    return v;
  };
  struct Offset {
    double x, y, farX, farY;  // the stored offset, and one that draws the same
  };
  // An offset of 50 moves text 50 x 120 = 6000 pixels, well outside the box yet far from overflow.
  // 2.2e7 x 120 = 2.64e9 passes the end of int, while 2.2e7 x 40 = 8.8e8 does not, so that case
  // overflows on one axis only.
  const Offset offsets[] = {{1e12, 0, 50, 0}, {-1e12, 0, -50, 0}, {0, 1e12, 0, 50},
                            {0, -1e12, 0, -50}, {2.2e7, -2.2e7, 50, -50},
                            {-kInf, kNaN, 0, 0}};  // not a number of boxes: no offset
  for (double angle : {0.0, 30.0})
    for (TIEAlignment align : {iejLeft, iejCenter, iejRight})
      for (const Offset& o : offsets) {
        SCOPED_TRACE(testing::Message() << angle << " " << int(align) << " " << o.x << "," << o.y);
        const auto got = draw(angle, align, o.x, o.y);
        const auto want = draw(angle, align, o.farX, o.farY);
        ASSERT_EQ(got->Width(), want->Width());
        ASSERT_EQ(got->Height(), want->Height());
        EXPECT_EQ(pixels(*got), pixels(*want));
        // Two blank pictures would also compare equal, so ink is required separately.
        EXPECT_GT(InkCount(*got), 0);  // the frame is drawn
      }
}

}  // namespace
}  // namespace zz
