// DICOM images, implicit or explicit VR little endian, with the "DICM"
// preamble or as a bare dataset: uncompressed pixel data, and encapsulated
// frames in RLE, JPEG (through libjpeg) and JPEG 2000 (through OpenJPEG).
// Other transfer syntaxes are refused by name.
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
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/codecs.h"
#include "imageio/codecs/dicom_frames_p.h"
#include "imageio/codecs/lossless_jpeg_p.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

using namespace small_codec;

namespace {

// Length value of a sequence, item or pixel data whose end is marked by a delimiter instead of a
// byte count.
constexpr uint32_t kUndefined = 0xFFFFFFFF;
const char* const kImplicitLE = "1.2.840.10008.1.2";
const char* const kExplicitLE = "1.2.840.10008.1.2.1";
const char* const kSecondaryCapture = "1.2.840.10008.5.1.4.1.1.7";
// Limits how many open sequences and items Parse accepts, counted together.
constexpr int kMaxNesting = 64;

// What Parse collects from the dataset. The initial values stand in for absent elements, and the
// two Has flags for the bits let ReadDICOM derive BitsStored and HighBit when the file leaves them
// out. DecodeFrame may rewrite the layout fields afterwards, so that they describe the decoded
// samples and not the compressed ones.
struct TInfo {
  uint32_t Rows = 0, Cols = 0, Samples = 1, BitsAllocated = 0, BitsStored = 0, HighBit = 0;
  uint32_t PixelRep = 0, Planar = 0, Frames = 1;
  bool HasBitsStored = false, HasHighBit = false;
  std::string Photometric, TransferSyntax;
  bool HasWindow = false;
  double Center = 0, Width = 0, Slope = 1, Intercept = 0;
  // Points into the caller's file data, so that buffer must outlive this struct. Uncompressed
  // pixel data sets it; compressed data fills Fragments instead.
  const uint8_t* Pixels = nullptr;
  uint64_t PixelBytes = 0;
  // Encapsulated pixel data: its items, the offset table first.
  std::vector<dicom::TFragment> Fragments;
  std::string Why;  // why Parse failed
};

// In explicit VR these types are followed by two reserved bytes and a 32-bit length, the others by
// a 16-bit length. Parse and PutElement both rely on this test, so reading and writing agree.
bool LongLengthVR(const uint8_t* vr) {
  static const char* const kLong[] = {"OB", "OW", "OF", "SQ", "UT", "UN", "OL", "OD", "OV", "UC", "UR", "SV", "UV"};
  for (const char* l : kLong)
    if (vr[0] == l[0] && vr[1] == l[1]) return true;
  return false;
}

bool LooksLikeVR(const uint8_t* p) { return p[0] >= 'A' && p[0] <= 'Z' && p[1] >= 'A' && p[1] <= 'Z'; }

// Values are padded to an even length with a space or NUL, which must go before strings are
// compared. At most 256 bytes are kept.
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
  // from_chars does not accept a leading plus sign, though a decimal string may carry one.
  if (!s.empty() && s[0] == '+') s.erase(s.begin());
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  return res.ec == std::errc() && std::isfinite(v);
}

// Stores one top-level element in the matching field and ignores those it does not know. A 16-bit
// value shorter than two bytes leaves its field as it was.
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
      // A count that is unreadable or outside 1..1000000 is ignored, which leaves the default of
      // one frame.
      if (Decimal(p, n, f) && f >= 1 && f <= 1e6) in.Frames = static_cast<uint32_t>(f);
      break;
    }
    case 0x0010: us(in.Rows); break;
    case 0x0011: us(in.Cols); break;
    case 0x0100: us(in.BitsAllocated); break;
    case 0x0101: us(in.BitsStored); in.HasBitsStored = n >= 2; break;
    case 0x0102: us(in.HighBit); in.HasHighBit = n >= 2; break;
    case 0x0103: us(in.PixelRep); break;
    // A window needs both numbers. The centre has the lower element number and comes first; an
    // unreadable width then cancels it, and an absent width stays 0, which GreyTable does not
    // count as a window.
    case 0x1050: in.HasWindow = Decimal(p, n, in.Center); break;
    case 0x1051: if (!Decimal(p, n, in.Width)) in.HasWindow = false; break;
    case 0x1052: Decimal(p, n, in.Intercept); break;
    case 0x1053: if (!Decimal(p, n, in.Slope)) in.Slope = 1; break;
  }
}

// Walks the elements in file order and succeeds on reaching the picture's pixel data, so anything
// stored after it is not read. Sequences are not built as a tree: depth counts the open levels,
// and values are taken at depth 0. Why is set for the failures worth naming; the caller has a
// general message for the rest.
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
    // Items and delimiters carry no value type even in explicit files, just a 32-bit length. An
    // item of known length is skipped whole; one of undefined length opens a level that its
    // delimiter closes.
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
    // The file meta group is explicit whatever the dataset uses, and it holds the transfer syntax
    // that decides how the rest is read.
    if (group == 0x0002) {
      expl = true;
    } else {
      if (explicitVR < 0) {
        // After a preamble the syntax has to be known by the first dataset element; without it the
        // value encoding would be a guess.
        if (meta && in.TransferSyntax.empty()) return false;
        if (meta) {
          std::string name;
          const dicom::TSyntax kind = dicom::SyntaxOf(in.TransferSyntax, name);
          if (kind == dicom::TSyntax::Unsupported) {
            in.Why = "transfer syntax " + in.TransferSyntax + (name.empty() ? "" : " (" + name + ")") +
                     " is not supported";
            return false;
          }
          // Every syntax but the default one spells out its value types.
          explicitVR = in.TransferSyntax == kImplicitLE ? 0 : 1;
        } else {
          // A bare dataset is judged by its first element outside group 0002: two capital letters
          // after the tag are read as a value type, anything else as the start of a 32-bit length.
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
    // The depth test passes over pixel data nested in a sequence, such as a thumbnail, so that it
    // is not mistaken for the picture.
    if (group == 0x7FE0 && elem == 0x0010 && depth == 0) {
      if (len == kUndefined) {  // encapsulated (compressed) frames
        size_t end = 0;
        if (!dicom::ReadFragments(r.Data() + r.Pos(), r.Remaining(), in.Fragments, end)) {
          in.Why = "the compressed pixel data is damaged";
          return false;
        }
        return true;
      }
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
      // A sequence and its item each add a level: with both of undefined length depth goes 1, 2,
      // and the item and sequence delimiters bring it back to 1, 0.
      if (++depth > kMaxNesting) return false;
      continue;
    }
    // A sequence of known length is stepped over here as one value, without a look at its items.
    const uint8_t* value = r.Take(len);
    if (!value) return false;
    // Nested elements may repeat tags such as the row count and must not replace those of the
    // picture itself.
    if (depth == 0) Take(in, group, elem, value, len);
  }
  return false;
}

// Maps every possible stored 8/16-bit word to its display grey.
std::vector<uint8_t> GreyTable(const TInfo& in, const uint8_t* frame, size_t pixels) {
  const int bytes = in.BitsAllocated / 8;
  const uint32_t entries = 1u << in.BitsAllocated;
  const int stored = static_cast<int>(in.BitsStored);
  // Position of the lowest stored bit: 12 bits stored with HighBit 11 give 0, with HighBit 15 they
  // give 4.
  const int shift = static_cast<int>(in.HighBit) + 1 - stored;
  const uint32_t mask = stored >= 32 ? 0xFFFFFFFFu : ((1u << stored) - 1);
  std::vector<double> value(entries);
  for (uint32_t word = 0; word < entries; ++word) {
    int64_t v = (word >> shift) & mask;
    // Extends the sign from the top stored bit: with 12 bits stored, 0xFFF is 4095 - 4096 = -1.
    if (in.PixelRep == 1 && ((v >> (stored - 1)) & 1)) v -= int64_t(1) << stored;
    value[word] = static_cast<double>(v) * in.Slope + in.Intercept;
  }
  double lo = 0, hi = 255;
  const bool window = in.HasWindow && in.Width >= 1;
  if (!window && bytes == 2) {
    // Starts from the first pixel, so the range covers values that occur in this frame and not the
    // whole table. It is taken after the rescale, which also makes a negative slope come out
    // right.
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
      // Centre 40 and width 400 give c = 39.5 and half = 199.5: values up to -160 are black, those
      // above 239 white, and 40 lands near 127.8. At width 1 the first two branches cover every
      // value, so the division by Width - 1 = 0 is not reached.
      const double c = in.Center - 0.5, half = (in.Width - 1) / 2;
      if (v <= c - half) g = 0;
      else if (v > c + half) g = 255;
      else g = ((v - c) / (in.Width - 1) + 0.5) * 255;
    } else if (bytes == 2) {
      // A frame of one single value has no range to stretch and becomes 0. With a range of
      // -1000..3000 a value of 0 gives 63.75.
      g = hi > lo ? (v - lo) * 255 / (hi - lo) : 0;
    } else {
      g = v;
    }
    uint8_t b = ClampByteD(g);
    // Inversion comes last, so it flips the finished display grey and leaves window and rescale
    // untouched.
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
  // In an implicit dataset these four bytes are the length of the first value, so a small number
  // is accepted as plausible where no value type letters are found.
  return (group == 0x0002 || group == 0x0008) && (LooksLikeVR(data + 4) || LoadU32LE(data + 4) < 1024);
}

namespace {

// A decoded JPEG or JPEG 2000 frame as the samples an uncompressed frame
// would hold, with the layout in `in` changed to match.
bool SamplesOf(TIEBitmap& pic, TInfo& in, std::vector<uint8_t>& out) {
  // The dataset's rows and columns must match the decoded picture, because the caller computes its
  // offsets from them.
  if (pic.Width() != int(in.Cols) || pic.Height() != int(in.Rows)) return false;
  const TIEPixelFormat pf = pic.PixelFormat();
  const bool grey = pf == ie8g || pf == ie16g || pf == ie1g;
  if (pf == ie1g) pic.SetPixelFormat(ie8g);
  if (!grey && pf != ie24RGB) pic.SetPixelFormat(ie24RGB);
  const size_t w = pic.Width();
  const uint32_t bytes = pic.PixelFormat() == ie16g ? 2 : 1;
  out.clear();
  out.reserve(w * pic.Height() * (grey ? bytes : 3));
  for (int y = 0; y < pic.Height(); ++y) {
    const uint8_t* s = pic.GetScanline(y);
    if (grey && bytes == 2) {
      for (size_t x = 0; x < w; ++x) {
        uint16_t v;
        // The bitmap holds native 16-bit words; writing them low byte first gives the byte order
        // the caller reads from uncompressed frames.
        std::memcpy(&v, s + 2 * x, 2);
        PutU16LE(out, v);
      }
    } else if (grey) {
      out.insert(out.end(), s, s + w);
    } else {
      for (size_t x = 0; x < w; ++x) {
        // Bitmap rows are B, G, R while the samples are expected as R, G, B.
        PutU8(out, s[3 * x + 2]);
        PutU8(out, s[3 * x + 1]);
        PutU8(out, s[3 * x]);
      }
    }
  }
  in.Samples = grey ? 1 : 3;
  in.Planar = 0;
  if (!grey) in.Photometric = "RGB";  // the decoder turned YCbCr into RGB
  else if (in.Photometric != "MONOCHROME1") in.Photometric = "MONOCHROME2";
  in.BitsAllocated = 8 * bytes;
  // Fits the bit fields to the decoded depth: 12 stored bits with HighBit 11, decoded to 8-bit
  // samples, become 8 and 7. The last of the three lines raises a HighBit too low for the stored
  // bits, which would make the shift in GreyTable negative.
  in.BitsStored = std::min(in.BitsStored, in.BitsAllocated);
  in.HighBit = std::min(in.HighBit, in.BitsAllocated - 1);
  if (in.HighBit + 1 < in.BitsStored) in.HighBit = in.BitsStored - 1;
  // Samples that come out as 8 bits are treated as unsigned; the 16-bit ones keep the dataset's
  // sign setting.
  in.PixelRep = bytes == 1 ? 0 : in.PixelRep;
  return true;
}

// The sample precision of a JPEG stream's frame, 0 when none is found.
int JpegPrecision(const uint8_t* d, size_t n) {
  // Starts behind the two-byte start marker and hops over the segments. A segment's big-endian
  // length counts its own two bytes but not the marker, hence the 2 added below.
  size_t at = 2;
  while (at + 5 <= n && d[at] == 0xFF) {
    const uint8_t m = d[at + 1];
    // Byte 4 of a frame header, after marker and length, is the precision; the loop condition
    // guarantees it can be read. Reaching the scan data first gives 0.
    if (m >= 0xC0 && m <= 0xC2) return d[at + 4];
    if (m == 0xDA) return 0;
    at += 2 + (size_t(d[at + 2]) << 8 | d[at + 3]);
  }
  return 0;
}

// Frame `index` of encapsulated pixel data decoded into `out`.
bool DecodeFrame(TInfo& in, uint32_t index, std::vector<uint8_t>& out, TIOParams& params) {
  std::string name;
  const dicom::TSyntax syntax = dicom::SyntaxOf(in.TransferSyntax, name);
  const std::string named = "transfer syntax " + in.TransferSyntax + " (" + name + ")";
  std::vector<uint8_t> bytes;
  std::string why;
  if (!dicom::FrameBytes(in.Fragments, in.Frames, index, bytes, why)) return IEFail(params, why);
  if (syntax == dicom::TSyntax::RLE) {
    if (in.BitsAllocated != 8 && in.BitsAllocated != 16) return IEFail(params, "RLE data of " + std::to_string(in.BitsAllocated) + "-bit samples is not supported");
    // ReadDICOM tests the size too, but only after this call, and DecodeRle is given these
    // dimensions.
    if (!ValidSize(in.Cols, in.Rows)) return IEFail(params, "the picture size is out of range");
    const dicom::TFrameLayout layout{in.Rows, in.Cols, in.Samples, in.BitsAllocated};
    if (!dicom::DecodeRle(bytes.data(), bytes.size(), layout, out, why)) return IEFail(params, why);
    in.Planar = 0;
    return true;
  }
  if (syntax != dicom::TSyntax::JPEG && syntax != dicom::TSyntax::JPEG2000)
    return IEFail(params, "compressed pixel data in " + named);
  // Lossless JPEG has its own decoder and must be picked out before the precision test, which
  // turns away anything above 8 bits.
  if (syntax == dicom::TSyntax::JPEG && IsLosslessJpeg(bytes.data(), bytes.size())) {
    TLosslessJpeg lossless;
    // Every sample takes at least one coded bit.
    const uint64_t most = std::min<uint64_t>(uint64_t(kMaxBitmapPixels), uint64_t(bytes.size()) * 8);
    if (!DecodeLosslessJpeg(bytes.data(), bytes.size(), most, lossless, why))
      return IEFail(params, named + " cannot be decoded: " + why);
    if (lossless.Width != in.Cols || lossless.Height != in.Rows || lossless.Components != in.Samples)
      return IEFail(params, "the compressed frame's size differs from the picture's");
    out = std::move(lossless.Samples);
    // Samples above 8 bits take up two bytes each, so the allocated size follows the stream's
    // precision and not the dataset. The stored bits are then cut to fit.
    in.BitsAllocated = lossless.Precision > 8 ? 16 : 8;
    in.BitsStored = std::min(in.BitsStored, in.BitsAllocated);
    in.HighBit = std::min(in.HighBit, in.BitsAllocated - 1);
    in.Planar = 0;
    return true;
  }
  if (syntax == dicom::TSyntax::JPEG && JpegPrecision(bytes.data(), bytes.size()) > 8)
    return IEFail(params, named + " cannot be decoded here: " + std::to_string(JpegPrecision(bytes.data(), bytes.size())) +
                              "-bit samples are beyond this system's libjpeg");
  TIEBitmap pic;
  // A separate parameter block keeps the inner reader's results out of the caller's; just its
  // error text is passed on.
  TIOParams p;
  const bool ok = syntax == dicom::TSyntax::JPEG ? ReadJPEG(bytes.data(), bytes.size(), pic, p)
                                                 : ReadJ2K(bytes.data(), bytes.size(), pic, p);
  if (!ok)
    return IEFail(params, named + " cannot be decoded here" + (p.ErrorReason.empty() ? "" : ": " + p.ErrorReason));
  if (!SamplesOf(pic, in, out)) return IEFail(params, "the compressed frame's size differs from the picture's");
  return true;
}

}  // namespace

// Works in a fixed order: parse, fill in missing bit fields, decode a compressed frame, validate
// the layout, then map the samples into a new bitmap. The validation must stay between decoding,
// which may change the layout, and the mapping, which trusts it.
bool ReadDICOM(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!TryDICOM(data, size)) return IEFail(params, "not a DICOM file");
  TInfo in;
  if (!Parse(data, size, in) || (!in.Pixels && in.Fragments.empty()))
    return IEFail(params, in.Why.empty() ? "the DICOM file holds no readable picture" : in.Why);
  // Missing fields mean that every allocated bit is used, with the top stored bit directly above
  // the others: 16 allocated give 16 stored and HighBit 15.
  if (!in.HasBitsStored) in.BitsStored = in.BitsAllocated;
  if (!in.HasHighBit) in.HighBit = in.BitsStored - 1;
  std::vector<uint8_t> decoded;
  uint64_t frames = in.Frames;
  if (!in.Fragments.empty()) {
    // For compressed data the declared frame count is the limit; for uncompressed data the count
    // is first checked against the bytes present, further down.
    if (params.ImageIndex < 0 || uint64_t(params.ImageIndex) >= frames)
      return IEFail(params, "the DICOM file has " + std::to_string(frames) + " frames");
    if (!DecodeFrame(in, static_cast<uint32_t>(params.ImageIndex), decoded, params)) return false;
  }
  const bool rgb = in.Photometric == "RGB";
  const bool grey = in.Photometric == "MONOCHROME1" || in.Photometric == "MONOCHROME2";
  if ((!rgb && !grey) || in.Samples != (rgb ? 3u : 1u))
    return IEFail(params, "photometric interpretation " + in.Photometric + " with " + std::to_string(in.Samples) +
                              " samples is not supported");
  if (in.BitsAllocated != 8 && in.BitsAllocated != 16)
    return IEFail(params, std::to_string(in.BitsAllocated) + "-bit samples are not supported");
  if (in.BitsStored < 1 || in.BitsStored > in.BitsAllocated || in.HighBit >= in.BitsAllocated ||
      in.HighBit + 1 < in.BitsStored)
    return IEFail(params, "the stored bits are out of range");
  if (!ValidSize(in.Cols, in.Rows)) return IEFail(params, "the picture size is out of range");
  const int W = static_cast<int>(in.Cols), H = static_cast<int>(in.Rows);
  const int bytes = static_cast<int>(in.BitsAllocated / 8);
  const uint64_t pixels = uint64_t(W) * H;
  // Needs 64 bits: 40000 x 40000 pixels of three 16-bit samples take 9.6 billion bytes.
  const uint64_t frameBytes = pixels * in.Samples * bytes;
  const uint8_t* frame;
  if (!in.Fragments.empty()) {
    if (decoded.size() < frameBytes) return IEFail(params, "the compressed frame holds too few samples");
    frame = decoded.data();
  } else {
    // Counts only whole frames that are present: 10 declared frames of 512 x 512 bytes in 1000000
    // bytes of data leave 3. The index is tested against this number, so the frame pointer below
    // stays inside the pixel data.
    frames = std::min<uint64_t>(in.Frames, in.PixelBytes / frameBytes);
    if (frames == 0) return IEFail(params, "the pixel data is too short for the picture size");
    if (params.ImageIndex < 0 || uint64_t(params.ImageIndex) >= frames)
      return IEFail(params, "the DICOM file has " + std::to_string(frames) + " frames");
    frame = in.Pixels + frameBytes * static_cast<uint64_t>(params.ImageIndex);
  }

  TIEBitmap tmp;
  if (!IEAllocatePicture(tmp, W, H, rgb ? ie24RGB : ie8g, params)) return false;
  if (grey) {
    // The rescale and window arithmetic runs once per possible word, at most 65536 times, and each
    // pixel is then a single lookup.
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
    // With 12 stored bits drop is 4, so 4095 becomes 255. Set bits above the stored ones would
    // give more than 255 and are clamped.
    auto sample = [&](uint64_t i) -> uint8_t {
      if (bytes == 1) return frame[i];
      return ClampByte(static_cast<int>(LoadU16LE(frame + 2 * i) >> drop));
    };
    for (int y = 0; y < H; ++y) {
      uint8_t* d = tmp.GetScanline(y);
      for (int x = 0; x < W; ++x) {
        const uint64_t p = uint64_t(y) * W + x;
        for (int c = 0; c < 3; ++c) {
          // Planar data holds all red, then all green, then all blue samples. In a 100 pixel frame
          // the green of pixel 5 is sample 105, interleaved it is sample 16.
          const uint64_t i = in.Planar == 1 ? c * pixels + p : p * 3 + c;
          d[3 * x + 2 - c] = sample(i);
        }
      }
    }
  }
  // The frame was built in tmp, so out is not handed over until every check has passed. The bitmap
  // is 8 bits per sample; ie16g is passed along for grey that was stored with 16.
  if (!Commit(tmp, out, params, rgb ? ie24RGB : (bytes == 2 ? ie16g : ie8g))) return false;
  params.ImageCount = static_cast<int32_t>(frames);
  return true;
}

namespace {

// Writes one explicit VR element. Values must have an even length, so an odd one gets the pad byte
// and the length field counts it: 5 bytes are written as 6. For types with the short length field
// the caller must keep the padded value below 65536 bytes.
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
  // Identifiers are padded with NUL and other text with a space; Text strips both when reading.
  PutElement(o, g, e, vr, reinterpret_cast<const uint8_t*>(s.data()), s.size(), uid ? 0 : ' ');
}

void PutUS(std::vector<uint8_t>& o, uint16_t g, uint16_t e, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  PutElement(o, g, e, "US", b, 2, 0);
}

}  // namespace

bool WriteDICOM(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  // Rows and columns are written as 16-bit values, so a larger side cannot be expressed.
  if (bmp.IsEmpty() || bmp.Width() > 65535 || bmp.Height() > 65535) return false;
  const int w = bmp.Width(), h = bmp.Height();
  const TIEPixelFormat pf = bmp.PixelFormat();
  // These formats are written as one 8-bit grey sample per pixel, all others as 8-bit R, G, B.
  const bool grey = pf == ie1g || pf == ie8g || pf == ie16g || pf == ie32f;
  TIEBitmap scratch;
  const TIEBitmap& src = InFormat(bmp, grey ? ie8g : ie24RGB, scratch);
  const int ch = grey ? 1 : 3;
  std::vector<uint8_t> pixels;
  // One spare byte is reserved beyond the samples.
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
  // Keeps the padded byte count within the 32-bit length field and clear of kUndefined, which
  // would announce compressed data.
  if (pixels.size() > 0xFFFFFFF0u) return false;
  // A stable instance UID derived from the pixels (2.25 = UUID-style root).
  uint64_t hash = 1469598103934665603ull;
  // An FNV-1a hash over the samples: saving the same picture again yields the same identifier.
  for (uint8_t b : pixels) hash = (hash ^ b) * 1099511628211ull;
  // Mixes in the shape, so that equal bytes laid out as 2 x 8 and as 4 x 4 do not share an
  // identifier.
  hash ^= (uint64_t(w) << 32) ^ uint64_t(h) ^ (uint64_t(ch) << 60);
  const std::string instance = "2.25." + std::to_string(hash);

  // The group is built separately because its first element, written further down, has to state
  // how many bytes follow it.
  std::vector<uint8_t> metaBody;
  const uint8_t version[2] = {0, 1};
  PutElement(metaBody, 0x0002, 0x0001, "OB", version, 2, 0);
  PutString(metaBody, 0x0002, 0x0002, "UI", kSecondaryCapture);
  PutString(metaBody, 0x0002, 0x0003, "UI", instance);
  PutString(metaBody, 0x0002, 0x0010, "UI", kExplicitLE);
  PutString(metaBody, 0x0002, 0x0012, "UI", "2.25.81152907345101238291");

  // 128 zero bytes come before the DICM mark, which Parse and TryDICOM look for at offset 128.
  std::vector<uint8_t> o(128, 0);
  PutText(o, "DICM");
  const uint8_t groupLen[4] = {static_cast<uint8_t>(metaBody.size()), static_cast<uint8_t>(metaBody.size() >> 8),
                               static_cast<uint8_t>(metaBody.size() >> 16), static_cast<uint8_t>(metaBody.size() >> 24)};
  PutElement(o, 0x0002, 0x0000, "UL", groupLen, 4, 0);
  o.insert(o.end(), metaBody.begin(), metaBody.end());
  // From here on the dataset is written in ascending tag order and in explicit little endian, as
  // the transfer syntax above announces.
  PutString(o, 0x0008, 0x0016, "UI", kSecondaryCapture);
  PutString(o, 0x0008, 0x0018, "UI", instance);
  PutString(o, 0x0008, 0x0060, "CS", "OT");
  PutUS(o, 0x0028, 0x0002, static_cast<uint16_t>(ch));
  PutString(o, 0x0028, 0x0004, "CS", grey ? "MONOCHROME2" : "RGB");
  // 0 means interleaved samples, matching the loop that filled pixels. Grey has a single sample
  // per pixel and leaves the element out.
  if (!grey) PutUS(o, 0x0028, 0x0006, 0);
  PutUS(o, 0x0028, 0x0010, static_cast<uint16_t>(h));
  PutUS(o, 0x0028, 0x0011, static_cast<uint16_t>(w));
  // Eight bits allocated, eight stored, top bit 7, unsigned: the values ReadDICOM needs to take
  // the bytes back unchanged.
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
