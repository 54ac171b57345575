// TIETextLayer: text in a framed box.
#pragma once

#include <string>

#include "document/layer.h"

namespace zz {

class TIETextLayer : public TIELayer {
 public:
  explicit TIETextLayer(TIELayerOwner* Owner);

  const std::string& Text() const { return fText; }
  void SetText(const std::string& v) { fText = v; LayerChanged(true, true); }
  bool EnableFormatting() const { return fEnableFormatting; }
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool v) { fReadOnly = v; LayerChanged(false, true); }
  uint8_t BorderShape() const { return fBorderShape; }

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  void RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                     bool FastOutput, bool EnableAlpha, bool UseDisplayAR, uint8_t Mode) override;

 protected:
  void SetKindDefaults() override;
  void AssignKindData(const TIELayer& Source) override;

 private:
  std::string fText;
  bool fEnableFormatting = false;
  bool fReadOnly = false;
  uint8_t fBorderShape = 1;  // a TIEShape value; 1 = iesRectangle
};

}  // namespace zz
