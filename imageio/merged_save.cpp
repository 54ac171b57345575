/*
 * Writes a document's composite to a file, a buffer or a stream; the overloads taking options do
 * the work and the others wrap them. A document of several layers bound for PDF, SVG or PostScript
 * is exported as vector. In other cases layered file types are refused, the stack is composed into
 * one bitmap, and TZuzirIzIO encodes that bitmap through a small host that presents it as the
 * current picture.
 */
#include "imageio/merged_save.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "imageio/atomic_file.h"
#include "imageio/file_types.h"
#include "imageio/io.h"
#include "imageio/layered_format.h"

namespace zz {

namespace {

// Hosts the writer over the merged picture and forwards its progress to the
// calling document.
class TMergedHost final : public TIEIOHost {
 public:
  // Both are held by reference, so the stack and the picture must outlive the host.
  TMergedHost(TIELayerStack& Stack, TIEBitmap& Merged) : fStack(Stack), fMerged(Merged) {}
  TIEBitmap* IOCurrentBitmap() override { return &fMerged; }
  // Nothing to select: IOCurrentBitmap gives the merged picture whichever layer is current in the
  // document.
  void IOSelectLayer0() override {}
  void IOProgress(int32_t Percent) override {
    if (fStack.fOnProgress) fStack.fOnProgress(&fStack, Percent);
  }
  void IOFinishWork(int32_t /*Code*/) override {
    if (fStack.fOnFinishWork) fStack.fOnFinishWork(&fStack);
  }

 private:
  TIELayerStack& fStack;
  TIEBitmap& fMerged;
};

// The composite, or false (and why, when asked) when the document could not
// be merged.
bool Merge(TIELayerStack& Stack, TIEBitmap& Merged, bool FastOutput, std::string* Reason = nullptr) {
  try {
    // A merge that reports success but leaves an empty bitmap still counts as failure. Reason is
    // untouched then; it is set only from a caught exception.
    return Stack.LayersSaveMergedTo(Merged, FastOutput) && !Merged.IsEmpty();
  } catch (const std::exception& e) {
    if (Reason) *Reason = e.what();
    return false;
  }
}

// The vector form a layered document takes in FileType, if it has one.
bool VectorFormatOf(const TIELayerStack& Stack, TIOFileType FileType, bool Encapsulated,
                    TIEVectorFormat& Format) {
  // A document of one layer has no vector form here, so saving it as PDF goes through the flat
  // picture writer. Format is not written on false.
  if (!IsLayeredDocument(Stack)) return false;
  switch (FileType) {
    case ioPDF: Format = ievfPDF; return true;
    case ioSVG: Format = ievfSVG; return true;
    case ioPS: Format = Encapsulated ? ievfEPS : ievfPS; return true;
    default: return false;
  }
}

bool ExportVector(TIELayerStack& Stack, TIEVectorFormat Format, const TMergedSaveOptions& Options,
                  std::vector<uint8_t>& Out, TIEVectorExportReport& Report) {
  TIEVectorExportOptions o;
  o.Dpi = Options.Dpi;
  o.Title = Options.Title;
  const bool ok = ExportVectorDocument(Stack, Format, o, Out, Report);
  // No host takes part in the vector route, so the end of work is raised here, after failure as
  // well as success.
  if (Stack.fOnFinishWork) Stack.fOnFinishWork(&Stack);
  return ok;
}

}  // namespace

bool LayersSaveMergedTo(TIELayerStack& Stack, const std::string& FileName, bool FastOutput,
                        std::string* Reason) {
  TMergedSaveOptions o;
  o.FastOutput = FastOutput;
  TIEVectorExportReport report;
  const bool ok = LayersSaveMergedTo(Stack, FileName, o, &report);
  // Reason keeps its old value on success.
  if (!ok && Reason) *Reason = report.Error;
  return ok;
}

bool LayersSaveMergedTo(TIELayerStack& Stack, const std::string& FileName,
                        const TMergedSaveOptions& Options, TIEVectorExportReport* Report) {
  TIEVectorExportReport local;
  TIEVectorExportReport& report = Report ? *Report : local;
  report = TIEVectorExportReport{};
  auto fail = [&report](std::string Why) {
    report.Error = std::move(Why);
    return false;
  };
  const bool FastOutput = Options.FastOutput;
  const std::string ext = IEExtractExtension(FileName);
  TIEVectorFormat format;
  // An empty name skips the vector route and is refused below. The eps extension selects the
  // encapsulated form even when Options.Encapsulated is false.
  if (!FileName.empty() &&
      VectorFormatOf(Stack, IESaveExtToFileFormat(ext), Options.Encapsulated || ext == "eps", format)) {
    TMergedSaveOptions o = Options;
    // With no title given, "out/plan.svg" is titled "plan".
    if (o.Title.empty()) o.Title = std::filesystem::path(FileName).stem().string();
    std::vector<uint8_t> out;
    if (!ExportVector(Stack, format, o, out, report)) return false;
    // errno must be read straight after the failed write, before another call can change it.
    if (!IEWriteFileAtomic(FileName, out)) return fail(std::strerror(errno));
    return true;
  }
  TIEBitmap merged;
  // A merged picture is no layered document.
  if (IELayeredFormatOf(IESaveExtToFileFormat(IEExtractExtension(FileName))))
    return fail("a layered document cannot be written as one picture");
  if (FileName.empty()) return fail("no file name");
  std::string why;
  // The reason stays empty when the merge fails without an exception, hence the general sentence
  // as a fallback.
  if (!Merge(Stack, merged, FastOutput, &why))
    return fail(why.empty() ? "the layers cannot be merged into one picture" : why);
  TMergedHost host(Stack, merged);
  TZuzirIzIO io(&host);
  try {
    // Both tests are needed: a save that returns true with the abort flag raised is still reported
    // as failed.
    if (io.SaveToFile(FileName, 0) && !io.Aborting()) return true;
    return fail(io.LastError());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

bool LayersSaveMergedTo(TIELayerStack& Stack, std::vector<uint8_t>& Out, TIOFileType FileType,
                        bool FastOutput) {
  TMergedSaveOptions o;
  o.FastOutput = FastOutput;
  return LayersSaveMergedTo(Stack, Out, FileType, o, nullptr);
}

bool LayersSaveMergedTo(TIELayerStack& Stack, std::vector<uint8_t>& Out, TIOFileType FileType,
                        const TMergedSaveOptions& Options, TIEVectorExportReport* Report) {
  const bool FastOutput = Options.FastOutput;
  Out.clear();
  TIEVectorFormat format;
  if (VectorFormatOf(Stack, FileType, Options.Encapsulated, format)) {
    TIEVectorExportReport local;
    return ExportVector(Stack, format, Options, Out, Report ? *Report : local);
  }
  TIEBitmap merged;
  if (IELayeredFormatOf(FileType)) return false;
  if (!Merge(Stack, merged, FastOutput, Report ? &Report->Error : nullptr)) return false;
  TMergedHost host(Stack, merged);
  TZuzirIzIO io(&host);
  try {
    return io.SaveToBuffer(Out, FileType) && !io.Aborting();
  } catch (const std::exception&) {
    // Bytes encoded before the exception are dropped, so the caller gets no partial picture.
    Out.clear();
    return false;
  }
}

bool LayersSaveMergedTo(TIELayerStack& Stack, std::ostream& Stream, TIOFileType FileType,
                        bool FastOutput) {
  std::vector<uint8_t> out;
  if (!LayersSaveMergedTo(Stack, out, FileType, FastOutput)) return false;
  // The picture is encoded completely in memory first, so a failed encoding writes nothing to the
  // stream.
  Stream.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return Stream.good();
}

}  // namespace zz
