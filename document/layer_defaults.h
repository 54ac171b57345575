// Applies one "Name=Value" property assignment (the stack's layer defaults
// list) to a layer. Unknown names and unparsable values are ignored.
#pragma once

#include <string>

#include "document/layer.h"

namespace zz {

// Returns whether the assignment named a known property and was applied.
bool ApplyLayerProperty(TIELayer& Layer, const std::string& Assignment);

}  // namespace zz
