/*
 * Decides which image format a file, stream or buffer holds, and which one a file name extension
 * stands for. A single registry, built on first use, ties each type to its name, extensions and
 * codec functions, and both kinds of lookup draw on it. Files and streams are read whole into
 * memory before the content tests run; these go in a fixed order and the first match wins. The
 * lookup for saving has its own ordered list and falls back on the one for loading. A last step
 * settles which side counts when extension and content disagree.
 */
#include "imageio/file_types.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "imageio/codecs/codecs.h"
#include "imageio/layered_format.h"

namespace zz {

namespace {

// Shared by the registry and the save patterns, so both lookups accept the same camera extensions.
constexpr const char* kCameraRawExtensions =
    "CRW;CR2;CR3;DNG;NEF;RAW;RAF;X3F;ORF;SRF;MRW;DCR;BAY;PEF;SR2;ARW;KDC;MEF;3FR;K25;ERF;CAM;"
    "CS1;DC2;DCS;FFF;MDC;MOS;NRW;PTX;PXN;RDC;RW2;RWL;IIQ;SRW";

// Layered files are recognised by their own format.
template <TIOFileType Type>
bool TryLayered(const uint8_t* data, size_t size) {
  // A type without a layered format gives null here and counts as no match.
  const TIELayeredFormat* f = IELayeredFormatOf(Type);
  return f && f->Detect(data, size);
}

bool TryAVI(const uint8_t* data, size_t size) {
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "AVI ", 4) == 0;
}

// The order of the entries matters: extension lookup returns the first entry that lists the
// extension, and the content search walks them in the same order.
std::vector<TIEFileFormatInfo> BuildRegistry() {
  std::vector<TIEFileFormatInfo> r;
  auto add = [&](TIOFileType t, const char* name, const char* ext, TCodecRead rd, TCodecWrite wr,
                 TCodecTry tr) { r.push_back({t, name, ext, rd, wr, tr, true}); };
  add(ioTIFF, "TIFF Image", "TIFF;TIF;FAX;G3F;G3N", ReadTIFF, WriteTIFF, TryTIFF);
  add(ioGIF, "GIF Image", "GIF", ReadGIF, WriteGIF, TryGIF);
  add(ioJPEG, "JPEG Image", "JPEG;JPG;JPE;JIF;JFIF", ReadJPEG, WriteJPEG, TryJPEG);
  add(ioPCX, "PaintBrush", "PCX", ReadPCX, WritePCX, TryPCX);
  add(ioBMP, "Windows Bitmap", "BMP;DIB;RLE", ReadBMP, WriteBMP, TryBMP);
  add(ioBMPRAW, "Raw Bitmap", "", ReadRawBitmap, WriteRawBitmap, nullptr);
  add(ioICO, "Windows Icon", "ICO", ReadICO, WriteICO, TryICO);
  add(ioCUR, "Windows Cursor", "CUR", ReadCUR, nullptr, TryCUR);
  add(ioPNG, "Portable Network Graphics", "PNG", ReadPNG, WritePNG, TryPNG);
  add(ioDICOM, "DICOM Medical Image", "DICOM;DCM;DIC;V2", ReadDICOM, WriteDICOM, TryDICOM);
  add(ioWMF, "Windows Metafile", "WMF", ReadWMF, nullptr, TryWMF);
  // Applies to the entry added just before, so it must stay directly after that add call. The read
  // function remains set, which lets IEFileTypeAbilityOf tell a format blocked on this system from
  // one with no reader.
  r.back().Readable = false;
  add(ioEMF, "Enhanced Metafile", "EMF", ReadEMF, nullptr, TryEMF);
  r.back().Readable = false;
  add(ioTGA, "Targa Image", "TARGA;TGA;VDA;ICB;VST", ReadTGA, WriteTGA, TryTGA);
  add(ioPXM, "Portable Pixmap", "PXM;PBM;PGM;PPM;PAM", ReadPNM, WritePNM, TryPNM);
  add(ioWBMP, "Wireless Bitmap", "WBMP", ReadWBMP, WriteWBMP, TryWBMP);
  add(ioJP2, "JPEG2000", "JP2", ReadJP2, WriteJP2, TryJP2);
  add(ioJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", ReadJ2K, WriteJ2K, TryJ2K);
  add(ioPS, "PostScript", "PS;EPS", nullptr, WritePS, nullptr);
  add(ioPDF, "Adobe PDF", "PDF;PDFA;EPDF", ReadPDF, WritePDF, TryPDF);
  add(ioDCX, "Multipage PCX", "DCX", ReadDCX, WriteDCX, TryDCX);
  add(ioRAW, "Camera Raw Image", kCameraRawExtensions, ReadCameraRaw, nullptr, TryCameraRaw);
  add(ioPSD, "Photoshop PSD", "PSD;PSB", ReadPSD, WritePSD, TryPSD);
  // 25, 26 and 27 are routed by TZuzirIzIO itself (vector-object view, layered DAZ).
  add(ioIEV, "Vector Objects File", "IEV", nullptr, nullptr, nullptr);
  add(ioALL, "Vector Advanced File", "ALL", nullptr, nullptr, nullptr);
  add(ioDAZ, "ZuzirIz Layers", "DAZ;ZUZIRIZ;LYR", nullptr, nullptr, TryLayered<ioDAZ>);
  add(ioSVG, "Scalable Vector Graphics", "SVG", ReadSVG, WriteSVG, TrySVG);
  // The platform's imaging component is a set of libraries here: jxrlib,
  // libheif and a DDS reader of our own; libwebp reads and writes WebP.
  add(ioHDP, "Microsoft HD Photo", "HDP;WDP;JXR", ReadHDP, WriteHDP, TryHDP);
  add(ioDDS, "DirectDraw Surface", "DDS", ReadDDS, WriteDDS, TryDDS);
  // The writer is set if either HEIC or AVIF can be encoded. The registry is built once, so this
  // answer holds for the rest of the run.
  add(ioHEIF, "High Efficiency Image File", "HEIC;HEIF;HEICS;AVCS;HEIFS;AVIF;AVIFS", ReadHEIF,
      HEIFCanWrite(false) || HEIFCanWrite(true) ? WriteHEIF : nullptr, TryHEIF);
  add(ioWEBP, "WebP", "WEBP", ReadWebP, WriteWebP, TryWebP);
  // Layered, like 26: TZuzirIzIO routes it to its layered format.
  add(ioOpenRaster, "OpenRaster", "ORA", nullptr, nullptr, TryLayered<ioOpenRaster>);
  return r;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast.
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string NormaliseExt(std::string_view ext) {
  // Only one leading dot is removed, so ".jpg" and "jpg" both become "JPG".
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  return Upper(ext);
}

// Whether the ";"-separated list holds the (upper-case) extension.
bool ListHas(std::string_view list, std::string_view ext) {
  // Without this test an empty extension would match an entry whose list is empty, such as the raw
  // bitmap's.
  if (ext.empty()) return false;
  size_t pos = 0;
  // For "TIFF;TIF" the items end at 4 and 8; pos then becomes 9, past the size of 8, and the loop
  // stops.
  while (pos <= list.size()) {
    size_t end = list.find(';', pos);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(pos, end - pos);
    // Save patterns are written "*.TIF" and registry lists "TIF"; dropping the star and the dot
    // lets one search serve both.
    if (!item.empty() && item.front() == '*') item.remove_prefix(1);
    if (!item.empty() && item.front() == '.') item.remove_prefix(1);
    if (item == ext) return true;
    pos = end + 1;
  }
  return false;
}

// First bytes up to a zero byte, at most n of them, read as text.
std::string LeadText(const uint8_t* data, size_t size, size_t n) {
  std::string s;
  // With n = 5, the bytes P, C, X, 0 give "PCX". A four-letter word matches only if a zero byte or
  // the end of the data follows it.
  for (size_t i = 0; i < size && i < n && data[i] != 0; ++i) s.push_back(char(data[i]));
  return s;
}

bool Safe(TCodecTry f, const uint8_t* data, size_t size) {
  // Registry entries may have no test function; they count as no match, so callers can walk the
  // whole list.
  if (!f) return false;
  try {
    return f(data, size);
  } catch (...) {
    return false;  // an error while testing is no match
  }
}

TIOFileType ContentType(const uint8_t* d, size_t n) {
  if (LeadText(d, n, 5) == "JFIF") return ioJPEG;
  if (n >= 3 && std::memcmp(d, "GIF", 3) == 0) return ioGIF;
  std::string lead = LeadText(d, n, 5);
  if (lead == "PCX2" || lead == "PCX") return ioPCX;
  // These two byte values alone are weak evidence, so the data must also be longer than the
  // 128-byte PCX header.
  if (n > 128 && d[0] == 10 && d[1] <= 5) return ioPCX;
  if (lead == "TIFF") return ioTIFF;
  // HD Photo files are laid out much like TIFF, so they are tested before TryTIFF is asked.
  if (Safe(TryHDP, d, n)) return ioHDP;
  // DICOM puts this mark after a 128-byte preamble of free content, which may itself look like a
  // TIFF header. That is why the mark opens the branch below even when TryTIFF succeeds.
  bool dicm = n >= 132 && std::memcmp(d + 128, "DICM", 4) == 0;
  if (!Safe(TryTIFF, d, n) || Safe(TIFFIsCameraRaw, d, n) || dicm) {
    if (n > 8 && Safe(TryPNG, d, n)) return ioPNG;
    if (Safe(TryDICOM, d, n)) return ioDICOM;
    if (Safe(TryICO, d, n)) return ioICO;
    if (Safe(TryCUR, d, n)) return ioCUR;
    if (Safe(TryTGA, d, n)) return ioTGA;
    if (Safe(TryPNM, d, n)) return ioPXM;
    if (Safe(TryJP2, d, n)) return ioJP2;
    if (Safe(TryJ2K, d, n)) return ioJ2K;
    if (Safe(TryAVI, d, n)) return ioAVI;
    if (Safe(TryDCX, d, n)) return ioDCX;
    if (Safe(TryWMF, d, n)) return ioWMF;
    if (Safe(TryEMF, d, n)) return ioEMF;
    if (Safe(TryPSD, d, n)) return ioPSD;
    // Vector objects (25) and layers-and-objects (27) files need the vector
    // object view, which does not exist here; they are not recognised.
    if (Safe(TryLayered<ioDAZ>, d, n)) return ioDAZ;
    // Data with a raw signature skips this JPEG test.
    if (!Safe(TIFFHasRawSignature, d, n) && Safe(TryJPEG, d, n)) return ioJPEG;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return ioBMP;
    // Reaches formats that have no test of their own above, such as WBMP and OpenRaster.
    for (const auto& e : IEFileFormats())
      if (Safe(e.TryFunction, d, n)) return e.FileType;
    if (Safe(TryCameraRaw, d, n)) return ioRAW;
    if (Safe(TryPDF, d, n)) return ioPDF;
    if (Safe(TrySVG, d, n)) return ioSVG;
    if (Safe(TryWebP, d, n)) return ioWEBP;
    if (Safe(TryDDS, d, n)) return ioDDS;
    if (Safe(TryHEIF, d, n)) return ioHEIF;
    return ioUnknown;
  }
  // Only data that TryTIFF accepted, that TIFFIsCameraRaw did not claim and that has no DICOM mark
  // gets here; the raw signature decides between the two remaining types.
  return Safe(TIFFHasRawSignature, d, n) ? ioRAW : ioTIFF;
}

}  // namespace

const std::vector<TIEFileFormatInfo>& IEFileFormats() {
  // A local static is built once, even if several threads call first, and is never changed
  // afterwards, so references and pointers to its entries stay valid until the program ends.
  static const std::vector<TIEFileFormatInfo> registry = BuildRegistry();
  return registry;
}

TIEFileTypeAbility IEFileTypeAbilityOf(const TIEFileFormatInfo& Info) {
  TIEFileTypeAbility a;
  a.Read = Info.ReadFunction && Info.Readable;
  a.Write = Info.WriteFunction != nullptr;
  if (Info.ReadFunction && !Info.Readable) a.Note = "cannot be read on this system";
  // For HEIF the note depends on the encoders found and replaces any note set above.
  if (Info.FileType == ioHEIF) {
    const bool heic = HEIFCanWrite(false), avif = HEIFCanWrite(true);
    a.Note = heic && avif ? "writes HEIC and AVIF"
             : heic       ? "writes HEIC; no AVIF encoder on this system"
             : avif       ? "writes AVIF; no HEIC encoder on this system"
                          : "no HEIC or AVIF encoder on this system";
  }
  return a;
}

// Returns null for types that have no entry, such as ioUnknown and ioAVI, so callers must check
// the result.
const TIEFileFormatInfo* IEFileFormatInfo(TIOFileType FileType) {
  for (const auto& e : IEFileFormats())
    if (e.FileType == FileType) return &e;
  return nullptr;
}

std::string IEExtractExtension(std::string_view FileName) {
  // Only the part after the last slash is searched, so "/a.b/c" has no extension, while
  // "/a/x.tar.GZ" gives "gz".
  size_t slash = FileName.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string e(base.substr(dot + 1));
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

TIOFileType IEExtToFileFormat(std::string_view Extension) {
  std::string ext = NormaliseExt(Extension);
  if (ext.empty()) return ioUnknown;
  // The imaging component's extension list (type 99) is empty here.
  for (const auto& e : IEFileFormats())
    if (ListHas(e.Extensions, ext)) return e.FileType;
  if (ext == "WMV") return ioWMV;
  // Video extensions have no registry entry and are looked up last. "AVI" gives ioOtherVideo here,
  // whereas AVI content is recognised as ioAVI.
  if (ListHas("AVI;MPG;MPEG;MP4;M4V;MOV;MKV;ASF", ext)) return ioOtherVideo;
  return ioUnknown;
}

// Names a type without asking whether it can be written: "CUR" gives ioCUR, whose entry has no
// write function. IEFileTypeAbilityOf answers that question.
TIOFileType IESaveExtToFileFormat(std::string_view Extension) {
  std::string ext = NormaliseExt(Extension);
  if (ext.empty()) return ioUnknown;
  struct Pattern {
    const char* list;
    TIOFileType type;
  };
  // The order matters: first match wins. The imaging component's list (99)
  // and the archive list (8292) are empty here.
  static const Pattern patterns[] = {
      {"*.JPEG;*.JPG;*.JPE;*.JIF;*.JFIF", ioJPEG},
      {"*.JP2", ioJP2},
      {"*.J2K;*.JPC;*.J2C", ioJ2K},
      {"*.PCX", ioPCX},
      {"*.DCX", ioDCX},
      {"*.GIF", ioGIF},
      {"*.TIFF;*.TIF;*.FAX;*.G3F;*.G3N", ioTIFF},
      {"*.PNG", ioPNG},
      {"*.BMP;*.DIB;*.RLE", ioBMP},
      {"*.TARGA;*.TGA;*.VDA;*.ICB;*.VST", ioTGA},
      {"*.PXM;*.PBM;*.PGM;*.PPM;*.PAM", ioPXM},
      {"*.ICO", ioICO},
      {"*.WBMP", ioWBMP},
      {"*.PS;*.EPS", ioPS},
      {"*.PDF;*.PDFA;*.EPDF", ioPDF},  // Cairo is the PDF engine
      {"*.PSD;*.PSB", ioPSD},
      {"*.HDP;*.WDP;*.JXR", ioHDP},
      {"*.DDS", ioDDS},
      {"*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS;*.AVIF;*.AVIFS", ioHEIF},
      {"*.WEBP", ioWEBP},
      {"*.DICOM;*.DCM;*.DIC;*.V2", ioDICOM},
      {"*.ALL", ioALL},
      {"*.DAZ;*.ZUZIRIZ;*.LYR", ioDAZ},
      {"*.CUR", ioCUR},
      {"*.EMF", ioEMF},
      {"*.WMF", ioWMF},
      {"*.IEV", ioIEV},
      {"*.SVG", ioSVG},
      {kCameraRawExtensions, ioRAW},
      {"*.ORA", ioOpenRaster},
  };
  for (const auto& p : patterns)
    if (ListHas(p.list, ext)) return p.type;
  // Extensions outside the patterns, such as the video ones, still get the type that loading would
  // give them.
  return IEExtToFileFormat(ext);
}

TIOFileType FindBufferFormat(const uint8_t* data, size_t size) {
  if (!data || size == 0) return ioUnknown;
  // Safe covers the single tests; this also catches what is thrown between them, such as a failed
  // allocation, and reports it as unknown.
  try {
    return ContentType(data, size);
  } catch (...) {
    return ioUnknown;
  }
}

bool IEReadStreamBytes(std::istream& stream, std::vector<uint8_t>& out) {
  out.clear();
  if (!stream.good()) return false;
  constexpr size_t kChunk = 1 << 16;
  while (stream) {
    if (out.size() + kChunk > kMaxInputFileSize + kChunk) return false;
    size_t old = out.size();
    out.resize(old + kChunk);
    stream.read(reinterpret_cast<char*>(out.data() + old), kChunk);
    // The last chunk is usually short, so the buffer is cut back to the bytes that were really
    // read.
    out.resize(old + size_t(stream.gcount()));
    if (out.size() > kMaxInputFileSize) return false;
  }
  // Reaching the end sets the eof and fail bits, which is the normal way out of the loop; only a
  // bad stream counts as an error.
  return !stream.bad();
}

TIOFileType FindStreamFormat(std::istream& stream) {
  std::istream::pos_type pos = stream.tellg();
  std::vector<uint8_t> bytes;
  bool ok = IEReadStreamBytes(stream, bytes);
  // Reading to the end leaves the fail bit set, and seekg would do nothing until it is cleared. A
  // stream that could not tell its position is left where reading stopped.
  stream.clear();
  if (pos != std::istream::pos_type(-1)) stream.seekg(pos);
  return ok ? FindBufferFormat(bytes.data(), bytes.size()) : ioUnknown;
}

bool IEReadFileBytes(const std::string& FileName, std::vector<uint8_t>& out, std::string* Reason) {
  out.clear();
  // Takes the error number by value, so it is fixed before clearing the buffer or closing the file
  // can change errno. It returns false, which lets callers fail in one statement.
  auto fail = [&](int err) {
    if (Reason) *Reason = std::strerror(err);
    out.clear();
    return false;
  };
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  // Closes the descriptor on each way out below, including the early returns.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // The size is asked of the open descriptor, not the path, so it belongs to the file that is then
  // read even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return fail(errno);
  // Opening a directory for reading succeeds, so it is turned away here with a clear reason.
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (st.st_size < 0 || uint64_t(st.st_size) > kMaxInputFileSize) {
    if (Reason) *Reason = "the file is larger than 2 GiB";
    return false;
  }
  try {
    out.resize(size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    return fail(ENOMEM);
  }
  size_t got = 0;
  // One read may deliver less than was asked for, so the loop goes on until the size from fstat is
  // reached. Bytes added to the file after that are not read.
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) break;  // shrank while being read
    got += size_t(n);
  }
  // Drops the unread tail if the file shrank; the shorter content still counts as success.
  out.resize(got);
  return true;
}

// A file that cannot be read gives ioUnknown, the same as content that no test recognises.
TIOFileType FindFileFormat(const std::string& FileName) {
  std::vector<uint8_t> bytes;
  if (!IEReadFileBytes(FileName, bytes)) return ioUnknown;
  return FindBufferFormat(bytes.data(), bytes.size());
}

// Content normally wins, so a PNG named "x.jpg" stays PNG. Many camera raw files are TIFF inside,
// so a raw extension such as "NEF" turns TIFF content into ioRAW. An entry not marked
// InternalFormat lets its extension decide, and an extension without an entry changes nothing.
TIOFileType ArbitrateContentFormat(TIOFileType ContentType, std::string_view Extension) {
  const TIEFileFormatInfo* e = IEFileFormatInfo(IEExtToFileFormat(Extension));
  if (!e) return ContentType;
  if (e->FileType == ioRAW && ContentType == ioTIFF) return ioRAW;
  if (!e->InternalFormat) return e->FileType;
  return ContentType;
}

}  // namespace zz
