// Netpbm formats: PBM, PGM, PPM in ASCII (P1-P3) and binary (P4-P6), and PAM
// (P7) with TUPLTYPE. Samples above 255 (maxval > 255) are 16-bit big-endian
// and give ie16g / ie48RGB pictures.
#include <cstring>
#include <string>
#include <vector>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips whitespace and # comments.
void SkipBlank(TByteReader& r) {
  // Loops because a comment can be followed by blanks and then another comment. The comment branch
  // stops at the line end, which the next turn takes as whitespace; at the end of the data Peek is
  // negative and the loop ends.
  for (;;) {
    int c = r.Peek();
    if (c == '#') {
      while (r.Peek() >= 0 && r.Peek() != '\n' && r.Peek() != '\r') r.U8();
    } else if (c >= 0 && IsSpace(c)) {
      r.U8();
    } else {
      return;
    }
  }
}

// A decimal header or ASCII sample value; false when none or above limit.
bool ReadNumber(TByteReader& r, uint32_t limit, uint32_t& v) {
  SkipBlank(r);
  int c = r.Peek();
  if (c < '0' || c > '9') return false;
  // 64 bits leave room for one digit past even the largest 32-bit limit, so the product cannot
  // wrap before the comparison. On overflow the function returns with the offending digit still
  // unread.
  uint64_t n = 0;
  while ((c = r.Peek()) >= '0' && c <= '9') {
    n = n * 10 + (c - '0');
    if (n > limit) return false;
    r.U8();
  }
  v = static_cast<uint32_t>(n);
  return true;
}

// Gives an empty string at the end of the data or on whitespace, which ParsePam takes as a missing
// key. The cap of 64 characters bounds the string when the data holds no whitespace.
std::string ReadWord(TByteReader& r) {
  std::string s;
  while (r.Peek() >= 0 && !IsSpace(r.Peek()) && s.size() < 64) s.push_back(static_cast<char>(r.U8()));
  return s;
}

// The defaults matter: P1 and P4 carry no maximum value, so MaxVal stays 1 for them and the later
// range check and scaling still hold.
struct TPnmHeader {
  int Kind = 0;  // 1..7
  uint32_t Width = 0, Height = 0, Depth = 1, MaxVal = 1;
  bool Bits = false;   // black-and-white: P1/P4, or PAM BLACKANDWHITE
  bool Alpha = false;  // last channel is opacity
};

// Header keys may come in any order, and a repeated WIDTH, HEIGHT, DEPTH or MAXVAL overwrites the
// earlier one. An unknown key fails the parse.
bool ParsePam(TByteReader& r, TPnmHeader& h) {
  std::string tuple;
  bool w = false, ht = false, d = false, m = false;
  for (int lines = 0; lines < 1000; ++lines) {
    SkipBlank(r);
    const std::string key = ReadWord(r);
    if (key == "ENDHDR") {
      // One newline ends the header.
      while (r.Peek() == ' ' || r.Peek() == '\t') r.U8();
      if (r.Peek() == '\r') r.U8();
      if (r.Peek() == '\n') r.U8();
      break;
    }
    if (key.empty()) return false;
    if (key == "TUPLTYPE") {
      while (r.Peek() == ' ' || r.Peek() == '\t') r.U8();
      tuple = ReadWord(r);
      continue;
    }
    uint32_t v = 0;
    if (!ReadNumber(r, 0x7FFFFFFF, v)) return false;
    // The comma expression stores the value and yields true, so each flag records that its key was
    // seen.
    if (key == "WIDTH") w = (h.Width = v, true);
    else if (key == "HEIGHT") ht = (h.Height = v, true);
    else if (key == "DEPTH") d = (h.Depth = v, true);
    else if (key == "MAXVAL") m = (h.MaxVal = v, true);
    else return false;
  }
  if (!w || !ht || !d || !m || h.Depth < 1 || h.Depth > 4) return false;
  // Without a tuple type the depth alone decides: 2 is grey plus opacity, 4 is colour plus
  // opacity, 1 and 3 have no opacity.
  if (tuple.empty()) {
    h.Alpha = h.Depth == 2 || h.Depth == 4;
  } else if (tuple == "BLACKANDWHITE" || tuple == "GRAYSCALE" || tuple == "RGB") {
    if (h.Depth != (tuple == "RGB" ? 3u : 1u)) return false;
  } else if (tuple == "BLACKANDWHITE_ALPHA" || tuple == "GRAYSCALE_ALPHA" || tuple == "RGB_ALPHA") {
    if (h.Depth != (tuple == "RGB_ALPHA" ? 4u : 2u)) return false;
    h.Alpha = true;
  } else {
    return false;
  }
  // rfind from position 0 is a prefix test, so BLACKANDWHITE_ALPHA counts as well.
  h.Bits = tuple.rfind("BLACKANDWHITE", 0) == 0;
  if (h.Bits && h.MaxVal != 1) return false;
  return true;
}

bool ParseHeader(TByteReader& r, TPnmHeader& h) {
  if (r.U8() != 'P') return false;
  const int k = r.U8() - '0';
  if (r.Failed() || k < 1 || k > 7) return false;
  h.Kind = k;
  if (k == 7) {
    if (!ParsePam(r, h)) return false;
  } else {
    if (!ReadNumber(r, 0x7FFFFFFF, h.Width) || !ReadNumber(r, 0x7FFFFFFF, h.Height)) return false;
    h.Bits = k == 1 || k == 4;
    h.Depth = (k == 3 || k == 6) ? 3 : 1;
    if (!h.Bits && !ReadNumber(r, 0x7FFFFFFF, h.MaxVal)) return false;
    // Exactly one whitespace byte separates a binary header from the samples.
    if (k >= 4) {
      // SkipBlank would be wrong here: the first sample of a binary picture may itself have the
      // value of a space, a newline or '#', and would be swallowed.
      if (r.Peek() < 0 || !IsSpace(r.Peek())) return false;
      r.U8();
    }
  }
  // Holds for PAM too. The lower bound keeps the scaling in ReadPNM from dividing by zero, the
  // upper one keeps a binary sample within two bytes.
  return h.MaxVal >= 1 && h.MaxVal <= 65535 && ValidSize(h.Width, h.Height);
}

}  // namespace

// Looks at three bytes only. A '#' may directly follow P1 to P6, but P7 needs whitespace there.
bool TryPNM(const uint8_t* data, size_t size) {
  if (!data || size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '7') return false;
  return IsSpace(data[2]) || (data[1] != '7' && data[2] == '#');
}

bool ReadPNM(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!TryPNM(data, size)) return false;
  TByteReader r(data, size);
  TPnmHeader h;
  if (!ParseHeader(r, h)) return false;
  const int W = static_cast<int>(h.Width), H = static_cast<int>(h.Height);
  const int depth = static_cast<int>(h.Depth);
  // The header checks leave depth 1 to 4 with opacity exactly at 2 and 4, so taking it off gives 1
  // or 3 colour channels.
  const int colour = h.Alpha ? depth - 1 : depth;  // 1 or 3
  const bool ascii = h.Kind <= 3;
  const bool wide = h.MaxVal > 255;
  const int sampleBytes = wide ? 2 : 1;
  const int64_t samples = int64_t(W) * H * depth;
  // Each ASCII sample takes at least one byte; binary rows are exact.
  const int64_t need = h.Kind == 4 ? int64_t((W + 7) / 8) * H : samples * (ascii ? 1 : sampleBytes);
  // Tested before the allocation, so a short file that claims a huge picture is refused without
  // reserving memory for it. A 10 by 3 P4 picture needs 2 * 3 = 6 bytes.
  if (need > static_cast<int64_t>(r.Remaining())) return false;

  TIEPixelFormat fmt;
  if (h.Bits) fmt = ie1g;
  else if (colour == 1) fmt = wide ? ie16g : ie8g;
  else fmt = wide ? ie48RGB : ie24RGB;
  TIEBitmap tmp;
  if (!IEAllocatePicture(tmp, W, H, fmt, params)) return false;
  TIEBitmap* alpha = h.Alpha ? tmp.AlphaChannel() : nullptr;

  const uint32_t maxv = h.MaxVal;
  const uint32_t outMax = wide ? 65535 : 255;
  // One line of samples in file order, channels interleaved, kept at 32 bits until they are
  // scaled.
  std::vector<uint32_t> row(static_cast<size_t>(W) * depth);
  for (int y = 0; y < H; ++y) {
    if (h.Kind == 4) {
      const uint8_t* p = r.Take(static_cast<size_t>((W + 7) / 8));
      if (!p) return false;
      uint8_t* d = tmp.GetScanline(y);
      // Whole bytes can be copied because P4 and ie1g both pack eight pixels to a byte; only the
      // meaning of the bit differs.
      for (int i = 0; i < (W + 7) / 8; ++i) d[i] = static_cast<uint8_t>(~p[i]);  // PBM 1 = black
      continue;
    }
    for (size_t i = 0; i < row.size(); ++i) {
      uint32_t v = 0;
      if (h.Kind == 1) {
        // P1 digits need no separators.
        SkipBlank(r);
        const int c = r.U8();
        if (c != '0' && c != '1') return false;
        v = c == '0' ? 1 : 0;  // store as ie1g: 1 = white
      } else if (ascii) {
        if (!ReadNumber(r, 0xFFFFFFFF, v)) return false;
        if (v > maxv) v = maxv;
      } else {
        v = wide ? r.U16BE() : r.U8();
        // Clamping keeps the scaled result within outMax; a larger sample would wrap in the
        // narrowing casts below.
        if (v > maxv) v = maxv;
      }
      row[i] = v;
    }
    // The binary reads above are not checked one by one; this single test per row catches data
    // that ran out.
    if (r.Failed()) return false;
    uint8_t* d = tmp.GetScanline(y);
    uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
    // Maps 0..maxv to 0..outMax, rounding to nearest: with maxval 100, a sample of 50 gives (50 *
    // 255 + 50) / 100 = 128. When maxv equals outMax the value is unchanged.
    auto scale = [&](uint32_t v) { return (uint64_t(v) * outMax + maxv / 2) / maxv; };
    for (int x = 0; x < W; ++x) {
      const uint32_t* s = row.data() + size_t(x) * depth;
      if (fmt == ie1g) {
        // The byte is cleared at its first pixel because the next line only sets bits. Pixel 10 is
        // bit 0x20 of byte 1.
        if (x % 8 == 0) d[x / 8] = 0;
        if (s[0] != 0) d[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else if (fmt == ie8g) {
        d[x] = static_cast<uint8_t>(scale(s[0]));
      } else if (fmt == ie16g) {
        const uint16_t v = static_cast<uint16_t>(scale(s[0]));
        std::memcpy(d + 2 * x, &v, 2);
      } else if (fmt == ie24RGB) {
        // Pictures hold blue first while the file has red first, hence the reversed indexes here
        // and in the 16-bit case.
        d[3 * x] = static_cast<uint8_t>(scale(s[2]));
        d[3 * x + 1] = static_cast<uint8_t>(scale(s[1]));
        d[3 * x + 2] = static_cast<uint8_t>(scale(s[0]));
      } else {
        const uint16_t v[3] = {static_cast<uint16_t>(scale(s[2])), static_cast<uint16_t>(scale(s[1])),
                               static_cast<uint16_t>(scale(s[0]))};
        std::memcpy(d + 6 * x, v, 6);
      }
      // Opacity is always stored in 8 bits, even beside 16-bit colour, so it is scaled to 255 and
      // not to outMax.
      if (a) a[x] = static_cast<uint8_t>((uint64_t(s[depth - 1]) * 255 + maxv / 2) / maxv);
    }
  }
  // Pixels are built in tmp, and out is not touched until all rows have been read.
  if (!Commit(tmp, out, params, fmt)) return false;
  params.ImageCount = 1;
  return true;
}

namespace {

// Writes bmp as P7 when alpha is given or PAM is asked for, else P4, P5 or P6.
bool WritePNMForm(const TIEBitmap& bmp, const TIEBitmap* alpha, bool grey, TIOParams& params,
                  std::vector<uint8_t>& out) {
  const int w = bmp.Width(), h = bmp.Height();
  const TIEPixelFormat pf = bmp.PixelFormat();
  const bool pam = alpha || params.TargetExtension == "pam";
  std::vector<uint8_t> o;
  TIEBitmap scratch;
  std::string hdr;
  if (pam) {
    const int depth = (grey ? 1 : 3) + (alpha ? 1 : 0);
    // MAXVAL is fixed at 255 because the rows below are taken as ie8g or ie24RGB, so 16-bit
    // pictures are written with 8-bit samples in this form.
    hdr = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) + "\nDEPTH " +
          std::to_string(depth) + "\nMAXVAL 255\nTUPLTYPE " + (grey ? "GRAYSCALE" : "RGB") +
          (alpha ? "_ALPHA" : "") + "\nENDHDR\n";
    PutText(o, hdr.c_str());
    const TIEBitmap& src = InFormat(bmp, grey ? ie8g : ie24RGB, scratch);
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.GetScanline(y);
      const uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
      for (int x = 0; x < w; ++x) {
        if (grey) {
          PutU8(o, s[x]);
        } else {
          PutU8(o, s[3 * x + 2]);
          PutU8(o, s[3 * x + 1]);
          PutU8(o, s[3 * x]);
        }
        if (a) PutU8(o, a[x]);
      }
    }
  } else if (pf == ie1g) {
    hdr = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    PutText(o, hdr.c_str());
    const int n = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = bmp.GetScanline(y);
      for (int i = 0; i < n; ++i) {
        uint8_t v = static_cast<uint8_t>(~s[i]);
        // Clears the unused low bits of the last byte, which the inversion may have set. For w =
        // 10 two pixels remain and the mask is 0xC0.
        if (i == n - 1 && (w & 7)) v &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
        PutU8(o, v);
      }
    }
  } else {
    const bool wide = pf == ie16g || pf == ie48RGB;
    const int ch = grey ? 1 : 3;
    hdr = std::string(grey ? "P5\n" : "P6\n") + std::to_string(w) + " " + std::to_string(h) + "\n" +
          (wide ? "65535" : "255") + "\n";
    PutText(o, hdr.c_str());
    // Formats other than the 16-bit ones, such as ie32f, are converted to 8 bits per sample.
    const TIEPixelFormat target = grey ? (wide ? ie16g : ie8g) : (wide ? ie48RGB : ie24RGB);
    const TIEBitmap& src = InFormat(bmp, target, scratch);
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.GetScanline(y);
      for (int x = 0; x < w; ++x) {
        for (int c = 0; c < ch; ++c) {
          const int k = ch == 3 ? 2 - c : 0;  // file order R, G, B
          if (wide) {
            uint16_t v;
            std::memcpy(&v, s + 2 * (x * ch + k), 2);
            PutU16BE(o, v);
          } else {
            PutU8(o, s[x * ch + k]);
          }
        }
      }
    }
  }
  // Appends, so bytes already in out stay in front of the picture.
  out.insert(out.end(), o.begin(), o.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace

bool WritePNM(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return false;
  const TIEPixelFormat pf = bmp.PixelFormat();
  const TIEBitmap* alpha = bmp.AlphaChannelOrNull();
  // A file name picks the form it names: ".ppm" colour, ".pgm" grey, ".pbm"
  // black and white (these three drop the alpha channel, which they cannot
  // hold), ".pam" PAM; other names and streams keep the picture's own form.
  const std::string& ext = params.TargetExtension;
  const bool named = ext == "ppm" || ext == "pgm" || ext == "pbm";
  const bool greyPicture = pf == ie1g || pf == ie8g || pf == ie16g || pf == ie32f;
  const bool grey = ext == "ppm" ? false : ext == "pgm" || ext == "pbm" ? true : greyPicture;
  TIEPixelFormat want = pf;
  if (ext == "ppm" && greyPicture) want = pf == ie16g ? ie48RGB : ie24RGB;
  // An ie1g picture must be widened to ie8g here, or WritePNMForm would write it as P4. ie48RGB
  // goes to ie16g to keep its 16 bits.
  if (ext == "pgm" && pf != ie8g && pf != ie16g) want = pf == ie48RGB ? ie16g : ie8g;
  if (ext == "pbm") want = ie1g;
  TIEBitmap picked;
  if (want != pf) {
    // bmp is const, so the conversion works on a copy.
    picked.Assign(bmp);
    picked.RemoveAlphaChannel();
    picked.SetPixelFormat(want);
    return WritePNMForm(picked, nullptr, grey, params, out);
  }
  // The picture already has the wanted format; passing null drops the opacity for the three named
  // forms without a copy.
  return WritePNMForm(bmp, named ? nullptr : alpha, grey, params, out);
}

}  // namespace zz
