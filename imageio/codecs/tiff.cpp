// TIFF through libtiff on memory (TIFFClientOpen). Pages are images:
// ImageIndex picks one, ImageCount reports how many. Reading goes through
// libtiff's RGBA interface, which covers strips and tiles, 1 to 16 bits,
// palette, CMYK, YCbCr and alpha; writing stores LZW strips.
#include <tiffio.h>

#include <algorithm>
#include <new>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/color_profile.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

// The client data behind libtiff's callbacks: a set `data` means reading and a set `out` means
// writing, and ProcRead and ProcWrite each refuse the other direction. Open passes its address to
// libtiff, so it must outlive the TIFF handle.
struct MemFile {
  const uint8_t* data = nullptr;  // reading
  std::vector<uint8_t>* out = nullptr;  // writing
  uint64_t size = 0;
  uint64_t pos = 0;
};

tmsize_t ProcRead(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  // A seek may leave pos past the end; testing it first keeps size - pos from wrapping. A short
  // count is returned when fewer than n bytes remain.
  if (!m->data || n < 0 || m->pos >= m->size) return 0;
  uint64_t k = std::min<uint64_t>(uint64_t(n), m->size - m->pos);
  std::memcpy(buf, m->data + m->pos, size_t(k));
  m->pos += k;
  return tmsize_t(k);
}

tmsize_t ProcWrite(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  if (!m->out || n < 0) return -1;
  uint64_t end = m->pos + uint64_t(n);
  if (end > (uint64_t(4) << 30)) return -1;  // classic TIFF offsets are 32-bit
  // Writing past the end grows the vector, and resize fills a gap left by an earlier seek with
  // zeros.
  if (end > m->out->size()) m->out->resize(size_t(end));
  std::memcpy(m->out->data() + m->pos, buf, size_t(n));
  m->pos = end;
  m->size = m->out->size();
  return n;
}

toff_t ProcSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemFile*>(h);
  uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
  // Backward seeks arrive as huge unsigned offsets and work by wrap-around: pos 100 with an offset
  // of -10 gives 90. A result just below zero wraps to a value above the limit and is refused.
  uint64_t np = base + off;
  if (np > (uint64_t(1) << 40)) return toff_t(-1);
  m->pos = np;
  return np;
}

int ProcClose(thandle_t) { return 0; }
toff_t ProcSize(thandle_t h) { return static_cast<MemFile*>(h)->size; }
// Reading maps the buffer itself (libtiff's unmapped path misreads some
// uncompressed tiles).
int ProcMap(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<MemFile*>(h);
  if (!m->data) return 0;
  *base = const_cast<uint8_t*>(m->data);
  *size = m->size;
  return 1;
}
void ProcUnmap(thandle_t, void*, toff_t) {}

// libtiff prints warnings and errors on stderr by default.
void SilenceLibtiff() {
  // The handlers are process-wide; the initialiser of a function-local static runs once, even when
  // several threads get here together.
  static const bool once = [] {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    return true;
  }();
  (void)once;
}

// Closing a file opened for writing can still flush data through ProcWrite, so the MemFile and its
// vector have to exist at that moment.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr Open(MemFile& m, const char* mode) {
  SilenceLibtiff();
  return TiffPtr(TIFFClientOpen("mem", mode, &m, ProcRead, ProcWrite, ProcSeek, ProcClose,
                                ProcSize, ProcMap, ProcUnmap));
}

// Assembled byte by byte, so p needs no alignment; the caller must have checked that four bytes
// are there.
uint32_t Get32(const uint8_t* p, bool le) {
  return le ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
            : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
uint16_t Get16(const uint8_t* p, bool le) {
  return le ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[1] | p[0] << 8);
}

// Sets `le` only on a match. The 8-byte minimum also covers the directory offset at byte 4, which
// the callers read without a further check.
bool ClassicHeader(const uint8_t* d, size_t n, bool& le) {
  if (n < 8) return false;
  if (d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) le = true;
  else if (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42) le = false;
  else return false;
  return true;
}

TIEPixelFormat NativeOf(TIFF* t) {
  // The presets stand when a tag cannot be read: TIFFTAG_PHOTOMETRIC has no default in libtiff, so
  // a page without it counts as min-is-black.
  uint16_t bps = 1, spp = 1, photo = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
  if (photo == PHOTOMETRIC_PALETTE) return ie8p;
  if (photo == PHOTOMETRIC_SEPARATED) return ieCMYK;
  if (photo == PHOTOMETRIC_CIELAB) return ieCIELab;
  if (photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE)
    return bps == 1 ? ie1g : bps == 16 ? ie16g : bps == 32 ? ie32f : ie8g;
  return bps == 16 ? ie48RGB : ie24RGB;
}

// Every sample of the picture as stored, spp bytes a pixel, rows top-down;
// strips and tiles alike. Only for 8-bit contiguous samples.
bool ReadContig8(TIFF* t, uint32_t w, uint32_t h, int spp, std::vector<uint8_t>& buf) {
  const size_t rowBytes = size_t(w) * size_t(spp);
  buf.resize(rowBytes * h);
  if (!TIFFIsTiled(t)) {
    // TIFFReadScanline writes a whole scanline by libtiff's own measure, so a different size would
    // break the row layout or run past buf.
    if (TIFFScanlineSize64(t) != rowBytes) return false;
    for (uint32_t y = 0; y < h; ++y)
      if (TIFFReadScanline(t, buf.data() + rowBytes * y, y, 0) < 0) return false;
    return true;
  }
  uint32_t tw = 0, th = 0;
  if (!TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(t, TIFFTAG_TILELENGTH, &th)) return false;
  // Limits a tile to 2^26 pixels, 8192 by 8192 for example, before the buffer is reserved, and
  // requires that libtiff's tile size equals the buffer that TIFFReadTile fills.
  if (tw == 0 || th == 0 || uint64_t(tw) * th > (uint64_t(1) << 26) ||
      TIFFTileSize64(t) != uint64_t(tw) * th * uint64_t(spp))
    return false;
  std::vector<uint8_t> tile(size_t(tw) * th * size_t(spp));
  const size_t tileRow = size_t(tw) * size_t(spp);
  for (uint32_t ty = 0; ty < h; ty += th) {
    for (uint32_t tx = 0; tx < w; tx += tw) {
      if (TIFFReadTile(t, tile.data(), tx, ty, 0, 0) < 0) return false;
      // Edge tiles are stored at full size, but only the part inside the picture is copied: with w
      // = 1000 and tw = 256, the tile at 768 contributes 232 columns.
      const uint32_t cw = std::min(tw, w - tx), ch = std::min(th, h - ty);
      for (uint32_t r = 0; r < ch; ++r)
        std::memcpy(buf.data() + rowBytes * (ty + r) + size_t(tx) * size_t(spp),
                    tile.data() + tileRow * r, size_t(cw) * size_t(spp));
    }
  }
  return true;
}

// CMYK with a usable profile goes through the profile from the stored ink
// values (the RGBA interface's own ink arithmetic would come first otherwise).
// False when the picture is not plain 8-bit CMYK or the profile does not fit.
bool ReadCMYKThroughProfile(TIFF* t, uint32_t w, uint32_t h, const uint8_t* icc, uint32_t iccLen,
                            bool hasAlpha, TIEBitmap& bmp) {
  uint16_t bps = 0, spp = 0, photo = 0, planar = PLANARCONFIG_CONTIG, inkset = INKSET_CMYK;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inkset);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
  if (photo != PHOTOMETRIC_SEPARATED || bps != 8 || planar != PLANARCONFIG_CONTIG ||
      inkset != INKSET_CMYK || orientation != ORIENTATION_TOPLEFT || spp < 4 || spp > 11)
    return false;
  uint16_t extra = 0;
  uint16_t* types = nullptr;
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extra, &types);
  // Premultiplied ink would need undoing first; leave it to the RGBA path.
  if (hasAlpha && (!types || types[0] != EXTRASAMPLE_UNASSALPHA)) return false;
  TIEColorProfileTransform profile;
  // Opened before the samples are read, so an unusable profile costs no decoding. spp - 4 counts
  // the samples after the inks, which are still in the rows given to ConvertRow.
  if (!profile.Open(icc, iccLen, iplCMYK8, spp - 4)) return false;
  std::vector<uint8_t> samples;
  if (!ReadContig8(t, w, h, spp, samples)) return false;
  if (!bmp.Allocate(int(w), int(h), ie24RGB)) return false;
  TIEBitmap* alpha = hasAlpha ? bmp.AlphaChannel() : nullptr;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = samples.data() + size_t(y) * w * spp;
    profile.ConvertRow(src, bmp.GetScanline(int(y)), int(w));
    if (alpha) {
      uint8_t* a = alpha->GetScanline(int(y));
      // Sample 4 follows C, M, Y and K, and the check on types[0] made sure that it is straight
      // alpha.
      for (uint32_t x = 0; x < w; ++x) a[x] = src[size_t(x) * spp + 4];
    }
  }
  return true;
}

}  // namespace

// The letters tested here stand where a classic header has 42, so ClassicHeader would reject such
// files; that is why TIFFIsCameraRaw asks here first.
bool TIFFHasRawSignature(const uint8_t* d, size_t n) {
  if (n < 4) return false;
  bool order = (d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M');
  if (!order) return false;
  return (d[2] == 'R' && d[3] == 'O') || (d[2] == 'O' && d[3] == 'R') || (d[2] == 'R' && d[3] == 'S');
}

bool TIFFIsCameraRaw(const uint8_t* d, size_t n) {
  if (TIFFHasRawSignature(d, n)) return true;
  bool le = true;
  if (!ClassicHeader(d, n, le)) return false;
  if (n >= 10 && d[8] == 'C' && d[9] == 'R') return true;  // Canon CR2
  uint32_t ifd = Get32(d + 4, le);
  // The sum is formed in 64 bits, so an offset near 2^32 cannot wrap around and pass.
  if (ifd < 8 || uint64_t(ifd) + 2 > n) return false;
  uint16_t count = Get16(d + ifd, le);
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are 12 bytes after a 2-byte count: with ifd = 8 they start at 10, 22, 34. Only the
    // first directory is searched, and an entry cut off by the end of the data stops the search.
    uint64_t e = uint64_t(ifd) + 2 + uint64_t(i) * 12;
    if (e + 12 > n) break;
    if (Get16(d + e, le) == 50706) return true;  // DNGVersion
  }
  return false;
}

bool TryTIFF(const uint8_t* d, size_t n) {
  bool le = true;
  if (!ClassicHeader(d, n, le)) {
    // BigTIFF: "II" 43 0 8 0 0 0 / "MM" 0 43 0 8 0 0
    bool big = n >= 16 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 43 && d[3] == 0) ||
                           (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 43));
    return big;
  }
  uint32_t ifd = Get32(d + 4, le);
  // An offset below 8 would point into the header. Camera raw files are turned away although they
  // can have a valid TIFF header.
  return ifd >= 8 && uint64_t(ifd) + 2 <= n && !TIFFIsCameraRaw(d, n);
}

// 8-bit RGB or grey strips with unassociated alpha, read as stored: the RGBA
// interface would premultiply them to 8 bits and lose the colour of faint
// pixels. False (bmp untouched) for any other layout, which then goes
// through the RGBA interface.
bool ReadStraightAlpha(TIFF* t, uint32_t w, uint32_t h, TIEBitmap& bmp) {
  uint16_t photo = 0, bps = 0, spp = 0, planar = 0, orient = 0, extra = 0;
  uint16_t* types = nullptr;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orient);
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extra, &types);
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo)) return false;
  const int colour = photo == PHOTOMETRIC_RGB ? 3 : photo == PHOTOMETRIC_MINISBLACK ? 1 : 0;
  // Requiring spp == colour + extra puts the alpha at index `colour`: 1 for grey, 3 for RGB.
  if (TIFFIsTiled(t) || !colour || bps != 8 || planar != PLANARCONFIG_CONTIG || orient != ORIENTATION_TOPLEFT ||
      extra < 1 || !types || types[0] != EXTRASAMPLE_UNASSALPHA || spp != colour + extra)
    return false;
  const tmsize_t rowBytes = TIFFScanlineSize(t);
  // libtiff's row may be longer than w * spp, but a shorter one would let the pixel loop read past
  // it.
  if (rowBytes < tmsize_t(w) * spp) return false;
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  // Decoded into a local bitmap, because a read error halfway must leave bmp unchanged for the
  // RGBA route.
  TIEBitmap tmp;
  if (!tmp.Allocate(int(w), int(h), ie24RGB)) return false;
  TIEBitmap* alpha = tmp.AlphaChannel();
  if (!alpha) return false;
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(t, row.data(), y, 0) < 0) return false;
    const uint8_t* s = row.data();
    uint8_t* d = tmp.GetScanline(int(y));
    uint8_t* a = alpha->GetScanline(int(y));
    for (uint32_t x = 0; x < w; ++x, s += spp, d += 3) {
      d[0] = s[colour == 3 ? 2 : 0];
      d[1] = s[colour == 3 ? 1 : 0];
      d[2] = s[0];
      a[x] = s[colour];
    }
  }
  IETakeBitmap(bmp, tmp);
  return true;
}

// Bounds of what one byte of a TIFF file decodes to: pixels, and bytes of
// samples (several bytes a pixel; zstd's runs pack the most).
constexpr uint64_t kMaxPixelsPerByte = 16384;
constexpr uint64_t kMaxBytesPerByte = 65536;

// The bytes of samples libtiff decodes for the current page (every strip or
// tile at its full size); 0 when the sizes overflow or make no sense.
uint64_t DecodedBytes(TIFF* t) {
  // Counts padding as well: a 100 x 100 RGB picture in one 256 x 256 tile of 8-bit samples yields
  // 196608 bytes, not 30000. The caller must have selected the page.
  const bool tiled = TIFFIsTiled(t);
  const uint64_t unit = tiled ? TIFFTileSize64(t) : TIFFStripSize64(t);
  const uint64_t units = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
  uint64_t total = 0;
  if (unit == 0 || units == 0 || __builtin_mul_overflow(unit, units, &total)) return 0;
  return total;
}

// Tries three routes in turn: CMYK through its profile, straight alpha as stored, then the RGBA
// interface. A refusal by one of the first two falls through to the next, and `out` is only set
// once a route has succeeded.
bool ReadTIFF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || size < 8) return false;
  MemFile m;
  m.data = data;
  m.size = size;
  TiffPtr t = Open(m, "r");
  if (!t) return false;
  const tdir_t count = TIFFNumberOfDirectories(t.get());
  if (count < 1 || params.ImageIndex < 0 || uint32_t(params.ImageIndex) >= count) return false;
  // Tags belong to the current directory, so the page is selected before any field is read.
  if (!TIFFSetDirectory(t.get(), tdir_t(params.ImageIndex))) return false;
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h))
    return false;
  // A small file that claims a huge picture would have us (and libtiff, for
  // its strip buffers) reserve gigabytes for nothing; no TIFF compression
  // packs more than this per byte.
  const std::string page = "page " + std::to_string(params.ImageIndex + 1) + " of the TIFF file declares ";
  const std::string pixels = std::to_string(w) + " \u00d7 " + std::to_string(h) + " pixels";
  const std::string inFile = " in a " + std::to_string(size) + "-byte file: it is damaged";
  if (!IEValidSize(w, h)) return IEFail(params, page + pixels + ", more than a picture can hold");
  // A 1000-byte file may declare up to 16,384,000 pixels: 4000 x 4000 passes, 5000 x 5000 does
  // not.
  if (uint64_t(w) * h > uint64_t(size) * kMaxPixelsPerByte) return IEFail(params, page + pixels + inFile);
  // Checked apart from the pixel count, since large tiles or many samples per pixel can make a
  // page of modest size expensive to decode.
  const uint64_t bytes = DecodedBytes(t.get());
  if (bytes == 0 || bytes > uint64_t(size) * kMaxBytesPerByte)
    return IEFail(params, page + (bytes ? std::to_string(bytes / 1000000) + " MB of samples" : "samples beyond any size") +
                              " for " + pixels + inFile);
  char emsg[1024] = {};
  if (!TIFFRGBAImageOK(t.get(), emsg)) return false;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(t.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  const bool hasAlpha = extra > 0 && extraTypes &&
                        (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
  uint32_t iccLen = 0;
  const uint8_t* icc = nullptr;
  {
    void* p = nullptr;
    // The profile bytes stay libtiff's property: icc is valid only while t is open on this
    // directory.
    if (TIFFGetField(t.get(), TIFFTAG_ICCPROFILE, &iccLen, &p) && p) icc = static_cast<const uint8_t*>(p);
  }
  TIEBitmap bmp;
  if (icc && ReadCMYKThroughProfile(t.get(), w, h, icc, iccLen, hasAlpha, bmp)) {
    IESetReadInfo(params, int(w), int(h), ieCMYK);
    params.ImageCount = int32_t(count);
    IETakeBitmap(out, bmp);
    return true;
  }
  // RGB pictures, however they were read: colours through the profile, then delivered.
  const auto deliverRGB = [&] {
    if (icc) IEApplyColorProfile(bmp, icc, iccLen);
    IESetReadInfo(params, int(w), int(h), NativeOf(t.get()));
    params.ICC_Present = icc != nullptr;
    params.ImageCount = int32_t(count);
    IETakeBitmap(out, bmp);
    return true;
  };
  if (hasAlpha && extraTypes[0] == EXTRASAMPLE_UNASSALPHA && ReadStraightAlpha(t.get(), w, h, bmp))
    return deliverRGB();
  std::vector<uint32_t> raster;
  try {
    raster.resize(size_t(w) * h);
  } catch (const std::bad_alloc&) {
    // The decode buffer comes before the picture: name the picture's size.
    params.SetNoMemory(w, h);
    return false;
  }
  // Asks for the top row first, whatever the stored orientation; the final 1 makes a decoding
  // error fail the call instead of returning a partly filled raster.
  if (!TIFFReadRGBAImageOriented(t.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 1)) return false;
  if (!IEAllocatePicture(bmp, int(w), int(h), ie24RGB, params)) return false;
  TIEBitmap* alpha = hasAlpha ? bmp.AlphaChannel() : nullptr;
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* s = raster.data() + size_t(y) * w;
    uint8_t* d = bmp.GetScanline(int(y));
    uint8_t* a = alpha ? alpha->GetScanline(int(y)) : nullptr;
    for (uint32_t x = 0; x < w; ++x, d += 3) {
      uint32_t p = s[x];
      uint32_t b = TIFFGetB(p), g = TIFFGetG(p), r = TIFFGetR(p), av = TIFFGetA(p);
      if (a) {
        // The RGBA interface hands out premultiplied colour; undo it.
        a[x] = uint8_t(av);
        // With av = 128 a premultiplied 64 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 would
        // divide by zero and 255 changes nothing, so both are passed over; min catches colour
        // larger than its alpha.
        if (av > 0 && av < 255) {
          b = std::min<uint32_t>(255, (b * 255 + av / 2) / av);
          g = std::min<uint32_t>(255, (g * 255 + av / 2) / av);
          r = std::min<uint32_t>(255, (r * 255 + av / 2) / av);
        }
      }
      d[0] = uint8_t(b);
      d[1] = uint8_t(g);
      d[2] = uint8_t(r);
    }
  }
  return deliverRGB();
}

bool WriteTIFF(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return false;
  const bool hasAlpha = bmp.AlphaChannelOrNull() != nullptr;
  TIEBitmap tmp;
  const TIEPixelFormat pf = bmp.PixelFormat();
  // 1-bit pictures with alpha become ie24RGB because all samples of a pixel share one bit depth
  // here.
  const TIEBitmap& src = (pf == ie1g && !hasAlpha) || pf == ie8g ? bmp : IEAsFormat(bmp, ie24RGB, tmp);
  const int colour = src.PixelFormat() == ie24RGB ? 3 : 1;
  const int spp = colour + (hasAlpha ? 1 : 0);
  const int bps = src.PixelFormat() == ie1g ? 1 : 8;
  const int w = src.Width(), h = src.Height();
  // A separate vector, since TIFF offsets count from byte 0 and `out` may already hold data; a
  // failure also leaves `out` as it was.
  std::vector<uint8_t> bytes;
  MemFile m;
  m.out = &bytes;
  {
    // The scope closes the handle before `bytes` is examined, so whatever libtiff still writes on
    // closing is included.
    TiffPtr t = Open(m, "w");
    if (!t) return false;
    TIFFSetField(t.get(), TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t.get(), TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(bps));
    TIFFSetField(t.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(t.get(), TIFFTAG_PHOTOMETRIC, colour == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (hasAlpha) {
      // The colours are written without being multiplied by alpha, and the layout is one that
      // ReadStraightAlpha accepts.
      uint16_t type = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(t.get(), TIFFTAG_EXTRASAMPLES, uint16_t(1), &type);
    }
    // libtiff derives the strip and scanline sizes from the tags above, so they must be set by
    // now.
    TIFFSetField(t.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t.get(), 0));
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(t.get())));
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.GetScanline(y);
      const uint8_t* a = IEAlphaRow(bmp, y);
      if (bps == 1) {
        std::memcpy(row.data(), s, size_t((w + 7) / 8));  // 1 = white = MinIsBlack
      } else {
        uint8_t* d = row.data();
        for (int x = 0; x < w; ++x) {
          if (colour == 3) {
            d[0] = s[2]; d[1] = s[1]; d[2] = s[0];
            d += 3;
            s += 3;
          } else {
            *d++ = *s++;
          }
          if (a) *d++ = a[x];
        }
      }
      if (TIFFWriteScanline(t.get(), row.data(), uint32_t(y), 0) < 0) return false;
    }
    // Called explicitly because its failure can be seen here, whereas TIFFClose returns nothing.
    if (!TIFFWriteDirectory(t.get())) return false;
  }
  if (bytes.empty()) return false;
  out.insert(out.end(), bytes.begin(), bytes.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
