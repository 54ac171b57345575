// Composition: how layers are drawn onto a destination bitmap (the view's back
// buffer, or an off-screen raster for merging) and the effects every kind
// shares at placement (flip, alpha-edge feathering, inner glow, soft shadow).
#pragma once

#include <cstdint>

#include "document/global_settings.h"
#include "document/ie_math.h"
#include "document/ie_types.h"
#include "document/layer_types.h"
#include "document/raster_image.h"

namespace zz {

class TIELayer;

// Document -> destination mapping: dst = doc * zoom / 100 + offset.
struct TIEViewMapping {
  double ZoomX = 100.0, ZoomY = 100.0;
  double OffsetX = 0.0, OffsetY = 0.0;
  int32_t XBmp2Scr(double x) const { return Trunc(x * ZoomX / 100.0 + OffsetX); }
  int32_t YBmp2Scr(double y) const { return Trunc(y * ZoomY / 100.0 + OffsetY); }
  double XScr2Bmp(int32_t x) const { return (x - OffsetX) * 100.0 / ZoomX; }
  double YScr2Bmp(int32_t y) const { return (y - OffsetY) * 100.0 / ZoomY; }
};

// Everything a layer's PaintTo needs to know about the drawing in progress.
struct TIEPaintContext {
  TIEViewMapping Map;
  const TRect* UpdRect = nullptr;  // clip in destination pixels; null = whole bitmap
  int32_t LayerIndex = 0;
  bool FastDrawingActive = false;
  bool EnableAlpha = true;
  bool SolidBackground = false;
  bool ResizingLayer = false;
  TResampleFilter Filter = rfFastLinear;
  TIEAntialiasMode RotationFilter = ierFast;
  const TIELayer* Mask = nullptr;  // the layer above, used as this layer's mask
  bool LayersCropped = false;
  TRect BackgroundRect{};          // layer 0's document rectangle
  TIELayerFastDrawingEffects Effects = 0;
  bool UseCaches = false;
};

// Largest picture a layer is rendered into while painting; beyond it (very
// high zoom) the content is rendered smaller and scaled into its box, so
// memory stays bounded and the canvas never refuses the surface.
inline constexpr int32_t kMaxPaintSide = 8192;
inline constexpr int64_t kMaxPaintPixels = int64_t(32) << 20;
// Shrinks W x H proportionally to fit those limits (each at least 1).
void CapPaintSize(int32_t& W, int32_t& H);

// A layer's box in destination pixels under a mapping, never losing a
// document pixel through rounding.
TRect LayerScreenBox(const TIELayer& layer, const TIEViewMapping& map);

// The common placement step: applies flip, feathering, inner glow and soft
// shadow as the layer asks, then draws Content scaled into Box (destination
// pixels) with the layer's transparency, opacity and blend operation.
void PlaceLayerContent(TIELayer& layer, const TIEBitmap& Content, TRect Box, TIEBitmap& Dst,
                       const TIEPaintContext& ctx);

// The soft shadow of Content (its alpha blurred, offset and tinted) into
// Shadow, an ie24RGB picture with alpha that is larger than Content by the
// blur radius and the offset; returns where Content's top-left pixel lies in
// it, or (-1, -1) when Shadow cannot be allocated.
TPoint MakeSoftShadow(const TIEBitmap& Content, const TIEVSoftShadow& Shadow, TIEBitmap& Out);

// Blurs an ie8g bitmap in place (three box passes, a Gaussian-like kernel of
// about Radius pixels).
void BlurAlpha(TIEBitmap& alpha, double Radius);

// Multiplies the alpha of Content (placed at document rectangle Where) by the
// mask layer's pixels at the same document positions (0 outside the mask).
void ApplyMask(TIEBitmap& Content, const TRect& Where, TIELayer& Mask);

// Draws an outline rectangle of pen width w fully inside the box at (x, y)
// of size W x H on an ie24RGB bitmap.
void DrawImageBorder(TIEBitmap& bmp, int32_t x, int32_t y, int32_t W, int32_t H, int32_t w,
                     TColor color);

}  // namespace zz
