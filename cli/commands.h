// The commands of zuziriz-cli. The one-file commands return the process exit
// code and write their result to Out and their errors ("zuziriz-cli: ...") to
// Err; convert and render work on one input at a time and return what became
// of it, so that the batch runner can go on after a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/daz_json.h"  // DAZInfo, Thumbnail
#include "imageio/file_types.h"

namespace zz::cli {

enum : int {
  kExitOK = 0,
  kExitUsage = 2,   // bad command line
  kExitInput = 3,   // input missing, unreadable or of an unusable type
  kExitOutput = 4,  // output type unknown or the file could not be written
  kExitMemory = 5,  // a picture too big to allocate or above the pixel budget
  kExitDamaged = 6, // the input decoded with missing or corrupt data (output written)
};

// What became of one input: kExitOK, or an exit code and the line that says
// why ("cannot read 'a.png': No such file or directory"). A success may carry
// a note for the user in Message too.
struct TJobResult {
  int Code = kExitOK;
  std::string Message;
  // "warning: a.bmp: the picture is damaged (...)", printed as it is.
  std::string Warning;
};

struct TConvertOptions {
  // The output type, from the extension of the output or --format.
  TIOFileType OutputType = ioUnknown;
  // --compression: how DAZ documents store image layers; unset keeps the
  // editor's default.
  bool HasCompression = false;
  int32_t Compression = 0;
  // --dpi: the page resolution of a layered document written as PDF, SVG or PostScript.
  double Dpi = 96;
  // --accept-damaged: a damaged input is still warned about but succeeds.
  bool AcceptDamaged = false;
};

// "doc.pdf::2" names picture 2, counted from 0, of doc.pdf (a page of a PDF,
// a frame of a GIF, an entry of an icon); Index is -1 for a plain name. A
// file that is itself named so is taken as it is.
struct TInputName {
  std::string File;
  int32_t Index = -1;
};
TInputName SplitInputName(const std::string& Name);

// The type an output name (or a --format extension) asks for; ioUnknown when
// no writer takes it.
TIOFileType WritableType(const std::string& NameOrExtension);

// Type, size, pixel format and image count of a picture (as JSON with Json);
// a layered document as JSON always.
int Info(const std::string& File, bool Json, std::FILE* Out, std::FILE* Err);
// The type File's extension names and the type its content shows, number and
// name each ("0 unknown" when there is none).
int Probe(const std::string& File, std::FILE* Out, std::FILE* Err);
// One line per registered type: number, name, "read"/"write" as this system
// can, the extensions and a note ("writes HEIC and AVIF").
int Types(std::FILE* Out);
// Input converted to Output's type. Between layered types the layers are
// kept; a flat picture becomes a one-layer document; a layered document is
// not flattened into a picture (that is render).
TJobResult ConvertFile(const std::string& Input, const std::string& Output, const TConvertOptions& Options);
// A document (or a flat picture) flattened into one flat picture.
TJobResult RenderFile(const std::string& Input, const std::string& Output, const TConvertOptions& Options);
// The display names of the shape catalogue, one a line.
int Shapes(std::FILE* Out);
// A contact sheet of every catalogue shape with its name, Size pixels a square.
int ShapeSheet(const std::string& Output, int Size, std::FILE* Err);

}  // namespace zz::cli
