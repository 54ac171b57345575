// Point reduction of polylines: a radial-distance pass followed by
// Douglas-Peucker, and the growing-tolerance loop that brings an outline
// below a point budget.
#pragma once

#include <cstdint>
#include <vector>

#include "document/ie_types.h"

namespace zz {

// One simplification pass with Tolerance (every comparison on squared
// distances against Tolerance²): points closer than Tolerance to the last
// kept one are dropped, then Douglas-Peucker keeps the points further than
// Tolerance from the chord of their span. The first and last points always
// stay. Lists of 2 points or fewer come back unchanged.
std::vector<TDPoint> SimplifyPoints(const std::vector<TDPoint>& Points, double Tolerance);

// Rounds the points to whole numbers and runs SimplifyPoints with the
// tolerance 0.1, 0.2, 0.3 ... (each pass on the previous result) until at
// most max(MaxPoints, 2) remain. Lists of 2 points or fewer are returned
// unchanged (not even rounded).
std::vector<TDPoint> SimplifyToCount(const std::vector<TDPoint>& Points, int32_t MaxPoints);

}  // namespace zz
