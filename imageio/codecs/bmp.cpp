// Windows Bitmap (BMP/DIB) reader and writer. The device-independent bitmap
// decoder is shared with the icon reader (ico.cpp), which stores DIBs with an
// AND mask below the colour rows.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

// Compression codes of the DIB header. Values 4 and 5 (embedded JPEG and PNG) have no entry, so
// DecodeDib refuses them.
enum : uint32_t { kBiRGB = 0, kBiRLE8 = 1, kBiRLE4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

// RLE data can legitimately skip pixels (delta, end of bitmap), but encoders
// do not produce pictures many times larger than this per stored byte; the
// limit keeps a few bytes from claiming gigabytes.
constexpr int64_t kMaxRlePixelsPerByte = 256;
// Pictures of up to 1,048,576 pixels skip the ratio test, so a small, mostly blank picture may be
// stored in a handful of bytes.
constexpr int64_t kRleFreePixels = int64_t(1) << 20;

// Position and width of one colour channel inside a 16- or 32-bit pixel. Set derives the shift and
// range from the mask; Get extracts the channel and scales it to 0..255.
struct TChannelMask {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  uint32_t Max = 0;
  // Finds the lowest set bit, then the length of the run of ones from there: 0x7C00 gives Shift
  // 10, Bits 5, Max 31. The early return for 0 matters, because the search for a set bit would
  // never end.
  void Set(uint32_t m) {
    Mask = m;
    Shift = 0;
    Bits = 0;
    if (!m) return;
    while (!((m >> Shift) & 1)) ++Shift;
    while (Shift + Bits < 32 && ((m >> (Shift + Bits)) & 1)) ++Bits;
    // Shifting a 32-bit value by 32 is undefined in C++, so the full-width mask is handled apart.
    Max = Bits >= 32 ? 0xFFFFFFFFu : ((1u << Bits) - 1);
  }
  uint8_t Get(uint32_t px) const {
    if (!Mask) return 0;
    uint64_t v = (px & Mask) >> Shift;
    // A mask with gaps yields values above Max, which covers only its lowest run of ones; they
    // saturate here.
    if (v > Max) v = Max;
    // Rounded scaling in 64 bits, since a wide channel times 255 overflows 32. With Max 31, the
    // value 16 gives (4080 + 15) / 31 = 132.
    return static_cast<uint8_t>((v * 255 + Max / 2) / Max);
  }
};

// Expands RLE4/RLE8 into one index byte per pixel, rows bottom-up as stored.
// Data that ends before the last row keeps the rows it has; `damage` then
// says how much is missing.
bool DecodeRle(TByteReader& r, bool rle4, int w, int h, std::vector<uint8_t>& idx,
               std::string& damage) {
  // Pixels that the data skips keep index 0.
  idx.assign(static_cast<size_t>(w) * h, 0);
  int x = 0, y = 0;
  // x advances even when the pixel falls outside the picture, so surplus pixels are dropped and
  // never spill into the next row. Only an end-of-line or delta code changes y.
  auto put = [&](uint8_t v) {
    if (x < w && y < h) idx[static_cast<size_t>(y) * w + x] = v;
    ++x;
  };
  while (y < h) {
    if (r.Remaining() < 2) {
      // Data that runs out before placing or skipping anything is a failure, not a damaged
      // picture.
      if (y == 0 && x == 0) return false;
      // Only a missing end marker after the last row is harmless.
      if (y < h - 1 || x < w)
        damage = "the compressed data holds only " + std::to_string(y) + " of " +
                 std::to_string(h) + " rows";
      return true;
    }
    uint8_t n = r.U8(), v = r.U8();
    if (n > 0) {
      // In RLE4 the value byte holds two indices used in turn, high nibble first: count 3 with
      // 0x12 gives 1, 2, 1. RLE8 repeats the whole byte.
      for (int i = 0; i < n && x < w; ++i) put(rle4 ? ((i & 1) ? (v & 15) : (v >> 4)) : v);
      continue;
    }
    if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      // End of bitmap may come early; the remaining rows stay at index 0 and no damage is
      // reported.
      break;
    } else if (v == 2) {
      if (r.Remaining() < 2) return false;
      // A delta moves right and up in stored order without writing. A jump beyond the last row
      // simply ends the loop.
      x += r.U8();
      y += r.U8();
    } else {
      // Literal runs are padded to an even byte count: 5 pixels of RLE4 take 3 bytes plus 1 of
      // padding, and 3 pixels of RLE8 take 3 plus 1.
      const int bytes = rle4 ? (v + 1) / 2 : v;
      const uint8_t* p = r.Take(static_cast<size_t>(bytes + (bytes & 1)));
      if (!p) return false;
      for (int i = 0; i < v; ++i) put(rle4 ? ((i & 1) ? (p[i / 2] & 15) : (p[i / 2] >> 4)) : p[i]);
    }
  }
  return true;
}

}  // namespace

namespace small_codec {

// Decodes a DIB that starts at its info header; pixelOffset counts from there too, not from the
// start of the file. The work goes from header to masks, palette, pixel position, size check,
// alpha decision and rows. All checks that can refuse the data come before or at the allocation,
// so the row loops rely on them. damage is filled only by the RLE path, for data that ends early.
bool DecodeDib(const uint8_t* dib, size_t dibSize, int64_t pixelOffset, bool iconMode,
               bool useAlpha, TIEBitmap& bmp, TIEPixelFormat& native, std::string& damage,
               TIOParams& params) {
  TByteReader r(dib, dibSize);
  const uint32_t hdrSize = r.U32LE();
  if (r.Failed() || hdrSize < 12 || hdrSize > dibSize) return false;
  int64_t w, h;
  uint32_t bpp, compression = kBiRGB, clrUsed = 0;
  // Short headers store 16-bit dimensions and three-byte palette entries.
  const bool core = hdrSize < 16;
  if (core) {
    w = r.U16LE();
    h = static_cast<int16_t>(r.U16LE());
    r.U16LE();
    bpp = r.U16LE();
  } else {
    w = r.I32LE();
    h = r.I32LE();
    r.U16LE();
    bpp = r.U16LE();
    // Optional fields are read only when the header is long enough to hold them; otherwise the
    // defaults of no compression and a full palette stand.
    if (hdrSize >= 20) compression = r.U32LE();
    if (hdrSize >= 36) {
      // Steps over the image size and the two resolutions, from offset 20 to the colour count at
      // 32.
      r.Skip(12);
      clrUsed = r.U32LE();
    }
  }
  if (r.Failed()) return false;
  // OS/2 2.x headers reuse 3 and 4 for Huffman and RLE24.
  if (hdrSize == 64 && compression >= 3) return false;
  // A negative height means rows stored from the top down. In 64 bits even the lowest 32-bit value
  // can be negated.
  bool topDown = h < 0;
  if (topDown) h = -h;
  // An icon's header height counts the colour rows and the mask rows together, so 64 means a
  // picture 32 high.
  if (iconMode) h /= 2;
  if (!ValidSize(w, h)) return false;
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return false;
  if (compression == kBiRLE8 && bpp != 8) return false;
  if (compression == kBiRLE4 && bpp != 4) return false;
  if (compression != kBiRGB && compression != kBiRLE8 && compression != kBiRLE4 &&
      compression != kBiBitfields && compression != kBiAlphaBitfields)
    return false;
  if ((compression == kBiBitfields || compression == kBiAlphaBitfields) && bpp != 16 && bpp != 32)
    return false;

  // Channel masks: inside V2+ headers, or right after a 40-byte header.
  TChannelMask mr, mg, mb, ma;
  size_t afterHeader = hdrSize;
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    const int nMasks = (compression == kBiAlphaBitfields || hdrSize >= 56) ? 4 : 3;
    TByteReader m(dib, dibSize);
    // Headers of 52 bytes or more hold the masks at offset 40; for shorter ones the masks follow
    // the header and push the palette and pixels back, by 12 bytes for three masks.
    m.Seek(hdrSize >= 52 ? 40 : hdrSize);
    mr.Set(m.U32LE());
    mg.Set(m.U32LE());
    mb.Set(m.U32LE());
    if (nMasks == 4) ma.Set(m.U32LE());
    if (m.Failed()) return false;
    if (hdrSize < 52) afterHeader = hdrSize + 4 * nMasks;
  } else if (bpp == 16) {
    // Without masks, 16-bit pixels are 5-5-5 and the top bit is ignored.
    mr.Set(0x7C00);
    mg.Set(0x03E0);
    mb.Set(0x001F);
  } else if (bpp == 32) {
    mr.Set(0x00FF0000);
    mg.Set(0x0000FF00);
    mb.Set(0x000000FF);
    // Only a candidate: the scan of the pixels below decides whether this byte really is alpha.
    ma.Set(0xFF000000);
  }
  if (hdrSize >= 56 && compression == kBiRGB && bpp == 32) {
    // V3+ headers carry an alpha mask even for BI_RGB; honour it only if set.
    TByteReader m(dib, dibSize);
    m.Seek(52);
    uint32_t a = m.U32LE();
    if (m.Ok() && a) ma.Set(a);
  }

  std::array<TRGB, 256> pal{};
  size_t palEnd = afterHeader;
  int palCount = 0;
  if (bpp <= 8) {
    const int maxCount = 1 << bpp;
    // A count of 0, or one too large for the bit depth, means the full table.
    palCount = (clrUsed == 0 || clrUsed > static_cast<uint32_t>(maxCount)) ? maxCount
                                                                          : static_cast<int>(clrUsed);
    const int entry = core ? 3 : 4;
    TByteReader p(dib, dibSize);
    p.Seek(afterHeader);
    // A short palette table is read as far as it goes (some writers trim it).
    for (int i = 0; i < palCount && p.Remaining() >= static_cast<size_t>(entry); ++i) {
      pal[i].b = p.U8();
      pal[i].g = p.U8();
      pal[i].r = p.U8();
      if (entry == 4) p.U8();
    }
    palEnd = afterHeader + static_cast<size_t>(palCount) * entry;
    // The table size declared by clrUsed is what the file reserves.
    if (clrUsed > static_cast<uint32_t>(maxCount) && clrUsed <= 65536)
      palEnd = afterHeader + static_cast<size_t>(clrUsed) * entry;
  }
  // An offset inside the header or past the data is replaced by the end of the palette. An offset
  // field of 0 arrives from ReadBMP as -14, and a plain 24-bit picture is then read from 40.
  if (pixelOffset < static_cast<int64_t>(afterHeader) || pixelOffset >= static_cast<int64_t>(dibSize))
    pixelOffset = static_cast<int64_t>(palEnd);
  if (pixelOffset > static_cast<int64_t>(dibSize)) return false;

  TByteReader px(dib, dibSize);
  px.Seek(static_cast<uint64_t>(pixelOffset));
  const int W = static_cast<int>(w), H = static_cast<int>(h);
  // Rows are padded to four bytes: 5 pixels of 24 bits use 15 bytes and occupy 16.
  const int64_t rowBytes = ((w * bpp + 31) / 32) * 4;
  const bool indexed = bpp <= 8;
  const TIndexedTarget target =
      indexed ? ChooseIndexedTarget(pal.data(), palCount, static_cast<int>(bpp)) : TIndexedTarget{};
  native = indexed ? (target.Format == ie1g ? ie1g : (target.Format == ie8g ? ie8g : ie8p)) : ie24RGB;

  std::vector<uint8_t> rle;
  const bool isRle = compression == kBiRLE8 || compression == kBiRLE4;
  if (isRle) {
    // Checked before DecodeRle allocates a byte per pixel: 4096 x 4096 needs at least 65536 bytes
    // of data.
    if (w * h > kRleFreePixels && w * h / kMaxRlePixelsPerByte > static_cast<int64_t>(px.Remaining()))
      return false;
    // RLE rows are treated as bottom-up whatever the sign of the height.
    topDown = false;
    if (!DecodeRle(px, compression == kBiRLE4, W, H, rle, damage)) return false;
  } else {
    // The last row may lack its padding, so only its used bytes are required.
    const int64_t need = rowBytes * (h - 1) + (w * bpp + 7) / 8;
    if (need > static_cast<int64_t>(px.Remaining())) return false;
  }

  // Alpha channel only in 32-bit pictures whose alpha bits are not all zero
  // (many writers leave that byte 0 meaning "unused") nor all opaque.
  bool wantAlpha = useAlpha && bpp == 32 && ma.Mask != 0;
  if (wantAlpha) {
    bool anySet = false, anyClear = false;
    for (int y = 0; y < H && !(anySet && anyClear); ++y) {
      const uint8_t* s = px.Data() + px.Pos() + rowBytes * y;
      for (int x = 0; x < W; ++x) {
        const uint32_t a = LoadU32LE(s + 4 * x) & ma.Mask;
        anySet |= a != 0;
        // A partly transparent value sets both flags, so a uniform alpha of 128 is kept while a
        // uniform 0 or 255 is dropped.
        anyClear |= a != ma.Mask;
      }
    }
    wantAlpha = anySet && anyClear;
  }

  TIEBitmap& tmp = bmp;
  if (!IEAllocatePicture(tmp, W, H, target.Format, params)) return false;
  TIEBitmap* alpha = wantAlpha ? tmp.AlphaChannel() : nullptr;
  std::vector<uint8_t> idxRow(static_cast<size_t>(W));
  const uint8_t* base = px.Data() + px.Pos();
  for (int y = 0; y < H; ++y) {
    const int dstRow = topDown ? y : H - 1 - y;
    uint8_t* d = tmp.GetScanline(dstRow);
    if (isRle) {
      StoreIndexedRow(rle.data() + static_cast<size_t>(y) * W, W, pal.data(), target, d);
      continue;
    }
    const uint8_t* s = base + rowBytes * y;
    if (indexed) {
      UnpackIndices(s, static_cast<int>(bpp), W, idxRow.data());
      StoreIndexedRow(idxRow.data(), W, pal.data(), target, d);
    } else if (bpp == 24) {
      // Stored pixels are blue, green, red, the order the scanlines use, so the row is copied as
      // it is.
      std::memcpy(d, s, static_cast<size_t>(W) * 3);
    } else if (bpp == 16) {
      for (int x = 0; x < W; ++x) {
        const uint32_t v = LoadU16LE(s + 2 * x);
        d[3 * x] = mb.Get(v);
        d[3 * x + 1] = mg.Get(v);
        d[3 * x + 2] = mr.Get(v);
      }
    } else {
      uint8_t* a = alpha ? alpha->GetScanline(dstRow) : nullptr;
      for (int x = 0; x < W; ++x) {
        const uint32_t v = LoadU32LE(s + 4 * x);
        d[3 * x] = mb.Get(v);
        d[3 * x + 1] = mg.Get(v);
        d[3 * x + 2] = mr.Get(v);
        if (a) a[x] = ma.Get(v);
      }
    }
  }

  // Real alpha takes precedence over the mask.
  if (iconMode && !wantAlpha) {
    // AND mask: 1 = transparent. Icons whose mask is missing stay opaque.
    const int64_t maskRow = ((w + 31) / 32) * 4;
    // The mask follows the full, padded colour rows. After RLE data that position is not computed,
    // so no mask is read.
    int64_t maskAt = isRle ? -1 : static_cast<int64_t>(px.Pos()) + rowBytes * h;
    if (maskAt >= 0 && maskRow * h <= static_cast<int64_t>(dibSize) - maskAt) {
      const uint8_t* m = dib + maskAt;
      bool anyClear = false;
      for (int64_t i = 0; i < maskRow * h && !anyClear; ++i) anyClear = m[i] != 0;
      // An all-zero mask hides nothing, so no alpha channel is made for it.
      if (anyClear) {
        TIEBitmap* al = tmp.AlphaChannel();
        for (int y = 0; y < H; ++y) {
          const uint8_t* s = m + maskRow * y;
          uint8_t* a = al->GetScanline(topDown ? y : H - 1 - y);
          // Mask bits run from the highest down: pixel 10 is bit 5 of byte 1.
          for (int x = 0; x < W; ++x) a[x] = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
        }
      }
    }
  }
  return true;
}

}  // namespace small_codec

bool TryBMP(const uint8_t* data, size_t size) {
  // 18 bytes cover the 14-byte file header and the header size after it. This detection takes only
  // known header sizes, while DecodeDib accepts others from 12 up.
  if (size < 18 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t hdr = LoadU32LE(data + 14);
  return hdr == 12 || hdr == 16 || hdr == 40 || hdr == 52 || hdr == 56 || hdr == 64 ||
         hdr == 108 || hdr == 124;
}

bool ReadBMP(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offBits = LoadU32LE(data + 10);
  TIEBitmap tmp;
  TIEPixelFormat native = ie24RGB;
  // The file counts the offset from its own start, DecodeDib from the info header: 54 becomes 40.
  // Signed, so that offsets below 14 turn negative and take the fallback.
  const int64_t rel = static_cast<int64_t>(offBits) - 14;
  std::string damage;
  if (!DecodeDib(data + 14, size - 14, rel, false, params.BMP_HandleTransparency, tmp, native,
                 damage, params))
    return false;
  // Decoding used a separate bitmap, so a picture that fails to decode never reaches out.
  if (!Commit(tmp, out, params, native)) return false;
  params.ImageCount = 1;
  params.DamageReason = damage;
  return true;
}

namespace small_codec {

// The plain 40-byte header. A positive height announces bottom-up rows.
void AppendDibHeader(std::vector<uint8_t>& o, int w, int h, int bpp, uint32_t imageSize,
                     int palCount) {
  PutU32LE(o, 40);
  PutU32LE(o, static_cast<uint32_t>(w));
  PutU32LE(o, static_cast<uint32_t>(h));
  PutU16LE(o, 1);
  PutU16LE(o, static_cast<uint32_t>(bpp));
  PutU32LE(o, kBiRGB);
  PutU32LE(o, imageSize);
  PutU32LE(o, 2835);  // 72 dpi
  PutU32LE(o, 2835);
  PutU32LE(o, static_cast<uint32_t>(palCount));
  PutU32LE(o, 0);
}

// Four bytes a pixel keep each row aligned without padding. rgb must be in ie24RGB and alpha, when
// given, at least as large; without it the fourth byte is 255.
void AppendBgraRowsBottomUp(std::vector<uint8_t>& o, const TIEBitmap& rgb, const TIEBitmap* alpha) {
  const int w = rgb.Width();
  for (int y = rgb.Height() - 1; y >= 0; --y) {
    const uint8_t* s = rgb.GetScanline(y);
    const uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
    for (int x = 0; x < w; ++x) {
      o.push_back(s[3 * x]);
      o.push_back(s[3 * x + 1]);
      o.push_back(s[3 * x + 2]);
      o.push_back(a ? a[x] : 255);
    }
  }
}

}  // namespace small_codec

namespace {

// A BITMAPV5HEADER for 32-bit rows with an alpha mask, sRGB: the form in
// which readers (ImageMagick, PIL, Windows) take the fourth byte as alpha.
void AppendV5AlphaHeader(std::vector<uint8_t>& o, int w, int h, uint32_t imageSize) {
  PutU32LE(o, 124);
  PutU32LE(o, static_cast<uint32_t>(w));
  PutU32LE(o, static_cast<uint32_t>(h));
  PutU16LE(o, 1);
  PutU16LE(o, 32);
  PutU32LE(o, kBiBitfields);
  PutU32LE(o, imageSize);
  PutU32LE(o, 2835);  // 72 dpi
  PutU32LE(o, 2835);
  PutU32LE(o, 0);
  PutU32LE(o, 0);
  // These masks describe the byte order AppendBgraRowsBottomUp writes, so the two must change
  // together.
  PutU32LE(o, 0x00FF0000);
  PutU32LE(o, 0x0000FF00);
  PutU32LE(o, 0x000000FF);
  PutU32LE(o, 0xFF000000);
  PutU32LE(o, 0x73524742);  // 'sRGB'
  for (int i = 0; i < 9 + 3; ++i) PutU32LE(o, 0);  // end points, gamma
  PutU32LE(o, 4);  // rendering intent: pictures
  for (int i = 0; i < 3; ++i) PutU32LE(o, 0);  // no profile, reserved
}

}  // namespace

// Appends a complete BMP to out, built first in a local buffer so that a refused picture adds
// nothing. Formats other than 1-bit, 8-bit grey and palette are converted to 24-bit colour.
bool WriteBMP(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return false;
  const int w = bmp.Width(), h = bmp.Height();
  const TIEPixelFormat pf = bmp.PixelFormat();
  const TIEBitmap* alpha = bmp.AlphaChannelOrNull();
  const bool withAlpha = params.BMP_HandleTransparency && alpha && pf != ie1g;
  int bpp;
  if (withAlpha) bpp = 32;
  else if (pf == ie1g) bpp = 1;
  else if (pf == ie8g || pf == ie8p) bpp = 8;
  else bpp = 24;
  const int palCount = bpp <= 8 ? (1 << bpp) : 0;
  const int64_t rowBytes = ((int64_t(w) * bpp + 31) / 32) * 4;
  const int64_t imageSize = rowBytes * h;
  const int headerSize = bpp == 32 ? 124 : 40;
  const int64_t fileSize = 14 + headerSize + 4 * palCount + imageSize;
  // The header's size fields have 32 bits, so larger files cannot be described.
  if (fileSize > 0xFFFFFFFFll) return false;

  std::vector<uint8_t> o;
  o.reserve(static_cast<size_t>(fileSize));
  PutText(o, "BM");
  PutU32LE(o, static_cast<uint32_t>(fileSize));
  PutU32LE(o, 0);
  // Start of the pixels: 14 + 40 + 1024 = 1078 for 8 bits, 54 for 24 bits and 138 with alpha.
  PutU32LE(o, static_cast<uint32_t>(14 + headerSize + 4 * palCount));
  if (bpp == 32) AppendV5AlphaHeader(o, w, h, static_cast<uint32_t>(imageSize));
  else AppendDibHeader(o, w, h, bpp, static_cast<uint32_t>(imageSize), palCount);
  for (int i = 0; i < palCount; ++i) {
    TRGB c;
    if (pf == ie8p) c = bmp.Palette()[i];
    else {
      // Grey pictures get a grey ramp as palette; for one bit that is 0 and 255.
      const uint8_t v = static_cast<uint8_t>(bpp == 1 ? i * 255 : i);
      c = {v, v, v};
    }
    PutU8(o, c.b);
    PutU8(o, c.g);
    PutU8(o, c.r);
    PutU8(o, 0);
  }
  TIEBitmap scratch;
  if (bpp == 32) {
    const TIEBitmap& rgb = InFormat(bmp, ie24RGB, scratch);
    // alpha comes from the source picture, not from the converted copy.
    AppendBgraRowsBottomUp(o, rgb, alpha);
  } else {
    const TIEBitmap& src = bpp == 24 ? InFormat(bmp, ie24RGB, scratch) : bmp;
    const size_t used = static_cast<size_t>((int64_t(w) * bpp + 7) / 8);
    for (int y = h - 1; y >= 0; --y) {
      const size_t at = o.size();
      PutBytes(o, src.GetScanline(y), used);
      // Clears the unused bits of the last byte, so the output does not depend on leftovers: width
      // 10 uses 2 bits there and the mask is 0xC0.
      if (bpp == 1 && (w & 7)) o.back() &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
      o.resize(at + static_cast<size_t>(rowBytes), 0);
    }
  }
  out.insert(out.end(), o.begin(), o.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
