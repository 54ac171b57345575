// Embedded ICC profiles: files written with the libraries themselves, read
// through our readers, compared with what Little CMS makes of the same
// samples.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imageio/codecs/color_profile.h"
#include "imageio/file_types.h"
#include "imageio/io.h"
#include "test_pictures.h"

namespace zz {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns a profile into its file bytes and closes it, so the caller must not use the handle
// afterwards.
Bytes Save(cmsHPROFILE p) {
  cmsUInt32Number n = 0;
  // With a null buffer Little CMS just reports the size needed in n; the second call fills a
  // buffer of that size.
  cmsSaveProfileToMem(p, nullptr, &n);
  Bytes b(n);
  cmsSaveProfileToMem(p, b.data(), &n);
  cmsCloseProfile(p);
  return b;
}

// An RGB profile of the given primaries and gamma; Padding bytes of a private
// tag make it span several JPEG markers.
Bytes RGBProfile(const cmsCIExyYTRIPLE& primaries, double gamma, size_t padding = 0) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsToneCurve* c = cmsBuildGamma(nullptr, gamma);
  // One curve serves all three channels. The profile keeps its own copies, so the curve is freed
  // once, right after the profile is made.
  cmsToneCurve* curves[3] = {c, c, c};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(c);
  if (padding) {
    Bytes pad(padding, 0x5A);
    // A raw tag is stored as it stands. Little CMS does not know this signature, so the padding
    // adds bytes without changing a colour.
    cmsWriteRawTag(p, cmsTagSignature(0x7A7A7A7A), pad.data(), cmsUInt32Number(pad.size()));
  }
  return Save(p);
}

// Differs from the sRGB primaries in green alone, (0.21, 0.71) against (0.30, 0.60), so the same
// numbers stand for a more saturated green.
const cmsCIExyYTRIPLE kWide = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
const cmsCIExyYTRIPLE kSRGBPrimaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};

// A CMYK output profile whose inks print far from the plain ink arithmetic
// (cyan comes out green-blue, black only reaches dark grey).
Bytes CMYKProfile() {
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // Lets the sampler below state its colours as plain RGB, although the profile has to hold Lab.
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  // From version 4 on Little CMS stores the AToB0 table as an mAB tag, which decides the shape of
  // the pipeline built below.
  cmsSetProfileVersion(p, 4.3);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
  // Five grid points for each of four inks make 5^4 = 625 nodes, each with three Lab values.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
  // Captures nothing, so that it converts to the plain function pointer Little CMS expects; the
  // transform comes in through cargo instead.
  auto sampler = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
    double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    // Full cyan gives (0, 0.7, 0.8) where plain arithmetic gives (0, 1, 1), and full black alone
    // gives 0.3 in each channel instead of 0. The tests rely on this distance to tell the two
    // paths apart.
    double rgb[3] = {(1 - c) * (1 - m * 0.5) * (1 - 0.7 * k), (1 - 0.3 * c) * (1 - m) * (1 - 0.7 * k),
                     (1 - 0.2 * c) * (1 - y) * (1 - 0.7 * k)};
    cmsCIELab l;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &l, 1);
    cmsFloat2LabEncoded(out, &l);
    // A zero would stop the sampling before the grid is filled.
    return 1;
  };
  cmsStageSampleCLut16bit(clut, sampler, toLab, 0);
  // mAB tags need curves around the grid; identity ones.
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  // The pipeline owns a stage once it is inserted, so clut is released with lut and not on its
  // own.
  cmsPipelineInsertStage(lut, cmsAT_END, clut);
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(p, cmsSigAToB0Tag, lut);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  // The tag was written as a copy, so the pipeline can go. toLab was needed as long as the grid
  // was being sampled, and is deleted only now.
  cmsPipelineFree(lut);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
  return Save(p);
}

// Tag data zeroed: the header and tag table still look right (libpng checks
// those), but no tag can be read.
Bytes Damaged(Bytes b) {
  // The tag count follows the 128-byte header, high byte first, and the table after it takes 12
  // bytes a tag. With 9 tags the first 132 + 108 = 240 bytes are kept and the rest is zeroed.
  const uint32_t tags = uint32_t(b[128]) << 24 | uint32_t(b[129]) << 16 | uint32_t(b[130]) << 8 | b[131];
  std::fill(b.begin() + 132 + 12 * tags, b.end(), 0);
  return b;
}

// What Little CMS makes of the samples: Src pixels in InFmt to sRGB BGR bytes.
Bytes LcmsToSRGB(const Bytes& profile, const Bytes& src, cmsUInt32Number inFmt, size_t pixels) {
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  // Output is in B, G, R order to match the rows of the bitmaps it is compared with.
  cmsHTRANSFORM t = cmsCreateTransform(in, inFmt, out, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
  Bytes dst(pixels * 3);
  // Without a transform the result stays all zero and the expectation below reports it. That check
  // is not a fatal one, because a fatal assertion cannot be used in a function that returns a
  // value.
  if (t) cmsDoTransform(t, src.data(), dst.data(), cmsUInt32Number(pixels));
  EXPECT_NE(t, nullptr);
  if (t) cmsDeleteTransform(t);
  cmsCloseProfile(out);
  cmsCloseProfile(in);
  return dst;
}

constexpr int W = 24, H = 16;

// Source samples: a picture of ramps in B, G, R order, or four inks.
Bytes Samples(int channels) {
  // Each channel has its own slope and offset, so swapped channels would show. For x = 2, y = 1, c
  // = 1 the value is 22 + 14 + 60 = 96; larger sums wrap at 256.
  Bytes s(size_t(W) * H * channels);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < channels; ++c)
        s[(size_t(y) * W + x) * channels + c] = uint8_t((x * 11 + y * 7 * (c + 1) + c * 60) % 256);
  return s;
}

Bytes PNGFile(const Bytes& bgr, const Bytes* icc) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so the structures are released and an empty file
  // is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng failed";
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* v = static_cast<Bytes*>(png_get_io_ptr(p));
        v->insert(v->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The profile is part of the header data, so it must be set before png_write_info. A null
  // pointer gives a file without one.
  if (icc) png_set_iCCP(png, info, "test", 0, icc->data(), png_uint_32(icc->size()));
  png_write_info(png, info);
  // Tells libpng that the rows arrive as B, G, R; the file itself still holds R, G, B.
  png_set_bgr(png);
  for (int y = 0; y < H; ++y) png_write_row(png, bgr.data() + size_t(y) * W * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG of BGR (3 channels) or CMYK (4) samples; libjpeg adds the Adobe
// marker to CMYK, so readers take its samples as inverted.
Bytes JPEGFile(const Bytes& samples, int channels, const Bytes* icc) {
  jpeg_compress_struct ci{};
  jpeg_error_mgr err;
  ci.err = jpeg_std_error(&err);
  jpeg_create_compress(&ci);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&ci, &mem, &size);
  ci.image_width = W;
  ci.image_height = H;
  ci.input_components = channels;
  ci.in_color_space = channels == 4 ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_set_defaults(&ci);
  jpeg_set_quality(&ci, 90, TRUE);
  jpeg_start_compress(&ci, TRUE);
  // The profile goes into markers ahead of the image data, so the call belongs between
  // jpeg_start_compress and the first scanline.
  if (icc) jpeg_write_icc_profile(&ci, icc->data(), unsigned(icc->size()));
  while (ci.next_scanline < ci.image_height) {
    // libjpeg's row type is not const, hence the cast; compression just reads the samples.
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(ci.next_scanline) * W * channels;
    jpeg_write_scanlines(&ci, &row, 1);
  }
  jpeg_finish_compress(&ci);
  jpeg_destroy_compress(&ci);
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}

// The samples libjpeg decodes, untouched by any profile.
Bytes JPEGSamples(const Bytes& file, int channels) {
  jpeg_decompress_struct ci{};
  jpeg_error_mgr err;
  ci.err = jpeg_std_error(&err);
  jpeg_create_decompress(&ci);
  jpeg_mem_src(&ci, file.data(), file.size());
  jpeg_read_header(&ci, TRUE);
  // jpeg_read_header picks a default output space and jpeg_start_decompress acts on it, so the
  // choice has to fall between the two.
  ci.out_color_space = channels == 4 ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&ci);
  Bytes s(size_t(W) * H * channels);
  while (ci.output_scanline < ci.output_height) {
    JSAMPROW row = s.data() + size_t(ci.output_scanline) * W * channels;
    jpeg_read_scanlines(&ci, &row, 1);
  }
  jpeg_finish_decompress(&ci);
  jpeg_destroy_decompress(&ci);
  return s;
}

// An uncompressed TIFF of BGR (3 channels, stored as RGB) or CMYK (4) samples.
Bytes TIFFFile(const Bytes& samples, int channels, const Bytes* icc) {
  char name[] = "/tmp/zz_icc_XXXXXX";
  // Creates the file under a unique name and opens it. TIFFFdOpen takes the descriptor over, so
  // TIFFClose closes it as well.
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  TIFF* t = TIFFFdOpen(fd, name, "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(W));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(H));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, channels == 4 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Sixteen rows in strips of five make strips of 5, 5, 5 and 1, so the reader also meets a short
  // last strip.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(5));
  if (icc) TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(icc->size()), icc->data());
  Bytes row(size_t(W) * channels);
  for (int y = 0; y < H; ++y) {
    const uint8_t* s = samples.data() + size_t(y) * W * channels;
    // The swap below works on a copy, so the caller's samples stay in B, G, R order for the
    // comparison later.
    std::memcpy(row.data(), s, row.size());
    if (channels == 3)
      for (int x = 0; x < W; ++x) std::swap(row[size_t(x) * 3], row[size_t(x) * 3 + 2]);
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
  // The file has to be complete on disk before it is read back by name.
  TIFFClose(t);
  Bytes out;
  EXPECT_TRUE(IEReadFileBytes(name, out));
  std::remove(name);
  return out;
}

Bytes ReadBack(const Bytes& file, TIOFileType type) {
  TIEBitmap b;
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  EXPECT_TRUE(io.LoadFromBuffer(file.data(), file.size(), type));
  // CMYK files too must arrive as 24-bit RGB, since the comparisons take three bytes a pixel.
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.Width(), W);
  Bytes px;
  // Copies W * 3 bytes of each row, which leaves out any padding between rows.
  for (int y = 0; y < b.Height(); ++y) px.insert(px.end(), b.GetScanline(y), b.GetScanline(y) + W * 3);
  return px;
}

int MaxDiff(const Bytes& a, const Bytes& b) {
  // Two bytes differ by at most 255, so 999 stands for a wrong size and fails the upper bounds in
  // the tests.
  if (a.size() != b.size()) return 999;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

TEST(ColorProfile, RGBPicturesConvertToSRGB) {
  // A JPEG marker segment holds less than 64 KB, so 70000 bytes of padding force the profile into
  // a second one and the reader has to join them.
  const Bytes wide = RGBProfile(kWide, 2.2, 70000);  // two JPEG markers
  const Bytes linear = RGBProfile(kSRGBPrimaries, 1.0);
  const Bytes srgb = Save(cmsCreate_sRGBProfile());
  const Bytes damaged = Damaged(wide);
  const Bytes src = Samples(3);
  struct Profile {
    const char* name;
    const Bytes* icc;
    bool converts;
  } profiles[] = {{"wide", &wide, true}, {"linear", &linear, true}, {"sRGB", &srgb, false},
                  {"damaged", &damaged, false}, {"none", nullptr, false}};
  for (const TIOFileType type : {ioPNG, ioJPEG, ioTIFF}) {
    for (const Profile& p : profiles) {
      SCOPED_TRACE(std::to_string(type) + " " + p.name);
      const Bytes file = type == ioPNG    ? PNGFile(src, p.icc)
                         : type == ioJPEG ? JPEGFile(src, 3, p.icc)
                                          : TIFFFile(src, 3, p.icc);
      // JPEG changes the samples, so the baseline is what libjpeg decodes from this very file; the
      // other two formats give back the source itself.
      const Bytes raw = type == ioJPEG ? JPEGSamples(file, 3) : src;
      const Bytes got = ReadBack(file, type);
      if (p.converts) {
        // Allows 1 for rounding against a direct conversion by Little CMS.
        EXPECT_LE(MaxDiff(got, LcmsToSRGB(*p.icc, raw, TYPE_BGR_8, size_t(W) * H)), 1);
        // Shows that the profile had a visible effect; without this, a profile too close to sRGB
        // would prove nothing.
        EXPECT_GT(MaxDiff(got, raw), 20);
      } else {
        // An sRGB profile may cost one step of rounding. With a damaged profile or none the
        // samples must come through unchanged.
        EXPECT_LE(MaxDiff(got, raw), p.icc == &srgb ? 1 : 0);
      }
    }
  }
}

TEST(ColorProfile, CMYKPicturesConvertThroughTheirProfile) {
  const Bytes cmyk = CMYKProfile();
  const Bytes src = Samples(4);
  struct Case {
    TIOFileType type;
    // The JPEG carries the Adobe marker, so 255 there means no ink and the reversed format
    // applies; in the TIFF 0 means no ink.
    cmsUInt32Number fmt;  // how the stored samples read
  } cases[] = {{ioJPEG, TYPE_CMYK_8_REV}, {ioTIFF, TYPE_CMYK_8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const Bytes file = c.type == ioJPEG ? JPEGFile(src, 4, &cmyk) : TIFFFile(src, 4, &cmyk);
    const Bytes raw = c.type == ioJPEG ? JPEGSamples(file, 4) : src;
    const Bytes got = ReadBack(file, c.type);
    EXPECT_LE(MaxDiff(got, LcmsToSRGB(cmyk, raw, c.fmt, size_t(W) * H)), 1);
    // Without the profile the plain ink arithmetic applies, far from it.
    const Bytes plain = ReadBack(c.type == ioJPEG ? JPEGFile(src, 4, nullptr) : TIFFFile(src, 4, nullptr),
                                 c.type);
    EXPECT_GT(MaxDiff(got, plain), 30);
    const Bytes broken = Damaged(cmyk);
    const Bytes fallback =
        ReadBack(c.type == ioJPEG ? JPEGFile(src, 4, &broken) : TIFFFile(src, 4, &broken), c.type);
    // A profile that cannot be read must give exactly the picture that having no profile gives.
    EXPECT_EQ(MaxDiff(fallback, plain), 0);
  }
}

TEST(ColorProfile, TransformRefusesUnusableProfiles) {
  const Bytes rgb = RGBProfile(kWide, 2.2);
  // Keeps the 128-byte header and the start of the tag table, but not the tag data they refer to.
  Bytes truncated(rgb.begin(), rgb.begin() + 200);
  // One byte over the limit with a valid profile at its start, so the size is what sets it apart
  // from the accepted case.
  Bytes oversized(kMaxICCProfileSize + 1, 0);
  std::copy(rgb.begin(), rgb.end(), oversized.begin());
  struct Case {
    const char* name;
    const Bytes* icc;
    // The layout has to suit the profile's colour space: the same RGB profile opens for BGR rows
    // and is refused for grey and CMYK ones.
    TIEProfileLayout layout;
    bool opens;
  } cases[] = {{"rgb", &rgb, iplBGR8, true},         {"rgb as grey", &rgb, iplGrey8, false},
               {"rgb as cmyk", &rgb, iplCMYK8, false}, {"truncated", &truncated, iplBGR8, false},
               {"oversized", &oversized, iplBGR8, false}};
  for (const Case& c : cases) {
    TIEColorProfileTransform t;
    EXPECT_EQ(t.Open(c.icc->data(), c.icc->size(), c.layout), c.opens) << c.name;
  }
  // Grey rows of a colour picture with a grey profile stay neutral.
  cmsToneCurve* g = cmsBuildGamma(nullptr, 1.0);
  const Bytes grey = Save(cmsCreateGrayProfile(cmsD50_xyY(), g));
  cmsFreeToneCurve(g);
  // The bitmap holds equal channels of 0x40 in colour form, while the profile describes a single
  // grey channel.
  TIEBitmap b(4, 1, TColor(0x404040), 255);
  ASSERT_TRUE(IEApplyColorProfile(b, grey.data(), grey.size()));
  const TRGB px = b.GetPixelRGB(0, 0);
  // 0x40 is about 0.25 of full light, which sRGB encodes near 137 (0x89), well above the bound of
  // 0x70; unconverted it would still be 0x40.
  EXPECT_GT(px.r, 0x70);  // linear 0x40 is a light grey in sRGB
  EXPECT_LE(std::abs(px.r - px.g) + std::abs(px.g - px.b), 2);
}

}  // namespace
}  // namespace zz
