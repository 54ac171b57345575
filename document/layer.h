// TIELayer: the base of every layer kind. Holds identity, geometry in document
// pixels (doubles; integer accessors derive from them), rotation, flags,
// styling, the render caches and the change notification towards the owner.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "document/ie_types.h"
#include "document/layer_types.h"
#include "document/raster_image.h"
#include "document/text_styling.h"

namespace zz {

class TIELayer;
class TIEDPointsList;
class TIEStream;
struct TIEPaintContext;

using TGuid = std::array<uint8_t, 16>;
TGuid NewGuid();  // random (version 4) GUID

// What a layer may ask of the view that owns it. Implemented by the layer stack.
class TIELayerOwner {
 public:
  virtual ~TIELayerOwner() = default;
  virtual double OwnerZoomX() const = 0;  // percent
  virtual double OwnerZoomY() const = 0;
  // Document <-> view coordinate conversion (Part of the view's geometry).
  virtual int32_t OwnerXBmp2Scr(double x) const = 0;
  virtual int32_t OwnerYBmp2Scr(double y) const = 0;
  virtual double OwnerXScr2Bmp(int32_t x) const = 0;
  virtual double OwnerYScr2Bmp(int32_t y) const = 0;
  virtual void OwnerSetPendingLayersChange() = 0;
  virtual int32_t OwnerLayerCount() const = 0;
  virtual TIELayer* OwnerLayerAt(int32_t idx) const = 0;
  virtual int32_t OwnerIndexOf(const TIELayer* layer) const = 0;
  virtual int32_t OwnerCurrentIndex() const = 0;
  virtual bool OwnerAllowMultiSelect() const = 0;
  virtual void OwnerMoveLayer(int32_t curIndex, int32_t newIndex) = 0;
  // A layer's own selection flag changed (multi-selection mode only).
  virtual void OwnerSelectionChanged() = 0;
  virtual void OwnerRepaint() = 0;
  // Whether the owner is in layer editing mode (TIELayerStack::LayerEditingMode).
  virtual bool OwnerLayerEditingMode() const { return false; }
  // Opens in-place text editing of the layer; hosts without an editor ignore it.
  virtual void OwnerActivateTextEditor(TIELayer* /*layer*/) {}
  // The view's open-picture dialog, limited to image files: false (and no
  // name) when cancelled or when there is no dialog.
  virtual bool OwnerOpenPictureDialog(std::string& FileName) {
    (void)FileName;
    return false;
  }
  // Reads a picture file into Into; false when it cannot be read. Into may
  // be left unchanged on failure.
  virtual bool OwnerLoadPicture(const std::string& FileName, TIEBitmap& Into) {
    (void)FileName;
    (void)Into;
    return false;
  }
};

class TIELayer {
 public:
  virtual ~TIELayer();
  TIELayer(const TIELayer&) = delete;
  TIELayer& operator=(const TIELayer&) = delete;

  TIELayerKind Kind() const { return fKind; }
  TIELayerOwner* Owner() const { return fOwner; }
  void SetOwner(TIELayerOwner* owner) { fOwner = owner; }

  // Resets every common property and, per kind, the kind's own defaults.
  virtual void SetDefaults();
  // Copies Source into this layer (GUID, Tag and user data are kept).
  void Assign(const TIELayer& Source);

  // --- geometry (document pixels)
  virtual double PosXD() const { return fPosX; }
  virtual double PosYD() const { return fPosY; }
  void SetPosXD(double v);
  void SetPosYD(double v);
  virtual double WidthD() const { return fResizedWidth; }
  virtual double HeightD() const { return fResizedHeight; }
  void SetWidthD(double v);
  void SetHeightD(double v);
  int32_t PosX() const;
  int32_t PosY() const;
  int32_t Width() const;
  int32_t Height() const;
  // Accepts the special values 0x7FFFFFF4 (align left/top with layer 0),
  // 0x7FFFFFF5 (centre on layer 0) and 0x7FFFFFF6 (align right/bottom).
  void SetPosX(int32_t v);
  void SetPosY(int32_t v);
  void SetWidth(int32_t v) { SetWidthD(v); }
  void SetHeight(int32_t v) { SetHeightD(v); }
  void SetBounds(double NewPosX, double NewPosY, double NewWidth, double NewHeight);
  TRect LayerRect() const;
  void SetLayerRect(const TRect& r);
  virtual int32_t OriginalWidth() const { return Width(); }
  virtual int32_t OriginalHeight() const { return Height(); }
  TRect ClientAreaBox() const;
  void SetClientAreaBox(const TRect& r) { fClientAreaBox = r; }
  int32_t ConvXScr2Bmp(int32_t x) const;
  int32_t ConvYScr2Bmp(int32_t y) const;
  int32_t ConvXBmp2Scr(int32_t x) const;
  int32_t ConvYBmp2Scr(int32_t y) const;

  // --- rotation (degrees, counter-clockwise on screen)
  virtual double Rotate() const;
  void SetRotate(double v);
  double StoredRotate() const { return fRotate; }
  double RotateCenterX() const { return fRotateCenterX; }
  double RotateCenterY() const { return fRotateCenterY; }
  void SetRotateCenterX(double v);
  void SetRotateCenterY(double v);

  // --- styling
  virtual TColor BorderColor() const { return fBorderColor; }
  virtual void SetBorderColor(TColor v);
  virtual int32_t BorderWidth() const { return fBorderWidth; }
  virtual void SetBorderWidth(int32_t v);
  virtual TColor FillColor() const { return fFillColor; }
  virtual void SetFillColor(TColor v);
  TColor FillColor2() const { return fFillColor2; }
  void SetFillColor2(TColor v);
  TIEGDIPlusGradient FillGradient() const { return fFillGradient; }
  void SetFillGradient(TIEGDIPlusGradient v);
  double FillOpacity() const { return fFillOpacity; }
  void SetFillOpacity(double v);
  TFlipDir Flip() const { return fFlip; }
  void SetFlip(TFlipDir v);
  TIEScaleLocking ScaleLocking() const { return fScaleLocking; }
  void SetScaleLocking(TIEScaleLocking v);
  bool AntiAlias() const { return fAntiAlias; }
  void SetAntiAlias(bool v);

  // --- flags and state
  bool Visible() const { return fVisible; }
  void SetVisible(bool v);
  bool VisibleBox() const { return fVisibleBox; }
  void SetVisibleBox(bool v);
  bool Selectable() const { return fSelectable; }
  void SetSelectable(bool v);
  bool Locked() const { return fLocked; }
  void SetLocked(bool v);
  int32_t Transparency() const { return fTransparency; }
  void SetTransparency(int32_t v);
  double Opacity() const { return fOpacity; }
  void SetOpacity(double v);
  bool Cropped() const { return fCropped; }
  void SetCropped(bool v);
  TIERenderOperation Operation() const { return fOperation; }
  void SetOperation(TIERenderOperation v);
  int32_t UserDataLen() const { return fUserDataLen; }
  void SetUserDataLen(int32_t v);
  const std::string& Name() const { return fName; }
  void SetName(const std::string& v);
  const std::string& Hint() const { return fHint; }
  void SetHint(const std::string& v);
  const std::string& URL() const { return fURL; }
  void SetURL(const std::string& v);
  bool DrawOuter() const { return fDrawOuter; }
  void SetDrawOuter(bool v);
  const TGuid& Guid() const { return fGuid; }
  void SetGuid(const TGuid& v);
  int32_t Tag() const { return fTag; }
  void SetTag(int32_t v);
  int32_t AlphaEdgeFeathering() const { return fAlphaEdgeFeathering; }
  void SetAlphaEdgeFeathering(int32_t v);
  int32_t GroupIndex() const { return fGroupIndex; }
  void SetGroupIndex(int32_t v);
  bool AspectRatioLocked() const { return fAspectRatioLocked; }
  void SetAspectRatioLocked(bool v);
  bool IsMask() const { return fIsMask; }
  void SetIsMask(bool v);
  bool MaskInverted() const { return fMaskInverted; }
  void SetMaskInverted(bool v);
  bool MaskIsTemporary() const { return fMaskIsTemporary; }
  void SetMaskIsTemporary(bool v) { fMaskIsTemporary = v; }
  TIERulerMode RulerMode() const { return fRulerMode; }
  void SetRulerMode(TIERulerMode v);
  TIEUnits RulerUnits() const { return fRulerUnits; }
  void SetRulerUnits(TIEUnits v);
  virtual bool Modified() const { return fModified; }
  virtual void SetModified(bool v);
  double ModifiedDate() const { return fModifiedDate; }
  const TIEDrawingInfo& DrawingInfo() const { return fDrawingInfo; }

  // True for the current layer in single-selection mode, else the own flag.
  bool Selected() const;
  void SetSelected(bool v);
  bool OwnSelectedFlag() const { return fSelected; }
  void SetOwnSelectedFlag(bool v) { fSelected = v; }
  int32_t LayerIndex() const;
  void SetLayerIndex(int32_t v);

  TIEVSoftShadow& SoftShadow() { return fSoftShadow; }
  const TIEVSoftShadow& SoftShadow() const { return fSoftShadow; }
  TIEVSoftShadow& InnerGlow() { return fInnerGlow; }
  const TIEVSoftShadow& InnerGlow() const { return fInnerGlow; }
  TIECanvasTextStyling& TextStyling() { return fTextStyling; }
  const TIECanvasTextStyling& TextStyling() const { return fTextStyling; }
  // The font of line labels, text and angle layers; nullptr for other kinds.
  TIEFont* Font() { return fFont.get(); }
  const TIEFont* Font() const { return fFont.get(); }

  TIEDPointsList& CachedShapePoints() { return *fCachedShapePoints; }
  TIEDPointsList& DrawnPointsList() { return *fDrawnPoints; }
  const TIEDPointsList& DrawnPointsList() const { return *fDrawnPoints; }
  int32_t DrawnPointCount() const;
  TDPoint DrawnPoints(int32_t i) const;

  // --- kind queries
  std::string KindStr() const;
  virtual bool SupportsFeature(TIELayerFeatures Feature) const;
  virtual double PreferredAspectRatio() const { return 0; }
  double OriginalAspectRatio() const { return fOriginalAspectRatio; }
  void SetOriginalAspectRatio(double v) { fOriginalAspectRatio = v; }
  // Sets fOriginalAspectRatio when it is still unknown.
  void EnsureOriginalAspectRatio();
  void RestoreAspectRatio(bool PreferredOnly = true);

  // --- content
  // The layer's pixels: an image layer's own bitmap; vector kinds render into
  // their content cache (mask layers as inverted-when-asked ie8g).
  virtual TIEBitmap* GetBitmap();
  // Draws the content into Dest at Width x Height (Dest is created when null).
  // Mode 0 display, 1 copy, 2 size to text, 3 calculate only.
  virtual void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                             bool FastOutput, bool EnableAlpha, bool UseDisplayAR,
                             uint8_t Mode) = 0;
  // A standalone rendering for export; a size of 0 means the layer's own.
  virtual void CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth = -1,
                            int32_t CreateHeight = -1, bool EnableAlpha = true,
                            bool UseDisplayAR = false);
  // Brings derived state up to date; ForceUpdate also notifies a full change.
  virtual void Update(bool ForceUpdate = false);
  // Settles the geometry a kind derives lazily (a line's pending rotation and
  // the room of its end shapes and label, a polyline's pending fit, a text
  // box's autosize after an in-place font change). Idempotent; changes no
  // stored property. Every reader of the box runs it first.
  virtual void UpdateLayout() {}
  // Image layers: reset to a single white pixel. Other kinds: nothing.
  virtual void Clear() {}
  // Draws the layer onto Dst during composition. The base is the path of the
  // vector kinds: content rendered at the zoomed size, then placed.
  virtual void PaintTo(TIEBitmap& Dst, const TIEPaintContext& ctx);
  // Draws into the content cache the picture PaintTo of a vector kind would
  // place, when ctx lets the layer cache it and it is not there at that size;
  // PaintTo then only places it. Reads and writes this layer alone.
  void PrepareCachedContent(const TIEPaintContext& ctx);
  // Whether PrepareCachedContent would draw: ctx lets the layer cache and the
  // cached picture is missing at that size or quality.
  bool CachedContentMissing(const TIEPaintContext& ctx) const;
  // Image layers: applies Rotate (and the box size) to the pixels so the layer
  // draws the same unrotated. Other kinds draw their own rotation: nothing.
  virtual void ApplyRotationToPixels(TIEAntialiasMode /*Filter*/) {}
  // The layer's outline on screen as last painted when it was rotated (image
  // layers), for hit testing; false when not rotated.
  bool RotatedCorners(std::array<TPoint, 4>& corners) const {
    if (fHasRotatedCorners) corners = fRotatedCorners;
    return fHasRotatedCorners;
  }

  // --- stored form (defined per kind in daz/)
  // Writes one self-delimiting record at the stream position. MetaOnly leaves
  // out an image layer's pixels; CompressionFormat only matters to image
  // layers; DAZVersion below 9010 means the current version.
  virtual void SaveToStream(TIEStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                            int32_t DAZVersion);
  // Reads one record of this layer's kind and leaves the stream at its end.
  virtual void LoadFromStream(TIEStream& Stream);
  const uint8_t* UserData() const { return fUserData.get(); }
  // Replaces the user data block (Len bytes copied from Data).
  void SetUserData(const uint8_t* Data, int32_t Len);

  // --- caches
  void InvalidateCache();
  bool CachedLayerBitmapValid() const { return fCachedLayerBitmapValid; }
  bool CachedDrawBitmapValid() const { return fCachedDrawBitmapValid; }
  bool ForceLayerCaching() const { return fForceLayerCaching; }
  void SetForceLayerCaching(bool v) { fForceLayerCaching = v; }
  bool Updating() const { return fUpdating; }

  // The routine every setter ends with.
  void LayerChanged(bool ResetCache, bool MarkModified);

 protected:
  TIELayer(TIELayerOwner* owner, TIELayerKind kind);
  // Kind-specific defaults, called by SetDefaults after the common ones.
  virtual void SetKindDefaults() {}
  // Copies the kind's own data from a layer of the same kind.
  virtual void AssignKindData(const TIELayer& /*Source*/) {}
  // Takes the outline of another kind (polylines).
  virtual void AssignFromOtherKind(const TIELayer& /*Source*/) {}
  // Hooks of the geometry setters; dx, dy are rounded moves.
  virtual void PositionShifted(double /*dx*/, double /*dy*/) {}
  virtual void WidthChanging(double& /*newWidth*/) {}
  virtual void HeightChanging(double& /*newHeight*/) {}
  virtual void SizeChanged() {}
  virtual void RotationChanged(double /*oldRotate*/) {}
  virtual void BorderWidthChanged() {}
  virtual bool IsImageKind() const { return fKind == ielkImage; }
  // Image layers clear their bitmap's layer-update flag on every change.
  virtual void BeforeLayerChanged() {}
  // Called when the mask flag turns an image layer's mask inversion.
  virtual void InvertMaskPixels() {}
  // Image layers make sure their bitmap has alpha for feathering.
  virtual void EnsureAlphaForFeathering() {}
  // Ratio used when locking or first drawing (rotation-corrected for vector kinds).
  virtual double ComputeOriginalAspectRatio() const;
  void SetUpdating(bool v) { fUpdating = v; }
  void CreateFont(int32_t size);

  bool fUpdating = false;
  std::unique_ptr<TIEBitmap> fCachedLayerBitmap;
  bool fCachedLayerBitmapValid = false;
  bool fCachedLayerBitmapFastDrawn = false;
  std::unique_ptr<TIEBitmap> fCachedDrawBitmap;
  bool fCachedDrawBitmapValid = false;
  int32_t fCachedDrawBitmapZoom = 0;
  double fCachedDrawBitmapScaling = 0;
  TIELayerKind fKind;
  bool fIsMask = false;
  bool fMaskInverted = false;
  double fRotate = 0;
  double fRotateCenterX = 0.5;
  double fRotateCenterY = 0.5;
  TFlipDir fFlip = fdNone;
  bool fAntiAlias = true;
  double fPosX = 0;
  double fPosY = 0;
  bool fAspectRatioLocked = false;
  TColor fBorderColor = clBlack;
  int32_t fBorderWidth = 1;
  TColor fFillColor = 0;
  TColor fFillColor2 = 0;
  TIEGDIPlusGradient fFillGradient = gpgNone;
  double fFillOpacity = 1.0;
  TIEScaleLocking fScaleLocking = 0;
  int32_t fLayerSize = 0;
  bool fModified = false;
  double fModifiedDate = 0;
  std::string fName;
  bool fDrawOuter = false;
  TGuid fGuid{};
  int32_t fTag = 0;
  std::string fHint;
  std::string fURL;
  bool fVisible = true;
  bool fVisibleBox = true;
  int32_t fTransparency = 255;
  double fOpacity = 1.0;
  int32_t fAlphaEdgeFeathering = 0;
  bool fCropped = false;
  bool fLocked = false;
  bool fSelectable = true;
  TIERenderOperation fOperation = ielNormal;
  int32_t fUserDataLen = 0;
  TIERulerMode fRulerMode = iermNone;
  TIEUnits fRulerUnits = ieuPixels;
  std::unique_ptr<TIEDPointsList> fCachedShapePoints;
  std::unique_ptr<TIEDPointsList> fDrawnPoints;
  TPoint fUnrotatedSize{};
  double fOriginalAspectRatio = 0;
  TIELayerOwner* fOwner = nullptr;
  bool fSelected = false;
  TIECanvasTextStyling fTextStyling;
  std::unique_ptr<TIEFont> fFont;
  std::unique_ptr<TIEBitmap> fCachedLayerMask;
  bool fMaskIsTemporary = false;
  TRect fClientAreaBox{};
  int32_t fGroupIndex = 0;
  double fResizedWidth = 0;
  double fResizedHeight = 0;
  TIEDrawingInfo fDrawingInfo{};
  bool fForceLayerCaching = false;
  TIEVSoftShadow fSoftShadow;
  TIEVSoftShadow fInnerGlow;
  std::unique_ptr<uint8_t[]> fUserData;
  std::array<TPoint, 4> fRotatedCorners{};
  bool fHasRotatedCorners = false;
  std::unique_ptr<TIEBitmap> fScratch;  // content when caches are off

  friend class TIELayerRecord;

 public:
  int32_t LayerSize() const { return fLayerSize; }
  void SetLayerSize(int32_t v) { fLayerSize = v; }
};

// Current date and time as days since 1899-12-30 (the stored date form).
double NowAsDateTime();

}  // namespace zz
