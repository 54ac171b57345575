#include "cli/commands.h"

#include <exception>
#include <string>
#include <vector>

#include "document/layer_stack.h"
#include "imageio/file_types.h"
#include "imageio/atomic_file.h"
#include "imageio/io.h"
#include "imageio/merged_save.h"
#include "layers/layer_factory.h"
#include "layers/canvas.h"
#include "layers/shape_catalogue.h"
#include "layers/shape_drawing.h"
#include "view/view.h"

namespace zz::cli {

namespace {

const char* PixelFormatName(TIEPixelFormat pf) {
  static const char* const names[kPixelFormatCount] = {
      "ieNull", "ie1g", "ie8p", "ie8g", "ie16g", "ie24RGB", "ie32f", "ieCMYK", "ie48RGB", "ieCIELab",
      "ie32RGB"};
  return pf < kPixelFormatCount ? names[pf] : "unknown";
}

std::string TypeName(TIOFileType t) {
  const TIEFileFormatInfo* info = IEFileFormatInfo(t);
  return info ? info->FullName : "unknown";
}

// Reads File and finds its type by content, then by extension. Reports and
// returns false when it cannot be read or has no known type.
bool ReadInput(const std::string& File, std::vector<uint8_t>& Bytes, TIOFileType& Type,
               std::FILE* Err) {
  if (!IEReadFileBytes(File, Bytes)) {
    std::fprintf(Err, "zuziriz-cli: cannot read '%s'\n", File.c_str());
    return false;
  }
  Type = FindBufferFormat(Bytes.data(), Bytes.size());
  if (Type == ioUnknown) Type = IEExtToFileFormat(IEExtractExtension(File));
  if (Type == ioUnknown) {
    std::fprintf(Err, "zuziriz-cli: '%s' is not a picture of a known type\n", File.c_str());
    return false;
  }
  return true;
}

// The type a flat output file gets from its extension, or 0 after reporting.
TIOFileType OutputType(const std::string& Output, std::FILE* Err) {
  const TIOFileType t = IESaveExtToFileFormat(IEExtractExtension(Output));
  const TIEFileFormatInfo* info = IEFileFormatInfo(t);
  if (t == ioUnknown || t == ioDAZ || !info || !info->WriteFunction) {
    std::fprintf(Err, "zuziriz-cli: cannot write pictures of the type of '%s'\n", Output.c_str());
    return ioUnknown;
  }
  return t;
}

}  // namespace

int Info(const std::string& File, std::FILE* Out, std::FILE* Err) {
  std::vector<uint8_t> bytes;
  TIOFileType type = ioUnknown;
  if (!ReadInput(File, bytes, type, Err)) return kExitInput;
  if (type == ioDAZ) return DAZInfo(File, bytes, Out, Err);
  TIEBitmap picture;
  TZuzirIzIO io;
  io.AttachedBitmap(&picture);
  if (!io.LoadFromBuffer(bytes.data(), bytes.size(), type) || picture.IsEmpty()) {
    std::fprintf(Err, "zuziriz-cli: cannot decode '%s' as %s\n", File.c_str(), TypeName(type).c_str());
    return kExitInput;
  }
  const TIOParams& p = io.Params();
  std::fprintf(Out, "File: %s\n", File.c_str());
  std::fprintf(Out, "Type: %d (%s)\n", type, TypeName(type).c_str());
  std::fprintf(Out, "Size: %d x %d\n", picture.Width(), picture.Height());
  std::fprintf(Out, "Pixel format: %s (stored as %s)\n", PixelFormatName(picture.PixelFormat()),
               PixelFormatName(p.NativePixelFormat));
  std::fprintf(Out, "Alpha channel: %s\n", picture.HasAlphaChannel() ? "yes" : "no");
  std::fprintf(Out, "Images: %d\n", p.ImageCount);
  return kExitOK;
}

int Probe(const std::string& File, std::FILE* Out, std::FILE* Err) {
  std::vector<uint8_t> bytes;
  if (!IEReadFileBytes(File, bytes)) {
    std::fprintf(Err, "zuziriz-cli: cannot read '%s'\n", File.c_str());
    return kExitInput;
  }
  const TIOFileType byExt = IEExtToFileFormat(IEExtractExtension(File));
  const TIOFileType byContent = FindBufferFormat(bytes.data(), bytes.size());
  std::fprintf(Out, "extension: %d %s\n", byExt, TypeName(byExt).c_str());
  std::fprintf(Out, "content: %d %s\n", byContent, TypeName(byContent).c_str());
  return kExitOK;
}

int Convert(const std::string& Input, const std::string& Output, std::FILE* Err) {
  std::vector<uint8_t> bytes;
  TIOFileType type = ioUnknown;
  if (!ReadInput(Input, bytes, type, Err)) return kExitInput;
  if (type == ioDAZ) {
    std::fprintf(Err, "zuziriz-cli: '%s' is a layered document; use 'render' to flatten it\n",
                 Input.c_str());
    return kExitInput;
  }
  const TIOFileType outType = OutputType(Output, Err);
  if (outType == ioUnknown) return kExitOutput;
  TIEBitmap picture;
  TZuzirIzIO io;
  io.AttachedBitmap(&picture);
  if (!io.LoadFromBuffer(bytes.data(), bytes.size(), type) || picture.IsEmpty()) {
    std::fprintf(Err, "zuziriz-cli: cannot decode '%s' as %s\n", Input.c_str(), TypeName(type).c_str());
    return kExitInput;
  }
  if (!io.SaveToFile(Output, outType)) {
    std::fprintf(Err, "zuziriz-cli: cannot write '%s'\n", Output.c_str());
    return kExitOutput;
  }
  return kExitOK;
}

int Render(const std::string& Input, const std::string& Output, std::FILE* Err) {
  std::vector<uint8_t> bytes;
  TIOFileType type = ioUnknown;
  if (!ReadInput(Input, bytes, type, Err)) return kExitInput;
  const TIOFileType outType = OutputType(Output, Err);
  if (outType == ioUnknown) return kExitOutput;
  // A view without a window: its input/output object reads layered documents
  // (DAZ, OpenRaster) into its stack and flat pictures into its background.
  TZuzirIzView view;
  TIELayerStack& stack = view;
  if (!view.IO().LoadFromBuffer(bytes.data(), bytes.size(), type)) {
    std::fprintf(Err, "zuziriz-cli: cannot decode '%s' as %s\n", Input.c_str(), TypeName(type).c_str());
    return kExitInput;
  }
  std::vector<uint8_t>().swap(bytes);  // the document is in memory now
  std::vector<uint8_t> encoded;
  if (!LayersSaveMergedTo(stack, encoded, outType) || !IEWriteFileAtomic(Output, encoded)) {
    std::fprintf(Err, "zuziriz-cli: cannot write '%s'\n", Output.c_str());
    return kExitOutput;
  }
  return kExitOK;
}

int Shapes(std::FILE* Out) {
  for (int i = 0; i < kShapeCount; ++i)
    std::fprintf(Out, "%s\n", ShapeDisplayName(static_cast<TIEShape>(i)).c_str());
  return kExitOK;
}

int ShapeSheet(const std::string& Output, int Size, std::FILE* Err) {
  if (Size < 16 || Size > 512) {
    std::fprintf(Err, "zuziriz-cli: --size must be between 16 and 512\n");
    return kExitUsage;
  }
  const TIOFileType outType = OutputType(Output, Err);
  if (outType == ioUnknown) return kExitOutput;
  // Eight columns of rows: the preview square and the name beside it.
  const int cols = 8, rowH = Size + 6, colW = Size + 8 + 200;
  const int rows = (kShapeCount + cols - 1) / cols;
  TIEBitmap sheet;
  if (!sheet.Allocate(cols * colW, rows * rowH, TColor(0xFFFFFF), 255)) {
    std::fprintf(Err, "zuziriz-cli: cannot allocate the contact sheet\n");
    return kExitOutput;
  }
  {
    TIECanvas canvas(sheet);
    for (int i = 0; i < kShapeCount; ++i) {
      const int x = (i % cols) * colW, y = (i / cols) * rowH;
      DrawShapePreview(canvas, TRect{x, y, x + colW, y + rowH}, true, true, TColor(0x2060C0),
                       static_cast<TIEShape>(i));
    }
  }
  TZuzirIzIO io;
  io.AttachedBitmap(&sheet);
  if (!io.SaveToFile(Output, outType)) {
    std::fprintf(Err, "zuziriz-cli: cannot write '%s'\n", Output.c_str());
    return kExitOutput;
  }
  return kExitOK;
}

}  // namespace zz::cli
