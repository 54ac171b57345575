// The one error class of the project. Messages are the fixed English texts
// users see in the window's error box.
#pragma once

#include <stdexcept>
#include <string>

namespace zz {

class EIEException : public std::runtime_error {
 public:
  explicit EIEException(const std::string& msg) : std::runtime_error(msg) {}
};

// Fixed messages; the ones with a number take it appended or formatted.
namespace msg {
inline constexpr const char* kIndexOutOfBounds = "Index out of bounds (%d)";
inline constexpr const char* kInvalidLayerType = "Layer insertion error - Invalid Type: ";
inline constexpr const char* kDestNot24 = "Dest bitmap must be ie24RGB";
inline constexpr const char* kAbstractCall = "Abstract error";
}  // namespace msg

// "Index out of bounds (%d)" with the index filled in.
std::string FormatIndexOutOfBounds(int idx);

}  // namespace zz
