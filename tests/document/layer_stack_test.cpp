/*
 * Checks how the layer stack keeps its layers, its current layer and its background consistent
 * while layers are added, moved, selected and removed. Index 0 holds an image layer throughout,
 * and the tests look at what takes its place when it is removed or moved. Most tests use a fixture
 * that sets the options, sizes the background and logs callbacks as short strings. Indexes shift
 * with each insertion and removal, so several tests hold a layer pointer to tell whether the same
 * object is still current.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"

namespace zz {
namespace {

// A stack set up as the editor does at start: white 1024 x 768 background,
// single selection.
struct Editor : ::testing::Test {
  TIELayerStack stack{DefaultLayerFactory()};
  std::vector<std::string> events;
  void SetUp() override {
    stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
    stack.IEBitmap()->Allocate(1024, 768, TColor(0xFFFFFF), 255);
    // The callbacks are attached after the background is sized, so the log starts with what the
    // test itself does.
    stack.fOnLayerSelectionChange = [this](TIELayerStack*) { events.push_back("sel"); };
    stack.fOnNewLayer = [this](TIELayerStack*, int32_t i, TIELayerKind k) {
      events.push_back("new " + std::to_string(i) + " " + std::to_string(k));
    };
    stack.fOnLayerNotifyEx = [this](TIELayerStack*, int32_t i, TIELayerEvent e) {
      events.push_back("ex " + std::to_string(i) + " " + std::to_string(e));
    };
  }
};

TEST(LayerStack, FreshStackHasOneBackgroundPixel) {
  TIELayerStack s(DefaultLayerFactory());
  ASSERT_EQ(s.LayersCount(), 1);
  EXPECT_EQ(s.Layers(0)->Kind(), ielkImage);
  EXPECT_EQ(s.IEBitmap()->Width(), 1);
  EXPECT_EQ(s.IEBitmap(), s.Layers(0)->GetBitmap());
  EXPECT_TRUE(s.Layers(0)->Locked());
  EXPECT_FALSE(s.Layers(0)->VisibleBox());
  EXPECT_EQ(s.LayerOptions(), 0x0A6CA035u);
  EXPECT_EQ(s.Background(), clBtnFace);
  EXPECT_THROW(s.Layers(1), EIEException);
  try {
    // Reading a bad index throws and names the index, unlike LayersRemove, which ignores one that
    // is too high.
    s.Layers(-4);
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Index out of bounds (-4)");
  }
}

TEST_F(Editor, AutomaticPlacementCascades) {
  // A position of -1 asks for automatic placement and a size of 0 for the default, here 100 wide.
  // Each new layer moves on by 40 in both directions.
  EXPECT_EQ(stack.LayersAdd(ielkShape, -1, -1, 0, 0), 1);
  EXPECT_EQ(stack.Layers(1)->PosX(), 40);
  EXPECT_EQ(stack.Layers(1)->PosY(), 40);
  EXPECT_EQ(stack.Layers(1)->Width(), 100);
  EXPECT_EQ(stack.LayersCurrent(), 1);
  EXPECT_EQ(stack.LayersAdd(ielkShape, -1, -1, 0, 0), 2);
  EXPECT_EQ(stack.Layers(2)->PosX(), 80);
  // The selection change is reported before the new layer is announced. In "new 1 1" the first
  // number is the index and the second the kind.
  EXPECT_EQ(events.front(), "sel");
  EXPECT_NE(std::find(events.begin(), events.end(), "new 1 1"), events.end());
  EXPECT_TRUE(stack.Modified());
}

TEST_F(Editor, CascadeRestartsBeyondTheVisibleArea) {
  // Visible area 1024 x 768: 100 + pos + 50 > 768 once pos exceeds 618.
  for (int i = 1; i <= 15; ++i) stack.LayersAdd(ielkShape);
  // The fifteenth layer sits at 15 * 40 = 600; the next step, 640, is past the limit of 618, so
  // the cascade starts again at 40.
  EXPECT_EQ(stack.Layers(15)->PosX(), 600);
  stack.LayersAdd(ielkShape);
  EXPECT_EQ(stack.Layers(16)->PosX(), 40);
}

TEST_F(Editor, OversizedLayerStaysAtOriginAndKeepsTheCascade) {
  stack.LayersAdd(ielkShape);
  stack.LayersAdd(ielkShape, -1, -1, 1000, 100);
  // A layer too large for the cascade goes to 0 and does not use up a step, so the next one gets
  // 80 rather than 120.
  EXPECT_EQ(stack.Layers(2)->PosX(), 0);
  EXPECT_EQ(stack.NextLayerPosition(), 40);
  stack.LayersAdd(ielkShape);
  EXPECT_EQ(stack.Layers(3)->PosX(), 80);
}

TEST_F(Editor, NewImageLayerTakesItsSizeFromTheCurrentLayer) {
  stack.SetBackground(TColor(0x00FF00));
  stack.LayersAdd(ielkImage);
  EXPECT_EQ(stack.Layers(1)->Width(), 1024);
  EXPECT_EQ(stack.Layers(1)->Height(), 768);
  TIEBitmap* bmp = stack.Layers(1)->GetBitmap();
  EXPECT_EQ(bmp->GetPixelRGB(5, 5), (TRGB{0, 255, 0}));
  EXPECT_FALSE(bmp->HasAlphaChannel());
  // IEBitmap follows the current layer while that is an image. Once a shape is current,
  // IEBitmapValid turns false and the background bitmap is returned instead.
  EXPECT_EQ(stack.IEBitmap(), bmp);
  EXPECT_TRUE(stack.IEBitmapValid());

  stack.LayersAdd(ielkShape, 10, 10, 120, 60);
  EXPECT_FALSE(stack.IEBitmapValid());
  EXPECT_EQ(stack.IEBitmap(), stack.Layers(0)->GetBitmap());
  // The current layer is now the 120 x 60 shape, and its size is taken over even though it is not
  // an image.
  stack.LayersAdd(ielkImage);
  EXPECT_EQ(stack.Layers(3)->Width(), 120);
  EXPECT_EQ(stack.Layers(3)->Height(), 60);
}

TEST_F(Editor, InsertionNeverSeparatesMaskOrReplacesTheBackground) {
  // Index 0 is reserved for the background, so the shape ends up at 1.
  stack.LayersInsert(0, ielkShape);
  EXPECT_EQ(stack.Layers(1)->Kind(), ielkShape);
  EXPECT_EQ(stack.Layers(0)->Kind(), ielkImage);
  stack.LayersAdd(ielkImage, 0, 0, 10, 10);   // 2
  stack.LayersAdd(ielkShape);                 // 3: mask of 2
  stack.Layers(3)->SetIsMask(true);
  // Index 3 would fall between the image and its mask. The text goes below the pair at 2, which
  // moves the image to 3 and the mask to 4.
  stack.LayersInsert(3, ielkText);
  EXPECT_EQ(stack.Layers(2)->Kind(), ielkText);
  EXPECT_EQ(stack.Layers(3)->Kind(), ielkImage);
  EXPECT_TRUE(stack.Layers(4)->IsMask());
  EXPECT_EQ(stack.LayersCurrent(), 2);
}

TEST_F(Editor, InvalidKindIsRejectedBeforeInsertion) {
  try {
    stack.LayersInsertEx(1, static_cast<TIELayerKind>(9), -1, -1, 0, 0, nullptr, false, false, true, true);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Layer insertion error - Invalid Type: 9");
  }
  EXPECT_EQ(stack.LayersCount(), 1);
}

TEST_F(Editor, RemovingTheCurrentLayerSelectsItsSuccessor) {
  for (int i = 0; i < 4; ++i) stack.LayersAdd(ielkShape);
  TIELayer* fourth = stack.Layers(4);
  stack.SetLayersCurrent(3);
  // The layer above drops from 4 to 3 and becomes current. When the topmost layer is removed next,
  // nothing follows it, so the current index steps down to 2.
  stack.LayersRemove(3);
  EXPECT_EQ(stack.LayersCount(), 4);
  EXPECT_EQ(stack.LayersCurrent(), 3);
  EXPECT_EQ(stack.CurrentLayer(), fourth);
  stack.LayersRemove(3);
  EXPECT_EQ(stack.LayersCurrent(), 2);
  stack.LayersRemove(17);  // ignored
  EXPECT_EQ(stack.LayersCount(), 3);
}

TEST_F(Editor, RemovingBelowTheCurrentKeepsTheSameLayerCurrent) {
  stack.LayersAdd(ielkShape);
  stack.LayersAdd(ielkText);
  TIELayer* text = stack.CurrentLayer();
  // The text layer moves from index 2 to 1, and the current index has to move with it; the event
  // still carries the index the removed layer had.
  stack.LayersRemoveEx(1, false, true, false, true);
  EXPECT_EQ(stack.CurrentLayer(), text);
  EXPECT_EQ(events.back(), "ex 1 25");  // ielRemoved
}

TEST_F(Editor, RemovingTheBackgroundClearsItWhenNoImageCanReplaceIt) {
  stack.LayersAdd(ielkShape);
  // The shape cannot serve as background, so the count stays at 2 and layer 0 becomes a single
  // white pixel.
  stack.LayersRemove(0);
  ASSERT_EQ(stack.LayersCount(), 2);
  EXPECT_EQ(stack.Layers(0)->Kind(), ielkImage);
  EXPECT_EQ(stack.Layers(0)->Width(), 1);
  EXPECT_EQ(stack.Layers(0)->GetBitmap()->GetPixelRGB(0, 0), (TRGB{255, 255, 255}));
}

TEST_F(Editor, RemovingTheBackgroundPromotesAnImageLayer) {
  stack.LayersAdd(ielkImage, 0, 0, 20, 10);
  // With an image layer above, the old background really goes and that image takes index 0.
  stack.LayersRemove(0);
  ASSERT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(stack.Layers(0)->Width(), 20);
  EXPECT_EQ(stack.IEBitmap(), stack.Layers(0)->GetBitmap());
}

TEST_F(Editor, RemovingALayerTakesItsMaskAlong) {
  stack.LayersAdd(ielkImage, 0, 0, 10, 10);
  stack.LayersAdd(ielkShape);
  stack.Layers(2)->SetIsMask(true);
  // Both the image and its mask go in one call, leaving just the background.
  stack.LayersRemove(1);
  EXPECT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(stack.LayersCurrent(), 0);
}

TEST_F(Editor, UnselectableLayersStepDown) {
  stack.LayersAdd(ielkShape);
  stack.LayersAdd(ielkShape);
  stack.Layers(2)->SetSelectable(false);
  stack.Layers(1)->SetSelectable(false);
  stack.SetLayersCurrent(0);
  // Layer 2 refuses the selection and so does layer 1, so the search ends at the background. With
  // the constraints off, the same request is taken literally.
  stack.SetLayersCurrent(2);
  EXPECT_EQ(stack.LayersCurrent(), 0);
  stack.SetLayersSelectConstrains(false);
  stack.SetLayersCurrent(2);
  EXPECT_EQ(stack.LayersCurrent(), 2);
}

TEST_F(Editor, NameLookup) {
  stack.Layers(0)->SetName("Background");
  stack.LayersAdd(ielkShape);
  stack.Layers(1)->SetName("Star");
  EXPECT_EQ(stack.LayersNameToIndex("star", false), 1);
  EXPECT_EQ(stack.LayersNameToIndex("star", true), -1);
  EXPECT_EQ(stack.LayersNameToIndex("Star", true), 1);
  // Without the second argument the case of the letters is ignored; a name that is not found gives
  // -1.
  EXPECT_EQ(stack.LayersNameToIndex("BACKGROUND"), 0);
  EXPECT_EQ(stack.LayersNameToIndex("none"), -1);
}

TEST_F(Editor, ArrangeKeepsTheCurrentLayerObject) {
  stack.LayersAdd(ielkShape);
  stack.LayersAdd(ielkText);
  stack.LayersAdd(ielkLine);
  TIELayer* text = stack.Layers(2);
  stack.SetLayersCurrent(2);
  // The current index follows the moved object from 2 to 3, so the user's layer stays current.
  stack.LayersArrange(2, 3);
  EXPECT_EQ(stack.Layers(3), text);
  EXPECT_EQ(stack.LayersCurrent(), 3);
  text->SetLayerIndex(1);
  EXPECT_EQ(stack.Layers(1), text);
  EXPECT_EQ(text->LayerIndex(), 1);
}

TEST_F(Editor, ArrangeSwapsBackgroundFlags) {
  stack.LayersAdd(ielkImage, 0, 0, 5, 5);
  // Being locked belongs to the background place and not to the object: the image moved to the
  // bottom gains the lock and the former background loses it.
  stack.LayersArrange(1, 0, true);
  EXPECT_TRUE(stack.Layers(0)->Locked());
  EXPECT_FALSE(stack.Layers(1)->Locked());
}

TEST_F(Editor, SelectionFollowsTheCurrentLayerInSingleSelection) {
  stack.LayersAdd(ielkShape);
  stack.LayersAdd(ielkShape);
  EXPECT_TRUE(stack.Layers(2)->Selected());
  // In single selection the current layer counts as selected without its own flag being set, so
  // code that reads the flag directly gets a different answer from Selected.
  EXPECT_FALSE(stack.Layers(2)->OwnSelectedFlag());
  EXPECT_FALSE(stack.Layers(1)->Selected());
  stack.Layers(1)->SetSelected(true);  // no effect without multi-selection
  EXPECT_FALSE(stack.Layers(1)->Selected());
  EXPECT_EQ(stack.FirstSelectedLayer(), stack.Layers(2));
}

TEST_F(Editor, MultiSelectionSelectsGroupsAndDeselectsOthers) {
  stack.SetLayerOptions(stack.LayerOptions() | LO(loAllowMultiSelect));
  stack.LayersAdd(ielkShape);
  stack.LayersAdd(ielkShape);
  stack.LayersAdd(ielkShape);
  stack.Layers(1)->SetGroupIndex(7);
  stack.Layers(3)->SetGroupIndex(7);
  stack.SetCurrentLayerEx(2, true, true, true);
  EXPECT_FALSE(stack.Layers(3)->Selected());
  // Selecting layer 1 brings in layer 3, which shares group 7, and drops layer 2.
  stack.SetCurrentLayerEx(1, true, true, true);
  EXPECT_TRUE(stack.Layers(1)->Selected());
  EXPECT_TRUE(stack.Layers(3)->Selected());
  EXPECT_FALSE(stack.Layers(2)->Selected());
  // -2 stands for all selected layers: 1 and 3 go, leaving the background and the former layer 2.
  stack.LayersRemove(-2);
  EXPECT_EQ(stack.LayersCount(), 2);
  stack.SetLayerOptions(stack.LayerOptions() & ~LO(loAllowMultiSelect));
  EXPECT_FALSE(stack.Layers(1)->OwnSelectedFlag());
}

TEST_F(Editor, ClearAndClearAll) {
  stack.Layers(0)->SetName("Background");
  stack.LayersAdd(ielkShape);
  stack.LayersAdd(ielkText);
  stack.LayersClear(false);
  EXPECT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(stack.IEBitmap()->Width(), 1024);
  stack.LayersAdd(ielkShape);
  // LayersClear above kept the background picture, while this call also shrinks it to one pixel in
  // the stack's background colour. The layer's name and lock survive.
  stack.ClearAll();
  EXPECT_EQ(stack.LayersCount(), 1);
  EXPECT_EQ(stack.IEBitmap()->Width(), 1);
  EXPECT_EQ(stack.IEBitmap()->Height(), 1);
  EXPECT_EQ(stack.IEBitmap()->GetPixelRGB(0, 0), TColor2TRGB(clBtnFace));
  EXPECT_EQ(stack.Layers(0)->Name(), "Background");
  EXPECT_TRUE(stack.Layers(0)->Locked());
  EXPECT_FALSE(stack.Layers(0)->VisibleBox());
  EXPECT_EQ(stack.LayersCurrent(), 0);
}

TEST_F(Editor, LayerChangesFlagTheOwner) {
  stack.LayersAdd(ielkShape);
  // Cleared first, so that a flag raised by adding the layer cannot satisfy the check.
  stack.SetPendingLayersChange(false);
  stack.Layers(1)->SetFillColor(clBlue);
  EXPECT_TRUE(stack.PendingLayersChange());
}

TEST_F(Editor, SpecialPositionsAlignOnTheBackground) {
  stack.LayersAdd(ielkShape);
  TIELayer* l = stack.Layers(1);
  // Some values near the integer maximum are commands, not coordinates. This one centres: (1024 -
  // 100) / 2 = 462. The next aligns to the far edge: 768 - 100 = 668.
  l->SetPosX(0x7FFFFFF5);
  EXPECT_EQ(l->PosX(), 462);
  l->SetPosY(0x7FFFFFF6);
  EXPECT_EQ(l->PosY(), 668);
  l->SetPosX(0x7FFFFFF4);
  EXPECT_EQ(l->PosX(), 0);
  l->SetPosX(0x7FFFFFF8);  // ignored
  EXPECT_EQ(l->PosX(), 0);
}

TEST_F(Editor, LayerDefaultsApplyToNewLayers) {
  // A $ marks a hexadecimal number, blanks around the equals sign are allowed, and an unknown name
  // is skipped without stopping the others.
  stack.LayerDefaults() = {"FillColor=$FF0000", "Name=Preset", "BorderWidth = 3", "Bogus=1"};
  stack.LayersAdd(ielkShape);
  EXPECT_EQ(stack.Layers(1)->FillColor(), 0xFF0000u);
  EXPECT_EQ(stack.Layers(1)->Name(), "Preset");
  EXPECT_EQ(stack.Layers(1)->BorderWidth(), 3);
}

TEST_F(Editor, UndoHookRecordsCaptionsWhenAutoUndoIsOn) {
  std::vector<std::string> captions;
  stack.fSaveUndoHook = [&](const std::string& c, TIEUndoSource) { captions.push_back(c); };
  stack.LayersAdd(ielkShape);
  EXPECT_TRUE(captions.empty());  // AutoUndo is off in the editor
  stack.SetAutoUndo(true);
  // Changes made by code are recorded here with both AutoUndo and this option on; the shape added
  // earlier left no caption.
  stack.SetLayerOptions(stack.LayerOptions() | LO(loAutoUndoChangesByCode));
  stack.LayersAdd(ielkText);
  stack.LayersRemove(2);
  EXPECT_EQ(captions, (std::vector<std::string>{"New Text Layer", "Remove Layer"}));
}

}  // namespace
}  // namespace zz
