// The commands of zuziriz-cli. Each returns the process exit code and writes
// its result to Out and its errors ("zuziriz-cli: ...") to Err.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/daz_json.h"  // DAZInfo, Thumbnail

namespace zz::cli {

enum : int {
  kExitOK = 0,
  kExitUsage = 2,   // bad command line
  kExitInput = 3,   // input missing, unreadable or of an unusable type
  kExitOutput = 4,  // output type unknown or the file could not be written
};

// Type, size, pixel format and image count of a picture; header fields and
// layer kinds of a DAZ document.
int Info(const std::string& File, std::FILE* Out, std::FILE* Err);
// The type File's extension names and the type its content shows, number and
// name each ("0 unknown" when there is none).
int Probe(const std::string& File, std::FILE* Out, std::FILE* Err);
// A flat picture converted to the type named by Output's extension.
int Convert(const std::string& Input, const std::string& Output, std::FILE* Err);
// A document (or a flat picture) flattened into one picture.
int Render(const std::string& Input, const std::string& Output, std::FILE* Err);
// The display names of the shape catalogue, one a line.
int Shapes(std::FILE* Out);
// A contact sheet of every catalogue shape with its name, Size pixels a square.
int ShapeSheet(const std::string& Output, int Size, std::FILE* Err);

}  // namespace zz::cli
