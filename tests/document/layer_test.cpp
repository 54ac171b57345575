/*
 * Exercises single layers made by the default factory: defaults per kind, integer geometry derived
 * from doubles, rotation, masks, feature flags, copying and the aspect ratio lock. The tests build
 * their own layers, mostly through Make, and share none between them. They work through the
 * TIELayer interface and cast down to a concrete class for accessors such as LinePointD or Points.
 * Since these are static casts, the kind given to the factory has to match the class cast to.
 */
#include <gtest/gtest.h>

#include "document/colors.h"
#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"

namespace zz {
namespace {

// The owner defaults to null, so these layers stand alone without a layer stack. The returned
// unique_ptr holds the layer, and a raw pointer cast from it is valid only as long as that pointer
// lives.
std::unique_ptr<TIELayer> Make(TIELayerKind k, TIELayerOwner* owner = nullptr) {
  return DefaultLayerFactory().CreateLayer(k, owner);
}

TEST(Layer, KindDefaultsAfterConstruction) {
  struct Case {
    TIELayerKind kind;
    TColor border;
    TColor fill;
    TColor fill2;
    TIEGDIPlusGradient grad;
    int w, h;
    bool hasFont;
  };
  // The line is the odd one in size, 1 high instead of 100, and has a font although it is not a
  // text layer. Text starts with no border colour and no fill.
  const Case cases[] = {
      {ielkShape, clBlack, clRed, clNone, gpgVertical, 100, 100, false},
      {ielkLine, clBlack, clWhite, clNone, gpgVertical, 100, 1, true},
      {ielkPolyline, clBlack, clWhite, clNone, gpgVertical, 100, 100, false},
      {ielkText, clNone, clNone, clNone, gpgVertical, 100, 100, true},
  };
  for (const auto& c : cases) {
    // Adds the kind to failure messages inside the loop, which would otherwise not tell which case
    // failed.
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto l = Make(c.kind);
    EXPECT_EQ(l->Kind(), c.kind);
    EXPECT_EQ(l->BorderColor(), c.border);
    EXPECT_EQ(l->BorderWidth(), 1);
    EXPECT_EQ(l->FillColor(), c.fill);
    EXPECT_EQ(l->FillColor2(), c.fill2);
    EXPECT_EQ(l->FillGradient(), c.grad);
    EXPECT_EQ(l->Width(), c.w);
    EXPECT_EQ(l->Height(), c.h);
    EXPECT_EQ(l->PosX(), 0);
    EXPECT_EQ(l->PosY(), 0);
    EXPECT_EQ(l->Transparency(), 255);
    EXPECT_DOUBLE_EQ(l->Opacity(), 1.0);
    EXPECT_DOUBLE_EQ(l->RotateCenterX(), 0.5);
    EXPECT_TRUE(l->Visible());
    EXPECT_TRUE(l->Selectable());
    EXPECT_FALSE(l->Locked());
    EXPECT_FALSE(l->Modified());  // construction raises no change
    EXPECT_EQ(l->SoftShadow().Intensity, 100);
    EXPECT_EQ(l->InnerGlow().Intensity, 0);
    EXPECT_EQ(l->InnerGlow().ShadowColor, (TRGB{255, 255, 255}));
    // Font() is null for kinds without text, so code that handles layers of mixed kinds has to
    // test it first.
    EXPECT_EQ(l->Font() != nullptr, c.hasFont);
  }
  auto text = Make(ielkText);
  EXPECT_EQ(text->Font()->Size, 14);
  EXPECT_EQ(text->Font()->Name, "Arial");
  EXPECT_EQ(Make(ielkLine)->Font()->Size, 12);
}

TEST(Layer, ImageLayerHasTheNaturalSizeOfItsBitmap) {
  auto bmp = std::make_unique<TIEBitmap>(1024, 768, ie24RGB, -1, 255);
  auto l = DefaultLayerFactory().CreateImageLayer(nullptr, std::move(bmp));
  EXPECT_EQ(l->Width(), 1024);
  EXPECT_EQ(l->Height(), 768);
  EXPECT_EQ(l->BorderColor(), clNone);
  // At its natural size the layer has no ratio to restore, so the feature is off; it turns on once
  // 512 x 768 departs from 1024 x 768.
  EXPECT_FALSE(l->SupportsFeature(ielfAspectRatio));
  l->SetWidth(512);
  EXPECT_EQ(l->Width(), 512);
  EXPECT_EQ(l->OriginalWidth(), 1024);
  EXPECT_TRUE(l->SupportsFeature(ielfAspectRatio));
  // The width is kept and the height refitted to the bitmap's ratio: 512 * 768 / 1024 = 384.
  l->RestoreAspectRatio();
  EXPECT_EQ(l->Width(), 512);
  EXPECT_EQ(l->Height(), 384);
}

TEST(Layer, IntegerGeometryDerivesFromDoubles) {
  auto l = Make(ielkShape);
  // 0.4 would round to 0, but the integer width is held at 1 or more.
  l->SetWidthD(0.4);
  EXPECT_EQ(l->Width(), 1);
  l->SetWidthD(2.5);  // half to even
  EXPECT_EQ(l->Width(), 2);
  // Positions are cut toward zero, whereas sizes are rounded: -3.9 gives -3, where a floor would
  // give -4.
  l->SetPosXD(-0.7);
  EXPECT_EQ(l->PosX(), 0);
  l->SetPosXD(12.9);
  EXPECT_EQ(l->PosX(), 12);
  l->SetPosYD(-3.9);
  EXPECT_EQ(l->PosY(), -3);
}

TEST(Layer, RotationIsNormalised) {
  struct Case {
    // The stored angle keeps its sign and may exceed a full turn, while the read one lies from 0
    // up to but not including 360. So 725 is stored as 365 and read as 5, and -400 is stored as
    // -40 and read as 320. Whole turns such as 720 are stored as 0.
    double set, stored, read;
  };
  const Case cases[] = {
      {720, 0, 0}, {725, 365, 5}, {-30, -30, 330}, {370.5, 10.5, 10.5}, {-400, -40, 320}, {360, 0, 0},
  };
  for (const auto& c : cases) {
    auto l = Make(ielkShape);
    l->SetRotate(c.set);
    EXPECT_DOUBLE_EQ(l->StoredRotate(), c.stored) << c.set;
    EXPECT_DOUBLE_EQ(l->Rotate(), c.read) << c.set;
  }
}

TEST(Layer, SubPixelMoveStoresButDoesNotNotify) {
  auto l = Make(ielkShape);
  // 0.3 still gives integer position 0, so nothing visible moved and Modified stays false, though
  // the double is kept. Setting 5 changes the integer and raises the flag.
  l->SetPosXD(0.3);
  EXPECT_DOUBLE_EQ(l->PosXD(), 0.3);
  EXPECT_FALSE(l->Modified());
  l->SetPosXD(5);
  EXPECT_TRUE(l->Modified());
}

TEST(Layer, LineLayerStylingAliasesLineValues) {
  auto l = Make(ielkLine);
  auto* line = static_cast<TIELineLayer*>(l.get());
  l->SetBorderColor(clRed);
  EXPECT_EQ(l->BorderColor(), clRed);
  EXPECT_EQ(line->LineColor(), clRed);
  l->SetBorderWidth(4);
  EXPECT_EQ(line->LineWidth(), 4);
  l->SetFillColor(clBlue);
  EXPECT_EQ(line->ShapeFillColor(), clBlue);
  // Moving a line moves its end points.
  l->SetPosXD(10);
  // The default line runs from x = 0 to x = 100, so a move to 10 shifts its ends to 10 and 110.
  EXPECT_DOUBLE_EQ(line->LinePointD(0).X, 10);
  EXPECT_DOUBLE_EQ(line->LinePointD(1).X, 110);
  EXPECT_EQ(l->PosX(), 10);
}

TEST(Layer, PolylinePointsFollowMoves) {
  auto l = Make(ielkPolyline);
  auto* p = static_cast<TIEPolylineLayer*>(l.get());
  p->Points().AddPoint(0, 0);
  p->Points().AddPoint(50, 20);
  l->SetPosXD(10);
  l->SetPosYD(-5);
  // Points are held in the same coordinates as the layer position, so a move shifts each of them:
  // 50 + 10 = 60 and 20 - 5 = 15.
  EXPECT_DOUBLE_EQ(p->Points().GetPoint(1).X, 60);
  EXPECT_DOUBLE_EQ(p->Points().GetPoint(1).Y, 15);
  l->SetWidth(0);  // never below the border width
  EXPECT_GE(l->WidthD(), 1);
  EXPECT_TRUE(p->ScalePending());
}

TEST(Layer, AssignCopiesPropertiesButKeepsIdentity) {
  auto a = Make(ielkShape);
  auto b = Make(ielkShape);
  a->SetName("Star");
  a->SetFillColor(clBlue);
  a->SetPosXD(33);
  a->SetWidthD(77);
  a->SetRotate(45);
  a->SetTag(5);
  a->SetUserDataLen(12);
  static_cast<TIEShapeLayer*>(a.get())->SetShape(iesCorner);
  // Taken before Assign, so the later comparison shows that b kept its own identity.
  const TGuid guid = b->Guid();
  b->Assign(*a);
  EXPECT_EQ(b->Name(), "Star");
  EXPECT_EQ(b->FillColor(), clBlue);
  EXPECT_EQ(b->PosX(), 33);
  EXPECT_EQ(b->Width(), 77);
  EXPECT_DOUBLE_EQ(b->Rotate(), 45);
  EXPECT_EQ(static_cast<TIEShapeLayer*>(b.get())->Shape(), iesCorner);
  EXPECT_EQ(b->Guid(), guid);
  EXPECT_NE(b->Guid(), a->Guid());
  // Tag and user data length were set on a to 5 and 12, yet b keeps 0: Assign leaves both out.
  EXPECT_EQ(b->Tag(), 0);
  EXPECT_EQ(b->UserDataLen(), 0);
  EXPECT_TRUE(b->Modified());
}

TEST(Layer, GuidsAreFreshAndVersion4) {
  auto a = Make(ielkText), b = Make(ielkText);
  EXPECT_NE(a->Guid(), b->Guid());
  // The third GUID field is stored low byte first, so its high byte is at index 7 and the version
  // is that byte's upper four bits.
  EXPECT_EQ(a->Guid()[7] >> 4, 4);
}

TEST(Layer, KindStrComesFromTheMessageTable) {
  EXPECT_EQ(Make(ielkImage)->KindStr(), "Image");
  EXPECT_EQ(Make(ielkPolyline)->KindStr(), "Polyline");
  auto shape = Make(ielkShape);
  shape->SetIsMask(true);
  EXPECT_EQ(shape->KindStr(), "Shape (Mask)");
  auto img = Make(ielkImage);
  img->SetIsMask(true);
  EXPECT_EQ(img->KindStr(), "Mask");
}

TEST(Layer, MaskFlags) {
  auto img = Make(ielkImage);
  img->SetMaskInverted(true);  // not a mask: forced off
  EXPECT_FALSE(img->MaskInverted());
  img->SetIsMask(true);
  img->SetMaskInverted(true);
  EXPECT_TRUE(img->MaskInverted());
  // Leaving mask mode also clears the inverted flag, so it cannot come back unnoticed when the
  // layer is made a mask again.
  img->SetIsMask(false);
  EXPECT_FALSE(img->MaskInverted());
}

TEST(Layer, FeatureTable) {
  auto poly = Make(ielkPolyline);
  EXPECT_FALSE(poly->SupportsFeature(ielfFill));
  // Fill depends on the state of the layer, not just its kind: an open polyline has no area to
  // fill.
  static_cast<TIEPolylineLayer*>(poly.get())->SetPolylineClosed(true);
  EXPECT_TRUE(poly->SupportsFeature(ielfFill));
  EXPECT_TRUE(poly->SupportsFeature(ielfPointEditing));
  auto text = Make(ielkText);
  EXPECT_TRUE(text->SupportsFeature(ielfTextEditing));
  static_cast<TIETextLayer*>(text.get())->SetReadOnly(true);
  EXPECT_FALSE(text->SupportsFeature(ielfTextEditing));
  EXPECT_TRUE(Make(ielkImage)->SupportsFeature(ielfMoveRotationCenter));
  EXPECT_FALSE(Make(ielkShape)->SupportsFeature(ielfMoveRotationCenter));
  for (auto k : {ielkImage, ielkShape, ielkLine, ielkPolyline, ielkText, ielkAngle}) {
    EXPECT_TRUE(Make(k)->SupportsFeature(ielfBorder));
    EXPECT_TRUE(Make(k)->SupportsFeature(ielfRotation));
  }
}

TEST(Layer, AspectRatioLockRemembersAndRefits) {
  auto l = Make(ielkShape);
  l->SetWidth(200);
  // Locking records the current ratio, 200 / 100 = 2.0. The size can still be set freely to 300 x
  // 300 while locked.
  l->SetAspectRatioLocked(true);
  EXPECT_DOUBLE_EQ(l->OriginalAspectRatio(), 2.0);
  l->SetWidth(300);
  l->SetHeight(300);
  // Unlocking refits the size to the recorded ratio: the width stays 300, the height becomes 300 /
  // 2 = 150, and the layer is centred in its former box, at (300 - 150) / 2 = 75.
  l->SetAspectRatioLocked(false);
  EXPECT_EQ(l->Width(), 300);
  EXPECT_EQ(l->Height(), 150);
  EXPECT_EQ(l->PosY(), 75);
}

}  // namespace
}  // namespace zz
