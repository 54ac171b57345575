// Multipage PCX (DCX): a magic number, a table of up to 1023 page offsets
// ended by 0, then the pages as complete PCX files.
#include <vector>

#include "imageio/codecs/byte_reader.h"
#include "imageio/codecs/small_codecs.h"

namespace zz {

namespace {

constexpr uint32_t kDcxMagic = 987654321;
constexpr int kMaxPages = 1023;
constexpr size_t kTableBytes = 4 + 4 * (kMaxPages + 1);

// Page offsets in file order; empty when the table is malformed.
std::vector<uint32_t> PageOffsets(const uint8_t* data, size_t size) {
  std::vector<uint32_t> pages;
  TByteReader r(data, size);
  if (r.U32LE() != kDcxMagic) return pages;
  for (int i = 0; i < kMaxPages; ++i) {
    const uint32_t off = r.U32LE();
    if (r.Failed() || off == 0) break;
    if (off < 8 || off >= size) return {};
    pages.push_back(off);
  }
  return pages;
}

}  // namespace

bool TryDCX(const uint8_t* data, size_t size) {
  return data && size >= 8 && LoadU32LE(data) == kDcxMagic && LoadU32LE(data + 4) != 0;
}

bool ReadDCX(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!TryDCX(data, size)) return false;
  const std::vector<uint32_t> pages = PageOffsets(data, size);
  if (pages.empty()) return false;
  const int index = params.ImageIndex;
  if (index < 0 || index >= static_cast<int>(pages.size())) return false;
  const size_t start = pages[static_cast<size_t>(index)];
  // A page ends at the next larger offset, or at the end of the file.
  size_t end = size;
  for (uint32_t off : pages)
    if (off > start && off < end) end = off;
  TIOParams local = params;
  if (!ReadPCX(data + start, end - start, out, local)) return false;
  params.Width = local.Width;
  params.Height = local.Height;
  params.OriginalWidth = local.OriginalWidth;
  params.OriginalHeight = local.OriginalHeight;
  params.NativePixelFormat = local.NativePixelFormat;
  params.ImageCount = static_cast<int32_t>(pages.size());
  return true;
}

bool WriteDCX(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  std::vector<uint8_t> page;
  if (!WritePCX(bmp, params, page)) return false;
  std::vector<uint8_t> o;
  o.reserve(kTableBytes + page.size());
  PutU32LE(o, kDcxMagic);
  PutU32LE(o, static_cast<uint32_t>(kTableBytes));
  o.resize(kTableBytes, 0);
  o.insert(o.end(), page.begin(), page.end());
  out.insert(out.end(), o.begin(), o.end());
  return true;
}

}  // namespace zz
