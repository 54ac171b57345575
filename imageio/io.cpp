#include "imageio/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "document/ie_exception.h"
#include "imageio/atomic_file.h"
#include "openraster/openraster.h"

namespace zz {

namespace {

// "file.tif::2" -> ("file.tif", 2); a non-numeric index counts as 0.
bool SplitImageIndex(const std::string& FileName, std::string& name, int32_t& index) {
  size_t p = FileName.rfind("::");
  if (p == std::string::npos) return false;
  name = FileName.substr(0, p);
  const std::string rest = FileName.substr(p + 2);
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(rest.c_str(), &end, 10);
  bool numeric = !rest.empty() && end && *end == 0 && errno == 0 && v >= 0 && v <= INT32_MAX;
  index = numeric ? int32_t(v) : 0;
  return true;
}

// Converted to 24-bit unless black-and-white or already 24-bit, for writers
// that take whatever they are given.
const TIEBitmap& GenericWriteSource(const TIEBitmap& bmp, TIEBitmap& tmp) {
  if (bmp.PixelFormat() == ie1g || bmp.PixelFormat() == ie24RGB) return bmp;
  tmp.Assign(bmp);
  tmp.SetPixelFormat(ie24RGB);
  return tmp;
}

}  // namespace

void TZuzirIzIO::Finish(int32_t Code) {
  if (!fHost || fDepth > 0) return;
  fHost->IOProgress(100);
  fHost->IOFinishWork(Code);
}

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

bool TZuzirIzIO::DecodeInto(const uint8_t* data, size_t size, TIOFileType FileType) {
  if (FileType == ioIEV || FileType == ioALL) throw EIEException(msg::kNoVectorView);
  if (FileType == ioOpenRaster && fLayered) {
    TIOParams p = fParams;
    bool ok = false;
    try {
      ok = fLayered->LoadLayered(FileType, data, size, p);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) return false;
    fParams = p;
    fParams.FileType = FileType;
    if (fHost) fHost->IOImageChanged();
    return true;
  }
  const TIEFileFormatInfo* info = IEFileFormatInfo(FileType);
  if (!info || !info->ReadFunction) return false;
  TIEBitmap& bmp = TargetBitmap();
  TIOParams p = fParams;
  bool ok = false;
  try {
    ok = info->ReadFunction(data, size, bmp, p);
  } catch (const std::exception&) {
    ok = false;  // an unreadable file is a failed load, not an error
  }
  if (!ok) return false;
  fParams = p;
  fParams.FileType = FileType;
  bmp.SetModified(false);
  if (fHost) fHost->IOImageChanged();
  return true;
}

bool TZuzirIzIO::LoadFromFile(const std::string& FileName, TIOFileType FileFormat) {
  fAborting = true;
  if (FileFormat == ioDAZ) return LoadFromFileDAZ(FileName, false);
  std::vector<uint8_t> bytes;
  bool readable = IEReadFileBytes(FileName, bytes);
  if (FileFormat == ioUnknown && readable) FileFormat = FindBufferFormat(bytes.data(), bytes.size());
  if (FileFormat == ioUnknown) {
    Finish(ioFinishNoFormat);
    return false;
  }
  if (FileFormat == ioDAZ) return LoadFromFileDAZ(FileName, false);
  bool ok = readable && DecodeInto(bytes.data(), bytes.size(), FileFormat);
  if (ok) {
    fParams.FileName = FileName;
    fAborting = false;
  }
  Finish(ok ? ioFinishOK : ioFinishNoFormat);
  return ok;
}

bool TZuzirIzIO::LoadFromFile(const std::string& FileName, bool bCheckUnknown) {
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
    if (!ok && bCheckUnknown) {
      TIOFileType byContent = ArbitrateContentFormat(FindFileFormat(name), ext);
      if (byContent != ioUnknown && byContent != byExt) ok = LoadFromFile(name, byContent);
    }
  } catch (...) {
    --fDepth;
    if (indexed) fParams.ImageIndex = savedIndex;
    throw;
  }
  --fDepth;
  // "::n" picks the image for this open only, so that a later plain name
  // does not silently read a stale page number.
  if (indexed) fParams.ImageIndex = savedIndex;
  fAborting = !ok;
  Finish(ok ? ioFinishOK : ioFinishNoFormat);
  return ok;
}

bool TZuzirIzIO::LoadFromBuffer(const uint8_t* data, size_t size, TIOFileType FileType) {
  fAborting = true;
  if (FileType == ioUnknown) FileType = FindBufferFormat(data, size);
  if (FileType == ioUnknown) {
    Finish(ioFinishNoFormat);
    return false;
  }
  bool ok;
  if (FileType == ioDAZ) {
    ok = fDAZ && fDAZ->LoadDAZ(data, size, false, fParams);
  } else {
    ok = DecodeInto(data, size, FileType);
  }
  fAborting = !ok;
  Finish(ok ? ioFinishOK : ioFinishNoFormat);
  return ok;
}

bool TZuzirIzIO::LoadFromStream(std::istream& Stream, TIOFileType FileType) {
  std::vector<uint8_t> bytes;
  if (!IEReadStreamBytes(Stream, bytes)) {
    fAborting = true;
    Finish(ioFinishNoFormat);
    return false;
  }
  return LoadFromBuffer(bytes.data(), bytes.size(), FileType);
}

bool TZuzirIzIO::Encode(std::vector<uint8_t>& out, TIOFileType FileType) {
  out.clear();
  if (FileType == ioIEV || FileType == ioALL) return false;  // no vector-object view
  if (FileType == ioOpenRaster) {
    // Without the handler only the current bitmap is at hand: writing it
    // would silently drop every other layer of the host's document.
    if (!fLayered) return false;
    TIOParams p = fParams;
    bool ok = false;
    try {
      ok = fLayered->SaveLayered(FileType, out, p);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok || out.empty()) {
      out.clear();
      return false;
    }
    fParams = p;
    return true;
  }
  const TIEFileFormatInfo* info = IEFileFormatInfo(FileType);
  if (!info || !info->WriteFunction) return false;
  const TIEBitmap& bmp = TargetBitmap();
  if (bmp.IsEmpty()) throw EIEException(msg::kBitmapNotValid);
  TIOParams p = fParams;
  bool ok = false;
  try {
    TIEBitmap tmp;
    const TIEBitmap& src = FileType == ioBMPRAW ? GenericWriteSource(bmp, tmp) : bmp;
    ok = info->WriteFunction(src, p, out);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || out.empty()) {
    out.clear();
    return false;
  }
  fParams = p;
  return true;
}

bool TZuzirIzIO::SaveToBuffer(std::vector<uint8_t>& out, TIOFileType FileType) {
  fAborting = true;
  bool ok = FileType == ioDAZ ? (fDAZ && fDAZ->SaveDAZ(out, false, fParams)) : Encode(out, FileType);
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

bool TZuzirIzIO::SaveToStream(std::ostream& Stream, TIOFileType FileType) {
  std::vector<uint8_t> out;
  if (!SaveToBuffer(out, FileType)) return false;
  Stream.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  fAborting = !Stream.good();
  return !fAborting;
}

bool TZuzirIzIO::SaveToFile(const std::string& FileName, TIOFileType ImageFormat) {
  if (FileName.empty()) return false;
  fAborting = true;
  TIOFileType t = ImageFormat;
  if (t < 1) t = IESaveExtToFileFormat(IEExtractExtension(FileName));
  if (t == ioUnknown) t = fParams.FileType;
  if (t == ioUnknown) t = ioJPEG;
  if (t == ioDAZ) return SaveToFileDAZ(FileName, false);
  std::vector<uint8_t> out;
  bool ok = Encode(out, t) && IEWriteFileAtomic(FileName, out);
  if (ok) {
    fParams.FileName = FileName;
    fParams.FileType = t;
  }
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

bool TZuzirIzIO::LoadFromFileDAZ(const std::string& FileName, bool Append) {
  fAborting = true;
  if (!fDAZ) {
    Finish(ioFinishOK);
    return false;
  }
  std::vector<uint8_t> bytes;
  bool ok = IEReadFileBytes(FileName, bytes) && fDAZ->LoadDAZ(bytes.data(), bytes.size(), Append, fParams);
  // A failed load leaves the open document's name, so Save never writes to
  // the file that could not be read.
  if (ok) {
    fParams.FileType = ioDAZ;
    if (!Append || fParams.FileName.empty()) fParams.FileName = FileName;
  }
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

bool TZuzirIzIO::LoadFromStreamDAZ(std::istream& Stream, bool Append) {
  fAborting = true;
  std::vector<uint8_t> bytes;
  bool ok = fDAZ && IEReadStreamBytes(Stream, bytes) &&
            fDAZ->LoadDAZ(bytes.data(), bytes.size(), Append, fParams);
  if (ok) {
    fParams.FileName.clear();
    fParams.FileType = ioDAZ;
  }
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

bool TZuzirIzIO::SaveToFileDAZ(const std::string& FileName, bool SelectedOnly) {
  fAborting = true;
  if (!fDAZ) {
    Finish(ioFinishOK);
    return false;
  }
  std::vector<uint8_t> out;
  bool ok = false;
  try {
    ok = fDAZ->SaveDAZ(out, SelectedOnly, fParams) && IEWriteFileAtomic(FileName, out);
  } catch (const std::exception&) {
    ok = false;  // a write error only sets the abort flag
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

bool TZuzirIzIO::SaveToStreamDAZ(std::ostream& Stream, bool SelectedOnly) {
  fAborting = true;
  std::vector<uint8_t> out;
  bool ok = false;
  try {
    ok = fDAZ && fDAZ->SaveDAZ(out, SelectedOnly, fParams);
  } catch (const std::exception&) {
    ok = false;
  }
  if (ok) {
    Stream.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    ok = Stream.good();
  }
  fAborting = !ok;
  Finish(ioFinishOK);
  return ok;
}

}  // namespace zz
