// TIEViewPainter: composes the view's frame into a bitmap: the background
// (solid or chessboard, the outer colour), the layers, the shading outside
// the current layer, layer boxes and grips. It holds the look of these and
// reads the document, the geometry and the interaction state from its view.
#pragma once

#include <array>
#include <cstdint>

#include "document/raster_image.h"
#include "view/view_types.h"

namespace zz {

class TIECanvas;
class TIELayer;
class TZuzirIzView;

// The look of the frame around and over the layers.
struct TIEFrameStyle {
  TIEBackgroundStyle BackgroundStyle = iebsSolid;
  TColor BackgroundColor2 = clNone;
  int32_t ChessboardSize = 16;
  TBrushStyle ChessboardBrushStyle = bsSolid;
  TColor BackgroundOuter = clNone;
  TIEViewPen LayerBoxPen{clBlack, psDot, pmNot, 1};
  TIEGripStyle LayersGripStyle;
  TIEGripStyle GripStyle;
  bool ExtendedGrips = true;
};

// Angle of the frame a layer is shown, hit and resized in: only image layers
// turn their box; vector kinds draw turned inside an upright one.
double IELayerFrameAngle(const TIELayer& l);

class TIEViewPainter {
 public:
  explicit TIEViewPainter(TZuzirIzView& View) : fView(View) {}

  TIEFrameStyle& Style() { return fStyle; }
  const TIEFrameStyle& Style() const { return fStyle; }
  // The second chessboard colour actually used (derived when clNone).
  TColor ChessboardSecondColor() const;
  // The frame the background style keeps around the document (-1: none).
  int32_t StyleEdge() const;

  // Renders the view into ABitmap (ie24RGB, client coordinates).
  void PaintTo(TIEBitmap& ABitmap, const TRect* UpdRect, bool drawBackground, bool drawGadgets);

  // A layer's outline on screen: its box corners top-left, top-right,
  // bottom-right, bottom-left, turned by its rotation.
  std::array<TPoint, 4> LayerScreenCorners(int32_t LayerIndex) const;
  // Centre of a grip of a layer (ieTopLeft .. ieRotate).
  TPoint GripCenter(int32_t LayerIndex, TIEGrip Grip) const;
  // The grip's square: centre +- Size on both axes (right/bottom exclusive).
  TRect GripRect(int32_t LayerIndex, TIEGrip Grip) const;

 private:
  void PaintBackground(TIEBitmap& ABitmap, const TRect* UpdRect);
  void PaintChessboard(TIEBitmap& ABitmap, const TRect& Area, const TRect& Clip) const;
  void ShadeOuter(TIEBitmap& ABitmap, const TRect& Box, const TRect* UpdRect) const;
  void DrawGadgets(TIEBitmap& ABitmap);
  void DrawDefaultLayerBox(TIEBitmap& ABitmap, int32_t LayerIndex) const;
  void DrawGrip(TIECanvas& Canvas, const TRect& Rect, uint8_t Shape) const;

  TZuzirIzView& fView;
  TIEFrameStyle fStyle;
};

}  // namespace zz
