/*
 * Compares a picture's pixel count with the configured limit and words the refusal, which one
 * function returns as text and another throws.
 */
#include "document/pixel_budget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/global_settings.h"
#include "document/ie_exception.h"

namespace zz {

std::string IEFormatMegapixels(int64_t Pixels) {
  const double mp = double(Pixels) / 1e6;
  char text[48];
  if (mp >= 100) std::snprintf(text, sizeof text, "%.0f", std::round(mp));
  else std::snprintf(text, sizeof text, "%.3g", mp);
  return text;
}

std::string IEPixelBudgetExcess(int64_t Width, int64_t Height, const std::string& What) {
  // The limit is read on every call, so a changed setting takes effect at once.
  const int64_t limit = IEGlobalSettings().MaxDocumentPixels;
  // Sides held to 32 bits, so the product fits in 64.
  const int64_t w = std::clamp<int64_t>(Width, 0, INT32_MAX), h = std::clamp<int64_t>(Height, 0, INT32_MAX);
  // A count equal to the limit passes, and so does a zero or negative side, which the clamp turns
  // into 0.
  if (w * h <= limit) return {};
  return What + " is " + std::to_string(w) + " \u00D7 " + std::to_string(h) + " (" +
         IEFormatMegapixels(w * h) + " megapixels), above the limit of " + IEFormatMegapixels(limit) +
         " megapixels";
}

void IECheckPixelBudget(int64_t Width, int64_t Height, const std::string& What) {
  std::string excess = IEPixelBudgetExcess(Width, Height, What);
  if (!excess.empty()) throw EIEException(excess);
}

}  // namespace zz
