// DrawTextBox: a text laid out inside a box, optionally framed by a catalogue
// shape with border, fill and gradient. Text layers draw their content with
// it and line layers their labels.
#pragma once

#include <cstdint>
#include <string>

#include "document/ie_types.h"
#include "document/layer_types.h"
#include "document/points_list.h"
#include "document/text_styling.h"
#include "layers/canvas.h"
#include "layers/shape_catalogue.h"

namespace zz {

// Vertical placement of the text in the box.
enum TIELayout : uint8_t { ielTop, ielBottom, ielCenter };
// What happens to text wider than the box when it is not wrapped.
enum TIETextOverflow : uint8_t { ieoTruncate, ieoShrink, ieoHide };

// Shrinking stops once the font height lies within -kMinShrinkFontHeight ..
// kMinShrinkFontHeight; the text is then dropped.
inline constexpr int kMinShrinkFontHeight = 7;

// Everything DrawTextBox takes besides the canvas and the two outline lists.
// Lengths are in the canvas's pixels unless said otherwise.
struct TIETextBoxParams {
  // The box: left, top, right, bottom (right and bottom exclusive).
  TRect Box;
  // Drawing size over the owner's own size; font and border scale by their
  // minimum when ScaleFont / ScaleBorder are on.
  double XScale = 1, YScale = 1;
  std::string Text;
  TIEFont Font;  // at 96 dpi; Font.Color is the text colour
  bool ScaleFont = true;
  TIEAlignment Alignment = iejLeft;
  TIELayout Layout = ielTop;
  int32_t TextAngle = 0;  // degrees, counter-clockwise; any value is normalised
  TIETextOverflow Overflow = ieoTruncate;
  bool WordWrap = true;
  // Frame outline; visible when the colour is not clNone and Width >= 1.
  TColor BorderColor = clNone;
  int32_t BorderWidth = 1;
  double BorderOpacity = 1.0;
  bool ScaleBorder = true;
  // Frame fill; clNone fills nothing.
  TColor FillColor = clNone;
  TColor FillColor2 = clNone;
  TIEGDIPlusGradient FillGradient = gpgVertical;
  double FillOpacity = 1.0;
  // Inner margins as fractions (0..1) of the box width and height.
  double HorzMargin = 0, VertMargin = 0;
  // Shift of the drawn text as fractions of the box width and height.
  double TextOffsetX = 0, TextOffsetY = 0;
  bool AutoSize = false;  // the owner follows the text size (informational)
  bool AntiAlias = true;
  // Outline and gradient of the glyphs; nullptr draws plain text. Its
  // BorderWidth is in the owner's pixels and scales with the font.
  const TIECanvasTextStyling* TextStyling = nullptr;
  TIEShape Shape = iesRectangle;  // the frame
  int32_t ShapeAngle = 0;         // frame rotation, degrees
  double AspectRatio = 0;         // frame proportions; 0 stretches freely
  // kDrawModeView (0) and kDrawModeCopy (1) draw; kDrawModeSize (2) computes
  // the size the text needs; kDrawModeCalculate (3) lays out without drawing.
  int Mode = 0;
  // Wrap width used when sizing with word wrap; 0 = no limit.
  int32_t WrapLimit = 0;
  // Width available for overflow handling instead of the box width; 0 = none.
  int32_t OverflowWidthLimit = 0;
};

struct TIETextBoxResult {
  // Box size the text needs (meaningful in kDrawModeSize with the box at 0, 0:
  // the owner's new width and height).
  TPoint NeededSize;
  // Where the text is laid, in canvas pixels, before the text offsets.
  TRect TextRect;
  // TextRect divided by the scales and rounded (the owner's own pixels).
  TRect TextPos;
  // The frame's rectangle (right and bottom inclusive + 1), or the text
  // rectangle without frame and fill, or -99999 on all sides when nothing shows.
  TRect FrameRect;
  // Toolkit height of the font used (negative: the em height in pixels).
  int32_t FontHeight = 0;
  // The text as laid out after overflow handling ("..." appended when it was
  // truncated); empty when it was dropped.
  std::string LaidOutText;
  bool TextDropped = false;  // the overflow rules removed the whole text
  // The measured text block: width including the side padding, height, and
  // the extent of the block turned by the text angle.
  int32_t TextWidth = 0, TextHeight = 0;
  double TurnedWidth = 0, TurnedHeight = 0;
};

// Lays out and, in the drawing modes, draws P.Text in P.Box of Canvas with the
// frame behind it. Canvas may be null in the modes 2 and 3 (a scratch canvas
// measures the text); the drawing modes need one. The canvas's font, text
// styling, text anti-aliasing and smoothing mode are put back on return.
// ShapePoints is the frame's outline cache (filled when empty, reused
// otherwise; clear it whenever the frame's shape or proportions change);
// DrawnPoints receives the frame outline as drawn, in the owner's pixels.
// Nothing is clipped: text may run past the box when it does not fit.
TIETextBoxResult DrawTextBox(TIECanvas* Canvas, const TIETextBoxParams& P,
                             TIEDPointsList& ShapePoints, TIEDPointsList& DrawnPoints);

// The largest box of ratio Width / Height = Ratio centred in Box (Box itself
// for a ratio of 0 or less).
TRect CenteredAspectBox(const TRect& Box, double Ratio);

}  // namespace zz
