// PNG reading through libpng (the writer is png_write.cpp). libpng reports errors by longjmp, so every object that
// must be cleaned up lives in a state struct outside the setjmp frame.
#include <csetjmp>
#include <string>

#include <png.h>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/color_profile.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

struct MemReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void ReadCallback(png_structp png, png_bytep dst, png_size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  if (n > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(dst, r->data + r->pos, n);
  r->pos += n;
}

void Silent(png_structp, png_const_charp) {}

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct ReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  MemReader reader{};
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  TIEBitmap bmp;
  TIEColorProfileTransform profile;
  ~ReadState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Splits one decoded row (samples of `bytes` bytes, `ch` channels, last one
// alpha when hasAlpha) into the bitmap row and its alpha row.
void StoreRow(const uint8_t* src, int w, int ch, int bytes, bool hasAlpha, bool rgb,
              uint8_t* dst, uint8_t* alpha) {
  const int colour = hasAlpha ? ch - 1 : ch;
  const int step = ch * bytes;
  if (bytes == 1) {
    for (int x = 0; x < w; ++x, src += step) {
      if (rgb) {
        dst[0] = src[0]; dst[1] = src[1]; dst[2] = src[2];  // already B, G, R
        dst += 3;
      } else {
        *dst++ = src[0];
      }
      if (alpha) alpha[x] = src[colour];
    }
  } else {
    auto* d16 = reinterpret_cast<uint16_t*>(dst);
    for (int x = 0; x < w; ++x, src += step) {
      const auto* s16 = reinterpret_cast<const uint16_t*>(src);  // native order after swap
      for (int c = 0; c < colour; ++c) *d16++ = s16[c];
      if (alpha) alpha[x] = uint8_t((s16[colour] + 128) / 257);
    }
  }
}

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The whole file is at hand, so a chunk that claims more bytes than remain
// is refused here, before libpng reserves memory for its claim. Returns the
// reason, or an empty string when every chunk up to IEND (or the end) fits.
std::string ChunkThatDoesNotFit(const uint8_t* data, size_t size) {
  size_t pos = 8;
  while (size - pos >= 8) {
    const uint32_t len = BigEndian32(data + pos);
    const std::string type(reinterpret_cast<const char*>(data + pos + 4), 4);
    const size_t remain = size - pos - 8;
    if (len > 0x7FFFFFFFu || size_t(len) + 4 > remain) {
      std::string t;
      for (char c : type) t += (c >= 0x20 && c < 0x7F) ? c : '?';
      return "the PNG chunk \"" + t + "\" claims " + std::to_string(len) + " bytes but only " +
             std::to_string(remain < 4 ? 0 : remain - 4) + " remain";
    }
    if (type == "IEND") break;
    pos += size_t(len) + 12;
  }
  return {};
}

bool Decode(ReadState& s, TIOParams& params) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_read_fn(s.png, &s.reader, ReadCallback);
  png_set_user_limits(s.png, kMaxBitmapSide, kMaxBitmapSide);
  png_set_chunk_malloc_max(s.png, 64u << 20);
  png_set_chunk_cache_max(s.png, 1000);  // ancillary chunks kept (text, sPLT, unknown)
  png_read_info(s.png, s.info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, ctype = 0, interlace = 0;
  png_get_IHDR(s.png, s.info, &w, &h, &depth, &ctype, &interlace, nullptr, nullptr);
  if (!IEValidSize(w, h)) return false;
  const bool trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  const bool greyType = (ctype & PNG_COLOR_MASK_COLOR) == 0;
  TIEPixelFormat native = greyType ? (depth == 1 ? ie1g : depth == 16 ? ie16g : ie8g)
                                   : (ctype == PNG_COLOR_TYPE_PALETTE ? ie8p
                                                                       : depth == 16 ? ie48RGB : ie24RGB);
  const bool bilevel = greyType && depth == 1 && !trns && !(ctype & PNG_COLOR_MASK_ALPHA);
  if (!bilevel) {
    if (ctype == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (greyType && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (trns) png_set_tRNS_to_alpha(s.png);
  }
  if (depth == 16) png_set_swap(s.png);  // uint16 in native (little-endian) order
  png_set_bgr(s.png);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  const int ch = png_get_channels(s.png, s.info);
  const int outDepth = png_get_bit_depth(s.png, s.info);
  const size_t rowBytes = png_get_rowbytes(s.png, s.info);
  const bool hasAlpha = !bilevel && (ch == 2 || ch == 4);
  const bool rgb = ch >= 3;
  TIEPixelFormat pf = bilevel ? ie1g : rgb ? (outDepth == 16 ? ie48RGB : ie24RGB)
                                           : (outDepth == 16 ? ie16g : ie8g);
  // Deflate expands at most about 1032:1, so a picture far bigger than the
  // data could hold is a lie; refuse it before reserving memory for it.
  if (rowBytes == 0 || uint64_t(rowBytes + 1) * h > uint64_t(s.reader.size) * 1032 + (1u << 20))
    return false;
  if (!s.bmp.Allocate(int(w), int(h), pf)) {
    params.SetNoMemory(w, h);
    return false;
  }
  png_charp iccName = nullptr;
  int iccCompression = 0;
  png_bytep icc = nullptr;
  png_uint_32 iccLen = 0;
  TIEProfileLayout layout;
  if (!bilevel && IEProfileLayoutOf(pf, layout) &&
      png_get_iCCP(s.png, s.info, &iccName, &iccCompression, &icc, &iccLen) && icc) {
    s.profile.Open(icc, iccLen, layout);
    params.ICC_Present = true;
  }
  // Without alpha libpng's rows are the bitmap's own (B, G, R order, native
  // 16-bit samples, packed bits); decode straight into it.
  const bool direct = !hasAlpha && rowBytes <= size_t(s.bmp.RowLen());
  s.rows.resize(h);
  if (direct) {
    for (png_uint_32 y = 0; y < h; ++y) s.rows[y] = s.bmp.GetScanline(int(y));
  } else {
    s.pixels.resize(rowBytes * h);
    for (png_uint_32 y = 0; y < h; ++y) s.rows[y] = s.pixels.data() + rowBytes * y;
  }
  png_read_image(s.png, s.rows.data());
  png_read_end(s.png, nullptr);
  TIEBitmap* alpha = hasAlpha ? s.bmp.AlphaChannel() : nullptr;
  for (png_uint_32 y = 0; y < h; ++y) {
    uint8_t* dst = s.bmp.GetScanline(int(y));
    if (direct) {
      s.profile.ConvertRow(dst, dst, int(w));
      continue;
    }
    StoreRow(s.rows[y], int(w), ch, outDepth / 8, hasAlpha, rgb, dst,
             alpha ? alpha->GetScanline(int(y)) : nullptr);
    s.profile.ConvertRow(dst, dst, int(w));
  }
  IESetReadInfo(params, int(w), int(h), native);
  params.ImageCount = 1;
  return true;
}

}  // namespace

bool ReadPNG(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || !TryPNG(data, size)) return false;
  ReadState s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, Silent);
  if (!s.png) return false;
  s.info = png_create_info_struct(s.png);
  if (!s.info) return false;
  s.reader = {data, size, 0};
  if (std::string bad = ChunkThatDoesNotFit(data, size); !bad.empty()) {
    params.ErrorReason = bad;
    return false;
  }
  TIOParams p = params;
  if (!Decode(s, p)) {
    // Only the reason of the failure reaches the caller's parameters.
    params.SetError(p.ErrorKind, p.ErrorReason);
    return false;
  }
  params = p;
  IETakeBitmap(out, s.bmp);
  return true;
}

bool TryPNG(const uint8_t* data, size_t size) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= 8 && std::memcmp(data, sig, 8) == 0;
}

}  // namespace zz
