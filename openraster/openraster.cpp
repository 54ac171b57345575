#include "openraster/openraster.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "document/ie_math.h"
#include "document/layer_flatten.h"
#include "document/layer_stack.h"
#include "document/pixel_budget.h"
#include "document/thread_pool.h"
#include "imageio/codecs/codecs.h"
#include "openraster/xml_reader.h"

namespace zz {

namespace {

constexpr std::string_view kMimeType = "image/openraster";
constexpr int32_t kThumbnailSide = 256;
// Layer pictures held at once while their PNGs are encoded side by side.
constexpr size_t kEncodeBatchBytes = size_t(256) << 20;
// Offsets beyond this are no picture anyone drew; they also keep the
// special position values of TIELayer::SetPosX out of reach.
constexpr double kMaxOffset = double(1 << 24);

// ---------------------------------------------------------------- blend modes

struct TOpName {
  TIERenderOperation Op;
  const char* Name;
};

// The first entry of an operation is the one read back.
constexpr TOpName kOps[] = {
    {ielMul, "svg:multiply"},          {ielScreen, "svg:screen"},
    {ielOverlay, "svg:overlay"},       {ielDarken, "svg:darken"},
    {ielMIN, "svg:darken"},            {ielLighten, "svg:lighten"},
    {ielMAX, "svg:lighten"},           {ielColorDodge, "svg:color-dodge"},
    {ielColorBurn, "svg:color-burn"},  {ielHardLight, "svg:hard-light"},
    {ielSoftLightSvg, "svg:soft-light"}, {ielSoftLight, "svg:soft-light"},
    {ielDifference, "svg:difference"}, {ielColor, "svg:color"},
    {ielLuminosity, "svg:luminosity"}, {ielHue, "svg:hue"},
    {ielSaturation, "svg:saturation"}, {ielAdd, "svg:plus"},
    {ielLinearDodge, "svg:plus"},
};

const char* OpToName(TIERenderOperation op) {
  for (const auto& e : kOps)
    if (e.Op == op) return e.Name;
  return "svg:src-over";
}

TIERenderOperation NameToOp(std::string_view name) {
  for (const auto& e : kOps)
    if (name == e.Name) return e.Op;
  return ielNormal;
}

// ---------------------------------------------------------------- libzip glue

struct TZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipDiscard>;

struct TZipSourceFree {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using TZipSourcePtr = std::unique_ptr<zip_source_t, TZipSourceFree>;

struct TZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using TZipFilePtr = std::unique_ptr<zip_file_t, TZipFileClose>;

TZipPtr OpenArchive(const uint8_t* data, size_t size) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &err);
  zip_t* za = nullptr;
  if (src) {
    za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) zip_source_free(src);
  }
  zip_error_fini(&err);
  return TZipPtr(za);
}

// Reads whole entries, each declared size checked against the caps first.
class TEntryReader {
 public:
  TEntryReader(zip_t* Archive, const TIEOpenRasterLimits& Limits) : fArchive(Archive), fLimits(Limits) {}

  bool Read(const std::string& name, uint64_t cap, std::vector<uint8_t>& out) {
    out.clear();
    const zip_int64_t idx = zip_name_locate(fArchive, name.c_str(), 0);
    if (idx < 0) return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(fArchive, zip_uint64_t(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return false;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return false;
    const uint64_t declared = st.size;
    if (declared > cap || declared > fLimits.MaxEntrySize) return false;
    if (declared > fLimits.MaxTotalSize - std::min(fTotal, fLimits.MaxTotalSize)) return false;
    fTotal += declared;
    TZipFilePtr f(zip_fopen_index(fArchive, zip_uint64_t(idx), 0));
    if (!f) return false;
    out.resize(size_t(declared));
    size_t got = 0;
    while (got < out.size()) {
      const zip_int64_t n = zip_fread(f.get(), out.data() + got, out.size() - got);
      if (n <= 0) return false;
      got += size_t(n);
    }
    // Reading on to the end makes libzip check the CRC and the true length.
    uint8_t extra;
    if (zip_fread(f.get(), &extra, 1) != 0) return false;
    return zip_fclose(f.release()) == 0;
  }

 private:
  zip_t* fArchive;
  const TIEOpenRasterLimits& fLimits;
  uint64_t fTotal = 0;
};

// ---------------------------------------------------------------- writing

struct TLayerOut {
  std::string Name;
  int32_t X = 0, Y = 0;
  double Opacity = 1.0;
  bool Visible = true;
  const char* Op = "svg:src-over";
  std::vector<uint8_t> Png;
};

std::string FormatNumber(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  std::string s(buf, r.ptr);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

bool EncodePng(TIEBitmap& pic, std::vector<uint8_t>& out) {
  // Every layer is RGBA so that the readers of the format meet one layout.
  if (pic.PixelFormat() != ie24RGB) pic.SetPixelFormat(ie24RGB);
  if (pic.IsEmpty() || !pic.AlphaChannel()) return false;
  TIOParams p;
  out.clear();
  return WritePNGKeepAlpha(pic, p, out) && !out.empty();
}

std::string StackXml(int32_t w, int32_t h, const std::vector<TLayerOut>& layers) {
  std::string x = "<?xml version='1.0' encoding='UTF-8'?>\n";
  x += "<image version=\"0.0.5\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) + "\">\n";
  x += " <stack>\n";
  for (size_t i = layers.size(); i-- > 0;) {  // top-most first
    const TLayerOut& l = layers[i];
    x += "  <layer name=\"" + IEXmlEscape(l.Name) + "\" src=\"data/layer" + std::to_string(i) +
         ".png\" x=\"" + std::to_string(l.X) + "\" y=\"" + std::to_string(l.Y) + "\" opacity=\"" +
         FormatNumber(l.Opacity) + "\" visibility=\"" + (l.Visible ? "visible" : "hidden") +
         "\" composite-op=\"" + l.Op + "\"/>\n";
  }
  x += " </stack>\n</image>\n";
  return x;
}

// The canvas-sized merged picture and its thumbnail, both RGBA PNG.
bool EncodeMerged(TIEBitmap& merged, std::vector<uint8_t>& mergedPng, std::vector<uint8_t>& thumbPng) {
  if (!EncodePng(merged, mergedPng)) return false;
  const int32_t w = merged.Width(), h = merged.Height();
  const double scale = std::min(1.0, double(kThumbnailSide) / double(std::max(w, h)));
  const int32_t tw = std::clamp(int32_t(IERound(w * scale)), 1, kThumbnailSide);
  const int32_t th = std::clamp(int32_t(IERound(h * scale)), 1, kThumbnailSide);
  if (tw != w || th != h) merged.Resample(tw, th, rfLanczos3);
  return EncodePng(merged, thumbPng);
}

// The ZIP: "mimetype" stored first with no extra field, then the rest.
bool BuildArchive(int32_t w, int32_t h, const std::vector<TLayerOut>& layers,
                  std::vector<uint8_t>& mergedPng, std::vector<uint8_t>& thumbPng,
                  std::vector<uint8_t>& out) {
  zip_error_t err;
  zip_error_init(&err);
  TZipSourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &err));
  zip_error_fini(&err);
  if (!buffer) return false;
  zip_source_keep(buffer.get());  // outlives the archive: the result is read from it
  zip_error_init(&err);
  TZipPtr za(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &err));
  zip_error_fini(&err);
  if (!za) {
    zip_source_free(buffer.get());  // the reference the failed open did not take
    return false;
  }

  std::deque<std::string> names;  // entry data must stay put until zip_close
  const std::string xml = StackXml(w, h, layers);
  auto add = [&](const std::string& name, const void* data, size_t size, bool store) {
    zip_source_t* s = zip_source_buffer(za.get(), data, size, 0);
    if (!s) return false;
    const zip_int64_t idx = zip_file_add(za.get(), name.c_str(), s, 0);
    if (idx < 0) {
      zip_source_free(s);
      return false;
    }
    return zip_set_file_compression(za.get(), zip_uint64_t(idx), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                    0) == 0;
  };
  // PNG data is compressed already; deflating it again buys nothing.
  bool ok = add("mimetype", kMimeType.data(), kMimeType.size(), true) &&
            add("stack.xml", xml.data(), xml.size(), false);
  for (size_t i = 0; ok && i < layers.size(); ++i) {
    names.push_back("data/layer" + std::to_string(i) + ".png");
    ok = add(names.back(), layers[i].Png.data(), layers[i].Png.size(), true);
  }
  ok = ok && add("Thumbnails/thumbnail.png", thumbPng.data(), thumbPng.size(), true) &&
       add("mergedimage.png", mergedPng.data(), mergedPng.size(), true);
  if (!ok || zip_close(za.get()) != 0) return false;
  (void)za.release();  // closed

  zip_source_t* s = buffer.get();
  if (zip_source_open(s) != 0) return false;
  bool read = zip_source_seek(s, 0, SEEK_END) == 0;
  const zip_int64_t len = read ? zip_source_tell(s) : -1;
  read = read && len > 0 && zip_source_seek(s, 0, SEEK_SET) == 0;
  if (read) {
    const size_t base = out.size();
    out.resize(base + size_t(len));
    read = zip_source_read(s, out.data() + base, zip_uint64_t(len)) == len;
    if (!read) out.resize(base);
  }
  zip_source_close(s);
  return read;
}

// Layer idx at its own size with alpha, and where it sits.
void RenderLayer(TIELayerStack& Doc, int32_t idx, TIEBitmap& pic, int32_t& x, int32_t& y) {
  TIELayer* l = Doc.Layers(idx);
  l->UpdateLayout();
  std::unique_ptr<TIELayer> turned;
  if (l->Kind() == ielkImage && l->Rotate() != 0) {
    // Image layers draw their rotation at paint time; bake it into a copy.
    turned = Doc.CloneLayer(*l, nullptr);
    turned->ApplyRotationToPixels(Doc.LayersRotationFilter());
    l = turned.get();
  }
  x = l->PosX();
  y = l->PosY();
  const int32_t w = std::max(1, l->Width()), h = std::max(1, l->Height());
  l->CopyToBitmap(pic, w, h, true, false);
  if (pic.IsEmpty()) pic.Allocate(w, h, ie24RGB, double(clNone), 255);
}

// Transparency caps a layer's alpha where the stack composites it (an
// anti-aliased edge already fainter than the cap stays as it is), while the
// format only multiplies by opacity: the cap goes into the picture.
void CapAlpha(TIEBitmap& pic, int32_t Transparency) {
  const int cap = std::clamp(Transparency, 0, 255);
  if (cap == 255) return;
  if (pic.PixelFormat() != ie24RGB) pic.SetPixelFormat(ie24RGB);
  TIEBitmap* a = pic.AlphaChannel();
  if (!a) return;
  for (int y = 0; y < a->Height(); ++y) {
    uint8_t* row = a->GetScanline(y);
    for (int x = 0; x < a->Width(); ++x) row[x] = static_cast<uint8_t>(std::min<int>(row[x], cap));
  }
}

// The composite on the background's canvas. This is LayersSaveMergedTo's
// procedure, kept here because its result covers the union of the visible
// layers, which may reach beyond the canvas, and only the merged layer knows
// where that union lies.
void MergedOnCanvas(TIELayerStack& Doc, TIEBitmap& canvas) {
  TIELayerStack tmp(Doc.Factory());
  tmp.SetBackground(Doc.Background());
  tmp.SetLayersCropped(Doc.LayersCropped());
  tmp.SetLayersMergeFilter(Doc.LayersMergeFilter());
  tmp.SetLayersRotationFilter(Doc.LayersRotationFilter());
  tmp.Layers(0)->Assign(*Doc.Layers(0));
  for (int32_t i = 1; i < Doc.LayersCount(); ++i)
    tmp.LayersInsertLayer(tmp.LayersCount(), Doc.CloneLayer(*Doc.Layers(i), &tmp));
  tmp.SetLayersCurrent(0);
  tmp.LayersMergeAll(true);
  TIELayer* m = tmp.Layers(0);
  const TIEBitmap& merged = *m->GetBitmap();
  const TIELayer* bg = Doc.Layers(0);
  const int32_t w = std::max(1, bg->Width()), h = std::max(1, bg->Height());
  const int32_t dx = m->PosX() - bg->PosX(), dy = m->PosY() - bg->PosY();
  if (dx == 0 && dy == 0 && merged.Width() == w && merged.Height() == h) {
    canvas.Assign(merged);
    return;
  }
  canvas.Allocate(w, h, ie24RGB, double(clNone), 255);
  if (!merged.IsEmpty())
    merged.MergeWithAlpha(canvas, dx, dy, merged.Width(), merged.Height(), 255, rfNone, ielNormal,
                          false);
}

// ---------------------------------------------------------------- reading

struct TLayerIn {
  std::string Src, Name;
  double X = 0, Y = 0;
  double Opacity = 1.0;
  bool Visible = true;
  TIERenderOperation Op = ielNormal;
  // A group that must be composited on its own (its children's offsets are
  // relative to X, Y); null for a layer.
  const TIEXmlElement* Group = nullptr;
};

bool ParseNumber(const std::string* s, double fallback, double& v) {
  if (!s) {
    v = fallback;
    return true;
  }
  std::string_view t(*s);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v);
}

bool ParseOffset(const TIEXmlElement& e, const char* name, double base, double& v) {
  double d;
  if (!ParseNumber(e.Attribute(name), 0, d)) return false;
  v = base + std::round(d);
  return std::fabs(v) <= kMaxOffset;
}

// Common attributes of <layer> and <stack>, combined with the enclosing stack's.
bool ParseCommon(const TIEXmlElement& e, const TLayerIn& outer, TLayerIn& r) {
  double op;
  if (!ParseOffset(e, "x", outer.X, r.X) || !ParseOffset(e, "y", outer.Y, r.Y) ||
      !ParseNumber(e.Attribute("opacity"), 1.0, op))
    return false;
  r.Opacity = outer.Opacity * std::clamp(op, 0.0, 1.0);
  const std::string* vis = e.Attribute("visibility");
  r.Visible = outer.Visible && !(vis && *vis == "hidden");
  return true;
}

// Entry names inside the archive only: no absolute paths, no way up.
bool SafeEntryName(const std::string& s) {
  if (s.empty() || s.size() > 1024 || s.front() == '/' || s.find('\\') != std::string::npos)
    return false;
  size_t b = 0;
  while (b <= s.size()) {
    size_t e = s.find('/', b);
    if (e == std::string::npos) e = s.size();
    std::string_view part(s.data() + b, e - b);
    if (part.empty() || part == "..") return false;
    b = e + 1;
  }
  return true;
}

// A group whose children may be read as if they stood in the enclosing
// stack: normal mode, not isolated, and its opacity (when below 1) spread
// over a single child, where multiplying it in gives the same picture.
bool PassThrough(const TIEXmlElement& group) {
  const std::string* op = group.Attribute("composite-op");
  if (op && NameToOp(*op) != ielNormal) return false;
  const std::string* iso = group.Attribute("isolation");
  if (iso && *iso == "isolate") return false;
  double opacity;
  if (!ParseNumber(group.Attribute("opacity"), 1.0, opacity) || opacity >= 1.0) return true;
  int children = 0;
  for (const TIEXmlElement& c : group.Children) children += c.Name == "stack" || c.Name == "layer";
  return children <= 1;
}

// Layers of a stack, top-most first; pass-through groups flattened in place,
// other groups kept as one entry. Count holds every layer met, inside groups too.
bool Flatten(const TIEXmlElement& stack, const TLayerIn& outer, int32_t maxLayers, int32_t& count,
             int32_t depth, std::vector<TLayerIn>& out) {
  if (depth > 64) return false;  // no picture nests that deep
  for (const TIEXmlElement& c : stack.Children) {
    if (c.Name == "stack") {
      TLayerIn inner;
      if (!ParseCommon(c, outer, inner)) return false;
      if (PassThrough(c)) {
        if (!Flatten(c, inner, maxLayers, count, depth + 1, out)) return false;
        continue;
      }
      if (++count > maxLayers) return false;
      if (const std::string* n = c.Attribute("name")) inner.Name = *n;
      if (const std::string* op = c.Attribute("composite-op")) inner.Op = NameToOp(*op);
      inner.Group = &c;
      out.push_back(std::move(inner));
    } else if (c.Name == "layer") {
      if (++count > maxLayers) return false;
      TLayerIn l;
      if (!ParseCommon(c, outer, l)) return false;
      const std::string* src = c.Attribute("src");
      if (!src || !SafeEntryName(*src)) return false;
      l.Src = *src;
      if (const std::string* n = c.Attribute("name")) l.Name = *n;
      if (const std::string* op = c.Attribute("composite-op")) l.Op = NameToOp(*op);
      out.push_back(std::move(l));
    }
    // Other elements (text, filters of later versions) carry no pixels we read.
  }
  return true;
}

bool ParseCanvasSide(const std::string* s, int32_t& v) {
  double d;
  if (!s || !ParseNumber(s, 0, d) || d < 1 || d > kMaxBitmapSide || d != std::floor(d)) return false;
  v = int32_t(d);
  return true;
}

// Width and height from a PNG's header, before anything is decoded.
bool PngSize(const std::vector<uint8_t>& png, uint64_t& w, uint64_t& h) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (png.size() < 24 || std::memcmp(png.data(), kSig, 8) != 0 ||
      std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    return false;
  auto be = [&](size_t o) {
    return uint64_t(png[o]) << 24 | uint64_t(png[o + 1]) << 16 | uint64_t(png[o + 2]) << 8 | png[o + 3];
  };
  w = be(16);
  h = be(20);
  return w > 0 && h > 0;
}

// One layer's picture as ie24RGB with alpha (dropped when fully opaque).
bool DecodeLayerPng(const std::vector<uint8_t>& png, TIEBitmap& pic) {
  TIOParams p;
  if (!ReadPNG(png.data(), png.size(), pic, p) || pic.IsEmpty()) return false;
  if (pic.PixelFormat() != ie24RGB) pic.SetPixelFormat(ie24RGB);
  pic.HasAlphaChannel(true);
  return !pic.IsEmpty();
}

// A canvas-sized picture is flattened work: the document pixel budget is
// asked before it is allocated, so a tiny file declaring a huge canvas fails
// at once.
bool CanvasWithinBudget(int32_t w, int32_t h, std::string& excess) {
  excess = IEPixelBudgetExcess(w, h);
  return excess.empty();
}

// The bottom layer grown to the canvas when it does not cover it exactly.
bool FitBackground(TIEBitmap& pic, TLayerIn& l, int32_t w, int32_t h, std::string& excess) {
  if (l.X == 0 && l.Y == 0 && pic.Width() == w && pic.Height() == h) return true;
  if (!CanvasWithinBudget(w, h, excess)) return false;
  TIEBitmap canvas;
  if (!canvas.Allocate(w, h, ie24RGB, double(clNone), 255)) return false;
  pic.MergeWithAlpha(canvas, int(l.X), int(l.Y), pic.Width(), pic.Height(), 255, rfNone, ielNormal,
                     false);
  pic.SwapContent(canvas);  // no second canvas-sized copy
  l.X = l.Y = 0;
  return !pic.IsEmpty();
}

// Reads the pictures of layers and composited groups, within the limits on
// pixels and layers of the whole file.
class TPictureReader {
 public:
  TPictureReader(TEntryReader& Entries, const TIEOpenRasterLimits& Limits, int32_t Layers)
      : fEntries(Entries), fLimits(Limits), fLayers(Layers) {}

  // A layer's decoded PNG, or a group's own composite; for a group L.X, L.Y
  // become the composite's position.
  bool Read(TLayerIn& L, TIEBitmap& Pic, int32_t Depth) {
    if (L.Group) return Composite(L, Pic, Depth);
    uint64_t pw, ph;
    if (!fEntries.Read(L.Src, fLimits.MaxEntrySize, fBytes) || !PngSize(fBytes, pw, ph)) return false;
    if (pw > uint64_t(kMaxBitmapSide) || ph > uint64_t(kMaxBitmapSide)) return false;
    fPixels += pw * ph;
    if (fPixels > fLimits.MaxTotalPixels) return false;
    return DecodeLayerPng(fBytes, Pic);
  }

  // The group's children merged on a transparent backdrop, as the group
  // stands isolated; its own opacity and mode then apply to the result.
  bool Composite(TLayerIn& G, TIEBitmap& Pic, int32_t Depth) {
    TLayerIn inner;
    inner.X = G.X;
    inner.Y = G.Y;
    std::vector<TLayerIn> kids;
    if (!Flatten(*G.Group, inner, fLimits.MaxLayers, fLayers, Depth + 1, kids)) return false;
    std::reverse(kids.begin(), kids.end());
    std::vector<TIEBitmap> pics(kids.size());
    std::vector<TMergeSource> src;
    for (size_t k = 0; k < kids.size(); ++k) {
      if (!Read(kids[k], pics[k], Depth + 1)) return false;
      if (!kids[k].Visible) continue;
      TMergeSource s;
      s.Pixels = &pics[k];
      s.Alpha = pics[k].AlphaChannelOrNull();
      s.Rect = TRect{int32_t(kids[k].X), int32_t(kids[k].Y), int32_t(kids[k].X) + pics[k].Width(),
                     int32_t(kids[k].Y) + pics[k].Height()};
      s.Opacity = kids[k].Opacity;
      s.Operation = kids[k].Op;
      s.ModeOnBackdropOnly = true;
      src.push_back(s);
    }
    if (src.empty()) {  // nothing shows: one transparent pixel
      G.X = G.Y = 0;
      return Pic.Allocate(1, 1, ie24RGB, double(clNone), 255);
    }
    // The composite covers its children's union: it counts against the
    // file's pixel budget like a layer of that size.
    TRect u = src[0].Rect;
    for (const TMergeSource& m : src)
      u = TRect{std::min(u.Left, m.Rect.Left), std::min(u.Top, m.Rect.Top), std::max(u.Right, m.Rect.Right),
                std::max(u.Bottom, m.Rect.Bottom)};
    const uint64_t area = uint64_t(int64_t(u.Right) - u.Left) * uint64_t(int64_t(u.Bottom) - u.Top);
    if (int64_t(u.Right) - u.Left > kMaxBitmapSide || int64_t(u.Bottom) - u.Top > kMaxBitmapSide) return false;
    fPixels += area;
    if (fPixels > fLimits.MaxTotalPixels) return false;
    // The bottom child lies on nothing: its mode has no backdrop to act on.
    src[0].Operation = ielNormal;
    TMergeResult res;
    if (!FlattenLayers(src, false, false, clNone, Pic, res)) return false;
    G.X = res.Rect.Left;
    G.Y = res.Rect.Top;
    return !Pic.IsEmpty();
  }

 private:
  TEntryReader& fEntries;
  const TIEOpenRasterLimits& fLimits;
  int32_t fLayers;  // met so far, inside groups too
  uint64_t fPixels = 0;
  std::vector<uint8_t> fBytes;
};

void Commit(TIELayerStack& Doc, std::vector<std::unique_ptr<TIELayer>>& layers) {
  std::vector<std::unique_ptr<TIELayer>> above;
  for (size_t i = 1; i < layers.size(); ++i) above.push_back(std::move(layers[i]));
  Doc.LayersReplaceDocument(*layers[0], std::move(above));
}

bool LoadInto(const uint8_t* data, size_t size, TIELayerStack& Doc, const TIEOpenRasterLimits& lim,
              std::string& excess) {
  if (!TryOpenRaster(data, size)) return false;
  TZipPtr za = OpenArchive(data, size);
  if (!za) return false;
  TEntryReader reader(za.get(), lim);
  std::vector<uint8_t> bytes;
  if (!reader.Read("stack.xml", lim.MaxManifestSize, bytes)) return false;
  TIEXmlElement root;
  std::string error;
  TIEXmlLimits xl;
  xl.MaxBytes = size_t(lim.MaxManifestSize);
  if (!IEParseXml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), root,
                  error, xl))
    return false;
  int32_t w = 0, h = 0;
  if (root.Name != "image" || !ParseCanvasSide(root.Attribute("w"), w) ||
      !ParseCanvasSide(root.Attribute("h"), h) || uint64_t(w) * uint64_t(h) > lim.MaxTotalPixels)
    return false;
  const auto top = std::find_if(root.Children.begin(), root.Children.end(),
                                [](const TIEXmlElement& e) { return e.Name == "stack"; });
  if (top == root.Children.end()) return false;
  std::vector<TLayerIn> list;
  int32_t count = 0;
  if (!Flatten(*top, TLayerIn{}, lim.MaxLayers, count, 0, list)) return false;
  std::reverse(list.begin(), list.end());  // bottom first, as the stack holds them

  TPictureReader pictures(reader, lim, count);
  std::vector<std::unique_ptr<TIELayer>> layers;
  for (size_t i = 0; i < list.size(); ++i) {
    TLayerIn& l = list[i];
    auto pic = std::make_unique<TIEBitmap>();
    if (!pictures.Read(l, *pic, 0)) return false;
    if (i == 0 && !FitBackground(*pic, l, w, h, excess)) return false;
    auto layer = Doc.Factory().CreateImageLayer(nullptr, std::move(pic));
    layer->SetPosXD(l.X);
    layer->SetPosYD(l.Y);
    layer->SetTransparency(255);
    layer->SetOpacity(l.Opacity);
    layer->SetVisible(l.Visible);
    layer->SetName(l.Name);
    layer->SetOperation(l.Op);
    // Peers show an OpenRaster picture at its canvas size: what sticks out
    // is kept but clipped to the background.
    if (i > 0) layer->SetCropped(true);
    layers.push_back(std::move(layer));
  }
  if (layers.empty()) {
    // An empty stack is a blank canvas.
    if (!CanvasWithinBudget(w, h, excess)) return false;
    auto pic = std::make_unique<TIEBitmap>();
    if (!pic->Allocate(w, h, ie24RGB, double(clNone), 255)) return false;
    layers.push_back(Doc.Factory().CreateImageLayer(nullptr, std::move(pic)));
  }
  Commit(Doc, layers);
  return true;
}

}  // namespace

bool TryOpenRaster(const uint8_t* data, size_t size) {
  // Local header: signature, version, flags, method (stored), ..., sizes,
  // name length 8, extra length, "mimetype", then the stored bytes.
  constexpr size_t kHead = 30, kName = 8;
  if (!data || size < kHead + kName + kMimeType.size()) return false;
  auto le16 = [&](size_t o) { return uint32_t(data[o]) | uint32_t(data[o + 1]) << 8; };
  auto le32 = [&](size_t o) { return le16(o) | le16(o + 2) << 16; };
  if (std::memcmp(data, "PK\x03\x04", 4) != 0 || le16(8) != 0 || le16(26) != kName ||
      std::memcmp(data + kHead, "mimetype", kName) != 0)
    return false;
  // Neither encrypted nor with sizes deferred to a data descriptor.
  if ((le16(6) & 0x0009) != 0) return false;
  const size_t body = kHead + kName + le16(28);
  const uint32_t len = le32(22);
  if (len != kMimeType.size() || le32(18) != len) return false;
  return body + len <= size && std::memcmp(data + body, kMimeType.data(), len) == 0;
}

bool LoadOpenRaster(const uint8_t* data, size_t size, TIELayerStack& Doc,
                    const TIEOpenRasterLimits& Limits, std::string* Excess) {
  std::string excess;
  bool ok = false;
  try {
    ok = LoadInto(data, size, Doc, Limits, excess);
  } catch (const std::exception&) {
    ok = false;  // the document is replaced only at the very end
  }
  if (Excess) *Excess = ok ? std::string() : excess;
  return ok;
}

bool SaveOpenRaster(TIELayerStack& Doc, std::vector<uint8_t>& out) {
  const size_t keep = out.size();
  try {
    Doc.LayoutLayers();
    TIEBitmap merged;
    MergedOnCanvas(Doc, merged);
    const int32_t w = merged.Width(), h = merged.Height();
    std::vector<uint8_t> mergedPng, thumbPng;
    const int32_t count = Doc.LayersCount();
    std::vector<TLayerOut> layers(static_cast<size_t>(count));
    // Layers are drawn one after another here (drawing reaches into the
    // document); their pictures are encoded side by side on the pool, a
    // batch at a time so that only a few pictures are held at once. The
    // merged image joins the last batch.
    std::vector<std::unique_ptr<TIEBitmap>> pics(size_t(std::max(1, PoolThreads())));
    std::vector<int32_t> batch;
    size_t batchBytes = 0;
    for (int32_t i = 0; i < count; ++i) {
      TLayerOut& o = layers[size_t(i)];
      pics[batch.size()] = std::make_unique<TIEBitmap>();
      TIEBitmap& pic = *pics[batch.size()];
      const TIELayer* l = Doc.Layers(i);
      o.Name = l->Name();
      o.Opacity = std::clamp(std::isfinite(l->Opacity()) ? l->Opacity() : 1.0, 0.0, 1.0);
      o.Visible = l->Visible();
      o.Op = OpToName(l->Operation());
      RenderLayer(Doc, i, pic, o.X, o.Y);
      CapAlpha(pic, l->Transparency());
      batch.push_back(i);
      batchBytes += size_t(pic.Width()) * size_t(pic.Height()) * 4;
      const bool last = i + 1 == count;
      if (!last && batch.size() < pics.size() && batchBytes < kEncodeBatchBytes) continue;
      std::vector<char> ok(batch.size() + 1, 0);
      const int jobs = int(batch.size()) + (last ? 1 : 0);
      ParallelFor(jobs, [&](int k) {
        if (size_t(k) == batch.size()) {
          ok[size_t(k)] = EncodeMerged(merged, mergedPng, thumbPng);
        } else {
          ok[size_t(k)] = EncodePng(*pics[size_t(k)], layers[size_t(batch[size_t(k)])].Png);
          pics[size_t(k)].reset();
        }
      });
      if (std::find(ok.begin(), ok.begin() + jobs, 0) != ok.begin() + jobs) return false;
      batch.clear();
      batchBytes = 0;
    }
    if (!BuildArchive(w, h, layers, mergedPng, thumbPng, out)) {
      out.resize(keep);
      return false;
    }
    return true;
  } catch (const std::exception&) {
    out.resize(keep);
    return false;
  }
}

bool ReadOpenRasterMerged(const uint8_t* data, size_t size, TIEBitmap& out, TIOParams& params) {
  if (!TryOpenRaster(data, size)) return false;
  TZipPtr za = OpenArchive(data, size);
  if (!za) return false;
  TIEOpenRasterLimits lim;
  TEntryReader reader(za.get(), lim);
  std::vector<uint8_t> png;
  uint64_t w, h;
  if (!reader.Read("mergedimage.png", lim.MaxEntrySize, png) || !PngSize(png, w, h) ||
      w * h > lim.MaxTotalPixels)
    return false;
  TIEBitmap pic;
  if (!DecodeLayerPng(png, pic)) return false;
  out.Assign(pic);
  params.Width = params.OriginalWidth = pic.Width();
  params.Height = params.OriginalHeight = pic.Height();
  params.NativePixelFormat = ie24RGB;
  params.ImageCount = 1;
  return true;
}

}  // namespace zz
