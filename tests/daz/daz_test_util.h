// Shared helpers of the DAZ tests: layers with every common field set away
// from its default, field-by-field comparison, small pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "daz/layer_record.h"
#include "daz/stream.h"
#include "document/layer.h"
#include "document/raster_image.h"

namespace zz::daztest {

// Sets layer fields to non-default values, compares two layers or two bitmaps, and writes the
// common head of a layer record by hand for a chosen version. A round-trip test fills one layer
// with SetCommonFields, saves it, loads it into a second and passes both to ExpectCommonEqual. An
// old-layout test calls WriteCommonAt, appends the fields of its layer kind and ends with
// FinishRecord. That order is fixed: the record starts with a zero in place of its size, and the
// size is known only once everything is written.
inline void SetCommonFields(TIELayer& l, int seed) {
  TGuid g{};
  // Seed 2 gives 34, 47, 60 and so on; the cast wraps at 256, and a step of 13 repeats no value
  // within a GUID, so swapped bytes show up.
  for (size_t i = 0; i < g.size(); ++i) g[i] = static_cast<uint8_t>(seed * 17 + i * 13);
  l.SetGuid(g);
  l.SetWidthD(120 + seed);
  l.SetHeightD(80 + seed);
  l.SetPosXD(15 + seed);
  l.SetPosYD(-7 - seed);
  l.SetVisible(false);
  l.SetVisibleBox(false);
  l.SetSelectable(false);
  l.SetTransparency(200 - seed);
  l.SetOpacity(0.75);
  l.SetFillOpacity(0.5);
  l.SetClientAreaBox(Rect(1, 2, 3 + seed, 4));
  l.SetCropped(true);
  l.SetLocked(true);
  l.SetOperation(ielMul);
  const uint8_t ud[5] = {1, 2, 3, 4, static_cast<uint8_t>(seed)};
  l.SetUserData(ud, 5);
  // The three characters take two, three and four bytes in UTF-8. The last one also needs a
  // surrogate pair wherever text is held as UTF-16.
  l.SetName("Layer \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80 " + std::to_string(seed));  // é € emoji
  l.SetHint("hint");
  l.SetURL("http://x/" + std::to_string(seed));
  l.SetIsMask(true);
  l.SetMaskInverted(true);
  l.SetDrawOuter(true);
  l.SetRotateCenterX(0.25);
  l.SetRotateCenterY(0.75);
  l.SetFlip(fdVertical);
  l.SetAlphaEdgeFeathering(3);
  l.SetOwnSelectedFlag(true);
  l.SetGroupIndex(9);
  l.SetAntiAlias(false);
  l.SetOriginalAspectRatio(1.5);
  l.SetTag(4242 + seed);
  l.SetBorderColor(0x123456);
  l.SetBorderWidth(4);
  l.SetFillColor(0x654321);
  l.SetFillColor2(0x00FF00);
  l.SetFillGradient(gpgDiagCenter);
  // Offsets off the whole pixels: they are stored as doubles.
  l.SoftShadow() = TIEVSoftShadow{true, 4.5, -1.5, 2.5, 70, TRGB{1, 2, 3}};
  // 0.75 would survive a trip through a float but -0.1 would not, so the exact comparison later
  // notices a narrower type.
  l.InnerGlow() = TIEVSoftShadow{true, 2.0, 0.75, -0.1, 40, TRGB{9, 8, 7}};
  l.TextStyling().SetBorderWidth(2);
  l.TextStyling().BorderColor = 0x0000AA;
  l.TextStyling().BorderLineJoin = ieljRound;
  l.TextStyling().FillTransparency1 = 100;
  l.TextStyling().FillTransparency2 = 50;
  l.TextStyling().FillColor2 = 0x00BB00;
  l.TextStyling().FillGradient = gpgTop;
  l.SetRulerMode(iermLabel);
  l.SetRulerUnits(ieuCentimeters);
  // Two flags together, so a reader that keeps just one of them is noticed.
  l.SetScaleLocking(ieslBorder | ieslSize);
}

// Every field of the common part except the geometry, which the kinds derive
// differently (checked by the callers).
inline void ExpectCommonEqual(const TIELayer& a, const TIELayer& b) {
  EXPECT_EQ(a.Guid(), b.Guid());
  EXPECT_EQ(a.Visible(), b.Visible());
  EXPECT_EQ(a.VisibleBox(), b.VisibleBox());
  EXPECT_EQ(a.Selectable(), b.Selectable());
  EXPECT_EQ(a.Transparency(), b.Transparency());
  EXPECT_EQ(a.Opacity(), b.Opacity());
  EXPECT_EQ(a.FillOpacity(), b.FillOpacity());
  EXPECT_EQ(a.Cropped(), b.Cropped());
  EXPECT_EQ(a.Locked(), b.Locked());
  EXPECT_EQ(a.Operation(), b.Operation());
  // ASSERT leaves this helper at once, so memcmp below never runs over buffers of different
  // length. The calling test goes on, with the remaining fields unchecked.
  ASSERT_EQ(a.UserDataLen(), b.UserDataLen());
  // memcmp must not get a null pointer even for zero bytes, so empty user data is settled by the
  // length alone.
  if (a.UserDataLen() > 0) {
    EXPECT_EQ(std::memcmp(a.UserData(), b.UserData(), size_t(a.UserDataLen())), 0);
  }
  EXPECT_EQ(a.Name(), b.Name());
  EXPECT_EQ(a.Hint(), b.Hint());
  EXPECT_EQ(a.URL(), b.URL());
  EXPECT_EQ(a.IsMask(), b.IsMask());
  EXPECT_EQ(a.MaskInverted(), b.MaskInverted());
  EXPECT_EQ(a.DrawOuter(), b.DrawOuter());
  // SetCommonFields sets no angle; both sides hold what the layer kind or the test gave them.
  EXPECT_EQ(a.StoredRotate(), b.StoredRotate());
  EXPECT_EQ(a.RotateCenterX(), b.RotateCenterX());
  EXPECT_EQ(a.RotateCenterY(), b.RotateCenterY());
  EXPECT_EQ(a.Flip(), b.Flip());
  EXPECT_EQ(a.AlphaEdgeFeathering(), b.AlphaEdgeFeathering());
  EXPECT_EQ(a.OwnSelectedFlag(), b.OwnSelectedFlag());
  EXPECT_EQ(a.GroupIndex(), b.GroupIndex());
  EXPECT_EQ(a.AspectRatioLocked(), b.AspectRatioLocked());
  EXPECT_EQ(a.AntiAlias(), b.AntiAlias());
  EXPECT_EQ(a.OriginalAspectRatio(), b.OriginalAspectRatio());
  EXPECT_EQ(a.Tag(), b.Tag());
  EXPECT_EQ(a.BorderColor(), b.BorderColor());
  EXPECT_EQ(a.BorderWidth(), b.BorderWidth());
  EXPECT_EQ(a.FillColor(), b.FillColor());
  EXPECT_EQ(a.FillColor2(), b.FillColor2());
  EXPECT_EQ(a.FillGradient(), b.FillGradient());
  EXPECT_EQ(a.SoftShadow(), b.SoftShadow());
  EXPECT_EQ(a.InnerGlow(), b.InnerGlow());
  EXPECT_TRUE(a.TextStyling().SameValues(b.TextStyling()));
  // Compared by itself as well, so a wrong border width is reported with both numbers instead of a
  // bare false from SameValues.
  EXPECT_EQ(a.TextStyling().BorderWidth(), b.TextStyling().BorderWidth());
  EXPECT_EQ(a.RulerMode(), b.RulerMode());
  EXPECT_EQ(a.RulerUnits(), b.RulerUnits());
  EXPECT_EQ(a.ScaleLocking(), b.ScaleLocking());
  EXPECT_EQ(a.ModifiedDate(), b.ModifiedDate());
}

// A w x h ie24RGB picture with distinct pixels; with Alpha a ramp in the alpha channel.
inline void Pattern(TIEBitmap& b, int w, int h, bool Alpha) {
  b.Allocate(w, h, ie24RGB, -1, 255);
  for (int y = 0; y < h; ++y) {
    uint8_t* r = b.GetScanline(y);
    for (int x = 0; x < w; ++x) {
      // Pixel (2, 1) gets the bytes 61, 45 and 25. The casts wrap, so x = 9, y = 0 stores 14 for
      // 270.
      r[3 * x] = static_cast<uint8_t>(x * 30 + y);
      r[3 * x + 1] = static_cast<uint8_t>(y * 40 + 5);
      r[3 * x + 2] = static_cast<uint8_t>(x * y * 7 + 11);
    }
  }
  // SamePixels counts a missing alpha channel as a difference, so none may be left over when Alpha
  // is false. It has to happen before the ramp is written, or the ramp would be lost.
  b.RemoveAlphaChannel();
  if (Alpha)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetAlpha(x, y, static_cast<uint8_t>(x * 20 + y * 3));
}

// Size and pixel format are checked first, so the row loop reads both bitmaps with the same
// bounds.
inline bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  // Counts pixel bytes only: a 24-bit row 5 pixels wide compares 15 bytes and ignores any padding
  // behind them.
  const size_t rowBytes = size_t(a.Width()) * size_t(BitCountOf(a.PixelFormat())) / 8;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.GetScanline(y), b.GetScanline(y), rowBytes) != 0) return false;
  const TIEBitmap* aa = a.AlphaChannelOrNull();
  const TIEBitmap* ba = b.AlphaChannelOrNull();
  // An alpha channel on one side only is a difference, even if it is opaque throughout.
  if (!aa != !ba) return false;
  // The alpha channel is a bitmap too, so the same comparison runs on it and ends at a bitmap
  // without alpha.
  return !aa || SamePixels(*aa, *ba);
}

// The common part of a record as a writer of version V laid it out (width 50,
// height 40, position (3, 4), name "old", tag 77, shadows offset (5, -6)).
inline void WriteCommonAt(TIEStream& s, int32_t V, int32_t kind, uint8_t gradient = 2, uint8_t op = 0) {
  s.WriteInt32(0);
  s.WriteInt32(V);
  s.WriteInt32(kind);
  for (int i = 0; i < 16; ++i) s.WriteByte(static_cast<uint8_t>(i));
  s.WriteInt32(50);
  s.WriteInt32(40);
  s.WriteBool(true);
  s.WriteBool(true);
  s.WriteBool(true);
  s.WriteInt32(255);
  s.WriteDouble(1);
  // Fields carry no tags and are found by position alone. A newer field sits in the middle of the
  // record, so a wrong version test here shifts everything behind it.
  if (V >= 8003) s.WriteDouble(0.5);
  s.WriteInt32(3);
  s.WriteInt32(4);
  for (int i = 0; i < 4; ++i) s.WriteInt32(0);
  s.WriteBool(false);
  s.WriteBool(false);
  s.WriteByte(op);
  s.WriteInt32(0);
  s.WriteWideString("old");
  // The later addition comes first: versions 10000 to 10099 have the URL without the hint.
  if (V >= 10100) s.WriteWideString("hint");
  if (V >= 10000) s.WriteWideString("url");
  s.WriteBool(false);
  if (V >= 8003) s.WriteBool(false);
  s.WriteBool(false);
  // The angle in degrees. The line tests calculate with this 10, and one of them finds the field
  // by searching for its bytes, so change them together.
  s.WriteDouble(10);
  s.WriteDouble(0.5);
  s.WriteDouble(0.5);
  if (V >= 9000) s.WriteByte(fdHorizontal);
  s.WriteInt32(0);
  s.WriteBool(false);
  s.WriteInt32(0);
  s.WriteBool(false);
  s.WriteBool(true);
  s.WriteDouble(0);
  if (V >= 7001) s.WriteInt32(77);
  s.WriteInt32(0);
  s.WriteInt32(2);
  s.WriteInt32(0xFF);
  s.WriteInt32(clNone);
  s.WriteByte(gradient);
  // Versions from 9010 on hold a second shadow, written here with the same values as the first.
  const int shadows = V >= 9010 ? 2 : 1;
  for (int i = 0; i < shadows; ++i) {
    s.WriteBool(true);
    s.WriteDouble(2);
    // The offsets grew from two 4-byte integers to two doubles, so one shadow takes 24 bytes
    // before version 10101 and 32 from then on.
    if (V >= 10101) {
      s.WriteDouble(5);
      s.WriteDouble(-6);
    } else {
      s.WriteInt32(5);
      s.WriteInt32(-6);
    }
    s.WriteInt32(60);
    s.WriteByte(1);
    s.WriteByte(2);
    s.WriteByte(3);
  }
  if (V >= 10000) {
    s.WriteInt32(1);
    s.WriteInt32(0);
    s.WriteByte(0);
    s.WriteInt32(255);
    s.WriteInt32(255);
    s.WriteInt32(0);
    s.WriteByte(0);
  }
  if (V >= 10101) {
    s.WriteByte(0);
    s.WriteByte(0);
  }
  // Versions 10310 to 11309 get 0xFF here, later ones 1; the byte is absent before that.
  if (V >= 10310) s.WriteByte(V >= 11310 ? 1 : 0xFF);
  if (V >= 11450) s.WriteDouble(45000.5);
}

// Call it last: the size covers what has been written so far and goes to offset 0, so the record
// must start the stream. The rewind lets the caller load straight away.
inline void FinishRecord(TIEStream& s) {
  s.PatchInt32(0, static_cast<int32_t>(s.Size()));
  s.Seek(0);
}

}  // namespace zz::daztest
