// GIF through giflib. Every frame is an image (ImageIndex, ImageCount); a
// frame is delivered on the logical screen with its transparent index and the
// area it does not cover in the alpha channel. Writing quantises to at most
// 256 colours by median cut (exact when the picture has few enough colours).
#include <gif_lib.h>

#include <algorithm>
#include <unordered_map>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/codecs.h"

namespace zz {

namespace {

// Borrowed view of the input. ReadFn keeps pos at or below size, so size - pos cannot wrap.
struct MemReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Returns fewer bytes than asked for at the end of the data, which giflib treats as a read error.
int ReadFn(GifFileType* g, GifByteType* buf, int n) {
  auto* r = static_cast<MemReader*>(g->UserData);
  if (n <= 0) return 0;
  size_t k = std::min(size_t(n), r->size - r->pos);
  std::memcpy(buf, r->data + r->pos, k);
  r->pos += k;
  return int(k);
}

int WriteFn(GifFileType* g, const GifByteType* buf, int n) {
  auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
  v->insert(v->end(), buf, buf + n);
  return n;
}

// Lets unique_ptr release the decoder on every early return; the close error is dropped, as the
// picture does not depend on it.
struct GifCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

// One image as stored: pixels holds w * h palette indices without row padding, and left and top
// place it on the logical screen. A transparent of -1 means no index is transparent.
struct Frame {
  int left = 0, top = 0, w = 0, h = 0;
  int transparent = -1;
  std::vector<GifColorType> colours;
  std::vector<uint8_t> pixels;
};

// Steps over the compressed blocks without decoding them, until giflib reports the end with a null
// block. This leaves the stream at the next record.
bool SkipImageData(GifFileType* g) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(g, &codeSize, &block) == GIF_ERROR) return false;
  while (block) {
    if (DGifGetCodeNext(g, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Must follow DGifGetImageDesc directly, because it takes the geometry from g->Image and then
// reads the rows that come next in the stream.
bool DecodeFrame(GifFileType* g, Frame& f, size_t dataSize) {
  const GifImageDesc& d = g->Image;
  f.left = d.Left;
  f.top = d.Top;
  f.w = d.Width;
  f.h = d.Height;
  if (!IEValidSize(f.w, f.h)) return false;
  // LZW cannot pack more than a few thousand pixels into a byte.
  if (uint64_t(f.w) * f.h > uint64_t(dataSize) * 4096 + 65536) return false;
  // A colour map local to the image takes precedence over the global one.
  const ColorMapObject* cm = d.ColorMap ? d.ColorMap : g->SColorMap;
  if (!cm || !cm->Colors || cm->ColorCount <= 0) return false;
  f.colours.assign(cm->Colors, cm->Colors + cm->ColorCount);
  // Padding to 256 entries makes any pixel byte a valid index, so ReadGIF can look colours up
  // without a range check.
  f.colours.resize(256, GifColorType{0, 0, 0});
  f.pixels.resize(size_t(f.w) * f.h);
  // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2, 6,
  // then 1, 3, 5, 7, 9.
  if (d.Interlace) {
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < f.h; y += step[pass])
        if (DGifGetLine(g, f.pixels.data() + size_t(y) * f.w, f.w) == GIF_ERROR) return false;
  } else {
    for (int y = 0; y < f.h; ++y)
      if (DGifGetLine(g, f.pixels.data() + size_t(y) * f.w, f.w) == GIF_ERROR) return false;
  }
  return true;
}

}  // namespace

bool TryGIF(const uint8_t* data, size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

bool ReadGIF(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  // 13 bytes are the 6-byte signature plus the 7-byte logical screen descriptor.
  if (!data || !TryGIF(data, size) || size < 13) return false;
  MemReader mem{data, size, 0};
  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> g(DGifOpen(&mem, ReadFn, &err));
  if (!g) return false;
  const int wanted = params.ImageIndex;
  int frames = 0, transparent = -1;
  bool got = false;
  Frame f;
  for (bool done = false; !done;) {
    GifRecordType type;
    if (DGifGetRecordType(g.get(), &type) == GIF_ERROR) break;  // the end, or junk after it
    switch (type) {
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(g.get(), &code, &ext) == GIF_ERROR) {
          done = true;
          break;
        }
        // ext[0] is the block length, bit 0 of ext[1] says whether a transparent index is given,
        // and ext[4] is that index. It is held until the next image record.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
          transparent = (ext[1] & 1) ? ext[4] : -1;
        // The remaining sub-blocks must be drained, or the next record type would be read from the
        // middle of the extension.
        while (ext && !done)
          if (DGifGetExtensionNext(g.get(), &ext) == GIF_ERROR) done = true;
        break;
      }
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(g.get()) == GIF_ERROR) {
          done = true;
          break;
        }
        // The loop runs on after the wanted image to count the rest for ImageCount. Damage in the
        // wanted image fails the read, while damage in another one only ends the count.
        if (frames == wanted) {
          f.transparent = transparent;
          if (!DecodeFrame(g.get(), f, size)) return false;
          got = true;
        } else if (!SkipImageData(g.get())) {
          done = true;
          break;
        }
        ++frames;
        // A graphics control block applies to one image only, so it must not carry over to the
        // next.
        transparent = -1;
        break;
      case TERMINATE_RECORD_TYPE:
      default:
        done = true;
        break;
    }
  }
  if (!got) return false;
  // The canvas grows when the frame sticks out: a screen width of 100 with a frame 20 wide at left
  // 90 gives 110.
  int sw = std::max(int(g->SWidth), f.left + f.w), sh = std::max(int(g->SHeight), f.top + f.h);
  // Limits a small frame on a huge screen. A 1 x 1 frame may have a 4096 x 4096 canvas, but 5000 x
  // 5000 is refused.
  if (!IEValidSize(sw, sh) || int64_t(sw) * sh > int64_t(f.w) * f.h * 16 + (int64_t(1) << 24))
    return false;
  TIEBitmap bmp;
  if (!IEAllocatePicture(bmp, sw, sh, ie24RGB, params)) return false;
  const bool covers = f.left == 0 && f.top == 0 && f.w == sw && f.h == sh;
  // An alpha channel is requested only if some pixel needs it: one outside the frame, or one that
  // really uses the transparent index.
  bool anyTransparent = !covers;
  if (!anyTransparent && f.transparent >= 0)
    anyTransparent = std::find(f.pixels.begin(), f.pixels.end(), uint8_t(f.transparent)) != f.pixels.end();
  TIEBitmap* alpha = anyTransparent ? bmp.AlphaChannel() : nullptr;
  for (int y = 0; y < sh; ++y) {
    uint8_t* d = bmp.GetScanline(y);
    uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
    const int fy = y - f.top;
    for (int x = 0; x < sw; ++x, d += 3) {
      const int fx = x - f.left;
      if (fy < 0 || fy >= f.h || fx < 0 || fx >= f.w) {
        d[0] = d[1] = d[2] = 255;
        // Reached only when the frame does not cover the canvas, which is also a case where alpha
        // was requested; hence no null test as below.
        a[x] = 0;
        continue;
      }
      uint8_t idx = f.pixels[size_t(fy) * f.w + fx];
      const GifColorType& c = f.colours[idx];
      d[0] = c.Blue;
      d[1] = c.Green;
      d[2] = c.Red;
      // A transparent of -1 matches no index, so such pixels become opaque.
      if (a) a[x] = idx == f.transparent ? 0 : 255;
    }
  }
  // Reports the palette format of the file, although the bitmap delivered is 24-bit.
  IESetReadInfo(params, sw, sh, ie8p);
  params.ImageCount = frames;
  IETakeBitmap(out, bmp);
  return true;
}

namespace {

struct ColourCount {
  uint8_t c[3];  // B, G, R
  uint32_t n;
};

// Median cut over the colour histogram: split the box with the widest
// weighted channel range at its weighted median until there are `limit`.
std::vector<GifColorType> MedianCut(std::vector<ColourCount> hist, int limit) {
  // A half-open range of hist. The boxes together cover the histogram without overlapping.
  struct Box {
    size_t begin, end;
  };
  // Returns the widest channel spread in the box and its channel in axis; on a tie the earlier
  // channel wins.
  auto range = [&](const Box& b, int& axis) {
    int best = -1;
    for (int ch = 0; ch < 3; ++ch) {
      uint8_t lo = 255, hi = 0;
      for (size_t i = b.begin; i < b.end; ++i) {
        lo = std::min(lo, hist[i].c[ch]);
        hi = std::max(hi, hist[i].c[ch]);
      }
      if (hi - lo > best) {
        best = hi - lo;
        axis = ch;
      }
    }
    return best;
  };
  std::vector<Box> boxes{{0, hist.size()}};
  while (int(boxes.size()) < limit) {
    int pick = -1, pickAxis = 0;
    double pickScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2) continue;
      int axis = 0;
      int r = range(boxes[i], axis);
      uint64_t pop = 0;
      for (size_t k = boxes[i].begin; k < boxes[i].end; ++k) pop += hist[k].n;
      // Weighting by pixel count favours colours that fill much of the picture: a spread of 10
      // over 1000 pixels (10000) beats a spread of 200 over 40 (8000).
      double score = double(r) * double(pop);
      if (r > 0 && score > pickScore) {
        pickScore = score;
        pick = int(i);
        pickAxis = axis;
      }
    }
    // No box can be divided further, so the palette stays smaller than limit.
    if (pick < 0) break;
    Box b = boxes[size_t(pick)];
    // Sorting only inside the box keeps the ranges of the other boxes valid.
    std::sort(hist.begin() + long(b.begin), hist.begin() + long(b.end),
              [&](const ColourCount& x, const ColourCount& y) { return x.c[pickAxis] < y.c[pickAxis]; });
    uint64_t total = 0, acc = 0;
    for (size_t k = b.begin; k < b.end; ++k) total += hist[k].n;
    size_t cut = b.begin + 1;
    // Stopping at end - 1 leaves both halves non-empty. Counts 5, 1, 1, 1 cut after the first
    // colour, and 1, 1, 1, 5 after the third.
    for (size_t k = b.begin; k < b.end - 1; ++k) {
      acc += hist[k].n;
      cut = k + 1;
      if (acc * 2 >= total) break;
    }
    boxes[size_t(pick)] = {b.begin, cut};
    boxes.push_back({cut, b.end});
  }
  std::vector<GifColorType> pal;
  for (const Box& b : boxes) {
    uint64_t s[3] = {0, 0, 0}, n = 0;
    for (size_t k = b.begin; k < b.end; ++k) {
      for (int ch = 0; ch < 3; ++ch) s[ch] += uint64_t(hist[k].c[ch]) * hist[k].n;
      n += hist[k].n;
    }
    if (n == 0) continue;
    // Mean colour weighted by pixel count, rounded to nearest: three pixels of 10 and one of 13
    // give (43 + 2) / 4 = 11. The sums are in B, G, R order, so they are swapped here.
    pal.push_back(GifColorType{uint8_t((s[2] + n / 2) / n), uint8_t((s[1] + n / 2) / n),
                               uint8_t((s[0] + n / 2) / n)});
  }
  return pal;
}

}  // namespace

bool WriteGIF(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  // GIF stores width and height in 16 bits.
  if (bmp.IsEmpty() || bmp.Width() > 65535 || bmp.Height() > 65535) return false;
  TIEBitmap tmp;
  const TIEBitmap& src = IEAsFormat(bmp, ie24RGB, tmp);
  const int w = src.Width(), h = src.Height();
  const TIEBitmap* alphaBmp = bmp.AlphaChannelOrNull();
  // GIF has no partial transparency, so alpha below 128 becomes fully clear and the rest opaque.
  auto isClear = [&](int x, int y) { return alphaBmp && alphaBmp->GetScanline(y)[x] < 128; };

  std::unordered_map<uint32_t, uint32_t> counts;
  bool anyClear = false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.GetScanline(y);
    for (int x = 0; x < w; ++x, s += 3) {
      // Clear pixels are not counted, so their hidden colours take no palette entries.
      if (isClear(x, y)) {
        anyClear = true;
        continue;
      }
      ++counts[uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16];
    }
  }
  // One entry is kept back for the transparent index when it is needed.
  const int limit = anyClear ? 255 : 256;
  std::vector<GifColorType> pal;
  if (int(counts.size()) <= limit) {
    for (const auto& [key, n] : counts)
      pal.push_back(GifColorType{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)});
  } else {
    std::vector<ColourCount> hist;
    hist.reserve(counts.size());
    for (const auto& [key, n] : counts)
      hist.push_back({{uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16)}, n});
    pal = MedianCut(std::move(hist), limit);
  }
  // Happens when every pixel is clear and no colour was counted.
  if (pal.empty()) pal.push_back(GifColorType{255, 255, 255});
  const int transparentIndex = anyClear ? int(pal.size()) : -1;
  if (anyClear) pal.push_back(GifColorType{255, 255, 255});
  // GIF colour maps have a power of two entries. Five colours plus the transparent one, at index
  // 5, make 6 and are padded to 8.
  int mapSize = 2;
  while (mapSize < int(pal.size())) mapSize *= 2;
  pal.resize(size_t(mapSize), GifColorType{0, 0, 0});

  // Nearest palette entry per distinct colour, remembered.
  std::unordered_map<uint32_t, uint8_t> nearest;
  // With transparency the search ends before the reserved entry, so an opaque pixel cannot turn
  // clear by matching its white.
  const int usable = anyClear ? transparentIndex : int(pal.size());
  auto lookup = [&](const uint8_t* s) {
    uint32_t key = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16;
    auto it = nearest.find(key);
    if (it != nearest.end()) return it->second;
    int best = 0, bestD = INT32_MAX;
    for (int i = 0; i < usable; ++i) {
      int db = pal[size_t(i)].Blue - s[0], dg = pal[size_t(i)].Green - s[1], dr = pal[size_t(i)].Red - s[2];
      // Squared distance weighted by channel, green most and blue least. The largest value, 9 *
      // 255 * 255, fits easily in an int.
      int dist = dr * dr * 3 + dg * dg * 4 + db * db * 2;
      if (dist < bestD) {
        bestD = dist;
        best = i;
      }
    }
    nearest.emplace(key, uint8_t(best));
    return uint8_t(best);
  };

  std::vector<uint8_t> bytes;
  int err = 0;
  // bytes receives everything giflib writes, including what it writes on closing, so it must
  // outlive g.
  GifFileType* g = EGifOpen(&bytes, WriteFn, &err);
  if (!g) return false;
  bool ok = false;
  ColorMapObject* cmap = GifMakeMapObject(mapSize, pal.data());
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  // Runs once; break jumps to the shared cleanup below with ok still false.
  do {
    if (!cmap) break;
    // Selects GIF89a, which the graphics control extension belongs to. It has to come before the
    // screen descriptor, as the header is written with that.
    EGifSetGifVersion(g, true);
    if (EGifPutScreenDesc(g, w, h, 8, 0, cmap) == GIF_ERROR) break;
    if (anyClear) {
      // Flag bit 0 turns transparency on, the two zeros are the delay, and the index comes last.
      // The block must precede the image it applies to.
      GifByteType gce[4] = {1, 0, 0, GifByteType(transparentIndex)};
      if (EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_ERROR) break;
    }
    if (EGifPutImageDesc(g, 0, 0, w, h, false, nullptr) == GIF_ERROR) break;
    bool rowsOk = true;
    for (int y = 0; y < h && rowsOk; ++y) {
      const uint8_t* s = src.GetScanline(y);
      for (int x = 0; x < w; ++x, s += 3)
        line[size_t(x)] = isClear(x, y) ? GifPixelType(transparentIndex) : lookup(s);
      rowsOk = EGifPutLine(g, line.data(), w) != GIF_ERROR;
    }
    ok = rowsOk;
  } while (false);
  if (cmap) GifFreeMapObject(cmap);
  // Closing writes the trailer and frees g, so it runs on failure too and bytes is complete only
  // afterwards. out is appended to only once all has succeeded.
  if (EGifCloseFile(g, &err) == GIF_ERROR) ok = false;
  if (!ok || bytes.empty()) return false;
  out.insert(out.end(), bytes.begin(), bytes.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
