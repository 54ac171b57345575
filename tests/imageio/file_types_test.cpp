// The registry and the choice of a file type by extension and by content.
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "imageio/codecs/codecs.h"
#include "imageio/file_types.h"
#include "test_pictures.h"

namespace zz {
namespace {

// Pins down the table of file types and the ways to a type number: from an extension, for loading
// or saving, from the bytes of a buffer, stream or file, and from content and extension together.
// Results are compared with literal numbers, so renumbering a type or reordering the table shows
// up here. Content samples come from real writers run by Encoded, from headers built by DazHeader,
// or from bytes written by hand. Where nothing matches, the answer is 0.
TEST(FileTypes, RegistryOrderNamesAndExtensions) {
  struct Entry {
    TIOFileType type;
    const char* name;
    const char* ext;
    // Whether the entry has a function of its own. Layered and vector types have neither, though
    // TZuzirIzIO still takes care of them by another route.
    bool read, write;
  } expected[] = {
      {1, "TIFF Image", "TIFF;TIF;FAX;G3F;G3N", true, true},
      {2, "GIF Image", "GIF", true, true},
      {3, "JPEG Image", "JPEG;JPG;JPE;JIF;JFIF", true, true},
      {4, "PaintBrush", "PCX", true, true},
      {5, "Windows Bitmap", "BMP;DIB;RLE", true, true},
      {21, "Raw Bitmap", "", true, true},
      {6, "Windows Icon", "ICO", true, true},
      {7, "Windows Cursor", "CUR", true, false},
      {8, "Portable Network Graphics", "PNG", true, true},
      {28, "DICOM Medical Image", "DICOM;DCM;DIC;V2", true, true},
      {9, "Windows Metafile", "WMF", true, false},
      {10, "Enhanced Metafile", "EMF", true, false},
      {11, "Targa Image", "TARGA;TGA;VDA;ICB;VST", true, true},
      {12, "Portable Pixmap", "PXM;PBM;PGM;PPM;PAM", true, true},
      {16, "Wireless Bitmap", "WBMP", true, true},
      {13, "JPEG2000", "JP2", true, true},
      {14, "JPEG2000 Code Stream", "J2K;JPC;J2C", true, true},
      {17, "PostScript", "PS;EPS", false, true},
      {18, "Adobe PDF", "PDF;PDFA;EPDF", true, true},
      {19, "Multipage PCX", "DCX", true, true},
      {20, "Camera Raw Image",
       "CRW;CR2;CR3;DNG;NEF;RAW;RAF;X3F;ORF;SRF;MRW;DCR;BAY;PEF;SR2;ARW;KDC;MEF;3FR;K25;ERF;CAM;CS1;DC2;DCS;"
       "FFF;MDC;MOS;NRW;PTX;PXN;RDC;RW2;RWL;IIQ;SRW",
       true, false},
      {24, "Photoshop PSD", "PSD;PSB", true, true},
      {25, "Vector Objects File", "IEV", false, false},  // routed by TZuzirIzIO
      {27, "Vector Advanced File", "ALL", false, false},
      {26, "ZuzirIz Layers", "DAZ;ZUZIRIZ;LYR", false, false},
      {31, "Scalable Vector Graphics", "SVG", true, true},
      {29, "Microsoft HD Photo", "HDP;WDP;JXR", true, true},
      {32, "DirectDraw Surface", "DDS", true, true},
      {33, "High Efficiency Image File", "HEIC;HEIF;HEICS;AVCS;HEIFS;AVIF;AVIFS", true,
       HEIFCanWrite(false) || HEIFCanWrite(true)},
      {34, "WebP", "WEBP", true, true},
      {35, "OpenRaster", "ORA", false, false},  // a layered format, like 26
  };
  const auto& reg = IEFileFormats();
  // The loop below indexes expected by the size of the registry, so a different size must end the
  // test here.
  ASSERT_EQ(reg.size(), std::size(expected));
  // Entries are compared by position, so one inserted in the middle makes the rows after it fail
  // as well.
  for (size_t i = 0; i < reg.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(reg[i].FileType, expected[i].type);
    EXPECT_EQ(reg[i].FullName, expected[i].name);
    EXPECT_EQ(reg[i].Extensions, expected[i].ext);
    EXPECT_EQ(reg[i].ReadFunction != nullptr, expected[i].read);
    EXPECT_EQ(reg[i].WriteFunction != nullptr, expected[i].write);
  }
  EXPECT_EQ(IEFileFormatInfo(26)->FullName, "ZuzirIz Layers");
  // A number without an entry gives null, which callers have to check before using the result.
  EXPECT_EQ(IEFileFormatInfo(99), nullptr);
}

// Case and a leading dot do not matter, but the extension must match whole: "jp" gives 0 although
// JPG and JP2 begin with it. The answers 22 and 23 for "wmv" and "mp4" show that a type can be
// known here without being in the registry.
TEST(FileTypes, ExtensionForLoading) {
  struct Case {
    const char* ext;
    TIOFileType type;
  } cases[] = {{"jpg", 3}, {".JPG", 3}, {"jfif", 3}, {"tif", 1}, {"G3N", 1}, {"lyr", 26}, {"daz", 26},
               {"zuziriz", 26}, {"webp", 34}, {"cr2", 20}, {"srw", 20}, {"ps", 17}, {"v2", 28},
               {"dcx", 19}, {"psb", 24}, {"svg", 31}, {"iev", 25}, {"all", 27}, {"wmv", 22},
               {"mp4", 23}, {"xyz", 0}, {"", 0}, {"jp", 0}};
  for (const auto& c : cases) EXPECT_EQ(IEExtToFileFormat(c.ext), c.type) << c.ext;
}

// The type is returned even when it cannot be written: "cur" gives 7 and "nef" gives 20, and
// refusing them is left to the saving code.
TEST(FileTypes, ExtensionForSaving) {
  struct Case {
    const char* ext;
    TIOFileType type;
  } cases[] = {{"jpeg", 3}, {"JP2", 13}, {"j2c", 14}, {"pcx", 4},  {"dcx", 19}, {"gif", 2},
               {"fax", 1},  {"png", 8},  {"rle", 5},  {"vst", 11}, {"pgm", 12}, {"ico", 6},
               {"wbmp", 16}, {"eps", 17}, {"epdf", 18}, {"psd", 24}, {"jxr", 29}, {"dds", 32},
               {"avif", 33}, {"webp", 34}, {"dcm", 28}, {"all", 27}, {"lyr", 26}, {"cur", 7},
               {"emf", 10}, {"wmf", 9},  {"iev", 25}, {"svg", 31}, {"nef", 20}, {"wmv", 22},
               {"xyz", 0}};
  for (const auto& c : cases) EXPECT_EQ(IESaveExtToFileFormat(c.ext), c.type) << c.ext;
}

// The result is in lower case and without the dot. Only the last extension counts, and a dot in a
// folder name, as in "/a.b/photo", is not taken for one.
TEST(FileTypes, ExtractExtension) {
  EXPECT_EQ(IEExtractExtension("/a.b/photo.JPG"), "jpg");
  EXPECT_EQ(IEExtractExtension("/a.b/photo"), "");
  EXPECT_EQ(IEExtractExtension("x.tar.GZ"), "gz");
}

// Copies zero bytes too, which is why callers give a length to literals that contain them.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The codec writers share one signature, so a single helper can make a sample with whichever is
// passed in.
std::vector<uint8_t> Encoded(TCodecWrite w) {
  TIEBitmap b;
  test::MakePicture(b, 8, 8, 8);
  TIOParams p;
  std::vector<uint8_t> out;
  w(b, p, out);
  return out;
}

// Builds the 13 letters of the magic, the version in four bytes, low byte first, and zeros up to
// 64 bytes. Version 13600 is 0x3520 and becomes 20 35 00 00.
std::vector<uint8_t> DazHeader(int32_t version) {
  std::vector<uint8_t> v = Bytes("ZUZIRIZLAYERS");
  // The cast to unsigned makes the shift well defined for negative versions: -5 becomes FFFFFFFB
  // and is stored as FB FF FF FF.
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(uint32_t(version) >> (8 * i)));
  v.resize(64, 0);
  return v;
}

TEST(FileTypes, TypeFromContent) {
  // A PCX header takes 128 bytes, so this buffer holds a whole one, while the 100 bytes of
  // pcxShort do not.
  std::vector<uint8_t> pcx(130, 0);
  pcx[0] = 10;
  pcx[1] = 5;
  std::vector<uint8_t> pcxShort(100, 0);
  pcxShort[0] = 10;
  std::vector<uint8_t> emf(88, 0);
  emf[0] = 1;
  // An enhanced metafile carries its signature at offset 40 of the header, behind the record type
  // of 1 set above.
  std::memcpy(emf.data() + 40, " EMF", 4);
  std::vector<uint8_t> wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0};
  // The length of 16 covers the zero bytes of the size field: 4 for RIFF, 4 for the size and 8 for
  // the rest. Content detection knows this type as 15, although the registry has no such entry.
  std::vector<uint8_t> avi = Bytes(std::string("RIFF\x10\0\0\0AVI LIST", 16));
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    TIOFileType type;
  } cases[] = {
      {"DAZ 13600", DazHeader(13600), 26},
      {"DAZ version 0", DazHeader(0), 0},
      {"DAZ negative", DazHeader(-5), 0},
      {"JPEG", Encoded(WriteJPEG), 3},
      {"PNG", Encoded(WritePNG), 8},
      {"GIF", Encoded(WriteGIF), 2},
      {"TIFF", Encoded(WriteTIFF), 1},
      {"WebP", Encoded(WriteWebP), 34},
      {"JP2", Encoded(WriteJP2), 13},
      {"J2K", Encoded(WriteJ2K), 14},
      {"PDF", Encoded(WritePDF), 18},
      {"SVG", Encoded(WriteSVG), 31},
      {"JFIF text", Bytes(std::string("JFIF\0xyz", 8)), 3},
      {"PCX2 text", Bytes(std::string("PCX2\0more", 9)), 4},
      {"PCX text", Bytes(std::string("PCX\0", 4)), 4},
      {"PCX header", pcx, 4},
      {"PCX header too short", pcxShort, 0},
      {"TIFF text", Bytes(std::string("TIFF\0", 5)), 1},
      {"AVI", avi, 15},
      {"EMF", emf, 10},
      {"WMF placeable", wmf, 9},
      {"BM", Bytes("BM and nothing else"), 5},
      {"svg late", Bytes(std::string(300, ' ') + "<svg>"), 31},
      {"text", Bytes("hello world, no picture here"), 0},
      {"empty", {}, 0},
  };
  // A fitting magic is not always enough: DAZ headers with a version of 0 or below give 0. On the
  // other hand the svg tag is found even behind 300 blanks, and an empty buffer is accepted and
  // gives 0.
  for (const auto& c : cases) EXPECT_EQ(FindBufferFormat(c.data.data(), c.data.size()), c.type) << c.name;
}

TEST(FileTypes, StreamPositionIsRestored) {
  std::vector<uint8_t> daz = DazHeader(13600);
  // Three foreign bytes in front show that detection starts at the current position: from 3 it
  // finds the document, from 0 it sees "abc" first and finds nothing. The position comes back in
  // both cases.
  std::string s = "abc" + std::string(daz.begin(), daz.end());
  std::istringstream in(s);
  in.seekg(3);
  EXPECT_EQ(FindStreamFormat(in), 26);
  EXPECT_EQ(in.tellg(), std::streampos(3));
  in.seekg(0);
  EXPECT_EQ(FindStreamFormat(in), 0);
  EXPECT_EQ(in.tellg(), std::streampos(0));
}

// The first argument is the type found from the content, the second the extension. Content that is
// not recognised stays 0 even under a known extension.
TEST(FileTypes, ContentArbitratesWithExtension) {
  EXPECT_EQ(ArbitrateContentFormat(1, "dng"), 20);   // camera raw built on TIFF
  EXPECT_EQ(ArbitrateContentFormat(8, "jpg"), 8);    // an internal format: content wins
  EXPECT_EQ(ArbitrateContentFormat(8, "xyz"), 8);
  EXPECT_EQ(ArbitrateContentFormat(0, "png"), 0);
}

// A missing path and a directory both give 0, with no exception, so the caller needs no check of
// its own beforehand.
TEST(FileTypes, UnreadableFileHasNoType) {
  EXPECT_EQ(FindFileFormat("/nonexistent/zz/file.png"), 0);
  EXPECT_EQ(FindFileFormat(testing::TempDir()), 0);  // a directory
}

}  // namespace
}  // namespace zz
