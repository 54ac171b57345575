// libpng called directly with its defaults (level, filters, one thread):
// the PNG baseline of the benchmarks.
#pragma once

#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "document/raster_image.h"

namespace zz::bench {

// Encodes a bitmap to PNG in memory and decodes PNG bytes to raw pixels, straight through libpng.
// PngEncode hands rows to libpng, which passes finished bytes to PngWrite, and that appends them
// to the output vector. PngDecode runs the other way: libpng pulls bytes through a cursor, and the
// rows land in one freshly allocated block. On both sides the pixels in memory are B, G, R.
inline void PngWrite(png_structp p, png_bytep d, png_size_t n) {
  auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  v->insert(v->end(), d, d + n);
}

// RGB, or RGBA when the picture has an alpha plane.
inline std::vector<uint8_t> PngEncode(const zz::TIEBitmap& b) {
  const bool alpha = b.AlphaChannelOrNull() != nullptr;
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, nullptr);
  png_set_IHDR(png, info, png_uint_32(b.Width()), png_uint_32(b.Height()), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG stores R, G, B, so libpng swaps the first and third bytes as it writes; alpha stays the
  // fourth byte.
  png_set_bgr(png);
  // Four bytes per pixel, used only to interleave the alpha plane; without alpha the scanline goes
  // to libpng directly.
  std::vector<uint8_t> row(size_t(b.Width()) * 4);
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* line = b.GetScanline(y);
    if (!alpha) {
      png_write_row(png, line);
      continue;
    }
    const uint8_t* a = b.AlphaChannelOrNull()->GetScanline(y);  // interleaving is part of the job
    for (int x = 0; x < b.Width(); ++x) {
      row[size_t(x) * 4] = line[x * 3];
      row[size_t(x) * 4 + 1] = line[x * 3 + 1];
      row[size_t(x) * 4 + 2] = line[x * 3 + 2];
      row[size_t(x) * 4 + 3] = a[x];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Read cursor over the caller's bytes, which it borrows; `pos` is the offset of the next unread
// byte.
struct PngSource {
  const uint8_t* data;
  size_t pos;
};

inline void PngDecode(const std::vector<uint8_t>& file, std::unique_ptr<uint8_t[]>& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngSource src{file.data(), 0};
  png_set_read_fn(png, &src, [](png_structp p, png_bytep d, png_size_t n) {
    auto* s = static_cast<PngSource*>(png_get_io_ptr(p));
    std::memcpy(d, s->data + s->pos, n);
    s->pos += n;
  });
  png_read_info(png, info);
  png_set_bgr(png);
  // Must follow png_set_bgr and precede png_get_rowbytes, so that the row size describes the
  // transformed output.
  png_read_update_info(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  pixels = std::make_unique_for_overwrite<uint8_t[]>(stride * h);
  // png_read_image takes a table of row pointers; row y starts at stride * y in the single block.
  std::vector<png_bytep> rows(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.get() + stride * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace zz::bench
