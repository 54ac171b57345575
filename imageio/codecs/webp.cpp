// WebP through libwebp: lossy or lossless (WEBP_Lossless), with alpha.
#include <webp/decode.h>
#include <webp/encode.h>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/codecs.h"

namespace zz {

// Bytes 4 to 7 hold the RIFF length, which is not compared; the form name at offset 8 tells WebP
// from other RIFF files such as AVI.
bool TryWebP(const uint8_t* data, size_t size) {
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

// Decodes into a local bitmap that is handed to out as the last step, so a failed read does not
// touch out.
bool ReadWebP(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || !TryWebP(data, size)) return false;
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(data, size, &f) != VP8_STATUS_OK) return false;
  if (!IEValidSize(f.width, f.height)) return false;
  // The limit below is 16,777,216 pixels plus 1024 for each byte of data: a 1000-byte file may
  // claim up to 17,801,216 pixels, while 16383 x 16383 is 268,402,689 and is refused.
  const int w = f.width, h = f.height;
  // A few bytes may claim 16383 x 16383 pixels; refuse claims far beyond
  // what the data could reasonably hold before reserving gigabytes.
  if (int64_t(w) * h > (int64_t(1) << 24) + int64_t(size) * 1024) return false;
  TIEBitmap bmp;
  if (!IEAllocatePicture(bmp, w, h, ie24RGB, params)) return false;
  if (!f.has_alpha) {
    // Straight into the bitmap's rows (one block, RowLen apart).
    if (!WebPDecodeBGRInto(data, size, bmp.GetScanline(0), size_t(bmp.RowLen()) * size_t(h),
                           int(bmp.RowLen())))
      return false;
    IESetReadInfo(params, w, h, ie24RGB);
    params.ImageCount = 1;
    IETakeBitmap(out, bmp);
    return true;
  }
  // libwebp delivers colour and alpha interleaved, but the bitmap keeps alpha in a separate
  // channel, so the pixels are decoded here first and split row by row.
  std::vector<uint8_t> bgra(size_t(w) * h * 4);
  if (!WebPDecodeBGRAInto(data, size, bgra.data(), bgra.size(), w * 4)) return false;
  // If no channel is returned, the colours are still read and the alpha values are dropped.
  TIEBitmap* alpha = bmp.AlphaChannel();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bgra.data() + size_t(y) * w * 4;
    uint8_t* d = bmp.GetScanline(y);
    uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
    for (int x = 0; x < w; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if (a) a[x] = s[3];
    }
  }
  IESetReadInfo(params, w, h, ie24RGB);
  params.ImageCount = 1;
  IETakeBitmap(out, bmp);
  return true;
}

bool WriteWebP(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty() || bmp.Width() > WEBP_MAX_DIMENSION || bmp.Height() > WEBP_MAX_DIMENSION) return false;
  TIEBitmap tmp;
  const TIEBitmap& src = IEAsFormat(bmp, ie24RGB, tmp);
  const int w = src.Width(), h = src.Height();
  // Alpha is taken from bmp, not from src, which may be the converted copy in tmp.
  const bool alpha = bmp.AlphaChannelOrNull() != nullptr;
  std::vector<uint8_t> packed(size_t(w) * h * (alpha ? 4 : 3));
  // Rows are packed without padding: 5 pixels take 20 bytes with alpha and 15 without.
  const int stride = w * (alpha ? 4 : 3);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.GetScanline(y);
    const uint8_t* a = IEAlphaRow(bmp, y);
    uint8_t* d = packed.data() + size_t(y) * stride;
    if (!alpha) {
      std::memcpy(d, s, size_t(w) * 3);
      continue;
    }
    for (int x = 0; x < w; ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = a[x];
    }
  }
  uint8_t* enc = nullptr;
  size_t len = 0;
  // Out-of-range qualities are clamped, so -5 becomes 0 and 150 becomes 100; the lossless calls do
  // not use the value.
  const float q = float(params.WEBP_Quality < 0 ? 0 : params.WEBP_Quality > 100 ? 100 : params.WEBP_Quality);
  if (params.WEBP_Lossless)
    len = alpha ? WebPEncodeLosslessBGRA(packed.data(), w, h, stride, &enc)
                : WebPEncodeLosslessBGR(packed.data(), w, h, stride, &enc);
  else
    len = alpha ? WebPEncodeBGRA(packed.data(), w, h, stride, q, &enc)
                : WebPEncodeBGR(packed.data(), w, h, stride, q, &enc);
  // The encoders return a length of 0 on failure. WebPFree accepts a null pointer, so both cases
  // can share this exit.
  if (len == 0 || !enc) {
    WebPFree(enc);
    return false;
  }
  out.insert(out.end(), enc, enc + len);
  WebPFree(enc);
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
