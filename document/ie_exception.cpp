/*
 * Formats the index error text; 64 bytes fit every 32-bit number.
 */
#include "document/ie_exception.h"

#include <cstdio>

namespace zz {

std::string FormatIndexOutOfBounds(int idx) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Index out of bounds (%d)", idx);
  return buf;
}

}  // namespace zz
