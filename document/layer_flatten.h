// Flattening a run of layers into one bitmap in a single pass per layer. The
// result equals merging the layers pairwise from the bottom (each merge's
// result becoming the next lower layer), without building a new bitmap for
// every pair: the lower picture is merged over in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/ie_types.h"
#include "document/raster_image.h"

namespace zz {

// One layer as the merge sees it: already an image layer without rotation.
struct TMergeSource {
  const TIEBitmap* Pixels = nullptr;  // ie24RGB; covers Rect from its top-left corner
  const TIEBitmap* Alpha = nullptr;   // ie8g of Pixels' size, or null for opaque
  TRect Rect;                         // the layer's document rectangle
  int32_t Transparency = 255;
  double Opacity = 1.0;
  TIERenderOperation Operation = ielNormal;
  bool Visible = true;
  bool Cropped = false;
  // The mode weighs in only as far as the lower picture is opaque, as layered
  // formats composite; a merge of the stack blends the lower colour as it is.
  bool ModeOnBackdropOnly = false;
};

struct TMergeResult {
  TRect Rect;            // document rectangle of the result
  bool Visible = false;  // any source visible
};

// Merges Sources[1], Sources[2], ... onto Sources[0] into Out (ie24RGB with
// an alpha channel, of the result rectangle's size, at least 1 x 1).
// BaseIsBackground tells whether Sources[0] is layer 0 (a cropped upper layer
// then keeps the base rectangle); Background colours pixels no layer covers
// (alpha 0). Progress, when set, is called with k after Sources[k] is merged.
// False, with Out unusable, when Out cannot be allocated.
bool FlattenLayers(const std::vector<TMergeSource>& Sources, bool LayersCropped, bool BaseIsBackground,
                   TColor Background, TIEBitmap& Out, TMergeResult& Result,
                   const std::function<void(size_t)>& Progress = {});

}  // namespace zz
