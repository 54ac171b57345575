// Accessibility of the thumbnail column: the list exposes one item per
// thumbnail, named by its caption, so assistive tools can read and pick layers.
#pragma once

namespace zz {

// Registers the accessibility factory for TZuzirIzMViewWidget (once per process).
void InstallThumbnailAccessibility();

}  // namespace zz
