// TZuzirIzIO: loads and saves the current image in any registered raster
// format, choosing the codec by file type number, extension or content.
//
// The object acts on "the current bitmap". Owned by a view it asks its host
// (TIEIOHost, implemented by the layer stack) for that bitmap; without a host
// it works on the bitmap given to AttachedBitmap. Failure of an input/output
// operation is reported by Aborting() and a false result, never by an
// exception; the exceptions are a missing bitmap ("Active layer does not
// contain a bitmap", "Bitmap is not valid") and the vector-object types 25
// and 27 on loading ("Vector object view is unavailable").
//
// Layered types other than DAZ (OpenRaster, 35) go to a TIELayeredHandler
// when the owner of the layer stack installed one; without it type 35 loads
// its merged picture into the current bitmap and cannot be saved.
//
// Stream forms: LoadFromStream reads the rest of a std::istream (at most
// kMaxInputFileSize bytes), so the picture must be the last thing in it; a
// caller that holds an embedded picture passes its bytes to LoadFromBuffer.
// SaveToStream writes the encoded file at the stream's position.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "document/raster_image.h"
#include "imageio/file_types.h"
#include "imageio/io_params.h"

namespace zz {

namespace msg {
inline constexpr const char* kNoBitmapInLayer = "Active layer does not contain a bitmap";
inline constexpr const char* kBitmapNotValid = "Bitmap is not valid";
inline constexpr const char* kNoVectorView = "Vector object view is unavailable";
}  // namespace msg

// End-of-work codes passed to TIEIOHost::IOFinishWork.
enum : int32_t { ioFinishOK = 0, ioFinishNoFormat = 8 };

// What the owner of a TZuzirIzIO (the layer stack) provides.
class TIEIOHost {
 public:
  virtual ~TIEIOHost() = default;
  // The current layer's bitmap, or null when the current layer holds none.
  virtual TIEBitmap* IOCurrentBitmap() = 0;
  // Makes layer 0 (the background image) the current layer.
  virtual void IOSelectLayer0() = 0;
  // Progress of the running operation in percent.
  virtual void IOProgress(int32_t Percent) { (void)Percent; }
  // End of an operation; Code is ioFinishOK or ioFinishNoFormat.
  virtual void IOFinishWork(int32_t Code) { (void)Code; }
  // A load replaced the current bitmap: refresh the view.
  virtual void IOImageChanged() {}
};

// DAZ (type 26) reading and writing, installed by the module that knows the
// layered document. Both return false when the operation failed.
class TIEDAZHandler {
 public:
  virtual ~TIEDAZHandler() = default;
  // Replaces (or with Append extends) the document's layers from a DAZ stream.
  virtual bool LoadDAZ(const uint8_t* data, size_t size, bool Append, TIOParams& Params) = 0;
  // Appends the document in DAZ form to out.
  virtual bool SaveDAZ(std::vector<uint8_t>& out, bool SelectedOnly, TIOParams& Params) = 0;
};

// Reading and writing layered types other than DAZ, installed by whoever owns
// the layer stack. Load replaces the document (unchanged on failure), Save
// appends the document in that type to out; both return false on failure.
class TIELayeredHandler {
 public:
  virtual ~TIELayeredHandler() = default;
  virtual bool LoadLayered(TIOFileType FileType, const uint8_t* data, size_t size,
                           TIOParams& Params) = 0;
  virtual bool SaveLayered(TIOFileType FileType, std::vector<uint8_t>& out, TIOParams& Params) = 0;
};

class TZuzirIzIO {
 public:
  explicit TZuzirIzIO(TIEIOHost* Host = nullptr) : fHost(Host) {}

  TIOParams& Params() { return fParams; }
  const TIOParams& Params() const { return fParams; }
  // Whether the last operation failed.
  bool Aborting() const { return fAborting; }

  TIEIOHost* Host() const { return fHost; }
  void SetHost(TIEIOHost* Host) { fHost = Host; }
  // The bitmap acted on when there is no host (not owned).
  TIEBitmap* AttachedBitmap() const { return fAttached; }
  void AttachedBitmap(TIEBitmap* Bitmap) { fAttached = Bitmap; }
  // Not owned; null until the DAZ module installs it (type 26 then fails).
  void SetDAZHandler(TIEDAZHandler* Handler) { fDAZ = Handler; }
  TIEDAZHandler* DAZHandler() const { return fDAZ; }
  // Not owned; null until the owner of the layer stack installs it.
  void SetLayeredHandler(TIELayeredHandler* Handler) { fLayered = Handler; }
  TIELayeredHandler* LayeredHandler() const { return fLayered; }

  // The editor's Open: type from the extension, then (bCheckUnknown) from the
  // content. "name::n" loads image n of "name".
  bool LoadFromFile(const std::string& FileName, bool bCheckUnknown);
  // Load with a given type; 0 = find it from the content.
  bool LoadFromFile(const std::string& FileName, TIOFileType FileFormat);
  bool LoadFromBuffer(const uint8_t* data, size_t size, TIOFileType FileType);
  bool LoadFromStream(std::istream& Stream, TIOFileType FileType);

  // The editor's Save; ImageFormat < 1 takes the type from the extension, then
  // from Params().FileType, then JPEG. The file is replaced atomically; on
  // failure the old file stays. Returns !Aborting().
  bool SaveToFile(const std::string& FileName, TIOFileType ImageFormat);
  bool SaveToBuffer(std::vector<uint8_t>& out, TIOFileType FileType);
  bool SaveToStream(std::ostream& Stream, TIOFileType FileType);

  // Type 26 through the installed handler.
  bool LoadFromFileDAZ(const std::string& FileName, bool Append);
  bool LoadFromStreamDAZ(std::istream& Stream, bool Append);
  bool SaveToFileDAZ(const std::string& FileName, bool SelectedOnly);
  bool SaveToStreamDAZ(std::ostream& Stream, bool SelectedOnly);

 private:
  // The bitmap to load into or save from (switching to layer 0 when the
  // current layer has none); throws when there is none.
  TIEBitmap& TargetBitmap();
  bool DecodeInto(const uint8_t* data, size_t size, TIOFileType FileType);
  bool Encode(std::vector<uint8_t>& out, TIOFileType FileType);
  void Finish(int32_t Code);

  TIOParams fParams;
  bool fAborting = false;
  TIEIOHost* fHost = nullptr;
  TIEBitmap* fAttached = nullptr;
  TIEDAZHandler* fDAZ = nullptr;
  TIELayeredHandler* fLayered = nullptr;
  int32_t fDepth = 0;  // nested loads report no end of work of their own
};

}  // namespace zz
