// PNG writer. Rows are filtered and deflated in fixed bands on the program's
// thread pool; each band is a raw deflate run primed with the 32 KiB before
// it and ended on a byte boundary (sync flush), so the bands join into one
// valid zlib stream whose Adler-32 is combined from theirs. Band sizes do not
// depend on the thread count, so the file is the same on any machine.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/thread_pool.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

constexpr int kLevel = 6;
constexpr size_t kBandBytes = size_t(1) << 20;  // filtered bytes per band, roughly
constexpr size_t kWindow = 32768;

void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// The picture as PNG wants it, one row at a time: samples in R, G, B(, A)
// order, 16-bit samples big-endian, bits packed from the high end.
struct TSource {
  const TIEBitmap* bmp = nullptr;
  bool alpha = false;
  bool rgb = false;
  int bytes = 1;     // per sample (ie1g counts as 1)
  int bpp = 1;       // bytes per pixel for the filters, at least 1
  size_t rowBytes = 0;

  void Row(int y, uint8_t* dst) const {
    const uint8_t* line = bmp->GetScanline(y);
    const uint8_t* a = alpha ? IEAlphaRow(*bmp, y) : nullptr;
    const int w = bmp->Width();
    if (bytes == 1 && !rgb && !a) {
      std::memcpy(dst, line, rowBytes);  // ie8g, and ie1g already packed high bit first
      return;
    }
    if (bytes == 1) {
      if (rgb) {
        for (int x = 0; x < w; ++x, line += 3) {
          dst[0] = line[2]; dst[1] = line[1]; dst[2] = line[0];
          dst += 3;
          if (a) *dst++ = a[x];
        }
      } else {
        for (int x = 0; x < w; ++x) { *dst++ = line[x]; *dst++ = a[x]; }
      }
      return;
    }
    const int colour = rgb ? 3 : 1;
    for (int x = 0; x < w; ++x) {
      uint16_t s[3];
      std::memcpy(s, line + size_t(x) * colour * 2, size_t(colour) * 2);
      for (int c = 0; c < colour; ++c) {
        const uint16_t v = s[rgb ? 2 - c : c];
        *dst++ = uint8_t(v >> 8);
        *dst++ = uint8_t(v);
      }
      if (a) { *dst++ = a[x]; *dst++ = a[x]; }  // a * 257 in big-endian
    }
  }
};

// zlib treats a null buffer as a request for the initial value; an empty
// piece must leave the running CRC alone.
uLong Crc(uLong crc, const uint8_t* p, size_t n) { return n ? crc32_z(crc, p, n) : crc; }

inline uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int p = int(a) + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
}

// Writes the filter byte and the filtered row, choosing per row the filter
// whose output has the smallest sum of absolute signed bytes (libpng's rule).
// Prev is the row above as raw bytes, or null for the first row.
void FilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, int bpp, uint8_t* scratch, uint8_t* out) {
  const uint8_t* up = prev;
  if (!up) {  // the first row's "above" is zeros, kept in the last scratch row
    std::memset(scratch + 4 * n, 0, n);
    up = scratch + 4 * n;
  }
  uint8_t* sub = scratch;
  uint8_t* upf = scratch + n;
  uint8_t* avg = scratch + 2 * n;
  uint8_t* pae = scratch + 3 * n;
  uint64_t sNone = 0, sSub = 0, sUp = 0, sAvg = 0, sPae = 0;
  auto mag = [](uint8_t v) { return uint64_t(v < 128 ? v : 256 - v); };
  const size_t b = size_t(bpp);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = cur[i];
    const uint8_t left = i >= b ? cur[i - b] : 0;
    const uint8_t above = up[i];
    const uint8_t corner = i >= b ? up[i - b] : 0;
    sub[i] = uint8_t(x - left);
    upf[i] = uint8_t(x - above);
    avg[i] = uint8_t(x - ((int(left) + above) >> 1));
    pae[i] = uint8_t(x - Paeth(left, above, corner));
    sNone += mag(x);
    sSub += mag(sub[i]);
    sUp += mag(upf[i]);
    sAvg += mag(avg[i]);
    sPae += mag(pae[i]);
  }
  const uint64_t sums[5] = {sNone, sSub, sUp, sAvg, sPae};
  int best = 0;
  for (int f = 1; f < 5; ++f)
    if (sums[f] < sums[best]) best = f;
  out[0] = uint8_t(best);
  std::memcpy(out + 1, best == 0 ? cur : scratch + size_t(best - 1) * n, n);
}

struct TBand {
  int y0 = 0, y1 = 0;
  std::vector<uint8_t> z;  // raw deflate bytes
  uLong adler = 1;
  uLong crc = 0;
  size_t filtered = 0;
  bool ok = false;
};

// Filters rows [from, y1) of the source into `out` (1 + rowBytes each).
void FilterRows(const TSource& s, int from, int y1, std::vector<uint8_t>& out) {
  const size_t n = s.rowBytes;
  std::vector<uint8_t> rowA(n), rowB(n), scratch(5 * n);
  uint8_t* cur = rowA.data();
  uint8_t* prev = rowB.data();
  if (from > 0) s.Row(from - 1, prev);
  out.resize((n + 1) * size_t(y1 - from));
  for (int y = from; y < y1; ++y) {
    s.Row(y, cur);
    FilterRow(cur, y > 0 ? prev : nullptr, n, s.bpp, scratch.data(), out.data() + (n + 1) * size_t(y - from));
    std::swap(cur, prev);
  }
}

void EncodeBand(const TSource& s, TBand& band, bool last) {
  const size_t line = s.rowBytes + 1;
  // Rows before the band that fill the deflate window, filtered the same way.
  const int primeRows = band.y0 == 0 ? 0 : int(std::min<size_t>(size_t(band.y0), (kWindow + line - 1) / line));
  std::vector<uint8_t> data;
  FilterRows(s, band.y0 - primeRows, band.y1, data);
  const size_t primeBytes = line * size_t(primeRows);
  const uint8_t* in = data.data() + primeBytes;
  band.filtered = data.size() - primeBytes;
  band.adler = adler32_z(adler32_z(0, nullptr, 0), in, band.filtered);

  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return;
  if (primeBytes > 0) {
    const size_t dict = std::min(primeBytes, kWindow);
    deflateSetDictionary(&z, in - dict, uInt(dict));
  }
  band.z.resize(deflateBound(&z, uLong(band.filtered)) + 64);
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = uInt(band.filtered);
  z.next_out = band.z.data();
  z.avail_out = uInt(band.z.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  int rc = Z_OK;
  for (;;) {
    rc = deflate(&z, flush);
    if (rc == Z_STREAM_END || (rc == Z_OK && z.avail_out > 0 && z.avail_in == 0 && !last)) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    const size_t used = band.z.size() - z.avail_out;
    band.z.resize(band.z.size() * 2);
    z.next_out = band.z.data() + used;
    z.avail_out = uInt(band.z.size() - used);
  }
  band.ok = last ? rc == Z_STREAM_END : rc == Z_OK;
  band.z.resize(band.z.size() - z.avail_out);
  deflateEnd(&z);
  band.crc = Crc(0, band.z.data(), band.z.size());
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  uint8_t head[8];
  PutBE32(head, uint32_t(n));
  std::memcpy(head + 4, type, 4);
  out.insert(out.end(), head, head + 8);
  if (n) out.insert(out.end(), data, data + n);
  uint8_t crc[4];
  PutBE32(crc, uint32_t(Crc(Crc(0, head + 4, 4), data, n)));
  out.insert(out.end(), crc, crc + 4);
}

// One IDAT chunk holding prefix + band bytes + suffix, with the CRC of the
// band bytes (computed on a worker) combined rather than recomputed.
void PutBandChunk(std::vector<uint8_t>& out, const std::vector<uint8_t>& prefix, const TBand& band,
                  const std::vector<uint8_t>& suffix) {
  const size_t n = prefix.size() + band.z.size() + suffix.size();
  uint8_t head[8];
  PutBE32(head, uint32_t(n));
  std::memcpy(head + 4, "IDAT", 4);
  out.insert(out.end(), head, head + 8);
  out.insert(out.end(), prefix.begin(), prefix.end());
  out.insert(out.end(), band.z.begin(), band.z.end());
  out.insert(out.end(), suffix.begin(), suffix.end());
  uLong crc = Crc(Crc(0, head + 4, 4), prefix.data(), prefix.size());
  crc = crc32_combine(crc, band.crc, z_off_t(band.z.size()));
  crc = Crc(crc, suffix.data(), suffix.size());
  uint8_t c[4];
  PutBE32(c, uint32_t(crc));
  out.insert(out.end(), c, c + 4);
}

bool Write(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out, bool keepAlpha) {
  if (bmp.IsEmpty()) return false;
  TIEBitmap tmp;
  const TIEPixelFormat pf = bmp.PixelFormat();
  const bool direct = pf == ie8g || pf == ie16g || pf == ie24RGB || pf == ie48RGB ||
                      (pf == ie1g && !bmp.AlphaChannelOrNull());
  const TIEBitmap& src = direct ? bmp : IEAsFormat(bmp, (pf == ie1g) ? ie8g : ie24RGB, tmp);
  const TIEPixelFormat spf = src.PixelFormat();
  TSource s;
  s.bmp = &src;
  // An alpha plane that is opaque everywhere adds a quarter to the file and
  // nothing to the picture.
  s.alpha = src.AlphaChannelOrNull() != nullptr && (keepAlpha || IEHasTransparency(src));
  s.rgb = spf == ie24RGB || spf == ie48RGB;
  const int depth = spf == ie1g ? 1 : (spf == ie16g || spf == ie48RGB) ? 16 : 8;
  s.bytes = depth == 16 ? 2 : 1;
  const int channels = (s.rgb ? 3 : 1) + (s.alpha ? 1 : 0);
  const int w = src.Width(), h = src.Height();
  s.rowBytes = depth == 1 ? (size_t(w) + 7) / 8 : size_t(w) * channels * s.bytes;
  s.bpp = depth == 1 ? 1 : channels * s.bytes;
  const int ctype = (s.rgb ? 2 : 0) | (s.alpha ? 4 : 0);

  const int bandRows = int(std::max<size_t>(1, kBandBytes / (s.rowBytes + 1)));
  std::vector<TBand> bands(size_t((h + bandRows - 1) / bandRows));
  for (size_t b = 0; b < bands.size(); ++b) {
    bands[b].y0 = int(b) * bandRows;
    bands[b].y1 = std::min(h, bands[b].y0 + bandRows);
  }
  ParallelFor(int(bands.size()),
              [&](int b) { EncodeBand(s, bands[size_t(b)], size_t(b) + 1 == bands.size()); });
  uLong adler = adler32_z(0, nullptr, 0);
  size_t total = 0;
  for (const TBand& b : bands) {
    if (!b.ok) return false;
    adler = adler32_combine(adler, b.adler, z_off_t(b.filtered));
    total += b.z.size();
  }

  std::vector<uint8_t>& file = out;
  file.reserve(file.size() + total + 64 + 12 * bands.size());
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  file.insert(file.end(), sig, sig + 8);
  uint8_t ihdr[13];
  PutBE32(ihdr, uint32_t(w));
  PutBE32(ihdr + 4, uint32_t(h));
  ihdr[8] = uint8_t(depth);
  ihdr[9] = uint8_t(ctype);
  ihdr[10] = ihdr[11] = ihdr[12] = 0;  // deflate, adaptive filters, no interlace
  PutChunk(file, "IHDR", ihdr, sizeof ihdr);
  const std::vector<uint8_t> zlibHeader = {0x78, 0x9C}, none;
  std::vector<uint8_t> trailer(4);
  PutBE32(trailer.data(), uint32_t(adler));
  for (size_t b = 0; b < bands.size(); ++b)
    PutBandChunk(file, b == 0 ? zlibHeader : none, bands[b], b + 1 == bands.size() ? trailer : none);
  PutChunk(file, "IEND", nullptr, 0);
  params.Width = bmp.Width();
  params.Height = bmp.Height();
  return true;
}

}  // namespace

bool WritePNG(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  return Write(bmp, params, out, false);
}

bool WritePNGKeepAlpha(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  return Write(bmp, params, out, true);
}

}  // namespace zz
