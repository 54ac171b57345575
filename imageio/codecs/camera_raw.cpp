// Camera raw through LibRaw (read only): demosaiced with the camera's white
// balance into 8-bit sRGB.
#include <libraw/libraw.h>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

// The image is allocated by LibRaw, so it must go back through dcraw_clear_mem rather than delete.
struct MemImageFree {
  void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};

// LibRaw holds large tables; keep it on the heap.
std::unique_ptr<LibRaw> Open(const uint8_t* data, size_t size) {
  if (!data || size < 16) return nullptr;
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  raw->imgdata.params.max_raw_memory_mb = 2048;
  // LibRaw reads from this buffer without copying it, so data must stay valid as long as the
  // returned object is in use.
  if (raw->open_buffer(const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS) return nullptr;
  return raw;
}

}  // namespace

bool TryCameraRaw(const uint8_t* data, size_t size) {
  // Opening only identifies the file and parses its metadata; no pixels are unpacked here.
  return Open(data, size) != nullptr;
}

bool ReadCameraRaw(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  auto raw = Open(data, size);
  if (!raw) return false;
  const auto& s = raw->imgdata.sizes;
  // Rejects impossible sizes before the costly unpacking. The processed image is checked again
  // below, since its dimensions can differ, for example after rotation.
  if (!IEValidSize(s.width, s.height)) return false;
  // These settings must be in place before dcraw_process, which applies them.
  raw->imgdata.params.output_bps = 8;
  raw->imgdata.params.use_camera_wb = 1;
  if (raw->unpack() != LIBRAW_SUCCESS) return false;
  if (raw->dcraw_process() != LIBRAW_SUCCESS) return false;
  int err = 0;
  std::unique_ptr<libraw_processed_image_t, MemImageFree> img(raw->dcraw_make_mem_image(&err));
  if (!img || err != LIBRAW_SUCCESS || img->type != LIBRAW_IMAGE_BITMAP || img->bits != 8) return false;
  const int w = img->width, h = img->height, colours = img->colors;
  if (!IEValidSize(w, h) || (colours != 1 && colours != 3)) return false;
  // Makes sure the row copies below stay inside the image data. The product is formed in 64 bits;
  // 6000 x 4000 with 3 colours needs 72,000,000 bytes.
  if (uint64_t(img->data_size) < uint64_t(w) * h * colours) return false;
  TIEBitmap bmp;
  if (!IEAllocatePicture(bmp, w, h, colours == 3 ? ie24RGB : ie8g, params)) return false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = img->data + size_t(y) * w * colours;
    uint8_t* d = bmp.GetScanline(y);
    if (colours == 1) {
      std::memcpy(d, src, size_t(w));
      continue;
    }
    for (int x = 0; x < w; ++x, src += 3, d += 3) {
      // LibRaw delivers RGB, while ie24RGB rows are stored blue first.
      d[0] = src[2];
      d[1] = src[1];
      d[2] = src[0];
    }
  }
  IESetReadInfo(params, w, h, ie48RGB);
  params.ImageCount = 1;
  IETakeBitmap(out, bmp);
  return true;
}

}  // namespace zz
