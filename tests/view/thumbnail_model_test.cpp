/*
 * Fills a thumbnail list from the layers of a view and checks the captions, order, selection,
 * picture sizes and styling that result. The fixture holds the view, the list and a counter of
 * change events; a test edits layers in the view, calls Assign to rebuild the list, then reads the
 * entries back. Edits made after Assign do not show in the list until it is called again. The
 * styling test at the end needs no view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "layers/layer_factory.h"
#include "view/thumbnail_model.h"
#include "view/view.h"

namespace zz {
namespace {

// The editor's document: white 1024 x 768 background named "Background",
// single selection; the list filled as the editor fills it.
struct Thumbs : ::testing::Test {
  TZuzirIzView view{DefaultLayerFactory()};
  TZuzirIzMView list;
  int changes = 0;
  void SetUp() override {
    view.SetLayerOptions(view.LayerOptions() & ~LO(loAllowMultiSelect));
    view.IEBitmap()->Allocate(1024, 768, TColor(0xFFFFFF), 255);
    view.Layers(0)->SetName("Background");
    list.fOnChange = [this](TZuzirIzMView*) { ++changes; };
  }
  // The third argument of AssignLayers is the one that clears the list first, so repeated calls
  // replace the entries; the append test passes false there.
  void Assign(bool reversed = false, TIEMTextPos pos = iemtpTop) {
    list.AssignLayers(view, true, true, pos, reversed);
  }
  std::vector<std::string> TopTexts() const {
    std::vector<std::string> t;
    for (int32_t i = 0; i < list.ImageCount(); ++i) t.push_back(list.Image(i).TopText);
    return t;
  }
};

TEST_F(Thumbs, BackgroundOnly) {
  Assign();
  ASSERT_EQ(list.ImageCount(), 1);
  EXPECT_EQ(list.Image(0).TopText, "Background");
  EXPECT_EQ(list.SelectedImage(), 0);
  EXPECT_TRUE(list.IsSelected(0));
  EXPECT_EQ(changes, 1);  // one repaint for the whole rebuild
  // With the name emptied, the bottom entry must still read "Background" through a fallback, where
  // upper layers without a name get a numbered caption.
  view.Layers(0)->SetName("");
  Assign();
  EXPECT_EQ(list.Image(0).TopText, "Background");
}

TEST_F(Thumbs, LayersInOrderWithCurrentSelected) {
  for (const char* name : {"Shape Layer 2", "Text Layer 3", "Line Layer 4"}) {
    const int32_t i = view.LayersAdd(ielkShape);
    view.Layers(i)->SetName(name);
  }
  Assign();
  EXPECT_EQ(TopTexts(), (std::vector<std::string>{"Background", "Shape Layer 2", "Text Layer 3",
                                                  "Line Layer 4"}));
  // LayersAdd makes the new layer current, so after three additions the selection follows the last
  // one, index 3.
  EXPECT_EQ(list.SelectedImage(), 3);
  EXPECT_FALSE(list.IsSelected(1));
  view.SetLayersCurrent(1);
  Assign();
  EXPECT_EQ(list.SelectedImage(), 1);
  EXPECT_FALSE(list.IsSelected(3));

  Assign(true);  // reversed: topmost first, selection mirrored
  EXPECT_EQ(TopTexts(), (std::vector<std::string>{"Line Layer 4", "Text Layer 3", "Shape Layer 2",
                                                  "Background"}));
  // With four entries, layer 1 appears at 3 - 1 = 2.
  EXPECT_EQ(list.SelectedImage(), 2);
}

TEST_F(Thumbs, CaptionsOfUnnamedLayers) {
  view.LayersAdd(ielkShape);
  view.LayersAdd(ielkShape);
  const int32_t mask = view.LayersAdd(ielkImage, 0, 0, 10, 10);
  view.Layers(mask)->SetIsMask(true);
  Assign();
  // The number in a fallback caption is the layer index plus one, so layer 1 reads "Layer 2". A
  // mask shows its kind string instead of a number.
  EXPECT_EQ(TopTexts(), (std::vector<std::string>{"Background", "Layer 2", "Layer 3",
                                                  view.Layers(mask)->KindStr()}));
  EXPECT_EQ(view.Layers(mask)->KindStr(), "Mask");
}

TEST_F(Thumbs, CaptionPositions) {
  struct Case {
    TIEMTextPos pos;
    // A pointer to member lets one loop body check whichever caption field belongs to the
    // position.
    std::string TIEMImage::*field;
  };
  const Case cases[] = {{iemtpTop, &TIEMImage::TopText},
                        {iemtpBottom, &TIEMImage::BottomText},
                        {iemtpInfo, &TIEMImage::InfoText}};
  for (const Case& c : cases) {
    Assign(false, c.pos);
    EXPECT_EQ(list.Image(0).*c.field, "Background");
    // Exactly one field may hold text; a caption left over from the previous pass of the loop
    // would raise the count to two.
    int filled = 0;
    for (auto f : {&TIEMImage::TopText, &TIEMImage::BottomText, &TIEMImage::InfoText})
      filled += !(list.Image(0).*f).empty();
    EXPECT_EQ(filled, 1);
  }
}

TEST_F(Thumbs, EachLayersOwnPictureScaledWithItsRatio) {
  const int32_t red = view.LayersAdd(ielkImage, 500, 500, 40, 20);
  view.Layers(red)->GetBitmap()->Fill(clRed);
  Assign();
  const TIEBitmap& bg = *list.Image(0).Picture;
  EXPECT_EQ(bg.Width(), 100);
  // The default box is 100 x 100 and the width governs: 768 * 100 / 1024 = 75.
  EXPECT_EQ(bg.Height(), 75);
  EXPECT_EQ(bg.GetPixelRGB(50, 37), (TRGB{255, 255, 255}));  // not merged with the red layer
  const TIEBitmap& r = *list.Image(1).Picture;
  EXPECT_EQ(r.Width(), 100);
  // Small layers are enlarged to fill the box: 40 x 20 grows 2.5 times to 100 x 50.
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.GetPixelRGB(50, 25), (TRGB{0, 0, 255}));
  // The list keeps copies: later edits of the layer do not reach it.
  view.Layers(red)->GetBitmap()->Fill(clBlue);
  EXPECT_EQ(r.GetPixelRGB(50, 25), (TRGB{0, 0, 255}));
  view.LayersRemove(red);
  // Removing the layer leaves its entry in place, because the list is rebuilt only by
  // AssignLayers.
  EXPECT_EQ(list.ImageCount(), 2);
  EXPECT_EQ(list.Image(1).Picture->GetPixelRGB(0, 0), (TRGB{0, 0, 255}));
}

TEST_F(Thumbs, ThumbnailSizeAndVectorLayers) {
  // The size is set before Assign so that the pictures are made for a 64 x 32 box.
  list.SetModernStyling(false, 64, 32, true, false);
  EXPECT_EQ(list.ThumbWidth(), 64);
  const int32_t shape = view.LayersAdd(ielkShape, 0, 0, 100, 100);
  view.Layers(shape)->SetFillColor(clGreen);
  Assign();
  const TIEBitmap& p = *list.Image(1).Picture;
  EXPECT_EQ(p.Width(), 32);
  EXPECT_EQ(p.Height(), 32);
  // The height governs here: 32 / 768 * 1024 = 42.67, rounded to 43.
  EXPECT_EQ(list.Image(0).Picture->Width(), 43);  // 1024 x 768 into 64 x 32
}

TEST_F(Thumbs, UserSelectionRaisesTheEventProgramSelectionDoesNot) {
  view.LayersAdd(ielkShape);
  view.LayersAdd(ielkShape);
  Assign();
  std::vector<int32_t> picked;
  list.fOnImageSelect = [&](TZuzirIzMView*, int32_t i) { picked.push_back(i); };
  list.SetSelectedImage(1);
  EXPECT_EQ(list.SelectedImage(), 1);
  EXPECT_TRUE(picked.empty());
  list.UserSelect(0);
  EXPECT_EQ(picked, std::vector<int32_t>{0});
  EXPECT_EQ(list.SelectedImage(), 0);
  EXPECT_FALSE(list.IsSelected(1));  // one selected image without multi-selection
  // The list has three images, so index 7 is ignored and raises no event. An index out of range
  // given to SetSelectedImage clears the selection to -1 instead, and Image throws for it.
  list.UserSelect(7);
  EXPECT_EQ(picked.size(), 1u);
  list.SetSelectedImage(9);
  EXPECT_EQ(list.SelectedImage(), -1);
  EXPECT_THROW(list.Image(9), EIEException);
}

TEST_F(Thumbs, AppendWithoutClearing) {
  Assign();
  list.AssignLayers(view, true, false, iemtpTop, false);
  EXPECT_EQ(list.ImageCount(), 2);
  // One entry existed before the append and the view's current layer is 0, so the selection is 1 +
  // 0 = 1 and the old entry loses it.
  EXPECT_EQ(list.SelectedImage(), 1);  // base + current layer
  EXPECT_FALSE(list.IsSelected(0));
}

TEST(ThumbsStyling, ModernLook) {
  TZuzirIzMView list;
  list.SetModernStyling(false, 0, 0, true, false);
  const TIEMStyling& s = list.Styling();
  EXPECT_EQ(s.Style, iemsFlat);
  EXPECT_EQ(s.Background, clWindow);
  EXPECT_EQ(s.ThumbnailsBackground, clNone);
  EXPECT_EQ(s.ThumbnailsBackgroundSelected, 16575194u);
  EXPECT_EQ(s.ThumbnailsBackgroundHover, 16774117u);
  EXPECT_EQ(s.SelectionColor, 13542013u);
  EXPECT_EQ(s.ThumbnailsBorderColor, clBtnFace);
  EXPECT_EQ(s.CaptionColor, clWindowText);
  EXPECT_EQ(s.TextMargin, 4);
  EXPECT_EQ(s.HorizBorder, 8);
  EXPECT_EQ(s.VertBorder, 8);
  EXPECT_FALSE(s.Frame3D);
  EXPECT_FALSE(s.CaptionBackground);
  EXPECT_FALSE(s.ThumbnailsInternalBorder);
  EXPECT_TRUE(s.SoftShadow.Enabled);
  EXPECT_DOUBLE_EQ(s.SoftShadow.Radius, 2);
  EXPECT_EQ(s.SoftShadow.OffsetX, 1);
  EXPECT_EQ(s.SoftShadow.OffsetY, 1);
  EXPECT_EQ(s.SoftShadow.Intensity, 50);
  EXPECT_EQ(list.ThumbWidth(), 100);  // 0 keeps the size
  EXPECT_EQ(list.GridWidth(), 1);
  // Flipping both flags turns the soft shadow off and moves the background away from clWindow.
  list.SetModernStyling(false, 0, 0, false, true);
  EXPECT_FALSE(list.Styling().SoftShadow.Enabled);
  EXPECT_NE(list.Styling().Background, clWindow);
}

}  // namespace
}  // namespace zz
