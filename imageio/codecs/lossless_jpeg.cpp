/*
 * Decodes predictive JPEG pictures into interleaved samples in one pass over the stream.
 * DecodeLosslessJpeg walks the marker segments and keeps the frame header, Huffman tables and
 * restart interval until a scan header arrives, so frame and tables must come before the scan.
 * Each sample is then a prediction from its decoded neighbours plus a difference, whose bit length
 * Decode looks up in a THuffman with bits drawn from TBits. Running out of data makes TBits feed
 * zeros and set a flag, which is checked after each row. IsLosslessJpeg walks the segments only to
 * find the frame type.
 */
#include "imageio/codecs/lossless_jpeg_p.h"

#include <array>

namespace zz {

namespace {

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// A Huffman table in the canonical form of T.81 annex C.
struct THuffman {
  bool Defined = false;
  // Indexed by code length 1 to 16; entry 0 stays unused. MaxCode is -1 for a length without
  // codes, and ValPtr is the place in Values of the first code of that length.
  std::array<int32_t, 17> MaxCode{}, ValPtr{}, MinCode{};
  std::array<uint8_t, 256> Values{};

  // Codes of one length are consecutive, and moving to the next length doubles the next free code.
  // With no 1-bit, two 2-bit and three 3-bit codes, the 2-bit codes are 0 and 1, and the 3-bit
  // ones start at 2 << 1 = 4 and run to 6. Fails when there are over 256 values or the counts do
  // not add up to nValues.
  bool Build(const uint8_t* counts, const uint8_t* values, size_t nValues) {
    if (nValues > 256) return false;
    for (size_t i = 0; i < nValues; ++i) Values[i] = values[i];
    int32_t code = 0, k = 0;
    for (int len = 1; len <= 16; ++len) {
      const int n = counts[len - 1];
      if (n == 0) {
        MaxCode[len] = -1;
      } else {
        ValPtr[len] = k;
        MinCode[len] = code;
        code += n;
        k += n;
        MaxCode[len] = code - 1;
      }
      if (code > (1 << len)) return false;  // more codes than the length holds
      code <<= 1;
    }
    Defined = true;
    return k == int32_t(nValues);
  }
};

// Entropy-coded bits: FF 00 is a data byte FF; any other marker ends the
// data (the reader then yields zeros and reports it).
class TBits {
 public:
  TBits(const uint8_t* d, size_t n, size_t at) : fData(d), fSize(n), fPos(at) {}
  int Bit() {
    if (fCount == 0) {
      fByte = NextByte();
      fCount = 8;
    }
    --fCount;
    return (fByte >> fCount) & 1;
  }
  int32_t Bits(int n) {
    int32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 1 | Bit();
    return v;
  }
  bool Short() const { return fShort; }
  // Skips to and over an RSTn marker.
  bool Restart() {
    // The bits left in the current byte are padding before the marker, so the next code has to
    // start on a fresh byte.
    fCount = 0;
    while (fPos + 1 < fSize && !(fData[fPos] == 0xFF && fData[fPos + 1] >= 0xD0 && fData[fPos + 1] <= 0xD7))
      ++fPos;
    if (fPos + 1 >= fSize) return false;
    fPos += 2;
    // Lets NextByte go on behind the marker. fShort is left as it is, so a shortage before the
    // marker still fails the row.
    fAtMarker = false;
    return true;
  }

 private:
  uint8_t NextByte() {
    if (fAtMarker || fPos >= fSize) {
      fShort = true;
      return 0;
    }
    const uint8_t b = fData[fPos];
    if (b == 0xFF) {
      if (fPos + 1 < fSize && fData[fPos + 1] == 0x00) {
        fPos += 2;
        return 0xFF;
      }
      // fPos stays on the marker, so Restart can find it there and further reads keep giving
      // zeros.
      fAtMarker = true;
      fShort = true;
      return 0;
    }
    ++fPos;
    return b;
  }
  const uint8_t* fData;
  size_t fSize, fPos;
  uint8_t fByte = 0;
  int fCount = 0;
  bool fAtMarker = false, fShort = false;
};

// Lengthens the code bit by bit, highest bit first, until it falls in the range of its length.
// Returns the table's value, or -1 when no code of up to 16 bits matches.
int Decode(TBits& bits, const THuffman& h) {
  int32_t code = bits.Bit();
  for (int len = 1; len <= 16; ++len) {
    if (h.MaxCode[len] >= 0 && code <= h.MaxCode[len] && code >= h.MinCode[len])
      return h.Values[size_t(h.ValPtr[len] + code - h.MinCode[len])];
    code = code << 1 | bits.Bit();
  }
  return -1;
}

}  // namespace

bool IsLosslessJpeg(const uint8_t* d, size_t n) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= n && d[at] == 0xFF) {
    const uint8_t m = d[at + 1];
    if (m == 0xC3) return true;
    // Another frame type, or a scan before any frame, settles the answer. C4, C8 and CC lie in the
    // same range but are not frame headers, so they are stepped over.
    if ((m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || m == 0xDA) return false;
    // The length counts its own two bytes but not the two of the marker.
    at += 2 + Be16(d + at + 2);
  }
  return false;
}

bool DecodeLosslessJpeg(const uint8_t* d, size_t n, uint64_t MaxPixels, TLosslessJpeg& out, std::string& why) {
  std::array<THuffman, 4> tables;
  struct TComponent {
    int Id = 0, Table = 0;
  };
  std::array<TComponent, 4> comps;
  uint32_t restart = 0;
  bool haveFrame = false;
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) {
    why = "the frame is not a JPEG stream";
    return false;
  }
  size_t at = 2;
  for (;;) {
    if (at + 4 > n || d[at] != 0xFF) {
      why = "the JPEG stream ends before its picture";
      return false;
    }
    const uint8_t m = d[at + 1];
    if (m == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const uint32_t len = Be16(d + at + 2);
    if (len < 2 || at + 2 + len > n) {
      why = "a JPEG segment runs past the end of the frame";
      return false;
    }
    const uint8_t* s = d + at + 4;
    const uint32_t body = len - 2;
    at += 2 + len;
    if (m == 0xC3) {
      if (body < 6) return why = "the JPEG frame header is damaged", false;
      out.Precision = s[0];
      out.Height = Be16(s + 1);
      out.Width = Be16(s + 3);
      out.Components = s[5];
      if (out.Precision < 2 || out.Precision > 16 || out.Components < 1 || out.Components > 4 ||
          body < 6 + 3 * out.Components || out.Width == 0 || out.Height == 0)
        return why = "the JPEG frame header is damaged", false;
      // Multiplied in 64 bits, since two 16-bit sides can pass the range of int32_t; checked
      // before the sample buffers are reserved.
      if (uint64_t(out.Width) * out.Height > MaxPixels) return why = "the JPEG frame is too large", false;
      for (uint32_t c = 0; c < out.Components; ++c) {
        comps[c].Id = s[6 + 3 * c];
        // 0x11 means one sample across and down, so each pixel holds exactly one sample of every
        // component, as the scan loop assumes.
        if (s[7 + 3 * c] != 0x11) return why = "subsampled lossless JPEG is not supported", false;
      }
      haveFrame = true;
    } else if (m == 0xC4) {
      // One segment may hold several tables, each with an id byte, 16 counts and then its values.
      // The first 17 bytes are checked before the counts are summed, which also keeps body - k -
      // 17 from wrapping.
      for (uint32_t k = 0; k < body;) {
        if (body - k < 17) return why = "a JPEG Huffman table is damaged", false;
        const int id = s[k] & 15;
        size_t count = 0;
        for (int i = 0; i < 16; ++i) count += s[k + 1 + i];
        if (id > 3 || (s[k] >> 4) != 0 || body - k - 17 < count) return why = "a JPEG Huffman table is damaged", false;
        if (!tables[size_t(id)].Build(s + k + 1, s + k + 17, count)) return why = "a JPEG Huffman table is damaged", false;
        k += 17 + uint32_t(count);
      }
    } else if (m == 0xDD) {
      if (body < 2) return why = "the JPEG restart interval is damaged", false;
      restart = Be16(s);
    } else if (m == 0xDA) {
      if (!haveFrame) return why = "the JPEG scan comes before its frame", false;
      if (body < 1 || s[0] != out.Components || body < 1 + 2 * uint32_t(s[0]) + 3)
        return why = "only single-scan lossless JPEG is supported", false;
      for (uint32_t c = 0; c < out.Components; ++c) {
        // The scan must list the components in frame order, because c indexes both comps and the
        // interleaved output.
        if (s[1 + 2 * c] != comps[c].Id) return why = "the JPEG scan names other components", false;
        comps[c].Table = s[2 + 2 * c] >> 4;
        if (comps[c].Table > 3 || !tables[size_t(comps[c].Table)].Defined)
          return why = "the JPEG scan uses a Huffman table it does not define", false;
      }
      const int predictor = s[1 + 2 * out.Components];
      const int pt = s[3 + 2 * out.Components] & 15;
      // With pt below the precision, the shift that makes the initial prediction cannot be
      // negative.
      if (predictor < 1 || predictor > 7 || pt >= out.Precision) return why = "the JPEG scan header is damaged", false;

      const uint32_t w = out.Width, h = out.Height, nc = out.Components;
      const int bytes = out.Precision > 8 ? 2 : 1;
      std::vector<int32_t> prev(size_t(w) * nc), cur(size_t(w) * nc);
      out.Samples.assign(size_t(w) * h * nc * bytes, 0);
      TBits bits(d, n, at);
      // Half the range left after the point transform: 2048 for 12 bits with pt 0, or 512 with pt
      // 2.
      const int32_t initial = 1 << (out.Precision - pt - 1);
      const int32_t mask = (1 << out.Precision) - 1;
      uint32_t untilRestart = restart;
      bool firstLine = true;
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
          bool resetHere = false;
          // The interval is counted in pixels. The marker is looked for only when another pixel
          // follows, so none is needed after the last one.
          if (restart && untilRestart == 0) {
            if (!bits.Restart()) return why = "a JPEG restart marker is missing", false;
            untilRestart = restart;
            firstLine = true;
            resetHere = true;
          }
          for (uint32_t c = 0; c < nc; ++c) {
            const size_t i = size_t(x) * nc + c;
            int32_t pred;
            // The start of the scan or of a restart interval has no neighbours and takes the
            // middle value. The rest of that first line predicts from the left, and later lines
            // start from the sample above; only then does the chosen predictor apply.
            if ((x == 0 && firstLine) || resetHere) pred = initial;
            else if (firstLine) pred = cur[i - nc];
            else if (x == 0) pred = prev[i];
            else {
              const int32_t ra = cur[i - nc], rb = prev[i], rc = prev[i - nc];
              switch (predictor) {
                case 1: pred = ra; break;
                case 2: pred = rb; break;
                case 3: pred = rc; break;
                case 4: pred = ra + rb - rc; break;
                case 5: pred = ra + ((rb - rc) >> 1); break;
                case 6: pred = rb + ((ra - rc) >> 1); break;
                default: pred = (ra + rb) >> 1; break;
              }
            }
            const int ssss = Decode(bits, tables[size_t(comps[c].Table)]);
            // The value comes from the file's table and may be as large as 255, so it is bounded
            // before it serves as a shift count.
            if (ssss < 0 || ssss > 16) return why = "the JPEG data is damaged", false;
            int32_t diff = 0;
            if (ssss == 16) {
              // Length 16 stands for this one difference and has no extra bits behind it.
              diff = 32768;
            } else if (ssss > 0) {
              diff = bits.Bits(ssss);
              // The lower half of the values stands for negative differences. For length 3, bits
              // 101 stay 5, while 010 is 2, below 4, and becomes 2 - 7 = -5.
              if (diff < (1 << (ssss - 1))) diff -= (1 << ssss) - 1;
            }
            // Wraps the sum into the sample range: with 8 bits, 250 + 10 = 260 becomes 4. A
            // negative sum also ends up in range.
            const int32_t v = (pred + diff) & mask;
            cur[i] = v;
            const uint32_t sample = uint32_t(v) << pt & 0xFFFF;
            uint8_t* o = out.Samples.data() + ((size_t(y) * w + x) * nc + c) * bytes;
            o[0] = uint8_t(sample);
            if (bytes == 2) o[1] = uint8_t(sample >> 8);
          }
          if (restart) --untilRestart;
        }
        // A row that used made-up zeros is refused here. The reader fetches a byte only when a bit
        // is needed, so data that ends exactly with the last row does not count as short.
        if (bits.Short()) return why = "the JPEG data ends " + std::to_string(h - y) + " rows early", false;
        // The finished row becomes the one above; the old buffer is reused and wholly overwritten
        // by the next row.
        prev.swap(cur);
        firstLine = false;
      }
      return true;
    } else if (m == 0xD9) {
      why = "the JPEG stream holds no scan";
      return false;
    } else if (m >= 0xC0 && m <= 0xCF && m != 0xC8 && m != 0xCC) {
      why = "the JPEG frame is not lossless";
      return false;
    }
  }
}

}  // namespace zz
