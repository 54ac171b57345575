// DAZ (type 26) as a layered format: the container read into a layer stack
// all or nothing and written with a thumbnail.
#pragma once

#include "imageio/layered_format.h"

namespace zz {

class TIEDAZFormat final : public TIELayeredFormat {
 public:
  TIOFileType FileType() const override { return 26; }
  bool Detect(const uint8_t* Data, size_t Size) const override;
  // Header values go to Params (DAZ_Compression, DAZ_Version, DAZ_LayerCount,
  // DAZ_Description, the document size). A damaged file names what is wrong:
  // "the file is damaged (DAZ: …)".
  bool Load(const uint8_t* Data, size_t Size, TIELayerStack& Stack, bool Append, TIOParams& Params,
            const TIELayeredProgress& Progress) const override;
  // Writes with DAZ_Compression, DAZ_SaveAsVersion, a thumbnail and layer 0
  // unless DAZ_StoreBackground is false.
  bool Save(TIELayerStack& Stack, std::vector<uint8_t>& Out, bool SelectedOnly, TIOParams& Params,
            const TIELayeredProgress& Progress) const override;
  // The stored thumbnail when Params.DAZ_GetThumbnail asks for it.
  bool LoadPicture(const uint8_t* Data, size_t Size, TIEBitmap& Out, TIOParams& Params) const override;
};

const TIELayeredFormat& DAZFormat();

}  // namespace zz
