// Truevision Targa (TGA): colour-mapped, true-colour and grey pictures,
// uncompressed or RLE, with the origin bits of the descriptor honoured.
#include <array>
#include <cstring>
#include <vector>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

// Holds decoded values instead of being laid over the file, where 16-bit fields sit at odd offsets
// such as 3 and 5. Bytes 8 to 11 are not kept.
struct THeader {
  uint8_t IdLength, ColorMapType, ImageType;
  uint16_t MapFirst, MapLength;
  uint8_t MapEntryBits;
  uint16_t Width, Height;
  uint8_t PixelBits, Descriptor;
};

// Shared gate of TryTGA and ReadTGA: once it succeeds, the code below may rely on a nonzero size
// and on pixel and map widths that it handles.
bool ParseHeader(const uint8_t* d, size_t size, THeader& h) {
  if (!d || size < 18) return false;
  h = {d[0], d[1], d[2], LoadU16LE(d + 3), LoadU16LE(d + 5), d[7], LoadU16LE(d + 12),
       LoadU16LE(d + 14), d[16], d[17]};
  if (h.ColorMapType > 1 || h.Width == 0 || h.Height == 0) return false;
  const int kind = h.ImageType & 7;
  // Bit 3 marks RLE, so clearing it must leave 1 to 3: type 10 becomes 2 and passes, while type 17
  // stays 17 and fails although its low three bits are 1.
  if ((h.ImageType & ~8) < 1 || (h.ImageType & ~8) > 3) return false;
  if (kind == 1) {
    if (h.ColorMapType != 1 || h.PixelBits != 8 || h.MapLength == 0) return false;
  } else if (kind == 2) {
    if (h.PixelBits != 15 && h.PixelBits != 16 && h.PixelBits != 24 && h.PixelBits != 32) return false;
  } else if (h.PixelBits != 8 && h.PixelBits != 16) {
    return false;
  }
  // Checked for every kind, since ReadTGA has to step over a map even when the pixels do not index
  // it.
  if (h.ColorMapType == 1 && h.MapEntryBits != 15 && h.MapEntryBits != 16 && h.MapEntryBits != 24 &&
      h.MapEntryBits != 32)
    return false;
  return true;
}

inline TRGB Rgb555(uint32_t v) {
  // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 =
  // 255, and 0 stays 0.
  auto x = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
  return {x(v & 31), x((v >> 5) & 31), x((v >> 10) & 31)};
}

// RLE packets may cross rows; expands exactly `count` pixels of `bpp` bytes.
bool Unpack(TByteReader& r, bool rle, int bpp, size_t count, std::vector<uint8_t>& dst) {
  const size_t need = count * bpp;
  dst.resize(need);
  if (!rle) {
    const uint8_t* p = r.Take(need);
    if (!p) return false;
    std::memcpy(dst.data(), p, need);
    return true;
  }
  size_t o = 0;
  while (o < need) {
    const uint8_t hdr = r.U8();
    // 0x83 repeats one pixel 4 times; 0x03 is followed by 4 separate pixels.
    size_t n = (hdr & 0x7F) + 1;
    if (r.Failed()) return false;
    // A last packet may claim more than is left: with 10 pixels to go, 128 is cut to 10. This
    // keeps the copies inside dst, and n stays at least 1, so the loop advances.
    if (n * bpp > need - o) n = (need - o) / bpp;
    if (hdr & 0x80) {
      const uint8_t* p = r.Take(static_cast<size_t>(bpp));
      if (!p) return false;
      for (size_t i = 0; i < n; ++i, o += bpp) std::memcpy(dst.data() + o, p, bpp);
    } else {
      const uint8_t* p = r.Take(n * bpp);
      if (!p) return false;
      std::memcpy(dst.data() + o, p, n * bpp);
      o += n * bpp;
    }
  }
  return true;
}

}  // namespace

bool TryTGA(const uint8_t* data, size_t size) {
  THeader h;
  if (!ParseHeader(data, size, h)) return false;
  const int cmapBytes = h.ColorMapType ? h.MapLength * ((h.MapEntryBits + 7) / 8) : 0;
  // With no signature at the start to test, the length must cover header, ID, map and one more
  // byte: a map of 256 24-bit entries and no ID needs 787 bytes. Buffers under 64 bytes pass on
  // the header alone.
  return size >= 18u + h.IdLength + cmapBytes + 1 || size < 64;
}

bool ReadTGA(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  THeader h;
  if (!ParseHeader(data, size, h)) return false;
  TByteReader r(data, size);
  r.Skip(18 + h.IdLength);
  std::array<TRGB, 256> pal{};
  std::array<uint8_t, 256> palAlpha{};
  palAlpha.fill(255);
  bool palHasAlpha = false;
  // Entries outside the map stay opaque black.
  if (h.ColorMapType == 1) {
    const int eb = (h.MapEntryBits + 7) / 8;
    // All entries are taken, even those past index 255 that the loop drops, so the reader ends up
    // at the first pixel.
    const uint8_t* m = r.Take(size_t(h.MapLength) * eb);
    if (!m) return false;
    for (int i = 0; i < h.MapLength; ++i) {
      const int idx = h.MapFirst + i;
      if (idx > 255) break;
      const uint8_t* e = m + size_t(i) * eb;
      if (eb == 2) {
        pal[idx] = Rgb555(LoadU16LE(e));
      } else {
        pal[idx] = {e[0], e[1], e[2]};
        if (eb == 4) {
          palAlpha[idx] = e[3];
          palHasAlpha = true;
        }
      }
    }
  }
  if (r.Failed()) return false;
  if (palHasAlpha) {
    // A map whose alpha bytes are all zero does not use them.
    bool allZero = true;
    // Looks only at slots the map filled; the others hold the preset 255 and would defeat the
    // test.
    for (int i = h.MapFirst; i < h.MapFirst + h.MapLength && i < 256; ++i) allZero &= palAlpha[i] == 0;
    if (allZero) palAlpha.fill(255);
  }
  const bool rle = h.ImageType & 8;
  const int kind = h.ImageType & 7;
  const int bpp = (h.PixelBits + 7) / 8;
  const int W = h.Width, H = h.Height;
  // The check below comes before Unpack sizes its buffer, so a short file cannot request a huge
  // one: 100 remaining RLE bytes allow at most 12800 bytes of pixels.
  const size_t count = size_t(W) * H;
  // A packet of 1 + bpp bytes yields at most 128 pixels.
  if (count * bpp > r.Remaining() * (rle ? 128 : 1)) return false;
  std::vector<uint8_t> px;
  if (!Unpack(r, rle, bpp, count, px)) return false;

  const int alphaBits = h.Descriptor & 15;
  const bool rightToLeft = h.Descriptor & 0x10, topDown = h.Descriptor & 0x20;
  // Alpha from 32-bit pixels that declare 8 alpha bits, or whose fourth byte
  // is not all zero (older writers leave it 0 and undeclared); from 16-bit only
  // when the descriptor declares the attribute bit, and from grey+alpha pairs.
  bool hasAlpha = false;
  if (kind == 2 && bpp == 4) {
    hasAlpha = alphaBits == 8;
    for (size_t i = 0; i < count && !hasAlpha; ++i) hasAlpha = px[4 * i + 3] != 0;
  } else if (kind == 2 && bpp == 2 && alphaBits == 1) {
    for (size_t i = 0; i < count && !hasAlpha; ++i) hasAlpha = px[2 * i + 1] & 0x80;
  } else if (kind == 3 && bpp == 2) {
    hasAlpha = true;
  } else if (kind == 1 && palHasAlpha) {
    for (int i = 0; i < 256 && !hasAlpha; ++i) hasAlpha = palAlpha[i] != 255;
  }

  TIEPixelFormat fmt = kind == 3 ? ie8g : ie24RGB;
  TIEBitmap tmp;
  if (!IEAllocatePicture(tmp, W, H, fmt, params)) return false;
  TIEBitmap* alpha = hasAlpha ? tmp.AlphaChannel() : nullptr;
  for (int y = 0; y < H; ++y) {
    // Stored rows run bottom-up unless the descriptor says otherwise: with H = 100, the first one
    // lands in scanline 99.
    const int row = topDown ? y : H - 1 - y;
    uint8_t* d = tmp.GetScanline(row);
    uint8_t* a = alpha ? alpha->GetScanline(row) : nullptr;
    const uint8_t* s = px.data() + size_t(y) * W * bpp;
    for (int i = 0; i < W; ++i) {
      const int x = rightToLeft ? W - 1 - i : i;
      const uint8_t* p = s + size_t(i) * bpp;
      if (kind == 3) {
        d[x] = p[0];
        if (a) a[x] = p[1];
        continue;
      }
      TRGB c;
      uint8_t av = 255;
      if (kind == 1) {
        c = pal[p[0]];
        av = palAlpha[p[0]];
      } else if (bpp == 2) {
        const uint16_t v = LoadU16LE(p);
        c = Rgb555(v);
        av = (v & 0x8000) ? 255 : 0;
      } else {
        c = {p[0], p[1], p[2]};
        if (bpp == 4) av = p[3];
      }
      d[3 * x] = c.b;
      d[3 * x + 1] = c.g;
      d[3 * x + 2] = c.r;
      if (a) a[x] = av;
    }
  }
  // Names the stored kind, not tmp's format: colour-mapped files are decoded to ie24RGB but
  // reported as ie8p.
  const TIEPixelFormat native = kind == 1 ? ie8p : (kind == 3 ? ie8g : ie24RGB);
  if (!Commit(tmp, out, params, native)) return false;
  params.ImageCount = 1;
  return true;
}

namespace {

// One row of `bpp`-byte pixels as RLE packets (rows are not crossed).
void EncodeRow(const uint8_t* s, int w, int bpp, std::vector<uint8_t>& o) {
  int i = 0;
  auto same = [&](int a, int b) { return std::memcmp(s + a * bpp, s + b * bpp, bpp) == 0; };
  while (i < w) {
    // Capped at 128 because the header holds the length minus one in 7 bits: a run of 128 is
    // written as 0xFF.
    int run = 1;
    while (i + run < w && run < 128 && same(i, i + run)) ++run;
    if (run > 1) {
      PutU8(o, 0x80 | (run - 1));
      PutBytes(o, s + i * bpp, bpp);
      i += run;
      continue;
    }
    // The literal stretch ends before the next pair of equal pixels: A B C C gives a literal of 2,
    // then a run of 2.
    int lit = 1;
    while (i + lit < w && lit < 128 && !(i + lit + 1 < w && same(i + lit, i + lit + 1))) ++lit;
    PutU8(o, static_cast<uint32_t>(lit - 1));
    PutBytes(o, s + i * bpp, static_cast<size_t>(lit) * bpp);
    i += lit;
  }
}

}  // namespace

bool WriteTGA(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  // The header has 16 bits for each side.
  if (bmp.IsEmpty() || bmp.Width() > 65535 || bmp.Height() > 65535) return false;
  const int w = bmp.Width(), h = bmp.Height();
  const TIEBitmap* alpha = bmp.AlphaChannelOrNull();
  const int bpp = alpha ? 4 : 3;
  TIEBitmap scratch;
  const TIEBitmap& rgb = InFormat(bmp, ie24RGB, scratch);

  std::vector<uint8_t> o(18, 0);
  o[2] = 10;
  o[12] = static_cast<uint8_t>(w);
  o[13] = static_cast<uint8_t>(w >> 8);
  o[14] = static_cast<uint8_t>(h);
  o[15] = static_cast<uint8_t>(h >> 8);
  o[16] = static_cast<uint8_t>(bpp * 8);
  // ReadTGA reads the same bits back, 0x20 as top-down rows and 8 as the alpha depth, so even an
  // all-zero channel survives.
  o[17] = static_cast<uint8_t>(0x20 | (alpha ? 8 : 0));  // top-left origin
  std::vector<uint8_t> row(static_cast<size_t>(w) * bpp);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = rgb.GetScanline(y);
    if (alpha) {
      const uint8_t* a = alpha->GetScanline(y);
      for (int x = 0; x < w; ++x) {
        std::memcpy(&row[4 * size_t(x)], s + 3 * x, 3);
        row[4 * size_t(x) + 3] = a[x];
      }
      EncodeRow(row.data(), w, 4, o);
    } else {
      EncodeRow(s, w, 3, o);
    }
  }
  // TGA 2.0 footer without extension or developer areas.
  for (int i = 0; i < 8; ++i) PutU8(o, 0);
  // The 18 bytes are 17 characters plus the string's terminating zero.
  PutBytes(o, "TRUEVISION-XFILE.", 18);
  out.insert(out.end(), o.begin(), o.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
