// The OpenRaster reader past the ZIP checks: the input becomes stack.xml of
// a valid archive (with two valid layer pictures it may name), and, with its
// PNG CRCs made right, the picture of a layer under a valid stack.xml. Loads
// go through the layered-file interface with the application's limits.
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "document/layer_stack.h"
#include "fuzz_inputs.h"
#include "imageio/codecs/codecs.h"
#include "imageio/file_types.h"
#include "imageio/layered_format.h"
#include "layers/layer_factory.h"

namespace {

using namespace zz;

std::vector<uint8_t> SmallPng(int w, int h) {
  TIEBitmap b(w, h, ie24RGB, 0.0);
  b.AlphaChannel()->Fill(128);
  TIOParams p;
  std::vector<uint8_t> out;
  WritePNG(b, p, out);
  return out;
}

// Through the layered-file interface, with the application's limits.
void Load(const std::vector<uint8_t>& zip) {
  const TIELayeredFormat& format = *IELayeredFormatOf(ioOpenRaster);
  try {
    TIELayerStack stack(DefaultLayerFactory());
    stack.IEBitmap()->Allocate(4, 4, TColor(0xFFFFFF), 255);
    TIOParams params;
    if (format.Load(zip.data(), zip.size(), stack, false, params, {})) {
      if (stack.LayersCount() < 1) std::abort();
      std::vector<uint8_t> again;
      TIOParams out;
      format.Save(stack, again, false, out, {});
    } else if (params.ErrorReason.empty()) {
      std::abort();  // a failure always says why
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> a = SmallPng(3, 2), b = SmallPng(2, 5);
  const std::string mime = "image/openraster";
  const std::vector<uint8_t> mimeBytes(mime.begin(), mime.end());
  Load(fuzz::StoredZip({{"mimetype", mimeBytes},
                        {"stack.xml", std::vector<uint8_t>(data, data + size)},
                        {"data/a.png", a},
                        {"data/b.png", b}}));
  static const std::string stackXml =
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<image version=\"0.0.3\" w=\"16\" h=\"12\"><stack>"
      "<layer name=\"fuzzed\" src=\"data/in.png\" x=\"1\" y=\"2\" opacity=\"0.5\"/>"
      "<layer name=\"base\" src=\"data/a.png\" x=\"0\" y=\"0\"/>"
      "</stack></image>\n";
  Load(fuzz::StoredZip({{"mimetype", mimeBytes},
                        {"stack.xml", std::vector<uint8_t>(stackXml.begin(), stackXml.end())},
                        {"data/in.png", fuzz::WithPngCrcs(data, size)},
                        {"data/a.png", a}}));
  return 0;
}
