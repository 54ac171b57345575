/*
 * Joins separate SVG drawings into one document by text handling, without parsing the XML. For
 * each part the root element is stripped, the identifiers inside get a prefix unique to the layer,
 * and the rest is wrapped in a group with the layer's name, opacity and blend mode.
 */
#include "imageio/svg_layer_document.h"

#include <cstdio>

#include "openraster/xml_reader.h"

namespace zz {

namespace {

// The content of the root <svg> element, or false when there is none.
bool RootContent(const std::string& Svg, std::string& Content) {
  const size_t open = Svg.find("<svg");
  if (open == std::string::npos) return false;
  const size_t start = Svg.find('>', open);
  // The last closing tag is taken, so svg elements nested in the drawing stay whole within the
  // content.
  const size_t end = Svg.rfind("</svg>");
  if (start == std::string::npos || end == std::string::npos || end < start) return false;
  Content.assign(Svg, start + 1, end - start - 1);
  return true;
}

// Prefixes every identifier and every reference to one (id="x", url(#x),
// href="#x") so that the definitions of two layers cannot collide.
std::string PrefixIds(const std::string& In, const std::string& Prefix) {
  static const char* const kForms[] = {" id=\"", "url(#", "href=\"#"};
  std::string out;
  out.reserve(In.size() + In.size() / 16);
  size_t i = 0;
  while (i < In.size()) {
    bool hit = false;
    for (const char* f : kForms) {
      const std::string form(f);
      // On a match the prefix goes between the form and the name: with "layer2-", url(#clip0)
      // becomes url(#layer2-clip0). The href form also matches the tail of xlink:href.
      if (In.compare(i, form.size(), form) == 0) {
        out += form;
        out += Prefix;
        i += form.size();
        hit = true;
        break;
      }
    }
    if (!hit) out.push_back(In[i++]);
  }
  return out;
}

std::string Number(double v) {
  char buf[32];
  // Six significant digits: 595.27559 is written as 595.276 and 72 as 72.
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

bool JoinSvgLayers(const std::vector<TSvgLayerPart>& Parts, double WidthPt, double HeightPt,
                   const std::string& Title, std::string& Out) {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
      " xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"" +
      Number(WidthPt) + "pt\" height=\"" + Number(HeightPt) + "pt\" viewBox=\"0 0 " + Number(WidthPt) +
      " " + Number(HeightPt) + "\" version=\"1.1\">\n";
  if (!Title.empty()) doc += "<title>" + IEXmlEscape(Title) + "</title>\n";
  for (size_t k = 0; k < Parts.size(); ++k) {
    const TSvgLayerPart& p = Parts[k];
    std::string content;
    if (!RootContent(p.Svg, content)) return false;
    // Counted from 1. The dash added for the inner prefix keeps "layer1-" from being the start of
    // "layer11-".
    const std::string id = "layer" + std::to_string(k + 1);
    const std::string name = IEXmlEscape(p.Name);
    doc += "<g id=\"" + id + "\" inkscape:groupmode=\"layer\" inkscape:label=\"" + name + "\"";
    // Full opacity is SVG's default, so the attribute is left out at 1.0.
    if (p.Opacity < 1.0) doc += " opacity=\"" + Number(p.Opacity) + "\"";
    if (!p.BlendMode.empty()) doc += " style=\"mix-blend-mode:" + p.BlendMode + "\"";
    doc += ">\n<title>" + name + "</title>";
    doc += PrefixIds(content, id + "-");
    doc += "</g>\n";
  }
  doc += "</svg>\n";
  // Out is touched only here, so a rejected part leaves it as it was.
  Out.swap(doc);
  return true;
}

}  // namespace zz
