// The one interface of layered files (DAZ, OpenRaster): a whole layer stack
// loaded all or nothing and saved in one piece. Each format implements it in
// its own folder; TZuzirIzIO finds the implementations through
// IELayeredFormatOf, so the window, the command-line tool, drops, autosave and
// the fuzz targets reach layered files the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/layer_stack.h"
#include "imageio/codecs/io_params.h"

namespace zz {

// Percent of the running operation.
using TIELayeredProgress = std::function<void(int32_t Percent)>;

class TIELayeredFormat {
 public:
  virtual ~TIELayeredFormat() = default;
  virtual TIOFileType FileType() const = 0;
  // Whether the first bytes are those of a file of this format.
  virtual bool Detect(const uint8_t* Data, size_t Size) const = 0;
  // Replaces Stack's layers with the file's (with Append: adds them above).
  // All or nothing: on false Stack is as before and Params.ErrorReason says
  // why. Params receives the values found in the file; the layers come back
  // unmodified.
  virtual bool Load(const uint8_t* Data, size_t Size, TIELayerStack& Stack, bool Append,
                    TIOParams& Params, const TIELayeredProgress& Progress) const = 0;
  // Appends Stack in this format to Out, reading the format's options from
  // Params. Stack is not changed; on false Out is as before and
  // Params.ErrorReason says why.
  virtual bool Save(TIELayerStack& Stack, std::vector<uint8_t>& Out, bool SelectedOnly,
                    TIOParams& Params, const TIELayeredProgress& Progress) const = 0;
  // A picture the file keeps for readers that want no layers (a stored
  // thumbnail, a merged image), when Params asks for it or the format has
  // one; false when there is none, and the caller flattens a full Load.
  virtual bool LoadPicture(const uint8_t* Data, size_t Size, TIEBitmap& Out,
                           TIOParams& Params) const {
    (void)Data, (void)Size, (void)Out, (void)Params;
    return false;
  }
};

// The implementation for FileType, null for flat types.
const TIELayeredFormat* IELayeredFormatOf(TIOFileType FileType);
// Every layered format, for detection by content.
const std::vector<const TIELayeredFormat*>& IELayeredFormats();

}  // namespace zz
