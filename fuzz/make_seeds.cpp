// Writes starting corpora for the fuzz targets with this program's own
// writers: small pictures in every pixel format a writer takes, a little
// document for the layered forms. Usage: make_seeds <dir>; each target gets
// <dir>/<target>/.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daz/container.h"
#include "daz/stream.h"
#include "document/layer_stack.h"
#include "imageio/codecs/codecs.h"
#include "imageio/file_types.h"
#include "openraster/openraster.h"
#include "layers/layer_factory.h"
#include "layers/text_layer.h"
#include "view/layer_clipboard.h"

namespace fs = std::filesystem;
using namespace zz;

namespace {

fs::path gRoot;

void Put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  const fs::path dir = gRoot / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A w x h picture in pf with a varied pattern, and alpha when asked.
void Picture(TIEBitmap& b, int w, int h, TIEPixelFormat pf, bool alpha) {
  b.Allocate(w, h, pf);
  const size_t row = static_cast<size_t>((int64_t(w) * BitCountOf(pf) + 7) / 8);
  for (int y = 0; y < h; ++y) {
    uint8_t* r = b.GetScanline(y);
    for (size_t i = 0; i < row; ++i) r[i] = static_cast<uint8_t>(i * 37 + y * 91 + (i % 3) * 5);
  }
  if (pf == ie8p)
    for (int i = 0; i < 256; ++i) b.Palette()[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  if (alpha) {
    TIEBitmap* a = b.AlphaChannel();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) a->GetScanline(y)[x] = static_cast<uint8_t>((x + y) % 3 ? 255 : 0);
  }
}

struct TWriter {
  const char* target;
  TCodecWrite write;
};

const TWriter kWriters[] = {
    {"bmp", WriteBMP},   {"pcx", WritePCX},      {"dcx", WriteDCX},   {"tga", WriteTGA},
    {"pnm", WritePNM},   {"wbmp", WriteWBMP},    {"ico", WriteICO},   {"cur", WriteICO},
    {"psd", WritePSD},   {"dicom", WriteDICOM},  {"png", WritePNG},   {"jpeg", WriteJPEG},
    {"tiff", WriteTIFF}, {"camera_raw", WriteTIFF}, {"gif", WriteGIF}, {"webp", WriteWebP},
    {"jpeg2000", WriteJP2}, {"jpeg2000", WriteJ2K}, {"heif", WriteHEIF}, {"jxr", WriteHDP},
};

const TIEPixelFormat kFormats[] = {ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ie48RGB, ieCIELab};

void PictureSeeds() {
  int n = 0;
  for (const TWriter& w : kWriters)
    for (TIEPixelFormat pf : kFormats)
      for (bool alpha : {false, true}) {
        if (alpha && pf != ie24RGB && pf != ie8g) continue;
        TIEBitmap b;
        Picture(b, 7, 5, pf, alpha);
        TIOParams p;
        p.JPEG_Quality = 50;
        std::vector<uint8_t> out;
        if (!w.write(b, p, out)) continue;
        Put(w.target, std::to_string(n++), out);
        // PNG seeds also feed the target past the CRCs and the OpenRaster
        // layer picture.
        if (std::string(w.target) == "png") {
          Put("png_crc", std::to_string(n), out);
          Put("openraster_zip", std::to_string(n), out);
        }
        // Every seed also feeds the detector.
        Put("file_type", std::to_string(n++), out);
      }
}

// Raw bitmap seeds carry the layout in front, as raw_bitmap_fuzz reads it.
void RawSeeds() {
  int n = 0;
  for (TIEPixelFormat pf : kFormats)
    for (int align : {1, 4}) {
      TIEBitmap b;
      Picture(b, 6, 4, pf, false);
      TIOParams p;
      p.RAW_PixelFormat = pf;
      p.RAW_RowAlign = align * 8;
      p.RAW_BottomUp = align == 4;
      std::vector<uint8_t> out = {6, 0, 4, 0, uint8_t(pf), uint8_t(align | (align == 4 ? 0x80 : 0))};
      if (WriteRawBitmap(b, p, out)) Put("raw_bitmap", std::to_string(n++), out);
    }
}

// The same seeds on every run, so a seeded CI run meets the same inputs:
// each layer's identifier and modification date (fresh for every layer made)
// become fixed values wherever the written form holds them.
std::vector<uint8_t> Steady(std::vector<uint8_t> bytes, const TIELayerStack& s) {
  auto replace = [&](const uint8_t* from, const uint8_t* to, size_t n) {
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), from, from + n)) != bytes.end(); at += n)
      std::copy(to, to + n, at);
  };
  for (int32_t i = 0; i < s.LayersCount(); ++i) {
    const TIELayer* l = s.Layers(i);
    TGuid fixed{};
    for (size_t k = 0; k < fixed.size(); ++k) fixed[k] = static_cast<uint8_t>(0x10 * i + k);
    replace(l->Guid().data(), fixed.data(), fixed.size());
    const double date = l->ModifiedDate(), steady = 46000.5 + i;  // a day in 2025
    uint8_t from[8], to[8];
    std::memcpy(from, &date, 8);
    std::memcpy(to, &steady, 8);
    if (date != 0) replace(from, to, 8);
  }
  return bytes;
}

// An archive's entries keep the time they were written; a fixed one instead
// (the central directory and each entry's local header, by the directory).
std::vector<uint8_t> SteadyZip(std::vector<uint8_t> z) {
  auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(z[at + i]) << (8 * i);
    return v;
  };
  auto setTime = [&](size_t at) {
    if (at + 4 > z.size()) return;
    const uint8_t fixed[4] = {0x00, 0x60, 0x21, 0x5A};  // 12:00, 2025-01-01
    std::copy(fixed, fixed + 4, z.begin() + static_cast<std::ptrdiff_t>(at));
  };
  if (z.size() < 22 || get(z.size() - 22, 4) != 0x06054b50) return z;  // no comment is written
  size_t cd = get(z.size() - 22 + 16, 4);
  for (uint32_t n = get(z.size() - 22 + 10, 2); n > 0 && cd + 46 <= z.size() && get(cd, 4) == 0x02014b50; --n) {
    setTime(cd + 12);
    const size_t local = get(cd + 42, 4);
    if (local + 30 <= z.size() && get(local, 4) == 0x04034b50) setTime(local + 10);
    cd += 46 + get(cd + 28, 2) + get(cd + 30, 2) + get(cd + 32, 2);
  }
  return z;
}

void DocumentSeeds() {
  TIELayerStack s(DefaultLayerFactory());
  Picture(*s.IEBitmap(), 12, 9, ie24RGB, false);
  s.LayersAdd(ielkShape, 1, 2, 6, 5);
  const int32_t img = s.LayersAdd(ielkImage, 3, 1, 5, 4);
  Picture(*s.Layers(img)->GetBitmap(), 5, 4, ie24RGB, true);
  const int32_t txt = s.LayersAdd(ielkText, 0, 0, 10, 6);
  static_cast<TIETextLayer*>(s.Layers(txt))->SetText("Ab");
  s.LayersAdd(ielkLine, 0, 0, 8, 8);
  s.LayersAdd(ielkPolyline, 0, 0, 8, 8);
  s.LayersAdd(ielkAngle, 0, 0, 8, 8);

  int n = 0;
  for (int32_t compression : {-2, -1, int32_t(ioPNG)}) {
    TIEStream out;
    LayersSaveToStream(s, out, compression, false, false, false, compression == -1, {}, 13600);
    const std::vector<uint8_t> doc = Steady(out.Data(), s);
    Put("daz", std::to_string(n), doc);
    Put("daz_view", std::to_string(n++), doc);
  }
  std::vector<uint8_t> ora;
  if (SaveOpenRaster(s, ora)) {
    ora = SteadyZip(std::move(ora));
    Put("openraster", "doc", ora);
    Put("file_type", "ora", ora);
  }
  // stack.xml forms naming the two pictures the archive target provides.
  const std::string xml =
      "<?xml version='1.0' encoding='UTF-8'?>\n<image version=\"0.0.3\" w=\"8\" h=\"6\"><stack>"
      "<layer name=\"a\" src=\"data/a.png\" x=\"1\" y=\"1\" opacity=\"0.5\" visibility=\"visible\" "
      "composite-op=\"svg:multiply\"/><stack name=\"group\"><layer name=\"b\" src=\"data/b.png\" "
      "x=\"0\" y=\"0\"/></stack></stack></image>\n";
  Put("openraster_zip", "stack.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
  std::vector<const TIELayer*> layers;
  for (int32_t i = 0; i < s.LayersCount(); ++i) layers.push_back(s.Layers(i));
  Put("layer_clipboard", "all", Steady(EncodeLayers(layers), s));
  Put("layer_clipboard", "one", Steady(EncodeLayers({s.Layers(1)}), s));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  PictureSeeds();
  RawSeeds();
  DocumentSeeds();
  return 0;
}
