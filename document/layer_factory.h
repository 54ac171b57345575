// The one way the document creates layers: the layer kinds (layers/) fill this
// interface, so the stack knows them only as TIELayer.
#pragma once

#include <memory>

#include "document/layer.h"

namespace zz {

class TIELayerFactory {
 public:
  virtual ~TIELayerFactory() = default;
  // A new layer of Kind with its defaults; throws "Layer insertion error -
  // Invalid Type: N" for an unknown kind.
  virtual std::unique_ptr<TIELayer> CreateLayer(TIELayerKind Kind, TIELayerOwner* Owner) = 0;
  // An image layer that owns Bitmap (natural size = the bitmap's).
  virtual std::unique_ptr<TIELayer> CreateImageLayer(TIELayerOwner* Owner,
                                                     std::unique_ptr<TIEBitmap> Bitmap) = 0;
};

}  // namespace zz
