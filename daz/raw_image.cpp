/*
 * Converts a bitmap to its raw byte form and back, and deflates and inflates such bytes with zlib.
 * One header parser serves both readers: ReadRawImage takes row lengths and offsets from it,
 * InflateRawImage the largest output it will accept. The parser works on any prefix of the data
 * and can ask for more, which lets the inflater call it again as output arrives. A deflated image
 * is first inflated into memory and then read from there as a plain one. Writer and parser must
 * agree on the order and width of every header field.
 */
#include "daz/raw_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "daz/bitmap_access.h"
#include "document/ie_exception.h"
#include "document/thread_pool.h"

namespace zz {

namespace {

constexpr char kMagic[12] = {'T', 'I', 'E', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
constexpr int32_t kMaxPalette = 256;
constexpr int32_t kMaxBitAlignment = 1024;

// Little-endian reads over a byte range that never run past its end.
struct Cursor {
  const uint8_t* p;
  size_t n;
  size_t pos = 0;
  // Relies on pos never passing n, otherwise the subtraction would wrap. Int32 and Byte do no
  // check of their own, so each run of reads has to be covered by a call to Has first.
  bool Has(size_t k) const { return k <= n - pos; }
  int32_t Int32() {
    const uint8_t* b = p + pos;
    pos += 4;
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                uint32_t(b[3]) << 24);
  }
  uint8_t Byte() { return p[pos++]; }
};

// NeedMore means the bytes end inside the header: an error for a complete image, but only a reason
// to go on while inflating. NotRaw marks other data, Corrupt a raw header with impossible values.
enum class Parse { Ok, NeedMore, NotRaw, Corrupt };

struct RawHeader {
  int32_t Version = 0;
  int32_t PaletteLen = 0;
  size_t PaletteAt = 0;
  int32_t Width = 0, Height = 0;
  TIEPixelFormat PixelFormat = ieNull;
  bool Full = false;
  int32_t BitAlignment = 32;
  size_t HeaderSize = 0;  // bytes up to the first row
  int64_t RowLen = 0;     // stored row length
  int64_t AlphaRowLen = 0;
  // Largest size the whole raw image can have (with alpha).
  uint64_t MaxTotal() const {
    // The 2 extra bytes are the alpha marker and the alpha channel's Full flag. With 10 rows of 32
    // bytes and alpha rows of 12 the limit is HeaderSize + 440 + 2.
    return HeaderSize + uint64_t(Height) * (uint64_t(RowLen) + uint64_t(AlphaRowLen)) + 2;
  }
};

// Fills h as it goes, so h may be used only after Ok; the other results can leave it half filled.
Parse ParseHeader(const uint8_t* p, size_t n, RawHeader& h) {
  Cursor c{p, n};
  if (!c.Has(12)) return Parse::NeedMore;
  if (std::memcmp(p, kMagic, 12) != 0) return Parse::NotRaw;
  c.pos = 12;
  if (!c.Has(8)) return Parse::NeedMore;
  h.Version = c.Int32();
  if (h.Version < 0) return Parse::NotRaw;
  h.PaletteLen = c.Int32();
  if (h.PaletteLen < 0 || h.PaletteLen > kMaxPalette) return Parse::Corrupt;
  h.PaletteAt = c.pos;
  // Three bytes per entry, at most 768, are checked before the cursor steps over them.
  if (!c.Has(size_t(h.PaletteLen) * 3)) return Parse::NeedMore;
  c.pos += size_t(h.PaletteLen) * 3;
  // The offsets take 16 bytes up to version 13609 and 12 after it, which is what WriteRawImage
  // writes as three int32 values.
  const size_t offsets = h.Version <= 13609 ? 16 : 12;
  if (!c.Has(4 + 4 + 1 + 1 + 4 + 8 + 8 + offsets + 1 + 4 + 4)) return Parse::NeedMore;
  h.Width = c.Int32();
  h.Height = c.Int32();
  const uint8_t pf = c.Byte();
  h.Full = c.Byte() != 0;
  c.pos += 4 + 8 + 8 + offsets + 1 + 4;  // palette used, black/white values, offsets, contrast
  h.BitAlignment = c.Int32();
  h.HeaderSize = c.pos;
  // Checked before the cast, so that BitCountOf below gets only a known format.
  if (pf >= kPixelFormatCount) return Parse::Corrupt;
  h.PixelFormat = static_cast<TIEPixelFormat>(pf);
  if (h.Width < 0 || h.Height < 0 || h.Width > kMaxBitmapSide || h.Height > kMaxBitmapSide ||
      int64_t(h.Width) * h.Height > kMaxBitmapPixels)
    return Parse::Corrupt;
  const int32_t a = h.BitAlignment;
  // A row is a whole number of units of a / 8 bytes, so the alignment has to be a positive
  // multiple of 8.
  if (a <= 0 || a % 8 != 0 || a > kMaxBitAlignment) return Parse::Corrupt;
  const int64_t bits = int64_t(h.Width) * BitCountOf(h.PixelFormat);
  // Rounds the row up to the alignment. Width 10 at 24 bits is 240 bits; with alignment 32 that
  // makes (240 + 31) / 32 = 8 units of 4 bytes, 32 in all. An alpha row is 8 bits per pixel
  // aligned to 32 bits, here 12 bytes.
  h.RowLen = (bits + a - 1) / a * (a / 8);
  h.AlphaRowLen = (int64_t(h.Width) * 8 + 31) / 32 * 4;
  return Parse::Ok;
}

}  // namespace

void WriteRawImage(TIEStream& s, const TIEBitmap& b) {
  s.WriteBytes(kMagic, 12);
  s.WriteInt32(kRawImageVersion);
  const bool paletted = b.PixelFormat() == ie8p;
  s.WriteInt32(paletted ? kMaxPalette : 0);
  if (paletted)
    for (const TRGB& c : b.Palette()) {
      s.WriteByte(c.b);
      s.WriteByte(c.g);
      s.WriteByte(c.r);
    }
  // An empty bitmap is written with both sides 0, so no rows follow the header.
  const int w = b.IsEmpty() ? 0 : b.Width(), h = b.IsEmpty() ? 0 : b.Height();
  s.WriteInt32(w);
  s.WriteInt32(h);
  s.WriteByte(b.PixelFormat());
  s.WriteBool(b.Full());
  s.WriteInt32(paletted ? kMaxPalette : 0);  // palette entries in use
  s.WriteDouble(0);                          // black value
  s.WriteDouble(0);                          // white value
  for (int i = 0; i < 3; ++i) s.WriteInt32(0);  // channel offsets
  s.WriteBool(false);
  s.WriteInt32(0);  // contrast
  // The reader derives the stored row length from this value, so it has to describe the rows
  // written next.
  s.WriteInt32(b.BitAlignment());
  for (int y = 0; y < h; ++y) s.WriteBytes(b.GetScanline(y), size_t(b.RowLen()));
  const TIEBitmap* alpha = b.AlphaChannelOrNull();
  // An alpha channel of another size is left out, because the reader sizes its rows from the
  // image's own width and height.
  const bool hasAlpha = alpha && h > 0 && alpha->Width() == w && alpha->Height() == h;
  s.WriteBool(hasAlpha);
  if (hasAlpha) {
    for (int y = 0; y < h; ++y) s.WriteBytes(alpha->GetScanline(y), size_t(alpha->RowLen()));
    s.WriteBool(alpha->Full());
  }
}

bool ReadRawImage(TIEStream& s, size_t End, TIEBitmap& Bitmap) {
  const size_t start = s.Position();
  if (End > s.Size() || start > End) throw EIEException(kCorruptStream);
  const size_t avail = End - start;
  RawHeader h;
  // All bytes up to End are at hand here, so a header that wants more is as damaged as one with
  // bad values.
  switch (ParseHeader(s.Current(), avail, h)) {
    case Parse::NotRaw: return false;
    case Parse::NeedMore:
    case Parse::Corrupt: throw EIEException(kCorruptStream);
    case Parse::Ok: break;
  }
  const uint64_t rows = uint64_t(h.Height) * uint64_t(h.RowLen);
  // The header was parsed within avail, so the subtraction cannot wrap. This test also precedes
  // the allocation, so a short stream cannot ask for a large bitmap.
  if (rows > avail - h.HeaderSize) throw EIEException(kCorruptStream);

  // Build into a fresh bitmap so that a failure halfway leaves Bitmap as it was.
  TIEBitmap out;
  if (!out.Allocate(h.Width, h.Height, h.PixelFormat, -1, 255)) throw EIEException(kCorruptStream);
  // The stream stays at the image's start until the final Seek, and the offsets below count from
  // there.
  const uint8_t* src = s.Current();
  if (h.PaletteLen > 0) {
    auto& pal = out.Palette();
    for (int32_t i = 0; i < h.PaletteLen; ++i) {
      const uint8_t* e = src + h.PaletteAt + size_t(i) * 3;
      pal[size_t(i)] = TRGB{e[0], e[1], e[2]};
    }
  }
  size_t at = h.HeaderSize;
  if (!out.IsEmpty()) {
    // Stored rows may be aligned differently from rows in memory, so the shorter length is copied
    // and the remainder cleared. A stored row of 30 bytes going into one of 32 leaves 2 bytes to
    // zero.
    const size_t copy = size_t(std::min<int64_t>(h.RowLen, out.RowLen()));
    // Rows go in parallel: the copy is mostly the first touch of fresh pages.
    ParallelRows(0, h.Height, int64_t(out.RowLen()) * h.Height, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        uint8_t* row = out.GetScanline(y);
        std::memcpy(row, src + at + size_t(y) * size_t(h.RowLen), copy);
        if (copy < size_t(out.RowLen())) std::memset(row + copy, 0, size_t(out.RowLen()) - copy);
      }
    });
  }
  at += size_t(rows);
  if (at + 1 > avail) throw EIEException(kCorruptStream);
  const bool hasAlpha = src[at++] != 0;
  if (hasAlpha) {
    const uint64_t alphaBytes = uint64_t(h.Height) * uint64_t(h.AlphaRowLen);
    // The extra byte is the alpha channel's Full flag, which stands after its rows.
    if (alphaBytes + 1 > avail - at) throw EIEException(kCorruptStream);
    if (!out.IsEmpty()) {
      TIEBitmap* a = out.AlphaChannelForOverwrite();
      if (!a || a->IsEmpty()) throw EIEException(kCorruptStream);
      const size_t copy = size_t(std::min<int64_t>(h.AlphaRowLen, a->RowLen()));
      ParallelRows(0, h.Height, int64_t(a->RowLen()) * h.Height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          uint8_t* row = a->GetScanline(y);
          std::memcpy(row, src + at + size_t(y) * size_t(h.AlphaRowLen), copy);
          // Bytes the stored alpha row does not cover become 255, not 0 as in the colour rows.
          if (copy < size_t(a->RowLen())) std::memset(row + copy, 255, size_t(a->RowLen()) - copy);
        }
      });
      TIEBitmapAccess::SetFull(*a, src[at + size_t(alphaBytes)] != 0);
    }
    at += size_t(alphaBytes) + 1;
  }
  TIEBitmapAccess::SetFull(out, h.Full);

  // The target keeps its identity (owner, callback, location) and takes the pixels.
  TIEBitmapAccess::Take(Bitmap, out);
  TIEBitmapAccess::SetFull(Bitmap, h.Full);
  // Moves just past the image, which may be short of End. After a false return or an exception the
  // stream is still at the image's start.
  s.Seek(start + at);
  return true;
}

std::vector<uint8_t> DeflateBytes(const uint8_t* Data, size_t Size) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EIEException("Compression error");
  std::vector<uint8_t> out;
  // Starting from zlib's own bound for this size usually lets the whole result fit without
  // growing.
  out.resize(deflateBound(&z, uLong(std::min<size_t>(Size, std::numeric_limits<uLong>::max()))) + 64);
  size_t done = 0;
  z.next_out = out.data();
  z.avail_out = uInt(std::min<size_t>(out.size(), std::numeric_limits<uInt>::max()));
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && done < Size) {
      // zlib counts its input in a uInt, so large data is handed over in pieces of at most 1 GiB.
      const size_t chunk = std::min<size_t>(Size - done, 1u << 30);
      z.next_in = const_cast<Bytef*>(Data + done);
      z.avail_in = uInt(chunk);
      done += chunk;
    }
    if (z.avail_out == 0) {
      const size_t used = out.size();
      out.resize(used * 2);
      z.next_out = out.data() + used;
      z.avail_out = uInt(std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max()));
    }
    // Z_FINISH is given from the moment the last piece has been handed over and on each call after
    // that, as zlib requires. Empty input finishes at once and still yields a valid zlib stream.
    rc = deflate(&z, done == Size ? Z_FINISH : Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible this time, so the loop carries on.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&z);
      throw EIEException("Compression error");
    }
  }
  out.resize(size_t(z.total_out));
  deflateEnd(&z);
  return out;
}

// Inflates step by step, parsing the output's start until the header is complete; from then on the
// header sets the limit. Out is assigned only on Ok.
TIEInflateResult InflateRawImage(const uint8_t* Data, size_t Size, std::vector<uint8_t>& Out) {
  using R = TIEInflateResult;
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) return R::Corrupt;
  // Frees zlib's state on every return below.
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  // Until the header has been seen, allow just enough for the largest header.
  constexpr size_t kMaxHeader = 12 + 4 + 4 + kMaxPalette * 3 + 4 + 4 + 1 + 1 + 4 + 8 + 8 + 16 + 1 + 4 + 4;
  uint64_t cap = kMaxHeader;
  bool headerKnown = false;
  std::vector<uint8_t> out(std::min<size_t>(kMaxHeader, 4096));
  size_t fed = 0;
  int rc = Z_OK;
  while (true) {
    if (z.avail_in == 0 && fed < Size) {
      const size_t chunk = std::min<size_t>(Size - fed, 1u << 30);
      z.next_in = const_cast<Bytef*>(Data + fed);
      z.avail_in = uInt(chunk);
      fed += chunk;
    }
    const size_t used = size_t(z.total_out);
    if (used == out.size()) {
      if (used >= cap) return R::Corrupt;  // more output than the header allows
      // Doubles the buffer, going to at least 65536 bytes but never beyond cap: from 843 to 65536,
      // then 131072, and so on.
      out.resize(size_t(std::min<uint64_t>(cap, std::max<uint64_t>(uint64_t(used) * 2, 65536))));
    }
    z.next_out = out.data() + used;
    z.avail_out = uInt(std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max()));
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
      return R::Corrupt;
    if (!headerKnown) {
      RawHeader h;
      const Parse p = ParseHeader(out.data(), size_t(z.total_out), h);
      if (p == Parse::NotRaw) return R::NotRaw;
      if (p == Parse::Corrupt) return R::Corrupt;
      if (p == Parse::Ok) {
        headerKnown = true;
        cap = h.MaxTotal();
      } else if (rc == Z_STREAM_END) {
        return R::Corrupt;
      }
    }
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed == Size) return R::Corrupt;  // truncated
  }
  out.resize(size_t(z.total_out));
  Out = std::move(out);
  return R::Ok;
}

}  // namespace zz
