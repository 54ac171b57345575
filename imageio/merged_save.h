// The composite of a document written as one flat picture. The document is
// left unchanged; progress and the end of work go to the stack's OnProgress
// and OnFinishWork.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "document/layer_stack.h"
#include "imageio/io_params.h"

namespace zz {

// Type from FileName's extension (JPEG when it names none); the file is
// replaced atomically. False when saving was aborted (the old file stays);
// then Reason, when given, says why in the user's words.
bool LayersSaveMergedTo(TIELayerStack& Stack, const std::string& FileName, bool FastOutput = false,
                        std::string* Reason = nullptr);
// The encoded picture of FileType into Out (cleared first); false when aborted.
bool LayersSaveMergedTo(TIELayerStack& Stack, std::vector<uint8_t>& Out, TIOFileType FileType,
                        bool FastOutput = false);
// The same written at the stream's position.
bool LayersSaveMergedTo(TIELayerStack& Stack, std::ostream& Stream, TIOFileType FileType,
                        bool FastOutput = false);

}  // namespace zz
