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
// Layered types (DAZ 26, OpenRaster 35) go to their TIELayeredFormat: into
// and out of the host's layer stack when it has one; otherwise the file is
// flattened into the current bitmap on loading (DAZ_GetThumbnail: its stored
// thumbnail), and the bitmap is saved as a one-layer document.
//
// Every failure leaves its reason in LastError(), in the user's words: the
// codec's or format's own (Params().ErrorReason), errno's text for files
// that cannot be read or written, "not enough memory for a W × H picture",
// "unknown file format".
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
#include "imageio/codecs/io_params.h"

namespace zz {

class TIELayerStack;
class TIELayeredFormat;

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
  // The document layered files are read into and written from; null when the
  // host serves a plain picture.
  virtual TIELayerStack* IOLayerStack() { return nullptr; }
};

class TZuzirIzIO {
 public:
  explicit TZuzirIzIO(TIEIOHost* Host = nullptr) : fHost(Host) {}

  TIOParams& Params() { return fParams; }
  const TIOParams& Params() const { return fParams; }
  // Whether the last operation failed.
  bool Aborting() const { return fAborting; }
  // Why the last operation failed, "" after a success.
  const std::string& LastError() const { return fLastError; }
  TIOErrorKind LastErrorKind() const { return fLastErrorKind; }
  // What is wrong with the picture the last load delivered when it was
  // decoded with missing or corrupt data; "" when it is whole or nothing
  // was loaded.
  const std::string& LastDamage() const { return fLastDamage; }

  TIEIOHost* Host() const { return fHost; }
  void SetHost(TIEIOHost* Host) { fHost = Host; }
  // The bitmap acted on when there is no host (not owned).
  TIEBitmap* AttachedBitmap() const { return fAttached; }
  void AttachedBitmap(TIEBitmap* Bitmap) { fAttached = Bitmap; }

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

  // Type 26; Append adds the file's layers above the document's.
  bool LoadFromFileDAZ(const std::string& FileName, bool Append);
  bool LoadFromStreamDAZ(std::istream& Stream, bool Append);
  bool SaveToFileDAZ(const std::string& FileName, bool SelectedOnly);
  bool SaveToStreamDAZ(std::ostream& Stream, bool SelectedOnly);

 private:
  // The bitmap to load into or save from (switching to layer 0 when the
  // current layer has none); throws when there is none.
  TIEBitmap& TargetBitmap();
  bool DecodeInto(const uint8_t* data, size_t size, TIOFileType FileType, bool Append = false);
  bool DecodeLayered(const TIELayeredFormat& Format, const uint8_t* data, size_t size, bool Append,
                     TIOParams& p);
  bool Encode(std::vector<uint8_t>& out, TIOFileType FileType, bool SelectedOnly = false);
  bool EncodeLayered(const TIELayeredFormat& Format, std::vector<uint8_t>& out, bool SelectedOnly,
                     TIOParams& p);
  bool LoadLayeredFile(const std::string& FileName, TIOFileType FileType, bool Append);
  void Finish(int32_t Code);
  // Starts an operation: no failure yet (nested loads keep the outer one's).
  void Begin();
  // Records a failure: the reason p carries, else Kind and Reason.
  void Fail(const TIOParams& p, TIOErrorKind Kind, std::string Reason);
  void Fail(TIOErrorKind Kind, std::string Reason);

  TIOParams fParams;
  bool fAborting = false;
  TIEIOHost* fHost = nullptr;
  TIEBitmap* fAttached = nullptr;
  std::string fLastError;
  TIOErrorKind fLastErrorKind = ioeNone;
  std::string fLastDamage;
  int32_t fDepth = 0;  // nested loads report no end of work of their own
};

}  // namespace zz
