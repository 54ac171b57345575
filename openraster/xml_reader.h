// A small, strict XML reader for the manifests inside container formats
// (OpenRaster's stack.xml): elements and attributes only, every size bounded.
//
// Accepted: an optional UTF-8 byte-order mark, the XML declaration, comments,
// processing instructions, CDATA sections and character data (text is
// dropped), the five predefined entities and character references. Refused:
// a document type declaration (and so any other entity), mismatched or
// unclosed tags, duplicate attributes, unquoted values, '<' in a value, a
// second root element, and anything beyond the limits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zz {

struct TIEXmlElement {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;  // document order, unescaped
  std::vector<TIEXmlElement> Children;
  // The value of attribute Name, null when it is absent.
  const std::string* Attribute(std::string_view Name) const;
};

struct TIEXmlLimits {
  size_t MaxBytes = size_t(16) << 20;
  int MaxDepth = 64;
  size_t MaxElements = 200000;
  size_t MaxAttributes = 64;  // per element
};

// Parses Text into Root. On failure Root is left empty and Error tells why
// (with the byte offset).
bool IEParseXml(std::string_view Text, TIEXmlElement& Root, std::string& Error,
                const TIEXmlLimits& Limits = {});

// Text with &, <, >, " and ' escaped for an attribute value; tab, line feed
// and carriage return become character references (so they survive attribute
// normalisation) and the other control characters, which XML 1.0 cannot
// carry, are dropped.
std::string IEXmlEscape(std::string_view Text);

}  // namespace zz
