// HEIF and AVIF through libheif: the primary image with its alpha and ICC
// profile, upright (the file's rotation and mirroring are applied). Writes
// HEIC, or AVIF when the target extension names it, with whatever encoder the
// installed libheif offers.
#include <libheif/heif.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/isolated_run.h"
#include "imageio/codecs/codecs.h"
#include "imageio/codecs/color_profile.h"

namespace zz {

namespace {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct EncoderFree {
  void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextFree>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleFree>;
using ImagePtr = std::unique_ptr<heif_image, ImageFree>;
using EncoderPtr = std::unique_ptr<heif_encoder, EncoderFree>;

std::string Reason(const heif_error& e) {
  return e.message && *e.message ? std::string(e.message) : std::string("unknown libheif error");
}

// Decoded pictures above this size per file byte are refused before decoding:
// a few hundred bytes of grid description can name gigapixels.
constexpr int64_t kMaxPixelsPerByte = 4096;

// EXIF orientation (1..8) of the image's Exif block, 1 when absent. The
// block starts with the big-endian offset of the TIFF header.
int ExifOrientation(const heif_image_handle* h) {
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(h, "Exif", &id, 1) < 1) return 1;
  const size_t n = heif_image_handle_get_metadata_size(h, id);
  if (n < 12 || n > (size_t(1) << 20)) return 1;
  std::vector<uint8_t> b(n);
  if (heif_image_handle_get_metadata(h, id, b.data()).code != heif_error_Ok) return 1;
  const size_t skip = size_t(b[0]) << 24 | size_t(b[1]) << 16 | size_t(b[2]) << 8 | b[3];
  if (skip > n - 8) return 1;
  const uint8_t* t = b.data() + 4 + skip;
  const size_t len = n - 4 - skip;
  const bool le = t[0] == 'I' && t[1] == 'I';
  if (!le && !(t[0] == 'M' && t[1] == 'M')) return 1;
  auto u16 = [&](size_t o) { return o + 2 > len ? 0u : le ? unsigned(t[o] | t[o + 1] << 8) : unsigned(t[o] << 8 | t[o + 1]); };
  auto u32 = [&](size_t o) { return o + 4 > len ? 0u : uint32_t(u16(le ? o + 2 : o)) << 16 | u16(le ? o : o + 2); };
  const size_t ifd = u32(4);
  const unsigned count = u16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + size_t(i) * 12;
    if (e + 12 > len) break;
    if (u16(e) == 0x0112) {
      const unsigned v = u16(e + 8);
      return v >= 1 && v <= 8 ? int(v) : 1;
    }
  }
  return 1;
}

// Coded pictures may be larger than their stated size by this much.
constexpr int64_t kCodedBlockPadding = 128;

// Whether the file describes a grid or overlay picture (made of others).
bool HasDerivedImage(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 <= size; ++i)
    if (std::memcmp(data + i, "grid", 4) == 0 || std::memcmp(data + i, "iovl", 4) == 0) return true;
  return false;
}

// Whether the file holds rotation or mirror properties, which libheif has
// applied; the EXIF orientation of such files describes the same turn again.
bool HasTransformBoxes(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 <= size; ++i)
    if (std::memcmp(data + i, "irot", 4) == 0 || std::memcmp(data + i, "imir", 4) == 0) return true;
  return false;
}

void ApplyOrientation(TIEBitmap& bmp, int o) {
  switch (o) {
    case 2: bmp.Flip(fdHorizontal); break;
    case 3: bmp.Rotate(180, ierNone, clNone); break;
    case 4: bmp.Flip(fdVertical); break;
    case 5: bmp.Rotate(270, ierNone, clNone); bmp.Flip(fdHorizontal); break;
    case 6: bmp.Rotate(270, ierNone, clNone); break;
    case 7: bmp.Rotate(270, ierNone, clNone); bmp.Flip(fdVertical); break;
    case 8: bmp.Rotate(90, ierNone, clNone); break;
    default: break;
  }
}

heif_compression_format TargetFormat(const TIOParams& params) {
  const std::string& e = params.TargetExtension;
  return e == "avif" || e == "avifs" ? heif_compression_AV1 : heif_compression_HEVC;
}

}  // namespace

bool TryHEIF(const uint8_t* data, size_t size) {
  if (!data || size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
  const heif_filetype_result r = heif_check_filetype(data, int(size < 4096 ? size : 4096));
  return r == heif_filetype_yes_supported || r == heif_filetype_yes_unsupported;
}

bool HEIFCanWrite(bool avif) {
  return heif_have_encoder_for_format(avif ? heif_compression_AV1 : heif_compression_HEVC) != 0;
}

bool ReadHEIF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || !TryHEIF(data, size)) return IEFail(params, "not a HEIF or AVIF file");
  ContextPtr ctx(heif_context_alloc());
  if (!ctx) return IEFail(params, "out of memory");
  heif_context_set_maximum_image_size_limit(ctx.get(), kMaxBitmapSide);
  heif_error err = heif_context_read_from_memory_without_copy(ctx.get(), data, size, nullptr);
  if (err.code != heif_error_Ok) return IEFail(params, Reason(err));
  heif_image_handle* raw = nullptr;
  err = heif_context_get_primary_image_handle(ctx.get(), &raw);
  HandlePtr handle(raw);
  if (err.code != heif_error_Ok || !handle) return IEFail(params, Reason(err));
  const int64_t hw = heif_image_handle_get_width(handle.get());
  const int64_t hh = heif_image_handle_get_height(handle.get());
  // The stored size before cropping and turning is what gets decoded.
  const int64_t iw = heif_image_handle_get_ispe_width(handle.get());
  const int64_t ih = heif_image_handle_get_ispe_height(handle.get());
  const int64_t allowed = std::min<int64_t>(kMaxBitmapPixels, int64_t(size) * kMaxPixelsPerByte + (int64_t(1) << 20));
  auto outOfRange = [&](int64_t w, int64_t h) {
    return IEFail(params, "the picture size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range");
  };
  if (!IEValidSize(hw, hh) || hw * hh > allowed) return outOfRange(hw, hh);
  if (iw > 0 && ih > 0 && (!IEValidSize(iw, ih) || iw * ih > allowed)) return outOfRange(iw, ih);
  // Grid and overlay pictures are assembled on a canvas of the size their
  // own description states, which libheif holds to a per-side limit only:
  // from here on that limit is the checked size, plus the padding of coded
  // pictures to whole blocks (64 px for HEVC). A square canvas of that side
  // must fit the budget too.
  const int64_t side = std::max({hw, hh, iw, ih}) + kCodedBlockPadding;
  if (HasDerivedImage(data, size) && side * side > allowed) return outOfRange(hw, hh);
  heif_context_set_maximum_image_size_limit(ctx.get(), int(std::min<int64_t>(side, kMaxBitmapSide)));
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> opts(
      heif_decoding_options_alloc(), heif_decoding_options_free);
  if (opts) opts->convert_hdr_to_8bit = 1;
  // libheif and its decoders assert and read out of bounds on some damaged
  // files: the decode runs in a child of its own that writes the rows into
  // shared memory behind a header and a completion mark.
  const int bpp = alpha ? 4 : 3;
  struct THeader {
    uint32_t Mark;
    int32_t W, H;
    char Reason[240];
  };
  constexpr uint32_t kDecoded = 0x46494548;
  TIESharedBuffer shared;
  if (!shared.Allocate(sizeof(THeader) + size_t(hw) * size_t(hh) * size_t(bpp))) {
    params.SetNoMemory(hw, hh);
    return false;
  }
  const unsigned seconds = unsigned(10 + hw * hh / 1'000'000);
  const TIEIsolatedOutcome outcome = IERunIsolated(seconds, [&]() -> int {
    THeader* hd = reinterpret_cast<THeader*>(shared.Data());
    heif_image* rawImg = nullptr;
    const heif_error e = heif_decode_image(handle.get(), &rawImg, heif_colorspace_RGB,
                                           alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                           opts.get());
    ImagePtr img(rawImg);
    if (e.code != heif_error_Ok || !img) {
      std::snprintf(hd->Reason, sizeof hd->Reason, "%s", Reason(e).c_str());
      return 2;
    }
    const int w = heif_image_get_width(img.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(img.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(img.get(), heif_channel_interleaved, &stride);
    if (!plane || !IEValidSize(w, h) || w > hw || h > hh || stride < w * bpp ||
        heif_image_get_bits_per_pixel_range(img.get(), heif_channel_interleaved) != 8)
      return 3;
    uint8_t* rows = shared.Data() + sizeof(THeader);
    for (int y = 0; y < h; ++y) std::memcpy(rows + size_t(y) * w * bpp, plane + int64_t(y) * stride, size_t(w) * bpp);
    hd->W = w;
    hd->H = h;
    hd->Mark = kDecoded;
    return 0;
  });
  const THeader* hd = reinterpret_cast<const THeader*>(shared.Data());
  if (outcome != ieioDone || hd->Mark != kDecoded) {
    if (outcome != ieioDone && outcome != ieioFailed)
      return IEFail(params, IEIsolatedFailure(outcome, "HEIF", seconds));
    // libheif's own words when it gave any.
    if (hd->Reason[0]) return IEFail(params, std::string(hd->Reason, strnlen(hd->Reason, sizeof hd->Reason)));
    return IEFail(params, "libheif delivered no usable pixels");
  }
  const int w = hd->W, h = hd->H;
  const uint8_t* plane = shared.Data() + sizeof(THeader);
  const int64_t stride = int64_t(w) * bpp;
  TIEBitmap bmp;
  if (!IEAllocatePicture(bmp, w, h, ie24RGB, params)) return false;
  TIEBitmap* a = alpha ? bmp.AlphaChannel() : nullptr;
  if (alpha && !a) return IEFail(params, "out of memory");
  // libheif returns straight colours even for premultiplied files.
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = plane + int64_t(y) * stride;
    uint8_t* d = bmp.GetScanline(y);
    uint8_t* ar = a ? a->GetScanline(y) : nullptr;
    for (int x = 0; x < w; ++x, s += bpp, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (ar) ar[x] = s[3];
    }
  }
  if (heif_image_handle_get_color_profile_type(handle.get()) != heif_color_profile_type_not_present) {
    const size_t n = heif_image_handle_get_raw_color_profile_size(handle.get());
    if (n > 0 && n <= kMaxICCProfileSize) {
      std::vector<uint8_t> icc(n);
      if (heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code == heif_error_Ok)
        IEApplyColorProfile(bmp, icc.data(), n);
    }
  }
  // Files written from a camera JPEG may keep its EXIF orientation without
  // rotation properties; turn those upright as the JPEG would be.
  const int orientation = ExifOrientation(handle.get());
  if (orientation != 1 && !HasTransformBoxes(data, size)) ApplyOrientation(bmp, orientation);
  IESetReadInfo(params, bmp.Width(), bmp.Height(), ie24RGB);
  params.ImageCount = 1;
  IETakeBitmap(out, bmp);
  return true;
}

bool WriteHEIF(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return IEFail(params, "the picture is empty");
  const heif_compression_format fmt = TargetFormat(params);
  const char* kind = fmt == heif_compression_AV1 ? "AVIF" : "HEIC";
  if (!heif_have_encoder_for_format(fmt))
    return IEFail(params, std::string("this system's libheif has no ") + kind + " encoder");
  TIEBitmap tmp;
  const TIEBitmap& src = IEAsFormat(bmp, ie24RGB, tmp);
  const int w = src.Width(), h = src.Height();
  const bool alpha = bmp.AlphaChannelOrNull() != nullptr;
  heif_image* rawImg = nullptr;
  heif_error err = heif_image_create(w, h, heif_colorspace_RGB,
                                     alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImg);
  ImagePtr img(rawImg);
  if (err.code != heif_error_Ok) return IEFail(params, Reason(err));
  err = heif_image_add_plane(img.get(), heif_channel_interleaved, w, h, 8);
  if (err.code != heif_error_Ok) return IEFail(params, Reason(err));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(img.get(), heif_channel_interleaved, &stride);
  if (!plane) return IEFail(params, "out of memory");
  const int bpp = alpha ? 4 : 3;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.GetScanline(y);
    const uint8_t* a = IEAlphaRow(bmp, y);
    uint8_t* d = plane + int64_t(y) * stride;
    for (int x = 0; x < w; ++x, s += 3, d += bpp) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (alpha) d[3] = a[x];
    }
  }
  ContextPtr ctx(heif_context_alloc());
  if (!ctx) return IEFail(params, "out of memory");
  heif_encoder* rawEnc = nullptr;
  err = heif_context_get_encoder_for_format(ctx.get(), fmt, &rawEnc);
  EncoderPtr enc(rawEnc);
  if (err.code != heif_error_Ok || !enc) return IEFail(params, Reason(err));
  const int q = params.HEIF_Quality < 0 ? 0 : params.HEIF_Quality > 100 ? 100 : params.HEIF_Quality;
  err = params.HEIF_Lossless ? heif_encoder_set_lossless(enc.get(), 1) : heif_encoder_set_lossy_quality(enc.get(), q);
  if (err.code != heif_error_Ok) return IEFail(params, Reason(err));
  // Lossless means RGB coded as is (no YCbCr matrix, no chroma subsampling).
  std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> eo(heif_encoding_options_alloc(),
                                                                              heif_encoding_options_free);
  std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> nclx(
      params.HEIF_Lossless ? heif_nclx_color_profile_alloc() : nullptr, heif_nclx_color_profile_free);
  if (nclx && eo) {
    nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
    nclx->full_range_flag = 1;
    eo->output_nclx_profile = nclx.get();
    heif_image_set_nclx_color_profile(img.get(), nclx.get());
    heif_encoder_set_parameter_string(enc.get(), "chroma", "444");
  }
  err = heif_context_encode_image(ctx.get(), img.get(), enc.get(), eo.get(), nullptr);
  if (err.code != heif_error_Ok) return IEFail(params, Reason(err));
  std::vector<uint8_t> bytes;
  heif_writer writer{};
  writer.writer_api_version = 1;
  writer.write = [](heif_context*, const void* d, size_t n, void* user) {
    auto* v = static_cast<std::vector<uint8_t>*>(user);
    const auto* p = static_cast<const uint8_t*>(d);
    v->insert(v->end(), p, p + n);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
  };
  err = heif_context_write(ctx.get(), &writer, &bytes);
  if (err.code != heif_error_Ok || bytes.empty()) return IEFail(params, Reason(err));
  out.insert(out.end(), bytes.begin(), bytes.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
