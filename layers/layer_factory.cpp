/*
 * Maps a layer kind to a newly made layer object that the caller owns, through one shared factory
 * reached with DefaultLayerFactory.
 */
#include "layers/layer_factory.h"

#include <string>

#include "document/ie_exception.h"
#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"

namespace zz {

namespace {

class TKindsFactory final : public TIELayerFactory {
 public:
  std::unique_ptr<TIELayer> CreateLayer(TIELayerKind Kind, TIELayerOwner* Owner) override {
    switch (Kind) {
      // The null picture makes the constructor supply a 1 x 1 bitmap.
      case ielkImage: return std::make_unique<TIEImageLayer>(Owner, nullptr);
      case ielkShape: return std::make_unique<TIEShapeLayer>(Owner);
      case ielkLine: return std::make_unique<TIELineLayer>(Owner);
      case ielkPolyline: return std::make_unique<TIEPolylineLayer>(Owner);
      case ielkText: return std::make_unique<TIETextLayer>(Owner);
      case ielkAngle: return std::make_unique<TIEAngleLayer>(Owner);
    }
    // Reached for a value outside the listed kinds, so the caller gets an exception carrying the
    // number and never a null layer.
    throw EIEException(std::string(msg::kInvalidLayerType) + std::to_string(static_cast<int>(Kind)));
  }

  std::unique_ptr<TIELayer> CreateImageLayer(TIELayerOwner* Owner,
                                             std::unique_ptr<TIEBitmap> Bitmap) override {
    return std::make_unique<TIEImageLayer>(Owner, std::move(Bitmap));
  }
};

}  // namespace

TIELayerFactory& DefaultLayerFactory() {
  // Built on the first call; it holds no data, so one object can serve every caller.
  static TKindsFactory factory;
  return factory;
}

}  // namespace zz
