// A layered document written as PDF, SVG or PostScript that stays vector:
// every layer is drawn onto the page by the same drawing code as the screen,
// so shapes, lines and frames stay paths and text stays text. Image layers
// are embedded at their own resolution, soft shadows as pictures under their
// layer. A layer the format cannot express (a blend mode it lacks, a mask,
// edge feathering, inner glow, a magnifier) is drawn as the picture of what
// the screen shows there, and the report names it. The document is left
// unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zz {

class TIELayerStack;

enum TIEVectorFormat : uint8_t { ievfPDF, ievfSVG, ievfPS, ievfEPS };

struct TIEVectorExportOptions {
  // Document pixels per inch; the page is the document's size at this resolution.
  double Dpi = 96;
  // The PDF's title, the SVG's <title> and the PostScript title; empty for none.
  std::string Title;
};

struct TIEVectorRasterisedLayer {
  int32_t Index = 0;
  std::string Name;
  std::string Reason;  // "blend mode", "mask", "edge feathering", "inner glow", "magnifier"
};

struct TIEVectorExportReport {
  std::vector<TIEVectorRasterisedLayer> Rasterised;
  std::string Error;  // why the export failed, in the user's words
};

// "layer 2 'Glow' (blend mode), layer 4 (mask)": the layers drawn as pictures.
std::string RasterisedLayersText(const TIEVectorExportReport& Report);

inline constexpr double kMinVectorDpi = 1, kMaxVectorDpi = 9600;

// Whether Stack is a layered document (more than one layer): a flat picture is
// written as one picture on a page instead.
bool IsLayeredDocument(const TIELayerStack& Stack);

// Writes the document into Out (cleared first). False, with Report.Error
// telling why, when the document cannot be written.
bool ExportVectorDocument(TIELayerStack& Stack, TIEVectorFormat Format,
                          const TIEVectorExportOptions& Options, std::vector<uint8_t>& Out,
                          TIEVectorExportReport& Report);

}  // namespace zz
