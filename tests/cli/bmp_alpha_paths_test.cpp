// The alpha of 32-bit BMP files through every path the editor reads or
// writes them: the window's Open and Save (the editor's parameters), the
// command line both ways, the clipboard, and image layers stored as BMP
// inside DAZ documents. ImageMagick's decoding of the same file is the
// reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "document/layer_stack.h"
#include "imageio/editor_defaults.h"
#include "imageio/io.h"
#include "imageio/stack_io_host.h"
#include "layers/layer_factory.h"
#include "view/layer_clipboard.h"

namespace zz {
namespace {

using test::Result;

bool Have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// A document as the window holds one.
struct TWindowDocument {
  TIELayerStack Stack{DefaultLayerFactory()};
  TStackIOHost Host{Stack};
  TWindowDocument() { IEApplyEditorDefaults(Host.IO().Params()); }
  const TIEBitmap& Picture() { return *Stack.Layers(0)->GetBitmap(); }
};

class BmpAlphaPaths : public test::TCliFixture {
 protected:
  static std::string Fixture(const std::string& name) {
    return std::string(ZZ_SOURCE_DIR) + "/tests/imageio/fixtures/" + name;
  }
  // What ImageMagick decodes from File, through a 32-bit PNG.
  bool Magick(const std::string& File, TIEBitmap& Out) {
    const std::string png = Path("magick.png");
    if (std::system(("convert '" + File + "' PNG32:'" + png + "'").c_str()) != 0) return false;
    return ReadPng(png, Out);
  }
  // What PIL (Debian's python3-pil) decodes from File, as RGBA: a file
  // whose alpha PIL does not see comes back opaque.
  bool Pil(const std::string& File, TIEBitmap& Out) {
    const std::string png = Path("pil.png");
    const std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                            "Image.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])\" '" +
                            File + "' '" + png + "'";
    return std::system(cmd.c_str()) == 0 && ReadPng(png, Out);
  }
  static bool HavePil() {
    return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
  }
  static bool ReadPng(const std::string& File, TIEBitmap& Out) {
    TZuzirIzIO io;
    io.AttachedBitmap(&Out);
    return io.LoadFromFile(File, ioPNG);
  }
  // Same size, the same alpha everywhere, the same colour wherever a pixel
  // is not fully transparent.
  static void ExpectSamePicture(const TIEBitmap& got, const TIEBitmap& want) {
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    ASSERT_NE(got.AlphaChannelOrNull(), nullptr) << "alpha dropped";
    ASSERT_NE(want.AlphaChannelOrNull(), nullptr);
    for (int y = 0; y < got.Height(); ++y)
      for (int x = 0; x < got.Width(); ++x) {
        const int a = got.AlphaChannelOrNull()->GetScanline(y)[x];
        ASSERT_EQ(a, want.AlphaChannelOrNull()->GetScanline(y)[x]) << x << "," << y;
        if (a == 0) continue;
        ASSERT_EQ(got.GetPixelRGB(x, y), want.GetPixelRGB(x, y)) << x << "," << y;
      }
  }
};

TEST_F(BmpAlphaPaths, EveryPathKeepsWhatImageMagickDecodes) {
  if (!Have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  // BITMAPV4 and V5 headers with an alpha mask (ImageMagick), and BI_RGB
  // rows whose fourth byte is alpha (PIL).
  for (const char* name : {"alpha_v4_magick.bmp", "alpha_v5_magick.bmp", "alpha_rgb32_pil.bmp"}) {
    SCOPED_TRACE(name);
    const std::string file = Fixture(name);
    TIEBitmap reference;
    ASSERT_TRUE(Magick(file, reference));

    // Open and Save in the window.
    TWindowDocument doc;
    ASSERT_TRUE(doc.Host.IO().LoadFromFile(file, true));
    {
      SCOPED_TRACE("window open");
      ExpectSamePicture(doc.Picture(), reference);
    }
    {
      SCOPED_TRACE("window save");
      ASSERT_TRUE(doc.Host.IO().SaveToFile(Path("saved.bmp"), 0));
      TIEBitmap back;
      ASSERT_TRUE(Magick(Path("saved.bmp"), back));
      ExpectSamePicture(back, reference);
      if (HavePil()) {
        SCOPED_TRACE("read by PIL");
        ASSERT_TRUE(Pil(Path("saved.bmp"), back));
        ExpectSamePicture(back, reference);
      }
    }
    {
      SCOPED_TRACE("command line, from BMP");
      const Result r = Run({"convert", file, Path("cli.png")});
      ASSERT_EQ(r.code, 0) << r.err;
      TIEBitmap got;
      ASSERT_TRUE(ReadPng(Path("cli.png"), got));
      ExpectSamePicture(got, reference);
    }
    {
      SCOPED_TRACE("command line, to BMP");
      const Result r = Run({"convert", Path("cli.png"), Path("cli.bmp")});
      ASSERT_EQ(r.code, 0) << r.err;
      TIEBitmap got;
      ASSERT_TRUE(Magick(Path("cli.bmp"), got));
      ExpectSamePicture(got, reference);
    }
    {
      SCOPED_TRACE("clipboard");
      TIEMemoryClipboard clip;
      clip.SetContent(EncodeLayers({doc.Stack.Layers(0)}), EncodePng(doc.Picture()));
      const auto layers = DecodeLayers(*clip.LayerData(), DefaultLayerFactory());
      ASSERT_EQ(layers.size(), 1u);
      ExpectSamePicture(*layers[0]->GetBitmap(), reference);
      TIEBitmap picture;
      ASSERT_TRUE(DecodePng(*clip.PngData(), picture));
      ExpectSamePicture(picture, reference);
    }
    {
      SCOPED_TRACE("image layer stored as BMP in a DAZ document");
      Result r = Run({"convert", file, Path("doc.daz"), "--compression", std::to_string(ioBMP)});
      ASSERT_EQ(r.code, 0) << r.err;
      TWindowDocument opened;
      ASSERT_TRUE(opened.Host.IO().LoadFromFileDAZ(Path("doc.daz"), false));
      ExpectSamePicture(opened.Picture(), reference);
    }
  }
}

}  // namespace
}  // namespace zz
