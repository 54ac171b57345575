/*
 * Keeps a text layer's text, font, frame and layout settings and turns them into a drawing or a
 * measured size. Setters store a value, report it through LayerChanged and, in many cases, call
 * Fit, which resizes an auto-sized layer through SizeToText. Sizing and drawing share one path:
 * RenderContent fills a TIETextBoxParams, calls DrawTextBox and takes from the result either the
 * layer's new size or the position of the text. Files are converted to valid UTF-8 first and then
 * go through the same setters, so a loaded text is announced and fitted like an assigned one.
 */
#include "layers/text_layer.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/layer_stack.h"
#include "document/points_list.h"
#include "layers/outline_drawing.h"
#include "layers/vector_layer.h"

namespace zz {

namespace {

constexpr const char* kCannotLoadWord = "Cannot load Word document: ";
constexpr const char* kCannotLoadText = "Cannot load text file: ";
constexpr int32_t kMinAutoWidth = 20;   // smallest automatic wrap width
constexpr int32_t kViewRightRoom = 20;  // view pixels kept free at the right
constexpr int32_t kMinFitSize = 10;     // smallest box SizeToText makes

// The result includes the dot, so "Report.DOCX" gives ".docx"; a name without an extension gives
// an empty string.
std::string LowerExtension(const std::string& filename) {
  std::string ext = std::filesystem::path(filename).extension().string();
  // tolower is undefined for negative values other than EOF, and a plain char above 0x7F may be
  // negative, hence the cast to unsigned char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The whole file when it is a readable regular file of at most maxSize bytes.
bool ReadFileCapped(const std::string& filename, int64_t maxSize, std::string& bytes) {
  // The error_code overloads report a missing or inaccessible file through ec instead of throwing,
  // so each failure ends as a plain false and the caller words the exception.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filename, ec) || ec) return false;
  const auto size = std::filesystem::file_size(filename, ec);
  if (ec || size > static_cast<uintmax_t>(maxSize)) return false;
  std::ifstream in(filename, std::ios::binary);
  if (!in) return false;
  bytes.resize(static_cast<size_t>(size));
  // An empty file skips the read and counts as success with empty bytes. A file that yields fewer
  // bytes than its reported size sets the stream's fail state and returns false, with bytes
  // already resized.
  if (size > 0 && !in.read(bytes.data(), static_cast<std::streamsize>(size))) return false;
  return true;
}

// Encodes one code point in one to four bytes: the lead byte carries the length and the top bits,
// each following byte six more bits. For example 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
// There is no check for surrogates or values above 0x10FFFF, so callers must filter them first.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
  const auto b = [&](size_t j) { return static_cast<unsigned char>(s[j]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  // C0 and C1 could only start overlong forms of ASCII and lead bytes above F4 only values past
  // 0x10FFFF, so they are refused here. That is why the range check below needs no case for
  // two-byte sequences.
  if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
  else return 0;
  // A sequence cut off by the end of the string is invalid; this test also keeps the loop below
  // from reading past the end.
  if (i + n > s.size()) return 0;
  for (size_t j = 1; j < n; ++j) {
    if ((b(i + j) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + j) & 0x3F);
  }
  // Refuses well-formed bit patterns that are still not UTF-8: overlong forms, values past the
  // Unicode range and surrogates. E0 80 80, for instance, decodes to 0, which is below 0x800, and
  // ED A0 80 decodes to the surrogate 0xD800.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

// Valid UTF-8 is kept as it is; every byte that is not part of a valid
// sequence is taken as a Latin-1 character, so legacy 8-bit text reads sensibly.
std::string ToValidUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    // Only one byte is consumed on failure, so the bytes after it are tested afresh and a valid
    // sequence there survives. In E9 20 61 the E9 asks for two continuation bytes, finds 20 and is
    // written as C3 A9; the space and the "a" then pass as ASCII.
    if (n == 0) {
      AppendUtf8(out, static_cast<unsigned char>(s[i]));
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

// Decodes 16-bit units starting at byte offset from, which lets the caller skip the byte order
// mark. A surrogate without its partner becomes U+FFFD, so the output stays valid UTF-8.
std::string Utf16ToUtf8(const std::string& s, size_t from, bool bigEndian) {
  std::string out;
  const auto unit = [&](size_t i) -> uint32_t {
    const auto lo = static_cast<unsigned char>(s[i + (bigEndian ? 1 : 0)]);
    const auto hi = static_cast<unsigned char>(s[i + (bigEndian ? 0 : 1)]);
    return (uint32_t(hi) << 8) | lo;
  };
  // The bound requires a whole unit, so an odd byte at the end is dropped.
  for (size_t i = from; i + 1 < s.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < s.size()) {
      const uint32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Each half of the pair carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The extra step of 2 skips the low half, which would otherwise be read again as
        // a lone surrogate.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      } else {
        // Only the high half is replaced; i stays put, so the next unit is decoded in its own
        // right and an ordinary character after a stray surrogate is not lost.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Plain text from a file's bytes: byte order marks honoured, NULs dropped,
// lines joined with "\n" (a final line break makes no extra line).
std::string PlainTextFromBytes(const std::string& bytes) {
  std::string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE)
    text = Utf16ToUtf8(bytes, 2, false);
  else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
           static_cast<unsigned char>(bytes[1]) == 0xFF)
    text = Utf16ToUtf8(bytes, 2, true);
  else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text = ToValidUtf8(bytes.substr(3));
  else
    text = ToValidUtf8(bytes);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') continue;
    if (c == '\r') {
      // Skipping the "\n" of a "\r\n" pair makes it one break, while a lone "\r" also becomes
      // "\n". "a\r\nb\r" thus ends up as "a\nb" once the final break is removed.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += '\n';
    } else {
      out += c;
    }
  }
  // Removes a single break only: text ending in two breaks keeps one, and so its last empty line.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string FormatMeasure(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The zeros have stopped at the decimal point by now, so those of a whole number such as 100 are
  // never reached.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// Setup is bracketed by SetUpdating so that a half-built layer is not announced or measured. The
// font has to exist before the defaults are applied, because SetKindDefaults resets it only when
// it is there. The styling callback is connected last and captures this, which ties it to the
// lifetime of this object.
TIETextLayer::TIETextLayer(TIELayerOwner* Owner) : TIELayer(Owner, ielkText) {
  SetUpdating(true);
  CreateFont(14);
  SetDefaults();
  fResizedWidth = 100;
  fResizedHeight = 100;
  fNotifiedFont = *fFont;
  fTextStyling.OnSizeChange = [this](TIECanvasTextStyling*) { StyleChanged(); };
  SetUpdating(false);
}

// The callback holds a raw this, so it is disconnected before the members are destroyed.
TIETextLayer::~TIETextLayer() { fTextStyling.OnSizeChange = nullptr; }

// Writes the fields directly instead of going through the setters, so nothing is announced or
// resized from here.
void TIETextLayer::SetKindDefaults() {
  fBorderColor = clNone;
  fBorderWidth = 1;
  fFillColor = clNone;
  fFillColor2 = clNone;
  fFillGradient = gpgVertical;
  if (fFont) fFont->Reset(14);
  fText = IEGlobalSettings().DefaultLayerText;
  fRichText.clear();
  fEnableFormatting = IEGlobalSettings().DefaultLayerEnableFormatting;
  fAutoSize = false;
  fBorderShape = iesRectangle;
  fBorderRotate = 0;
  fAlignment = iejLeft;
  fLayout = ielTop;
  fReadOnly = false;
  fTextOverflow = ieoTruncate;
  fWordWrap = true;
  fHorzMargin = fVertMargin = 0;
  fTextOffsetX = fTextOffsetY = 0;
  // With -1, MaxTextWidth returns 0 and wrapping gets no width limit.
  fMaxWidth = -1;
  fTextDrawPos = TPoint{};
  fTextDrawFontH = 0;
  // Takes the reset font as already announced, so the next Update does not report it as an edit.
  if (fFont) fNotifiedFont = *fFont;
}

// Source must be a text layer, since the static_cast is unchecked. The fields are copied without
// notification, and fNotifiedFont is set from this layer's own font, not from the source's.
void TIETextLayer::AssignKindData(const TIELayer& Source) {
  const auto& src = static_cast<const TIETextLayer&>(Source);
  fText = src.fText;
  fRichText = src.fRichText;
  fEnableFormatting = src.fEnableFormatting;
  fAutoSize = src.fAutoSize;
  fBorderShape = src.fBorderShape;
  fAlignment = src.fAlignment;
  fLayout = src.fLayout;
  fReadOnly = src.fReadOnly;
  fTextOverflow = src.fTextOverflow;
  fWordWrap = src.fWordWrap;
  fHorzMargin = src.fHorzMargin;
  fVertMargin = src.fVertMargin;
  fBorderRotate = src.fBorderRotate;
  fMaxWidth = src.fMaxWidth;
  fTextOffsetX = src.fTextOffsetX;
  fTextOffsetY = src.fTextOffsetY;
  fTextDrawPos = src.fTextDrawPos;
  fTextDrawFontH = src.fTextDrawFontH;
  if (fFont) fNotifiedFont = *fFont;
}

// ---------------------------------------------------------------- setters

void TIETextLayer::Fit() {
  // Passing false twice lets the layer shrink as well as grow to the measured size.
  if (fAutoSize && !fUpdating) SizeToText(false, false);
}

// Common end of font and outline width changes. The font is recorded before the early return, so
// fNotifiedFont stays in step even while notifications are held back. LayerChanged comes before
// Fit so that the measuring does not start from old caches.
void TIETextLayer::StyleChanged() {
  if (fFont) fNotifiedFont = *fFont;
  if (fUpdating) return;
  LayerChanged(true, true);
  Fit();
}

void TIETextLayer::SetText(const std::string& v) {
  if (v == fText) return;
  fText = v;
  // Plain text replaces the formatted text: with fRichText empty, IsFormatted is false whatever
  // fEnableFormatting says. SetRichText, in contrast, leaves fText alone.
  fRichText.clear();
  LayerChanged(true, true);
  Fit();
}

void TIETextLayer::SetRichText(const std::string& v) {
  if (v == fRichText) return;
  fRichText = v;
  LayerChanged(true, true);
  Fit();
}

void TIETextLayer::SetEnableFormatting(bool v) {
  if (v == fEnableFormatting) return;
  fEnableFormatting = v;
  LayerChanged(true, true);
  Fit();
}

void TIETextLayer::SetAutoSize(bool v) {
  if (v == fAutoSize) return;
  fAutoSize = v;
  // Switching the mode does not alter the picture itself, hence false for the caches; a picture
  // change can only come from the resize that follows.
  LayerChanged(false, true);
  if (v && !fUpdating) SizeToText(false, false);
}

void TIETextLayer::SetMaxWidth(int32_t v) {
  if (v == fMaxWidth) return;
  fMaxWidth = v;
  LayerChanged(false, true);
}

void TIETextLayer::SetBorderShape(TIEShape v) {
  if (v == fBorderShape) return;
  fBorderShape = v;
  LayerChanged(true, true);
  Fit();
}

void TIETextLayer::SetBorderRotate(double v) {
  if (v == fBorderRotate) return;
  fBorderRotate = v;
  LayerChanged(true, true);
}

// This setter and the next three do not compare with the old value, so each call notifies, and
// none of them resizes an auto-sized layer.
void TIETextLayer::SetAlignment(TIEAlignment v) { fAlignment = v; LayerChanged(true, true); }
void TIETextLayer::SetLayout(TIELayout v) { fLayout = v; LayerChanged(true, true); }
void TIETextLayer::SetTextOverflow(TIETextOverflow v) { fTextOverflow = v; LayerChanged(true, true); }
void TIETextLayer::SetReadOnly(bool v) { fReadOnly = v; LayerChanged(false, true); }

// Wrapping changes the picture, so the caches go too.
void TIETextLayer::SetWordWrap(bool v) { fWordWrap = v; LayerChanged(true, true); }

void TIETextLayer::SetHorzMargin(double v) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is rejected
  // along with values outside 0..1. A rejected value is ignored silently.
  if (!(v >= 0 && v <= 1) || v == fHorzMargin) return;
  fHorzMargin = v;
  LayerChanged(true, true);
  Fit();
}

void TIETextLayer::SetVertMargin(double v) {
  if (!(v >= 0 && v <= 1) || v == fVertMargin) return;
  fVertMargin = v;
  LayerChanged(true, true);
  Fit();
}

void TIETextLayer::SetTextOffsetX(double v) {
  if (v == fTextOffsetX) return;
  fTextOffsetX = v;
  LayerChanged(true, true);
}

void TIETextLayer::SetTextOffsetY(double v) {
  if (v == fTextOffsetY) return;
  fTextOffsetY = v;
  LayerChanged(true, true);
}

void TIETextLayer::SetFont(const TIEFont& f) {
  if (f == *fFont) return;
  *fFont = f;
  StyleChanged();
}

void TIETextLayer::FontChanged() { StyleChanged(); }

void TIETextLayer::SetTextStyling(const TIECanvasTextStyling& s) {
  if (s.SameValues(fTextStyling)) return;
  // Compared before Assign overwrites the old width. A new width reaches StyleChanged through the
  // callback and refits the layer; other styling changes do not affect the measured size, so they
  // only need the notification below.
  const bool sameWidth = s.BorderWidth() == fTextStyling.BorderWidth();
  fTextStyling.Assign(s);  // a new outline width notifies through OnSizeChange
  if (sameWidth) LayerChanged(true, true);
}

// The text angle passed to DrawTextBox comes from Rotate, so turning the layer changes the size
// its text needs.
void TIETextLayer::RotationChanged(double) { Fit(); }
void TIETextLayer::BorderWidthChanged() { Fit(); }

// Without ForceUpdate this looks for edits made to the font object in place, which pass no setter:
// the font is compared with the copy taken at the last notification.
void TIETextLayer::Update(bool ForceUpdate) {
  if (ForceUpdate) {
    LayerChanged(true, true);
    Fit();
  } else if (fFont && !(*fFont == fNotifiedFont)) {
    StyleChanged();
  }
}

// ---------------------------------------------------------------- queries

bool TIETextLayer::IsFormatted() const {
  return fEnableFormatting && !fRichText.empty() && fRulerMode != iermLabel;
}

void TIETextLayer::ActivateEditor() {
  if (fOwner) fOwner->OwnerActivateTextEditor(this);
}

bool TIETextLayer::SupportsFeature(TIELayerFeatures Feature) const {
  switch (Feature) {
    case ielfFill:
    case ielfGradient:
    case ielfShape:
    case ielfFont:
      return true;
    case ielfTextEditing:
      // A ruler label is computed from the layer's size, so there is no text of its own to edit.
      return !fReadOnly && fRulerMode != iermLabel;
    default:
      return TIELayer::SupportsFeature(Feature);
  }
}

double TIETextLayer::PreferredAspectRatio() const {
  return fAspectRatioLocked ? PreferredShapeAspectRatio(fBorderShape) : 0;
}

// Yields 0 for a layer without height, the plain width to height ratio when unlocked or unrotated,
// and that same ratio as the fallback when UnturnedAspectRatio gives no positive result.
double TIETextLayer::ComputeOriginalAspectRatio() const {
  const double w = Width(), h = Height();
  if (h <= 0) return 0;
  const double a = Rotate();
  if (!fAspectRatioLocked || a == 0) return w / h;
  // The unrotated box whose turned bounding box is w x h.
  const double r = UnturnedAspectRatio(w, h, a);
  return r > 0 ? r : w / h;
}

// Returns the wrap width, 0 meaning no limit. The room from the layer's left edge to the right
// side of the view is capped by the absolute value of fMaxWidth. With 400 pixels of room, 250
// gives 250; -250 on a layer 300 wide gives 300, because a negative setting never goes below the
// current width. An fMaxWidth of 0 always gives the current width, and -1 switches the limit off.
int32_t TIETextLayer::MaxTextWidth() const {
  if (fMaxWidth == -1 || !fWordWrap || !fOwner) return 0;
  const auto* stack = dynamic_cast<const TIELayerStack*>(fOwner);
  const int32_t clientW = stack ? stack->ClientWidth() : kDefaultClientWidth;
  const int64_t docX = Trunc(fOwner->OwnerXScr2Bmp(clientW - IERound(fHorzMargin) - kViewRightRoom));
  int64_t c = docX - PosX();
  // Widened to 64 bits before taking the absolute value, since negating INT32_MIN would overflow
  // in 32 bits.
  const int64_t m = std::llabs(static_cast<int64_t>(fMaxWidth));
  if (m > 0 && m < c) c = m;
  if (m == 0 || (fMaxWidth < 0 && c < Width())) return Width();
  // A layer close to or beyond the right side of the view leaves little or negative room; the
  // lower bound keeps the wrap width at 20 or more.
  return static_cast<int32_t>(std::clamp<int64_t>(c, kMinAutoWidth, INT32_MAX));
}

std::string TIETextLayer::RulerLabelText() const {
  struct TUnit {
    double PerInch;
    const char* Suffix;
  };
  // Measured at the 96 dpi of a document without a resolution of its own.
  static constexpr TUnit kUnits[] = {
      {96, "px"},  {1, "in"},       {2.54, "cm"},       {25.4, "mm"},        {72, "pt"},
      {6, "pc"},   {1.0 / 12, "ft"}, {1.0 / 36, "yd"},  {0.0254, "m"},       {0.0000254, "km"},
      {1.0 / 63360, "mi"}};
  // fRulerUnits is used as an index, so the order of kUnits must follow its values; one outside
  // the table falls back to pixels.
  const TUnit& u = kUnits[fRulerUnits < std::size(kUnits) ? fRulerUnits : 0];
  // Units per pixel: for inches 1 / 96, so a layer of 240 x 96 reads "2.5 x 1 in".
  const double f = u.PerInch / 96.0;
  return FormatMeasure(Width() * f) + " x " + FormatMeasure(Height() * f) + " " + u.Suffix;
}

// ---------------------------------------------------------------- drawing

void TIETextLayer::RenderContent(std::unique_ptr<TIEBitmap>& Dest, int32_t W, int32_t H,
                                 bool FastOutput, bool EnableAlpha, bool UseDisplayAR,
                                 uint8_t Mode) {
  // A size below 1 stands for the layer's own.
  if (W < 1) W = Width();
  if (H < 1) H = Height();
  const bool sizing = Mode == kDrawModeSize;
  const bool drawing = Mode == kDrawModeView || Mode == kDrawModeCopy;
  // When sizing may only lengthen the layer, wrapping at the current width keeps the lines where
  // they are and lets only the height follow the text.
  const int32_t wrapLimit = (sizing && fSizingLengthenOnly && fWordWrap) ? Width() : MaxTextWidth();
  double sx = static_cast<double>(W) / Width(), sy = static_cast<double>(H) / Height();
  // Where the box goes in the picture (at the layer's proportions when asked).
  const TRect target = UseDisplayAR ? CenteredAspectBox(TRect{0, 0, W, H}, static_cast<double>(Width()) / Height())
                           : TRect{0, 0, W, H};
  const double tx = static_cast<double>(target.Width()) / Width(), ty = static_cast<double>(target.Height()) / Height();
  // A zoomed drawing lays the text out at the layer's own size and scales the
  // whole drawing: rounding a zoomed font height to whole pixels would change
  // where lines break, and the box would no longer hold the text it was
  // measured for. Locked font or border sizes do not scale with the drawing.
  const bool scaleDrawing = drawing && (tx != 1 || ty != 1) && tx > 0 && ty > 0 && std::fabs(tx / ty - 1) < 0.05 &&
                            !(fScaleLocking & (ieslFont | ieslBorder)) && Width() > 0 && Height() > 0;

  std::unique_ptr<TIECanvas> canvas;
  // Sizing and calculating leave canvas null and Dest untouched, which DrawTextBox accepts in
  // those modes.
  if (drawing) {
    if (!AllocateDrawingContent(Dest, W, H, EnableAlpha)) return;
    canvas = std::make_unique<TIECanvas>(*Dest);
  }

  if (scaleDrawing) {
    // Pixel L of the unzoomed drawing covers (L .. L + 1) * scale. One scale
    // for both axes: the text's metrics change under an uneven one.
    const double s = std::min(tx, ty);
    // The half-pixel shifts map pixel edges onto pixel edges, as coordinates here name pixel
    // centres. With a scale of 2 and Left at 0, x = 0 lands on 0.5, the middle of pixels 0 and 1
    // which it has to cover.
    canvas->Translate(target.Left - 0.5, target.Top - 0.5);
    canvas->Scale(s, s);
    canvas->Translate(0.5, 0.5);
    // The canvas transform now does the zooming, so the box and the scales return to the layer's
    // own size; keeping sx and sy would scale font and border twice.
    W = Width();
    H = Height();
    sx = sy = 1;
  }
  TIETextBoxParams p;
  p.Box = scaleDrawing ? TRect{0, 0, W, H} : target;
  // Left at 0 the frame stretches freely. A locked layer uses its remembered ratio, or the one
  // preferred by its shape when none is remembered.
  if (fAspectRatioLocked && fRulerMode == iermNone)
    p.AspectRatio = fOriginalAspectRatio != 0 ? fOriginalAspectRatio : PreferredShapeAspectRatio(fBorderShape);
  p.XScale = sx;
  p.YScale = sy;
  p.Text = fRulerMode == iermLabel ? RulerLabelText() : fText;
  p.Font = *fFont;
  p.ScaleFont = (fScaleLocking & ieslFont) == 0;
  p.Alignment = fAlignment;
  p.Layout = fLayout;
  p.TextAngle = IERound(Rotate());
  p.Overflow = fTextOverflow;
  p.WordWrap = fWordWrap;
  p.BorderColor = fBorderColor;
  p.BorderWidth = fBorderWidth;
  p.BorderOpacity = fFillOpacity;
  p.ScaleBorder = (fScaleLocking & ieslBorder) == 0;
  p.FillColor = fFillColor;
  p.FillColor2 = fFillColor2;
  p.FillGradient = fFillGradient;
  p.FillOpacity = fFillOpacity;
  p.HorzMargin = fHorzMargin;
  p.VertMargin = fVertMargin;
  p.TextOffsetX = fTextOffsetX;
  p.TextOffsetY = fTextOffsetY;
  p.AutoSize = fAutoSize;
  // Fast output lowers text quality only when the pack-wide effects say so.
  const bool fast = FastOutput && (IEGlobalSettings().LayerFastDrawingEffects & ieleNoTextSmoothing);
  p.AntiAlias = fAntiAlias && !fast;
  p.TextStyling = &fTextStyling;
  p.Shape = fBorderShape;
  p.ShapeAngle = IERound(fBorderRotate);
  p.Mode = Mode;
  p.WrapLimit = wrapLimit;

  const TIETextBoxResult r = DrawTextBox(canvas.get(), p, *fCachedShapePoints, *fDrawnPoints);

  // The position and font height are kept only from a pass at the layer's own size. scaleDrawing
  // is tested separately because that branch has set sx and sy to 1 although the output is zoomed.
  if (!sizing && sx == 1 && sy == 1 && !scaleDrawing) {
    fTextDrawPos = TPoint{r.TextPos.Left, r.TextPos.Top};
    fTextDrawFontH = r.FontHeight;
  }
  if (sizing) {
    // The height recorded for the previous size no longer applies, so it is cleared until the next
    // unzoomed pass.
    fTextDrawFontH = 0;
    // For a layer 120 wide whose text needs 90, enlarge-only keeps 120 while a normal fit gives
    // 90; a need of 4 is raised to kMinFitSize, 10.
    if (fSizingEnlargeOnly) {
      SetWidthD(std::max(r.NeededSize.X, Width()));
      SetHeightD(std::max(r.NeededSize.Y, Height()));
    } else {
      SetWidthD(std::max(r.NeededSize.X, kMinFitSize));
      SetHeightD(std::max(r.NeededSize.Y, kMinFitSize));
    }
  }
  // The order matters: the canvas writes its alpha back when destroyed, so the channel can be
  // removed only afterwards.
  if (drawing) {
    canvas.reset();  // writes the drawing (and its alpha) back
    if (!EnableAlpha) Dest->RemoveAlphaChannel();
  }
}

// The two options travel to RenderContent through member flags, which must be cleared on every way
// out, exceptions included, or they would also govern the next sizing. Passing the layer's own
// size keeps both scales at 1, so the result is in layer pixels.
void TIETextLayer::SizeToText(bool EnlargeOnly, bool LengthenOnly) {
  fSizingEnlargeOnly = EnlargeOnly;
  fSizingLengthenOnly = LengthenOnly;
  std::unique_ptr<TIEBitmap> none;
  try {
    RenderContent(none, std::max(1, Width()), std::max(1, Height()), true, false, false,
                  kDrawModeSize);
  } catch (...) {
    fSizingEnlargeOnly = fSizingLengthenOnly = false;
    throw;
  }
  fSizingEnlargeOnly = fSizingLengthenOnly = false;
}

void TIETextLayer::CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight,
                                bool EnableAlpha, bool UseDisplayAR) {
  // A copy at the layer's own size would overwrite the recorded text position, so it is put back
  // after rendering.
  const TPoint savedPos = fTextDrawPos;
  // Read before Assign replaces the content of Dest together with its format. An empty destination
  // counts as 24-bit and needs no conversion afterwards.
  const TIEPixelFormat keepFormat = Dest.IsEmpty() ? ie24RGB : Dest.PixelFormat();
  const int32_t w = CreateWidth < 1 ? Width() : CreateWidth;
  const int32_t h = CreateHeight < 1 ? Height() : CreateHeight;
  std::unique_ptr<TIEBitmap> tmp;
  RenderContent(tmp, w, h, false, EnableAlpha, UseDisplayAR, kDrawModeCopy);
  fTextDrawPos = savedPos;
  Dest.Assign(*tmp);
  if (keepFormat != ie24RGB && keepFormat != ieNull) Dest.SetPixelFormat(keepFormat);
}

// ---------------------------------------------------------------- files

void TIETextLayer::LoadTextFromFile(const std::string& Filename) {
  const std::string ext = LowerExtension(Filename);
  const bool word = ext == ".doc" || ext == ".docx";
  const bool rtf = ext == ".rtf";
  std::string bytes;
  const bool read = ReadFileCapped(Filename, kMaxTextFileSize, bytes);
  if (word || rtf) {
    // Rich text is kept as written; a binary document (NUL bytes) cannot be.
    if (!read || bytes.find('\0') != std::string::npos)
      throw EIEException((word ? kCannotLoadWord : kCannotLoadText) + Filename);
    const std::string rich = ToValidUtf8(bytes);
    SetEnableFormatting(true);
    SetRichText(rich);
    return;
  }
  if (!read) throw EIEException(kCannotLoadText + Filename);
  const std::string text = PlainTextFromBytes(bytes);
  // A plain file with nothing left after conversion, such as one holding only a line break, counts
  // as a failed load and does not clear the text.
  if (text.empty()) throw EIEException(kCannotLoadText + Filename);
  SetText(text);
}

}  // namespace zz
