// OpenRaster (type 35) as a layered format.
#pragma once

#include "imageio/layered_format.h"

namespace zz {

class TIEOpenRasterFormat final : public TIELayeredFormat {
 public:
  TIOFileType FileType() const override { return 35; }
  bool Detect(const uint8_t* Data, size_t Size) const override;
  // With Append the file's layers (its background included) go above the
  // document's.
  bool Load(const uint8_t* Data, size_t Size, TIELayerStack& Stack, bool Append, TIOParams& Params,
            const TIELayeredProgress& Progress) const override;
  // Every layer at its own size with alpha; SelectedOnly is not a choice of
  // this format, which always holds the whole document.
  bool Save(TIELayerStack& Stack, std::vector<uint8_t>& Out, bool SelectedOnly, TIOParams& Params,
            const TIELayeredProgress& Progress) const override;
  // The merged image the file keeps.
  bool LoadPicture(const uint8_t* Data, size_t Size, TIEBitmap& Out, TIOParams& Params) const override;
};

const TIELayeredFormat& OpenRasterFormat();

}  // namespace zz
