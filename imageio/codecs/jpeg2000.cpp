// JPEG 2000 through OpenJPEG, on memory through stream callbacks: ".jp2"
// boxes (type 13) and bare code streams (type 14). Grey, grey + alpha, RGB
// and RGBA with components of equal size; samples of any precision are
// scaled to 8 bits. Writing is lossless unless J2000_Rate asks for a ratio.
#include <openjpeg.h>

#include <algorithm>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

// Reads and writes JPEG 2000 pictures held in memory. ReadJP2 and ReadJ2K check the signature
// before handing the bytes to Decode, and WriteJP2 and WriteJ2K pass straight to Encode; the codec
// format is all that separates boxes from bare code streams. Both directions run OpenJPEG over a
// MemStream, whose position the read, write, skip and seek callbacks share. A null `out` marks a
// reading stream, for which `size` is a hard limit. The stream keeps the MemStream's address, so
// the MemStream must outlive it.
struct MemStream {
  const uint8_t* data = nullptr;
  std::vector<uint8_t>* out = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
};

OPJ_SIZE_T StreamRead(void* buf, OPJ_SIZE_T n, void* user) {
  auto* m = static_cast<MemStream*>(user);
  // OpenJPEG takes -1, not 0, as the end of the stream. A read that only runs past the end is cut
  // short instead: with 10 bytes left, a request for 64 returns 10.
  if (m->pos >= m->size) return OPJ_SIZE_T(-1);
  uint64_t k = std::min<uint64_t>(n, m->size - m->pos);
  std::memcpy(buf, m->data + m->pos, size_t(k));
  m->pos += k;
  return OPJ_SIZE_T(k);
}

OPJ_SIZE_T StreamWrite(void* buf, OPJ_SIZE_T n, void* user) {
  auto* m = static_cast<MemStream*>(user);
  uint64_t end = m->pos + n;
  // Grows only past the current end, so a write after a seek backwards overwrites in place, as
  // when a box length is filled in later. At position 10 of 12 bytes, writing 4 gives 14.
  if (end > m->out->size()) m->out->resize(size_t(end));
  std::memcpy(m->out->data() + m->pos, buf, n);
  m->pos = end;
  m->size = m->out->size();
  return n;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T n, void* user) {
  auto* m = static_cast<MemStream*>(user);
  int64_t np = int64_t(m->pos) + n;
  if (np < 0) return -1;
  // Reading stops at the end and reports the shorter distance: at 90 of 100, a skip of 20 moves
  // 10. When writing, the position may pass the end, and the next StreamWrite fills the gap with
  // zeros.
  if (!m->out && uint64_t(np) > m->size) np = int64_t(m->size);
  OPJ_OFF_T moved = OPJ_OFF_T(np - int64_t(m->pos));
  m->pos = uint64_t(np);
  return moved;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T n, void* user) {
  auto* m = static_cast<MemStream*>(user);
  // Unlike StreamSkip, this refuses a target past the end of the input rather than clamping it.
  // The end itself is allowed; the next read then returns -1.
  if (n < 0 || (!m->out && uint64_t(n) > m->size)) return OPJ_FALSE;
  m->pos = uint64_t(n);
  return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

struct CodecCloser {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamCloser {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageCloser {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

std::unique_ptr<opj_stream_t, StreamCloser> MakeStream(MemStream& m, bool input) {
  std::unique_ptr<opj_stream_t, StreamCloser> s(opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE));
  if (!s) return s;
  // No free function is given, because the MemStream belongs to the caller.
  opj_stream_set_user_data(s.get(), &m, nullptr);
  if (input) {
    // OpenJPEG works out the bytes still left from this length, so it must be set before the
    // header is read.
    opj_stream_set_user_data_length(s.get(), m.size);
    opj_stream_set_read_function(s.get(), StreamRead);
  } else {
    opj_stream_set_write_function(s.get(), StreamWrite);
  }
  opj_stream_set_skip_function(s.get(), StreamSkip);
  opj_stream_set_seek_function(s.get(), StreamSeek);
  return s;
}

void Silence(opj_codec_t* c) {
  opj_set_info_handler(c, Quiet, nullptr);
  opj_set_warning_handler(c, Quiet, nullptr);
  opj_set_error_handler(c, Quiet, nullptr);
}

// Checks run from cheap to costly: header, dimensions, pixel limit, then the actual decoding. The
// limit is 4194304 pixels for files up to 2048 bytes and 2048 pixels per byte above that. `out` is
// replaced only after every row has been converted.
bool Decode(const uint8_t* data, size_t size, OPJ_CODEC_FORMAT fmt, TIEBitmap& out, TIOParams& params) {
  if (!data || size < 12) return false;
  MemStream m;
  m.data = data;
  m.size = size;
  auto stream = MakeStream(m, true);
  std::unique_ptr<opj_codec_t, CodecCloser> codec(opj_create_decompress(fmt));
  if (!stream || !codec) return false;
  Silence(codec.get());
  opj_dparameters_t dp;
  opj_set_default_decoder_parameters(&dp);
  if (!opj_setup_decoder(codec.get(), &dp)) return false;
  opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);  // truncated data is an error
  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) {
    // The header call may leave an image behind or none; opj_image_destroy accepts null.
    opj_image_destroy(raw);
    return false;
  }
  std::unique_ptr<opj_image_t, ImageCloser> img(raw);
  // The picture is the area from (x0, y0) to (x1, y1) on the reference grid, so its origin need
  // not be zero.
  if (img->numcomps < 1 || img->numcomps > 4 || img->x1 <= img->x0 || img->y1 <= img->y0) return false;
  const int64_t w = int64_t(img->x1) - img->x0, h = int64_t(img->y1) - img->y0;
  if (!IEValidSize(w, h)) return false;
  // OpenJPEG holds every sample as int32; keep small files from claiming
  // pictures that would take gigabytes.
  if (w * h > std::max<int64_t>(int64_t(1) << 22, int64_t(size) * 2048)) return false;
  if (!opj_decode(codec.get(), stream.get(), img.get()) || !opj_end_decompress(codec.get(), stream.get()))
    return false;
  const uint32_t nc = img->numcomps;
  for (uint32_t c = 0; c < nc; ++c) {
    const opj_image_comp_t& k = img->comps[c];
    // Subsampled components fail here, since one index serves all of them below. The precision
    // range keeps the shifts in `sample` valid and its divisor above zero.
    if (!k.data || k.w != uint32_t(w) || k.h != uint32_t(h) || k.prec < 1 || k.prec > 31) return false;
  }
  const bool colour = nc >= 3;
  // The role follows from the count alone: with 2 or 4 components the last one is alpha.
  const bool hasAlpha = nc == 2 || nc == 4;
  TIEBitmap bmp;
  if (!IEAllocatePicture(bmp, int(w), int(h), colour ? ie24RGB : ie8g, params)) return false;
  TIEBitmap* alpha = hasAlpha ? bmp.AlphaChannel() : nullptr;
  auto sample = [&](uint32_t c, size_t i) -> uint8_t {
    const opj_image_comp_t& k = img->comps[c];
    int64_t v = k.data[i];
    // Signed samples are moved up by half the range, so 8-bit -128 becomes 0.
    if (k.sgnd) v += int64_t(1) << (k.prec - 1);
    const int64_t maxv = (int64_t(1) << k.prec) - 1;
    v = std::clamp<int64_t>(v, 0, maxv);
    // Rounds to nearest: a 12-bit 2048 gives (2048 * 255 + 2047) / 4095 = 128. The product needs
    // 64 bits at high precisions.
    return uint8_t((v * 255 + maxv / 2) / maxv);
  };
  for (int y = 0; y < int(h); ++y) {
    uint8_t* d = bmp.GetScanline(y);
    uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
    const size_t base = size_t(y) * size_t(w);
    for (int x = 0; x < int(w); ++x) {
      const size_t i = base + size_t(x);
      if (colour) {
        // Components come as R, G, B; the bitmap stores B, G, R.
        d[0] = sample(2, i);
        d[1] = sample(1, i);
        d[2] = sample(0, i);
        d += 3;
      } else {
        *d++ = sample(0, i);
      }
      if (a) a[x] = sample(nc - 1, i);
    }
  }
  IESetReadInfo(params, int(w), int(h), colour ? ie24RGB : ie8g);
  params.ImageCount = 1;
  IETakeBitmap(out, bmp);
  return true;
}

// Appends to `out` only after the whole encode has succeeded; until then the stream writes into a
// local vector.
bool Encode(const TIEBitmap& bmp, OPJ_CODEC_FORMAT fmt, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return false;
  TIEBitmap tmp;
  const TIEBitmap& src = bmp.PixelFormat() == ie8g ? bmp : IEAsFormat(bmp, ie24RGB, tmp);
  const bool colour = src.PixelFormat() == ie24RGB;
  // Alpha is taken from `bmp`, here and in the row loop, so it does not depend on what the format
  // conversion carries over.
  const bool hasAlpha = bmp.AlphaChannelOrNull() != nullptr;
  const uint32_t nc = (colour ? 3 : 1) + (hasAlpha ? 1 : 0);
  const int w = src.Width(), h = src.Height();
  opj_image_cmptparm_t cp[4];
  std::memset(cp, 0, sizeof(cp));
  for (uint32_t c = 0; c < nc; ++c) {
    cp[c].dx = cp[c].dy = 1;
    cp[c].w = uint32_t(w);
    cp[c].h = uint32_t(h);
    cp[c].prec = 8;
    cp[c].sgnd = 0;
  }
  std::unique_ptr<opj_image_t, ImageCloser> img(
      opj_image_create(nc, cp, colour ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
  if (!img) return false;
  // opj_image_create sets up the components but not the picture area, which the encoder needs.
  img->x0 = img->y0 = 0;
  img->x1 = uint32_t(w);
  img->y1 = uint32_t(h);
  if (hasAlpha) img->comps[nc - 1].alpha = 1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.GetScanline(y);
    const uint8_t* a = IEAlphaRow(bmp, y);
    const size_t base = size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) {
      const size_t i = base + size_t(x);
      if (colour) {
        img->comps[0].data[i] = s[2];
        img->comps[1].data[i] = s[1];
        img->comps[2].data[i] = s[0];
        s += 3;
      } else {
        img->comps[0].data[i] = *s++;
      }
      if (a) img->comps[nc - 1].data[i] = a[x];
    }
  }
  opj_cparameters_t ep;
  opj_set_default_encoder_parameters(&ep);
  ep.tcp_numlayers = 1;
  // A J2000_Rate of 20 asks for 20:1 with the irreversible wavelet. At 1 or less the rate is 0,
  // meaning no limit, and the wavelet is reversible; lossless output needs both.
  ep.tcp_rates[0] = float(params.J2000_Rate > 1 ? params.J2000_Rate : 0);
  ep.irreversible = params.J2000_Rate > 1 ? 1 : 0;
  ep.cp_disto_alloc = 1;
  // The colour transform works on the first three components, so grey must go without it and alpha
  // stays untouched.
  ep.tcp_mct = colour ? 1 : 0;
  // Fewer resolution levels for small pictures (each level halves the size).
  int levels = 6, side = std::min(w, h);
  while (levels > 1 && (side >> (levels - 1)) < 1) --levels;
  // The count includes the full size, so 6 means five halvings. A shorter side of 32 keeps 6,
  // while 5 gives 3 (5 >> 2 is 1).
  ep.numresolution = levels;
  std::unique_ptr<opj_codec_t, CodecCloser> codec(opj_create_compress(fmt));
  if (!codec) return false;
  Silence(codec.get());
  if (!opj_setup_encoder(codec.get(), &ep, img.get())) return false;
  std::vector<uint8_t> bytes;
  MemStream m;
  m.out = &bytes;
  auto stream = MakeStream(m, false);
  if (!stream) return false;
  if (!opj_start_compress(codec.get(), img.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get()))
    return false;
  stream.reset();  // flushes
  if (bytes.empty()) return false;
  out.insert(out.end(), bytes.begin(), bytes.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace

bool TryJP2(const uint8_t* d, size_t n) {
  static const uint8_t sig[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  return n >= 12 && std::memcmp(d, sig, 12) == 0;
}

bool TryJ2K(const uint8_t* d, size_t n) {
  // A code stream opens with the SOC marker (FF 4F), which SIZ (FF 51) must follow directly.
  return n >= 4 && d[0] == 0xFF && d[1] == 0x4F && d[2] == 0xFF && d[3] == 0x51;
}

bool ReadJP2(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  return TryJP2(data, size) && Decode(data, size, OPJ_CODEC_JP2, out, params);
}
bool ReadJ2K(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  return TryJ2K(data, size) && Decode(data, size, OPJ_CODEC_J2K, out, params);
}
bool WriteJP2(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  return Encode(bmp, OPJ_CODEC_JP2, params, out);
}
bool WriteJ2K(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  return Encode(bmp, OPJ_CODEC_J2K, params, out);
}

}  // namespace zz
