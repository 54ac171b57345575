#include "imageio/merged_save.h"

#include <exception>

#include "imageio/file_types.h"
#include "imageio/io.h"
#include "imageio/layered_format.h"

namespace zz {

namespace {

// Hosts the writer over the merged picture and forwards its progress to the
// calling document.
class TMergedHost final : public TIEIOHost {
 public:
  TMergedHost(TIELayerStack& Stack, TIEBitmap& Merged) : fStack(Stack), fMerged(Merged) {}
  TIEBitmap* IOCurrentBitmap() override { return &fMerged; }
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

// The composite, or false when the document could not be merged.
bool Merge(TIELayerStack& Stack, TIEBitmap& Merged, bool FastOutput) {
  try {
    return Stack.LayersSaveMergedTo(Merged, FastOutput) && !Merged.IsEmpty();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool LayersSaveMergedTo(TIELayerStack& Stack, const std::string& FileName, bool FastOutput,
                        std::string* Reason) {
  auto fail = [Reason](std::string Why) {
    if (Reason) *Reason = std::move(Why);
    return false;
  };
  TIEBitmap merged;
  // A merged picture is no layered document.
  if (IELayeredFormatOf(IESaveExtToFileFormat(IEExtractExtension(FileName))))
    return fail("a layered document cannot be written as one picture");
  if (FileName.empty()) return fail("no file name");
  if (!Merge(Stack, merged, FastOutput)) return fail("the layers cannot be merged into one picture");
  TMergedHost host(Stack, merged);
  TZuzirIzIO io(&host);
  try {
    if (io.SaveToFile(FileName, 0) && !io.Aborting()) return true;
    return fail(io.LastError());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

bool LayersSaveMergedTo(TIELayerStack& Stack, std::vector<uint8_t>& Out, TIOFileType FileType,
                        bool FastOutput) {
  Out.clear();
  TIEBitmap merged;
  if (IELayeredFormatOf(FileType) || !Merge(Stack, merged, FastOutput)) return false;
  TMergedHost host(Stack, merged);
  TZuzirIzIO io(&host);
  try {
    return io.SaveToBuffer(Out, FileType) && !io.Aborting();
  } catch (const std::exception&) {
    Out.clear();
    return false;
  }
}

bool LayersSaveMergedTo(TIELayerStack& Stack, std::ostream& Stream, TIOFileType FileType,
                        bool FastOutput) {
  std::vector<uint8_t> out;
  if (!LayersSaveMergedTo(Stack, out, FileType, FastOutput)) return false;
  Stream.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return Stream.good();
}

}  // namespace zz
