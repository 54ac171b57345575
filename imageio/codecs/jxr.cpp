// JPEG XR (HD Photo) through jxrlib: any pixel format the library converts to
// 8-bit BGR or BGRA is read, with its alpha; writes lossless 24-bit BGR or
// 32-bit BGRA.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imageio/codecs/codec_util.h"
#include "imageio/codecs/codecs.h"
#include "imageio/codecs/isolated_run.h"

// Last: jxrlib's headers define macros (min, max, Bool ...) that clash with
// the standard library.
extern "C" {
#include <JXRGlue.h>
}
#undef min
#undef max

namespace zz {

namespace {

// A growing in-memory stream for the encoder (jxrlib's own memory stream has
// a fixed size). The vector lives in the caller.
struct TGrowStream {
  std::vector<uint8_t>* Bytes;
  size_t Pos;
};

TGrowStream* GrowOf(WMPStream* s) { return static_cast<TGrowStream*>(s->state.pvObj); }

ERR GrowClose(WMPStream** s) {
  if (s && *s) {
    delete GrowOf(*s);
    std::free(*s);
    *s = nullptr;
  }
  return WMP_errSuccess;
}
Bool GrowEOS(WMPStream* s) { return GrowOf(s)->Pos >= GrowOf(s)->Bytes->size(); }
ERR GrowRead(WMPStream* s, void* pv, size_t cb) {
  TGrowStream* g = GrowOf(s);
  if (cb > g->Bytes->size() || g->Pos > g->Bytes->size() - cb) return WMP_errBufferOverflow;
  std::memcpy(pv, g->Bytes->data() + g->Pos, cb);
  g->Pos += cb;
  return WMP_errSuccess;
}
ERR GrowWrite(WMPStream* s, const void* pv, size_t cb) {
  TGrowStream* g = GrowOf(s);
  if (g->Pos + cb > g->Bytes->size()) g->Bytes->resize(g->Pos + cb);
  if (cb) std::memcpy(g->Bytes->data() + g->Pos, pv, cb);
  g->Pos += cb;
  return WMP_errSuccess;
}
ERR GrowSetPos(WMPStream* s, size_t pos) {
  GrowOf(s)->Pos = pos;
  return WMP_errSuccess;
}
ERR GrowGetPos(WMPStream* s, size_t* pos) {
  *pos = GrowOf(s)->Pos;
  return WMP_errSuccess;
}

WMPStream* NewGrowStream(std::vector<uint8_t>& bytes) {
  auto* s = static_cast<WMPStream*>(std::calloc(1, sizeof(WMPStream)));
  if (!s) return nullptr;
  s->state.pvObj = new TGrowStream{&bytes, 0};
  s->Close = GrowClose;
  s->EOS = GrowEOS;
  s->Read = GrowRead;
  s->Write = GrowWrite;
  s->SetPos = GrowSetPos;
  s->GetPos = GrowGetPos;
  return s;
}

// jxrlib asserts (and so aborts the program) on some values it does not
// check itself; refuse those before it sees them: the first directory must
// lie wholly in the file (jxrlib reads an entry cut by the end as if it were
// there), its transformation must name one of the 8 orientations and its
// descriptive tags must have the types jxrlib reads them as.
bool SaneDirectory(const uint8_t* d, size_t n) {
  auto u16 = [&](size_t o) { return uint32_t(d[o] | d[o + 1] << 8); };
  auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
  const size_t ifd = u32(4);
  if (ifd < 8 || ifd > n - 2) return false;
  const size_t count = u16(ifd);
  if (count * 12 > n - ifd - 2) return false;
  // jxrlib keeps only the last value of a tag named twice and leaks the
  // others; a directory names each tag once.
  std::vector<uint16_t> tags(count);
  for (size_t i = 0; i < count; ++i) tags[i] = uint16_t(u16(ifd + 2 + i * 12));
  std::sort(tags.begin(), tags.end());
  if (std::adjacent_find(tags.begin(), tags.end()) != tags.end()) return false;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + i * 12;
    const uint32_t tag = u16(e), type = u16(e + 2);
    const uint32_t values = u32(e + 4);
    // A text value: in the entry up to 4 bytes, else where the entry points;
    // jxrlib wants it whole and ending in `zeros` zero bytes.
    auto terminated = [&](size_t zeros) {
      if (values < zeros) return false;
      const size_t at = values <= 4 ? e + 8 : u32(e + 8);
      if (at > n || values > n - at) return false;
      for (size_t k = 1; k <= zeros; ++k)
        if (d[at + values - k] != 0) return false;
      return true;
    };
    // Text tags (document name, description, make, model, page name,
    // software, date, artist, host, copyright, image id) are ASCII.
    for (uint32_t text : {0x010Du, 0x010Eu, 0x010Fu, 0x0110u, 0x011Du, 0x0131u, 0x0132u, 0x013Bu, 0x013Cu,
                          0x8298u, 0xA420u})
      if (tag == text && (type != 2 || !terminated(1))) return false;
    // Ratings are one short, the page number two, the caption UTF-16 in
    // bytes.
    if ((tag == 0x4746 || tag == 0x4749) && (type != 3 || values != 1)) return false;
    if (tag == 0x0129 && (type != 3 || values != 2)) return false;
    if (tag == 0x9C9B && ((type != 1 && type != 7) || values % 2 != 0 || !terminated(2))) return false;
    // The library reads the whole value field as the orientation.
    if (tag == 0xBC02 && u32(e + 8) >= 8) return false;
  }
  return true;
}

// Pixels of the picture the codestream header at `offset` describes (the
// image or its alpha plane), 0 when there is none. jxrlib sizes its buffers
// from it, not from the directory.
int64_t CodestreamPixels(const uint8_t* d, size_t n, size_t offset) {
  if (offset > n || n - offset < 20 || std::memcmp(d + offset, "WMPHOTO", 8) != 0) return 0;
  const uint8_t* h = d + offset;
  auto be16 = [&](size_t o) { return int64_t(h[o]) << 8 | h[o + 1]; };
  const bool shortHeader = (h[10] & 0x80) != 0;
  const int64_t w = shortHeader ? be16(12) + 1 : (be16(12) << 16 | be16(14)) + 1;
  const int64_t ht = shortHeader ? be16(14) + 1 : (be16(16) << 16 | be16(18)) + 1;
  // Long headers state up to 2^32 a side; the product would overflow.
  if (w > kMaxBitmapPixels || ht > kMaxBitmapPixels) return INT64_MAX;
  return w * ht;
}

// The offsets of the image and alpha codestreams in the first directory,
// which SaneDirectory found whole.
void CodestreamOffsets(const uint8_t* d, size_t& image, size_t& alpha) {
  image = alpha = 0;
  auto u16 = [&](size_t o) { return uint32_t(d[o] | d[o + 1] << 8); };
  auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
  const size_t ifd = u32(4), count = u16(ifd);
  for (size_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + i * 12;
    if (u16(e) == 0xBCC0) image = u32(e + 8);
    if (u16(e) == 0xBCC2) alpha = u32(e + 8);
  }
}

}  // namespace

// "II" 0xBC and a version byte of 0 or 1 (the HD Photo container).
bool TryHDP(const uint8_t* d, size_t n) {
  return n >= 8 && d[0] == 'I' && d[1] == 'I' && d[2] == 0xBC && d[3] <= 1;
}

bool ReadHDP(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!data || !TryHDP(data, size)) return IEFail(params, "not a JPEG XR file");
  if (!SaneDirectory(data, size)) return IEFail(params, "the JPEG XR header is damaged");
  WMPStream* stream = nullptr;
  // The decoder only reads; the memory stream wants a mutable pointer.
  if (CreateWS_Memory(&stream, const_cast<uint8_t*>(data), size) != WMP_errSuccess || !stream)
    return IEFail(params, "out of memory");
  PKImageDecode* dec = nullptr;
  if (PKImageDecode_Create_WMP(&dec) != WMP_errSuccess || !dec) {
    stream->Close(&stream);
    return IEFail(params, "out of memory");
  }
  struct Cleanup {
    PKImageDecode*& dec;
    WMPStream*& stream;
    PKFormatConverter* fc = nullptr;
    ~Cleanup() {
      if (fc) fc->Release(&fc);
      if (dec) dec->Release(&dec);  // closes the stream once it owns it
      if (stream) stream->Close(&stream);
    }
  } cleanup{dec, stream};
  if (dec->Initialize(dec, stream) != WMP_errSuccess) return IEFail(params, "the JPEG XR header is damaged");
  dec->fStreamOwner = !0;
  stream = nullptr;
  U32 frames = 0;
  if (dec->GetFrameCount(dec, &frames) != WMP_errSuccess) frames = 1;
  I32 w = 0, h = 0;
  dec->GetSize(dec, &w, &h);
  if (!IEValidSize(w, h))
    return IEFail(params, "the picture size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range");
  // A few bytes can claim a huge picture; jxrlib allocates per macroblock row,
  // so refuse sizes far beyond what the data could hold.
  const int64_t allowed = int64_t(size) * 4096 + (int64_t(1) << 22);
  size_t imageAt = 0, alphaAt = 0;
  CodestreamOffsets(data, imageAt, alphaAt);
  if (int64_t(w) * h > allowed || CodestreamPixels(data, size, imageAt) > allowed ||
      CodestreamPixels(data, size, alphaAt) > allowed)
    return IEFail(params, "the JPEG XR data is too short for its picture size");
  PKPixelFormatGUID pf;
  if (dec->GetPixelFormat(dec, &pf) != WMP_errSuccess) return IEFail(params, "the JPEG XR pixel format is unknown");
  PKPixelInfo info{};
  info.pGUIDPixFmt = &pf;
  if (PixelFormatLookup(&info, LOOKUP_FORWARD) != WMP_errSuccess)
    return IEFail(params, "the JPEG XR pixel format is not supported");
  const bool alpha = (info.grBit & PK_pixfmtHasAlpha) != 0;
  // Decode the alpha plane too (the library's default leaves it out).
  dec->WMP.wmiSCP.uAlphaMode = alpha ? 2 : 0;
  const PKPixelFormatGUID& target = alpha ? GUID_PKPixelFormat32bppBGRA : GUID_PKPixelFormat24bppBGR;
  if (PKCodecFactory_CreateFormatConverter(&cleanup.fc) != WMP_errSuccess ||
      cleanup.fc->Initialize(cleanup.fc, dec, const_cast<char*>(".bmp"), target) != WMP_errSuccess)
    return IEFail(params, "this JPEG XR pixel format cannot be converted to 8-bit colour");
  const int bpp = alpha ? 4 : 3;
  // jxrlib writes whole macroblocks: pad the buffer to multiples of 16.
  const int64_t pw = (int64_t(w) + 15) / 16 * 16, ph = (int64_t(h) + 15) / 16 * 16;
  const U32 stride = U32(pw * bpp);
  // The codestream decoder reads out of bounds and asserts on damaged data
  // and leaks its context when it gives up: it runs in a child of its own
  // that writes the rows into shared memory behind a completion mark.
  constexpr uint32_t kDecoded = 0x52584A5A;
  constexpr size_t kHeader = 64;
  TIESharedBuffer shared;
  if (!shared.Allocate(kHeader + size_t(stride) * size_t(ph))) {
    params.SetNoMemory(w, h);
    return false;
  }
  uint8_t* const rows = shared.Data() + kHeader;
  // jxrlib decodes several megapixels a second; a second per 2 megapixels
  // leaves room for a busy machine, and only a looping decoder reaches it.
  const unsigned seconds = unsigned(5 + int64_t(w) * h / 2'000'000);
  const TIEIsolatedOutcome outcome = IERunIsolated(seconds, [&]() -> int {
    PKRect rect{0, 0, w, h};
    if (cleanup.fc->Copy(cleanup.fc, &rect, rows, stride) != WMP_errSuccess) return 2;
    std::memcpy(shared.Data(), &kDecoded, sizeof kDecoded);
    return 0;
  });
  uint32_t mark = 0;
  std::memcpy(&mark, shared.Data(), sizeof mark);
  // A child that returned without its mark did not decode the whole picture.
  if (outcome != ieioDone || mark != kDecoded)
    return IEFail(params, IEIsolatedFailure(outcome == ieioDone ? ieioFailed : outcome, "JPEG XR", seconds));
  TIEBitmap bmp;
  if (!IEAllocatePicture(bmp, w, h, ie24RGB, params)) return false;
  TIEBitmap* a = alpha ? bmp.AlphaChannel() : nullptr;
  if (alpha && !a) return IEFail(params, "out of memory");
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = rows + size_t(y) * stride;
    uint8_t* d = bmp.GetScanline(y);
    uint8_t* ar = a ? a->GetScanline(y) : nullptr;
    for (int x = 0; x < w; ++x, s += bpp, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if (ar) ar[x] = s[3];
    }
  }
  IESetReadInfo(params, w, h, ie24RGB);
  params.ImageCount = int32_t(frames ? frames : 1);
  IETakeBitmap(out, bmp);
  return true;
}

bool WriteHDP(const TIEBitmap& bmp, TIOParams& params, std::vector<uint8_t>& out) {
  if (bmp.IsEmpty()) return IEFail(params, "the picture is empty");
  TIEBitmap tmp;
  const TIEBitmap& src = IEAsFormat(bmp, ie24RGB, tmp);
  const int w = src.Width(), h = src.Height();
  const bool alpha = bmp.AlphaChannelOrNull() != nullptr;
  const int bpp = alpha ? 4 : 3;
  const size_t stride = size_t(w) * bpp;
  std::vector<uint8_t> pixels(stride * size_t(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.GetScanline(y);
    const uint8_t* a = IEAlphaRow(bmp, y);
    uint8_t* d = pixels.data() + size_t(y) * stride;
    for (int x = 0; x < w; ++x, s += 3, d += bpp) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if (alpha) d[3] = a[x];
    }
  }
  std::vector<uint8_t> bytes;
  WMPStream* stream = NewGrowStream(bytes);
  if (!stream) return IEFail(params, "out of memory");
  PKImageEncode* enc = nullptr;
  if (PKImageEncode_Create_WMP(&enc) != WMP_errSuccess || !enc) {
    stream->Close(&stream);
    return IEFail(params, "out of memory");
  }
  CWMIStrCodecParam scp{};
  scp.bVerbose = FALSE;
  scp.cfColorFormat = YUV_444;
  scp.bdBitDepth = BD_LONG;
  scp.bfBitstreamFormat = FREQUENCY;
  scp.bProgressiveMode = TRUE;
  scp.olOverlap = OL_ONE;
  scp.cNumOfSliceMinus1H = scp.cNumOfSliceMinus1V = 0;
  scp.sbSubband = SB_ALL;
  scp.uAlphaMode = alpha ? 2 : 0;
  scp.uiDefaultQPIndex = 1;  // lossless
  scp.uiDefaultQPIndexAlpha = 1;
  bool ok = enc->Initialize(enc, stream, &scp, sizeof(scp)) == WMP_errSuccess;
  if (!ok) stream->Close(&stream);
  ok = ok && enc->SetPixelFormat(enc, alpha ? GUID_PKPixelFormat32bppBGRA : GUID_PKPixelFormat24bppBGR) == WMP_errSuccess;
  ok = ok && enc->SetSize(enc, w, h) == WMP_errSuccess;
  ok = ok && enc->SetResolution(enc, 96, 96) == WMP_errSuccess;
  ok = ok && enc->WritePixels(enc, U32(h), pixels.data(), U32(stride)) == WMP_errSuccess;
  enc->Release(&enc);  // closes the stream
  if (!ok || bytes.empty()) return IEFail(params, "the JPEG XR encoder failed");
  out.insert(out.end(), bytes.begin(), bytes.end());
  params.Width = w;
  params.Height = h;
  return true;
}

}  // namespace zz
