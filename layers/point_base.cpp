/*
 * Converts one point between document pixels and the range, window or document base, with one
 * function for each direction. Both are stateless: the caller supplies the range box and, for
 * window pixels, the owner whose view mapping is applied.
 */
#include "layers/point_base.h"

#include "document/ie_exception.h"
#include "document/ie_math.h"
#include "document/layer.h"

namespace zz {

namespace {
constexpr const char* kBaseConversionError = "Base Conversion Error";
}  // namespace

TDPoint PointBaseToBitmap(double X, double Y, TIEPointBase Base, const TIEPointRangeBox& Box,
                          const TIELayerOwner* Owner) {
  switch (Base) {
    case iepbRange:
      return TDPoint{double(IERound(Box.X0 + X * Box.W / kPointRange)),
                     double(IERound(Box.Y0 + Y * Box.H / kPointRange))};
    case iepbClientArea:
      if (!Owner) throw EIEException(kBaseConversionError);
      return TDPoint{double(IERound(Owner->OwnerXScr2Bmp(IERound(X)))),
                     double(IERound(Owner->OwnerYScr2Bmp(IERound(Y))))};
    case iepbBitmap:
      return TDPoint{X, Y};
  }
  throw EIEException(kBaseConversionError);
}

TDPoint PointBaseFromBitmap(const TDPoint& P, TIEPointBase Base, const TIEPointRangeBox& Box,
                            const TIELayerOwner* Owner) {
  switch (Base) {
    case iepbRange:
      // Rounding to whole range units makes the round trip lossy on wide boxes: with W = 4000,
      // offsets of 100 and 101 pixels give 25 and 25.25, and both are returned as 25.
      return TDPoint{double(IERound(kPointRange * (P.X - Box.X0) / Box.W)),
                     double(IERound(kPointRange * (P.Y - Box.Y0) / Box.H))};
    case iepbClientArea:
      if (!Owner) throw EIEException(kBaseConversionError);
      return TDPoint{double(Owner->OwnerXBmp2Scr(P.X)), double(Owner->OwnerYBmp2Scr(P.Y))};
    case iepbBitmap:
      return P;
  }
  throw EIEException(kBaseConversionError);
}

}  // namespace zz
