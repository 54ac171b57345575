#include "layers/polygon_simplify.h"

#include <cmath>
#include <limits>
#include <utility>

#include "document/ie_math.h"

namespace zz {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Below this the tolerance grows by repeated additions of 0.1, exactly as a
// pass-by-pass loop would; above it ties with whole-pixel distances no
// longer matter and the tolerance jumps.
constexpr double kExactToleranceLimit = 1e6;

double Dist2(const TDPoint& a, const TDPoint& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// Squared distance of P to the segment S-E.
double SegmentDist2(const TDPoint& P, const TDPoint& S, const TDPoint& E) {
  const double vx = E.X - S.X, vy = E.Y - S.Y;
  const double h = (P.X - S.X) * vx + (P.Y - S.Y) * vy;
  if (h <= 0) return Dist2(P, S);
  const double vv = vx * vx + vy * vy;
  if (h >= vv) return Dist2(P, E);
  const TDPoint Q{S.X + vx * h / vv, S.Y + vy * h / vv};
  return Dist2(P, Q);
}

// How far the tolerance may grow before a pass that kept every point would
// drop one: the smallest squared step the radial pass kept, and the smallest
// squared distance at which Douglas-Peucker split a span.
struct TPassMargins {
  double MinRadial2 = kInf;
  double MinSplit2 = kInf;
};

std::vector<TDPoint> Pass(const std::vector<TDPoint>& P, double t, TPassMargins& m) {
  const size_t n = P.size();
  if (n <= 2) return P;
  const double t2 = t * t;

  std::vector<TDPoint> kept;
  kept.reserve(n);
  kept.push_back(P[0]);
  bool lastKept = false;
  for (size_t i = 1; i < n; ++i) {
    const double d2 = Dist2(P[i], kept.back());
    if (d2 >= t2) {
      kept.push_back(P[i]);
      // The last point comes back anyway, so its step never changes a result.
      if (i + 1 < n && d2 < m.MinRadial2) m.MinRadial2 = d2;
      lastKept = i + 1 == n;
    }
  }
  if (!lastKept) kept.push_back(P[n - 1]);

  const size_t k = kept.size();
  std::vector<uint8_t> marked(k, 0);
  marked[0] = marked[k - 1] = 1;
  // An explicit stack: a spiral of many points would nest the spans deeply.
  std::vector<std::pair<size_t, size_t>> spans{{0, k - 1}};
  while (!spans.empty()) {
    const auto [i, j] = spans.back();
    spans.pop_back();
    if (j <= i + 1) continue;
    double best = -1;
    size_t cand = i;
    for (size_t q = i + 1; q < j; ++q) {
      const double d = SegmentDist2(kept[q], kept[i], kept[j]);
      if (d > best) {
        best = d;
        cand = q;
      }
    }
    if (best > t2) {
      marked[cand] = 1;
      if (best < m.MinSplit2) m.MinSplit2 = best;
      spans.push_back({i, cand});
      spans.push_back({cand, j});
    }
  }
  std::vector<TDPoint> out;
  out.reserve(k);
  for (size_t q = 0; q < k; ++q)
    if (marked[q]) out.push_back(kept[q]);
  return out;
}

}  // namespace

std::vector<TDPoint> SimplifyPoints(const std::vector<TDPoint>& Points, double Tolerance) {
  TPassMargins m;
  return Pass(Points, Tolerance, m);
}

std::vector<TDPoint> SimplifyToCount(const std::vector<TDPoint>& Points, int32_t MaxPoints) {
  if (Points.size() <= 2) return Points;
  const size_t limit = static_cast<size_t>(std::max<int32_t>(MaxPoints, 2));
  std::vector<TDPoint> cur;
  cur.reserve(Points.size());
  // Rounded in doubles: 32-bit rounding would clamp far-off outlines and
  // change which points survive. Non-finite values count as 0.
  auto whole = [](double v) { return std::isfinite(v) ? std::nearbyint(v) : 0.0; };
  for (const TDPoint& p : Points) cur.push_back(TDPoint{whole(p.X), whole(p.Y)});

  double t = 0.1;
  while (cur.size() > limit) {
    TPassMargins m;
    std::vector<TDPoint> next = Pass(cur, t, m);
    const bool unchanged = next.size() == cur.size();
    cur = std::move(next);
    t += 0.1;
    if (!unchanged) continue;
    // Passes that keep every point change nothing: skip them. Markers far
    // outside the drawing would otherwise cost millions of passes.
    auto stable = [&](double tt) { return tt * tt <= m.MinRadial2 && tt * tt < m.MinSplit2; };
    while (stable(t)) {
      if (t < kExactToleranceLimit) {
        t += 0.1;
        continue;
      }
      double jump = std::sqrt(std::min(m.MinRadial2, m.MinSplit2));
      if (!std::isfinite(jump)) return {cur.front(), cur.back()};
      t = std::max(std::nextafter(t, kInf), jump);
      while (stable(t)) t = std::nextafter(t, kInf);
    }
  }
  return cur;
}

}  // namespace zz
