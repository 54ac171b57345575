// Photoshop PSD/PSB: the merged composite, raw or PackBits, 1/8/16 bits,
// bitmap, grey, duotone, indexed, RGB and CMYK; the first channel after the
// colour channels becomes the alpha channel. Layers are not read, except the
// sole layer of a one-layer document with transparency, which holds the
// exact colours the merged image stores blended with white. The writer
// stores a flat 8-bit RGB picture; with alpha it writes such a one-layer
// document, which is how other readers see the transparency.
#include <array>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/packbits_p.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

enum : uint16_t { kBitmap = 0, kGrey = 1, kIndexed = 2, kRGB = 3, kCMYK = 4, kDuotone = 8 };

// Two stored bytes expand to at most 128.
constexpr int64_t kMaxPackBitsExpansion = 64;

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

// Rows of one channel of a layer: compression, then raw rows, PackBits row
// lengths and rows, or deflated rows. Returns false when the data is short or damaged.
bool ReadLayerChannel(const uint8_t* p, size_t n, bool psb, int64_t rowBytes, int64_t h, uint8_t* plane) {
  TByteReader r(p, n);
  const int compression = r.U16BE();
  if (r.Failed()) return false;
  if (compression == 0) {
    const uint8_t* rows = r.Take(static_cast<uint64_t>(rowBytes * h));
    if (!rows) return false;
    std::memcpy(plane, rows, static_cast<size_t>(rowBytes * h));
    return true;
  }
  if (compression == 2 || compression == 3) {
    // Deflate, the second form with each row stored as differences.
    const size_t need = static_cast<size_t>(rowBytes * h);
    uLongf got = need;
    if (uncompress(plane, &got, p + 2, static_cast<uLong>(n - 2)) != Z_OK || got != need) return false;
    if (compression == 3)
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 1; x < rowBytes; ++x) plane[rowBytes * y + x] += plane[rowBytes * y + x - 1];
    return true;
  }
  if (compression != 1) return false;
  const int countBytes = psb ? 4 : 2;
  const uint8_t* tbl = r.Take(static_cast<uint64_t>(h) * countBytes);
  if (!tbl) return false;
  for (int64_t y = 0; y < h; ++y) {
    const uint32_t len = psb ? LoadU32BE(tbl + 4 * y) : LoadU16BE(tbl + 2 * y);
    const uint8_t* row = r.Take(len);
    if (!row || !UnpackBits(row, len, plane + rowBytes * y, static_cast<size_t>(rowBytes))) return false;
  }
  return true;
}

// What the layer and mask section says about the merged image's alpha, and
// the sole layer when it can stand for the merged image: canvas-sized,
// normal blending, fully opaque, visible, 8-bit grey or RGB with its
// transparency channel.
struct TLayerInfo {
  bool MergedAlphaIsTransparency = false;  // a negative layer count
  bool HaveLayer = false;
};

TLayerInfo ReadLayers(const uint8_t* sec, size_t n, bool psb, int64_t w, int64_t h, int mode, int colour,
                      int depth, TIEBitmap& layer) {
  TLayerInfo info;
  TByteReader r(sec, n);
  const uint64_t infoLen = psb ? r.U64BE() : r.U32BE();
  if (r.Failed() || infoLen < 2 || infoLen > r.Remaining()) return info;
  const int count = r.I16BE();
  info.MergedAlphaIsTransparency = count < 0;
  if (count != -1 || depth != 8 || (mode != kRGB && mode != kGrey)) return info;
  const int64_t top = static_cast<int32_t>(r.U32BE()), left = static_cast<int32_t>(r.U32BE());
  const int64_t bottom = static_cast<int32_t>(r.U32BE()), right = static_cast<int32_t>(r.U32BE());
  const int channels = r.U16BE();
  if (r.Failed() || top != 0 || left != 0 || bottom != h || right != w || channels < colour + 1 ||
      channels > 56)
    return info;
  std::array<int, 56> ids{};
  std::array<uint64_t, 56> lengths{};
  for (int c = 0; c < channels; ++c) {
    ids[c] = r.I16BE();
    lengths[c] = psb ? r.U64BE() : r.U32BE();
  }
  const uint8_t* sig = r.Take(8);
  const int opacity = r.U8();
  r.U8();  // clipping
  const int flags = r.U8();
  r.U8();
  r.Skip(r.U32BE());  // mask, blending ranges, name, extra information
  if (r.Failed() || std::memcmp(sig, "8BIMnorm", 8) != 0 || opacity != 255 || (flags & 2)) return info;

  // The stored channels must be able to hold the picture before it is
  // allocated (PackBits expands two bytes to at most 128, deflate about 1032
  // times).
  uint64_t at = 0;
  for (int c = 0; c < channels; ++c) {
    if (lengths[c] < 2 || lengths[c] > r.Remaining() - at) return info;
    const int64_t expansion = LoadU16BE(r.Data() + r.Pos() + at) >= 2 ? 1032 : kMaxPackBitsExpansion;
    if (ids[c] >= -1 && ids[c] < colour && w * h > static_cast<int64_t>(lengths[c]) * expansion) return info;
    at += lengths[c];
  }
  TIEBitmap& tmp = layer;  // the caller ignores it unless HaveLayer
  if (!tmp.Allocate(static_cast<int>(w), static_cast<int>(h), colour == 3 ? ie24RGB : ie8g)) return info;
  TIEBitmap* alpha = tmp.AlphaChannel();
  if (!alpha) return info;
  std::vector<uint8_t> plane(static_cast<size_t>(w * h));
  int found = 0;
  for (int c = 0; c < channels; ++c) {
    const uint8_t* p = r.Take(lengths[c]);
    if (!p) return info;
    const int id = ids[c];
    if (id < -1 || id >= colour) continue;  // user masks
    if (!ReadLayerChannel(p, static_cast<size_t>(lengths[c]), psb, w, h, plane.data())) return info;
    found |= 1 << (id + 1);
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t* s = plane.data() + w * y;
      uint8_t* d = (id < 0 ? alpha : &tmp)->GetScanline(static_cast<int>(y));
      if (id < 0 || colour == 1) std::memcpy(d, s, static_cast<size_t>(w));
      else
        for (int64_t x = 0; x < w; ++x) d[3 * x + 2 - id] = s[x];
    }
  }
  info.HaveLayer = found == (1 << (colour + 1)) - 1;
  return info;
}

// The merged image of a document with transparency holds its colours
// blended with white; straight colours come back where alpha allows.
void UnblendFromWhite(TIEBitmap& bmp) {
  const TIEBitmap* alpha = bmp.AlphaChannelOrNull();
  const TIEPixelFormat pf = bmp.PixelFormat();
  if (!alpha || (pf != ie24RGB && pf != ie8g && pf != ie48RGB && pf != ie16g)) return;
  const bool wide = pf == ie48RGB || pf == ie16g;
  const int samples = (pf == ie24RGB || pf == ie48RGB) ? 3 : 1;
  const uint32_t top = wide ? 65535 : 255;
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* a = alpha->GetScanline(y);
    uint8_t* d = bmp.GetScanline(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      const uint32_t av = wide ? a[x] * 257u : a[x];
      if (av == 0 || av == top) continue;
      for (int k = 0; k < samples; ++k) {
        const size_t at = static_cast<size_t>(x) * samples + k;
        uint32_t v;
        if (wide) std::memcpy(&(v = 0), d + 2 * at, 2);
        else v = d[at];
        const int64_t blended = int64_t(v) - int64_t(top - av);
        int64_t c = blended <= 0 ? 0 : (blended * top + av / 2) / av;
        if (c > top) c = top;
        if (wide) {
          const uint16_t o = static_cast<uint16_t>(c);
          std::memcpy(d + 2 * at, &o, 2);
        } else {
          d[at] = static_cast<uint8_t>(c);
        }
      }
    }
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
  r.Skip(r.U32BE());  // image resources
  const uint64_t layersLen = psb ? r.U64BE() : r.U32BE();
  const uint8_t* layers = r.Take(layersLen);
  TIEBitmap sole;
  const TLayerInfo layerInfo =
      layers ? ReadLayers(layers, static_cast<size_t>(layersLen), psb, w, h, mode, colour, depth, sole)
             : TLayerInfo{};
  if (layerInfo.HaveLayer) {
    if (!Commit(sole, out, params, colour == 3 ? ie24RGB : ie8g)) return false;
    params.ImageCount = 1;
    return true;
  }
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
  if (!IEAllocatePicture(tmp, W, H, fmt, params)) return false;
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
  if (alpha && layerInfo.MergedAlphaIsTransparency) UnblendFromWhite(tmp);
  const TIEPixelFormat native = mode == kIndexed ? ie8p : (mode == kCMYK ? ieCMYK : fmt);
  if (!Commit(tmp, out, params, native)) return false;
  params.ImageCount = 1;
  return true;
}

namespace {

void PatchU32BE(uint8_t* d, uint32_t v) {
  d[0] = static_cast<uint8_t>(v >> 24);
  d[1] = static_cast<uint8_t>(v >> 16);
  d[2] = static_cast<uint8_t>(v >> 8);
  d[3] = static_cast<uint8_t>(v);
}

// One channel as PackBits rows: the row lengths (two bytes each, at
// `table`) and the rows appended to o.
void AppendPackedChannel(const TIEBitmap& rgb, const TIEBitmap* alpha, int c, size_t table,
                         std::vector<uint8_t>& o) {
  const int w = rgb.Width(), h = rgb.Height();
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    if (c < 0) {
      std::memcpy(row.data(), alpha->GetScanline(y), row.size());
    } else {
      const uint8_t* s = rgb.GetScanline(y);
      for (int x = 0; x < w; ++x) row[x] = s[3 * x + 2 - c];
    }
    const size_t before = o.size();
    PackBits(row.data(), row.size(), o);
    const size_t n = o.size() - before;  // at most w + w / 128 + 1 < 65536 for w <= 30000
    const size_t slot = table + 2 * static_cast<size_t>(y);
    o[slot] = static_cast<uint8_t>(n >> 8);
    o[slot + 1] = static_cast<uint8_t>(n);
  }
}

// The layer and mask section of a one-layer document: the picture with its
// transparency as the layer, and a negative count, which tells readers that
// the merged image's extra channel is its transparency.
void AppendSoleLayer(const TIEBitmap& rgb, const TIEBitmap& alpha, std::vector<uint8_t>& o) {
  const int w = rgb.Width(), h = rgb.Height();
  const size_t sectionAt = o.size();
  PutU32BE(o, 0);  // section length
  const size_t infoAt = o.size();
  PutU32BE(o, 0);  // layer info length
  PutU16BE(o, 0xFFFF);  // -1 layers
  PutU32BE(o, 0);
  PutU32BE(o, 0);
  PutU32BE(o, static_cast<uint32_t>(h));
  PutU32BE(o, static_cast<uint32_t>(w));
  static const int kIds[4] = {-1, 0, 1, 2};
  PutU16BE(o, 4);
  const size_t lengthsAt = o.size();
  for (int id : kIds) {
    PutU16BE(o, static_cast<uint32_t>(id) & 0xFFFF);
    PutU32BE(o, 0);
  }
  PutText(o, "8BIMnorm");
  PutU8(o, 255);  // opacity
  PutU8(o, 0);    // clipping
  PutU8(o, 0);    // flags: visible
  PutU8(o, 0);
  static const char kName[] = "Layer 1";
  const size_t nameLen = sizeof(kName) - 1, namePadded = (nameLen + 1 + 3) / 4 * 4;
  PutU32BE(o, static_cast<uint32_t>(8 + namePadded));
  PutU32BE(o, 0);  // no layer mask
  PutU32BE(o, 0);  // no blending ranges
  PutU8(o, static_cast<uint32_t>(nameLen));
  PutText(o, kName);
  o.resize(o.size() + namePadded - nameLen - 1, 0);
  for (int i = 0; i < 4; ++i) {
    const size_t start = o.size();
    PutU16BE(o, 1);  // PackBits
    const size_t table = o.size();
    o.resize(table + 2 * static_cast<size_t>(h), 0);
    AppendPackedChannel(rgb, &alpha, kIds[i], table, o);
    PatchU32BE(o.data() + lengthsAt + 6 * i + 2, static_cast<uint32_t>(o.size() - start));
  }
  if ((o.size() - infoAt - 4) & 1) PutU8(o, 0);
  PatchU32BE(o.data() + infoAt, static_cast<uint32_t>(o.size() - infoAt - 4));
  PutU32BE(o, 0);  // no global layer mask
  PatchU32BE(o.data() + sectionAt, static_cast<uint32_t>(o.size() - sectionAt - 4));
}

}  // namespace

bool WritePSD(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty() || bmp.Width() > 30000 || bmp.Height() > 30000) return false;
  const int w = bmp.Width(), h = bmp.Height();
  const TIEBitmap* alpha = bmp.AlphaChannelOrNull();
  const int channels = alpha ? 4 : 3;
  TIEBitmap scratch;
  const TIEBitmap& rgb = InFormat(bmp, ie24RGB, scratch);
  // The merged image of a document with transparency is stored blended with
  // white, as readers expect it.
  TIEBitmap blended;
  if (alpha) {
    blended.Assign(rgb);
    blended.RemoveAlphaChannel();
    for (int y = 0; y < h; ++y) {
      uint8_t* d = blended.GetScanline(y);
      const uint8_t* a = alpha->GetScanline(y);
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k)
          d[3 * x + k] = static_cast<uint8_t>((d[3 * x + k] * a[x] + 255 * (255 - a[x]) + 127) / 255);
    }
  }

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
  if (alpha) AppendSoleLayer(rgb, *alpha, o);
  else PutU32BE(o, 0);  // no layer and mask information
  PutU16BE(o, 1);  // PackBits
  const size_t table = o.size();
  o.resize(table + size_t(channels) * h * 2, 0);
  for (int c = 0; c < channels; ++c)
    AppendPackedChannel(alpha ? blended : rgb, alpha, c == 3 ? -1 : c, table + size_t(c) * h * 2, o);
  out.insert(out.end(), o.begin(), o.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
