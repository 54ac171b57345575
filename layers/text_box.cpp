#include "layers/text_box.h"

#include "layers/shape_drawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/raster_image.h"
#include "layers/outline_drawing.h"

namespace zz {

namespace {

// Height and unbounded width of the measuring rectangle.
constexpr int kMeasureExtent = 10000;
// Up to this many characters truncation removes them one by one; longer texts
// search the cut by halving (the width of a prefix grows with its length).
constexpr size_t kLinearTruncateLimit = 256;
constexpr const char* kEllipsis = "...";
// Shrinking steps one unit at a time over at most this many font heights.
constexpr int kShrinkUnitSteps = 16;
// The canvas draws no larger em height than this: a few letters at this
// height already fill a surface of tens of megapixels, and stored heights
// up to 2^31 must not demand gigabytes.
constexpr int kMaxFontHeight = 4096;
constexpr int32_t kNoRect = -99999;

// |cos a| and |sin a| of whole degrees, exact at the quarter turns.
void TurnFactors(int a, double& c, double& s) {
  switch (a) {
    case 0: c = 1; s = 0; return;
    case 90: case 270: c = 0; s = 1; return;
    case 180: c = 1; s = 0; return;
    default:
      c = std::fabs(std::cos(IEDegToRad(a)));
      s = std::fabs(std::sin(IEDegToRad(a)));
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void TrimRightBlanks(std::string& s) {
  while (!s.empty() && IsBlank(s.back())) s.pop_back();
}

// Byte offsets at which the UTF-8 characters of s start, plus s.size().
std::vector<size_t> CharStarts(const std::string& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
  starts.push_back(s.size());
  return starts;
}

// Puts back what DrawTextBox changes on the caller's canvas.
class TCanvasStateGuard {
 public:
  explicit TCanvasStateGuard(TIECanvas& c)
      : fCanvas(c), fFont(c.Font()), fTextAntiAlias(c.TextAntiAlias()), fSmoothing(c.SmoothingMode()) {
    fStyling.Assign(c.TextStyling());
  }
  ~TCanvasStateGuard() {
    fCanvas.Font() = fFont;
    fCanvas.TextStyling().Assign(fStyling);
    fCanvas.SetTextAntiAlias(fTextAntiAlias);
    fCanvas.SetSmoothingMode(fSmoothing);
  }
  TCanvasStateGuard(const TCanvasStateGuard&) = delete;
  TCanvasStateGuard& operator=(const TCanvasStateGuard&) = delete;

 private:
  TIECanvas& fCanvas;
  TIECanvasFont fFont;
  TIECanvasTextStyling fStyling;
  bool fTextAntiAlias;
  TIESmoothingMode fSmoothing;
};

// The frame behind the text: one catalogue shape in the box with border and
// fill, drawn as shape layers draw theirs.
void DrawFrame(TIECanvas& canvas, const TRect& box, const TIETextBoxParams& P,
               TIEDPointsList& shapePoints, TIEDPointsList& drawnPoints, int mode) {
  const bool borderVisible = P.BorderColor != clNone && P.BorderWidth >= 1;
  if (P.FillColor == clNone && !borderVisible) return;
  DrawShapeOutline(&canvas, box.Left, box.Top, box.Width(), box.Height(), P.XScale, P.YScale, P.Shape, 0,
                   P.ShapeAngle, P.AspectRatio, P.BorderColor, P.BorderWidth, P.BorderOpacity,
                   P.ScaleBorder, P.FillColor, P.FillColor2, P.FillGradient, P.FillOpacity, 0,
                   P.AntiAlias, shapePoints, drawnPoints, mode);
}

// Length of the chord through the centre of a W x H box in direction a.
double ExtentAlong(int W, int H, int a) {
  double c = 0, s = 0;
  TurnFactors(((a % 360) + 360) % 360, c, s);
  double e = 1e300;
  if (c > 1e-12) e = std::min(e, W / c);
  if (s > 1e-12) e = std::min(e, H / s);
  return e;
}

// Step 7: the box at the frame's own proportions, also when the frame is turned.
void ProportionalFrame(int& left, int& top, int& right, int& bottom, double A, int R) {
  const int ratioK = IERound(A * 1000);
  if (ratioK <= 0) return;
  const TRect given{left, top, right, bottom};
  const TRect b = CenteredAspectBox(given, ratioK / 1000.0);
  if (R % 360 == 0) {
    left = b.Left;
    top = b.Top;
    right = b.Right;
    bottom = b.Bottom;
    return;
  }
  // Corners turned by R about the ratio box's centre; their bounding box is
  // fitted into the given box keeping proportions; turned back, the corners
  // form the ratio box scaled by the same factor about the given centre.
  const double w = b.Width(), h = b.Height();
  const double c = std::fabs(std::cos(IEDegToRad(R))), s = std::fabs(std::sin(IEDegToRad(R)));
  const double bw = c * w + s * h, bh = s * w + c * h;
  if (bw <= 0 || bh <= 0) return;
  const double k = std::min(given.Width() / bw, given.Height() / bh);
  const double nw = w * k, nh = h * k;
  const double cx = (given.Left + given.Right) / 2.0, cy = (given.Top + given.Bottom) / 2.0;
  left = IERound(cx - nw / 2);
  top = IERound(cy - nh / 2);
  right = left + IERound(nw);
  bottom = top + IERound(nh);
}

}  // namespace

TRect CenteredAspectBox(const TRect& Box, double Ratio) {
  const int W = std::max(0, Box.Width()), H = std::max(0, Box.Height());
  if (Ratio <= 0 || W == 0 || H == 0) return Box;
  int w = W, h = IERound(W / Ratio);
  if (h > H) {
    h = H;
    w = IERound(H * Ratio);
  }
  const int l = Box.Left + Div(W - w, 2), t = Box.Top + Div(H - h, 2);
  return TRect{l, t, l + w, t + h};
}

TIETextBoxResult DrawTextBox(TIECanvas* Canvas, const TIETextBoxParams& P,
                             TIEDPointsList& ShapePoints, TIEDPointsList& DrawnPoints) {
  const int mode = P.Mode;
  const bool sizing = mode == kDrawModeSize;
  const bool drawing = mode == kDrawModeView || mode == kDrawModeCopy;
  std::unique_ptr<TIEBitmap> scratchBitmap;
  std::unique_ptr<TIECanvas> scratchCanvas;
  if (!Canvas) {
    if (drawing) throw EIEException("DrawTextBox: no canvas to draw on");
    scratchBitmap = std::make_unique<TIEBitmap>();
    scratchBitmap->Allocate(1, 1, ie24RGB, static_cast<double>(clWhite));
    scratchCanvas = std::make_unique<TIECanvas>(*scratchBitmap);
    Canvas = scratchCanvas.get();
  }
  TIECanvas& cv = *Canvas;
  TCanvasStateGuard guard(cv);
  TIETextBoxResult out;

  // 1. Scales of the font and of the frame.
  const double minScale = std::min(P.XScale, P.YScale);
  const double q = P.ScaleFont ? minScale : 1.0;
  const double k = P.ScaleBorder ? minScale : 1.0;

  // 2. Glyph styling at the font's scale.
  // Stored widths beyond what can be drawn are held to it, so the insets and
  // paddings below stay within range.
  const int stylingWidth =
      std::clamp(P.TextStyling ? P.TextStyling->BorderWidth() : 0, -kMaxStrokeWidth, kMaxStrokeWidth);
  if (P.TextStyling) cv.TextStyling().Assign(*P.TextStyling);
  else cv.TextStyling().Reset();
  cv.TextStyling().SetBorderWidth(IERound(stylingWidth * q));
  cv.SetTextAntiAlias(P.AntiAlias);

  // 3. Frame inset.
  const bool frameVisible = P.BorderColor != clNone && P.BorderWidth >= 1;
  const bool hasFill = P.FillColor != clNone;
  const int inset =
      frameVisible ? IERound((std::min(P.BorderWidth, kMaxStrokeWidth) + 3.0) * k) : 0;

  // 4. Side padding.
  int pad;
  if (drawing && P.Alignment == iejCenter) pad = 0;
  else if (sizing) pad = IERound(2 * q);
  else pad = IERound(2 - q * stylingWidth);

  // 5. Angle and scaled font (toolkit height: negative em height).
  int a = P.TextAngle % 360;
  if (a < 0) a += 360;
  TIECanvasFont& font = cv.Font();
  font.Name = P.Font.Name;
  font.Color = P.Font.Color;
  font.Bold = (P.Font.Style & fsBold) != 0;
  font.Italic = (P.Font.Style & fsItalic) != 0;
  font.Underline = (P.Font.Style & fsUnderline) != 0;
  font.StrikeOut = (P.Font.Style & fsStrikeOut) != 0;
  const double baseHeight = -static_cast<double>(P.Font.Height());
  font.Height = std::clamp(drawing ? Trunc(baseHeight * q) : IERound(baseHeight * q), -kMaxFontHeight,
                           kMaxFontHeight);

  // 6, 7. Box, at the frame's proportions when centred both ways.
  // Far-off boxes (labels of lines with huge coordinates) are held to a range
  // where adding insets and text extents cannot overflow; nothing that far is
  // ever on a drawing surface.
  constexpr int kFar = 1 << 28;
  int left = std::clamp(P.Box.Left, -kFar, kFar), top = std::clamp(P.Box.Top, -kFar, kFar);
  int right = std::clamp(P.Box.Right, -kFar, kFar), bottom = std::clamp(P.Box.Bottom, -kFar, kFar);
  if (P.AspectRatio != 0 && P.Alignment == iejCenter && P.Layout == ielCenter)
    ProportionalFrame(left, top, right, bottom, P.AspectRatio, P.ShapeAngle);
  const int Wb = std::max(0, right - left), Hb = std::max(0, bottom - top);

  // 8. Margins inside a frame or fill.
  int mx = 0, my = 0;
  if (!sizing && (frameVisible || hasFill)) {
    mx = IERound(Wb * P.HorzMargin);
    my = IERound(Hb * P.VertMargin);
  }

  // 9. Measuring.
  auto measure = [&](const std::string& s) -> TIETextSize {
    if (sizing || !P.WordWrap) {
      const int wrap = P.WordWrap ? (P.WrapLimit > 0 ? P.WrapLimit : kMeasureExtent) : 0;
      return cv.MeasureText(s, wrap);
    }
    TIETextSize m;
    if (Wb > 0) m = cv.MeasureText(s, Wb);
    if (Wb <= 0 || (m.Width == 0 && m.Height == 0)) m = cv.MeasureText(s, kMeasureExtent);
    return m;
  };
  std::string text = P.Text;
  TIETextSize measured = measure(text);
  int tw = measured.Width + 2 * pad, th = measured.Height;
  auto remeasure = [&](const std::string& s) {
    measured = measure(s);
    tw = measured.Width + 2 * pad;
    th = measured.Height;
  };

  // 10. Overflow of unwrapped text.
  if (!sizing && !P.WordWrap && !text.empty()) {
    double e = Wb;
    if (P.OverflowWidthLimit > 0) e = P.OverflowWidthLimit;
    else if (a % 180 != 0) e = ExtentAlong(Wb, Hb, a - P.ShapeAngle % 360);
    e = e - 2 * inset - mx;
    switch (P.Overflow) {
      case ieoShrink: {
        auto misfit = [&] { return tw > e || Hb < th; };
        const int sign = font.Height < 0 ? -1 : 1;
        // Far above the smallest height the search halves the range first;
        // the unit steps below then find the same height as stepping all the way.
        int lo = kMinShrinkFontHeight, hi = std::abs(font.Height);
        if (misfit() && hi - lo > kShrinkUnitSteps) {
          while (hi - lo > kShrinkUnitSteps) {
            const int mid = lo + (hi - lo) / 2;
            font.Height = sign * mid;
            remeasure(text);
            if (misfit()) hi = mid;
            else lo = mid;
          }
          font.Height = sign * hi;  // the smallest height known not to fit
          remeasure(text);
        }
        while (misfit()) {
          if (std::abs(font.Height) <= kMinShrinkFontHeight) {
            text.clear();
            break;
          }
          font.Height -= sign;
          remeasure(text);
        }
        break;
      }
      case ieoHide:
        if (tw > e || Hb < th) text.clear();
        break;
      default: {
        if (tw <= e) break;
        const std::vector<size_t> starts = CharStarts(text);
        const size_t count = starts.size() - 1;
        auto candidate = [&](size_t n) {
          std::string c = text.substr(0, starts[n]);
          TrimRightBlanks(c);
          return c;
        };
        auto fits = [&](const std::string& c) {
          remeasure(c + kEllipsis);
          return tw <= e;
        };
        std::string kept;
        if (count <= kLinearTruncateLimit) {
          for (size_t n = count; n-- > 0;) {
            std::string c = candidate(n);
            if (c.empty()) {
              remeasure(kEllipsis);
              break;
            }
            if (fits(c)) {
              kept = c;
              break;
            }
          }
        } else {
          size_t lo = 1, hi = count - 1;
          while (lo <= hi) {
            const size_t mid = lo + (hi - lo) / 2;
            std::string c = candidate(mid);
            if (!c.empty() && fits(c)) {
              kept = c;
              lo = mid + 1;
            } else if (c.empty()) {
              lo = mid + 1;
            } else {
              hi = mid - 1;
            }
          }
          remeasure(kept.empty() ? std::string(kEllipsis) : kept + kEllipsis);
        }
        text = kept.empty() ? std::string() : kept + kEllipsis;
        break;
      }
    }
    out.TextDropped = text.empty();
  }

  // 11. Extent of the turned text.
  double ca = 1, sa = 0;
  TurnFactors(a, ca, sa);
  const double rw = ca * tw + sa * th, rh = sa * tw + ca * th;

  // 12. Right and bottom edges; when sizing they follow the text.
  int Right = right, Bottom = bottom;
  if (sizing) {
    mx = IERound(tw * P.HorzMargin);
    my = IERound(th * P.VertMargin);
    Right = Trunc(left + rw) + 3 * inset + 2 * mx;
    Bottom = Trunc(top + rh) + 2 * inset + 2 * my;
  }

  // 13. Text left.
  int textLeft;
  switch (P.Alignment) {
    case iejLeft: textLeft = left + inset + mx; break;
    case iejRight:
      textLeft = left;
      if (!sizing) Right = right - inset - mx;
      break;
    default: textLeft = left + Div(Trunc(Right - left - rw), 2); break;
  }

  // 14. Text top. Bottom is already absolute, so a bottom layout does not add
  // the box's top again.
  int textTop;
  switch (P.Layout) {
    case ielTop: textTop = top + inset + my; break;
    case ielBottom: textTop = Trunc(Bottom - rh) - inset - my; break;
    default: textTop = top + Div(Trunc(Bottom - top - rh), 2); break;
  }

  // 15, 16. Sizing extras and the needed size.
  int ex = 0, ey = 0;
  if (sizing) {
    if (P.Shape != iesRectangle && P.Shape != iesRoundRect) {
      const TIETextSize w = cv.MeasureText("W");
      ex = w.Width;
      ey = w.Height;
    }
    if (frameVisible || hasFill) {
      ex += IERound(P.HorzMargin * 2 * (Right + ex + 1) * q);
      ey += IERound(P.VertMargin * 2 * (Bottom + ey + 1) * q);
    } else if (P.Alignment == iejRight) {
      Right = Right - inset - mx;
    }
  }
  out.NeededSize = TPoint{Right + ex + 1, Bottom + ey + 1};

  // 17. Text rectangle and its unscaled position.
  TRect tr{textLeft, textTop, Right, Bottom};
  if (P.Alignment == iejCenter || P.Alignment == iejJustify) tr.Right = Right + left - textLeft;
  if (P.Layout == ielCenter) tr.Bottom = Bottom + top - textTop;
  if (a == 0) tr.Bottom += th;
  out.TextRect = tr;
  const double xs = P.XScale > 0 ? P.XScale : 1.0, ys = P.YScale > 0 ? P.YScale : 1.0;
  out.TextPos = TRect{IERound(tr.Left / xs), IERound(tr.Top / ys), IERound(tr.Right / xs),
                      IERound(tr.Bottom / ys)};

  // 18. Frame, then the text.
  if (drawing) {
    DrawFrame(cv, TRect{left, top, right, bottom}, P, ShapePoints, DrawnPoints, mode);
    if (!text.empty()) {
      const int ox = IERound((right - left) * P.TextOffsetX);
      const int oy = IERound((bottom - top) * P.TextOffsetY);
      // Saturated: stored offsets and boxes from files can reach the ends of int.
      const auto add = [](int32_t v, int64_t d) { return TRect::Saturate(int64_t(v) + d); };
      // Text shifted wholly off the picture is not drawn: at far-off positions
      // the toolkit's fixed-point coordinates wrap around into view. The text
      // may overhang its rectangle by its own extent.
      const int64_t reach = int64_t(tw) + th + 1;
      const auto onCanvas = [&](const TRect& r) {
        return int64_t(r.Right) + reach > 0 && int64_t(r.Left) - reach < cv.Width() &&
               int64_t(r.Bottom) + reach > 0 && int64_t(r.Top) - reach < cv.Height();
      };
      if (a == 0) {
        TRect r = tr;
        if (P.Alignment == iejLeft) r.Left = add(r.Left, pad);
        else if (P.Alignment == iejRight) r.Right = add(r.Right, -int64_t(pad));
        r.Left = add(r.Left, ox);
        r.Right = add(r.Right, ox);
        r.Top = add(r.Top, oy);
        r.Bottom = add(r.Bottom, oy);
        if (r.Right <= r.Left) r.Right = add(r.Left, 1);
        if (onCanvas(r)) cv.DrawText(text, r, P.Alignment, P.WordWrap, 0);
      } else {
        // The unturned block, centred on the centre of its turned extent.
        double cx;
        if (P.Alignment == iejLeft) cx = textLeft + rw / 2;
        else if (P.Alignment == iejRight) cx = Right - rw / 2;
        else cx = (tr.Left + tr.Right) / 2.0;
        const double cy = textTop + rh / 2;
        const int bw = std::max(1, measured.Width), bh = measured.Height;
        const int l = IERound(cx + ox - bw / 2.0), t = IERound(cy + oy - bh / 2.0);
        const TRect r{l, t, add(l, bw), add(t, bh)};
        if (onCanvas(r)) cv.DrawText(text, r, P.Alignment, P.WordWrap, a);
      }
    }
  }

  // 19. Frame rectangle.
  if (frameVisible || hasFill) out.FrameRect = TRect{left, top, right + 1, bottom + 1};
  else if (!text.empty()) out.FrameRect = tr;
  else out.FrameRect = TRect{kNoRect, kNoRect, kNoRect, kNoRect};

  out.FontHeight = font.Height;
  out.LaidOutText = text;
  out.TextWidth = tw;
  out.TextHeight = th;
  out.TurnedWidth = rw;
  out.TurnedHeight = rh;
  return out;
}

}  // namespace zz
