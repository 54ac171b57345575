// TIEImageLayer: a layer holding its own picture. Layer 0 of every document is
// one (the background). Its natural size is its bitmap's size.
#pragma once

#include <memory>

#include "document/layer.h"

namespace zz {

enum TIEMagnifyStyle : uint8_t { iemRectangle, iemEllipse };
enum TIEMagnifySource : uint8_t { iemBackgroundLayer, iemCanvas };

// Magnifier settings of an image layer.
struct TIELayerMagnification {
  bool Enabled = false;
  double Rate = 2.0;
  TIEMagnifyStyle Style = iemRectangle;
  TIEMagnifySource Source = iemCanvas;
  friend bool operator==(const TIELayerMagnification&, const TIELayerMagnification&) = default;
};

class TIEImageLayer : public TIELayer {
 public:
  // Owns Bitmap; a null Bitmap gets an empty 1 x 1 picture.
  TIEImageLayer(TIELayerOwner* Owner, std::unique_ptr<TIEBitmap> Bitmap);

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
  const TIELayerMagnification& Magnify() const { return fMagnify; }
  void SetMagnify(const TIELayerMagnification& m) { fMagnify = m; LayerChanged(true, true); }

  // Stored form (daz/image_record.cpp).
  void SaveToStream(TIEStream& Stream, bool MetaOnly, int32_t CompressionFormat,
                    int32_t DAZVersion) override;
  void LoadFromStream(TIEStream& Stream) override;

  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;
  void Update(bool ForceUpdate = false) override;
  void Clear() override;
  void PaintTo(TIEBitmap& Dst, const TIEPaintContext& ctx) override;
  // Applies Rotate to the pixels (bitmap grows to the rotated box, corners
  // transparent) and moves the layer so the picture stays in place.
  void ApplyRotationToPixels(TIEAntialiasMode Filter) override;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;
  void BeforeLayerChanged() override;
  void InvertMaskPixels() override;
  void EnsureAlphaForFeathering() override;

 private:
  std::unique_ptr<TIEBitmap> fBitmap;
  TResampleFilter fResampleFilter = rfFastLinear;
  bool fUseResampleFilter = false;
  TIELayerMagnification fMagnify;
};

}  // namespace zz
