/*
 * Carries loads and saves through the same steps: Begin clears the last failure, the file is read
 * or encoded whole in memory, and Finish reports to the host. Loads meet in DecodeInto and saves
 * in Encode, which choose a layered format or a plain codec by type number. Both hand the codec a
 * copy of fParams and take it back only on success, so what a failed codec changed in it is
 * dropped. While fDepth is above zero, Begin and Finish do nothing, which lets an open by name try
 * two types yet stay one operation to the host.
 */
#include "imageio/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "document/ie_exception.h"
#include "imageio/atomic_file.h"
#include "imageio/layered_format.h"
#include "layers/layer_factory.h"

namespace zz {

namespace {

// "file.tif::2" -> ("file.tif", 2); a non-numeric index counts as 0.
bool SplitImageIndex(const std::string& FileName, std::string& name, int32_t& index) {
  // The last "::" splits the name, so "a::b::3" gives "a::b" and 3. Without one, name and index
  // are left as the caller set them.
  size_t p = FileName.rfind("::");
  if (p == std::string::npos) return false;
  name = FileName.substr(0, p);
  const std::string rest = FileName.substr(p + 2);
  char* end = nullptr;
  // strtol reports overflow only through errno, so it must be zero beforehand. "::7x" stops before
  // the end, "::-1" is negative and "::" is empty: each gives index 0 and still counts as indexed.
  errno = 0;
  long v = std::strtol(rest.c_str(), &end, 10);
  bool numeric = !rest.empty() && end && *end == 0 && errno == 0 && v >= 0 && v <= INT32_MAX;
  index = numeric ? int32_t(v) : 0;
  return true;
}

// Converted to 24-bit unless black-and-white or already 24-bit, for writers
// that take whatever they are given.
const TIEBitmap& GenericWriteSource(const TIEBitmap& bmp, TIEBitmap& tmp) {
  // The result refers either to bmp or to tmp, so the caller must keep both alive while using it.
  // The source bitmap itself is not converted.
  if (bmp.PixelFormat() == ie1g || bmp.PixelFormat() == ie24RGB) return bmp;
  tmp.Assign(bmp);
  tmp.SetPixelFormat(ie24RGB);
  return tmp;
}

}  // namespace

// Nested calls stay silent: the outermost operation makes the one report, with its own code.
void TZuzirIzIO::Finish(int32_t Code) {
  if (!fHost || fDepth > 0) return;
  fHost->IOProgress(100);
  fHost->IOFinishWork(Code);
}

// With a host the attached bitmap is ignored. Falling back to layer 0 changes the host's current
// layer, and that selection stays after the operation.
TIEBitmap& TZuzirIzIO::TargetBitmap() {
  if (!fHost) {
    if (!fAttached) throw EIEException(msg::kBitmapNotValid);
    return *fAttached;
  }
  TIEBitmap* b = fHost->IOCurrentBitmap();
  if (!b) {
    fHost->IOSelectLayer0();
    b = fHost->IOCurrentBitmap();
    if (!b) throw EIEException(msg::kNoBitmapInLayer);
  }
  return *b;
}

namespace {

// An unregistered number still gets a printable name, such as "type 30", so that failure messages
// can be built for it.
std::string TypeName(TIOFileType t) {
  const TIEFileFormatInfo* info = IEFileFormatInfo(t);
  return info ? info->FullName : "type " + std::to_string(t);
}

constexpr const char* kUnknownFormat = "unknown file format";

// The parameters a reader or writer works on: the object's, without the
// previous failure.
TIOParams WorkingCopy(const TIOParams& p) {
  TIOParams w = p;
  w.ErrorReason.clear();
  w.ErrorKind = ioeNone;
  w.ICC_Present = false;  // set again by the reader that finds one
  w.DamageReason.clear();
  return w;
}

}  // namespace

// Inside a nested load the earlier failure is kept, because the open by name reads fLastErrorKind
// and fLastError after its first attempt.
void TZuzirIzIO::Begin() {
  if (fDepth > 0) return;
  fLastError.clear();
  fLastErrorKind = ioeNone;
  fLastDamage.clear();
  fParams.ErrorReason.clear();
  fParams.ErrorKind = ioeNone;
}

// Keeps LastError() and the error fields of Params() in step; the other overload ends here as
// well.
void TZuzirIzIO::Fail(TIOErrorKind Kind, std::string Reason) {
  fLastErrorKind = Kind;
  fLastError = std::move(Reason);
  fParams.ErrorKind = fLastErrorKind;
  fParams.ErrorReason = fLastError;
}

// Picks the most specific reason: the codec's own text first, then a size beyond the bitmap
// limits, then the caller's general wording. A text without a kind counts as ioeDamaged. The size
// test applies to ioeDamaged only, so the ioeUnsupported fallback of Encode passes it by. The
// product is taken in 64 bits: 100000 × 100000 is 10,000,000,000, which 32 bits cannot hold.
void TZuzirIzIO::Fail(const TIOParams& p, TIOErrorKind Kind, std::string Reason) {
  if (!p.ErrorReason.empty()) {
    Fail(p.ErrorKind != ioeNone ? p.ErrorKind : ioeDamaged, p.ErrorReason);
    return;
  }
  // A size the reader found but no bitmap can hold is a refusal to allocate.
  if (Kind == ioeDamaged && p.Width > 0 && p.Height > 0 &&
      (p.Width > kMaxBitmapSide || p.Height > kMaxBitmapSide ||
       int64_t(p.Width) * p.Height > kMaxBitmapPixels)) {
    TIOParams m;
    m.SetNoMemory(p.Width, p.Height);
    Fail(m.ErrorKind, m.ErrorReason);
    return;
  }
  Fail(Kind, std::move(Reason));
}

// Only the path into the host's stack honours Append; the flattened path replaces the target
// bitmap. That path fetches the target first, so a missing bitmap throws before any decoding, and
// assigns it last, so a file that fails leaves the old picture in place.
bool TZuzirIzIO::DecodeLayered(const TIELayeredFormat& Format, const uint8_t* data, size_t size,
                               bool Append, TIOParams& p) {
  const TIELayeredProgress progress = [this](int32_t v) {
    if (fHost) fHost->IOProgress(v);
  };
  TIELayerStack* stack = fHost ? fHost->IOLayerStack() : nullptr;
  if (stack && !p.DAZ_GetThumbnail) return Format.Load(data, size, *stack, Append, p, progress);
  // No document to take the layers (or only its picture asked for): the
  // picture the file keeps, else the flattened document.
  TIEBitmap& bmp = TargetBitmap();
  TIEBitmap picture;
  if (!Format.LoadPicture(data, size, picture, p)) {
    TIELayerStack file(DefaultLayerFactory());
    if (!Format.Load(data, size, file, false, p, progress)) return false;
    // The merged picture, within the document pixel budget: a tiny file
    // declaring a huge canvas is refused at once, not flattened for minutes.
    if (std::string excess = file.MergedPixelBudgetExcess(); !excess.empty()) {
      p.SetError(ioeNoMemory, excess);
      return false;
    }
    file.LayersSaveMergedTo(picture);
  }
  if (picture.IsEmpty()) {
    p.SetError(ioeDamaged, "the file holds no picture");
    return false;
  }
  bmp.Assign(picture);
  bmp.SetModified(false);
  if (fHost) fHost->IOImageChanged();
  return true;
}

// Throws for the vector types before the try block, so that exception reaches the caller. Inside
// the block, only the two missing-bitmap messages are passed on; other codec exceptions become a
// recorded failure.
bool TZuzirIzIO::DecodeInto(const uint8_t* data, size_t size, TIOFileType FileType, bool Append) {
  if (FileType == ioIEV || FileType == ioALL) throw EIEException(msg::kNoVectorView);
  TIOParams p = WorkingCopy(fParams);
  bool ok = false;
  try {
    if (const TIELayeredFormat* layered = IELayeredFormatOf(FileType)) {
      ok = DecodeLayered(*layered, data, size, Append, p);
    } else {
      const TIEFileFormatInfo* info = IEFileFormatInfo(FileType);
      if (!info || !info->ReadFunction) {
        Fail(ioeUnsupported, info ? TypeName(FileType) + " files cannot be read" : kUnknownFormat);
        return false;
      }
      TIEBitmap& bmp = TargetBitmap();
      // A plain reader gets the target bitmap itself, not a scratch copy as in the flattened
      // layered path.
      ok = info->ReadFunction(data, size, bmp, p);
      if (ok) bmp.SetModified(false);
      if (ok && fHost) fHost->IOImageChanged();
    }
  } catch (const EIEException& e) {
    // Compared by text through string_view, since comparing the char pointers would not compare
    // the messages.
    if (std::string_view(e.what()) == msg::kNoBitmapInLayer ||
        std::string_view(e.what()) == msg::kBitmapNotValid)
      throw;
    p.SetError(ioeDamaged, "the file is damaged (" + std::string(e.what()) + ")");
    ok = false;
  } catch (const std::bad_alloc&) {
    // A reader refused before it knew the size says so without one.
    if (p.Width > 0 && p.Height > 0) p.SetNoMemory(p.Width, p.Height);
    else p.SetError(ioeNoMemory, "not enough memory to read the picture");
    ok = false;
  } catch (const std::exception&) {
    // p keeps any reason the reader set before throwing; otherwise Fail below supplies the general
    // one. This handler must come after bad_alloc, which is derived from std::exception.
    ok = false;  // an unreadable file is a failed load, not an error
  }
  if (!ok) {
    Fail(p, ioeDamaged, "the file is damaged or not a valid " + TypeName(FileType) + " file");
    return false;
  }
  // A layered load names no document yet: the caller gives it the file's name.
  if (IELayeredFormatOf(FileType)) p.FileName = fParams.FileName;
  fLastDamage = p.DamageReason;
  fParams = p;
  // Set after the copy, which brings in the type held in p.
  fParams.FileType = FileType;
  return true;
}

// Aborting() is true from the start and turns false only on success, so an exception leaves it
// true. Layered types go to LoadLayeredFile, which has its own rules for the document name.
bool TZuzirIzIO::LoadFromFile(const std::string& FileName, TIOFileType FileFormat) {
  Begin();
  fAborting = true;
  if (IELayeredFormatOf(FileFormat)) return LoadLayeredFile(FileName, FileFormat, false);
  std::vector<uint8_t> bytes;
  std::string readError;
  bool readable = IEReadFileBytes(FileName, bytes, &readError);
  if (!readable) {
    Fail(ioeRead, readError);
    Finish(ioFinishNoFormat);
    return false;
  }
  // An explicit type is taken as given; the content is examined only for type 0.
  if (FileFormat == ioUnknown) FileFormat = FindBufferFormat(bytes.data(), bytes.size());
  if (FileFormat == ioUnknown) {
    Fail(ioeUnknownFormat, kUnknownFormat);
    Finish(ioFinishNoFormat);
    return false;
  }
  // LoadLayeredFile reads the file again by name, so the bytes read here serve only to find the
  // type.
  if (IELayeredFormatOf(FileFormat)) return LoadLayeredFile(FileName, FileFormat, false);
  bool ok = DecodeInto(bytes.data(), bytes.size(), FileFormat);
  if (ok) {
    fParams.FileName = FileName;
    fAborting = false;
  }
  Finish(ok ? ioFinishOK : ioFinishNoFormat);
  return ok;
}

// Tries the type from the extension, then the one from the content. For PNG data named
// "photo.jpg", type 3 fails as damaged; if arbitration then gives 8, the second attempt loads it.
// For "scan.tif::2" the extension is taken from "scan.tif" and ImageIndex is 2 during the
// attempts.
bool TZuzirIzIO::LoadFromFile(const std::string& FileName, bool bCheckUnknown) {
  Begin();
  fAborting = true;
  std::string name = FileName;
  int32_t index = 0;
  const bool indexed = SplitImageIndex(FileName, name, index);
  const int32_t savedIndex = fParams.ImageIndex;
  if (indexed) fParams.ImageIndex = index;

  const std::string ext = IEExtractExtension(name);
  const TIOFileType byExt = ext == "avi" ? TIOFileType(ioAVI) : IEExtToFileFormat(ext);
  bool ok = false;
  ++fDepth;  // one end-of-work report for the whole open
  try {
    if (byExt != ioUnknown) ok = LoadFromFile(name, byExt);
    // A file that could not be read is not tried again, and a content type equal to the
    // extension's is skipped, as it would repeat the attempt that just failed.
    if (!ok && bCheckUnknown && fLastErrorKind != ioeRead) {
      TIOFileType byContent = ArbitrateContentFormat(FindFileFormat(name), ext);
      if (byContent != ioUnknown && byContent != byExt) ok = LoadFromFile(name, byContent);
    }
    // Still empty when no attempt was made, because neither the extension nor a permitted content
    // check gave a type. Reading the file tells an unreadable file from an unknown format.
    if (!ok && fLastError.empty()) {
      std::vector<uint8_t> probe;
      std::string readError;
      if (!IEReadFileBytes(name, probe, &readError))
        Fail(ioeRead, readError);
      else
        Fail(ioeUnknownFormat, kUnknownFormat);
    }
  } catch (...) {
    // Without this, the depth would stay above zero and later operations would neither clear old
    // failures nor report their end.
    --fDepth;
    if (indexed) fParams.ImageIndex = savedIndex;
    throw;
  }
  --fDepth;
  // "::n" picks the image for this open only, so that a later plain name
  // does not silently read a stale page number.
  if (indexed) fParams.ImageIndex = savedIndex;
  if (ok) {  // an attempt by extension may have failed first
    std::string damage = std::move(fLastDamage);
    // Clears the reason left by the failed first attempt. Begin also empties fLastDamage, which
    // belongs to the successful load, so it is moved aside and put back.
    Begin();
    fLastDamage = std::move(damage);
  }
  fAborting = !ok;
  Finish(ok ? ioFinishOK : ioFinishNoFormat);
  return ok;
}

bool TZuzirIzIO::LoadFromBuffer(const uint8_t* data, size_t size, TIOFileType FileType) {
  Begin();
  fAborting = true;
  if (FileType == ioUnknown) FileType = FindBufferFormat(data, size);
  if (FileType == ioUnknown) {
    Fail(ioeUnknownFormat, kUnknownFormat);
    Finish(ioFinishNoFormat);
    return false;
  }
  bool ok = DecodeInto(data, size, FileType);
  // DecodeInto keeps the previous document's name for layered types; a buffer has none to replace
  // it, so the name is emptied.
  if (ok && IELayeredFormatOf(FileType)) fParams.FileName.clear();
  fAborting = !ok;
  Finish(ok ? ioFinishOK : ioFinishNoFormat);
  return ok;
}

bool TZuzirIzIO::LoadFromStream(std::istream& Stream, TIOFileType FileType) {
  Begin();
  std::vector<uint8_t> bytes;
  if (!IEReadStreamBytes(Stream, bytes)) {
    fAborting = true;
    Fail(ioeRead, "the stream cannot be read");
    Finish(ioFinishNoFormat);
    return false;
  }
  return LoadFromBuffer(bytes.data(), bytes.size(), FileType);
}

// Without a layer stack, the one-layer document relies on a new stack already having layer 0 with
// a bitmap.
bool TZuzirIzIO::EncodeLayered(const TIELayeredFormat& Format, std::vector<uint8_t>& out,
                               bool SelectedOnly, TIOParams& p) {
  const TIELayeredProgress progress = [this](int32_t v) {
    if (fHost) fHost->IOProgress(v);
  };
  if (TIELayerStack* stack = fHost ? fHost->IOLayerStack() : nullptr)
    return Format.Save(*stack, out, SelectedOnly, p, progress);
  // A plain picture is a document of one layer.
  const TIEBitmap& bmp = TargetBitmap();
  // Encode passes this exception on to the caller instead of recording it as a failed encode.
  if (bmp.IsEmpty()) throw EIEException(msg::kBitmapNotValid);
  TIELayerStack doc(DefaultLayerFactory());
  doc.Layers(0)->GetBitmap()->Assign(bmp);
  return Format.Save(doc, out, SelectedOnly, p, progress);
}

// On failure out is empty, so partial output never reaches a file or stream. A codec that reports
// success but produces no bytes also counts as failed.
bool TZuzirIzIO::Encode(std::vector<uint8_t>& out, TIOFileType FileType, bool SelectedOnly) {
  out.clear();
  if (FileType == ioIEV || FileType == ioALL) {
    Fail(ioeUnsupported, TypeName(FileType) + " files cannot be written");
    return false;
  }
  const TIELayeredFormat* layered = IELayeredFormatOf(FileType);
  const TIEFileFormatInfo* info = IEFileFormatInfo(FileType);
  if (!layered && (!info || !info->WriteFunction)) {
    Fail(ioeUnsupported, info ? TypeName(FileType) + " files cannot be written" : kUnknownFormat);
    return false;
  }
  TIOParams p = WorkingCopy(fParams);
  bool ok = false;
  try {
    if (layered) {
      ok = EncodeLayered(*layered, out, SelectedOnly, p);
    } else {
      const TIEBitmap& bmp = TargetBitmap();
      if (bmp.IsEmpty()) throw EIEException(msg::kBitmapNotValid);
      TIEBitmap tmp;
      // Only ioBMPRAW goes through the 24-bit conversion; other writers get the bitmap in its own
      // pixel format.
      const TIEBitmap& src = FileType == ioBMPRAW ? GenericWriteSource(bmp, tmp) : bmp;
      ok = info->WriteFunction(src, p, out);
    }
  } catch (const EIEException& e) {
    if (std::string_view(e.what()) == msg::kNoBitmapInLayer ||
        std::string_view(e.what()) == msg::kBitmapNotValid)
      throw;
    p.SetError(ioeUnsupported, e.what());
  } catch (const std::bad_alloc&) {
    p.SetError(ioeNoMemory, "not enough memory to encode the picture");
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || out.empty()) {
    out.clear();
    Fail(p, ioeUnsupported, "the picture cannot be encoded as " + TypeName(FileType));
    return false;
  }
  fParams = p;
  return true;
}

bool TZuzirIzIO::SaveToBuffer(std::vector<uint8_t>& out, TIOFileType FileType) {
  Begin();
  fAborting = true;
  bool ok = Encode(out, FileType);
  fAborting = !ok;
  // The host receives ioFinishOK even when encoding failed; the outcome is in the result and
  // Aborting().
  Finish(ioFinishOK);
  return ok;
}

bool TZuzirIzIO::SaveToStream(std::ostream& Stream, TIOFileType FileType) {
  std::vector<uint8_t> out;
  // The picture is encoded completely before the first write, so a failed encode leaves the stream
  // untouched.
  if (!SaveToBuffer(out, FileType)) return false;
  Stream.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  fAborting = !Stream.good();
  if (fAborting) Fail(ioeWrite, "the stream cannot be written");
  return !fAborting;
}

bool TZuzirIzIO::SaveToFile(const std::string& FileName, TIOFileType ImageFormat) {
  Begin();
  if (FileName.empty()) {
    Fail(ioeWrite, "no file name");
    return false;
  }
  fAborting = true;
  TIOFileType t = ImageFormat;
  // With ImageFormat 0 and an extension that has no save type, a picture loaded as PNG (8) is
  // saved as PNG; if Params().FileType is 0 too, it becomes JPEG (3).
  if (t < 1) t = IESaveExtToFileFormat(IEExtractExtension(FileName));
  if (t == ioUnknown) t = fParams.FileType;
  if (t == ioUnknown) t = ioJPEG;
  if (t == ioDAZ) return SaveToFileDAZ(FileName, false);
  std::vector<uint8_t> out;
  fParams.TargetExtension = IEExtractExtension(FileName);
  bool ok = Encode(out, t);
  // Must follow Encode, which on success copies its working parameters back, extension included.
  // Left set, it would carry over into a later save to a buffer or stream.
  fParams.TargetExtension.clear();
  if (ok && !IEWriteFileAtomic(FileName, out)) {
    ok = false;
    // errno is read straight after the failed write, before another call can change it.
    Fail(ioeWrite, std::strerror(errno));
  }
  if (ok) {
    fParams.FileName = FileName;
    fParams.FileType = t;
  }
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

// Expects the caller to have called Begin. An append keeps the open document's name: adding "b" to
// "a" leaves "a", and the new name is taken only when there was none.
bool TZuzirIzIO::LoadLayeredFile(const std::string& FileName, TIOFileType FileType, bool Append) {
  fAborting = true;
  std::vector<uint8_t> bytes;
  std::string readError;
  bool ok = false;
  if (!IEReadFileBytes(FileName, bytes, &readError)) {
    Fail(ioeRead, readError);
  } else {
    ok = DecodeInto(bytes.data(), bytes.size(), FileType, Append);
  }
  // A failed load leaves the open document's name, so Save never writes to
  // the file that could not be read.
  if (ok && (!Append || fParams.FileName.empty())) fParams.FileName = FileName;
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

// The type is fixed, so neither the extension nor the content is consulted.
bool TZuzirIzIO::LoadFromFileDAZ(const std::string& FileName, bool Append) {
  Begin();
  return LoadLayeredFile(FileName, ioDAZ, Append);
}

bool TZuzirIzIO::LoadFromStreamDAZ(std::istream& Stream, bool Append) {
  Begin();
  fAborting = true;
  std::vector<uint8_t> bytes;
  bool ok = false;
  if (!IEReadStreamBytes(Stream, bytes))
    Fail(ioeRead, "the stream cannot be read");
  else
    ok = DecodeInto(bytes.data(), bytes.size(), ioDAZ, Append);
  if (ok) fParams.FileName.clear();
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

// Also reached from SaveToFile for type 26, always with SelectedOnly false there.
bool TZuzirIzIO::SaveToFileDAZ(const std::string& FileName, bool SelectedOnly) {
  Begin();
  fAborting = true;
  std::vector<uint8_t> out;
  bool ok = Encode(out, ioDAZ, SelectedOnly);
  if (ok && !IEWriteFileAtomic(FileName, out)) {
    ok = false;
    Fail(ioeWrite, std::strerror(errno));
  }
  // Only a document that reached the disk takes the new name.
  if (ok) {
    fParams.FileName = FileName;
    fParams.FileType = ioDAZ;
  }
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

// Unlike the file form, leaves FileName and FileType in Params() without new values of its own.
bool TZuzirIzIO::SaveToStreamDAZ(std::ostream& Stream, bool SelectedOnly) {
  Begin();
  fAborting = true;
  std::vector<uint8_t> out;
  bool ok = Encode(out, ioDAZ, SelectedOnly);
  if (ok) {
    Stream.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    ok = Stream.good();
    if (!ok) Fail(ioeWrite, "the stream cannot be written");
  }
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

}  // namespace zz
