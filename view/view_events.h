// The view's events: one listener each, the sender is the view.
#pragma once

#include <cstdint>
#include <functional>

#include "document/layer_types.h"
#include "document/raster_image.h"
#include "view/view_types.h"

namespace zz {

class TIECanvas;
class TZuzirIzView;
struct TIEFont;

struct TIEViewEvents {
  // Before a scroll or zoom: 0 horizontal position, 1 vertical, 2 zoom.
  std::function<void(TZuzirIzView*, int32_t Change, double NewValue)> fOnViewChanging;
  // After: 0 position changed, 1 zoom changed.
  std::function<void(TZuzirIzView*, int32_t Change)> fOnViewChange;
  std::function<void(TZuzirIzView*, double& NewZoom)> fOnZoomIn;
  std::function<void(TZuzirIzView*, double& NewZoom)> fOnZoomOut;
  // Replaces the default box of a layer.
  std::function<void(TZuzirIzView*, TIECanvas& ACanvas, int32_t LayerIndex)> fOnDrawLayerBox;
  // Replaces the default drawing of one grip (index 0..7 resize, 8 rotation).
  std::function<void(TZuzirIzView*, TIEBitmap& ABitmap, const TRect& Grip, int32_t GripIndex,
                     int32_t LayerIndex)> fOnDrawLayerGrip;
  // After the background is painted into ABitmap (clip rectangle given).
  std::function<void(TZuzirIzView*, TIEBitmap& ABitmap, const TRect& Rect)> fOnDrawBackground;
  // After each layer is drawn, with its box on screen.
  std::function<void(TZuzirIzView*, TIEBitmap& ABitmap, int32_t LayerIndex, const TRect& Box)>
      fOnDrawLayer;
  // After the back buffer has been rendered.
  std::function<void(TZuzirIzView*)> fOnDrawBackBuffer;
  // May correct a new position or size before it is applied.
  std::function<void(TZuzirIzView*, int32_t Layer, TIELayerEvent Event, double& PosX,
                     double& PosY, double& Width, double& Height)> fOnLayerMoveSize;
  std::function<void(TZuzirIzView*, int32_t& Key, TShiftState Shift)> fOnKeyDown;
  std::function<void(TZuzirIzView*, int32_t CharCode, TShiftState Shift, bool& Handled)> fOnSpecialKey;
  // Dialogs the keys open; unset means the item does nothing.
  std::function<bool(TZuzirIzView*, TIEFont& Font)> fOnSelectFont;
  std::function<bool(TZuzirIzView*, TColor& Color)> fOnSelectColor;
  std::function<void(TZuzirIzView*, int32_t Layer)> fOnLayerProperties;
};

}  // namespace zz
