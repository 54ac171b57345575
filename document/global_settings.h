// TIEGlobalSettings: the one process-wide settings object that layer code
// reads for new-layer and drawing defaults.
#pragma once

#include <cstdint>
#include <string>

#include "document/layer_types.h"
#include "document/raster_image.h"

namespace zz {

enum TIECacheMethod : uint8_t {
  iecmImageLayerRendering = 1, iecmImageLayerContent = 2, iecmOtherLayerRendering = 4,
  iecmOtherLayerContent = 8
};
using TIECacheMethods = uint8_t;

enum TIELayerFastDrawingEffect : uint16_t {
  ieleNoAntiAlias = 1, ieleNoImageFilters = 2, ieleNoFeathering = 4, ieleNoMasks = 8,
  ieleNoRotationFilter = 16, ieleNoSoftShadows = 32, ieleNoTextSmoothing = 64,
  ieleNoUpdateWhileSizing = 128, ieleCachingScaleLarge = 256
};
using TIELayerFastDrawingEffects = uint16_t;

struct TIEGlobalSettings {
  uint8_t DefaultLayerShape = 0;  // a TIEShape value; 0 = iesEllipse
  std::string DefaultLayerText;
  bool DefaultLayerEnableFormatting = false;
  TIECacheMethods LayerCacheMethods =
      iecmImageLayerRendering | iecmImageLayerContent | iecmOtherLayerRendering | iecmOtherLayerContent;
  TIELayerFastDrawingEffects LayerFastDrawingEffects =
      ieleNoAntiAlias | ieleNoImageFilters | ieleNoFeathering | ieleNoRotationFilter |
      ieleNoSoftShadows | ieleNoUpdateWhileSizing | ieleCachingScaleLarge;
  TIEUnits DefaultMeasureUnit = ieuPixels;
  int32_t LayerCurveQuality = 4;
  int32_t ThumbnailSize = 250;
  TResampleFilter DefaultResampleFilter = rfFastLinear;
  // Flattening and rendering refuse canvases of more pixels than this
  // (see document/pixel_budget.h).
  int64_t MaxDocumentPixels = 256'000'000;
  // The undo history's store: the folder of its temporary file (empty: the
  // system's temporary folder, $TMPDIR or /tmp) and the bytes it may hold
  // before the oldest entries go (0: no limit; the newest entry always stays).
  std::string UndoFolder;
  uint64_t UndoBudget = uint64_t(2) << 30;
};

// The process-wide instance (the interface runs on one thread).
TIEGlobalSettings& IEGlobalSettings();

}  // namespace zz
