// ZSoft PaintBrush (PCX): 1-bit, 2/4-bit packed, 1-bit planar (EGA), 8-bit with
// the 256-colour palette at the end, and 24/32-bit as 8-bit colour planes.
#include <array>
#include <cstring>
#include <vector>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

// Pixel data starts right behind the header. TryPCX refuses anything shorter, so ReadPCX can read
// the header fields and subtract this size from the data end without wrapping.
constexpr size_t kHeaderSize = 128;
// Two stored bytes expand to at most 63 bytes.
constexpr int64_t kMaxRleExpansion = 32;

// Expands the RLE stream (runs may cross lines) into exactly `need` bytes.
bool Unpack(const uint8_t* s, size_t n, bool rle, std::vector<uint8_t>& dst, size_t need) {
  dst.assign(need, 0);
  if (!rle) {
    if (n < need) return false;
    std::memcpy(dst.data(), s, need);
    return true;
  }
  size_t i = 0, o = 0;
  while (o < need) {
    if (i >= n) return false;
    uint8_t c = s[i++];
    size_t count = 1;
    // Two set top bits mark a count in the lower six, with the value in the next byte: C5 20 gives
    // five bytes of 20. Any other byte stands for itself. A count of 0 writes nothing but still
    // uses up input, so the loop ends.
    if ((c & 0xC0) == 0xC0) {
      if (i >= n) return false;
      count = c & 0x3F;
      c = s[i++];
    }
    // A run that passes the end of the picture is cut short, not refused; only missing input is an
    // error.
    if (count > need - o) count = need - o;
    std::memset(dst.data() + o, c, count);
    o += count;
  }
  return true;
}

// Appends one plane row as runs of at most 63. A single byte of C0 or above must also be written
// as a run, or Unpack would take it for a count: C8 becomes C1 C8.
void EncodeRow(const uint8_t* s, size_t n, std::vector<uint8_t>& o) {
  size_t i = 0;
  while (i < n) {
    uint8_t v = s[i];
    size_t run = 1;
    while (i + run < n && run < 63 && s[i + run] == v) ++run;
    if (run > 1 || (v & 0xC0) == 0xC0) PutU8(o, 0xC0 | static_cast<uint32_t>(run));
    PutU8(o, v);
    i += run;
  }
}

}  // namespace

bool TryPCX(const uint8_t* data, size_t size) {
  if (size < kHeaderSize || data[0] != 10 || data[1] > 5 || data[2] > 1) return false;
  const int bpp = data[3], planes = data[65];
  return (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8) && planes >= 1 && planes <= 4 &&
         LoadU16LE(data + 8) >= LoadU16LE(data + 4) && LoadU16LE(data + 10) >= LoadU16LE(data + 6);
}

bool ReadPCX(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || !TryPCX(data, size)) return false;
  const bool rle = data[2] == 1;
  const int bpp = data[3], planes = data[65];
  // The window's corners are inclusive, hence the + 1: columns 0 to 639 are 640 pixels wide.
  // TryPCX has checked that the far corner is not before the near one.
  const int64_t w = int64_t(LoadU16LE(data + 8)) - LoadU16LE(data + 4) + 1;
  const int64_t h = int64_t(LoadU16LE(data + 10)) - LoadU16LE(data + 6) + 1;
  const int64_t bytesPerLine = LoadU16LE(data + 66);
  if (!ValidSize(w, h)) return false;
  // The stored stride may be longer than the pixels need but not shorter, or the row loops would
  // read into the next plane or past the buffer.
  if (bytesPerLine < (w * bpp + 7) / 8) return false;
  const bool truecolor = bpp == 8 && planes >= 3;
  const bool planar1 = bpp == 1 && planes > 1;
  if (!truecolor && !planar1 && planes != 1) return false;

  // Palette: 16 colours in the header, or 256 after a 12 marker at the end.
  std::array<TRGB, 256> pal{};
  int palCount = 16;
  size_t dataEnd = size;
  // The file stores red, green, blue, while TRGB is filled blue first.
  for (int i = 0; i < 16; ++i) pal[i] = {data[16 + 3 * i + 2], data[16 + 3 * i + 1], data[16 + 3 * i]};
  if (bpp == 1 && planes == 1) {
    pal[0] = {0, 0, 0};
    pal[1] = {255, 255, 255};
    palCount = 2;
  } else if (bpp == 8 && planes == 1) {
    palCount = 256;
    // 769 bytes are the marker and 256 colours of three bytes. When they are present the pixel
    // data ends before them; without the marker the indices are shown as shades of grey.
    if (size >= kHeaderSize + 769 && data[size - 769] == 12) {
      const uint8_t* p = data + size - 768;
      for (int i = 0; i < 256; ++i) pal[i] = {p[3 * i + 2], p[3 * i + 1], p[3 * i]};
      dataEnd = size - 769;
    } else {
      for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    }
  }

  const int64_t lineBytes = bytesPerLine * planes;
  const int64_t need = lineBytes * h;
  const int64_t avail = static_cast<int64_t>(dataEnd - kHeaderSize);
  // Bounds the buffer by what the data could expand to, before it is reserved. A two-byte run
  // gives at most 63 bytes, under 32 for each stored byte.
  if (need > avail * (rle ? kMaxRleExpansion : 1)) return false;
  std::vector<uint8_t> raw;
  if (!Unpack(data + kHeaderSize, static_cast<size_t>(avail), rle, raw, static_cast<size_t>(need)))
    return false;

  const int W = static_cast<int>(w), H = static_cast<int>(h);
  TIEBitmap tmp;
  TIEPixelFormat native;
  if (truecolor) {
    native = ie24RGB;
    if (!IEAllocatePicture(tmp, W, H, ie24RGB, params)) return false;
    TIEBitmap* alpha = planes >= 4 ? tmp.AlphaChannel() : nullptr;
    for (int y = 0; y < H; ++y) {
      // Each line holds its planes one after another, red first, each bytesPerLine long; the
      // bitmap row wants blue, green, red.
      const uint8_t* s = raw.data() + lineBytes * y;
      uint8_t* d = tmp.GetScanline(y);
      for (int x = 0; x < W; ++x) {
        d[3 * x + 2] = s[x];
        d[3 * x + 1] = s[bytesPerLine + x];
        d[3 * x] = s[2 * bytesPerLine + x];
      }
      if (alpha) std::memcpy(alpha->GetScanline(y), s + 3 * bytesPerLine, static_cast<size_t>(W));
    }
  } else {
    const int bits = planar1 ? planes : bpp;
    const TIndexedTarget target = ChooseIndexedTarget(pal.data(), palCount, bits);
    // When the palette needs 24-bit storage, the source format is still reported as 8-bit palette.
    native = target.Format == ie24RGB ? ie8p : target.Format;
    if (!IEAllocatePicture(tmp, W, H, target.Format, params)) return false;
    std::vector<uint8_t> idx(static_cast<size_t>(W));
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = raw.data() + lineBytes * y;
      if (planar1) {
        for (int x = 0; x < W; ++x) {
          int v = 0;
          // Plane p supplies bit p of the index, and the leftmost pixel is the highest bit. Pixel
          // 10 is bit 5 of byte 1; if it is set in planes 0 and 2 only, the index is 5.
          for (int p = 0; p < planes; ++p) v |= ((s[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
          idx[x] = static_cast<uint8_t>(v);
        }
      } else {
        UnpackIndices(s, bpp, W, idx.data());
      }
      StoreIndexedRow(idx.data(), W, pal.data(), target, tmp.GetScanline(y));
    }
  }
  // All decoding went into tmp, so a failure before this step leaves the caller's picture as it
  // was.
  if (!Commit(tmp, out, params, native)) return false;
  params.ImageCount = 1;
  return true;
}

bool WritePCX(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty() || bmp.Width() > 65535 || bmp.Height() > 65535) return false;
  const int w = bmp.Width(), h = bmp.Height();
  const TIEPixelFormat pf = bmp.PixelFormat();
  const bool mono = pf == ie1g, indexed = pf == ie8g || pf == ie8p;
  const int bpp = mono ? 1 : 8, planes = (mono || indexed) ? 1 : 3;
  int bytesPerLine = (w * bpp + 7) / 8;
  // Rounds the stride up to an even number: 20 mono pixels need 3 bytes and get 4.
  bytesPerLine += bytesPerLine & 1;

  std::vector<uint8_t> o(kHeaderSize, 0);
  o[0] = 10;
  o[1] = 5;
  o[2] = 1;
  o[3] = static_cast<uint8_t>(bpp);
  auto put16 = [&](size_t at, int v) {
    o[at] = static_cast<uint8_t>(v);
    o[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(8, w - 1);
  put16(10, h - 1);
  put16(12, 72);
  put16(14, 72);
  if (mono) {
    std::memset(o.data() + 19, 255, 3);  // entry 1 white; readers of either kind agree
  }
  o[65] = static_cast<uint8_t>(planes);
  put16(66, bytesPerLine);
  put16(68, pf == ie8g ? 2 : 1);

  TIEBitmap scratch;
  const TIEBitmap& src = (mono || indexed) ? bmp : InFormat(bmp, ie24RGB, scratch);
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine) * planes);
  for (int y = 0; y < h; ++y) {
    std::fill(line.begin(), line.end(), 0);
    const uint8_t* s = src.GetScanline(y);
    if (planes == 3) {
      for (int x = 0; x < w; ++x) {
        line[x] = s[3 * x + 2];
        line[bytesPerLine + x] = s[3 * x + 1];
        line[2 * bytesPerLine + x] = s[3 * x];
      }
    } else {
      std::memcpy(line.data(), s, static_cast<size_t>((w * bpp + 7) / 8));
      // Clears the bits behind the last pixel so that leftovers in the bitmap do not reach the
      // file. For a width of 20 the mask on byte 2 is F0.
      if (mono && (w & 7)) line[w / 8] &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
    }
    // Each plane row is encoded by itself, so no run crosses from one plane or line into the next.
    for (int p = 0; p < planes; ++p)
      EncodeRow(line.data() + static_cast<size_t>(p) * bytesPerLine, static_cast<size_t>(bytesPerLine), o);
  }
  // The marker and palette must be the last 769 bytes, because ReadPCX finds them by counting back
  // from the end. A grey picture gets a ramp, so its indices keep their shades.
  if (indexed) {
    PutU8(o, 12);
    for (int i = 0; i < 256; ++i) {
      const TRGB c = pf == ie8p ? bmp.Palette()[i] : TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
      PutU8(o, c.r);
      PutU8(o, c.g);
      PutU8(o, c.b);
    }
  }
  out.insert(out.end(), o.begin(), o.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
