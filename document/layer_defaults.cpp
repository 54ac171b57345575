/*
 * Sets one layer property from a text assignment such as "Width=200". The text is split at its
 * first equals sign, and the lower-cased name is looked up in a table of small adapters. An
 * adapter parses the value and calls the matching layer setter, so a change made here has the same
 * side effects as one made in code. A false result means that no setter ran and the layer is as it
 * was.
 */
#include "document/layer_defaults.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <map>

namespace zz {

namespace {

// For blank input both indexes meet at the end, and substr at that position yields an empty
// string. The unsigned char casts matter because isspace is undefined for negative char values.
std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Succeeds only if the number fills the whole text, so "1.5x" fails. from_chars ignores the
// locale, so the decimal separator is always a point.
bool ParseDouble(const std::string& v, double& out) {
  const char* b = v.data();
  const char* e = b + v.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// Integers accept decimal, "$hex" and "0xhex" (colours are usually written in hex).
bool ParseInt(const std::string& v, long long& out) {
  std::string t = v;
  int base = 10;
  // "$FF" and "0xFF" both give 255. A lone "$" leaves nothing to parse and is refused below, while
  // a bare "0x" stays decimal and fails at the x.
  if (!t.empty() && t[0] == '$') { t = t.substr(1); base = 16; }
  else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) { t = t.substr(2); base = 16; }
  if (t.empty()) return false;
  auto r = std::from_chars(t.data(), t.data() + t.size(), out, base);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool ParseBool(const std::string& v, bool& out) {
  const std::string l = Lower(v);
  if (l == "true" || l == "1") { out = true; return true; }
  if (l == "false" || l == "0") { out = false; return true; }
  return false;
}

using Setter = std::function<bool(TIELayer&, const std::string&)>;

// Whole numbers only: "10.5" stops at the point and is refused, leaving the layer untouched.
Setter IntSetter(void (TIELayer::*fn)(int32_t)) {
  return [fn](TIELayer& l, const std::string& v) {
    long long n;
    if (!ParseInt(v, n)) return false;
    (l.*fn)(static_cast<int32_t>(n));
    return true;
  };
}
// Parsing into a long long lets eight-digit hex such as "$FF000000" through, which would overflow
// a signed 32-bit parse.
Setter ColorSetter(void (TIELayer::*fn)(TColor)) {
  return [fn](TIELayer& l, const std::string& v) {
    long long n;
    if (!ParseInt(v, n)) return false;
    (l.*fn)(static_cast<TColor>(n));
    return true;
  };
}
Setter DoubleSetter(void (TIELayer::*fn)(double)) {
  return [fn](TIELayer& l, const std::string& v) {
    double d;
    if (!ParseDouble(v, d)) return false;
    (l.*fn)(d);
    return true;
  };
}
Setter BoolSetter(void (TIELayer::*fn)(bool)) {
  return [fn](TIELayer& l, const std::string& v) {
    bool b;
    if (!ParseBool(v, b)) return false;
    (l.*fn)(b);
    return true;
  };
}
Setter StringSetter(void (TIELayer::*fn)(const std::string&)) {
  return [fn](TIELayer& l, const std::string& v) {
    (l.*fn)(v);
    return true;
  };
}

// Built on the first call and then shared. Keys must be lower case, since the name is lowered
// before the lookup. Virtual setters, such as the one for the border width, still dispatch to the
// layer's own override.
const std::map<std::string, Setter>& Setters() {
  static const std::map<std::string, Setter> kSetters = {
      {"posx", IntSetter(&TIELayer::SetPosX)},
      {"posy", IntSetter(&TIELayer::SetPosY)},
      {"width", IntSetter(&TIELayer::SetWidth)},
      {"height", IntSetter(&TIELayer::SetHeight)},
      {"rotate", DoubleSetter(&TIELayer::SetRotate)},
      {"bordercolor", ColorSetter(&TIELayer::SetBorderColor)},
      {"borderwidth", IntSetter(&TIELayer::SetBorderWidth)},
      {"fillcolor", ColorSetter(&TIELayer::SetFillColor)},
      {"fillcolor2", ColorSetter(&TIELayer::SetFillColor2)},
      {"fillopacity", DoubleSetter(&TIELayer::SetFillOpacity)},
      {"transparency", IntSetter(&TIELayer::SetTransparency)},
      {"opacity", DoubleSetter(&TIELayer::SetOpacity)},
      {"visible", BoolSetter(&TIELayer::SetVisible)},
      {"visiblebox", BoolSetter(&TIELayer::SetVisibleBox)},
      {"selectable", BoolSetter(&TIELayer::SetSelectable)},
      {"locked", BoolSetter(&TIELayer::SetLocked)},
      {"cropped", BoolSetter(&TIELayer::SetCropped)},
      {"antialias", BoolSetter(&TIELayer::SetAntiAlias)},
      {"aspectratiolocked", BoolSetter(&TIELayer::SetAspectRatioLocked)},
      {"name", StringSetter(&TIELayer::SetName)},
      {"hint", StringSetter(&TIELayer::SetHint)},
      {"url", StringSetter(&TIELayer::SetURL)},
      {"tag", IntSetter(&TIELayer::SetTag)},
      {"groupindex", IntSetter(&TIELayer::SetGroupIndex)},
  };
  return kSetters;
}

}  // namespace

bool ApplyLayerProperty(TIELayer& Layer, const std::string& Assignment) {
  const size_t eq = Assignment.find('=');
  if (eq == std::string::npos) return false;
  const std::string name = Lower(Trimmed(Assignment.substr(0, eq)));
  // Later equals signs stay in the value: "Hint = a=b" sets the hint to "a=b". Text values also
  // lose their outer blanks here.
  const std::string value = Trimmed(Assignment.substr(eq + 1));
  auto it = Setters().find(name);
  if (it == Setters().end()) return false;
  return it->second(Layer, value);
}

}  // namespace zz
