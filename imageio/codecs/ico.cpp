// Windows icons (ICO) and cursors (CUR): a directory of pictures stored as DIBs
// with an AND mask, or as embedded PNG files (decoded with libpng).
//
// ImageIndex counts the entries from the best one: largest area first, then
// highest bit depth, then file order. Index 0 therefore reads the largest,
// deepest picture, which is what a single-image consumer wants.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct TEntry {
  uint32_t Offset = 0, Size = 0;
  int64_t Width = 0, Height = 0;
  int Bits = 0;
  int FileOrder = 0;
  bool Png = false;
  // The file ends before the entry's data does; reading it is an error of
  // its own, never a reason to hand out another entry instead.
  bool Truncated = false;
};

bool IsPng(const uint8_t* p, size_t n) { return n >= 8 && std::memcmp(p, kPngSignature, 8) == 0; }

// Reads the directory. Entries that cannot be pictures are dropped; entries
// cut off by the end of the file stay, marked, so the indices keep meaning
// what the directory says.
bool ReadDirectory(const uint8_t* data, size_t size, int wantType, std::vector<TEntry>& entries) {
  TByteReader r(data, size);
  const uint16_t reserved = r.U16LE(), type = r.U16LE(), count = r.U16LE();
  if (r.Failed() || reserved != 0 || (type != 1 && type != 2) || count == 0) return false;
  if (wantType && type != wantType) return false;
  if (!r.Has(size_t(count) * 16)) return false;
  for (int i = 0; i < count; ++i) {
    TEntry e;
    const int w = r.U8(), h = r.U8();
    r.Skip(4);
    const int dirBits = r.U16LE() & 0xFF;
    e.Size = r.U32LE();
    e.Offset = r.U32LE();
    e.FileOrder = i;
    if (e.Offset < 6 || e.Size < 12) continue;
    e.Width = w ? w : 256;
    e.Height = h ? h : 256;
    e.Bits = type == 1 ? dirBits : 0;
    if (e.Offset >= size || e.Size > size - e.Offset) {
      e.Truncated = true;
      entries.push_back(e);
      continue;
    }
    const uint8_t* p = data + e.Offset;
    // The picture's own header is more reliable than the directory.
    if (IsPng(p, e.Size)) {
      e.Png = true;
      if (e.Size >= 26) {
        e.Width = LoadU32BE(p + 16);
        e.Height = LoadU32BE(p + 20);
        e.Bits = 32;
      }
    } else if (e.Size >= 16 && LoadU32LE(p) >= 16) {
      e.Width = static_cast<int32_t>(LoadU32LE(p + 4));
      e.Height = static_cast<int32_t>(LoadU32LE(p + 8)) / 2;
      e.Bits = e.Size >= 16 ? LoadU16LE(p + 14) : e.Bits;
    }
    if (e.Height < 0) e.Height = -e.Height;
    entries.push_back(e);
  }
  // Header sizes reach 2^32 each, so their product is only ordered, in double.
  const auto area = [](const TEntry& e) { return double(e.Width) * double(e.Height); };
  std::stable_sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
    if (area(a) != area(b)) return area(a) > area(b);
    return a.Bits > b.Bits;
  });
  return !entries.empty();
}

// Embedded PNG through libpng's simplified API (no setjmp on our side).
bool DecodePng(const uint8_t* p, size_t n, TIEBitmap& bmp, TIOParams& params) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, p, n)) return false;
  // Deflate expands at most about 1032:1, and a byte holds up to 8 pixels.
  if (!ValidSize(img.width, img.height) ||
      int64_t(img.width) * img.height > static_cast<int64_t>(n) * 1032 * 8) {
    png_image_free(&img);
    return false;
  }
  img.format = PNG_FORMAT_BGRA;
  const size_t stride = size_t(img.width) * 4;
  std::vector<uint8_t> buf(stride * img.height);
  if (!png_image_finish_read(&img, nullptr, buf.data(), static_cast<png_int_32>(stride), nullptr)) {
    png_image_free(&img);
    return false;
  }
  const int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  if (!IEAllocatePicture(bmp, w, h, ie24RGB, params)) return false;
  bool translucent = false;
  for (size_t i = 3; i < buf.size() && !translucent; i += 4) translucent = buf[i] != 255;
  TIEBitmap* alpha = translucent ? bmp.AlphaChannel() : nullptr;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = buf.data() + stride * y;
    uint8_t* d = bmp.GetScanline(y);
    uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
    for (int x = 0; x < w; ++x) {
      std::memcpy(d + 3 * x, s + 4 * x, 3);
      if (a) a[x] = s[4 * x + 3];
    }
  }
  return true;
}

bool ReadIconFile(const uint8_t* data, size_t size, int wantType, TIEBitmap& out,
                  TIOParams& params) {
  std::vector<TEntry> entries;
  if (!data || !ReadDirectory(data, size, wantType, entries)) return false;
  const int index = params.ImageIndex;
  if (index < 0 || index >= static_cast<int>(entries.size())) return false;
  const TEntry& e = entries[static_cast<size_t>(index)];
  if (e.Truncated) {
    const uint64_t end = uint64_t(e.Offset) + e.Size;
    params.ErrorReason = "the file ends " + std::to_string(end - std::min<uint64_t>(end, size)) +
                         " bytes before the end of picture " + std::to_string(index + 1) + " (" +
                         std::to_string(e.Width) + " x " + std::to_string(e.Height) + ")";
    return false;
  }
  const uint8_t* p = data + e.Offset;
  TIEBitmap tmp;
  TIEPixelFormat native = ie24RGB;
  std::string damage;
  if (e.Png) {
    if (!DecodePng(p, e.Size, tmp, params)) return false;
    native = tmp.HasAlphaChannel() ? ie32RGB : ie24RGB;
  } else if (!DecodeDib(p, e.Size, -1, true, true, tmp, native, damage, params)) {
    return false;
  }
  if (!Commit(tmp, out, params, native)) return false;
  params.ImageCount = static_cast<int32_t>(entries.size());
  params.DamageReason = damage;
  return true;
}

bool TryIconFile(const uint8_t* data, size_t size, int type) {
  if (!data || size < 6 || LoadU16LE(data) != 0 || LoadU16LE(data + 2) != type) return false;
  const int count = LoadU16LE(data + 4);
  if (count == 0) return false;
  if (size < 22) return true;
  // First entry: reserved byte 0 and data beyond the directory.
  const uint32_t off = LoadU32LE(data + 18);
  return data[9] == 0 && off >= 6u + 16u * count && LoadU32LE(data + 14) > 0;
}

}  // namespace

bool TryICO(const uint8_t* data, size_t size) { return TryIconFile(data, size, 1); }
bool TryCUR(const uint8_t* data, size_t size) { return TryIconFile(data, size, 2); }

bool ReadICO(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  return ReadIconFile(data, size, 1, out, params);
}

bool ReadCUR(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  return ReadIconFile(data, size, 2, out, params);
}

bool WriteICO(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return false;
  if (bmp.Width() > 256 || bmp.Height() > 256) {
    params.ErrorReason = "an icon holds at most 256 x 256 pixels; this picture is " +
                         std::to_string(bmp.Width()) + " x " + std::to_string(bmp.Height());
    return false;
  }
  const int w = bmp.Width(), h = bmp.Height();
  const TIEBitmap* alpha = bmp.AlphaChannelOrNull();
  TIEBitmap scratch;
  const TIEBitmap& rgb = InFormat(bmp, ie24RGB, scratch);
  const uint32_t maskRow = static_cast<uint32_t>((w + 31) / 32) * 4;
  const uint32_t xorBytes = static_cast<uint32_t>(w) * h * 4, andBytes = maskRow * h;
  const uint32_t dibSize = 40 + xorBytes + andBytes;

  std::vector<uint8_t> o;
  PutU16LE(o, 0);
  PutU16LE(o, 1);
  PutU16LE(o, 1);
  PutU8(o, w == 256 ? 0 : w);
  PutU8(o, h == 256 ? 0 : h);
  PutU8(o, 0);
  PutU8(o, 0);
  PutU16LE(o, 1);
  PutU16LE(o, 32);
  PutU32LE(o, dibSize);
  PutU32LE(o, 22);
  AppendDibHeader(o, w, 2 * h, 32, xorBytes + andBytes, 0);
  AppendBgraRowsBottomUp(o, rgb, alpha);
  // The AND mask marks fully transparent pixels for readers that ignore alpha.
  for (int y = h - 1; y >= 0; --y) {
    const size_t at = o.size();
    o.resize(at + maskRow, 0);
    if (!alpha) continue;
    const uint8_t* a = alpha->GetScanline(y);
    for (int x = 0; x < w; ++x)
      if (a[x] == 0) o[at + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  out.insert(out.end(), o.begin(), o.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
