/*
 * Implements the state shared by layer kinds: position, size, angle, styling, flags, selection and
 * cached bitmaps. Setters typically store a value and call LayerChanged, which stamps the layer,
 * may drop its caches and tells the owner that a change is pending. Raising fUpdating silences
 * that path, so bulk edits can finish with a single notice. Work that differs by kind goes through
 * hooks such as RenderContent, SizeChanged and PreferredAspectRatio. A layer may have no owner, so
 * code that converts coordinates or looks up neighbours tests fOwner first.
 */
#include "document/layer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/messages.h"
#include "document/points_list.h"

namespace zz {

namespace {

// Values above kPosSpecialLimit are commands to SetPosX and SetPosY, not coordinates: align to the
// start of layer 0, centre on it, or align to its end. Larger values are ignored.
constexpr int32_t kPosAlignStart = 0x7FFFFFF4;
constexpr int32_t kPosCenter = 0x7FFFFFF5;
constexpr int32_t kPosAlignEnd = 0x7FFFFFF6;
constexpr int32_t kPosSpecialLimit = 0x7FFFFFF3;

}  // namespace

// Takes eight bytes from each draw, lowest byte first, then stamps the version and variant bits.
// The generator is per thread, so concurrent calls share no state.
TGuid NewGuid() {
  static thread_local std::mt19937_64 rng{std::random_device{}() ^
                                          static_cast<uint64_t>(std::chrono::steady_clock::now()
                                                                    .time_since_epoch()
                                                                    .count())};
  TGuid g;
  for (size_t i = 0; i < g.size(); i += 8) {
    uint64_t v = rng();
    for (size_t k = 0; k < 8; ++k) g[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  // Data3 is stored low byte first, so its high nibble sits in byte 7, not byte 6.
  g[7] = static_cast<uint8_t>((g[7] & 0x0F) | 0x40);  // version 4 (Data3 high nibble)
  g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}

double NowAsDateTime() {
  using namespace std::chrono;
  const double secs = duration<double>(system_clock::now().time_since_epoch()).count();
  // The fraction is the time of day: 129600 seconds after the epoch is 1.5 days, giving 25570.5.
  return 25569.0 + secs / 86400.0;  // 1970-01-01 is day 25569 of the stored form
}

namespace {
// 96 pixels make 72 points: 16 pixels give 12 points, and 14 give 10.5, which rounds half to even
// to 10.
int32_t PointsOfPixels(int64_t pixels) {
  return static_cast<int32_t>(std::min<int64_t>(IERound(static_cast<double>(pixels) * 72.0 / 96.0), INT32_MAX));
}
// The stored height, while Size still is the size it gave.
bool StoredHeightValid(const TIEFont& f) {
  // Changing Size alone leaves StoredHeight behind, so the pair is checked for agreement: -14 is
  // honoured while Size is 10 and ignored once Size becomes 20. Zero means no stored height.
  return f.StoredHeight != 0 && PointsOfPixels(std::abs(int64_t(f.StoredHeight))) == f.Size;
}
}  // namespace

int32_t TIEFont::Height() const {
  // The stored value wins because whole points lose pixels: 14 pixels become Size 10, and 10
  // points alone would convert back to 13.
  if (StoredHeightValid(*this))
    return static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t(StoredHeight)), INT32_MAX));
  return IERound(Size * 96.0 / 72.0);
}
// Zero or negative pixels leave no stored height, so Height() then works from Size alone.
void TIEFont::SetHeight(int32_t pixels) {
  Size = PointsOfPixels(pixels);
  StoredHeight = pixels > 0 ? -pixels : 0;
}
// Unlike Height(), this keeps the stored sign; a height derived from Size is negated, so Size 12
// gives -16.
int32_t TIEFont::ToolkitHeight() const {
  if (StoredHeightValid(*this)) return StoredHeight;
  // Negated in 64 bits: a saturated height of INT32_MIN has no 32-bit negation.
  return static_cast<int32_t>(std::clamp<int64_t>(-int64_t(Height()), INT32_MIN, INT32_MAX));
}
// The sign is kept, so ToolkitHeight() hands back the same number. The magnitude is taken in 64
// bits because INT32_MIN has no positive 32-bit counterpart.
void TIEFont::SetToolkitHeight(int32_t units) {
  Size = PointsOfPixels(std::abs(int64_t(units)));
  StoredHeight = units;
}
// The assignment overwrites Size too, so the new size must be set after it.
void TIEFont::Reset(int32_t size) { *this = TIEFont{}; Size = size; }

// Both point lists must exist from the start, since InvalidateCache clears one and DrawnPointCount
// reads the other without a null test. SetDefaults is not run from here.
TIELayer::TIELayer(TIELayerOwner* owner, TIELayerKind kind) : fKind(kind) {
  fGuid = NewGuid();
  fOwner = owner;
  fCachedShapePoints = std::make_unique<TIEDPointsList>(false);
  fDrawnPoints = std::make_unique<TIEDPointsList>(false);
  fModified = false;
  fModifiedDate = NowAsDateTime();
}

TIELayer::~TIELayer() = default;

// Replaces any earlier font object, so references to the old one end here. Assign copies a font
// only when both layers have one.
void TIELayer::CreateFont(int32_t size) {
  fFont = std::make_unique<TIEFont>();
  fFont->Reset(size);
}

// Writes the fields directly, so nothing is reported as a change and the cache flags have to be
// lowered by hand. SetKindDefaults runs last so that a kind can override the shared values.
void TIELayer::SetDefaults() {
  fVisible = true;
  fTransparency = 255;
  fOpacity = 1.0;
  fPosX = fPosY = 0;
  fClientAreaBox = TRect{};
  fResizedWidth = fResizedHeight = 0;
  fCropped = false;
  fVisibleBox = true;
  fSelectable = true;
  fLocked = false;
  fOperation = ielNormal;
  fUserData.reset();
  fUserDataLen = 0;
  fIsMask = fMaskInverted = fMaskIsTemporary = false;
  fDrawOuter = false;
  fDrawingInfo = TIEDrawingInfo{};
  fRotate = 0;
  fRotateCenterX = fRotateCenterY = 0.5;
  fFlip = fdNone;
  fSelected = false;
  fAlphaEdgeFeathering = 0;
  fGroupIndex = 0;
  fAspectRatioLocked = (fKind == ielkAngle);
  fAntiAlias = true;
  fCachedLayerBitmapValid = fCachedDrawBitmapValid = false;
  fFillOpacity = 1.0;
  fScaleLocking = 0;
  fRulerMode = iermNone;
  fRulerUnits = IEGlobalSettings().DefaultMeasureUnit;
  fSoftShadow = TIEVSoftShadow{};
  fSoftShadow.Intensity = 100;
  fSoftShadow.ShadowColor = TRGB{0, 0, 0};
  fInnerGlow = TIEVSoftShadow{};
  fInnerGlow.Intensity = 0;
  fInnerGlow.ShadowColor = TRGB{255, 255, 255};
  fTextStyling.Reset();
  SetKindDefaults();
}

// ---------------------------------------------------------------- change path

void TIELayer::LayerChanged(bool ResetCache, bool MarkModified) {
  // While fUpdating is set, nothing below happens: no date, no cache reset, no notice. Whoever
  // raises it must call LayerChanged after restoring it.
  if (fUpdating) return;
  BeforeLayerChanged();
  if (MarkModified) {
    fModified = true;
    fModifiedDate = NowAsDateTime();
  }
  // Callers pass false when the rendered content can be reused, as for visibility or opacity. Size
  // changes also pass false, because GetBitmap compares the cached size itself.
  if (ResetCache) InvalidateCache();
  if (fOwner) fOwner->OwnerSetPendingLayersChange();
}

void TIELayer::InvalidateCache() {
  fCachedLayerBitmapValid = false;
  fCachedDrawBitmapValid = false;
  fCachedShapePoints->Clear();
  // The layer directly below is drawn through this mask, so its caches go stale too. The call
  // continues downwards while it meets masks and stops at index 0.
  if (fIsMask && fOwner) {
    const int32_t idx = fOwner->OwnerIndexOf(this);
    if (idx > 0) fOwner->OwnerLayerAt(idx - 1)->InvalidateCache();
  }
}

// ---------------------------------------------------------------- geometry

int32_t TIELayer::PosX() const { return Trunc(PosXD()); }
// Positions truncate toward zero: 10.9 reads as 10 and -0.5 as 0.
int32_t TIELayer::PosY() const { return Trunc(PosYD()); }
// Sizes round half to even and are at least 1: 2.5 reads as 2 and 0.3 as 1. Code that divides by
// Width() or Height() relies on this minimum.
int32_t TIELayer::Width() const { return std::max<int32_t>(1, IERound(WidthD())); }
int32_t TIELayer::Height() const { return std::max<int32_t>(1, IERound(HeightD())); }

// The exact value is stored in every case, but hooks and notices work in whole pixels: going from
// 10 to 10.4 only stores the number, while 10.6 reports a shift of 1.
void TIELayer::SetPosXD(double v) {
  const double old = PosXD();
  fPosX = v;
  const double d = IERound(v - old);
  if (d == 0) return;
  PositionShifted(d, 0);
  LayerChanged(false, true);
  // Moving a mask leaves its own pixels valid but changes which pixels of the layer below it
  // covers, so only that layer's caches are dropped. This happens even while fUpdating is set.
  if (fIsMask && fOwner) {
    const int32_t idx = fOwner->OwnerIndexOf(this);
    if (idx > 0) fOwner->OwnerLayerAt(idx - 1)->InvalidateCache();
  }
}

void TIELayer::SetPosYD(double v) {
  const double old = PosYD();
  fPosY = v;
  const double d = IERound(v - old);
  if (d == 0) return;
  PositionShifted(0, d);
  LayerChanged(false, true);
  if (fIsMask && fOwner) {
    const int32_t idx = fOwner->OwnerIndexOf(this);
    if (idx > 0) fOwner->OwnerLayerAt(idx - 1)->InvalidateCache();
  }
}

// WidthChanging runs while the old width is still in place, and SizeChanged once the new one is
// stored. A step that rounds to zero, such as 100 to 100.5, is stored without a notice.
void TIELayer::SetWidthD(double v) {
  const double old = WidthD();
  WidthChanging(v);
  fResizedWidth = v;
  if (IERound(v - old) == 0) return;
  SizeChanged();
  LayerChanged(false, true);
}

void TIELayer::SetHeightD(double v) {
  const double old = HeightD();
  HeightChanging(v);
  fResizedHeight = v;
  if (IERound(v - old) == 0) return;
  SizeChanged();
  LayerChanged(false, true);
}

void TIELayer::SetPosX(int32_t v) {
  if (v > kPosSpecialLimit) {
    if (v > kPosAlignEnd) return;
    // Layer 0 is the reference for alignment; without one, each command places the layer at 0.
    TIELayer* bg = (fOwner && fOwner->OwnerLayerCount() > 0) ? fOwner->OwnerLayerAt(0) : nullptr;
    if (!bg) {
      SetPosXD(0);
      return;
    }
    // With layer 0 at 0 and 800 wide, a layer 301 wide is centred at 249 (499 / 2, truncated) and
    // end-aligned at 499.
    if (v == kPosAlignStart) SetPosXD(bg->PosX());
    else if (v == kPosCenter) SetPosXD(bg->PosX() + Div(bg->Width() - Width(), 2));
    else SetPosXD(bg->PosX() + bg->Width() - Width());
    return;
  }
  SetPosXD(v);
}

// The same commands act vertically: start is the top of layer 0 and end its bottom, so a height of
// 100 on a 600 high layer 0 gives 500.
void TIELayer::SetPosY(int32_t v) {
  if (v > kPosSpecialLimit) {
    if (v > kPosAlignEnd) return;
    TIELayer* bg = (fOwner && fOwner->OwnerLayerCount() > 0) ? fOwner->OwnerLayerAt(0) : nullptr;
    if (!bg) {
      SetPosYD(0);
      return;
    }
    if (v == kPosAlignStart) SetPosYD(bg->PosY());
    else if (v == kPosCenter) SetPosYD(bg->PosY() + Div(bg->Height() - Height(), 2));
    else SetPosYD(bg->PosY() + bg->Height() - Height());
    return;
  }
  SetPosYD(v);
}

// Each setter reports its own change, so callers wanting a single notice raise fUpdating around
// this call.
void TIELayer::SetBounds(double NewPosX, double NewPosY, double NewWidth, double NewHeight) {
  SetPosXD(NewPosX);
  SetPosYD(NewPosY);
  SetWidthD(NewWidth);
  SetHeightD(NewHeight);
}

// Adds the whole-pixel size to the whole-pixel position: position 10.9 with width 5.4 gives 10 to
// 15.
TRect TIELayer::LayerRect() const {
  // A huge position plus size would overflow: the far corner saturates.
  const int32_t x = PosX(), y = PosY();
  return TRect{x, y, TRect::Saturate(int64_t(x) + Width()), TRect::Saturate(int64_t(y) + Height())};
}

void TIELayer::SetLayerRect(const TRect& r) {
  SetPosXD(r.Left);
  SetPosYD(r.Top);
  // Subtracting in double keeps far-apart corners from overflowing 32 bits.
  SetWidthD(double(r.Right) - r.Left);
  SetHeightD(double(r.Bottom) - r.Top);
}

// Without an owner there is no zoom or offset to apply, so the document rectangle is returned.
TRect TIELayer::ClientAreaBox() const {
  if (!fOwner) return LayerRect();
  const int32_t px = PosX(), py = PosY();
  int32_t w = Width(), h = Height();
  TRect r;
  r.Left = fOwner->OwnerXBmp2Scr(px);
  r.Top = fOwner->OwnerYBmp2Scr(py);
  // With its size locked, the layer takes its document size directly as screen pixels: 200 wide
  // stays 200 at 50% zoom. Only its position follows the view.
  if (fScaleLocking & ieslSize) {
    r.Right = TRect::Saturate(int64_t(r.Left) + w);
    r.Bottom = TRect::Saturate(int64_t(r.Top) + h);
    return r;
  }
  // Doubles: a far-off layer must not overflow the corner sums.
  const double px2 = double(px) + w, py2 = double(py) + h;
  r.Right = fOwner->OwnerXBmp2Scr(px2);
  r.Bottom = fOwner->OwnerYBmp2Scr(py2);
  // Never lose a document pixel through rounding of the conversion.
  if (fOwner->OwnerXScr2Bmp(r.Left) > px && r.Left > INT32_MIN) --r.Left;
  if (fOwner->OwnerYScr2Bmp(r.Top) > py && r.Top > INT32_MIN) --r.Top;
  // With the TIEViewMapping formula at 33% zoom and no offset, a right edge at 10 maps to 3, which
  // converts back to about 9.09. That is short of 10, so the edge moves out to 4.
  if (fOwner->OwnerXScr2Bmp(r.Right) < px2 && r.Right < INT32_MAX) ++r.Right;
  if (fOwner->OwnerYScr2Bmp(r.Bottom) < py2 && r.Bottom < INT32_MAX) ++r.Bottom;
  return r;
}

// Turns a screen x into a column of the layer's original content: remove the zoomed position, let
// the owner undo zoom and offset, then scale by original over shown width. At 200% zoom without
// offset, a layer at 50, shown 100 wide from 400 original columns, maps 140 to 40, then 20, then
// 80.
int32_t TIELayer::ConvXScr2Bmp(int32_t x) const {
  if (!fOwner || Width() == 0) return 0;
  const double zx = fOwner->OwnerZoomX() / 100.0;
  const double docX = fOwner->OwnerXScr2Bmp(Trunc(x - PosX() * zx));
  return Trunc(docX * OriginalWidth() / Width());
}

int32_t TIELayer::ConvYScr2Bmp(int32_t y) const {
  if (!fOwner || Height() == 0) return 0;
  const double zy = fOwner->OwnerZoomY() / 100.0;
  const double docY = fOwner->OwnerYScr2Bmp(Trunc(y - PosY() * zy));
  return Trunc(docY * OriginalHeight() / Height());
}

// Runs ConvXScr2Bmp backwards: with the same numbers, column 80 becomes 20, then 40 on screen,
// plus 100 for the position, giving 140. Steps truncate, so a round trip can lose a pixel at other
// values.
int32_t TIELayer::ConvXBmp2Scr(int32_t x) const {
  if (!fOwner || OriginalWidth() == 0) return 0;
  const double zx = fOwner->OwnerZoomX() / 100.0;
  return fOwner->OwnerXBmp2Scr(Trunc(static_cast<double>(Width()) * x / OriginalWidth())) +
         Trunc(PosX() * zx);
}

int32_t TIELayer::ConvYBmp2Scr(int32_t y) const {
  if (!fOwner || OriginalHeight() == 0) return 0;
  const double zy = fOwner->OwnerZoomY() / 100.0;
  return fOwner->OwnerYBmp2Scr(Trunc(static_cast<double>(Height()) * y / OriginalHeight())) +
         Trunc(PosY() * zy);
}

// ---------------------------------------------------------------- rotation

static double NormaliseAngle(double a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which must read as 0.
  if (a >= 360.0) a -= 360.0;
  return a;
}

// fRotate may hold a negative angle or more than one turn; readers get the equivalent in [0, 360),
// so -90 reads as 270.
double TIELayer::Rotate() const { return NormaliseAngle(fRotate); }

void TIELayer::SetRotate(double v) {
  if (!std::isfinite(v)) return;
  // Whole turns collapse to plain 0, so 720 is not kept as 360.
  if (v == std::trunc(v) && std::fmod(v, 360.0) == 0) v = 0;
  // One turn is taken off (725 is stored as 365); reading normalises fully.
  if (std::fabs(v) > 1e9) v = std::fmod(v, 360.0);  // absurd input
  if (v > 360.0) v -= 360.0;
  if (v < -360.0) v += 360.0;
  // The stored form is compared with the normalised reading, so setting -90 on a layer that reads
  // 270 still stores it and reports a change.
  if (v == Rotate()) return;
  // The hook receives the old angle as stored, not normalised, and runs after the change notice,
  // even while fUpdating is set.
  const double oldStored = fRotate;
  fRotate = v;
  LayerChanged(true, true);
  RotationChanged(oldStored);
}

void TIELayer::SetRotateCenterX(double v) { fRotateCenterX = v; LayerChanged(true, true); }
void TIELayer::SetRotateCenterY(double v) { fRotateCenterY = v; LayerChanged(true, true); }

// ---------------------------------------------------------------- styling

void TIELayer::SetBorderColor(TColor v) { fBorderColor = v; LayerChanged(true, true); }
// BorderWidthChanged runs after the new width is stored but before the notice, so a kind can
// adjust itself first.
void TIELayer::SetBorderWidth(int32_t v) {
  fBorderWidth = v;
  BorderWidthChanged();
  LayerChanged(true, true);
}
// These setters do not compare with the old value: storing the same colour again still marks the
// layer modified and drops its caches.
void TIELayer::SetFillColor(TColor v) { fFillColor = v; LayerChanged(true, true); }
void TIELayer::SetFillColor2(TColor v) { fFillColor2 = v; LayerChanged(true, true); }
void TIELayer::SetFillGradient(TIEGDIPlusGradient v) { fFillGradient = v; LayerChanged(true, true); }
void TIELayer::SetFillOpacity(double v) { fFillOpacity = v; LayerChanged(true, true); }
void TIELayer::SetFlip(TFlipDir v) { fFlip = v; LayerChanged(true, true); }
void TIELayer::SetScaleLocking(TIEScaleLocking v) {
  if (v == fScaleLocking) return;
  fScaleLocking = v;
  LayerChanged(true, true);
}
void TIELayer::SetAntiAlias(bool v) { fAntiAlias = v; LayerChanged(true, true); }

// ---------------------------------------------------------------- flags

void TIELayer::SetVisible(bool v) { fVisible = v; LayerChanged(false, true); }
// The setters in this group leave the rendered content alone, so they keep the caches but still
// mark the layer modified.
void TIELayer::SetVisibleBox(bool v) { fVisibleBox = v; LayerChanged(false, true); }
void TIELayer::SetSelectable(bool v) { fSelectable = v; LayerChanged(false, true); }
void TIELayer::SetLocked(bool v) { fLocked = v; LayerChanged(false, true); }
void TIELayer::SetTransparency(int32_t v) { fTransparency = v; LayerChanged(false, true); }
void TIELayer::SetOpacity(double v) { fOpacity = v; LayerChanged(false, true); }
void TIELayer::SetCropped(bool v) { fCropped = v; LayerChanged(false, true); }
void TIELayer::SetOperation(TIERenderOperation v) { fOperation = v; LayerChanged(false, true); }
void TIELayer::SetUserDataLen(int32_t v) { fUserDataLen = v; LayerChanged(false, true); }
void TIELayer::SetName(const std::string& v) { fName = v; LayerChanged(false, true); }
void TIELayer::SetHint(const std::string& v) { fHint = v; LayerChanged(false, true); }
void TIELayer::SetURL(const std::string& v) { fURL = v; LayerChanged(false, true); }
void TIELayer::SetDrawOuter(bool v) { fDrawOuter = v; LayerChanged(false, true); }
void TIELayer::SetGuid(const TGuid& v) { fGuid = v; LayerChanged(false, true); }
void TIELayer::SetTag(int32_t v) { fTag = v; LayerChanged(false, true); }
void TIELayer::SetRulerMode(TIERulerMode v) { fRulerMode = v; LayerChanged(true, true); }
void TIELayer::SetRulerUnits(TIEUnits v) { fRulerUnits = v; LayerChanged(true, true); }

// The hook runs before the notice so that the content can get an alpha channel for feathering.
// Feathering is applied at placement, so the cached content stays valid.
void TIELayer::SetAlphaEdgeFeathering(int32_t v) {
  fAlphaEdgeFeathering = v;
  EnsureAlphaForFeathering();
  LayerChanged(false, true);
}

// Joining a group merges selection: a selected layer selects the other members, and an unselected
// one becomes selected if it finds a selected member. Group 0 means no group and skips this.
void TIELayer::SetGroupIndex(int32_t v) {
  fGroupIndex = v;
  if (v != 0 && fOwner) {
    const int32_t n = fOwner->OwnerLayerCount();
    if (Selected()) {
      for (int32_t i = 0; i < n; ++i) {
        TIELayer* l = fOwner->OwnerLayerAt(i);
        // Writing the field directly avoids a selection callback per member; the repaint after the
        // loops covers them together.
        if (l != this && l->fGroupIndex == v) l->fSelected = true;
      }
    } else {
      for (int32_t i = 0; i < n; ++i) {
        TIELayer* l = fOwner->OwnerLayerAt(i);
        if (l != this && l->fGroupIndex == v && l->Selected()) {
          fSelected = true;
          break;
        }
      }
    }
    fOwner->OwnerRepaint();
  }
  LayerChanged(false, true);
}

void TIELayer::SetAspectRatioLocked(bool v) {
  const bool was = fAspectRatioLocked;
  fAspectRatioLocked = v;
  if (v && !was) {
    // EnsureOriginalAspectRatio only computes when the ratio is 0, so clearing it makes the
    // current original size count.
    fOriginalAspectRatio = 0;
    EnsureOriginalAspectRatio();
  } else if (!v && was && fOriginalAspectRatio > 0) {
    // Refit to the remembered ratio inside the current box, centred.
    const double w = WidthD(), h = HeightD();
    // A 300 x 100 box with ratio 1.5 would need a height of 200, so the height stays 100, the
    // width becomes 150, and the layer moves right by 75 to stay centred.
    double nw = w, nh = w / fOriginalAspectRatio;
    if (nh > h) {
      nh = h;
      nw = h * fOriginalAspectRatio;
    }
    // The earlier state is saved and restored rather than cleared, so a call made inside a larger
    // bulk edit stays silent.
    const bool upd = fUpdating;
    fUpdating = true;
    SetBounds(PosXD() + (w - nw) / 2, PosYD() + (h - nh) / 2, nw, nh);
    fUpdating = upd;
  }
  LayerChanged(false, true);
}

void TIELayer::SetIsMask(bool v) {
  if (v == fIsMask) return;
  fIsMask = v;
  // Leaving mask use also drops inversion, so the layer starts uninverted if it becomes a mask
  // again.
  if (!v) fMaskInverted = false;
  LayerChanged(true, true);
}

void TIELayer::SetMaskInverted(bool v) {
  if (IsImageKind() && !fIsMask) v = false;
  // Inverting pixels twice would undo it, so an image mask is only flipped when the flag really
  // changes.
  const bool changed = v != fMaskInverted;
  fMaskInverted = v;
  if (changed && IsImageKind() && fIsMask) InvertMaskPixels();
  LayerChanged(true, true);
}

// Raising the flag here drops the caches but sets no date and sends no notice; clearing it does
// neither and keeps the caches.
void TIELayer::SetModified(bool v) {
  fModified = v;
  if (v) InvalidateCache();
}

bool TIELayer::Selected() const {
  // In single selection the owner's current index decides and fSelected is ignored; the range test
  // covers an owner with no current layer.
  if (fOwner && !fOwner->OwnerAllowMultiSelect()) {
    const int32_t cur = fOwner->OwnerCurrentIndex();
    return cur >= 0 && cur < fOwner->OwnerLayerCount() && fOwner->OwnerLayerAt(cur) == this;
  }
  return fSelected;
}

void TIELayer::SetSelected(bool v) {
  // Without multiple selection this does nothing, since Selected() would not read the field.
  if (!fOwner || !fOwner->OwnerAllowMultiSelect()) return;
  fSelected = v;
  fOwner->OwnerSelectionChanged();
}

int32_t TIELayer::LayerIndex() const { return fOwner ? fOwner->OwnerIndexOf(this) : -1; }

// The owner holds the order, so it does the move; a layer it does not list, or one already at that
// index, is left alone.
void TIELayer::SetLayerIndex(int32_t v) {
  if (!fOwner) return;
  const int32_t cur = fOwner->OwnerIndexOf(this);
  if (cur >= 0 && v != cur) fOwner->OwnerMoveLayer(cur, v);
}

int32_t TIELayer::DrawnPointCount() const { return fDrawnPoints->PointCount(); }
TDPoint TIELayer::DrawnPoints(int32_t i) const { return fDrawnPoints->GetPoint(i); }

// ---------------------------------------------------------------- kind queries

std::string TIELayer::KindStr() const {
  // The table follows the numeric order of the kinds, so a new kind needs its entry at the
  // matching place. Values out of range fall back to the image name.
  static constexpr int kKindMsg[kLayerKindCount] = {IEMSG_IMAGE, IEMSG_SHAPE, IEMSG_LINE,
                                                   IEMSG_POLYLINE, IEMSG_TEXT, IEMSG_ANGLE};
  const std::string& kind = IEMsg(kKindMsg[fKind < kLayerKindCount ? fKind : 0]);
  if (!fIsMask) return kind;
  // An image mask is named by the mask word alone; other kinds keep their name and add it in
  // parentheses.
  if (fKind == ielkImage) return IEMsg(IEMSG_MASK);
  return kind + " (" + IEMsg(IEMSG_MASK) + ")";
}

bool TIELayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfBorder:
    case ielfRotation:
      return true;
    // Answers whether there is a ratio to restore, so a layer already in proportion reports false.
    case ielfAspectRatio: {
      const double cur = static_cast<double>(Width()) / Height();
      double target = 0;
      // Shapes and polylines measure against the remembered ratio when there is one; otherwise the
      // kind's preferred ratio counts, and 0 means it has none.
      if (fOriginalAspectRatio > 0 && (fKind == ielkShape || fKind == ielkPolyline))
        target = fOriginalAspectRatio;
      else
        target = PreferredAspectRatio();
      if (target <= 0) return false;
      // Ratios are compared in steps of 1/50, so rounding to whole pixels does not count as
      // distortion: 1.505 and 1.5 both give 75, while 1.52 gives 76.
      return IERound(cur * 50) != IERound(target * 50);
    }
    default:
      return false;
  }
}

double TIELayer::ComputeOriginalAspectRatio() const {
  const int32_t h = OriginalHeight();
  // A ratio of 0 means unknown, so EnsureOriginalAspectRatio will try again on a later call.
  return h > 0 ? static_cast<double>(OriginalWidth()) / h : 0;
}

void TIELayer::EnsureOriginalAspectRatio() {
  if (fOriginalAspectRatio == 0) fOriginalAspectRatio = ComputeOriginalAspectRatio();
}

void TIELayer::RestoreAspectRatio(bool PreferredOnly) {
  double ratio = PreferredAspectRatio();
  // The remembered ratio is only a fallback, and PreferredOnly rules it out.
  if (ratio <= 0 && !PreferredOnly) ratio = fOriginalAspectRatio;
  if (ratio > 0) {
    const double w = WidthD(), h = HeightD();
    // Fits inside the current box without growing it: 200 x 200 at ratio 2 becomes 200 x 100,
    // moved down by 50.
    double nw = w, nh = w / ratio;
    if (nh > h) {
      nh = h;
      nw = h * ratio;
    }
    const bool upd = fUpdating;
    fUpdating = true;
    SetBounds(PosXD() + (w - nw) / 2, PosYD() + (h - nh) / 2, nw, nh);
    fUpdating = upd;
  }
  LayerChanged(true, true);
}

// ---------------------------------------------------------------- content

TIEBitmap* TIELayer::GetBitmap() {
  // Layout runs first so that the cache is checked against the settled size. The returned bitmap
  // stays owned by the layer.
  UpdateLayout();
  if (!fCachedLayerBitmapValid || !fCachedLayerBitmap ||
      fCachedLayerBitmap->Width() != Width() || fCachedLayerBitmap->Height() != Height()) {
    RenderContent(fCachedLayerBitmap, Width(), Height(), false, true, false, 0);
    fCachedLayerBitmapValid = true;
    fCachedLayerBitmapFastDrawn = false;
  }
  if (fIsMask) {
    // The mask is made in a separate bitmap on each call, so the cached colour content is not
    // altered. Alpha is removed against black before the change to 8-bit grey.
    if (!fCachedLayerMask) fCachedLayerMask = std::make_unique<TIEBitmap>();
    fCachedLayerMask->Assign(*fCachedLayerBitmap);
    fCachedLayerMask->RemoveAlphaChannel(true, clBlack);
    fCachedLayerMask->SetPixelFormat(ie8g);
    if (fMaskInverted) {
      for (int y = 0; y < fCachedLayerMask->Height(); ++y) {
        uint8_t* row = fCachedLayerMask->GetScanline(y);
        for (int x = 0; x < fCachedLayerMask->Width(); ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
      }
    }
    return fCachedLayerMask.get();
  }
  return fCachedLayerBitmap.get();
}

void TIELayer::CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight,
                            bool EnableAlpha, bool UseDisplayAR) {
  UpdateLayout();
  // Zero or negative sizes stand for the layer's own size.
  const int32_t w = CreateWidth > 0 ? CreateWidth : Width();
  const int32_t h = CreateHeight > 0 ? CreateHeight : Height();
  // Rendering into a temporary leaves the caches alone, and Dest keeps its contents if no bitmap
  // is produced.
  std::unique_ptr<TIEBitmap> tmp;
  RenderContent(tmp, w, h, false, EnableAlpha, UseDisplayAR, 1);
  if (tmp) Dest.Assign(*tmp);
}

void TIELayer::Update(bool ForceUpdate) {
  if (ForceUpdate) LayerChanged(true, true);
}

// ---------------------------------------------------------------- stored form

void TIELayer::SaveToStream(TIEStream&, bool, int32_t, int32_t) {
  // Saving and loading belong to the kinds; reaching this base version raises the abstract call
  // error.
  throw EIEException(msg::kAbstractCall);
}

void TIELayer::LoadFromStream(TIEStream&) { throw EIEException(msg::kAbstractCall); }

// Keeps its own copy of the bytes; null data or a length of 0 or less clears it. Data must not
// point into the current buffer, which is released before the copy. No change is reported.
void TIELayer::SetUserData(const uint8_t* Data, int32_t Len) {
  if (Len <= 0 || !Data) {
    fUserData.reset();
    fUserDataLen = 0;
    return;
  }
  fUserData = std::make_unique<uint8_t[]>(static_cast<size_t>(Len));
  std::copy_n(Data, Len, fUserData.get());
  fUserDataLen = Len;
}

// ---------------------------------------------------------------- assign

void TIELayer::Assign(const TIELayer& Source) {
  const bool wasUpdating = fUpdating;
  fUpdating = true;
  const bool sameKind = Source.fKind == fKind;
  // Equal kinds copy the raw stored numbers without hooks; different kinds go through the setters,
  // so the target's size and position hooks run.
  if (sameKind) {
    fResizedWidth = Source.fResizedWidth;
    fResizedHeight = Source.fResizedHeight;
    fPosX = Source.fPosX;
    fPosY = Source.fPosY;
  } else {
    SetWidthD(Source.WidthD());
    SetHeightD(Source.HeightD());
    SetPosXD(Source.PosXD());
    SetPosYD(Source.PosYD());
  }
  fVisible = Source.fVisible;
  fVisibleBox = Source.fVisibleBox;
  fSelectable = Source.fSelectable;
  fTransparency = Source.fTransparency;
  fOpacity = Source.fOpacity;
  fClientAreaBox = Source.fClientAreaBox;
  fCropped = Source.fCropped;
  fLocked = Source.fLocked;
  fOperation = Source.fOperation;
  fName = Source.fName;
  fHint = Source.fHint;
  fURL = Source.fURL;
  fIsMask = Source.fIsMask;
  fMaskInverted = Source.fMaskInverted;
  fMaskIsTemporary = Source.fMaskIsTemporary;
  fDrawOuter = Source.fDrawOuter;
  fAlphaEdgeFeathering = Source.fAlphaEdgeFeathering;
  fGroupIndex = Source.fGroupIndex;
  fSelected = Source.fSelected;
  fAspectRatioLocked = Source.fAspectRatioLocked;
  // The border and fill colour go through setters, which lets BorderWidthChanged run; fUpdating
  // keeps them silent.
  SetBorderColor(Source.BorderColor());
  SetBorderWidth(Source.BorderWidth());
  SetFillColor(Source.FillColor());
  fFillColor2 = Source.fFillColor2;
  fFillGradient = Source.fFillGradient;
  fFillOpacity = Source.fFillOpacity;
  fRotate = Source.fRotate;
  fAntiAlias = Source.fAntiAlias;
  fOriginalAspectRatio = Source.fOriginalAspectRatio;
  fRotateCenterX = Source.fRotateCenterX;
  fRotateCenterY = Source.fRotateCenterY;
  fFlip = Source.fFlip;
  fScaleLocking = Source.fScaleLocking;
  fRulerMode = Source.fRulerMode;
  fRulerUnits = Source.fRulerUnits;
  // Copies the font's values, so each layer keeps its own font object.
  if (fFont && Source.fFont) *fFont = *Source.fFont;
  fSoftShadow = Source.fSoftShadow;
  fInnerGlow = Source.fInnerGlow;
  fTextStyling.Assign(Source.fTextStyling);
  // User data is dropped, not copied. The target's fGuid and fTag stay as they were.
  fUserData.reset();
  fUserDataLen = 0;
  // Runs last, so the kind's code finds the shared fields already in place.
  if (sameKind) AssignKindData(Source);
  else AssignFromOtherKind(Source);
  // Must come before LayerChanged, which would otherwise return at once. If the caller had already
  // raised fUpdating, the notice is left to that caller.
  fUpdating = wasUpdating;
  LayerChanged(true, true);
}

}  // namespace zz
