// libFuzzer target of the choice of a file type from content: any bytes give
// a registered type or 0, the same from a buffer and from a stream, and the
// stream is left where it was.
#include <cstdlib>
#include <sstream>
#include <string>

#include "imageio/file_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zz;
  const TIOFileType t = FindBufferFormat(data, size);
  if (t != ioUnknown && !IEFileFormatInfo(t)) std::abort();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  in.get();  // start one byte in, to see the position restored
  const std::streampos at = in.tellg();
  const TIOFileType fromStream = FindStreamFormat(in);
  if (size > 0) {
    if (in.tellg() != at) std::abort();
    if (fromStream != FindBufferFormat(data + 1, size - 1)) std::abort();
  }
  return 0;
}
