// JPEG through libjpeg-turbo. Errors longjmp back to the call; a truncated
// stream (libjpeg would pad it with grey) counts as a failed read. Large
// pictures are encoded in bands in parallel (see TBands).
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "document/thread_pool.h"
#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/color_profile.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

struct ErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  int warnings = 0;
  bool truncated = false;
  // libjpeg's words for the first sign of corrupt entropy data (it goes on
  // decoding, filling or shifting the blocks it lost), and how many followed.
  std::string damage;
  int damageCount = 0;
};

// Warnings after which the decoded pixels are not what was stored.
bool IsDamageWarning(int code) {
  switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void OnError(j_common_ptr c) {
  longjmp(reinterpret_cast<ErrorMgr*>(c->err)->jump, 1);
}

void OnMessage(j_common_ptr c, int level) {
  auto* e = reinterpret_cast<ErrorMgr*>(c->err);
  if (level < 0) {
    ++e->warnings;
    if (c->err->msg_code == JWRN_JPEG_EOF) e->truncated = true;
    if (IsDamageWarning(c->err->msg_code) && e->damageCount++ == 0) {
      char text[JMSG_LENGTH_MAX];
      c->err->format_message(c, text);
      e->damage = text;
    }
    // Endless corrupt-data warnings mean garbage; stop early.
    if (e->warnings > 1000) longjmp(e->jump, 1);
  }
}

void SetupErrors(ErrorMgr& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
}

// Everything that must survive longjmp lives outside the setjmp frame.
struct DecodeState {
  jpeg_decompress_struct cinfo{};
  ErrorMgr err;
  TIEBitmap bmp;
  std::vector<uint8_t> row;
  // libjpeg hands the assembled profile out in malloc'd memory.
  struct Free {
    void operator()(JOCTET* p) const { std::free(p); }
  };
  std::unique_ptr<JOCTET, Free> icc;
  TIEColorProfileTransform profile;
};

// The embedded ICC profile (APP2 "ICC_PROFILE" markers, in sequence) as a
// transform to sRGB; stays closed when there is none or it is unusable.
void OpenProfile(DecodeState& s, TIEProfileLayout layout) {
  JOCTET* data = nullptr;
  unsigned int len = 0;
  if (!jpeg_read_icc_profile(&s.cinfo, &data, &len)) return;
  s.icc.reset(data);
  if (len <= kMaxICCProfileSize) s.profile.Open(data, len, layout);
}

bool Decode(DecodeState& s, const uint8_t* data, size_t size, TIOParams& params) {
  jpeg_decompress_struct& ci = s.cinfo;
  if (setjmp(s.err.jump)) return false;
  jpeg_mem_src(&ci, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&ci, JPEG_APP0 + 2, 0xFFFF);
  if (jpeg_read_header(&ci, TRUE) != JPEG_HEADER_OK) return false;
  if (!IEValidSize(ci.image_width, ci.image_height)) return false;
  // Every 8 x 8 block of every component takes at least a few bits of
  // entropy-coded data; a few bytes claiming a gigapixel are refused before
  // the picture is reserved (half a bit per block is far below any encoder).
  const double blocks = std::ceil(ci.image_width / 8.0) * std::ceil(ci.image_height / 8.0) *
                        std::max(1, ci.num_components);
  if (blocks / 16.0 > static_cast<double>(size) + 4096.0) return false;
  // Memory for progressive coefficient buffers grows with the picture; keep
  // a decompression bomb from reserving more than the picture itself needs.
  ci.mem->max_memory_to_use = 1024L * 1024 * 1024;
  TIEPixelFormat native;
  bool cmyk = false;
  switch (ci.jpeg_color_space) {
    case JCS_GRAYSCALE:
      ci.out_color_space = JCS_GRAYSCALE;
      native = ie8g;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      ci.out_color_space = JCS_CMYK;
      native = ieCMYK;
      cmyk = true;
      break;
    default:
      ci.out_color_space = JCS_EXT_BGR;
      native = ie24RGB;
      break;
  }
  jpeg_start_decompress(&ci);
  const int w = int(ci.output_width), h = int(ci.output_height);
  if (!IEValidSize(w, h)) return false;
  if (!IEAllocatePicture(s.bmp, w, h, native == ie8g ? ie8g : ie24RGB, params)) return false;
  if (cmyk) s.row.resize(size_t(w) * 4);
  // Photoshop's Adobe marker stores CMYK inverted (0 = full ink).
  const bool inverted = ci.saw_Adobe_marker;
  OpenProfile(s, cmyk ? (inverted ? iplCMYK8Inverted : iplCMYK8) : native == ie8g ? iplGrey8 : iplBGR8);
  const bool convert = s.profile.IsOpen();
  params.ICC_Present = s.icc != nullptr;
  while (ci.output_scanline < ci.output_height) {
    int y = int(ci.output_scanline);
    uint8_t* dst = s.bmp.GetScanline(y);
    JSAMPROW rp = cmyk ? s.row.data() : dst;
    if (jpeg_read_scanlines(&ci, &rp, 1) != 1) return false;
    if (convert) {
      s.profile.ConvertRow(rp, dst, w);
    } else if (cmyk) {
      const uint8_t* p = s.row.data();
      for (int x = 0; x < w; ++x, p += 4, dst += 3) {
        int c = p[0], m = p[1], yy = p[2], k = p[3];
        if (!inverted) {
          c = 255 - c; m = 255 - m; yy = 255 - yy; k = 255 - k;
        }
        // c, m, yy, k now hold 255 - ink.
        dst[0] = uint8_t((yy * k + 127) / 255);
        dst[1] = uint8_t((m * k + 127) / 255);
        dst[2] = uint8_t((c * k + 127) / 255);
      }
    }
    if (s.err.truncated) return false;
  }
  jpeg_finish_decompress(&ci);
  if (s.err.truncated) return false;
  IESetReadInfo(params, w, h, native);
  params.DamageReason = s.err.damage;
  if (s.err.damageCount > 1)
    params.DamageReason += " (" + std::to_string(s.err.damageCount) + " places)";
  params.ImageCount = 1;
  return true;
}

// Destination that grows a byte vector (libjpeg's own memory destination
// leaves a dangling pointer when an error strikes mid-stream).
struct VectorDest {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* out;
};

constexpr size_t kDestChunk = 64 * 1024;

void DestInit(j_compress_ptr c) {
  auto* d = reinterpret_cast<VectorDest*>(c->dest);
  d->out->resize(kDestChunk);
  d->pub.next_output_byte = d->out->data();
  d->pub.free_in_buffer = kDestChunk;
}

boolean DestEmpty(j_compress_ptr c) {
  auto* d = reinterpret_cast<VectorDest*>(c->dest);
  size_t used = d->out->size();
  d->out->resize(used + kDestChunk);
  d->pub.next_output_byte = d->out->data() + used;
  d->pub.free_in_buffer = kDestChunk;
  return TRUE;
}

void DestTerm(j_compress_ptr c) {
  auto* d = reinterpret_cast<VectorDest*>(c->dest);
  d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

struct EncodeState {
  jpeg_compress_struct cinfo{};
  ErrorMgr err;
  VectorDest dest{};
  std::vector<uint8_t> bytes;
};

// The one set of encoder settings, for a whole picture or a band of it.
void Configure(jpeg_compress_struct& ci, int Width, int Height, bool Grey, int Quality) {
  ci.image_width = JDIMENSION(Width);
  ci.image_height = JDIMENSION(Height);
  ci.input_components = Grey ? 1 : 3;
  ci.in_color_space = Grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&ci);
  jpeg_set_quality(&ci, Quality, TRUE);
  // Fixed Huffman tables: bands coded apart must share them.
  ci.optimize_coding = FALSE;
}

// Rows [Y0, Y1) of Src as a JPEG of their own.
bool Encode(EncodeState& s, const TIEBitmap& Src, int Quality, int Y0, int Y1) {
  jpeg_compress_struct& ci = s.cinfo;
  if (setjmp(s.err.jump)) return false;
  s.dest.pub.init_destination = DestInit;
  s.dest.pub.empty_output_buffer = DestEmpty;
  s.dest.pub.term_destination = DestTerm;
  s.dest.out = &s.bytes;
  ci.dest = &s.dest.pub;
  Configure(ci, Src.Width(), Y1 - Y0, Src.PixelFormat() == ie8g, Quality);
  jpeg_start_compress(&ci, TRUE);
  while (ci.next_scanline < ci.image_height) {
    JSAMPROW rp = const_cast<uint8_t*>(Src.GetScanline(Y0 + int(ci.next_scanline)));
    jpeg_write_scanlines(&ci, &rp, 1);
  }
  jpeg_finish_compress(&ci);
  return true;
}

// Encodes rows [Y0, Y1) into Out (replaced).
bool EncodeRows(const TIEBitmap& Src, int Quality, int Y0, int Y1, std::vector<uint8_t>& Out) {
  EncodeState s;
  s.cinfo.err = &s.err.pub;
  SetupErrors(s.err);
  if (setjmp(s.err.jump)) {
    jpeg_destroy_compress(&s.cinfo);
    return false;
  }
  jpeg_create_compress(&s.cinfo);
  const bool ok = Encode(s, Src, Quality, Y0, Y1);
  jpeg_destroy_compress(&s.cinfo);
  if (!ok || s.bytes.empty()) return false;
  Out = std::move(s.bytes);
  return true;
}

// Large pictures are encoded in bands of whole MCU rows on the thread pool.
// Each band's entropy-coded data starts afresh, as after a restart marker, so
// the bands join into one baseline stream with the restart interval set to a
// band: the coefficients, and so the decoded pixels, are those of a one-piece
// encode. Band heights depend on the picture's size only, so the bytes are the
// same on any number of threads.
struct TBands {
  int Rows = 0;           // picture rows per band
  int Count = 1;
  uint32_t Interval = 0;  // MCUs per band
};

constexpr int64_t kBandPixels = int64_t(1) << 19;

TBands PlanBands(int Width, int Height, bool Grey) {
  // The MCU of the default settings: 8 x 8 for one component, 16 x 16 for
  // YCbCr with 2 x 2 subsampled chroma.
  const int mcu = Grey ? 8 : 16;
  const int64_t perRow = (int64_t(Width) + mcu - 1) / mcu;
  const int64_t wanted = (kBandPixels + int64_t(Width) * mcu - 1) / (int64_t(Width) * mcu);
  const int64_t mcuRows = std::clamp<int64_t>(wanted, 1, 65535 / perRow);
  TBands b;
  b.Rows = int(mcuRows * mcu);
  b.Count = int((int64_t(Height) + b.Rows - 1) / b.Rows);
  b.Interval = uint32_t(mcuRows * perRow);
  return b;
}

// Where a libjpeg stream's scan header and its entropy-coded data begin, and
// where its frame header's height is; false when the layout is not the one
// libjpeg writes.
struct TStreamLayout {
  size_t Sos = 0, Data = 0, Height = 0;
};

bool FindLayout(const std::vector<uint8_t>& J, TStreamLayout& L) {
  if (J.size() < 4 || J[0] != 0xFF || J[1] != 0xD8 || J[J.size() - 2] != 0xFF || J[J.size() - 1] != 0xD9)
    return false;
  size_t at = 2;
  while (at + 4 <= J.size() && J[at] == 0xFF) {
    const uint8_t marker = J[at + 1];
    const size_t len = size_t(J[at + 2]) << 8 | J[at + 3];
    if (len < 2 || at + 2 + len > J.size() - 2) return false;
    if (marker == 0xC0 && len >= 7) L.Height = at + 5;
    if (marker == 0xDA) {
      L.Sos = at;
      L.Data = at + 2 + len;
      return L.Height != 0;
    }
    at += 2 + len;
  }
  return false;
}

bool EncodeBanded(const TIEBitmap& Src, int Quality, const TBands& B, std::vector<uint8_t>& Out) {
  std::vector<std::vector<uint8_t>> bands(size_t(B.Count));
  std::vector<char> ok(size_t(B.Count), 0);
  const int h = Src.Height();
  ParallelFor(B.Count, [&](int k) {
    ok[size_t(k)] = EncodeRows(Src, Quality, k * B.Rows, std::min(h, (k + 1) * B.Rows), bands[size_t(k)]);
  });
  std::vector<TStreamLayout> at(size_t(B.Count));
  size_t total = 16;
  for (int k = 0; k < B.Count; ++k) {
    if (!ok[size_t(k)] || !FindLayout(bands[size_t(k)], at[size_t(k)])) return false;
    total += bands[size_t(k)].size();
  }
  Out.clear();
  Out.reserve(total);
  const std::vector<uint8_t>& first = bands[0];
  const TStreamLayout& f = at[0];
  Out.insert(Out.end(), first.begin(), first.begin() + std::ptrdiff_t(f.Sos));
  Out[f.Height] = uint8_t(h >> 8);
  Out[f.Height + 1] = uint8_t(h);
  const uint8_t dri[6] = {0xFF, 0xDD, 0x00, 0x04, uint8_t(B.Interval >> 8), uint8_t(B.Interval)};
  Out.insert(Out.end(), dri, dri + 6);
  Out.insert(Out.end(), first.begin() + std::ptrdiff_t(f.Sos), first.begin() + std::ptrdiff_t(f.Data));
  for (int k = 0; k < B.Count; ++k) {
    const std::vector<uint8_t>& b = bands[size_t(k)];
    Out.insert(Out.end(), b.begin() + std::ptrdiff_t(at[size_t(k)].Data), b.end() - 2);
    if (k + 1 < B.Count) {
      Out.push_back(0xFF);
      Out.push_back(uint8_t(0xD0 + (k & 7)));
    }
  }
  Out.push_back(0xFF);
  Out.push_back(0xD9);
  return true;
}

}  // namespace

bool ReadJPEG(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || size < 4 || !TryJPEG(data, size)) return false;
  DecodeState s;
  s.cinfo.err = &s.err.pub;
  SetupErrors(s.err);
  if (setjmp(s.err.jump)) {  // jpeg_create_decompress itself may fail
    jpeg_destroy_decompress(&s.cinfo);
    return false;
  }
  jpeg_create_decompress(&s.cinfo);
  TIOParams p = params;
  bool ok = Decode(s, data, size, p);
  jpeg_destroy_decompress(&s.cinfo);
  if (!ok) {
    if (p.ErrorKind == ioeNoMemory) params.SetError(p.ErrorKind, p.ErrorReason);
    return false;
  }
  params = p;
  IETakeBitmap(out, s.bmp);
  return true;
}

bool WriteJPEG(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty() || bmp.Width() > 65500 || bmp.Height() > 65500) return false;
  TIEBitmap tmp;
  const TIEBitmap& src =
      bmp.PixelFormat() == ie8g ? bmp : IEAsFormat(bmp, ie24RGB, tmp);
  int q = params.JPEG_Quality;
  q = q < 1 ? 1 : (q > 100 ? 100 : q);
  const TBands bands = PlanBands(src.Width(), src.Height(), src.PixelFormat() == ie8g);
  std::vector<uint8_t> bytes;
  const bool ok = bands.Count > 1 ? EncodeBanded(src, q, bands, bytes)
                                  : EncodeRows(src, q, 0, src.Height(), bytes);
  if (!ok) return false;
  out.insert(out.end(), bytes.begin(), bytes.end());
  params.Width = bmp.Width();
  params.Height = bmp.Height();
  return true;
}

bool TryJPEG(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

}  // namespace zz
