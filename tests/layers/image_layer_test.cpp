/*
 * Tests image layers end to end: construction, loading through the picture dialog, rendering,
 * cropping, resampling, conversion from other layers and the magnifier. Tests of a layer alone
 * pass a null owner, while two fixtures build a layer stack, one with a scripted dialog and reader
 * and one with a lens over a colour ramp. Many tests first reset the modified or pending flags, so
 * that a later check shows what the tested call did by itself. TRGB values are written blue,
 * green, red, so red reads {0, 0, 255}.
 */
#include "layers/image_layer.h"

#include <gtest/gtest.h>

#include <string>

#include "document/composition.h"
#include "document/layer_stack.h"
#include "layers/layer_factory.h"
#include "layers/shape_layer.h"

namespace zz {
namespace {

// The cast is unchecked and the pointer is dereferenced at once, so pass only a non-null layer
// known to be an image: one added as ielkImage, or layer 0.
TIEImageLayer& AsImage(TIELayer* l) { return *static_cast<TIEImageLayer*>(l); }

// A stack whose picture dialog answers with fPick ("" = cancel) and whose
// reader hands out a w x h picture of one colour (or fails for "bad").
struct ImageDoc : ::testing::Test {
  TIELayerStack stack{DefaultLayerFactory()};
  std::string fPick;
  // Counts reader calls, so a test can prove that a cancelled dialog never gets as far as reading
  // a file.
  int fLoadCalls = 0;
  void SetUp() override {
    stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
    // A new image layer added without a size gets a bitmap as large as this background, 200 x 200.
    stack.IEBitmap()->Allocate(200, 200, clWhite, 255);
    // Both callbacks capture the fixture and read fPick when they run, so a test may set it at any
    // point before opening the dialog.
    stack.fOpenPictureDialog = [this](std::string& fn) {
      fn = fPick;
      return !fPick.empty();
    };
    stack.fLoadPicture = [this](const std::string& fn, TIEBitmap& into) {
      ++fLoadCalls;
      // Returns before Allocate, so a failed read leaves the bitmap it was given as it was. The
      // unreadable-file test depends on that.
      if (fn == "bad") return false;
      into.Allocate(400, 200, clBlue, 255);
      return true;
    };
  }
  // The editor's new image layer: background-coloured, shrunk to 100 x 100.
  TIEImageLayer& AddShrunkImageLayer() {
    TIEImageLayer& l = AsImage(stack.Layers(stack.LayersAdd(ielkImage)));
    // These setters change only the displayed box. The bitmap stays 200 x 200, so box and pixel
    // sizes differ, which the dialog tests need.
    l.SetWidth(100);
    l.SetHeight(100);
    l.SetPosX(40);
    l.SetPosY(40);
    return l;
  }
};

TEST(ImageLayer, DefaultsAndConstructors) {
  TIEImageLayer fromSize(nullptr, 30, 0);
  EXPECT_EQ(fromSize.Picture().PixelFormat(), ie24RGB);
  EXPECT_EQ(fromSize.Picture().Width(), 30);
  // The requested height of 0 was raised to 1.
  EXPECT_EQ(fromSize.Picture().Height(), 1);
  EXPECT_EQ(fromSize.BorderColor(), clNone);
  EXPECT_EQ(fromSize.BorderWidth(), 1);
  EXPECT_EQ(fromSize.ResampleFilter(), rfFastLinear);
  EXPECT_FALSE(fromSize.UseResampleFilter());
  EXPECT_EQ(fromSize.Magnify, (TIELayerMagnification{false, 2.0, iemRectangle, iemCanvas}));
  EXPECT_EQ(fromSize.ApplySmoothing(), clNone);
  // (-1, -1) is the value before any drawing. The lens tests show real corners appearing once the
  // stack is drawn.
  EXPECT_EQ(fromSize.RotatedClientAreaPts[0], (TPoint{-1, -1}));
  EXPECT_FALSE(fromSize.IsResized());
  EXPECT_FALSE(fromSize.Modified());

  TIEBitmap tpl(7, 5, ie8g, 10.0);
  tpl.SetLocation(ieFile);
  TIEImageLayer shaped(nullptr, tpl);
  EXPECT_EQ(shaped.Picture().Width(), 7);
  EXPECT_EQ(shaped.Picture().Height(), 5);
  EXPECT_EQ(shaped.Picture().PixelFormat(), ie8g);
  EXPECT_EQ(shaped.Picture().Location(), ieFile);
  // ie8g has one byte per pixel, so this is column 3 of row 2. It holds white, not the 10 the
  // template was filled with.
  EXPECT_EQ(shaped.Picture().GetScanline(2)[3], 255) << "the template's pixels are not copied";
  EXPECT_EQ(shaped.Width(), 7);
}

TEST(ImageLayer, SetDefaultsResetsTheKindFields) {
  TIEImageLayer l(nullptr, 4, 4);
  // Every value set here differs from its default, so a field that SetDefaults skipped would show
  // up below.
  l.SetResampleFilter(rfBicubic);
  l.SetUseResampleFilter(true);
  l.Magnify = {true, 4.0, iemEllipse, iemBackgroundLayer};
  l.SetBorderColor(clRed);
  l.SetDefaults();
  EXPECT_EQ(l.ResampleFilter(), rfFastLinear);
  EXPECT_FALSE(l.UseResampleFilter());
  EXPECT_FALSE(l.Magnify.Enabled);
  EXPECT_EQ(l.BorderColor(), clNone);
}

TEST(ImageLayer, AssignCopiesPixelsFilterAndMagnifier) {
  TIEImageLayer src(nullptr, 3, 2);
  src.Picture().Fill(clRed);
  src.SetResampleFilter(rfLanczos3);
  src.SetUseResampleFilter(true);
  src.Magnify = {true, 3.0, iemEllipse, iemBackgroundLayer};
  // Starts at 1 x 1, so finding a width of 3 afterwards proves that Assign took over the source's
  // dimensions and not just its settings.
  TIEImageLayer dst(nullptr, 1, 1);
  dst.Assign(src);
  EXPECT_EQ(dst.Picture().Width(), 3);
  // The last pixel of the 3 x 2 picture, which exists only if the whole bitmap was copied.
  EXPECT_EQ(dst.Picture().GetPixelRGB(2, 1), (TRGB{0, 0, 255}));
  EXPECT_EQ(dst.ResampleFilter(), rfLanczos3);
  EXPECT_TRUE(dst.UseResampleFilter());
  EXPECT_EQ(dst.Magnify, src.Magnify);
}

TEST_F(ImageDoc, OpenDialogFitsThePictureIntoTheBoxCentred) {
  TIEImageLayer& l = AddShrunkImageLayer();
  fPick = "wide.png";
  EXPECT_TRUE(l.ExecuteOpenDialog());
  EXPECT_EQ(l.Picture().Width(), 400);
  EXPECT_EQ(l.Picture().Height(), 200);
  // The 400 x 200 picture is scaled by 1/4 to fit 100 x 100, giving 100 x 50. The 50 spare rows
  // are split evenly, so the top moves from 40 to 40 + 25 = 65.
  EXPECT_EQ(l.Width(), 100);
  EXPECT_EQ(l.Height(), 50);
  EXPECT_EQ(l.PosX(), 40);
  EXPECT_EQ(l.PosY(), 65);
  EXPECT_TRUE(l.Modified());
}

TEST_F(ImageDoc, CancelledDialogChangesNothing) {
  TIEImageLayer& l = AddShrunkImageLayer();
  l.SetModified(false);
  // Taken after the layer is set up, because the fixture's own setters may repaint.
  const int repaints = stack.RepaintCount();
  fPick.clear();
  EXPECT_FALSE(l.ExecuteOpenDialog());
  EXPECT_EQ(fLoadCalls, 0);
  EXPECT_EQ(l.Picture().Width(), 200) << "still the background-sized bitmap";
  EXPECT_EQ(l.Width(), 100);
  EXPECT_EQ(l.Height(), 100);
  EXPECT_EQ(l.PosY(), 40);
  EXPECT_FALSE(l.Modified());
  EXPECT_EQ(stack.RepaintCount(), repaints);
}

TEST_F(ImageDoc, UnreadableFileFailsAfterTheChangeAndTheFitting) {
  TIEImageLayer& l = AddShrunkImageLayer();
  l.SetHeight(50);  // 100 x 50 box over a 200 x 200 bitmap
  l.SetModified(false);
  fPick = "bad";
  // The result is false, yet the layer is not left alone: it is marked modified and its box is
  // refitted around the old bitmap. Callers can't take false to mean that nothing changed.
  EXPECT_FALSE(l.ExecuteOpenDialog());
  EXPECT_TRUE(l.Modified());
  // The square bitmap refitted into the 100 x 50 box: 50 x 50, centred.
  EXPECT_EQ(l.Width(), 50);
  EXPECT_EQ(l.Height(), 50);
  // The box went from 100 to 50 wide, so centring moves the left edge from 40 to 40 + 25 = 65.
  EXPECT_EQ(l.PosX(), 65);
}

TEST(ImageLayer, OpenDialogWithoutOwnerOrDialog) {
  // With no owner there is no stack to supply a dialog, so the call reports failure.
  TIEImageLayer free(nullptr, 5, 5);
  EXPECT_FALSE(free.ExecuteOpenDialog());
  TIELayerStack stack(DefaultLayerFactory());  // no dialog installed
  TIEImageLayer& l = AsImage(stack.Layers(stack.LayersAdd(ielkImage, 0, 0, 5, 5)));
  EXPECT_FALSE(l.ExecuteOpenDialog());
}

TEST_F(ImageDoc, RestoreSizeShowsTheNaturalSizeWithoutMoving) {
  TIEImageLayer& l = AddShrunkImageLayer();
  fPick = "wide.png";
  ASSERT_TRUE(l.ExecuteOpenDialog());
  // Loading has set the modified flag. It and the pending flag are cleared so the last two checks
  // speak for RestoreSize alone.
  l.SetModified(false);
  stack.SetPendingLayersChange(false);
  l.RestoreSize();
  EXPECT_EQ(l.Width(), 400);
  EXPECT_EQ(l.Height(), 200);
  EXPECT_EQ(l.PosX(), 40);
  EXPECT_EQ(l.PosY(), 65);
  EXPECT_FALSE(l.Modified());
  EXPECT_FALSE(stack.PendingLayersChange());
}

// A 400 x 200 white picture with a 4-pixel black border.
void MakeBorderedLayer(TIEImageLayer& l) {
  // Clear also returns the layer to its natural size, so the displayed size is 400 x 200 whatever
  // the layer was before.
  l.Clear(clWhite, 400, 200);
  l.SetBorderColor(clBlack);
  l.SetBorderWidth(4);
}

TEST(ImageLayer, CopyToBitmapDrawsTheBorderAtFullSizeThenScales) {
  TIEImageLayer l(nullptr, 1, 1);
  MakeBorderedLayer(l);
  TIEBitmap full;
  // A size of 0 x 0 asks for the full size. The border then covers columns 0 to 3 and rows 196 to
  // 199, so 3 and 196 are its last black pixels and 4 and 195 the first white ones.
  l.CopyToBitmap(full, 0, 0, false, false);
  ASSERT_EQ(full.Width(), 400);
  EXPECT_EQ(full.GetPixelRGB(3, 100), (TRGB{0, 0, 0}));
  EXPECT_EQ(full.GetPixelRGB(4, 100), (TRGB{255, 255, 255}));
  EXPECT_EQ(full.GetPixelRGB(200, 196), (TRGB{0, 0, 0}));
  EXPECT_EQ(full.GetPixelRGB(200, 195), (TRGB{255, 255, 255}));
  EXPECT_EQ(l.Picture().GetPixelRGB(0, 0), (TRGB{255, 255, 255})) << "the layer's pixels stay clean";

  TIEBitmap small;
  // The border is painted before scaling and shrinks with the picture. Painted afterwards it would
  // still be 4 pixels wide, and column 2 and row 47 would be black. The limits 80 and 200 leave
  // room for blending by the resampler.
  l.CopyToBitmap(small, 100, 50, false, false);
  ASSERT_EQ(small.Width(), 100);
  ASSERT_EQ(small.Height(), 50);
  // 4 pixels scaled by 1/4: about one pixel wide.
  EXPECT_LT(small.GetPixelRGB(0, 25).r, 80);
  EXPECT_GT(small.GetPixelRGB(2, 25).r, 200);
  EXPECT_LT(small.GetPixelRGB(50, 49).r, 80);
  EXPECT_GT(small.GetPixelRGB(50, 47).r, 200);
}

TEST(ImageLayer, DisplayAspectRatioCentresOnWhite) {
  TIEImageLayer l(nullptr, 1, 1);
  l.Clear(clRed, 40, 20);
  l.SetWidth(200);  // displayed 200 x 100: ratio 2
  l.SetHeight(100);
  TIEBitmap out;
  // The last argument keeps the displayed ratio of 2, so a 60 x 60 target gets a 60 x 30 picture
  // with 15 white rows above and below.
  l.CopyToBitmap(out, 60, 60, true, true);
  ASSERT_EQ(out.Width(), 60);
  ASSERT_EQ(out.Height(), 60);
  // The picture is 60 x 30 in rows 15..44.
  EXPECT_EQ(out.GetPixelRGB(30, 5), (TRGB{255, 255, 255}));
  EXPECT_EQ(out.GetPixelRGB(30, 14), (TRGB{255, 255, 255}));
  EXPECT_EQ(out.GetPixelRGB(30, 15), (TRGB{0, 0, 255}));
  EXPECT_EQ(out.GetPixelRGB(0, 44), (TRGB{0, 0, 255}));
  EXPECT_EQ(out.GetPixelRGB(30, 45), (TRGB{255, 255, 255}));

  TIEBitmap stretched;
  // The same call without the ratio fills all 60 rows, so row 5 is now red.
  l.CopyToBitmap(stretched, 60, 60, true, false);
  EXPECT_EQ(stretched.GetPixelRGB(30, 5), (TRGB{0, 0, 255}));
}

TEST(ImageLayer, RenderContentAlphaAndCalculateOnlyModes) {
  TIEImageLayer l(nullptr, 1, 1);
  l.Clear(clRed, 4, 4);
  // A single transparent pixel is enough to tell a rendering that keeps alpha from one flattened
  // onto white.
  l.Picture().SetAlpha(1, 1, 0);
  std::unique_ptr<TIEBitmap> dest;
  // dest is null here and RenderContent creates the bitmap. The second flag asks for an alpha
  // channel, and the next call turns it off while reusing dest.
  l.RenderContent(dest, 0, 0, false, true, false, 0);
  ASSERT_TRUE(dest);
  EXPECT_EQ(dest->Width(), 4);
  EXPECT_EQ(dest->GetAlpha(1, 1), 0);

  l.RenderContent(dest, 4, 4, false, false, false, 0);
  EXPECT_FALSE(dest->HasAlphaChannel());
  EXPECT_EQ(dest->GetPixelRGB(1, 1), (TRGB{255, 255, 255})) << "transparent pixels show white";
  EXPECT_EQ(dest->GetPixelRGB(2, 2), (TRGB{0, 0, 255}));

  // Modes 2 and 3 only calculate, so the null pointer must come back null.
  for (uint8_t mode : {uint8_t{2}, uint8_t{3}}) {
    std::unique_ptr<TIEBitmap> none;
    l.RenderContent(none, 4, 4, false, true, false, mode);
    EXPECT_FALSE(none) << int(mode);
  }
}

// A w x h picture of green whose only opaque pixels are the rectangle
// (x0, y0) - (x1, y1), inclusive, in red.
void MakeIsland(TIEImageLayer& l, int w, int h, int x0, int y0, int x1, int y1) {
  // The surroundings are green but fully transparent, so a crop that keeps too much shows up as a
  // green pixel or a larger size.
  l.Clear(clLime, w, h);
  TIEBitmap& b = l.Picture();
  // Must come before the loop, which makes the island opaque again pixel by pixel.
  b.AlphaChannel()->Fill(0);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      b.SetPixelRGB(x, y, TRGB{0, 0, 255});
      b.SetAlpha(x, y, 255);
    }
}

TEST(ImageLayer, CropAlphaKeepsTheOpaquePixelsInPlace) {
  // The island covers columns 10 to 29 and rows 20 to 39, so it is 20 x 20. At natural size the
  // layer moves from (5, 5) to (5 + 10, 5 + 20) = (15, 25). Shown at double size, the offsets
  // double too: (5 + 20, 5 + 40) = (25, 45), in a 40 x 40 box.
  struct Case {
    double resizeFactor;  // 0 = natural size
    int wantPosX, wantPosY, wantW, wantH;
  } cases[] = {{0, 15, 25, 20, 20}, {2, 25, 45, 40, 40}};
  for (const Case& c : cases) {
    TIEImageLayer l(nullptr, 1, 1);
    MakeIsland(l, 50, 60, 10, 20, 29, 39);
    l.SetPosX(5);
    l.SetPosY(5);
    if (c.resizeFactor != 0) {
      l.SetWidthD(50 * c.resizeFactor);
      l.SetHeightD(60 * c.resizeFactor);
    }
    ASSERT_TRUE(l.CropAlpha());
    EXPECT_EQ(l.Picture().Width(), 20);
    EXPECT_EQ(l.Picture().Height(), 20);
    // Checking the first and the last pixel shows that the crop includes the island's edges on
    // both sides.
    EXPECT_EQ(l.Picture().GetPixelRGB(0, 0), (TRGB{0, 0, 255}));
    EXPECT_EQ(l.Picture().GetAlpha(19, 19), 255);
    EXPECT_EQ(l.PosX(), c.wantPosX);
    EXPECT_EQ(l.PosY(), c.wantPosY);
    EXPECT_EQ(l.Width(), c.wantW);
    EXPECT_EQ(l.Height(), c.wantH);
  }
}

TEST(ImageLayer, CropAlphaOnATransparentPictureFails) {
  TIEImageLayer l(nullptr, 1, 1);
  l.Clear(clNone, 8, 6);  // transparent white
  l.SetPosX(3);
  // Cleared so the last check shows that a failed crop returns without touching the layer.
  l.SetModified(false);
  EXPECT_FALSE(l.CropAlpha());
  EXPECT_EQ(l.Picture().Width(), 8);
  EXPECT_EQ(l.PosX(), 3);
  EXPECT_FALSE(l.Modified());
}

TEST(ImageLayer, CropAlphaKeepsTheBitmapObject) {
  TIEImageLayer l(nullptr, 1, 1);
  MakeIsland(l, 9, 9, 2, 3, 4, 5);
  // Compared as a pointer: cropping replaces the contents of the bitmap, not the object, so
  // pointers obtained from GetBitmap still refer to the layer's picture.
  const TIEBitmap* before = l.GetBitmap();
  ASSERT_TRUE(l.CropAlpha());
  EXPECT_EQ(l.GetBitmap(), before);
  EXPECT_EQ(l.Picture().Width(), 3);
}

TEST(ImageLayer, ClearRaisesSizesToOneAndReturnsToNaturalSize) {
  // Sizes below 1 become 1, as 0 and -2 do in the second row. A colour gives an opaque picture
  // without an alpha channel, while clNone gives white pixels with alpha 0.
  struct Case {
    TColor fill;
    int w, h, wantW, wantH;
    TRGB pixel;
    bool alpha;
  } cases[] = {{clRed, 5, 3, 5, 3, {0, 0, 255}, false},
               {clBlue, 0, -2, 1, 1, {255, 0, 0}, false},
               {clNone, 2, 2, 2, 2, {255, 255, 255}, true}};
  for (const Case& c : cases) {
    TIEImageLayer l(nullptr, 10, 10);
    // Stretches the 10-pixel picture to 40, so IsResized can only be false below if Clear dropped
    // the stretch.
    l.SetWidth(40);
    l.SetModified(false);
    l.Clear(c.fill, c.w, c.h);
    EXPECT_EQ(l.Width(), c.wantW);
    EXPECT_EQ(l.Height(), c.wantH);
    EXPECT_FALSE(l.IsResized());
    EXPECT_EQ(l.Picture().GetPixelRGB(0, 0), c.pixel);
    EXPECT_EQ(l.Picture().HasAlphaChannel(), c.alpha);
    if (c.alpha) {
      EXPECT_EQ(l.Picture().GetAlpha(1, 1), 0);
    }
    EXPECT_TRUE(l.Modified());
  }
}

TEST(ImageLayer, SetBitmapExCopiesOrAdopts) {
  TIEImageLayer l(nullptr, 1, 1);
  auto bmp = std::make_unique<TIEBitmap>(3, 2, clRed, 255);
  // An unusual alpha value, so the copy is seen to carry the alpha channel as well as the colours.
  bmp->SetAlpha(0, 0, 7);
  const TIEBitmap* own = l.GetBitmap();
  // The pointer is passed by reference. With true the pixels go into the layer's existing bitmap;
  // with false the layer takes the object itself and empties the caller's pointer.
  l.SetBitmapEx(bmp, true);
  ASSERT_TRUE(bmp) << "a copy leaves the bitmap with the caller";
  EXPECT_EQ(l.GetBitmap(), own);
  EXPECT_EQ(l.Picture().Width(), 3);
  EXPECT_EQ(l.Picture().GetAlpha(0, 0), 7);

  TIEBitmap* raw = bmp.get();
  l.SetBitmapEx(bmp, false);
  EXPECT_FALSE(bmp);
  // The layer now holds the caller's object, so a pointer taken earlier, such as own, no longer
  // names its picture.
  EXPECT_EQ(l.GetBitmap(), raw);
}

TEST(ImageLayer, ResampleToLayerSizeHonoursTheFilterSwitch) {
  for (bool useFilter : {false, true}) {
    TIEImageLayer l(nullptr, 1, 1);
    // Two black and two white pixels are enlarged to 12. Without the filter each result is 0 or
    // 255; bilinear filtering adds greys where black meets white.
    l.Clear(clBlack, 4, 1);
    l.Picture().SetPixelRGB(2, 0, TRGB{255, 255, 255});
    l.Picture().SetPixelRGB(3, 0, TRGB{255, 255, 255});
    l.SetResampleFilter(rfBilinear);
    l.SetUseResampleFilter(useFilter);
    l.SetWidth(12);
    // Setting the width only stretched the display. This call rebuilds the pixels at that size, so
    // bitmap and box agree afterwards.
    l.ResampleToLayerSize();
    ASSERT_EQ(l.Picture().Width(), 12);
    ASSERT_EQ(l.Width(), 12);
    bool blended = false;
    for (int x = 0; x < 12; ++x) {
      const uint8_t g = l.Picture().GetPixelRGB(x, 0).g;
      blended |= g != 0 && g != 255;
    }
    EXPECT_EQ(blended, useFilter);
  }
}

TEST(ImageLayer, UpdateNoticesChangedPixelsWhileLayersAreEdited) {
  TIELayerStack stack(DefaultLayerFactory());
  stack.IEBitmap()->Allocate(10, 10, clWhite, 255);
  TIELayer* bg = stack.Layers(0);
  bg->SetModified(false);
  stack.SetPendingLayersChange(false);
  // Marks the bitmap's pixels as changed, which Update then looks for. With only the background in
  // the stack, that must not raise the pending flag.
  bg->GetBitmap()->Changed();
  bg->Update(false);
  EXPECT_FALSE(stack.PendingLayersChange()) << "a lone background is not layer editing";

  TIELayer* top = stack.Layers(stack.LayersAdd(ielkImage, 0, 0, 4, 4));
  stack.SetPendingLayersChange(false);
  top->GetBitmap()->Changed();
  top->Update(false);
  EXPECT_TRUE(stack.PendingLayersChange());
  // Update has consumed the bitmap's mark, so a second Update would not report the same change
  // again.
  EXPECT_FALSE(top->GetBitmap()->ModifiedUpdateLayer());

  stack.SetPendingLayersChange(false);
  // The mark is already gone, so only the true argument can raise the pending flag here.
  top->Update(true);
  EXPECT_TRUE(stack.PendingLayersChange());
}

TEST(ImageLayer, MadeFromAShapeLayer) {
  TIELayerStack stack(DefaultLayerFactory());
  TIELayer& shape = *stack.Layers(stack.LayersAdd(ielkShape, 10, 20, 0, 0));
  shape.SetRotate(30);
  shape.SetName("S");
  std::unique_ptr<TIEImageLayer> img = CreateImageLayerFrom(&stack, shape, false, 2.0);
  EXPECT_EQ(img->Kind(), ielkImage);
  EXPECT_EQ(img->Picture().Width(), 100) << "small templates render at quality 1";
  EXPECT_FALSE(img->IsResized());
  EXPECT_EQ(img->PosX(), 10);
  EXPECT_EQ(img->PosY(), 20);
  // The shape's 30 degrees are not carried over as a layer property, unlike the angle of an image
  // layer used as template.
  EXPECT_EQ(img->Rotate(), 0);
  EXPECT_EQ(img->BorderColor(), clNone);
  EXPECT_EQ(img->Name(), "S");
  EXPECT_EQ(img->ApplySmoothing(), shape.FillColor());
  EXPECT_EQ(img->Picture().PixelFormat(), ie24RGB);
  EXPECT_TRUE(img->Picture().HasAlphaChannel()) << "rendered with alpha";
}

TEST(ImageLayer, MadeFromALargeLayerAtHigherQuality) {
  TIEImageLayer big(nullptr, 1000, 1000);
  big.SetPosX(3);
  std::unique_ptr<TIEImageLayer> img = CreateImageLayerFrom(nullptr, big, false, 1.5);
  // 1000 pixels at quality 1.5 give 1500, while the displayed box keeps the template's 1000. The
  // new layer therefore starts out resized.
  EXPECT_EQ(img->Picture().Width(), 1500);
  EXPECT_EQ(img->Width(), 1000) << "shown at the template's size";
  EXPECT_EQ(img->PosX(), 3);
}

TEST(ImageLayer, MadeFromAnImageLayerKeepsItsRotationAndCrops) {
  TIEImageLayer src(nullptr, 1, 1);
  MakeIsland(src, 50, 60, 10, 20, 29, 39);
  src.SetRotate(45);
  src.SetIsMask(true);
  src.SetMaskInverted(true);
  // The third argument asks for an alpha crop. The template sits at (0, 0), so the new layer lands
  // on the island's own offset, (10, 20).
  std::unique_ptr<TIEImageLayer> img = CreateImageLayerFrom(nullptr, src, true, 1.0);
  EXPECT_EQ(img->Picture().Width(), 20);
  EXPECT_EQ(img->PosX(), 10);
  EXPECT_EQ(img->PosY(), 20);
  EXPECT_EQ(img->Rotate(), 45) << "the rendering of an image layer is unrotated";
  EXPECT_TRUE(img->MaskInverted());
}

// Magnifier: layer 0 a 40 x 40 ramp (red = 6 x), a 10 x 10 lens at (10, 10).
struct Lens : ::testing::Test {
  TIELayerStack stack{DefaultLayerFactory()};
  TIEImageLayer* lens = nullptr;
  void SetUp() override {
    TIEBitmap* bg = stack.IEBitmap();
    bg->Allocate(40, 40, clWhite, 255);
    // The red value identifies the source column: 78 means column 13. The largest, 6 x 39 = 234,
    // still fits in a byte.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) bg->SetPixelRGB(x, y, TRGB{0, 0, uint8_t(6 * x)});
    lens = &AsImage(stack.Layers(stack.LayersAdd(ielkImage, 10, 10, 10, 10)));
    // Green marks the lens's own picture. The ramp has no green, so a green value of 0 proves that
    // the lens shows what lies beneath.
    lens->Picture().Fill(clLime);
  }
  // Draws the whole stack afresh for every probe, so changed lens settings take effect at once.
  // Drawing also refreshes RotatedClientAreaPts.
  TRGB Drawn(int x, int y) {
    TIEBitmap out(40, 40, clWhite, 255);
    stack.LayersDrawTo(out, false);
    return out.GetPixelRGB(x, y);
  }
};

TEST_F(Lens, DisabledShowsTheLayersOwnPixels) {
  EXPECT_EQ(Drawn(15, 15), (TRGB{0, 255, 0}));
}

TEST_F(Lens, EnlargesWhatLiesBeneathFromEitherSource) {
  // Only the background lies under the lens, so both sources must give the same picture.
  for (TIEMagnifySource src : {iemCanvas, iemBackgroundLayer}) {
    lens->Magnify = {true, 2.0, iemRectangle, src};
    // The 5 x 5 region from x = 13 shown over 10 pixels.
    const TRGB left = Drawn(10, 15), right = Drawn(19, 15);
    EXPECT_EQ(left.g, 0) << int(src);
    // The lens centre is at 15 and half of 10 pixels is 5, so columns 13 to 17 are shown. The
    // tolerance of 6 equals one ramp column.
    EXPECT_NEAR(left.r, 6 * 13, 6) << int(src);
    EXPECT_NEAR(right.r, 6 * 17, 6) << int(src);
  }
}

TEST_F(Lens, EllipticLensShowsOnlyItsDisc) {
  lens->Magnify = {true, 2.0, iemEllipse, iemCanvas};
  // Column 10 of the ramp gives 6 x 10 = 60. Outside the disc the lens shows neither its green
  // picture nor an enlargement.
  EXPECT_EQ(Drawn(10, 10).r, 60) << "the corner is the plain background";
  EXPECT_NEAR(Drawn(15, 15).r, 6 * 15, 6);
  EXPECT_NEAR(Drawn(10, 15).r, 6 * 13, 6);
}

TEST_F(Lens, RateBelowOneAndLayerZeroDoNotMagnify) {
  lens->Magnify = {true, 0.5, iemRectangle, iemCanvas};
  EXPECT_EQ(Drawn(15, 15), (TRGB{0, 255, 0}));
  // Nothing lies below layer 0, so its magnifier has no effect and column 35 keeps its own value.
  AsImage(stack.Layers(0)).Magnify = {true, 2.0, iemRectangle, iemCanvas};
  lens->Magnify.Enabled = false;
  EXPECT_EQ(Drawn(35, 5).r, 6 * 35);
}

TEST_F(Lens, BackgroundSourceOutsideLayerZeroKeepsThePicture) {
  lens->SetPosX(36);  // the region reaches beyond the background
  lens->Magnify = {true, 2.0, iemRectangle, iemBackgroundLayer};
  TIEBitmap out;
  // Column 40 lies outside the 40-pixel background, so the 40 x 40 bitmap of Drawn could not show
  // it. The call sizes the empty bitmap itself.
  stack.LayersDrawTo(out, true);
  EXPECT_EQ(out.GetPixelRGB(40, 15), (TRGB{0, 255, 0}));
}

TEST_F(Lens, RotatedClientAreaPointsFollowTheDrawing) {
  // Called only for its side effect: the corner points are recorded while drawing.
  Drawn(0, 0);
  EXPECT_EQ(lens->RotatedClientAreaPts[0], (TPoint{10, 10}));
  EXPECT_EQ(lens->RotatedClientAreaPts[2], (TPoint{20, 20}));
  lens->SetRotate(90);
  Drawn(0, 0);
  // A quarter turn leaves the square covering the same area but moves each corner to another
  // place, so point 0 must differ.
  EXPECT_NE(lens->RotatedClientAreaPts[0], (TPoint{10, 10}));
}

}  // namespace
}  // namespace zz
