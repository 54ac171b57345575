// TIECanvasTextStyling: outlined or gradient-filled glyphs. Text is drawn as
// glyph outlines when the outline is visible (width >= 1, colour not clNone)
// or a gradient is set.
#pragma once

#include <functional>

#include "document/ie_types.h"
#include "document/layer_types.h"

namespace zz {

class TIECanvasTextStyling {
 public:
  TIECanvasTextStyling() { Reset(); }
  TIECanvasTextStyling(const TIECanvasTextStyling&) = delete;
  TIECanvasTextStyling& operator=(const TIECanvasTextStyling&) = delete;
  void Reset();
  // Copies the styling values (not the listener).
  void Assign(const TIECanvasTextStyling& Source);

  int BorderWidth() const { return fBorderWidth; }
  void SetBorderWidth(int v);  // raises OnSizeChange when it changes
  TColor BorderColor = clBlack;
  TIECanvasPenLineJoin BorderLineJoin = ieljMiter;
  int FillTransparency1 = 255;
  int FillTransparency2 = 255;
  TColor FillColor2 = clRed;
  TIEGDIPlusGradient FillGradient = gpgNone;

  bool OutlineVisible() const { return fBorderWidth >= 1 && BorderColor != clNone; }
  bool GradientSet(TColor FontColor) const {
    return FillGradient != gpgNone && FontColor != FillColor2 && FontColor != clNone &&
           FillColor2 != clNone;
  }
  bool SameValues(const TIECanvasTextStyling& o) const;

  std::function<void(TIECanvasTextStyling*)> OnSizeChange;

 private:
  int fBorderWidth = 0;
};

}  // namespace zz
