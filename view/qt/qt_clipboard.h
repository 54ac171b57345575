// TQtClipboard: the view's clipboard over the system clipboard. The layer form
// travels under its private MIME type; the picture goes as PNG bytes and as
// an image, so other programs can paste it.
#pragma once

#include "view/layer_clipboard.h"

namespace zz {

class TQtClipboard final : public TIEClipboard {
 public:
  void SetContent(const std::vector<uint8_t>& LayerData, const std::vector<uint8_t>& Png) override;
  std::optional<std::vector<uint8_t>> LayerData() const override;
  // PNG bytes as put, else any picture another program put, encoded as PNG.
  std::optional<std::vector<uint8_t>> PngData() const override;
};

}  // namespace zz
