// DirectDraw Surface: the top mipmap of the first surface, uncompressed
// (any RGB, luminance or alpha masks of 8..32 bits) or BC1/BC2/BC3 (DXT1,
// DXT2/3, DXT4/5) blocks, also behind the "DX10" extension header. Writes
// uncompressed 32-bit BGRA (BGRX when the picture is opaque).
#include <array>
#include <string>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRGB = 0x40,
                   kPfLuminance = 0x20000;

// Packs the four characters with the first in the lowest byte, which is the value U32LE gives for
// the same characters in the file.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

enum TDDSKind : uint8_t { ddsMasks, ddsBC1, ddsBC2, ddsBC3 };

// What ParseFormat learned about the pixels. Bits and Mask matter for ddsMasks; the block kinds
// have fixed sizes and ignore them. Alpha means the format itself declares alpha, so BC1 leaves it
// false and its transparency is found while decoding.
struct TDDSFormat {
  TDDSKind Kind = ddsMasks;
  int Bits = 0;  // per pixel, masks only
  uint32_t Mask[4] = {0, 0, 0, 0};  // R, G, B, A; luminance repeats its mask in R, G, B
  bool Alpha = false;
  bool Swizzled = false;  // DXGI R8G8B8A8: bytes R, G, B, A
};

// One masked channel scaled to 0..255.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  // Scales with rounding. For mask 0xF800, Shift is 11 and Max 31, so a field of 16 gives (16 *
  // 255 + 15) / 31 = 132. The masked field cannot exceed Max, so the result stays within 255, and
  // the 64-bit product keeps a wide mask from overflowing.
  uint8_t Get(uint32_t v) const {
    if (!Mask) return 0;
    return uint8_t((uint64_t((v & Mask) >> Shift) * 255 + Max / 2) / Max);
  }
};

// A zero mask must return early: the loop below looks for the lowest set bit and would find none.
TChannel MakeChannel(uint32_t mask) {
  TChannel c;
  if (!mask) return c;
  c.Mask = mask;
  while (!((mask >> c.Shift) & 1)) ++c.Shift;
  c.Max = mask >> c.Shift;
  return c;
}

// The colours of one BC1 block; with fourColours false, index 3 is transparent.
void BlockColours(uint16_t c0, uint16_t c1, bool fourColours, uint8_t (&rgba)[4][4]) {
  auto expand = [](uint16_t c, uint8_t* o) {
    const int r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    // Copying the top bits into the freed low bits maps the full range onto 0..255: 31 becomes
    // 255, and 16 (10000) becomes 132 (10000100).
    o[0] = uint8_t(r << 3 | r >> 2);
    o[1] = uint8_t(g << 2 | g >> 4);
    o[2] = uint8_t(b << 3 | b >> 2);
    o[3] = 255;
  };
  expand(c0, rgba[0]);
  expand(c1, rgba[1]);
  for (int k = 0; k < 3; ++k) {
    if (fourColours) {
      // Entries 2 and 3 lie one third and two thirds of the way from c0 to c1, rounded: 255 and 0
      // give 170 and 85.
      rgba[2][k] = uint8_t((2 * rgba[0][k] + rgba[1][k] + 1) / 3);
      rgba[3][k] = uint8_t((rgba[0][k] + 2 * rgba[1][k] + 1) / 3);
    } else {
      rgba[2][k] = uint8_t((rgba[0][k] + rgba[1][k] + 1) / 2);
      rgba[3][k] = 0;
    }
  }
  rgba[2][3] = 255;
  rgba[3][3] = fourColours ? 255 : 0;
}

// Decodes one 4x4 block into a 16-pixel RGBA tile.
void DecodeBlock(TDDSKind kind, const uint8_t* b, uint8_t (&tile)[16][4]) {
  // BC2 and BC3 blocks hold 8 bytes of alpha before the 8 colour bytes; a BC1 block is the colour
  // part alone.
  const uint8_t* colour = kind == ddsBC1 ? b : b + 8;
  const uint16_t c0 = uint16_t(colour[0] | colour[1] << 8), c1 = uint16_t(colour[2] | colour[3] << 8);
  uint8_t pal[4][4];
  // In BC1 the order of the two raw colours selects the mode: c0 > c1 means four opaque colours,
  // otherwise three and a transparent one. The other kinds use four colours whatever the order.
  BlockColours(c0, c1, kind != ddsBC1 || c0 > c1, pal);
  const uint32_t idx = uint32_t(colour[4]) | uint32_t(colour[5]) << 8 | uint32_t(colour[6]) << 16 |
                       uint32_t(colour[7]) << 24;
  // Two index bits per pixel, pixel 0 in the lowest, row by row. The alpha copied here stands for
  // BC1 and is overwritten below for BC2 and BC3.
  for (int i = 0; i < 16; ++i) std::memcpy(tile[i], pal[idx >> (2 * i) & 3], 4);
  if (kind == ddsBC2) {
    for (int i = 0; i < 16; ++i) {
      // Four alpha bits per pixel, the low half of each byte first; times 17 spreads 0..15 over
      // 0..255, so 8 becomes 136.
      const int v = b[i / 2] >> (4 * (i & 1)) & 15;
      tile[i][3] = uint8_t(v * 17);
    }
  } else if (kind == ddsBC3) {
    const int a0 = b[0], a1 = b[1];
    uint8_t av[8] = {uint8_t(a0), uint8_t(a1)};
    if (a0 > a1) {
      // With a0 > a1 six values are blended between the ends: 255 and 0 give 219 for av[2] and 36
      // for av[7].
      for (int i = 1; i < 7; ++i) av[i + 1] = uint8_t(((7 - i) * a0 + i * a1 + 3) / 7);
    } else {
      // Otherwise four values are blended and the last two entries are fixed at fully transparent
      // and fully opaque.
      for (int i = 1; i < 5; ++i) av[i + 1] = uint8_t(((5 - i) * a0 + i * a1 + 2) / 5);
      av[6] = 0;
      av[7] = 255;
    }
    // The 16 three-bit indices fill 48 bits and cross byte borders, so they are gathered in one
    // 64-bit word first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) tile[i][3] = av[bits >> (3 * i) & 7];
  }
}

// Fills f from the pixel format fields at offset 80, and from the extension header when the code
// is DX10. It moves the reader, so the caller must seek again afterwards.
bool ParseFormat(TByteReader& r, TDDSFormat& f, TIOParams& params) {
  r.Seek(80);
  const uint32_t flags = r.U32LE(), fourcc = r.U32LE(), bits = r.U32LE();
  uint32_t m[4];
  for (auto& v : m) v = r.U32LE();
  if (!r.Ok()) return IEFail(params, "the DDS header is truncated");
  if (flags & kPfFourCC) {
    uint32_t code = fourcc;
    if (code == FourCC("DX10")) {
      r.Seek(128);
      const uint32_t dxgi = r.U32LE();
      if (!r.Ok()) return IEFail(params, "the DDS extension header is truncated");
      switch (dxgi) {
        case 71: case 72: f.Kind = ddsBC1; return true;
        case 74: case 75: f.Kind = ddsBC2; f.Alpha = true; return true;
        case 77: case 78: f.Kind = ddsBC3; f.Alpha = true; return true;
        // Masks apply to a 32-bit word read low byte first, so 0xFF for red means that red is the
        // first byte of the pixel; the next cases have blue first.
        case 28: case 29:
          f = {ddsMasks, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, true, true};
          return true;
        case 87: case 91: f = {ddsMasks, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, true, false}; return true;
        case 88: case 93: f = {ddsMasks, 32, {0xFF0000, 0xFF00, 0xFF, 0}, false, false}; return true;
        default:
          return IEFail(params, "DDS pixel format DXGI " + std::to_string(dxgi) + " is not supported");
      }
    }
    if (code == FourCC("DXT1")) { f.Kind = ddsBC1; return true; }
    if (code == FourCC("DXT2") || code == FourCC("DXT3")) { f.Kind = ddsBC2; f.Alpha = true; return true; }
    if (code == FourCC("DXT4") || code == FourCC("DXT5")) { f.Kind = ddsBC3; f.Alpha = true; return true; }
    std::string name;
    // Bytes outside printable ASCII become question marks so that a damaged code still gives a
    // readable message.
    for (int i = 0; i < 4; ++i) {
      const char c = char(fourcc >> (8 * i) & 0xFF);
      name.push_back(c >= 32 && c < 127 ? c : '?');
    }
    return IEFail(params, "DDS compression \"" + name + "\" is not supported");
  }
  if (!(flags & (kPfRGB | kPfLuminance | kPfAlpha)) || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return IEFail(params, "this DDS pixel format is not supported");
  // Largest value a pixel can hold; at 16 bits a mask of 0x1F0000 is refused because it lies above
  // 0xFFFF.
  const uint64_t all = bits == 32 ? 0xFFFFFFFFull : (uint64_t(1) << bits) - 1;
  f.Kind = ddsMasks;
  f.Bits = int(bits);
  if (flags & kPfLuminance) {
    f.Mask[0] = f.Mask[1] = f.Mask[2] = m[0];
  } else if (flags & kPfRGB) {
    f.Mask[0] = m[0];
    f.Mask[1] = m[1];
    f.Mask[2] = m[2];
  }
  // The fourth mask counts only when a flag announces alpha; without one it is ignored even if it
  // is not zero.
  if (flags & (kPfAlphaPixels | kPfAlpha)) f.Mask[3] = m[3];
  f.Alpha = f.Mask[3] != 0;
  for (uint32_t mask : f.Mask)
    if (mask > all) return IEFail(params, "a DDS channel mask exceeds the pixel size");
  // An alpha-only surface passes with just the fourth mask set and is decoded as black with that
  // alpha.
  if (!f.Mask[0] && !f.Mask[1] && !f.Mask[2] && !f.Mask[3]) return IEFail(params, "the DDS channel masks are empty");
  return true;
}

}  // namespace

bool TryDDS(const uint8_t* d, size_t n) {
  return n >= 128 && std::memcmp(d, "DDS ", 4) == 0 && d[4] == 124 && d[5] == 0 && d[6] == 0 && d[7] == 0;
}

bool ReadDDS(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || !TryDDS(data, size)) return IEFail(params, "not a DDS file");
  TByteReader r(data, size);
  r.Seek(12);
  const uint32_t h = r.U32LE(), w = r.U32LE();
  // Checked before the sizes are used for arithmetic, allocation and the casts to int.
  if (!IEValidSize(w, h))
    return IEFail(params, "the picture size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range");
  TDDSFormat f;
  if (!ParseFormat(r, f, params)) return false;
  r.Seek(84);
  // The DX10 extension adds 20 bytes after the 128 of magic and header, so the pixels start at
  // 148.
  const size_t start = r.U32LE() == FourCC("DX10") ? 148 : 128;
  // Sizes round up to whole blocks: a 5 x 5 BC1 picture has 2 x 2 blocks, 16 bytes per block row
  // and 32 bytes in all.
  const uint64_t bw = (uint64_t(w) + 3) / 4, bh = (uint64_t(h) + 3) / 4;
  const uint64_t rowBytes = f.Kind == ddsMasks ? uint64_t(w) * (f.Bits / 8) : bw * (f.Kind == ddsBC1 ? 8 : 16);
  const uint64_t need = rowBytes * (f.Kind == ddsMasks ? h : bh);
  // The first comparison keeps size - start from wrapping. Bytes after the top surface, such as
  // smaller mipmaps, are allowed and left unread.
  if (size < start || size - start < need) return IEFail(params, "the DDS file is truncated");
  const uint8_t* pix = data + start;
  TIEBitmap bmp;
  if (!IEAllocatePicture(bmp, int(w), int(h), ie24RGB, params)) return false;
  // Alpha is gathered in a plane of its own for every format and attached at the end if it turns
  // out to be needed.
  TIEBitmap alpha;
  if (!IEAllocatePicture(alpha, int(w), int(h), ie8g, params)) return false;
  bool transparent = false;
  if (f.Kind == ddsMasks) {
    const TChannel ch[4] = {MakeChannel(f.Mask[0]), MakeChannel(f.Mask[1]), MakeChannel(f.Mask[2]),
                            MakeChannel(f.Mask[3])};
    const int bpp = f.Bits / 8;
    const bool noColour = !f.Mask[0] && !f.Mask[1] && !f.Mask[2];
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* s = pix + y * rowBytes;
      uint8_t* d = bmp.GetScanline(int(y));
      uint8_t* a = alpha.GetScanline(int(y));
      for (uint32_t x = 0; x < w; ++x, s += bpp, d += 3) {
        uint32_t v = 0;
        for (int i = 0; i < bpp; ++i) v |= uint32_t(s[i]) << (8 * i);
        d[2] = noColour ? 0 : ch[0].Get(v);
        d[1] = noColour ? 0 : ch[1].Get(v);
        d[0] = noColour ? 0 : ch[2].Get(v);
        a[x] = f.Alpha ? ch[3].Get(v) : 255;
      }
    }
  } else {
    const size_t blockBytes = f.Kind == ddsBC1 ? 8 : 16;
    uint8_t tile[16][4];
    for (uint64_t by = 0; by < bh; ++by) {
      for (uint64_t bx = 0; bx < bw; ++bx) {
        DecodeBlock(f.Kind, pix + by * rowBytes + bx * blockBytes, tile);
        for (int i = 0; i < 16; ++i) {
          const uint64_t x = bx * 4 + uint64_t(i & 3), y = by * 4 + uint64_t(i >> 2);
          // Blocks at the right and bottom edges reach past the picture; in a 5 pixel wide one the
          // second block supplies column 4 alone.
          if (x >= w || y >= h) continue;
          uint8_t* d = bmp.GetScanline(int(y)) + x * 3;
          d[0] = tile[i][2];
          d[1] = tile[i][1];
          d[2] = tile[i][0];
          alpha.GetScanline(int(y))[x] = tile[i][3];
          transparent |= tile[i][3] != 255;
        }
      }
    }
  }
  // Declared alpha is kept even if every pixel is opaque; BC1 gets a channel only when a pixel
  // that lies inside the picture was transparent.
  if (f.Alpha || transparent) bmp.AlphaChannel()->Assign(alpha);
  IESetReadInfo(params, int(w), int(h), ie24RGB);
  params.ImageCount = 1;
  IETakeBitmap(out, bmp);
  return true;
}

bool WriteDDS(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return IEFail(params, "the picture is empty");
  TIEBitmap tmp;
  const TIEBitmap& src = IEAsFormat(bmp, ie24RGB, tmp);
  const uint32_t w = uint32_t(src.Width()), h = uint32_t(src.Height());
  std::vector<uint8_t> o;
  o.reserve(128 + size_t(w) * h * 4);
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
  };
  o.insert(o.end(), {'D', 'D', 'S', ' '});
  u32(124);
  u32(0x100F);  // caps, height, width, pitch, pixel format
  u32(h);
  u32(w);
  // Bytes per row, with four bytes per pixel and no padding, just as the loop below writes them.
  u32(w * 4);
  u32(0);
  u32(0);
  for (int i = 0; i < 11; ++i) u32(0);
  const bool alpha = bmp.AlphaChannelOrNull() != nullptr;
  u32(32);
  u32(alpha ? kPfRGB | kPfAlphaPixels : kPfRGB);  // opaque pictures say X8R8G8B8
  u32(0);
  u32(32);
  u32(0xFF0000);
  u32(0xFF00);
  u32(0xFF);
  u32(alpha ? 0xFF000000u : 0);
  u32(0x1000);  // a texture
  for (int i = 0; i < 4; ++i) u32(0);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* s = src.GetScanline(int(y));
    // Alpha is asked of bmp, not src, because src may be a converted picture; a null row means
    // opaque and writes 255.
    const uint8_t* a = IEAlphaRow(bmp, int(y));
    for (uint32_t x = 0; x < w; ++x, s += 3) o.insert(o.end(), {s[0], s[1], s[2], a ? a[x] : uint8_t(255)});
  }
  out.insert(out.end(), o.begin(), o.end());
  params.Width = int(w);
  params.Height = int(h);
  return true;
}

}  // namespace zz
