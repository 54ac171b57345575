// DICOM images with uncompressed little-endian pixel data, implicit or
// explicit VR, with the "DICM" preamble or as a bare dataset. Compressed and
// big-endian transfer syntaxes are refused.
//
// Grey pictures are shown as 8-bit: modality rescale (slope, intercept), then
// the first window centre/width when present (the linear VOI function), else
// for 16-bit data the frame's own minimum..maximum stretched to 0..255 (8-bit
// data is taken as is). MONOCHROME1 is inverted. NumberOfFrames gives
// ImageCount and ImageIndex picks the frame.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "document/ie_math.h"
#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

constexpr uint32_t kUndefined = 0xFFFFFFFF;
const char* const kImplicitLE = "1.2.840.10008.1.2";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";
const char* const kSecondaryCapture = "1.2.840.10008.5.1.4.1.1.7";
constexpr int kMaxNesting = 64;

struct TInfo {
  uint32_t Rows = 0, Cols = 0, Samples = 1, BitsAllocated = 0, BitsStored = 0, HighBit = 0;
  uint32_t PixelRep = 0, Planar = 0, Frames = 1;
  bool HasBitsStored = false, HasHighBit = false;
  std::string Photometric, TransferSyntax;
  bool HasWindow = false;
  double Center = 0, Width = 0, Slope = 1, Intercept = 0;
  const uint8_t* Pixels = nullptr;
  uint64_t PixelBytes = 0;
};

bool LongLengthVR(const uint8_t* vr) {
  static const char* const kLong[] = {"OB", "OW", "OF", "SQ", "UT", "UN", "OL", "OD", "OV", "UC", "UR", "SV", "UV"};
  for (const char* l : kLong)
    if (vr[0] == l[0] && vr[1] == l[1]) return true;
  return false;
}

bool LooksLikeVR(const uint8_t* p) { return p[0] >= 'A' && p[0] <= 'Z' && p[1] >= 'A' && p[1] <= 'Z'; }

std::string Text(const uint8_t* p, uint32_t n) {
  std::string s(reinterpret_cast<const char*>(p), std::min<uint32_t>(n, 256));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// First value of a multi-valued decimal string ("40\400" -> 40).
bool Decimal(const uint8_t* p, uint32_t n, double& v) {
  std::string s = Text(p, n);
  s = s.substr(0, s.find('\\'));
  if (!s.empty() && s[0] == '+') s.erase(s.begin());
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  return res.ec == std::errc() && std::isfinite(v);
}

void Take(TInfo& in, uint16_t group, uint16_t elem, const uint8_t* p, uint32_t n) {
  auto us = [&](uint32_t& f) {
    if (n >= 2) f = LoadU16LE(p);
  };
  if (group == 0x0002 && elem == 0x0010) in.TransferSyntax = Text(p, n);
  if (group != 0x0028) return;
  switch (elem) {
    case 0x0002: us(in.Samples); break;
    case 0x0004: in.Photometric = Text(p, n); break;
    case 0x0006: us(in.Planar); break;
    case 0x0008: {
      double f = 1;
      if (Decimal(p, n, f) && f >= 1 && f <= 1e6) in.Frames = static_cast<uint32_t>(f);
      break;
    }
    case 0x0010: us(in.Rows); break;
    case 0x0011: us(in.Cols); break;
    case 0x0100: us(in.BitsAllocated); break;
    case 0x0101: us(in.BitsStored); in.HasBitsStored = n >= 2; break;
    case 0x0102: us(in.HighBit); in.HasHighBit = n >= 2; break;
    case 0x0103: us(in.PixelRep); break;
    case 0x1050: in.HasWindow = Decimal(p, n, in.Center); break;
    case 0x1051: if (!Decimal(p, n, in.Width)) in.HasWindow = false; break;
    case 0x1052: Decimal(p, n, in.Intercept); break;
    case 0x1053: if (!Decimal(p, n, in.Slope)) in.Slope = 1; break;
  }
}

bool Parse(const uint8_t* data, size_t size, TInfo& in) {
  TByteReader r(data, size);
  bool meta = false;
  if (size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0) {
    r.Seek(132);
    meta = true;
  }
  int explicitVR = -1;  // decided at the first dataset element
  int depth = 0;
  while (r.Remaining() >= 8) {
    const uint8_t* at = r.Data() + r.Pos();
    const uint16_t group = r.U16LE(), elem = r.U16LE();
    uint32_t len;
    bool sq = false;
    if (group == 0xFFFE) {
      len = r.U32LE();
      if (elem == 0xE000) {
        if (len == kUndefined) ++depth;
        else r.Skip(len);
      } else if (elem == 0xE00D || elem == 0xE0DD) {
        if (depth > 0) --depth;
      }
      if (r.Failed() || depth > kMaxNesting) return false;
      continue;
    }
    bool expl;
    if (group == 0x0002) {
      expl = true;
    } else {
      if (explicitVR < 0) {
        if (meta && in.TransferSyntax.empty()) return false;
        if (meta) {
          if (in.TransferSyntax == kImplicitLE) explicitVR = 0;
          else if (in.TransferSyntax == kExplicitLE) explicitVR = 1;
          else return false;  // compressed, deflated or big-endian
        } else {
          explicitVR = LooksLikeVR(at + 4) ? 1 : 0;
        }
      }
      expl = explicitVR == 1;
    }
    if (expl) {
      const uint8_t* vr = r.Take(2);
      if (!vr) return false;
      sq = vr[0] == 'S' && vr[1] == 'Q';
      if (LongLengthVR(vr)) {
        r.Skip(2);
        len = r.U32LE();
      } else {
        len = r.U16LE();
      }
    } else {
      len = r.U32LE();
    }
    if (r.Failed()) return false;
    if (group == 0x7FE0 && elem == 0x0010 && depth == 0) {
      if (len == kUndefined) return false;  // encapsulated (compressed) frames
      if (!r.Has(len)) {
        // Trailing padding is sometimes cut; keep what is there.
        len = static_cast<uint32_t>(r.Remaining());
      }
      in.Pixels = r.Data() + r.Pos();
      in.PixelBytes = len;
      return true;
    }
    if (len == kUndefined) {
      (void)sq;  // sequences (and UN of unknown length) hold items until a delimiter
      if (++depth > kMaxNesting) return false;
      continue;
    }
    const uint8_t* value = r.Take(len);
    if (!value) return false;
    if (depth == 0) Take(in, group, elem, value, len);
  }
  return false;
}

// Maps every possible stored 8/16-bit word to its display grey.
std::vector<uint8_t> GreyTable(const TInfo& in, const uint8_t* frame, size_t pixels) {
  const int bytes = in.BitsAllocated / 8;
  const uint32_t entries = 1u << in.BitsAllocated;
  const int stored = static_cast<int>(in.BitsStored);
  const int shift = static_cast<int>(in.HighBit) + 1 - stored;
  const uint32_t mask = stored >= 32 ? 0xFFFFFFFFu : ((1u << stored) - 1);
  std::vector<double> value(entries);
  for (uint32_t word = 0; word < entries; ++word) {
    int64_t v = (word >> shift) & mask;
    if (in.PixelRep == 1 && ((v >> (stored - 1)) & 1)) v -= int64_t(1) << stored;
    value[word] = static_cast<double>(v) * in.Slope + in.Intercept;
  }
  double lo = 0, hi = 255;
  const bool window = in.HasWindow && in.Width >= 1;
  if (!window && bytes == 2) {
    lo = hi = value[LoadU16LE(frame)];
    for (size_t i = 0; i < pixels; ++i) {
      const double v = value[LoadU16LE(frame + 2 * i)];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  std::vector<uint8_t> table(entries);
  const bool invert = in.Photometric == "MONOCHROME1";
  for (uint32_t word = 0; word < entries; ++word) {
    const double v = value[word];
    double g;
    if (window) {
      const double c = in.Center - 0.5, half = (in.Width - 1) / 2;
      if (v <= c - half) g = 0;
      else if (v > c + half) g = 255;
      else g = ((v - c) / (in.Width - 1) + 0.5) * 255;
    } else if (bytes == 2) {
      g = hi > lo ? (v - lo) * 255 / (hi - lo) : 0;
    } else {
      g = v;
    }
    uint8_t b = ClampByteD(g);
    table[word] = invert ? static_cast<uint8_t>(255 - b) : b;
  }
  return table;
}

}  // namespace

bool TryDICOM(const uint8_t* data, size_t size) {
  if (!data) return false;
  if (size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0) return true;
  // A bare dataset starts with a low group (0002 or 0008) element.
  if (size < 8) return false;
  const uint16_t group = LoadU16LE(data);
  return (group == 0x0002 || group == 0x0008) && (LooksLikeVR(data + 4) || LoadU32LE(data + 4) < 1024);
}

bool ReadDICOM(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!TryDICOM(data, size)) return false;
  TInfo in;
  if (!Parse(data, size, in) || !in.Pixels) return false;
  if (!in.HasBitsStored) in.BitsStored = in.BitsAllocated;
  if (!in.HasHighBit) in.HighBit = in.BitsStored - 1;
  const bool rgb = in.Photometric == "RGB";
  const bool grey = in.Photometric == "MONOCHROME1" || in.Photometric == "MONOCHROME2";
  if ((!rgb && !grey) || in.Samples != (rgb ? 3u : 1u)) return false;
  if (in.BitsAllocated != 8 && in.BitsAllocated != 16) return false;
  if (in.BitsStored < 1 || in.BitsStored > in.BitsAllocated || in.HighBit >= in.BitsAllocated ||
      in.HighBit + 1 < in.BitsStored)
    return false;
  if (!ValidSize(in.Cols, in.Rows)) return false;
  const int W = static_cast<int>(in.Cols), H = static_cast<int>(in.Rows);
  const int bytes = static_cast<int>(in.BitsAllocated / 8);
  const uint64_t pixels = uint64_t(W) * H;
  const uint64_t frameBytes = pixels * in.Samples * bytes;
  const uint64_t frames = std::min<uint64_t>(in.Frames, in.PixelBytes / frameBytes);
  if (frames == 0) return false;
  if (params.ImageIndex < 0 || uint64_t(params.ImageIndex) >= frames) return false;
  const uint8_t* frame = in.Pixels + frameBytes * static_cast<uint64_t>(params.ImageIndex);

  TIEBitmap tmp;
  if (!tmp.Allocate(W, H, rgb ? ie24RGB : ie8g)) return false;
  if (grey) {
    const std::vector<uint8_t> table = GreyTable(in, frame, static_cast<size_t>(pixels));
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = frame + size_t(y) * W * bytes;
      uint8_t* d = tmp.GetScanline(y);
      if (bytes == 1)
        for (int x = 0; x < W; ++x) d[x] = table[s[x]];
      else
        for (int x = 0; x < W; ++x) d[x] = table[LoadU16LE(s + 2 * x)];
    }
  } else {
    // 16-bit colour keeps its top 8 stored bits.
    const int drop = bytes == 2 ? std::max(0, static_cast<int>(in.BitsStored) - 8) : 0;
    auto sample = [&](uint64_t i) -> uint8_t {
      if (bytes == 1) return frame[i];
      return ClampByte(static_cast<int>(LoadU16LE(frame + 2 * i) >> drop));
    };
    for (int y = 0; y < H; ++y) {
      uint8_t* d = tmp.GetScanline(y);
      for (int x = 0; x < W; ++x) {
        const uint64_t p = uint64_t(y) * W + x;
        for (int c = 0; c < 3; ++c) {
          const uint64_t i = in.Planar == 1 ? c * pixels + p : p * 3 + c;
          d[3 * x + 2 - c] = sample(i);
        }
      }
    }
  }
  if (!Commit(tmp, out, params, rgb ? ie24RGB : (bytes == 2 ? ie16g : ie8g))) return false;
  params.ImageCount = static_cast<int32_t>(frames);
  return true;
}

namespace {

void PutElement(std::vector<uint8_t>& o, uint16_t group, uint16_t elem, const char* vr,
                const uint8_t* value, size_t n, uint8_t pad) {
  const size_t padded = n + (n & 1);
  PutU16LE(o, group);
  PutU16LE(o, elem);
  PutBytes(o, vr, 2);
  if (LongLengthVR(reinterpret_cast<const uint8_t*>(vr))) {
    PutU16LE(o, 0);
    PutU32LE(o, static_cast<uint32_t>(padded));
  } else {
    PutU16LE(o, static_cast<uint32_t>(padded));
  }
  PutBytes(o, value, n);
  if (n & 1) PutU8(o, pad);
}

void PutString(std::vector<uint8_t>& o, uint16_t g, uint16_t e, const char* vr, const std::string& s) {
  const bool uid = vr[0] == 'U' && vr[1] == 'I';
  PutElement(o, g, e, vr, reinterpret_cast<const uint8_t*>(s.data()), s.size(), uid ? 0 : ' ');
}

void PutUS(std::vector<uint8_t>& o, uint16_t g, uint16_t e, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  PutElement(o, g, e, "US", b, 2, 0);
}

}  // namespace

bool WriteDICOM(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty() || bmp.Width() > 65535 || bmp.Height() > 65535) return false;
  const int w = bmp.Width(), h = bmp.Height();
  const TIEPixelFormat pf = bmp.PixelFormat();
  const bool grey = pf == ie1g || pf == ie8g || pf == ie16g || pf == ie32f;
  TIEBitmap scratch;
  const TIEBitmap& src = InFormat(bmp, grey ? ie8g : ie24RGB, scratch);
  const int ch = grey ? 1 : 3;
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t(w) * h * ch + 1);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.GetScanline(y);
    if (grey) PutBytes(pixels, s, static_cast<size_t>(w));
    else
      for (int x = 0; x < w; ++x) {
        PutU8(pixels, s[3 * x + 2]);
        PutU8(pixels, s[3 * x + 1]);
        PutU8(pixels, s[3 * x]);
      }
  }
  if (pixels.size() > 0xFFFFFFF0u) return false;
  // A stable instance UID derived from the pixels (2.25 = UUID-style root).
  uint64_t hash = 1469598103934665603ull;
  for (uint8_t b : pixels) hash = (hash ^ b) * 1099511628211ull;
  hash ^= (uint64_t(w) << 32) ^ uint64_t(h) ^ (uint64_t(ch) << 60);
  const std::string instance = "2.25." + std::to_string(hash);

  std::vector<uint8_t> metaBody;
  const uint8_t version[2] = {0, 1};
  PutElement(metaBody, 0x0002, 0x0001, "OB", version, 2, 0);
  PutString(metaBody, 0x0002, 0x0002, "UI", kSecondaryCapture);
  PutString(metaBody, 0x0002, 0x0003, "UI", instance);
  PutString(metaBody, 0x0002, 0x0010, "UI", kExplicitLE);
  PutString(metaBody, 0x0002, 0x0012, "UI", "2.25.81152907345101238291");

  std::vector<uint8_t> o(128, 0);
  PutText(o, "DICM");
  const uint8_t groupLen[4] = {static_cast<uint8_t>(metaBody.size()), static_cast<uint8_t>(metaBody.size() >> 8),
                               static_cast<uint8_t>(metaBody.size() >> 16), static_cast<uint8_t>(metaBody.size() >> 24)};
  PutElement(o, 0x0002, 0x0000, "UL", groupLen, 4, 0);
  o.insert(o.end(), metaBody.begin(), metaBody.end());
  PutString(o, 0x0008, 0x0016, "UI", kSecondaryCapture);
  PutString(o, 0x0008, 0x0018, "UI", instance);
  PutString(o, 0x0008, 0x0060, "CS", "OT");
  PutUS(o, 0x0028, 0x0002, static_cast<uint16_t>(ch));
  PutString(o, 0x0028, 0x0004, "CS", grey ? "MONOCHROME2" : "RGB");
  if (!grey) PutUS(o, 0x0028, 0x0006, 0);
  PutUS(o, 0x0028, 0x0010, static_cast<uint16_t>(h));
  PutUS(o, 0x0028, 0x0011, static_cast<uint16_t>(w));
  PutUS(o, 0x0028, 0x0100, 8);
  PutUS(o, 0x0028, 0x0101, 8);
  PutUS(o, 0x0028, 0x0102, 7);
  PutUS(o, 0x0028, 0x0103, 0);
  PutElement(o, 0x7FE0, 0x0010, "OB", pixels.data(), pixels.size(), 0);
  out.insert(out.end(), o.begin(), o.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
