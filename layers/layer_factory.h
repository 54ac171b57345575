// The layer factory of the kinds in this folder.
#pragma once

#include "document/layer_factory.h"

namespace zz {

// The process-wide factory creating TIEImageLayer, TIEShapeLayer, TIELineLayer,
// TIEPolylineLayer, TIETextLayer and TIEAngleLayer.
TIELayerFactory& DefaultLayerFactory();

}  // namespace zz
