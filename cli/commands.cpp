/*
 * Carries out the commands on single files: describing a picture, listing types and shapes,
 * converting, rendering and drawing a sheet of shapes. Most picture work takes one path: ReadInput
 * opens the file and settles its type, LoadDocument decodes it into the layer stack of a
 * TDocument, and the command then prints or saves from that stack. Each step hands back a
 * TJobResult, and the first one that is not kExitOK ends the command. ConvertFile and RenderFile
 * return theirs for the caller to print, while the commands given an Err stream print their own
 * errors.
 */
#include "cli/commands.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "document/layer_stack.h"
#include "imageio/atomic_file.h"
#include "imageio/editor_defaults.h"
#include "imageio/io.h"
#include "imageio/layered_format.h"
#include "imageio/mapped_file.h"
#include "imageio/merged_save.h"
#include "imageio/stack_io_host.h"
#include "layers/canvas.h"
#include "layers/layer_factory.h"
#include "layers/shape_catalogue.h"
#include "layers/shape_drawing.h"

namespace zz::cli {

namespace {

// The names are indexed by the enum's value, so their order must follow TIEPixelFormat. A list
// shorter than kPixelFormatCount would leave null entries that callers print.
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

TJobResult Failed(int Code, const std::string& Message) { return TJobResult{Code, Message, {}}; }

// The exit code of a failed read or write of the input/output object.
int CodeOf(const TZuzirIzIO& io, int Otherwise) {
  // Running out of memory takes precedence over the caller's code, so it is reported the same way
  // for reads and writes.
  return io.LastErrorKind() == ioeNoMemory ? kExitMemory : Otherwise;
}

// Reads the file Input names and finds its type by content, then by
// extension. A large file is mapped, not copied.
TJobResult ReadInput(const std::string& Input, TIEInputFile& Bytes, TIOFileType& Type) {
  // The "::n" suffix is cut off here because the file is opened by its plain name; LoadDocument
  // splits Input again to get the index.
  const std::string File = SplitInputName(Input).File;
  std::string reason;
  if (!Bytes.Open(File, &reason)) return Failed(kExitInput, "cannot read '" + File + "': " + reason);
  Type = FindBufferFormat(Bytes.Data(), Bytes.Size());
  // The extension counts only when the content is not recognised, so a misnamed picture is still
  // read as what it is.
  if (Type == ioUnknown) Type = IEExtToFileFormat(IEExtractExtension(File));
  if (Type == ioUnknown) return Failed(kExitInput, "'" + File + "' is not a picture of a known type");
  return {};
}

// A document the way the window holds one: a layer stack whose input/output
// object starts from the editor's parameters.
struct TDocument {
  // Host keeps working on Stack, so Stack must be declared first: members are built in this order
  // and destroyed in reverse.
  TIELayerStack Stack{DefaultLayerFactory()};
  TStackIOHost Host{Stack};
  TDocument() { IEApplyEditorDefaults(Host.IO().Params()); }
  TZuzirIzIO& IO() { return Host.IO(); }
};

// How many pictures the file in Bytes holds, as its reader counts them when
// reading the first; 0 when even that cannot be read.
int32_t PictureCount(const TIEInputFile& Bytes, TIOFileType Type) {
  if (IELayeredFormatOf(Type)) return 1;
  // The count comes from a second decode into a throwaway bitmap and input/output object, which
  // leaves the caller's document and its error text untouched.
  TIEBitmap first;
  TZuzirIzIO io;
  IEApplyEditorDefaults(io.Params());
  io.AttachedBitmap(&first);
  try {
    if (!io.LoadFromBuffer(Bytes.Data(), Bytes.Size(), Type)) return 0;
  } catch (const std::bad_alloc&) {
    // The caller takes 0 as "count unknown" and falls back to the first read's own error.
    return 0;
  }
  return io.Params().ImageCount;
}

// For index 5 in a file of three, the text says it "holds 3 pictures (::0 to ::2)" and that "there
// is no picture 5".
std::string BeyondCountText(const std::string& File, int32_t Index, int32_t Count) {
  const std::string held = Count == 1 ? "holds one picture (::0)"
                                      : "holds " + std::to_string(Count) + " pictures (::0 to ::" +
                                            std::to_string(Count - 1) + ")";
  return "cannot read '" + File + "::" + std::to_string(Index) + "': '" + File + "' " + held +
         "; there is no picture " + std::to_string(Index);
}

// Loads Input's Bytes into Doc: a layered file's layers, or a flat picture
// (the one "::n" names) as layer 0. The bytes are released once the
// document holds them.
TJobResult LoadDocument(const std::string& Input, TIEInputFile& bytes, TIOFileType Type, TDocument& Doc) {
  const TInputName name = SplitInputName(Input);
  const int32_t index = name.Index < 0 ? 0 : name.Index;
  // The reader picks its picture from this parameter, so it must be set before the load. A name
  // without "::n" means picture 0.
  Doc.IO().Params().ImageIndex = index;
  bool ok = false;
  try {
    ok = Doc.IO().LoadFromBuffer(bytes.Data(), bytes.Size(), Type);
  } catch (const std::bad_alloc&) {
    return Failed(kExitMemory, "cannot read '" + Input + "': not enough memory");
  }
  // Readers of one picture ignore the index, so the count decides; a reader
  // of several refuses an index beyond them, often without saying why.
  if (ok && index >= Doc.IO().Params().ImageCount)
    return Failed(kExitInput, BeyondCountText(name.File, index, Doc.IO().Params().ImageCount));
  // Counting decodes the file again, so it is done only for a failed read of a later picture, and
  // not after memory ran out. If the index is within the count, the reader's own error below is
  // reported.
  if (!ok && index > 0 && Doc.IO().LastErrorKind() != ioeNoMemory) {
    const int32_t count = PictureCount(bytes, Type);
    if (count > 0 && index >= count) return Failed(kExitInput, BeyondCountText(name.File, index, count));
  }
  if (!ok) {
    const std::string why = Doc.IO().LastError().empty() ? "cannot decode it as " + TypeName(Type)
                                                          : Doc.IO().LastError();
    return Failed(CodeOf(Doc.IO(), kExitInput), "cannot read '" + Input + "': " + why);
  }
  // The close comes after the failure branches because PictureCount reads the same bytes again.
  bytes.Close();
  return {};
}

// A finished job whose input was damaged gets the warning, and its own exit
// code unless damage is accepted.
TJobResult Finished(TJobResult Done, const std::string& Input, const std::string& Damage,
                    const TConvertOptions& Options) {
  // Called once the output is written: damage changes the warning and perhaps the code, never the
  // file.
  if (Damage.empty()) return Done;
  Done.Warning = "warning: " + Input + ": the picture is damaged (" + Damage + ")";
  if (!Options.AcceptDamaged) Done.Code = kExitDamaged;
  return Done;
}

}  // namespace

// "doc.pdf::2" gives {"doc.pdf", 2}. Anything that does not end in "::" and digits comes back
// whole with index -1, which callers treat as "no picture named".
TInputName SplitInputName(const std::string& Name) {
  const size_t at = Name.rfind("::");
  // The limit of 11 is the two colons plus nine digits, so stoll below cannot overflow and the
  // value fits an int32_t. An empty file name or an empty number is no suffix either.
  if (at == std::string::npos || at == 0 || at + 2 == Name.size() || Name.size() - at > 11)
    return {Name, -1};
  const std::string digits = Name.substr(at + 2);
  for (char c : digits)
    if (c < '0' || c > '9') return {Name, -1};
  const long long n = std::stoll(digits);
  // A file whose real name ends in "::2" wins over the suffix reading. With the error code passed
  // in, a failed lookup counts as "does not exist" instead of throwing.
  std::error_code ec;
  if (n > INT32_MAX || std::filesystem::exists(Name, ec)) return {Name, -1};
  return {Name.substr(0, at), int32_t(n)};
}

// Takes a file name or a bare extension: when no extension is found in the text, the whole text is
// tried as one. Layered types are accepted without looking at WriteFunction; other types need one.
TIOFileType WritableType(const std::string& NameOrExtension) {
  std::string ext = IEExtractExtension(NameOrExtension);
  if (ext.empty()) ext = NameOrExtension;
  const TIOFileType t = IESaveExtToFileFormat(ext);
  if (t == ioUnknown) return ioUnknown;
  if (IELayeredFormatOf(t)) return t;
  const TIEFileFormatInfo* info = IEFileFormatInfo(t);
  return info && info->WriteFunction ? t : ioUnknown;
}

int Info(const std::string& File, bool Json, std::FILE* Out, std::FILE* Err) {
  TIEInputFile bytes;
  TIOFileType type = ioUnknown;
  TJobResult r = ReadInput(File, bytes, type);
  if (r.Code != kExitOK) {
    std::fprintf(Err, "zuziriz-cli: %s\n", r.Message.c_str());
    return r.Code;
  }
  // This type is described straight from the file's bytes, before any layer stack is built, and
  // the Json flag plays no part.
  if (type == ioDAZ) return DAZInfo(SplitInputName(File).File, bytes.Data(), bytes.Size(), Out, Err);
  TDocument doc;
  TZuzirIzIO& io = doc.IO();
  r = LoadDocument(File, bytes, type, doc);
  if (r.Code != kExitOK) {
    std::fprintf(Err, "zuziriz-cli: %s\n", r.Message.c_str());
    return r.Code;
  }
  // Layered documents are printed as JSON whether or not Json was asked for; the text form below
  // covers flat pictures only.
  if (IELayeredFormatOf(type)) {
    const std::string json = StackDocumentJson(doc.Stack);
    std::fwrite(json.data(), 1, json.size(), Out);
    return kExitOK;
  }
  // LoadDocument puts a flat picture in layer 0, so its size and format are read there.
  const TIEBitmap& picture = *doc.Stack.Layers(0)->GetBitmap();
  const TIOParams& p = io.Params();
  if (Json) {
    TJsonWriter j;
    j.BeginObject();
    j.Key("Type");
    j.Int(type);
    j.Key("TypeName");
    j.String(TypeName(type));
    j.Key("Width");
    j.Int(picture.Width());
    j.Key("Height");
    j.Int(picture.Height());
    j.Key("PixelFormat");
    j.String(PixelFormatName(picture.PixelFormat()));
    // The format in the file can differ from the one the picture was decoded to, so both are
    // given.
    j.Key("StoredPixelFormat");
    j.String(PixelFormatName(p.NativePixelFormat));
    j.Key("Alpha");
    j.Bool(picture.HasAlphaChannel());
    j.Key("ImageCount");
    j.Int(p.ImageCount);
    j.Key("ICCProfile");
    j.Bool(p.ICC_Present);
    j.EndObject();
    std::fprintf(Out, "%s\n", j.Text().c_str());
    return kExitOK;
  }
  std::fprintf(Out, "File: %s\n", File.c_str());
  std::fprintf(Out, "Type: %d (%s)\n", type, TypeName(type).c_str());
  std::fprintf(Out, "Size: %d x %d\n", picture.Width(), picture.Height());
  std::fprintf(Out, "Pixel format: %s (stored as %s)\n", PixelFormatName(picture.PixelFormat()),
               PixelFormatName(p.NativePixelFormat));
  std::fprintf(Out, "Alpha channel: %s\n", picture.HasAlphaChannel() ? "yes" : "no");
  std::fprintf(Out, "Images: %d\n", p.ImageCount);
  std::fprintf(Out, "ICC profile: %s\n", p.ICC_Present ? "yes" : "no");
  return kExitOK;
}

// Uses the name as given, without splitting off "::n", and shows both guesses side by side so that
// a wrong extension stands out. An unknown type is an answer, not an error; only an unreadable
// file fails.
int Probe(const std::string& File, std::FILE* Out, std::FILE* Err) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!IEReadFileBytes(File, bytes, &reason)) {
    std::fprintf(Err, "zuziriz-cli: cannot read '%s': %s\n", File.c_str(), reason.c_str());
    return kExitInput;
  }
  const TIOFileType byExt = IEExtToFileFormat(IEExtractExtension(File));
  const TIOFileType byContent = FindBufferFormat(bytes.data(), bytes.size());
  std::fprintf(Out, "extension: %d %s\n", byExt, TypeName(byExt).c_str());
  std::fprintf(Out, "content: %d %s\n", byContent, TypeName(byContent).c_str());
  return kExitOK;
}

int Types(std::FILE* Out) {
  for (const TIEFileFormatInfo& e : IEFileFormats()) {
    if (e.Extensions.empty()) continue;  // reached through parameters only
    TIEFileTypeAbility a = IEFileTypeAbilityOf(e);
    // Layered types are marked readable and writable here, whatever the general lookup said,
    // because the commands handle them as documents.
    if (IELayeredFormatOf(e.FileType)) a = {true, true, "layered document"};
    std::string ext;
    // A list such as "JPG;JPEG" becomes "jpg jpeg". The cast matters because tolower is undefined
    // for negative char values.
    for (char c : e.Extensions) ext.push_back(c == ';' ? ' ' : char(std::tolower(static_cast<unsigned char>(c))));
    // The four texts are all ten characters wide, which keeps the extension column aligned.
    const char* can = a.Read && a.Write ? "read write" : a.Read ? "read      " : a.Write ? "     write" : "  -       ";
    std::fprintf(Out, "%3d  %-28s %s  %s%s%s\n", e.FileType, e.FullName.c_str(), can, ext.c_str(),
                 a.Note.empty() ? "" : "  (", (a.Note.empty() ? std::string() : a.Note + ")").c_str());
  }
  return kExitOK;
}

TJobResult ConvertFile(const std::string& Input, const std::string& Output,
                       const TConvertOptions& Options) {
  const TIOFileType outType = Options.OutputType;
  // The output type is checked before the input is opened, so a hopeless job costs no read.
  if (outType == ioUnknown)
    return Failed(kExitOutput, "cannot write pictures of the type of '" + Output + "'");
  TIEInputFile bytes;
  TIOFileType inType = ioUnknown;
  TJobResult r = ReadInput(Input, bytes, inType);
  if (r.Code != kExitOK) return r;
  // Only layered to flat is refused, since it would need merging; a flat picture may become a
  // layered document with one layer.
  if (IELayeredFormatOf(inType) && !IELayeredFormatOf(outType))
    return Failed(kExitInput, "'" + Input + "' is a layered document; use 'render' to flatten it");
  TDocument doc;
  r = LoadDocument(Input, bytes, inType, doc);
  if (r.Code != kExitOK) return r;
  TZuzirIzIO& io = doc.IO();
  const std::string damage = io.LastDamage();  // the save starts afresh
  // Set after the load and before the save; without the option, the parameter stays as the
  // defaults and the load left it.
  if (Options.HasCompression) io.Params().DAZ_Compression = Options.Compression;
  bool ok = false;
  try {
    ok = io.SaveToFile(Output, outType);
  } catch (const std::bad_alloc&) {
    return Failed(kExitMemory, "cannot write '" + Output + "': not enough memory");
  }
  if (!ok) return Failed(CodeOf(io, kExitOutput), "cannot write '" + Output + "': " + io.LastError());
  return Finished({}, Input, damage, Options);
}

// Accepts flat and layered inputs alike and writes the merged picture. Unlike ConvertFile, it
// encodes into memory first and touches the output file only at the end, so a failed encoding
// leaves an existing output as it was.
TJobResult RenderFile(const std::string& Input, const std::string& Output,
                      const TConvertOptions& Options) {
  const TIOFileType outType = Options.OutputType;
  if (outType != ioUnknown && IELayeredFormatOf(outType))
    return Failed(kExitOutput,
                  "'" + Output + "' is a layered type; use 'convert' to write a layered document");
  if (outType == ioUnknown)
    return Failed(kExitOutput, "cannot write pictures of the type of '" + Output + "'");
  TIEInputFile bytes;
  TIOFileType inType = ioUnknown;
  TJobResult r = ReadInput(Input, bytes, inType);
  if (r.Code != kExitOK) return r;
  TDocument doc;
  r = LoadDocument(Input, bytes, inType, doc);
  if (r.Code != kExitOK) return r;
  // Copied before the merged save, for the warning that Finished adds at the end.
  const std::string damage = doc.IO().LastDamage();
  // A document that only declares a huge canvas fails before any work.
  if (std::string excess = doc.Stack.MergedPixelBudgetExcess(); !excess.empty())
    return Failed(kExitMemory, "cannot render '" + Input + "': " + excess);
  std::vector<uint8_t> encoded;
  // A layered document stays vector in PDF, SVG and PostScript; the page
  // takes its title from the output's name.
  TMergedSaveOptions save;
  save.Dpi = Options.Dpi;
  // An output of "out/plan.pdf" gives the title "plan".
  save.Title = std::filesystem::path(Output).stem().string();
  save.Encapsulated = IEExtractExtension(Output) == "eps";
  TIEVectorExportReport report;
  try {
    if (!LayersSaveMergedTo(doc.Stack, encoded, outType, save, &report))
      return Failed(kExitOutput, "cannot write '" + Output + "': " +
                                     (report.Error.empty() ? "the picture cannot be encoded as " + TypeName(outType)
                                                           : report.Error));
  } catch (const std::bad_alloc&) {
    return Failed(kExitMemory, "cannot write '" + Output + "': not enough memory");
  }
  // The file is written in one atomic step, so a failure here does not leave half a picture under
  // the output's name.
  if (!IEWriteFileAtomic(Output, encoded))
    return Failed(kExitOutput, "cannot write '" + Output + "': " + std::strerror(errno));
  TJobResult done;
  // This message goes with a successful result: the code stays kExitOK, so RunBatch prints it but
  // does not count a failure.
  if (!report.Rasterised.empty())
    done.Message = "'" + Output + "': drawn as pictures: " + RasterisedLayersText(report);
  return Finished(done, Input, damage, Options);
}

// The order is that of the enum values, the same order in which ShapeSheet fills its cells.
int Shapes(std::FILE* Out) {
  for (int i = 0; i < kShapeCount; ++i)
    std::fprintf(Out, "%s\n", ShapeDisplayName(static_cast<TIEShape>(i)).c_str());
  return kExitOK;
}

int ShapeSheet(const std::string& Output, int Size, std::FILE* Err) {
  // Size sets both the cell height and width, so this range also bounds the sheet allocated below.
  if (Size < 16 || Size > 512) {
    std::fprintf(Err, "zuziriz-cli: --size must be between 16 and 512\n");
    return kExitUsage;
  }
  const TIOFileType outType = WritableType(Output);
  if (outType == ioUnknown || IELayeredFormatOf(outType)) {
    std::fprintf(Err, "zuziriz-cli: cannot write pictures of the type of '%s'\n", Output.c_str());
    return kExitOutput;
  }
  // Eight columns of rows: the preview square and the name beside it.
  const int cols = 8, rowH = Size + 6, colW = Size + 8 + 200;
  // Rounds up so that a part-filled last row gets its space: 17 shapes would give (17 + 7) / 8 = 3
  // rows.
  const int rows = (kShapeCount + cols - 1) / cols;
  TIEBitmap sheet;
  if (!sheet.Allocate(cols * colW, rows * rowH, TColor(0xFFFFFF), 255)) {
    std::fprintf(Err, "zuziriz-cli: cannot allocate a %d \u00d7 %d picture\n", cols * colW, rows * rowH);
    return kExitMemory;
  }
  {
    // The inner block ends the canvas before the sheet is encoded.
    TIECanvas canvas(sheet);
    for (int i = 0; i < kShapeCount; ++i) {
      // Cells fill row by row. With Size 64 a cell is 272 by 70, so shape 10 lands in column 2 of
      // row 1, at x = 544, y = 70.
      const int x = (i % cols) * colW, y = (i / cols) * rowH;
      DrawShapePreview(canvas, TRect{x, y, x + colW, y + rowH}, true, true, TColor(0x2060C0),
                       static_cast<TIEShape>(i));
    }
  }
  TZuzirIzIO io;
  IEApplyEditorDefaults(io.Params());
  // The object works on the sheet itself, which is declared earlier and so outlives it.
  io.AttachedBitmap(&sheet);
  if (!io.SaveToFile(Output, outType)) {
    std::fprintf(Err, "zuziriz-cli: cannot write '%s': %s\n", Output.c_str(), io.LastError().c_str());
    return CodeOf(io, kExitOutput);
  }
  return kExitOK;
}

}  // namespace zz::cli
