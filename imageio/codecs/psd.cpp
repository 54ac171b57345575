// Photoshop PSD/PSB: the merged composite only (layers are skipped), raw or
// PackBits, 1/8/16 bits, bitmap, grey, duotone, indexed, RGB and CMYK; the
// first channel after the colour channels becomes the alpha channel. The
// writer stores a flat 8-bit RGB or RGBA picture.
#include <array>
#include <cstring>
#include <vector>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

enum : uint16_t { kBitmap = 0, kGrey = 1, kIndexed = 2, kRGB = 3, kCMYK = 4, kDuotone = 8 };

// Two stored bytes expand to at most 128.
constexpr int64_t kMaxPackBitsExpansion = 64;

bool UnpackBits(const uint8_t* s, size_t n, uint8_t* d, size_t need) {
  size_t i = 0, o = 0;
  while (o < need) {
    if (i >= n) return false;
    const int8_t c = static_cast<int8_t>(s[i++]);
    if (c >= 0) {
      const size_t len = static_cast<size_t>(c) + 1;
      if (len > n - i || len > need - o) return false;
      std::memcpy(d + o, s + i, len);
      i += len;
      o += len;
    } else if (c != -128) {
      const size_t len = static_cast<size_t>(1 - c);
      if (i >= n || len > need - o) return false;
      std::memset(d + o, s[i++], len);
      o += len;
    }
  }
  return true;
}

void PackBits(const uint8_t* s, size_t n, std::vector<uint8_t>& o) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && s[i + run] == s[i]) ++run;
    if (run >= 2) {
      PutU8(o, static_cast<uint32_t>(257 - run));
      PutU8(o, s[i]);
      i += run;
      continue;
    }
    size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && s[i + lit] == s[i + lit + 1])) ++lit;
    PutU8(o, static_cast<uint32_t>(lit - 1));
    PutBytes(o, s + i, lit);
    i += lit;
  }
}

}  // namespace

bool TryPSD(const uint8_t* data, size_t size) {
  if (!data || size < 26 || std::memcmp(data, "8BPS", 4) != 0) return false;
  const uint16_t v = LoadU16BE(data + 4);
  return v == 1 || v == 2;
}

bool ReadPSD(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!TryPSD(data, size)) return false;
  TByteReader r(data, size);
  r.Skip(4);
  const bool psb = r.U16BE() == 2;
  r.Skip(6);
  const int channels = r.U16BE();
  const int64_t h = r.U32BE(), w = r.U32BE();
  const int depth = r.U16BE();
  const int mode = r.U16BE();
  const int64_t maxSide = psb ? 300000 : 30000;
  if (r.Failed() || channels < 1 || channels > 56 || w > maxSide || h > maxSide || !ValidSize(w, h))
    return false;
  int colour;
  switch (mode) {
    case kBitmap: colour = depth == 1 ? 1 : 0; break;
    case kGrey: case kDuotone: colour = 1; break;
    case kIndexed: colour = 1; break;
    case kRGB: colour = 3; break;
    case kCMYK: colour = 4; break;
    default: return false;  // Lab, multichannel
  }
  if (colour == 0 || channels < colour) return false;
  if (depth != 1 && depth != 8 && depth != 16) return false;
  if ((depth == 1) != (mode == kBitmap)) return false;
  if (mode == kIndexed && depth != 8) return false;

  const uint32_t modeLen = r.U32BE();
  const uint8_t* modeData = r.Take(modeLen);
  std::array<TRGB, 256> pal{};
  if (mode == kIndexed) {
    if (!modeData || modeLen < 768) return false;
    for (int i = 0; i < 256; ++i) pal[i] = {modeData[512 + i], modeData[256 + i], modeData[i]};
  }
  r.Skip(r.U32BE());                        // image resources
  r.Skip(psb ? r.U64BE() : r.U32BE());      // layer and mask information
  const int compression = r.U16BE();
  if (r.Failed() || compression > 1) return false;  // ZIP variants are not read

  const bool hasAlpha = channels > colour && mode != kBitmap;
  const int used = colour + (hasAlpha ? 1 : 0);
  const int64_t rowBytes = (w * depth + 7) / 8;
  const int H = static_cast<int>(h), W = static_cast<int>(w);
  const int countBytes = psb ? 4 : 2;
  std::vector<uint32_t> counts;
  if (compression == 1) {
    const int64_t n = int64_t(channels) * h;
    const uint8_t* tbl = r.Take(static_cast<uint64_t>(n) * countBytes);
    if (!tbl) return false;
    counts.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
      counts[i] = psb ? LoadU32BE(tbl + 4 * i) : LoadU16BE(tbl + 2 * i);
    if (rowBytes * h * used > static_cast<int64_t>(r.Remaining()) * kMaxPackBitsExpansion) return false;
  } else if (rowBytes * h * used > static_cast<int64_t>(r.Remaining())) {
    return false;
  }

  TIEPixelFormat fmt;
  TIndexedTarget target;
  if (mode == kBitmap) fmt = ie1g;
  else if (mode == kIndexed) fmt = (target = ChooseIndexedTarget(pal.data(), 256, 8)).Format;
  else if (colour == 1) fmt = depth == 16 ? ie16g : ie8g;
  else if (colour == 3) fmt = depth == 16 ? ie48RGB : ie24RGB;
  else fmt = ieCMYK;
  TIEBitmap tmp;
  if (!tmp.Allocate(W, H, fmt)) return false;
  TIEBitmap* alpha = hasAlpha ? tmp.AlphaChannel() : nullptr;

  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  size_t at = r.Pos();
  for (int c = 0; c < used; ++c) {
    for (int y = 0; y < H; ++y) {
      if (compression == 0) {
        if (rowBytes > static_cast<int64_t>(size - at)) return false;
        std::memcpy(row.data(), data + at, row.size());
        at += row.size();
      } else {
        const uint32_t n = counts[static_cast<size_t>(c) * H + y];
        if (n > size - at || !UnpackBits(data + at, n, row.data(), row.size())) return false;
        at += n;
      }
      const uint8_t* s = row.data();
      if (c == colour) {
        uint8_t* a = alpha->GetScanline(y);
        for (int x = 0; x < W; ++x) a[x] = depth == 16 ? s[2 * x] : s[x];
        continue;
      }
      uint8_t* d = tmp.GetScanline(y);
      if (fmt == ie1g) {
        for (int64_t i = 0; i < rowBytes; ++i) d[i] = static_cast<uint8_t>(~s[i]);  // 1 = black
      } else if (mode == kIndexed) {
        StoreIndexedRow(s, W, pal.data(), target, d);
      } else if (fmt == ie8g) {
        std::memcpy(d, s, static_cast<size_t>(W));
      } else if (fmt == ie16g || fmt == ie48RGB) {
        const int step = colour, k = colour == 3 ? 2 - c : 0;
        for (int x = 0; x < W; ++x) {
          const uint16_t v = LoadU16BE(s + 2 * x);
          std::memcpy(d + 2 * (x * step + k), &v, 2);
        }
      } else if (fmt == ie24RGB) {
        for (int x = 0; x < W; ++x) d[3 * x + 2 - c] = s[x];
      } else {
        // PSD stores CMYK inverted (0 = full ink).
        for (int x = 0; x < W; ++x) d[4 * x + c] = static_cast<uint8_t>(255 - s[depth == 16 ? 2 * x : x]);
      }
    }
  }
  const TIEPixelFormat native = mode == kIndexed ? ie8p : (mode == kCMYK ? ieCMYK : fmt);
  if (!Commit(tmp, out, params, native)) return false;
  params.ImageCount = 1;
  return true;
}

bool WritePSD(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty() || bmp.Width() > 30000 || bmp.Height() > 30000) return false;
  const int w = bmp.Width(), h = bmp.Height();
  const TIEBitmap* alpha = bmp.AlphaChannelOrNull();
  const int channels = alpha ? 4 : 3;
  TIEBitmap scratch;
  const TIEBitmap& rgb = InFormat(bmp, ie24RGB, scratch);

  std::vector<uint8_t> o;
  PutText(o, "8BPS");
  PutU16BE(o, 1);
  for (int i = 0; i < 6; ++i) PutU8(o, 0);
  PutU16BE(o, static_cast<uint32_t>(channels));
  PutU32BE(o, static_cast<uint32_t>(h));
  PutU32BE(o, static_cast<uint32_t>(w));
  PutU16BE(o, 8);
  PutU16BE(o, kRGB);
  PutU32BE(o, 0);  // colour mode data
  PutU32BE(o, 0);  // image resources
  PutU32BE(o, 0);  // layer and mask information
  PutU16BE(o, 1);  // PackBits
  const size_t table = o.size();
  o.resize(table + size_t(channels) * h * 2, 0);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int c = 0; c < channels; ++c) {
    for (int y = 0; y < h; ++y) {
      if (c == 3) {
        std::memcpy(row.data(), alpha->GetScanline(y), row.size());
      } else {
        const uint8_t* s = rgb.GetScanline(y);
        for (int x = 0; x < w; ++x) row[x] = s[3 * x + 2 - c];
      }
      const size_t before = o.size();
      PackBits(row.data(), row.size(), o);
      const size_t n = o.size() - before;  // at most w + w / 128 + 1 < 65536 for w <= 30000
      const size_t slot = table + 2 * (size_t(c) * h + y);
      o[slot] = static_cast<uint8_t>(n >> 8);
      o[slot + 1] = static_cast<uint8_t>(n);
    }
  }
  out.insert(out.end(), o.begin(), o.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
