// OpenRaster (".ora", type 35): a ZIP holding "mimetype" (stored, first),
// "stack.xml" (the layer tree, top-most layer first), one PNG per layer,
// "mergedimage.png" and "Thumbnails/thumbnail.png".
//
// Saving lays every layer out and renders it at its own size with alpha
// (vector kinds become pictures; a layer's Transparency caps its alpha in the
// picture, its Opacity is the file's opacity) and maps the blend modes that
// OpenRaster names to their "svg:" composite operations; the others are
// written as plain "over".
// Loading makes one image layer per <layer>. A plain group (normal mode, not
// isolated, opacity 1 or a single child) is flattened in order, its offset,
// opacity and visibility applied to its layers; any other group becomes one
// image layer holding the group's own composite, named after it. The
// bottom-most layer is the background, layer 0; a bottom layer that does not
// cover the canvas is placed on a transparent canvas-sized background (a
// canvas within the document pixel budget), and
// the layers above are Cropped to it, so the document shows the canvas of
// stack.xml as every reader of the format does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/raster_image.h"
#include "imageio/codecs/io_params.h"

namespace zz {

class TIELayerStack;

// Caps on what a file may make the reader allocate. Sizes are the declared
// uncompressed sizes of the entries read, checked before reading.
struct TIEOpenRasterLimits {
  uint64_t MaxEntrySize = uint64_t(512) << 20;
  uint64_t MaxTotalSize = uint64_t(2) << 30;
  uint64_t MaxManifestSize = uint64_t(16) << 20;  // stack.xml
  uint64_t MaxTotalPixels = uint64_t(1) << 30;    // all layers together
  int32_t MaxLayers = 10000;
};

// Appends the document as an OpenRaster file to out; false (out as before)
// when a layer cannot be rendered or encoded.
bool SaveOpenRaster(TIELayerStack& Doc, std::vector<uint8_t>& out);
// Replaces Doc's layers with the file's; false, Doc unchanged, on any fault.
// A canvas the load would have to allocate beyond the document pixel budget
// is refused before it is; Excess (when given) then receives the budget's
// words, and is empty after any other outcome.
bool LoadOpenRaster(const uint8_t* data, size_t size, TIELayerStack& Doc,
                    const TIEOpenRasterLimits& Limits = {}, std::string* Excess = nullptr);

// The "mimetype" entry stored first, holding "image/openraster".
bool TryOpenRaster(const uint8_t* data, size_t size);
// The merged picture a file keeps, for readers that want no layers.
bool ReadOpenRasterMerged(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params);

}  // namespace zz
