// The DAZ side of TZuzirIzIO (file type 26): the input/output object hands
// DAZ bytes to this handler, which reads them into the layer stack (or, for an
// object that works on a plain image, flattens them into that image) and
// writes the stack as DAZ with a thumbnail.
#pragma once

#include <cstdint>
#include <vector>

#include "document/layer_stack.h"
#include "imageio/io.h"

namespace zz {

class TIEDAZLayersHandler final : public TIEDAZHandler {
 public:
  // Stack may be null: the object then works on IO's attached bitmap.
  TIEDAZLayersHandler(TIELayerStack* Stack, TZuzirIzIO& IO);
  ~TIEDAZLayersHandler() override;
  TIEDAZLayersHandler(const TIEDAZLayersHandler&) = delete;
  TIEDAZLayersHandler& operator=(const TIEDAZLayersHandler&) = delete;

  // DAZ_GetThumbnail delivers the thumbnail (or, without one, the flattened
  // document) into the object's image and leaves the layers alone; otherwise
  // the layers are replaced (or extended with Append). Progress goes to the IO
  // object's host. False on any failure; a failed read changes no layer.
  bool LoadDAZ(const uint8_t* data, size_t size, bool Append, TIOParams& Params) override;
  // Writes with DAZ_Compression, DAZ_SaveAsVersion, a thumbnail and layer 0
  // unless DAZ_StoreBackground is false. False (nothing appended) on failure.
  bool SaveDAZ(std::vector<uint8_t>& out, bool SelectedOnly, TIOParams& Params) override;

 private:
  TIEBitmap* OwnImage() const;
  void Progress(int32_t Percent) const;

  TIELayerStack* fStack;
  TZuzirIzIO& fIO;
};

// Makes IO route type 26 (".daz", ".zuziriz", ".lyr") to Handler, which must
// outlive IO's use of it.
void InstallDAZHandler(TZuzirIzIO& IO, TIEDAZLayersHandler& Handler);

}  // namespace zz
