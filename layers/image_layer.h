// TIEImageLayer: a layer holding its own picture. Layer 0 of every document is
// one (the background). Its natural size is its bitmap's size; a non-zero
// fResizedWidth/fResizedHeight is the displayed size in document pixels.
#pragma once

#include <array>
#include <memory>

#include "document/layer.h"

namespace zz {

enum TIEMagnifyStyle : uint8_t { iemRectangle, iemEllipse };
enum TIEMagnifySource : uint8_t { iemBackgroundLayer, iemCanvas };

// A layer that shows what lies beneath it enlarged (a lens).
struct TIELayerMagnification {
  bool Enabled = false;
  double Rate = 2.0;
  TIEMagnifyStyle Style = iemRectangle;
  TIEMagnifySource Source = iemCanvas;
  friend bool operator==(const TIELayerMagnification&, const TIELayerMagnification&) = default;
};

class TIEImageLayer : public TIELayer {
 public:
  // Owns Bitmap (the "just assign" form: the object itself is used); a null
  // Bitmap gets an empty 1 x 1 picture.
  TIEImageLayer(TIELayerOwner* Owner, std::unique_ptr<TIEBitmap> Bitmap);
  // A new bitmap with Template's size, pixel format and storage location; the
  // pixels are not copied (they start white).
  TIEImageLayer(TIELayerOwner* Owner, const TIEBitmap& Template);
  // A new white ie24RGB bitmap of Width x Height (each at least 1).
  TIEImageLayer(TIELayerOwner* Owner, int32_t Width, int32_t Height);

  TIEBitmap* GetBitmap() override { return fBitmap.get(); }
  TIEBitmap& Picture() { return *fBitmap; }
  const TIEBitmap& Picture() const { return *fBitmap; }

  double WidthD() const override;
  double HeightD() const override;
  int32_t OriginalWidth() const override { return fBitmap->Width(); }
  int32_t OriginalHeight() const override { return fBitmap->Height(); }
  double PreferredAspectRatio() const override;
  bool SupportsFeature(TIELayerFeatures Feature) const override;
  bool Modified() const override;
  void SetModified(bool v) override;
  // Whether the layer box differs from the bitmap's natural size.
  bool IsResized() const;

  TResampleFilter ResampleFilter() const { return fResampleFilter; }
  void SetResampleFilter(TResampleFilter f) { fResampleFilter = f; LayerChanged(true, true); }
  bool UseResampleFilter() const { return fUseResampleFilter; }
  void SetUseResampleFilter(bool v) { fUseResampleFilter = v; LayerChanged(true, true); }
  // Stored form (daz/image_record.cpp).
  void SaveToStream(TIEStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t DAZVersion) override;
  void LoadFromStream(TIEStream& Stream) override;
  // The colour taken over from the layer this one was made from; clNone otherwise.
  TColor ApplySmoothing() const { return fApplySmoothing; }
  void SetApplySmoothing(TColor c) { fApplySmoothing = c; }

  // Lets the user pick a picture through the owner's dialog and reads it into
  // the bitmap, fitting the picture's proportions into the current box.
  // False without an owner, when cancelled (nothing changes) or unreadable.
  bool ExecuteOpenDialog();
  // Back to the natural size; position unchanged, no notification.
  void RestoreSize();
  // Crops the bitmap to the pixels with alpha above 0 and moves the layer so
  // they stay in place. False (and no change) when every pixel is transparent.
  bool CropAlpha();
  // A new bitmap of max(1, Width) x max(1, Height) filled with FillColor
  // (clNone: transparent white), at natural size.
  void Clear(TColor FillColor, int32_t Width, int32_t Height);
  // Layer 0 cleared by the stack: a single white pixel.
  void Clear() override { Clear(clWhite, 1, 1); }
  // With DoCopy the pixels and alpha of Bitmap are copied and Bitmap stays
  // with the caller; otherwise the layer takes the object (Bitmap becomes null).
  // A null Bitmap does nothing.
  void SetBitmapEx(std::unique_ptr<TIEBitmap>& Bitmap, bool DoCopy);
  // For formats that store layers at their displayed size: resamples the
  // bitmap to Width x Height (ResampleFilter when UseResampleFilter, else
  // nearest). Nothing when the sizes agree.
  void ResampleToLayerSize();

  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;
  void Update(bool ForceUpdate = false) override;
  void PaintTo(TIEBitmap& Dst, const TIEPaintContext& ctx) override;
  // Applies Rotate to the pixels (bitmap grows to the rotated box, corners
  // transparent) and moves the layer so the picture stays in place.
  void ApplyRotationToPixels(TIEAntialiasMode Filter) override;

  TIELayerMagnification Magnify;
  // Corners of the box on screen as last drawn (rotated when the layer is);
  // a first point of (-1, -1) means not drawn yet.
  std::array<TPoint, 4> RotatedClientAreaPts{};

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  void BeforeLayerChanged() override;
  void InvertMaskPixels() override;
  void EnsureAlphaForFeathering() override;

 private:
  // The placement part of PaintTo for a picture standing for the bitmap.
  void PaintPicture(const TIEBitmap& Pic, TIEBitmap& Dst, const TIEPaintContext& ctx);
  // Fills Lens (the layer's displayed size) with the enlarged view beneath.
  void RenderMagnifier(TIEBitmap& Lens, const TIEBitmap& Dst, const TIEPaintContext& ctx) const;

  TResampleFilter fResampleFilter = rfFastLinear;
  bool fUseResampleFilter = false;
  std::unique_ptr<TIEBitmap> fBitmap;
  TColor fApplySmoothing = clNone;

  friend std::unique_ptr<TIEImageLayer> CreateImageLayerFrom(TIELayerOwner*, TIELayer&, bool, double);
};

// An image layer made from any other layer: Template rendered with alpha at
// its size times QualityFactor (reduced to 1 for templates below one million
// pixels), with the template's common properties and no border. Vector kinds
// draw their rotation into the rendering, so the result's Rotate is 0; an
// image template renders unrotated and keeps its Rotate. At natural size when
// QualityFactor is 1; cropped to its opaque pixels when CropAlpha.
std::unique_ptr<TIEImageLayer> CreateImageLayerFrom(TIELayerOwner* Owner, TIELayer& Template,
                                                    bool CropAlpha, double QualityFactor = 1.0);

}  // namespace zz
