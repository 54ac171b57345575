// Helper of save_kill_test: writes or checks a large layered document.
//   save_child write FILE VARIANT   builds document VARIANT (0 or 1), prints
//                                   "saving" and saves it as the window does
//   save_child check FILE           prints the variant FILE holds; exit 2 when
//                                   it holds neither, 3 when it cannot be read
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "daz/container.h"
#include "imageio/io.h"
#include "undo/proc.h"
#include "view/view.h"

using namespace zz;

namespace {

constexpr int kW = 1600, kH = 1200;

int LayerCountOf(int Variant) { return 2 + 2 * Variant; }

// Noise, so the file stays large after compression.
uint8_t Sample(int Variant, int Layer, int x, int y, int c) {
  uint32_t h = static_cast<uint32_t>(((y * kW + x) * 3 + c) ^ (Variant * 0x9E3779B9u) ^ (Layer * 0x85EBCA6Bu));
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  return static_cast<uint8_t>(h);
}

void Fill(TIEBitmap& b, int Variant, int Layer) {
  b.Allocate(kW, kH, ie24RGB);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = b.GetScanline(y);
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = Sample(Variant, Layer, x, y, c);
  }
}

bool Holds(TZuzirIzView& v, int Variant) {
  if (v.LayersCount() != LayerCountOf(Variant)) return false;
  for (int l = 0; l < v.LayersCount(); ++l) {
    const TIEBitmap* b = v.Layers(l)->GetBitmap();
    if (!b || b->Width() != kW || b->Height() != kH || b->PixelFormat() != ie24RGB) return false;
    for (int y = 0; y < kH; ++y) {
      const uint8_t* row = b->GetScanline(y);
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c)
          if (row[x * 3 + c] != Sample(Variant, l, x, y, c)) return false;
    }
  }
  return true;
}

int Write(const std::string& File, int Variant) {
  TZuzirIzView v;
  Fill(*v.IEBitmap(), Variant, 0);
  for (int l = 1; l < LayerCountOf(Variant); ++l) {
    const int i = v.LayersAdd(ielkImage, 0, 0, kW, kH);
    Fill(*v.Layers(i)->GetBitmap(), Variant, l);
  }
  std::puts("saving");
  std::fflush(stdout);
  v.IO().Params().DAZ_Compression = -1;  // lossless, so the pixels can be checked
  return v.IO().SaveToFileDAZ(File, false) ? 0 : 1;
}

int Check(const std::string& File) {
  try {
    TZuzirIzView v;
    if (!LayersLoadFromFile(v, File, false)) return 3;
    for (int variant = 0; variant < 2; ++variant) {
      if (Holds(v, variant)) {
        std::printf("%d\n", variant);
        return 0;
      }
    }
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 3;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) return Write(argv[2], std::atoi(argv[3]));
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  std::fprintf(stderr, "usage: save_child write FILE VARIANT | check FILE\n");
  return 64;
}
