// The composite of a document written as one flat picture. The document is
// left unchanged; progress and the end of work go to the stack's OnProgress
// and OnFinishWork. A layered document written as PDF, SVG or PostScript
// stays vector instead (imageio/vector_document.h).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "document/layer_stack.h"
#include "imageio/codecs/io_params.h"
#include "imageio/vector_document.h"

namespace zz {

struct TMergedSaveOptions {
  bool FastOutput = false;
  // For PDF, SVG and PostScript of a layered document:
  double Dpi = 96;            // document pixels per inch of the page
  std::string Title;          // title metadata; the file name's stem when saving to a file
  bool Encapsulated = false;  // PostScript as EPS (a file named .eps always is)
};

// Type from FileName's extension (JPEG when it names none); the file is
// replaced atomically. False when saving was aborted (the old file stays);
// then Reason, when given, says why in the user's words.
bool LayersSaveMergedTo(TIELayerStack& Stack, const std::string& FileName, bool FastOutput = false,
                        std::string* Reason = nullptr);
// The same with options; Report, when set, receives the layers a vector
// export had to draw as pictures and, on failure, the reason.
bool LayersSaveMergedTo(TIELayerStack& Stack, const std::string& FileName,
                        const TMergedSaveOptions& Options, TIEVectorExportReport* Report);
// The encoded picture of FileType into Out (cleared first); false when aborted
// (then Report's Error, when set, may say why: the canvas is above the pixel
// budget).
bool LayersSaveMergedTo(TIELayerStack& Stack, std::vector<uint8_t>& Out, TIOFileType FileType,
                        bool FastOutput = false);
bool LayersSaveMergedTo(TIELayerStack& Stack, std::vector<uint8_t>& Out, TIOFileType FileType,
                        const TMergedSaveOptions& Options, TIEVectorExportReport* Report);
// The same written at the stream's position.
bool LayersSaveMergedTo(TIELayerStack& Stack, std::ostream& Stream, TIOFileType FileType,
                        bool FastOutput = false);

}  // namespace zz
