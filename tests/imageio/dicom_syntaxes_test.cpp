// DICOM pixel data in the compressed transfer syntaxes, from files dcmtk
// made (img2dcm, dcmcrle, dcmcjpeg): each decodes to what the uncompressed
// file it was made from holds; other syntaxes are refused by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imageio/codecs/codecs.h"
#include "imageio/file_types.h"

namespace zz {
namespace {

// Reads DICOM files through ReadDICOM and compares the picture, exactly or within a tolerance,
// with one known to be right. Stored fixtures are compared in pairs, and both files of a pair take
// the same reading path before Difference measures them. Other files are built in memory by
// Encapsulated, which wraps given frame bytes: a JPEG 2000 stream for a round trip, or junk for
// files that must be refused. Refusals are checked by the text they leave in the parameters.
std::vector<uint8_t> Fixture(const std::string& name) {
  std::vector<uint8_t> b;
  EXPECT_TRUE(IEReadFileBytes(std::string(ZZ_SOURCE_DIR) + "/tests/imageio/fixtures/dicom/" + name, b)) << name;
  return b;
}

// An empty buffer, as from a missing fixture, counts as a failed read before the decoder is
// called, so ErrorReason then stays as it was.
bool Read(const std::vector<uint8_t>& b, TIEBitmap& out, TIOParams& p) {
  return !b.empty() && ReadDICOM(b.data(), b.size(), out, p);
}

// Largest and mean difference over all channels.
void Difference(const TIEBitmap& a, const TIEBitmap& b, int& largest, double& mean) {
  largest = 0;
  int64_t sum = 0;
  // Anything but 24-bit RGB is taken as one byte per pixel. The bounds come from a alone, so b
  // must have the same size and format; the caller asserts that first.
  const int channels = a.PixelFormat() == ie24RGB ? 3 : 1;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * channels; ++x) {
      // The subtraction is done in int, so 10 against 250 gives -240 and then 240, with no
      // wrap-around.
      const int d = std::abs(a.GetScanline(y)[x] - b.GetScanline(y)[x]);
      largest = std::max(largest, d);
      sum += d;
    }
  // The mean is per channel and not per pixel: a sum of 12 over a 2 x 1 RGB picture gives 2.
  mean = double(sum) / (double(a.Width()) * a.Height() * channels);
}

TEST(DicomSyntaxes, CompressedFramesDecodeToTheUncompressedPicture) {
  struct Case {
    const char* file;
    const char* uncompressed;
    int largest;  // difference allowed
    // Average allowed over all channels. It catches a picture that is slightly wrong everywhere,
    // which a largest difference of 160, needed for a few sharp edges, would let through.
    double mean;
  };
  const Case cases[] = {
      // 8-bit RGB from img2dcm; grey of 8 and of 12 bits in 16 (windowed by
      // their own range, so the 16-bit words must come back exactly).
      {"rgb_rle.dcm", "rgb.dcm", 0, 0},
      {"grey8_rle.dcm", "grey8.dcm", 0, 0},
      {"grey16_rle.dcm", "grey16.dcm", 0, 0},
      {"rgb_jpeg_lossless_sv1.dcm", "rgb.dcm", 0, 0},
      {"rgb_jpeg_lossless14.dcm", "rgb.dcm", 0, 0},
      {"grey8_jpeg_lossless14.dcm", "grey8.dcm", 0, 0},
      {"grey16_jpeg_lossless_sv1.dcm", "grey16.dcm", 0, 0},
      {"grey16_jpeg_lossless14.dcm", "grey16.dcm", 0, 0},
      // Lossy: chroma halved across, so sharp colour edges differ most; as
      // dcmtk's own decoder (dcmdjpeg) decodes it, within rounding.
      {"rgb_jpeg_baseline.dcm", "rgb_jpeg_baseline_dcmdjpeg.dcm", 1, 0.1},
      {"rgb_jpeg_baseline.dcm", "rgb.dcm", 160, 10},
      {"rgb_jpeg_extended.dcm", "rgb.dcm", 160, 10},
      {"grey8_jpeg_baseline.dcm", "grey8.dcm", 16, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TIEBitmap want, got;
    TIOParams wp, gp;
    ASSERT_TRUE(Read(Fixture(c.uncompressed), want, wp)) << wp.ErrorReason;
    ASSERT_TRUE(Read(Fixture(c.file), got, gp)) << gp.ErrorReason;
    // Size and format have to match before Difference runs, since it reads both pictures with the
    // bounds of the first.
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    ASSERT_EQ(got.PixelFormat(), want.PixelFormat());
    EXPECT_EQ(gp.NativePixelFormat, wp.NativePixelFormat);
    int largest;
    double mean;
    Difference(got, want, largest, mean);
    EXPECT_LE(largest, c.largest);
    EXPECT_LE(mean, c.mean);
  }
}

// A DICOM file of one encapsulated frame in transfer syntax Uid.
std::vector<uint8_t> Encapsulated(const std::string& Uid, const char* photometric, int samples, int w, int h,
                                  const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> o;
  o.reserve(512 + frame.size());
  // A DICOM file opens with a preamble of 128 bytes, zero here, before the letters DICM.
  o.resize(128, 0);
  auto put16 = [&](uint32_t v) { o.push_back(uint8_t(v)), o.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  // Writes one element with explicit VR: group, element, two letters of VR, a 16-bit length and
  // the value, numbers low byte first. The value is a copy, so padding it does not touch the
  // caller's string.
  auto element = [&](uint16_t g, uint16_t e, const char* vr, std::string value) {
    // DICOM values have an even length. A UID is padded with a zero byte and text with a space, so
    // "1.2.3.4.5", 9 characters, is stored as 10. US values are two bytes already and are never
    // padded.
    if (value.size() & 1) value.push_back(vr[0] == 'U' ? '\0' : ' ');
    put16(g), put16(e), o.push_back(uint8_t(vr[0])), o.push_back(uint8_t(vr[1]));
    put16(uint32_t(value.size()));
    o.insert(o.end(), value.begin(), value.end());
  };
  // The braces build a string of exactly two characters, zero bytes included, so 8 is stored as 08
  // 00.
  auto us = [&](uint16_t g, uint16_t e, uint16_t v) { element(g, e, "US", std::string{char(v & 0xFF), char(v >> 8)}); };
  for (char c : std::string("DICM")) o.push_back(uint8_t(c));
  element(0x0002, 0x0010, "UI", Uid);
  // From here on the elements are explicit VR little endian whatever Uid says, so the big endian
  // case must be refused on its UID and not on its contents.
  element(0x0008, 0x0060, "CS", "OT");
  us(0x0028, 0x0002, uint16_t(samples));
  element(0x0028, 0x0004, "CS", photometric);
  us(0x0028, 0x0010, uint16_t(h));
  us(0x0028, 0x0011, uint16_t(w));
  // These four elements fix the samples at 8 bits allocated, 8 stored, high bit 7 and unsigned, so
  // a frame passed in must hold such samples.
  us(0x0028, 0x0100, 8);
  us(0x0028, 0x0101, 8);
  us(0x0028, 0x0102, 7);
  us(0x0028, 0x0103, 0);
  // OB has two reserved bytes and a 32-bit length. The length FFFFFFFF means undefined: the data
  // is a sequence of items that runs up to the delimiter written last.
  put16(0x7FE0), put16(0x0010), o.push_back('O'), o.push_back('B'), put16(0), put32(0xFFFFFFFF);
  put16(0xFFFE), put16(0xE000), put32(0);  // no offset table
  // The item length counts the padding byte added below, so a frame of 65 bytes is declared as 66.
  put16(0xFFFE), put16(0xE000), put32(uint32_t(frame.size() + (frame.size() & 1)));
  o.insert(o.end(), frame.begin(), frame.end());
  if (frame.size() & 1) o.push_back(0);
  put16(0xFFFE), put16(0xE0DD), put32(0);
  return o;
}

TEST(DicomSyntaxes, Jpeg2000FramesDecodeThroughOpenJpeg) {
  TIEBitmap grey(5, 4, ie8g);
  // The values reach at most 4 * 50 + 3 * 3 = 209, so they fit a byte, and no two pixels are
  // equal, which makes a shifted or swapped pixel visible.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) grey.GetScanline(y)[x] = uint8_t(x * 50 + y * 3);
  TIOParams wp;
  wp.J2000_Rate = 0;  // lossless
  std::vector<uint8_t> j2k;
  ASSERT_TRUE(WriteJ2K(grey, wp, j2k));
  const std::vector<uint8_t> file = Encapsulated("1.2.840.10008.1.2.4.90", "MONOCHROME2", 1, 5, 4, j2k);
  TIEBitmap got;
  TIOParams p;
  ASSERT_TRUE(Read(file, got, p)) << p.ErrorReason;
  ASSERT_EQ(got.PixelFormat(), ie8g);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(got.GetScanline(y)[x], grey.GetScanline(y)[x]) << x << "," << y;
}

TEST(DicomSyntaxes, WhatCannotBeReadIsNamed) {
  // An uncompressed 8 x 8 frame of 8 bits would hold just as many bytes.
  const std::vector<uint8_t> junk(64, 0x5A);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    std::string says;
  } cases[] = {
      {"JPEG-LS", Encapsulated("1.2.840.10008.1.2.4.80", "MONOCHROME2", 1, 8, 8, junk),
       "transfer syntax 1.2.840.10008.1.2.4.80 (JPEG-LS Lossless) is not supported"},
      {"unknown", Encapsulated("1.2.3.4.5", "MONOCHROME2", 1, 8, 8, junk), "transfer syntax 1.2.3.4.5 is not supported"},
      {"big endian", Encapsulated("1.2.840.10008.1.2.2", "MONOCHROME2", 1, 8, 8, junk),
       "transfer syntax 1.2.840.10008.1.2.2 (Explicit VR Big Endian) is not supported"},
      // dcmcjpeg's 12-bit extended process.
      {"12-bit JPEG", Fixture("grey16_jpeg_extended12.dcm"),
       "transfer syntax 1.2.840.10008.1.2.4.51 (JPEG Extended) cannot be decoded here: 12-bit samples"},
      {"damaged RLE", Encapsulated("1.2.840.10008.1.2.5", "MONOCHROME2", 1, 8, 8, junk), "RLE frame holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap out;
    TIOParams p;
    EXPECT_FALSE(Read(c.file, out, p));
    // A partial match is enough, since "RLE frame holds" is only a piece of its message.
    EXPECT_NE(p.ErrorReason.find(c.says), std::string::npos) << p.ErrorReason;
    // A refused file must leave the output bitmap empty, not allocated or half filled.
    EXPECT_TRUE(out.IsEmpty());
  }
}

}  // namespace
}  // namespace zz
