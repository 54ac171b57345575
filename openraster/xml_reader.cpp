#include "openraster/xml_reader.h"

#include <cstdint>

namespace zz {

const std::string* TIEXmlElement::Attribute(std::string_view AttrName) const {
  for (const auto& a : Attributes)
    if (a.first == AttrName) return &a.second;
  return nullptr;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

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

class Parser {
 public:
  Parser(std::string_view text, const TIEXmlLimits& limits) : s_(text), lim_(limits) {}

  bool Document(TIEXmlElement& root) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
    if (!Misc()) return false;
    if (AtEnd() || s_[p_] != '<') return Fail("no root element");
    if (!Element(root, 1)) return false;
    if (!Misc()) return false;
    if (!AtEnd()) return Fail("content after the root element");
    return true;
  }

  const std::string& Error() const { return err_; }

 private:
  bool AtEnd() const { return p_ >= s_.size(); }
  bool StartsWith(std::string_view t) const { return s_.substr(p_, t.size()) == t; }

  bool Fail(const char* why) {
    if (err_.empty()) err_ = std::string(why) + " at byte " + std::to_string(p_);
    return false;
  }

  void SkipSpace() {
    while (!AtEnd() && IsSpace(s_[p_])) ++p_;
  }

  // Skips up to and past the terminator; false when it never comes.
  bool SkipPast(std::string_view term) {
    size_t e = s_.find(term, p_);
    if (e == std::string_view::npos) {
      p_ = s_.size();
      return false;
    }
    p_ = e + term.size();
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
    p_ += 4;
    size_t e = s_.find("--", p_);
    if (e == std::string_view::npos) return Fail("unterminated comment");
    p_ = e;
    if (!StartsWith("-->")) return Fail("'--' inside a comment");
    p_ += 3;
    return true;
  }

  bool Name(std::string& out) {
    if (AtEnd() || !IsNameStart(static_cast<unsigned char>(s_[p_]))) return Fail("name expected");
    size_t b = p_;
    while (!AtEnd() && IsNameChar(static_cast<unsigned char>(s_[p_]))) ++p_;
    out.assign(s_.substr(b, p_ - b));
    return true;
  }

  // One reference after '&', appended to out.
  bool Reference(std::string& out) {
    ++p_;
    size_t e = s_.find(';', p_);
    if (e == std::string_view::npos || e - p_ > 10) return Fail("bad reference");
    std::string_view ref = s_.substr(p_, e - p_);
    p_ = e + 1;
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
        if (cp > 0x10FFFF) return Fail("character reference out of range");
      }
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
    if (AtEnd() || (s_[p_] != '"' && s_[p_] != '\'')) return Fail("quoted value expected");
    const char q = s_[p_++];
    while (!AtEnd() && s_[p_] != q) {
      const char c = s_[p_];
      if (c == '<') return Fail("'<' in an attribute value");
      if (c == '&') {
        if (!Reference(out)) return false;
        continue;
      }
      out.push_back(IsSpace(c) ? ' ' : c);
      ++p_;
    }
    if (AtEnd()) return Fail("unterminated attribute value");
    ++p_;
    return true;
  }

  // Character data, comments, PIs and CDATA up to the next tag of an element.
  bool SkipContent() {
    while (!AtEnd()) {
      const char c = s_[p_];
      if (c == '&') {
        std::string sink;
        if (!Reference(sink)) return false;
      } else if (c != '<') {
        ++p_;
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
    return true;
  }

  bool Element(TIEXmlElement& el, int depth) {
    if (depth > lim_.MaxDepth) return Fail("elements nested too deeply");
    if (++elements_ > lim_.MaxElements) return Fail("too many elements");
    ++p_;  // '<'
    if (!Name(el.Name)) return false;
    for (;;) {
      const size_t before = p_;
      SkipSpace();
      if (AtEnd()) return Fail("unterminated start tag");
      if (StartsWith("/>")) {
        p_ += 2;
        return true;
      }
      if (s_[p_] == '>') {
        ++p_;
        break;
      }
      if (p_ == before) return Fail("space expected between attributes");
      std::string name, value;
      if (!Name(name)) return false;
      SkipSpace();
      if (AtEnd() || s_[p_] != '=') return Fail("'=' expected");
      ++p_;
      SkipSpace();
      if (!AttrValue(value)) return false;
      if (el.Attribute(name)) return Fail("duplicate attribute");
      if (el.Attributes.size() >= lim_.MaxAttributes) return Fail("too many attributes");
      el.Attributes.emplace_back(std::move(name), std::move(value));
    }
    for (;;) {
      if (!SkipContent()) return false;
      if (AtEnd()) return Fail("unclosed element");
      if (StartsWith("</")) {
        p_ += 2;
        std::string end;
        if (!Name(end)) return false;
        if (end != el.Name) return Fail("end tag does not match its start tag");
        SkipSpace();
        if (AtEnd() || s_[p_] != '>') return Fail("'>' expected");
        ++p_;
        return true;
      }
      el.Children.emplace_back();
      if (!Element(el.Children.back(), depth + 1)) return false;
    }
  }

  std::string_view s_;
  const TIEXmlLimits& lim_;
  size_t p_ = 0;
  size_t elements_ = 0;
  std::string err_;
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
  Parser parser(Text, Limits);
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
        if (static_cast<unsigned char>(c) >= 0x20) r.push_back(c);
    }
  }
  return r;
}

}  // namespace zz
