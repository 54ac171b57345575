/*
 * Reads a bounded subset of XML into a tree of elements by recursive descent, and escapes text for
 * writing attribute values. IEParseXml checks the size, then runs Document, which skips what may
 * precede the root, reads the root with Element and accepts nothing but the same filler after it.
 * The parse methods share one cursor, fPos, which moves only forward. When a parse step fails,
 * Fail keeps the reason and false travels up through every caller.
 */
#include "openraster/xml_reader.h"

#include <cstdint>

namespace zz {

// Linear search; the pointer refers into Attributes and is good only while that vector is
// unchanged.
const std::string* TIEXmlElement::Attribute(std::string_view AttrName) const {
  for (const auto& a : Attributes)
    if (a.first == AttrName) return &a.second;
  return nullptr;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameStart(unsigned char c) {
  // Every byte from 0x80 up passes, so multi-byte UTF-8 names are accepted without being decoded.
  // The parameter is unsigned because a signed char would be negative here and fail the test.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Expects a code point already checked by Reference. For example 0x20AC takes the three-byte
// branch: 0xE0|2, 0x80|2 and 0x80|0x2C give E2 82 AC.
void AppendUtf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(char(cp));
  } else if (cp < 0x800) {
    s.push_back(char(0xC0 | (cp >> 6)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(char(0xE0 | (cp >> 12)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(char(0xF0 | (cp >> 18)));
    s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  }
}

class TXmlParser {
 public:
  TXmlParser(std::string_view Text, const TIEXmlLimits& Limits) : fText(Text), fLimits(Limits) {}

  bool Document(TIEXmlElement& root) {
    if (fText.substr(0, 3) == "\xEF\xBB\xBF") fPos = 3;
    if (!Misc()) return false;
    if (AtEnd() || fText[fPos] != '<') return Fail("no root element");
    // The root counts as depth 1, so a MaxDepth of 64 allows 63 levels below it.
    if (!Element(root, 1)) return false;
    if (!Misc()) return false;
    if (!AtEnd()) return Fail("content after the root element");
    return true;
  }

  const std::string& Error() const { return fError; }

 private:
  bool AtEnd() const { return fPos >= fText.size(); }
  // substr shortens the piece near the end of the text, so no length check is needed, but it
  // throws if fPos is past size(); every advance must therefore stop at size() at the latest.
  bool StartsWith(std::string_view t) const { return fText.substr(fPos, t.size()) == t; }

  bool Fail(const char* why) {
    // Only the first failure is kept. The offset is the cursor's position at that moment, so for a
    // construct that SkipPast could not finish it is the end of the text.
    if (fError.empty()) fError = std::string(why) + " at byte " + std::to_string(fPos);
    return false;
  }

  void SkipSpace() {
    while (!AtEnd() && IsSpace(fText[fPos])) ++fPos;
  }

  // Skips up to and past the terminator; false when it never comes.
  bool SkipPast(std::string_view term) {
    size_t e = fText.find(term, fPos);
    if (e == std::string_view::npos) {
      fPos = fText.size();
      return false;
    }
    fPos = e + term.size();
    return true;
  }

  // Whitespace, comments and processing instructions (including the
  // declaration) outside the root element.
  bool Misc() {
    for (;;) {
      SkipSpace();
      if (StartsWith("<!--")) {
        if (!Comment()) return false;
      } else if (StartsWith("<?")) {
        if (!SkipPast("?>")) return Fail("unterminated processing instruction");
      } else if (StartsWith("<!")) {
        return Fail("document type declarations are not accepted");
      } else {
        return true;
      }
    }
  }

  bool Comment() {
    fPos += 4;
    // The first "--" has to be the start of "-->", so "<!-- a--b -->" is refused, and so is a
    // comment ending in "--->".
    size_t e = fText.find("--", fPos);
    if (e == std::string_view::npos) return Fail("unterminated comment");
    fPos = e;
    if (!StartsWith("-->")) return Fail("'--' inside a comment");
    fPos += 3;
    return true;
  }

  bool Name(std::string& out) {
    if (AtEnd() || !IsNameStart(static_cast<unsigned char>(fText[fPos]))) return Fail("name expected");
    size_t b = fPos;
    while (!AtEnd() && IsNameChar(static_cast<unsigned char>(fText[fPos]))) ++fPos;
    out.assign(fText.substr(b, fPos - b));
    return true;
  }

  // One reference after '&', appended to out.
  bool Reference(std::string& out) {
    ++fPos;
    size_t e = fText.find(';', fPos);
    // At most 10 characters may stand between '&' and ';'. The longest code point, "#x10FFFF",
    // takes 8, which leaves room for two leading zeros.
    if (e == std::string_view::npos || e - fPos > 10) return Fail("bad reference");
    std::string_view ref = fText.substr(fPos, e - fPos);
    fPos = e + 1;
    if (ref == "lt") out.push_back('<');
    else if (ref == "gt") out.push_back('>');
    else if (ref == "amp") out.push_back('&');
    else if (ref == "quot") out.push_back('"');
    else if (ref == "apos") out.push_back('\'');
    else if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) return Fail("bad character reference");
      uint32_t cp = 0;
      for (char c : digits) {
        uint32_t d;
        if (c >= '0' && c <= '9') d = uint32_t(c - '0');
        else if (hex && c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
        else return Fail("bad character reference");
        cp = cp * (hex ? 16 : 10) + d;
        // Tested after each digit, so cp never exceeds 0x10FFFF before the next multiplication and
        // the 32-bit value cannot wrap.
        if (cp > 0x10FFFF) return Fail("character reference out of range");
      }
      // Leaves out zero, the other control characters, the surrogates 0xD800 to 0xDFFF, 0xFFFE and
      // 0xFFFF.
      const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp < 0xD800) ||
                           (cp >= 0xE000 && cp != 0xFFFE && cp != 0xFFFF);
      if (!allowed) return Fail("character reference to a character XML cannot hold");
      AppendUtf8(out, cp);
    } else {
      return Fail("unknown entity");
    }
    return true;
  }

  bool AttrValue(std::string& out) {
    if (AtEnd() || (fText[fPos] != '"' && fText[fPos] != '\'')) return Fail("quoted value expected");
    const char q = fText[fPos++];
    while (!AtEnd() && fText[fPos] != q) {
      const char c = fText[fPos];
      if (c == '<') return Fail("'<' in an attribute value");
      if (c == '&') {
        if (!Reference(out)) return false;
        // Reference has already moved past the ';', so the step at the bottom of the loop must be
        // skipped.
        continue;
      }
      // A literal line break becomes a space, while one written as &#10; goes through Reference
      // and stays a line break. IEXmlEscape relies on this difference.
      out.push_back(IsSpace(c) ? ' ' : c);
      ++fPos;
    }
    if (AtEnd()) return Fail("unterminated attribute value");
    ++fPos;
    return true;
  }

  // Character data, comments, PIs and CDATA up to the next tag of an element.
  bool SkipContent() {
    while (!AtEnd()) {
      const char c = fText[fPos];
      if (c == '&') {
        // The text is dropped, but its references are still checked, so an unknown entity between
        // tags fails the document.
        std::string sink;
        if (!Reference(sink)) return false;
      } else if (c != '<') {
        ++fPos;
      } else if (StartsWith("<!--")) {
        if (!Comment()) return false;
      } else if (StartsWith("<![CDATA[")) {
        if (!SkipPast("]]>")) return Fail("unterminated CDATA section");
      } else if (StartsWith("<?")) {
        if (!SkipPast("?>")) return Fail("unterminated processing instruction");
      } else if (StartsWith("<!")) {
        return Fail("declaration inside an element");
      } else {
        return true;
      }
    }
    // Running out of text is not an error here; Element reports it as an unclosed element.
    return true;
  }

  bool Element(TIEXmlElement& el, int depth) {
    if (depth > fLimits.MaxDepth) return Fail("elements nested too deeply");
    // fElements counts over the whole document, whereas depth follows the current branch and so
    // bounds the recursion on the call stack.
    if (++fElements > fLimits.MaxElements) return Fail("too many elements");
    ++fPos;  // '<'
    if (!Name(el.Name)) return false;
    for (;;) {
      // Remembers where the last token ended, to prove that whitespace was skipped before the next
      // attribute: in a="1"b="2" the cursor has not moved when b is reached, and the tag is
      // refused.
      const size_t before = fPos;
      SkipSpace();
      if (AtEnd()) return Fail("unterminated start tag");
      if (StartsWith("/>")) {
        fPos += 2;
        return true;
      }
      if (fText[fPos] == '>') {
        ++fPos;
        break;
      }
      if (fPos == before) return Fail("space expected between attributes");
      std::string name, value;
      if (!Name(name)) return false;
      SkipSpace();
      if (AtEnd() || fText[fPos] != '=') return Fail("'=' expected");
      ++fPos;
      SkipSpace();
      if (!AttrValue(value)) return false;
      if (el.Attribute(name)) return Fail("duplicate attribute");
      // Checked before adding, so exactly MaxAttributes are allowed. The cap also bounds the
      // linear duplicate search above.
      if (el.Attributes.size() >= fLimits.MaxAttributes) return Fail("too many attributes");
      el.Attributes.emplace_back(std::move(name), std::move(value));
    }
    for (;;) {
      if (!SkipContent()) return false;
      if (AtEnd()) return Fail("unclosed element");
      if (StartsWith("</")) {
        fPos += 2;
        std::string end;
        if (!Name(end)) return false;
        if (end != el.Name) return Fail("end tag does not match its start tag");
        SkipSpace();
        if (AtEnd() || fText[fPos] != '>') return Fail("'>' expected");
        ++fPos;
        return true;
      }
      el.Children.emplace_back();
      // The child is parsed in place. The reference from back() stays valid because the nested
      // call adds only to the child's own Children, never to this vector.
      if (!Element(el.Children.back(), depth + 1)) return false;
    }
  }

  std::string_view fText;
  // Held by reference, so the limits must outlive the parser; in IEParseXml they last for the
  // whole call.
  const TIEXmlLimits& fLimits;
  size_t fPos = 0;
  size_t fElements = 0;
  std::string fError;
};

}  // namespace

bool IEParseXml(std::string_view Text, TIEXmlElement& Root, std::string& Error,
                const TIEXmlLimits& Limits) {
  Root = TIEXmlElement{};
  Error.clear();
  if (Text.size() > Limits.MaxBytes) {
    Error = "document too large";
    return false;
  }
  TXmlParser parser(Text, Limits);
  // Parsing goes into a local tree, so a failure halfway never shows a partial tree in Root.
  TIEXmlElement parsed;
  if (!parser.Document(parsed)) {
    Error = parser.Error();
    return false;
  }
  Root = std::move(parsed);
  return true;
}

std::string IEXmlEscape(std::string_view Text) {
  std::string r;
  r.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&apos;"; break;
      case '\t': r += "&#9;"; break;
      case '\n': r += "&#10;"; break;
      case '\r': r += "&#13;"; break;
      default:
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be dropped as control characters.
        if (static_cast<unsigned char>(c) >= 0x20) r.push_back(c);
    }
  }
  return r;
}

}  // namespace zz
