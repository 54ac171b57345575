// One SVG document made of per-layer SVG drawings: each layer becomes a
// named group (in order) carrying its opacity and blend mode, its own
// definitions kept apart from the other layers'.
#pragma once

#include <string>
#include <vector>

namespace zz {

struct TSvgLayerPart {
  std::string Name;
  std::string Svg;        // a whole SVG document of the page's size
  double Opacity = 1.0;   // 0 .. 1
  std::string BlendMode;  // a CSS mix-blend-mode name; empty for normal
};

// The joined document, WidthPt x HeightPt points with a viewBox of the same
// size (as the parts have); Title, when not empty, becomes its <title>.
// False when a part is not an SVG document.
bool JoinSvgLayers(const std::vector<TSvgLayerPart>& Parts, double WidthPt, double HeightPt,
                   const std::string& Title, std::string& Out);

}  // namespace zz
