// The document pixel budget: flattening and rendering refuse canvases above
// IEGlobalSettings().MaxDocumentPixels, so a tiny file that declares a huge
// canvas fails at once instead of working for minutes and gigabytes.
#pragma once

#include <cstdint>
#include <string>

namespace zz {

// Empty when Width x Height is within the budget, else the user's words for
// why not: "the document's canvas is 65536 × 7168 (470 megapixels), above
// the limit of 256 megapixels" (What names the picture: "the document's
// canvas", "layer 3").
std::string IEPixelBudgetExcess(int64_t Width, int64_t Height,
                                const std::string& What = "the document's canvas");

// Raises EIEException with that text when the picture is above the budget.
void IECheckPixelBudget(int64_t Width, int64_t Height,
                        const std::string& What = "the document's canvas");

// Megapixels (10^6 pixels) as the messages write them: whole numbers from
// 100 on, three significant digits below.
std::string IEFormatMegapixels(int64_t Pixels);

}  // namespace zz
