// TIECanvas: anti-aliased 2-D drawing (paths, shapes, text) onto a TIEBitmap.
//
// The canvas copies the bitmap into a private 32-bit premultiplied surface
// when it is created and writes the result back (ie24RGB, plus the alpha
// channel when the bitmap has one) on Flush() and on destruction. Drawing on
// the bitmap by other means while a canvas is bound to it is lost.
//
// Coordinates: integer document coordinates are pixel centres, so a 1-pixel
// line along y = 0 covers exactly row 0. Angles are degrees, counter-clockwise
// on screen. Colours are TColor; system colours are resolved when used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ie_types.h"
#include "document/text_styling.h"
#include "layers/gradient.h"

struct _cairo;

namespace zz {

class TIEBitmap;

// Dash styles of outlines; dash lengths are multiples of the pen width.
// Stored as a byte in layer records.
enum TIEGPPenStyle : uint8_t {
  iegpSolid, iegpDash, iegpDot, iegpDashDot, iegpDashDotDot, iegpNarrowDash, iegpWideDash
};


enum TIESmoothingMode : uint8_t { iesmBestPerformance, iesmBestRenderingQuality };

// ieFillAlternate is even-odd; ieFillWinding is non-zero.
enum TIEFillMode : uint8_t { ieFillAlternate, ieFillWinding };

// Horizontal text alignment (text and line-label layout).
enum TIEAlignment : uint8_t { iejLeft, iejRight, iejCenter, iejJustify };

struct TIECanvasPen {
  TColor Color = clBlack;
  double Width = 1;
  TIEGPPenStyle Style = iegpSolid;
  bool Clear = false;  // draws no outline at all
  TIECanvasPenLineJoin LineJoin = ieljMiter;
  int Transparency = 255;  // 0 invisible .. 255 opaque
};

struct TIECanvasBrush {
  TColor Color = clWhite;
  bool Clear = false;  // fills nothing
  int Transparency = 255;
  TIEFillMode FillMode = ieFillAlternate;
  // Linear gradient from Color at GradientP1 to Color2 at GradientP2,
  // mirrored beyond both ends; replaces the solid colour when on.
  bool Gradient = false;
  TDPoint GradientP1, GradientP2;
  TColor Color2 = clBlack;
  int Transparency2 = 255;

  void SetGradient(TIEGDIPlusGradient Direction, const TRect& Rect, TColor From, TColor To,
                   int FromTransparency, int ToTransparency);
};

// A font at 96 dpi. Height follows the toolkit convention: negative values are
// the character (em) height in pixels, positive values the cell height; both
// are drawn here with |Height| as the em size.
struct TIECanvasFont {
  std::string Name = "Arial";
  int Height = -19;  // 14 pt
  TColor Color = clBlack;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

  // Points at 96 dpi: Height = -round(Size * 96 / 72).
  void SetSize(double Points);
  double Size() const;
  friend bool operator==(const TIECanvasFont&, const TIECanvasFont&) = default;
};


// Path geometry in canvas coordinates. Quadratic curves and elliptical arcs
// are kept as cubic curves, so every path is moves, lines, cubics and closes.
class TIECanvasPath {
 public:
  enum TKind : uint8_t { pkMove, pkLine, pkCubic, pkClose };
  struct TElement {
    TKind Kind;
    TDPoint P[3];  // pkMove/pkLine: P[0]; pkCubic: controls P[0], P[1], end P[2]
  };

  void Clear();
  bool IsEmpty() const { return fElements.empty(); }
  void MoveTo(double X, double Y);
  // Without a current point LineTo, BezierTo, QuadraticTo and ArcTo start a
  // figure at their first point.
  void LineTo(double X, double Y);
  void BezierTo(double X1, double Y1, double X2, double Y2, double X, double Y);
  void QuadraticTo(double CX, double CY, double X, double Y);
  // SVG endpoint form: radii, ellipse rotation (degrees, clockwise on screen
  // as in SVG), large-arc flag, sweep clockwise on screen. Radii that are too
  // small are scaled up; a zero radius draws a straight line.
  void ArcTo(double RX, double RY, double RotationDeg, bool LargeArc, bool SweepCW, double X, double Y);
  void CloseFigure();
  void AddPolygon(const std::vector<TDPoint>& Points, bool Close);
  void AddEllipse(double X1, double Y1, double X2, double Y2);

  bool HasCurrentPoint() const { return fHasCurrent; }
  TDPoint CurrentPoint() const { return fCurrent; }
  const std::vector<TElement>& Elements() const { return fElements; }

  // Straight segments through the path: one point list per figure, curves
  // split until no control point lies further than Tolerance from its chord.
  std::vector<std::vector<TDPoint>> Flatten(double Tolerance) const;

 private:
  std::vector<TElement> fElements;
  TDPoint fCurrent, fFigureStart;
  bool fHasCurrent = false;
};

// While alive, the first canvas bound to a Width x Height bitmap draws onto
// Context instead, under the transform and clip Context has at that moment
// (the caller maps that pixel grid onto its target); the bitmap's pixels are
// left alone and nothing is written back. Lets a layer's own drawing go to a
// PDF, SVG or PostScript surface unchanged. One redirection per thread.
class TIECanvasRedirect {
 public:
  TIECanvasRedirect(int Width, int Height, _cairo* Context);
  ~TIECanvasRedirect();
  TIECanvasRedirect(const TIECanvasRedirect&) = delete;
  TIECanvasRedirect& operator=(const TIECanvasRedirect&) = delete;

  // Whether a canvas took the redirection.
  bool Used() const { return fUsed; }
  // The context for a canvas bound to Bitmap, or null when it draws on the
  // bitmap itself; the first match takes the redirection.
  static _cairo* Take(const TIEBitmap& Bitmap);

 private:
  int fWidth, fHeight;
  _cairo* fContext;
  bool fUsed = false;
  TIECanvasRedirect* fPrevious;
};

struct TIETextSize {
  int Width = 0, Height = 0;
  friend bool operator==(const TIETextSize&, const TIETextSize&) = default;
};

class TIECanvas {
 public:
  // Cairo's limit on a surface side; larger pictures cannot be drawn on.
  static constexpr int32_t kMaxSide = 32767;
  // Whether a canvas can bind to Bitmap (not empty, within kMaxSide).
  static bool CanBind(const TIEBitmap& Bitmap);
  // Binds to Bitmap, which must not be empty; a bitmap of another pixel format
  // is converted to ie24RGB. Fails with EIEException("Canvas cannot bind to
  // bitmap") when the surface cannot be made (size beyond the drawing limit).
  explicit TIECanvas(TIEBitmap& Bitmap);
  ~TIECanvas();
  TIECanvas(const TIECanvas&) = delete;
  TIECanvas& operator=(const TIECanvas&) = delete;

  // Writes the drawing back into the bitmap (premultiplied values are
  // divided back; the alpha channel is written only when the bitmap has one).
  void Flush();

  int Width() const;
  int Height() const;

  TIECanvasPen& Pen() { return fPen; }
  TIECanvasBrush& Brush() { return fBrush; }
  TIECanvasFont& Font() { return fFont; }
  TIECanvasTextStyling& TextStyling() { return fTextStyling; }

  TIESmoothingMode SmoothingMode() const { return fSmoothing; }
  void SetSmoothingMode(TIESmoothingMode v) { fSmoothing = v; }
  bool TextAntiAlias() const { return fTextAntiAlias; }
  void SetTextAntiAlias(bool v) { fTextAntiAlias = v; }

  // Filled with the brush, then outlined with the pen.
  void Polygon(const std::vector<TDPoint>& Points);
  void Polygon(const std::vector<TPoint>& Points);
  // Outlined only.
  void Polyline(const std::vector<TDPoint>& Points);
  void Line(double X1, double Y1, double X2, double Y2);
  // The ellipse inscribed in (X1, Y1)-(X2, Y2), both corners on the outline.
  void Ellipse(double X1, double Y1, double X2, double Y2);
  // Right and bottom are exclusive, as for toolkit rectangles: the outline
  // runs through pixels X1 and X2 - 1, the fill covers X1 .. X2 - 1.
  void Rectangle(double X1, double Y1, double X2, double Y2);
  void RoundRect(double X1, double Y1, double X2, double Y2, double CornerW, double CornerH);
  // Fills the pixels (X1..X2-1, Y1..Y2-1) with the brush, without outline.
  void FillRect(const TRect& R);
  // Every pixel becomes transparent (alpha 0, black).
  void ClearAll();

  void FillPath(const TIECanvasPath& Path);
  void StrokePath(const TIECanvasPath& Path);
  void DrawPath(const TIECanvasPath& Path);  // fill, then stroke

  // Clip to the pixels (Left..Right-1, Top..Bottom-1) in current coordinates,
  // intersected with the present clip.
  void SetClipRect(const TRect& R);
  void ResetClip();
  // Saves and restores transform, clip and smoothing mode (not pen or brush).
  void Save();
  void Restore();
  void Translate(double DX, double DY);
  void Scale(double SX, double SY);
  // Counter-clockwise on screen about (CX, CY).
  void RotateAt(double AngleDeg, double CX, double CY);
  void ResetTransform();

  // Logical size of Text in Font; WrapWidth > 0 breaks lines at words to fit.
  TIETextSize MeasureText(const std::string& Text, int WrapWidth = 0);
  // Draws Text in the rectangle: with WordWrap the lines break at the
  // rectangle's width and are aligned inside it; without, one block of its
  // natural width is aligned in the rectangle. Angle turns the block about the
  // rectangle's centre. With an outline or gradient in TextStyling the glyph
  // outlines are filled (font colour, or a gradient over the rectangle) and
  // stroked; otherwise the text is drawn in the font colour.
  void DrawText(const std::string& Text, const TRect& R, TIEAlignment Alignment,
                bool WordWrap, double Angle = 0);

  struct TImpl;

 private:
  std::unique_ptr<TImpl> fImpl;
  TIECanvasPen fPen;
  TIECanvasBrush fBrush;
  TIECanvasFont fFont;
  TIECanvasTextStyling fTextStyling;
  TIESmoothingMode fSmoothing = iesmBestRenderingQuality;
  bool fTextAntiAlias = true;
  std::vector<TIESmoothingMode> fSavedSmoothing;
};

}  // namespace zz
