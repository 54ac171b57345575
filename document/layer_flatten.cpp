#include "document/layer_flatten.h"

#include <algorithm>
#include <cstring>

#include "document/blend.h"
#include "document/colors.h"
#include "document/merge_kernels.h"
#include "document/thread_pool.h"

namespace zz {

namespace {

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

// One pairwise step, prepared before any row is touched.
struct TStep {
  const TMergeSource* Src = nullptr;
  const TIEBitmap* Alpha = nullptr;
  TMergeOpacity Upper{255, 1.0};
  const TMergeOpacity* Lower = nullptr;
  TBlendColorRow Blend = nullptr;
  TRect UpperCov, LowerCov;  // in document pixels, inside the result
  bool Bake = false;         // bake the base's own opacity into pixels the upper misses
};

// Everything the row loop reads.
struct TFlatten {
  const TTarget& Out;
  const TMergeSource& Base;
  const TIEBitmap* BaseAlpha;
  const TMergeOpacity& BaseOpacity;
  TRect BaseCov;
  const std::vector<TStep>& Steps;
  std::vector<uint8_t> Pattern;  // one result row of the background colour

  // The row before any upper layer: the base where it lies, the background
  // colour with alpha 0 elsewhere. Returns the columns where the row is
  // opaque for good (the lower opacity there is exactly 1 in every step).
  TRect StartRow(int y) const {
    const TRect& a = Out.Area;
    auto fill = [&](int x0, int x1) {
      if (x1 <= x0) return;
      std::memcpy(Out.At(y, x0), Pattern.data(), size_t(x1 - x0) * 3);
      std::memset(Out.AlphaAt(y, x0), 0, size_t(x1 - x0));
    };
    if (!HasRow(BaseCov, y)) {
      fill(a.Left, a.Right);
      return TRect{};
    }
    fill(a.Left, BaseCov.Left);
    fill(BaseCov.Right, a.Right);
    const size_t cw = size_t(BaseCov.Width());
    const TSourceRow src(*Base.Pixels, BaseAlpha, Base.Rect, y);
    std::memcpy(Out.At(y, BaseCov.Left), src.At(BaseCov.Left), cw * 3);
    uint8_t* da = Out.AlphaAt(y, BaseCov.Left);
    uint8_t all = 255;
    if (BaseAlpha) {
      const uint8_t* sa = src.AlphaAt(BaseCov.Left);
      std::memcpy(da, sa, cw);
      for (size_t i = 0; i < cw; ++i) all &= sa[i];
    } else {
      std::memset(da, 255, cw);
    }
    return all == 255 && BaseOpacity.Identity() ? TRect{BaseCov.Left, y, BaseCov.Right, y + 1} : TRect{};
  }

  void MergeRow(const TStep& st, int y, const TRect& opaque, std::vector<uint8_t>& blended) const {
    const bool inU = HasRow(st.UpperCov, y), inL = HasRow(st.LowerCov, y);
    if (inU) {
      const TRect& uc = st.UpperCov;
      const TSourceRow src(*st.Src->Pixels, st.Alpha, st.Src->Rect, y);
      auto copy = [&](int x0, int x1) {
        if (x1 > x0) CopyRowUpperOnly(src.At(x0), src.AlphaAt(x0), Out.At(y, x0), Out.AlphaAt(y, x0), x1 - x0, st.Upper);
      };
      const int b0 = inL ? std::max(uc.Left, st.LowerCov.Left) : 0;
      const int b1 = inL ? std::min(uc.Right, st.LowerCov.Right) : 0;
      if (b0 < b1) {
        copy(uc.Left, b0);
        copy(b1, uc.Right);
        const uint8_t* cu = src.At(b0);  // the upper colour of column b0 onwards
        if (st.Blend) {
          blended.resize(size_t(b1 - b0) * 3);
          st.Blend(cu, Out.At(y, b0), blended.data(), b1 - b0);
          // Composited (not merged) sources: where the lower picture is
          // partly transparent the mode acts only as far as there is
          // something below, cu + (B(cb, cu) - cu) * ab.
          const uint8_t* la = Out.AlphaAt(y, b0);
          uint8_t* bl = blended.data();
          for (int i = 0; st.Src->ModeOnBackdropOnly && i < b1 - b0; ++i) {
            if (la[i] == 255 && st.Lower->OpaqueAt255()) continue;
            const float ab = st.Lower->Real[la[i]];
            for (int c = 0; c < 3; ++c) {
              const size_t o = size_t(i) * 3 + size_t(c);
              bl[o] = static_cast<uint8_t>(std::clamp(int(cu[o] + (bl[o] - cu[o]) * ab + 0.5f), 0, 255));
            }
          }
          cu = blended.data();
        }
        auto general = [&](int x0, int x1) {
          if (x1 > x0)
            MergeRowOver(cu + 3 * (x0 - b0), src.AlphaAt(x0), Out.At(y, x0), Out.AlphaAt(y, x0), x1 - x0, st.Upper,
                         *st.Lower);
        };
        int o0 = b0, o1 = b0;
        if (HasRow(opaque, y)) {
          o0 = std::clamp(opaque.Left, b0, b1);
          o1 = std::clamp(opaque.Right, o0, b1);
        }
        general(b0, o0);
        if (o1 > o0) MergeRowOverOpaque(cu + 3 * (o0 - b0), src.AlphaAt(o0), Out.At(y, o0), o1 - o0, st.Upper);
        general(o1, b1);
      } else {
        copy(uc.Left, uc.Right);
      }
    }
    if (st.Bake && inL) {
      auto remap = [&](int x0, int x1) {
        uint8_t* a = x1 > x0 ? Out.AlphaAt(y, x0) : nullptr;
        for (int x = x0; x < x1; ++x, ++a) *a = BaseOpacity.Trunc8[*a];
      };
      const TRect& lc = st.LowerCov;
      if (inU) {
        remap(lc.Left, std::min(lc.Right, st.UpperCov.Left));
        remap(std::max(lc.Left, st.UpperCov.Right), lc.Right);
      } else {
        remap(lc.Left, lc.Right);
      }
    }
  }

  // Every step on rows [y0, y1), row by row, so a result row stays in the
  // cache while all layers are merged onto it.
  void Rows(int y0, int y1) const {
    std::vector<uint8_t> blended;
    for (int y = y0; y < y1; ++y) {
      const TRect opaque = StartRow(y);
      for (const TStep& st : Steps) MergeRow(st, y, opaque, blended);
    }
  }
};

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
    TRect r = crop ? R[k - 1] : UnionRect(R[k - 1], s.Rect);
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

  // The base goes in as it is (raw alpha); its own opacity is applied by the
  // first step, as the first pairwise merge would.
  const TMergeSource& base = Sources[0];
  const TMergeOpacity baseOpacity(base.Transparency, base.Opacity);
  static const TMergeOpacity kPlain(255, 1.0);
  const TRect baseCov = V[0] ? IntersectRect(Coverage(base), t.Area) : TRect{};
  std::vector<TStep> steps;
  steps.reserve(n - 1);
  for (size_t k = 1; k < n; ++k) {
    const TMergeSource& s = Sources[k];
    TStep st;
    st.Src = &s;
    st.Alpha = UsableAlpha(s);
    st.Upper = TMergeOpacity(s.Transparency, s.Opacity);
    st.Lower = k == 1 ? &baseOpacity : &kPlain;
    st.Blend = BlendColorRowFor(s.Operation);
    st.Bake = k == 1 && V[0] && !baseOpacity.Identity();
    // Until a layer is visible the lower picture is empty; after that it
    // covers the whole previous rectangle (the base: its own pixels).
    st.LowerCov = !V[k - 1] ? TRect{} : k == 1 ? baseCov : IntersectRect(R[k - 1], t.Area);
    st.UpperCov = s.Visible ? IntersectRect(IntersectRect(Coverage(s), R[k]), t.Area) : TRect{};
    if (!st.UpperCov.IsEmpty() || st.Bake) steps.push_back(std::move(st));
  }

  TFlatten f{t, base, UsableAlpha(base), baseOpacity, baseCov, steps, std::vector<uint8_t>(size_t(w) * 3)};
  const TRGB bg = TColor2TRGB(Background);
  for (size_t i = 0; i < f.Pattern.size(); i += 3) {
    f.Pattern[i] = bg.b;
    f.Pattern[i + 1] = bg.g;
    f.Pattern[i + 2] = bg.r;
  }
  // With a progress listener the rows go in n - 1 slabs, one report after
  // each, so the reports keep their count and spacing.
  const size_t slabs = Progress && n > 1 ? n - 1 : 1;
  const int64_t work = int64_t(w) * h * int64_t(std::max<size_t>(1, steps.size()));
  for (size_t k = 0; k < slabs; ++k) {
    const int y0 = t.Area.Top + int(int64_t(h) * int64_t(k) / int64_t(slabs));
    const int y1 = t.Area.Top + int(int64_t(h) * int64_t(k + 1) / int64_t(slabs));
    ParallelRows(y0, y1, work / int64_t(slabs), [&](int a, int b) { f.Rows(a, b); });
    if (Progress && n > 1) Progress(k + 1);
  }
  outAlpha->Changed();
  Out.Changed();
  Result.Rect = final;
  Result.Visible = V[n - 1];
  return true;
}

}  // namespace zz
