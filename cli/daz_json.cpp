/*
 * Turns layered documents into JSON text and saves the thumbnail stored in a DAZ file as a
 * picture. DAZDocumentJson reads the header, rewinds, loads the layers from the same stream and
 * hands both to a TJsonWriter. Each layer goes through LayerObject, which writes the common fields
 * and then those of its kind; enumerations come out by name from tables indexed by value. The
 * writer keeps the nesting and comma state, so Begin and End calls must pair up and a value in an
 * object needs its Key right before it. DAZInfo and Thumbnail turn the exceptions of the reading
 * step into a message and an exit code, while DAZDocumentJson passes them to its caller.
 */
#include "cli/daz_json.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <iterator>
#include <memory>

#include "cli/commands.h"
#include "daz/container.h"
#include "daz/stream.h"
#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "imageio/file_types.h"
#include "imageio/io.h"
#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_catalogue.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"

namespace zz::cli {

// ---------------------------------------------------------------- writer

std::string JsonQuote(const std::string& Utf8) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char16_t c : Utf8ToUtf16(Utf8)) {
    switch (c) {
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      case u'\b': out += "\\b"; break;
      case u'\f': out += "\\f"; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'\t': out += "\\t"; break;
      default:
        // DEL and everything above it is escaped along with the control characters, so the result
        // is pure ASCII and does not depend on the encoding of the console or file.
        if (c >= 0x20 && c < 0x7F) {
          out.push_back(static_cast<char>(c));
        } else {
          out += "\\u";
          // Four hex digits, highest first: U+00E9 gives 0, 0, e, 9.
          for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
        }
    }
  }
  out.push_back('"');
  return out;
}

// The depth is the number of open containers, two spaces for each. The End methods pop their entry
// before calling this, which lines the closing bracket up with the line that opened the container.
void TJsonWriter::NewLine() {
  fOut.push_back('\n');
  fOut.append(2 * fFirst.size(), ' ');
}

// Puts the comma, line break and indent due before an item. fFirst has one entry per open
// container, true until its first item is written. A value that follows a key gets none of this,
// because Key has already done it for the pair; the flag is cleared here so that the next item is
// separated again.
void TJsonWriter::BeforeValue() {
  if (fAfterKey) {
    fAfterKey = false;
    return;
  }
  if (fFirst.empty()) return;  // the top-level value
  if (!fFirst.back()) fOut.push_back(',');
  fFirst.back() = false;
  NewLine();
}

void TJsonWriter::Key(const std::string& Name) {
  BeforeValue();
  fOut += JsonQuote(Name);
  fOut += ": ";
  // Set only after the BeforeValue call above, which would otherwise consume the flag and leave
  // the value to be separated from its own key.
  fAfterKey = true;
}

void TJsonWriter::BeginObject() {
  BeforeValue();
  fOut.push_back('{');
  // Pushed after BeforeValue, since the brace itself is an item of the enclosing container and
  // must use that container's comma state and indent.
  fFirst.push_back(true);
}

// Needs a matching BeginObject, as back() on an empty vector is undefined. The entry still being
// true means that nothing was written inside, and the object closes on the same line as {}.
void TJsonWriter::EndObject() {
  const bool empty = fFirst.back();
  fFirst.pop_back();
  if (!empty) NewLine();
  fOut.push_back('}');
  // No container is open any more, so the document is complete and gets its final line break.
  if (fFirst.empty()) fOut.push_back('\n');
}

void TJsonWriter::BeginArray() {
  BeforeValue();
  fOut.push_back('[');
  fFirst.push_back(true);
}

// Follows EndObject in its handling of the stack, so an empty array prints as [], but adds no line
// break at the outermost level.
void TJsonWriter::EndArray() {
  const bool empty = fFirst.back();
  fFirst.pop_back();
  if (!empty) NewLine();
  fOut.push_back(']');
}

void TJsonWriter::String(const std::string& Utf8) {
  BeforeValue();
  fOut += JsonQuote(Utf8);
}

void TJsonWriter::Int(int64_t v) {
  BeforeValue();
  fOut += std::to_string(v);
}

void TJsonWriter::Double(double v) {
  BeforeValue();
  // JSON has no notation for infinities or NaN; null keeps the key present and the text parsable.
  if (!std::isfinite(v)) {
    fOut += "null";
    return;
  }
  char buf[32];
  // Gives the shortest digits that read back as the same double, with a point as separator in any
  // locale: 0.1 stays 0.1. The longest such text has 24 characters, so the buffer suffices. No NUL
  // is written, hence the append up to r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  fOut.append(buf, r.ptr);
}

void TJsonWriter::Bool(bool v) {
  BeforeValue();
  fOut += v ? "true" : "false";
}

void TJsonWriter::Null() {
  BeforeValue();
  fOut += "null";
}

// ---------------------------------------------------------------- enumerator names

namespace {

// N is deduced from the table, so the bound follows its size by itself. An empty result means that
// no enumerator has the value, so no table may contain an empty name.
template <size_t N>
std::string Pick(const char* const (&names)[N], int v) {
  return v >= 0 && static_cast<size_t>(v) < N ? names[v] : "";
}

// In this and the following tables the position is the enumerator's value, so
// RenderOperationName(4) gives ielMul. A name put in at the wrong place shifts all those after it.
constexpr const char* kKinds[] = {"ielkImage", "ielkShape", "ielkLine", "ielkPolyline", "ielkText", "ielkAngle"};
constexpr const char* kOperations[] = {
    "ielNormal", "ielAdd", "ielSub", "ielDiv", "ielMul", "ielOR", "ielAND", "ielXOR", "ielMAX", "ielMIN",
    "ielAverage", "ielHue", "ielSaturation", "ielColor", "ielLuminosity", "ielScreen", "ielNegation",
    "ielExclusion", "ielOverlay", "ielLighten", "ielDarken", "ielColorDodge", "ielColorBurn",
    "ielSoftLight", "ielHardLight", "ielReflect", "ielGlow", "ielFreeze", "ielHeat", "ielStamp",
    "ielInterpolation", "ielDifference", "ielPhoenix", "ielLinearDodge", "ielLinearBurn",
    "ielLinearLight", "ielVividLight", "ielPinLight", "ielHardMix", "ielSubtractive", "ielDivide",
    "ielGrainExtract", "ielGrainMerge", "ielSoftLightSvg", "ielLighterColor"};
constexpr const char* kGradients[] = {
    "gpgNone", "gpgHorizontal", "gpgVertical", "gpgHorzCenter", "gpgVertCenter", "gpgDiagonal",
    "gpgDiagonal2", "gpgDiagCenter", "gpgDiagCenter2", "gpgLeft", "gpgRight", "gpgTop", "gpgBottom",
    "gpgTopLeft", "gpgTopRight", "gpgBottomLeft", "gpgBottomRight"};
// fdNone comes last with value 2; a stored 0 is a horizontal flip and not the absence of one.
constexpr const char* kFlips[] = {"fdHorizontal", "fdVertical", "fdNone"};
constexpr const char* kRulerModes[] = {"iermNone", "iermHintOnly", "iermLabel"};
constexpr const char* kUnits[] = {"ieuPixels", "ieuInches", "ieuCentimeters", "ieuMillimeters",
                                  "ieuPoints", "ieuPicas", "ieuFeet", "ieuYards", "ieuMeters",
                                  "ieuKilometers", "ieuMiles"};
constexpr const char* kLineJoins[] = {"ieljMiter", "ieljBevel", "ieljRound", "ieljMiterClipped"};
constexpr const char* kResampleFilters[] = {
    "rfNone", "rfTriangle", "rfHermite", "rfBell", "rfBSpline", "rfLanczos3", "rfMitchell",
    "rfNearest", "rfLinear", "rfFastLinear", "rfBilinear", "rfBicubic", "rfProjectBW", "rfProjectWB",
    "rfWICNearestNeighbor", "rfWICLinear", "rfWICCubic", "rfWICFant", "rfWICCubicHQ"};
constexpr const char* kMagnifyStyles[] = {"iemRectangle", "iemEllipse"};
constexpr const char* kMagnifySources[] = {"iemBackgroundLayer", "iemCanvas"};
constexpr const char* kPixelFormats[] = {"ieNull", "ie1g", "ie8p", "ie8g", "ie16g", "ie24RGB",
                                         "ie32f", "ieCMYK", "ie48RGB", "ieCIELab", "ie32RGB"};
constexpr const char* kShapes[] = {
    "iesEllipse", "iesHalfEllipse", "iesQuarterEllipse", "iesEllipseSegment", "iesRectangle",
    "iesRoundRect", "iesTriangle", "iesCorner", "iesDiamond", "iesPentagon", "iesHexagon",
    "iesHeptagon", "iesOctagon", "iesCustomShape", "iesStar5", "iesStar6", "iesCustomStar",
    "iesArrowLeft", "iesArrowRight", "iesArrowUp", "iesArrowDown", "iesArrowLeftRight",
    "iesArrowUpDown", "iesArrowNW", "iesArrowNE", "iesArrowSW", "iesArrowSE", "iesFatArrowLeft",
    "iesFatArrowRight", "iesFatArrowUp", "iesFatArrowDown", "iesShootingArrowNW",
    "iesShootingArrowNE", "iesShootingArrowSW", "iesShootingArrowSE", "iesLightningLeft",
    "iesLightningRight", "iesExplosion", "iesCustomExplosion", "iesCross", "iesHeart",
    "iesDoubleHeart", "iesCloud", "iesMoon", "iesSpeechBubbleLeftInShort",
    "iesSpeechBubbleLeftOutShort", "iesSpeechBubbleRightInShort", "iesSpeechBubbleRightOutShort",
    "iesSpeechBubbleLeftInLong", "iesSpeechBubbleLeftOutLong", "iesSpeechBubbleRightInLong",
    "iesSpeechBubbleRightOutLong", "iesThoughtBubbleLeft", "iesThoughtBubbleRight", "iesShield",
    "iesBadge", "iesNamePlate", "iesFrame", "iesNarrowFrame", "iesFatFrame", "iesCircularFrame",
    "iesPinLeft", "iesPinRight", "iesMarker", "iesRainDrop", "iesBanner", "iesFemale", "iesMale",
    "iesMusic", "iesPower", "iesSmile", "iesRainbow", "iesCandy", "iesSun", "iesBrooch", "iesCog",
    "iesCog2", "iesCustomCog", "iesAsterisk", "iesCustomAsterisk", "iesClover", "iesFlower",
    "iesFlower2", "iesCustomFlower", "iesRadiance", "iesCustomRadiance", "iesCustomRadiance2",
    "iesSplat", "iesCrown", "iesEnvelope", "iesHandPointLeft", "iesHandPointRight", "iesTagLeft",
    "iesTagRight", "iesTagUp", "iesTagDown", "iesTag2Left", "iesTag2Right", "iesTag2Up",
    "iesTag2Down", "iesChevronLeft", "iesChevronRight", "iesChevronUp", "iesChevronDown",
    "iesSimpleArrowLeft", "iesSimpleArrowRight", "iesSimpleArrowUp", "iesSimpleArrowDown",
    "iesSimpleArrowNW", "iesSimpleArrowNE", "iesSimpleArrowSW", "iesSimpleArrowSE", "iesFlag",
    "iesDinosaur", "iesPineTree", "iesPalmTree", "iesBalloon", "iesGladiator", "iesLink",
    "iesEarth", "iesMagnifyingGlass", "iesZoomIn", "iesZoomOut", "iesPan",
};
constexpr const char* kPenStyles[] = {"iegpSolid", "iegpDash", "iegpDot", "iegpDashDot",
                                      "iegpDashDotDot", "iegpNarrowDash", "iegpWideDash"};
constexpr const char* kAlignments[] = {"iejLeft", "iejRight", "iejCenter", "iejJustify"};
constexpr const char* kLabelPositions[] = {"ielpHide", "ielpAtStart", "ielpAtEnd", "ielpAbove",
                                           "ielpBelow", "ielpAutoAbove", "ielpAutoBelow"};
constexpr const char* kEndShapes[] = {"ieesNone", "ieesArrow", "ieesCircle", "ieesDiamond",
                                      "ieesArrow2", "ieesReverseArrow", "ieesBar", "ieesDot",
                                      "ieesArrowBar", "ieesDecorative"};
constexpr const char* kOverflows[] = {"ieoTruncate", "ieoShrink", "ieoHide"};
constexpr const char* kLayouts[] = {"ielTop", "ielBottom", "ielCenter"};
constexpr const char* kPathActions[] = {"iepaMoveTo", "iepaLineTo", "iepaBezierCurveTo",
                                        "iepaQuadraticCurveTo", "iepaArcTo"};

// The tables follow the enumerations: a new enumerator must get its name.
static_assert(std::size(kKinds) == kLayerKindCount);
// Only the counts are compared. Two names in swapped places still compile, so the order has to be
// checked against the enumeration by hand.
static_assert(std::size(kOperations) == kRenderOperationCount);
static_assert(std::size(kGradients) == kGradientCount);
// Where the last enumerator plus one serves as the count, the line has to name the new last
// enumerator when the enumeration grows at its end.
static_assert(std::size(kFlips) == fdNone + 1);
static_assert(std::size(kRulerModes) == iermLabel + 1);
static_assert(std::size(kUnits) == ieuMiles + 1);
static_assert(std::size(kLineJoins) == ieljMiterClipped + 1);
static_assert(std::size(kResampleFilters) == rfWICCubicHQ + 1);
static_assert(std::size(kMagnifyStyles) == iemEllipse + 1);
static_assert(std::size(kMagnifySources) == iemCanvas + 1);
static_assert(std::size(kPixelFormats) == kPixelFormatCount);
static_assert(std::size(kShapes) == kShapeCount);
static_assert(std::size(kPenStyles) == iegpWideDash + 1);
static_assert(std::size(kAlignments) == iejJustify + 1);
static_assert(std::size(kLabelPositions) == ielpAutoBelow + 1);
static_assert(std::size(kEndShapes) == ieesDecorative + 1);
static_assert(std::size(kOverflows) == ieoHide + 1);
static_assert(std::size(kLayouts) == ielCenter + 1);
static_assert(std::size(kPathActions) == iepaArcTo + 1);

}  // namespace

// Each of these binds one table to the plain signature string(int), which is what Enum takes as a
// function pointer. They return an empty string for a value outside their table, and the caller
// chooses the fallback.
std::string LayerKindName(int v) { return Pick(kKinds, v); }
std::string RenderOperationName(int v) { return Pick(kOperations, v); }
std::string GradientName(int v) { return Pick(kGradients, v); }
std::string FlipName(int v) { return Pick(kFlips, v); }
std::string RulerModeName(int v) { return Pick(kRulerModes, v); }
std::string UnitsName(int v) { return Pick(kUnits, v); }
std::string LineJoinName(int v) { return Pick(kLineJoins, v); }
std::string ResampleFilterName(int v) { return Pick(kResampleFilters, v); }
std::string MagnifyStyleName(int v) { return Pick(kMagnifyStyles, v); }
std::string MagnifySourceName(int v) { return Pick(kMagnifySources, v); }
std::string PixelFormatEnumName(int v) { return Pick(kPixelFormats, v); }
std::string ShapeName(int v) { return Pick(kShapes, v); }
std::string PenStyleName(int v) { return Pick(kPenStyles, v); }
std::string AlignmentName(int v) { return Pick(kAlignments, v); }
std::string LineLabelPosName(int v) { return Pick(kLabelPositions, v); }
std::string LineEndShapeName(int v) { return Pick(kEndShapes, v); }
std::string TextOverflowName(int v) { return Pick(kOverflows, v); }
std::string LayoutName(int v) { return Pick(kLayouts, v); }
std::string PathActionName(int v) { return Pick(kPathActions, v); }

// ---------------------------------------------------------------- the document

namespace {

// An enumeration by name; a stored value no enumerator has stays a number.
void Enum(TJsonWriter& j, const char* key, int v, std::string (*name)(int)) {
  j.Key(key);
  // The type of the JSON value thus varies: a string for a known value, a number for others. A
  // consumer has to accept both under the same key.
  const std::string n = name(v);
  if (n.empty()) j.Int(v);
  else j.String(n);
}

// These helpers write key and value in one step, which keeps the order the writer relies on. They
// are for object members; array items call the writer directly.
void Int(TJsonWriter& j, const char* key, int64_t v) { j.Key(key); j.Int(v); }
void Dbl(TJsonWriter& j, const char* key, double v) { j.Key(key); j.Double(v); }
void Bool(TJsonWriter& j, const char* key, bool v) { j.Key(key); j.Bool(v); }
void Str(TJsonWriter& j, const char* key, const std::string& v) { j.Key(key); j.String(v); }

// Yields the braced registry form in capitals, 38 characters. The bytes 00 01 02 to 0F come out as
// {03020100-0504-0706-0809-0A0B0C0D0E0F}. In kOrder a negative entry stands for a dash.
std::string GuidText(const TGuid& g) {
  // 32-bit, 16-bit and 16-bit parts little-endian, then 8 bytes as stored.
  static const int kOrder[16] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11};
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "{";
  for (int i : kOrder) {
    if (i < 0) {
      out.push_back('-');
      continue;
    }
    out.push_back(kHex[g[size_t(i)] >> 4]);
    out.push_back(kHex[g[size_t(i)] & 15]);
  }
  // The last four bytes follow in stored order without a dash; together with bytes 10 and 11 they
  // form the final group of twelve digits.
  for (int i = 12; i < 16; ++i) {
    out.push_back(kHex[g[size_t(i)] >> 4]);
    out.push_back(kHex[g[size_t(i)] & 15]);
  }
  return out + "}";
}

// Writes the four edges as they are held; width and height are left for the reader to work out.
void Rect(TJsonWriter& j, const char* key, const TRect& r) {
  j.Key(key);
  j.BeginObject();
  Int(j, "Left", r.Left);
  Int(j, "Top", r.Top);
  Int(j, "Right", r.Right);
  Int(j, "Bottom", r.Bottom);
  j.EndObject();
}

// Takes no key because points are written as array items. The caller must have opened an array, or
// written a key, beforehand.
void Point(TJsonWriter& j, const TDPoint& p) {
  j.BeginObject();
  Dbl(j, "X", p.X);
  Dbl(j, "Y", p.Y);
  j.EndObject();
}

// Size is the stored member and Height comes from a method; both are written.
void Font(TJsonWriter& j, const char* key, const TIEFont& f) {
  j.Key(key);
  j.BeginObject();
  Str(j, "Name", f.Name);
  Int(j, "Charset", f.Charset);
  Int(j, "Color", f.Color);
  Int(j, "Height", f.Height());
  Int(j, "Size", f.Size);
  j.Key("Style");
  j.BeginArray();
  const std::pair<int, const char*> styles[] = {{fsBold, "fsBold"}, {fsItalic, "fsItalic"},
                                                {fsUnderline, "fsUnderline"}, {fsStrikeOut, "fsStrikeOut"}};
  // Style is a bit set, so a bold italic font lists two names, in the order of the table, and a
  // plain one gives an empty array. Bits without an entry here are not shown.
  for (const auto& [bit, name] : styles)
    if (f.Style & bit) j.String(name);
  j.EndArray();
  j.EndObject();
}

// Serves the soft shadow and the inner glow alike, so the colour of a glow also appears under
// ShadowColor.
void Shadow(TJsonWriter& j, const char* key, const TIEVSoftShadow& s) {
  j.Key(key);
  j.BeginObject();
  Bool(j, "Enabled", s.Enabled);
  Dbl(j, "Radius", s.Radius);
  Dbl(j, "OffsetX", s.OffsetX);
  Dbl(j, "OffsetY", s.OffsetY);
  Int(j, "Intensity", s.Intensity);
  // Packs the channels with red in the lowest byte: r 255, g 128, b 0 gives 255 + 128 * 256 =
  // 33023. Widening each channel first keeps the shifts clear of the sign bit of a smaller type.
  Int(j, "ShadowColor", int64_t(s.ShadowColor.r) | int64_t(s.ShadowColor.g) << 8 | int64_t(s.ShadowColor.b) << 16);
  j.EndObject();
}

// Writes the members every kind of layer has, into an object the caller has opened. The functions
// for the single kinds add to that same object afterwards, so their keys must differ from the ones
// used here.
void Common(TJsonWriter& j, const TIELayer& l) {
  Enum(j, "Kind", l.Kind(), LayerKindName);
  Str(j, "Name", l.Name());
  Str(j, "Guid", GuidText(l.Guid()));
  Str(j, "Hint", l.Hint());
  Str(j, "URL", l.URL());
  Dbl(j, "PosX", l.PosXD());
  Dbl(j, "PosY", l.PosYD());
  Dbl(j, "Width", l.WidthD());
  Dbl(j, "Height", l.HeightD());
  Bool(j, "Visible", l.Visible());
  Bool(j, "VisibleBox", l.VisibleBox());
  Bool(j, "Selectable", l.Selectable());
  Int(j, "Transparency", l.Transparency());
  Dbl(j, "Opacity", l.Opacity());
  Dbl(j, "FillOpacity", l.FillOpacity());
  Rect(j, "ClientAreaBox", l.ClientAreaBox());
  Bool(j, "Cropped", l.Cropped());
  Bool(j, "Locked", l.Locked());
  Enum(j, "Operation", l.Operation(), RenderOperationName);
  // Only the length is reported; the user data itself does not appear in the JSON.
  Int(j, "UserDataLen", l.UserDataLen());
  Bool(j, "IsMask", l.IsMask());
  Bool(j, "MaskInverted", l.MaskInverted());
  Bool(j, "DrawOuter", l.DrawOuter());
  Dbl(j, "Rotate", l.Rotate());
  Dbl(j, "RotateCenterX", l.RotateCenterX());
  Dbl(j, "RotateCenterY", l.RotateCenterY());
  Enum(j, "Flip", l.Flip(), FlipName);
  Int(j, "AlphaEdgeFeathering", l.AlphaEdgeFeathering());
  Bool(j, "Selected", l.OwnSelectedFlag());
  Int(j, "GroupIndex", l.GroupIndex());
  Bool(j, "AspectRatioLocked", l.AspectRatioLocked());
  Bool(j, "AntiAlias", l.AntiAlias());
  Dbl(j, "OriginalAspectRatio", l.OriginalAspectRatio());
  Int(j, "Tag", l.Tag());
  Int(j, "BorderColor", l.BorderColor());
  Int(j, "BorderWidth", l.BorderWidth());
  Int(j, "FillColor", l.FillColor());
  Int(j, "FillColor2", l.FillColor2());
  Enum(j, "FillGradient", l.FillGradient(), GradientName);
  Shadow(j, "SoftShadow", l.SoftShadow());
  Shadow(j, "InnerGlow", l.InnerGlow());
  // Nested in an object of its own because BorderWidth, BorderColor, FillColor2 and FillGradient
  // are already used for the layer itself.
  const TIECanvasTextStyling& ts = l.TextStyling();
  j.Key("TextStyling");
  j.BeginObject();
  Int(j, "BorderWidth", ts.BorderWidth());
  Int(j, "BorderColor", ts.BorderColor);
  Enum(j, "BorderLineJoin", ts.BorderLineJoin, LineJoinName);
  Int(j, "FillTransparency1", ts.FillTransparency1);
  Int(j, "FillTransparency2", ts.FillTransparency2);
  Int(j, "FillColor2", ts.FillColor2);
  Enum(j, "FillGradient", ts.FillGradient, GradientName);
  j.EndObject();
  Enum(j, "RulerMode", l.RulerMode(), RulerModeName);
  Enum(j, "RulerUnits", l.RulerUnits(), UnitsName);
  j.Key("ScaleLocking");
  j.BeginArray();
  // Another bit set shown as a list of names; with no lock set the array is empty.
  const std::pair<int, const char*> locks[] = {{ieslBorder, "ieslBorder"}, {ieslFont, "ieslFont"}, {ieslSize, "ieslSize"}};
  for (const auto& [bit, name] : locks)
    if (l.ScaleLocking() & bit) j.String(name);
  j.EndArray();
  // Written as the plain number the layer returns, not converted to a calendar date.
  Dbl(j, "ModifiedDate", l.ModifiedDate());
}

// Describes the picture by size and format; the pixels are not part of the JSON.
void ImageFields(TJsonWriter& j, const TIEImageLayer& l) {
  j.Key("Magnify");
  j.BeginObject();
  Bool(j, "Enabled", l.Magnify.Enabled);
  Dbl(j, "Rate", l.Magnify.Rate);
  Enum(j, "Style", l.Magnify.Style, MagnifyStyleName);
  Enum(j, "Source", l.Magnify.Source, MagnifySourceName);
  j.EndObject();
  Enum(j, "ResampleFilter", l.ResampleFilter(), ResampleFilterName);
  Bool(j, "UseResampleFilter", l.UseResampleFilter());
  const TIEBitmap& p = l.Picture();
  j.Key("Picture");
  j.BeginObject();
  // An empty bitmap reports 0 by 0 without being asked for its size. The Picture object is written
  // even then, so its keys can be relied on.
  Int(j, "Width", p.IsEmpty() ? 0 : p.Width());
  Int(j, "Height", p.IsEmpty() ? 0 : p.Height());
  Enum(j, "PixelFormat", p.PixelFormat(), PixelFormatEnumName);
  Bool(j, "HasAlpha", p.HasAlphaChannel());
  j.EndObject();
}

void ShapeFields(TJsonWriter& j, const TIEShapeLayer& l) {
  // A shape outside the catalogue table appears as its number, through the fallback in Enum.
  Enum(j, "Shape", l.Shape(), ShapeName);
  Int(j, "ShapeModifier", l.ShapeModifier());
  Int(j, "AutoCurving", l.AutoCurving());
}

void LineFields(TJsonWriter& j, const TIELineLayer& l) {
  Int(j, "LineColor", l.LineColor());
  Int(j, "LineWidth", l.LineWidth());
  Enum(j, "LineStyle", l.LineStyle(), PenStyleName);
  // The key differs from the accessor's name and from FillColor, which Common has already written
  // for this layer.
  Int(j, "LineFillColor", l.ShapeFillColor());
  Font(j, "Font", l.LabelFont());
  Str(j, "LabelText", l.LabelText());
  Enum(j, "LabelAlignment", l.LabelAlignment(), AlignmentName);
  Enum(j, "LabelPosition", l.LabelPosition(), LineLabelPosName);
  // Label shapes come from the same catalogue as those of shape layers and so share their table.
  Enum(j, "LabelShape", l.LabelShape(), ShapeName);
  Bool(j, "ReadOnly", l.ReadOnly());
  Int(j, "ShapeSize", l.ShapeSize());
  Enum(j, "StartShape", l.StartShape(), LineEndShapeName);
  Enum(j, "EndShape", l.EndShape(), LineEndShapeName);
  Dbl(j, "Curve", l.Curve());
  Dbl(j, "LabelHorzMargin", l.LabelHorzMargin());
  Dbl(j, "LabelVertMargin", l.LabelVertMargin());
  Enum(j, "TextOverflow", l.TextOverflow(), TextOverflowName);
  j.Key("Points");
  j.BeginArray();
  // A line has two points, 0 and 1, and they are written in that order.
  Point(j, l.LinePointD(0));
  Point(j, l.LinePointD(1));
  j.EndArray();
  Rect(j, "Offset", l.Offset());
}

void PolylineFields(TJsonWriter& j, const TIEPolylineLayer& l) {
  const TIEDPointsList& pts = l.Points();
  // Both loops below use this one count: entry i of PointFormats belongs to entry i of Points.
  const int32_t n = pts.PointCount();
  j.Key("Points");
  j.BeginArray();
  for (int32_t i = 0; i < n; ++i) Point(j, pts.GetPoint(i));
  j.EndArray();
  const bool formats = pts.PointFormattingActive();
  Bool(j, "EnableComplexPath", formats);
  // The array is left out when formatting is off, so a consumer should look at EnableComplexPath
  // before expecting PointFormats.
  if (formats) {
    j.Key("PointFormats");
    j.BeginArray();
    for (int32_t i = 0; i < n; ++i) {
      const TIEPointFormat f = pts.GetFormat(i);
      j.BeginObject();
      // The curve and arc members are written for every point, whatever its action, which gives
      // all entries the same set of keys.
      Enum(j, "Action", f.Action, PathActionName);
      Bool(j, "ClosePath", f.ClosePath);
      Dbl(j, "CurveX1", f.CurveX1);
      Dbl(j, "CurveY1", f.CurveY1);
      Dbl(j, "CurveX2", f.CurveX2);
      Dbl(j, "CurveY2", f.CurveY2);
      Bool(j, "ArcLarge", f.ArcLarge);
      Bool(j, "ArcSweepCW", f.ArcSweepCW);
      j.EndObject();
    }
    j.EndArray();
  }
  Bool(j, "PolylineClosed", l.PolylineClosed());
  Bool(j, "AutoSize", l.AutoSize());
  Enum(j, "LineStyle", l.LineStyle(), PenStyleName);
  Int(j, "AutoCurving", l.AutoCurving());
}

void TextFields(TJsonWriter& j, const TIETextLayer& l) {
  // The plain and the rich text are both written, whether or not formatting is enabled.
  Str(j, "Text", l.Text());
  Str(j, "RichText", l.RichText());
  Bool(j, "EnableFormatting", l.EnableFormatting());
  Enum(j, "BorderShape", l.BorderShape(), ShapeName);
  // Font() returns a pointer that may be null; the key is then missing altogether instead of
  // holding null.
  if (l.Font()) Font(j, "Font", *l.Font());
  Bool(j, "AutoSize", l.AutoSize());
  Bool(j, "ReadOnly", l.ReadOnly());
  Enum(j, "Alignment", l.Alignment(), AlignmentName);
  Enum(j, "Layout", l.Layout(), LayoutName);
  Bool(j, "WordWrap", l.WordWrap());
  Dbl(j, "HorzMargin", l.HorzMargin());
  Dbl(j, "VertMargin", l.VertMargin());
  Enum(j, "TextOverflow", l.TextOverflow(), TextOverflowName);
  Dbl(j, "BorderRotate", l.BorderRotate());
  Dbl(j, "TextOffsetX", l.TextOffsetX());
  Dbl(j, "TextOffsetY", l.TextOffsetY());
  Int(j, "MaxWidth", l.MaxWidth());
}

void AngleFields(TJsonWriter& j, const TIEAngleLayer& l) {
  // As in text layers, no font means no Font key.
  if (l.Font()) Font(j, "Font", *l.Font());
  Str(j, "LabelText", l.LabelText());
  Int(j, "LabelDecimalPlaces", l.LabelDecimalPlaces());
  Int(j, "AngleMode", l.AngleMode());  // no enumerator names are known for it
  j.Key("Points");
  j.BeginArray();
  // An angle is given by three points, indexed 0 to 2, and the array has this length for every
  // angle layer.
  for (int i = 0; i < 3; ++i) Point(j, l.AnglePoint(i));
  j.EndArray();
  Dbl(j, "RealPosX", l.RealPosX());
  Dbl(j, "RealPosY", l.RealPosY());
  Dbl(j, "RealWidth", l.RealWidth());
  Dbl(j, "RealHeight", l.RealHeight());
  Dbl(j, "WasRotate", l.WasRotate());
  Rect(j, "Offset", l.Offset());
  Dbl(j, "SweepAngle", l.SweepAngle());
}

// Kind() alone selects the cast, and static_cast checks nothing at run time, so a layer must
// report the kind of its actual class. There is no default branch: a kind not listed yields an
// object with the common fields only. A new kind needs a case here and a name in kKinds.
void LayerObject(TJsonWriter& j, const TIELayer& l) {
  j.BeginObject();
  Common(j, l);
  switch (l.Kind()) {
    case ielkImage: ImageFields(j, static_cast<const TIEImageLayer&>(l)); break;
    case ielkShape: ShapeFields(j, static_cast<const TIEShapeLayer&>(l)); break;
    case ielkLine: LineFields(j, static_cast<const TIELineLayer&>(l)); break;
    case ielkPolyline: PolylineFields(j, static_cast<const TIEPolylineLayer&>(l)); break;
    case ielkText: TextFields(j, static_cast<const TIETextLayer&>(l)); break;
    case ielkAngle: AngleFields(j, static_cast<const TIEAngleLayer&>(l)); break;
  }
  j.EndObject();
}

}  // namespace

namespace {

// The header and thumbnail of Data; raises "damaged DAZ header: ..." when they
// do not read.
TIEStream ReadHeader(const uint8_t* Data, size_t Size, TIEDAZHeader& h, TIEBitmap& thumb) {
  // The stream is built from a copy of the bytes, so it can be returned and used without regard to
  // the lifetime of Data.
  TIEStream s(std::vector<uint8_t>(Data, Data + Size));
  try {
    // A false result is thrown inside the try block on purpose: the handler below gives it the
    // same prefix as the errors raised by the reader.
    if (!DAZReadHeader(s, h, &thumb)) throw EIEException("not a DAZ document");
  } catch (const std::exception& e) {
    throw EIEException(std::string("damaged DAZ header: ") + e.what());
  }
  // The layer loader is given the stream from its first byte, not from the end of the header.
  s.Seek(0);
  return s;
}

}  // namespace

// Throws when the header or the layers cannot be read. Both are loaded before the first key is
// written, so no partial text is ever returned.
std::string DAZDocumentJson(const uint8_t* Data, size_t Size) {
  TIEDAZHeader h;
  TIEBitmap thumb;
  TIEStream s = ReadHeader(Data, Size, h, thumb);
  TIELayerStack stack(DefaultLayerFactory());
  try {
    // Has its own handler so that the message tells a failure in the layers from one in the
    // header.
    if (!LayersLoadFromStream(stack, s, false, {})) throw EIEException("not a DAZ document");
  } catch (const std::exception& e) {
    throw EIEException(std::string("damaged DAZ document: ") + e.what());
  }

  TJsonWriter j;
  j.BeginObject();
  Int(j, "Version", h.Version);
  Int(j, "Compression", h.Compression);
  // This count is the one the header states, whereas the Layers array below has as many entries as
  // were loaded into the stack.
  Int(j, "LayerCount", h.LayerCount);
  Int(j, "Width", h.Width);
  Int(j, "Height", h.Height);
  Str(j, "Description", h.Description);
  Bool(j, "Layer0Included", h.Layer0Included);
  Bool(j, "HasThumbnail", h.HasThumbnail);
  // Measured on the decoded bitmap, unlike HasThumbnail, which repeats the header's flag; without
  // a picture both sizes are 0.
  Int(j, "ThumbnailWidth", thumb.IsEmpty() ? 0 : thumb.Width());
  Int(j, "ThumbnailHeight", thumb.IsEmpty() ? 0 : thumb.Height());
  j.Key("Layers");
  j.BeginArray();
  for (int32_t i = 0; i < stack.LayersCount(); ++i) LayerObject(j, *stack.Layers(i));
  j.EndArray();
  j.EndObject();
  return j.Text();
}

// The variant for a stack already in memory. It has no header to draw on, so Version, Compression,
// Description and the thumbnail keys are absent.
std::string StackDocumentJson(const TIELayerStack& Stack) {
  TJsonWriter j;
  j.BeginObject();
  // The size of layer 0 is given as that of the document, so the stack must hold at least one
  // layer.
  const TIELayer* bg = Stack.Layers(0);
  Int(j, "LayerCount", Stack.LayersCount());
  Int(j, "Width", bg->Width());
  Int(j, "Height", bg->Height());
  j.Key("Layers");
  j.BeginArray();
  for (int32_t i = 0; i < Stack.LayersCount(); ++i) LayerObject(j, *Stack.Layers(i));
  j.EndArray();
  j.EndObject();
  return j.Text();
}

int DAZInfo(const std::string& File, const uint8_t* Data, size_t Size, std::FILE* Out, std::FILE* Err) {
  // The text is finished before anything is printed; on failure Out receives nothing and Err the
  // reason.
  std::string json;
  try {
    json = DAZDocumentJson(Data, Size);
  } catch (const std::exception& e) {
    std::fprintf(Err, "zuziriz-cli: '%s': %s\n", File.c_str(), e.what());
    return kExitInput;
  }
  // Written by length and with no format string. The closing line break is already in the text,
  // added by the last EndObject.
  std::fwrite(json.data(), 1, json.size(), Out);
  return kExitOK;
}

// Reads the header and thumbnail but never loads the layers, so damage further on in the document
// does not prevent the export.
int Thumbnail(const std::string& Input, const std::string& Output, std::FILE* Err) {
  std::vector<uint8_t> bytes;
  if (!IEReadFileBytes(Input, bytes)) {
    std::fprintf(Err, "zuziriz-cli: cannot read '%s'\n", Input.c_str());
    return kExitInput;
  }
  const TIOFileType outType = IESaveExtToFileFormat(IEExtractExtension(Output));
  const TIEFileFormatInfo* info = IEFileFormatInfo(outType);
  // The output type is settled before any decoding. DAZ is refused although it is a known type,
  // since the result here is a flat picture. The null test on info has to come before
  // WriteFunction is looked at.
  if (outType == ioUnknown || outType == ioDAZ || !info || !info->WriteFunction) {
    std::fprintf(Err, "zuziriz-cli: cannot write pictures of the type of '%s'\n", Output.c_str());
    return kExitOutput;
  }
  TIEBitmap thumb;
  try {
    // The header is needed only to satisfy ReadHeader, which fills thumb as well; its fields are
    // not used.
    TIEDAZHeader h;
    ReadHeader(bytes.data(), bytes.size(), h, thumb);
  } catch (const std::exception& e) {
    std::fprintf(Err, "zuziriz-cli: '%s': %s\n", Input.c_str(), e.what());
    return kExitInput;
  }
  // The file was read without error but holds no thumbnail. This counts as an unusable input, not
  // as a failure to write.
  if (thumb.IsEmpty()) {
    std::fprintf(Err, "zuziriz-cli: '%s' has no thumbnail\n", Input.c_str());
    return kExitInput;
  }
  TZuzirIzIO io;
  // The bitmap is passed by address, so it has to exist as long as io uses it; being declared
  // earlier, it is destroyed later.
  io.AttachedBitmap(&thumb);
  // The type found above is passed along, so the file is written in the format that was checked.
  if (!io.SaveToFile(Output, outType)) {
    std::fprintf(Err, "zuziriz-cli: cannot write '%s'\n", Output.c_str());
    return kExitOutput;
  }
  return kExitOK;
}

}  // namespace zz::cli
