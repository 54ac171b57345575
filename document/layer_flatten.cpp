#include "document/layer_flatten.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "document/blend.h"
#include "document/colors.h"
#include "document/merge_kernels.h"

namespace zz {

namespace {

TRect Union(const TRect& a, const TRect& b) {
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) r = TRect{};
  return r;
}

bool HasRow(const TRect& r, int y) { return !r.IsEmpty() && y >= r.Top && y < r.Bottom; }

// The pixels a source really holds: its rectangle's corner plus its bitmap size.
TRect Coverage(const TMergeSource& s) {
  if (!s.Pixels || s.Pixels->IsEmpty()) return TRect{};
  return TRect{s.Rect.Left, s.Rect.Top, s.Rect.Left + s.Pixels->Width(), s.Rect.Top + s.Pixels->Height()};
}

const TIEBitmap* UsableAlpha(const TMergeSource& s) {
  const TIEBitmap* a = s.Alpha;
  return a && !a->IsEmpty() && a->Width() == s.Pixels->Width() && a->Height() == s.Pixels->Height() ? a : nullptr;
}

// Out and its alpha channel addressed in document columns: At(y, x) is the
// pixel at document position (x, y) inside Area.
struct TTarget {
  TIEBitmap& Pix;
  TIEBitmap& Alpha;
  TRect Area;
  uint8_t* At(int y, int x) const { return Pix.GetScanline(y - Area.Top) + 3 * int64_t(x - Area.Left); }
  uint8_t* AlphaAt(int y, int x) const { return Alpha.GetScanline(y - Area.Top) + (x - Area.Left); }
};

// A source row addressed the same way.
struct TSourceRow {
  const uint8_t* Pix;
  const uint8_t* Alpha;  // null: opaque
  int Left;
  TSourceRow(const TIEBitmap& b, const TIEBitmap* a, const TRect& r, int y)
      : Pix(b.GetScanline(y - r.Top)), Alpha(a ? a->GetScanline(y - r.Top) : nullptr), Left(r.Left) {}
  const uint8_t* At(int x) const { return Pix + 3 * int64_t(x - Left); }
  const uint8_t* AlphaAt(int x) const { return Alpha ? Alpha + (x - Left) : nullptr; }
};

// Colour Background and alpha 0 over Area minus Hole.
void FillUncovered(const TTarget& t, const TRect& Hole, TRGB bg) {
  const TRect& a = t.Area;
  ParallelRows(a.Top, a.Bottom, int64_t(a.Width()) * a.Height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      auto fill = [&](int x0, int x1) {
        if (x1 <= x0) return;
        uint8_t* p = t.At(y, x0);
        for (int x = x0; x < x1; ++x, p += 3) {
          p[0] = bg.b;
          p[1] = bg.g;
          p[2] = bg.r;
        }
        std::memset(t.AlphaAt(y, x0), 0, size_t(x1 - x0));
      };
      if (HasRow(Hole, y)) {
        fill(a.Left, Hole.Left);
        fill(Hole.Right, a.Right);
      } else {
        fill(a.Left, a.Right);
      }
    }
  });
}

}  // namespace

bool FlattenLayers(const std::vector<TMergeSource>& Sources, bool LayersCropped, bool BaseIsBackground,
                   TColor Background, TIEBitmap& Out, TMergeResult& Result,
                   const std::function<void(size_t)>& Progress) {
  if (Sources.empty()) return false;
  const size_t n = Sources.size();

  // The rectangle and visibility after each pairwise step: an invisible layer
  // adds neither pixels nor area, a cropped one keeps the lower rectangle.
  std::vector<TRect> R(n);
  std::vector<char> V(n);
  R[0] = Sources[0].Rect;
  V[0] = Sources[0].Visible;
  for (size_t k = 1; k < n; ++k) {
    const TMergeSource& s = Sources[k];
    const bool crop = LayersCropped || (s.Cropped && BaseIsBackground);
    TRect r = crop ? R[k - 1] : Union(R[k - 1], s.Rect);
    if (!s.Visible) r = R[k - 1];
    else if (!V[k - 1] && !crop) r = s.Rect;
    R[k] = r;
    V[k] = V[k - 1] || s.Visible;
  }
  const TRect& final = R[n - 1];
  const int w = std::max(1, final.Width()), h = std::max(1, final.Height());
  if (!Out.Allocate(w, h, ie24RGB, -1, 255)) return false;
  TIEBitmap* outAlpha = Out.AlphaChannel();
  if (!outAlpha || outAlpha->IsEmpty()) return false;
  const TTarget t{Out, *outAlpha, TRect{final.Left, final.Top, final.Left + w, final.Top + h}};
  const TRGB bg = TColor2TRGB(Background);

  // The base goes in as it is (raw alpha); its own opacity is applied by the
  // first step, as the first pairwise merge would.
  const TMergeSource& base = Sources[0];
  const TMergeOpacity baseOpacity(base.Transparency, base.Opacity);
  const TRect baseCov = V[0] ? Intersect(Coverage(base), t.Area) : TRect{};
  FillUncovered(t, baseCov, bg);
  std::atomic<bool> baseOpaque{true};
  if (!baseCov.IsEmpty()) {
    const TIEBitmap* ba = UsableAlpha(base);
    ParallelRows(baseCov.Top, baseCov.Bottom, int64_t(baseCov.Width()) * baseCov.Height(), [&](int y0, int y1) {
      const size_t cw = size_t(baseCov.Width());
      for (int y = y0; y < y1; ++y) {
        const TSourceRow src(*base.Pixels, ba, base.Rect, y);
        std::memcpy(t.At(y, baseCov.Left), src.At(baseCov.Left), cw * 3);
        uint8_t* da = t.AlphaAt(y, baseCov.Left);
        if (!ba) {
          std::memset(da, 255, cw);
          continue;
        }
        const uint8_t* sa = src.AlphaAt(baseCov.Left);
        std::memcpy(da, sa, cw);
        uint8_t all = 255;
        for (size_t i = 0; i < cw; ++i) all &= sa[i];
        if (all != 255) baseOpaque = false;
      }
    });
  }
  // Pixels that stay opaque through every step: the lower opacity there is
  // exactly 1, so the cheap kernel without division applies.
  const TRect opaque = baseOpacity.Identity() && baseOpaque ? baseCov : TRect{};
  static const TMergeOpacity kPlain(255, 1.0);

  for (size_t k = 1; k < n; ++k) {
    const TMergeSource& s = Sources[k];
    const TMergeOpacity& lowerOp = k == 1 ? baseOpacity : kPlain;
    // Pixels of the base no upper layer covers still need its opacity baked in.
    const bool bake = k == 1 && V[0] && !baseOpacity.Identity();
    const TRect lowerCov = !V[k - 1] ? TRect{} : k == 1 ? baseCov : Intersect(R[k - 1], t.Area);
    const TRect upperCov = s.Visible ? Intersect(Intersect(Coverage(s), R[k]), t.Area) : TRect{};
    if (upperCov.IsEmpty() && !bake) {
      if (Progress) Progress(k);
      continue;
    }
    const TMergeOpacity upperOp(s.Transparency, s.Opacity);
    const TIEBitmap* ua = UsableAlpha(s);
    const TBlendColorRow blend = BlendColorRowFor(s.Operation);
    const TRect rows = bake ? Union(upperCov.IsEmpty() ? lowerCov : upperCov, lowerCov) : upperCov;
    const int64_t work = int64_t(rows.Width()) * rows.Height();
    ParallelRows(rows.Top, rows.Bottom, work, [&](int y0, int y1) {
      std::vector<uint8_t> blended(blend ? size_t(upperCov.Width()) * 3 : 0);
      for (int y = y0; y < y1; ++y) {
        const bool inU = HasRow(upperCov, y), inL = HasRow(lowerCov, y);
        if (inU) {
          const TSourceRow src(*s.Pixels, ua, s.Rect, y);
          auto copy = [&](int x0, int x1) {
            if (x1 > x0) CopyRowUpperOnly(src.At(x0), src.AlphaAt(x0), t.At(y, x0), t.AlphaAt(y, x0), x1 - x0, upperOp);
          };
          const int b0 = inL ? std::max(upperCov.Left, lowerCov.Left) : 0;
          const int b1 = inL ? std::min(upperCov.Right, lowerCov.Right) : 0;
          if (b0 < b1) {
            copy(upperCov.Left, b0);
            copy(b1, upperCov.Right);
            const uint8_t* cu = src.At(b0);  // the upper colour of column b0 onwards
            if (blend) {
              blend(cu, t.At(y, b0), blended.data(), b1 - b0);
              cu = blended.data();
            }
            auto general = [&](int x0, int x1) {
              if (x1 > x0)
                MergeRowOver(cu + 3 * (x0 - b0), src.AlphaAt(x0), t.At(y, x0), t.AlphaAt(y, x0), x1 - x0, upperOp,
                             lowerOp);
            };
            int o0 = b0, o1 = b0;
            if (HasRow(opaque, y)) {
              o0 = std::clamp(opaque.Left, b0, b1);
              o1 = std::clamp(opaque.Right, o0, b1);
            }
            general(b0, o0);
            if (o1 > o0) MergeRowOverOpaque(cu + 3 * (o0 - b0), src.AlphaAt(o0), t.At(y, o0), o1 - o0, upperOp);
            general(o1, b1);
          } else {
            copy(upperCov.Left, upperCov.Right);
          }
        }
        if (bake && inL) {
          auto remap = [&](int x0, int x1) {
            uint8_t* a = x1 > x0 ? t.AlphaAt(y, x0) : nullptr;
            for (int x = x0; x < x1; ++x, ++a) *a = baseOpacity.Trunc8[*a];
          };
          if (inU) {
            remap(lowerCov.Left, std::min(lowerCov.Right, upperCov.Left));
            remap(std::max(lowerCov.Left, upperCov.Right), lowerCov.Right);
          } else {
            remap(lowerCov.Left, lowerCov.Right);
          }
        }
      }
    });
    if (Progress) Progress(k);
  }
  outAlpha->Changed();
  Out.Changed();
  Result.Rect = final;
  Result.Visible = V[n - 1];
  return true;
}

}  // namespace zz
