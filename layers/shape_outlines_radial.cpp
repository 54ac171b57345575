// The radial family: rings of teeth, petals or rays around the centre.
#include <cmath>

#include "document/ie_math.h"
#include "layers/shape_outlines_p.h"

namespace zz::shape_detail {

namespace {

struct TRadialParams {
  bool Radial, Rounded;
  double Tooth, Gap, Inner, Outer, Alt;
};

// The custom members run on divisors of 360 so that every ring closes.
int32_t RadialCount(int32_t modifier) {
  static const int32_t kDivisors[] = {3, 4, 5, 6, 8, 9, 10, 12, 15, 18, 20, 24, 30, 36, 40, 45, 60, 72};
  // Values outside 2 to 30 become 12; the rest round up to the next divisor, so 7 gives 8 and 25
  // gives 30.
  const int32_t v = modifier < 2 || modifier > 30 ? 12 : modifier;
  for (int32_t d : kDivisors)
    if (d >= v) return d;
  return 12;
}

TRadialParams ParamsOf(TIEShape shape, int32_t modifier) {
  // Tooth plus Gap divides 360 in each row, and the angles are exact in binary, so the walk lands
  // exactly on its end; a new row must keep this.
  const int32_t n = RadialCount(modifier);
  switch (shape) {
    case iesCandy: return {true, false, 40, 140, 0.25, 0.5, 0};
    case iesSun: return {false, false, 4, 11, 0.3, 0.5, 0.425};
    case iesBrooch: return {false, false, 40, 140, 0.4, 0.5, 0};
    case iesCog: return {false, false, 25, 20, 0.375, 0.5, 0};
    case iesCog2: return {false, true, 15, 9, 0.4, 0.5, 0};
    case iesCustomCog: return {false, false, 180.0 / n, 180.0 / n, 0.375, 0.5, 0};
    case iesAsterisk: return {false, false, 40, 5, 0.05, 0.5, 0.45};
    case iesCustomAsterisk: return {false, false, 360.0 / n - 5, 5, 0.05, 0.5, 0};
    case iesClover: return {true, true, 85, 5, 0.05, 0.5, 0};
    case iesFlower: return {true, true, 67, 5, 0.05, 0.5, 0};
    // Inner equals Outer, so tooth sides have no length and the half-circle caps alone form the
    // petals.
    case iesFlower2: return {true, true, 59, 1, 0.5, 0.5, 0.5};
    case iesCustomFlower: return {true, true, static_cast<double>(Div(360, n) - 1), 1, 0.5, 0.5, 0.5};
    case iesRadiance: return {true, true, 19, 5, 0.05, 0.5, 0};
    case iesCustomRadiance: return {true, true, static_cast<double>(Div(360, n) - 5), 5, 0.05, 0.5, 0};
    case iesCustomRadiance2: return {true, true, static_cast<double>(Div(360, n) - 5), 5, 0.05, 0.5, 0.45};
    default: return {true, true, 29, 1, 0.42, 0.5, 0.42};  // splat
  }
}

// Walks the ring once; with Emit false it only counts the points it would write.
int64_t WalkRing(const TRadialParams& r, TOutlineBuilder& b, bool emit) {
  const double alt = r.Alt == 0 ? r.Outer : r.Alt;
  const int32_t gapSeg = std::max(2, Div(IERound(r.Gap), b.Q));
  const int32_t tipSeg = std::max(2, Div(180, b.Q));
  auto point = [&](double deg, double radius) {
    return TDPoint{0.5 + radius * b.XFactor * std::cos(IEDegToRad(deg)), 0.5 - radius * b.YFactor * std::sin(IEDegToRad(deg))};
  };
  int64_t count = 0;
  const double start = r.Rounded ? -r.Gap / 2 : r.Tooth / 2;
  double a = start;
  // Odd phases go down a tooth side and step over the gap; even phases follow the gap's inner arc,
  // then go up the next tooth. The cog (25, 20) visits 12.5, 32.5, 57.5, 77.5 and so on.
  int phase = 1;
  while (a < start + 360) {
    const TDPoint p = point(a, r.Inner);
    // In a pointed ring the side at 360 - Tooth / 2 completes the tooth begun at the start, so it
    // must use Outer as well.
    const double v = (phase == 2 || phase == 3) && a < 360 - r.Tooth / 2 ? alt : r.Outer;
    TDPoint q;
    if (r.Radial) {
      q = point(a, v);
    } else {
      // Both sides take the direction of the tooth's axis, which keeps them parallel.
      const double dir = (phase == 1 || phase == 3) ? a - r.Tooth / 2 : a + r.Tooth / 2;
      q = {p.X + (v - r.Inner) * b.XFactor * std::cos(IEDegToRad(dir)), p.Y - (v - r.Inner) * b.YFactor * std::sin(IEDegToRad(dir))};
    }
    if (phase == 1 || phase == 3) {
      // The first point has no predecessor to arc from; its cap is added after the loop.
      const bool arc = r.Rounded && count > 0;
      count += arc ? tipSeg : 1;
      count += 1;
      if (emit) {
        if (arc)
          b.Bulge(tipSeg, q.X, q.Y, 1);
        else
          b.Pt(q.X, q.Y);
        b.Pt(p.X, p.Y);
      }
      a += r.Gap;
    } else {
      count += gapSeg + 1;
      if (emit) {
        b.Arc(gapSeg, 2 * r.Inner * b.XFactor, 2 * r.Inner * b.YFactor, r.Gap, a - r.Gap);
        b.Pt(q.X, q.Y);
      }
      a += r.Tooth;
    }
    phase = (phase + 1) % 4;
  }
  if (r.Rounded) {
    count += tipSeg;
    if (emit && !b.P.empty()) {
      const TDPoint first = b.P.front();
      b.Bulge(tipSeg, first.X, first.Y, 1);
    }
  }
  return count;
}

}  // namespace

bool BuildRadialOutline(TIEShape Shape, int32_t ShapeModifier, TOutlineBuilder& b) {
  if (Shape < iesCandy || Shape > iesSplat) return false;
  const TRadialParams r = ParamsOf(Shape, ShapeModifier);
  // Both passes need the same parameters and Q, or the announced count would differ from the
  // points written.
  b.Expect(WalkRing(r, b, false));
  WalkRing(r, b, true);
  return true;
}

}  // namespace zz::shape_detail
