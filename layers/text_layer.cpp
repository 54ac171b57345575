#include "layers/text_layer.h"

#include "document/global_settings.h"
#include "layers/vector_layer.h"

namespace zz {

TIETextLayer::TIETextLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkText) {
  SetUpdating(true);
  CreateFont(14);
  SetDefaults();
  fResizedWidth = 100;
  fResizedHeight = 100;
  SetUpdating(false);
}

void TIETextLayer::SetKindDefaults() {
  fBorderColor = clNone;
  fBorderWidth = 1;
  fFillColor = clNone;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  if (fFont) fFont->Reset(14);
  fText = IEGlobalSettings().DefaultLayerText;
  fEnableFormatting = IEGlobalSettings().DefaultLayerEnableFormatting;
  fReadOnly = false;
}

void TIETextLayer::AssignKindData(const TIELayer& Source) {
  const auto& src = static_cast<const TIETextLayer&>(Source);
  fText = src.fText;
  fEnableFormatting = src.fEnableFormatting;
  fReadOnly = src.fReadOnly;
  fBorderShape = src.fBorderShape;
}

bool TIETextLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfFill:
    case ielfGradient:
    case ielfShape:
    case ielfFont:
      return true;
    case ielfTextEditing:
      return !fReadOnly && fRulerMode != iermLabel;
    default:
      return TIELayer::SupportsFeature(Feature);
  }
}

void TIETextLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t Width, int32_t Height,
                                 bool, bool, bool, uint8_t) {
  AllocateTransparentContent(Dest, Width, Height);
}

}  // namespace zz
