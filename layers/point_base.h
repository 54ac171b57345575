// The coordinates in which the point-list kinds (line, polyline) take and
// return their points, and the conversion of one point to and from the
// document pixels they store.
#pragma once

#include <cstdint>

#include "document/ie_types.h"

namespace zz {

class TIELayerOwner;

// In which coordinates points are passed or returned: 0..1000 across the
// layer box, window pixels of the owning view, or document pixels (stored).
enum TIEPointBase : uint8_t { iepbRange, iepbClientArea, iepbBitmap };

// Range of iepbRange across the layer box.
inline constexpr double kPointRange = 1000.0;

// The box iepbRange spans, in document pixels; W and H are at least 1 so a
// flat box still converts.
struct TIEPointRangeBox {
  double X0 = 0, Y0 = 0, W = 1, H = 1;
};

// (X, Y) given in Base as document pixels; window pixels need Owner (without
// one "Base Conversion Error" is thrown). Range and window points land on
// whole pixels.
TDPoint PointBaseToBitmap(double X, double Y, TIEPointBase Base, const TIEPointRangeBox& Box,
                          const TIELayerOwner* Owner);
// The document point P expressed in Base (the inverse of the above).
TDPoint PointBaseFromBitmap(const TDPoint& P, TIEPointBase Base, const TIEPointRangeBox& Box,
                            const TIELayerOwner* Owner);

}  // namespace zz
