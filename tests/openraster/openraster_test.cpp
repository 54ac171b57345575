// OpenRaster files: round trips through the layer stack, the archive layout,
// hand-made files, damaged files, detection and the routing in TZuzirIzIO;
// and the XML reader under them.
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "document/layer_stack.h"
#include "document/thread_pool.h"
#include "imageio/codecs/codecs.h"
#include "imageio/file_types.h"
#include "imageio/io.h"
#include "imageio/layered_format.h"
#include "openraster/openraster.h"
#include "openraster/xml_reader.h"
#include "layers/layer_factory.h"
#include "imageio/test_pictures.h"
#include "ora_files.h"

namespace zz {
namespace {

using test::MakePicture;
using test::MaxDiff;

// ---------------------------------------------------------------- helpers

using oratest::DecodePng;
using oratest::Entry;
using oratest::MakeZip;
using oratest::OraOf;
using oratest::Png;
using oratest::ZipEntry;
using oratest::ZipNames;

// What a document looks like, to show it unchanged after a refused load.
struct Snapshot {
  // The copied state that ExpectSame compares later. Names and rects share an index, one entry per
  // layer from the bottom up.
  std::vector<std::string> names;
  std::vector<TRect> rects;
  TIEBitmap background;
  int current;
  // Kept as a pointer on purpose of identity: a refused load must leave the very same bitmap
  // object in place, not an equal copy of it.
  TIEBitmap* currentBitmap;
  explicit Snapshot(TIELayerStack& s) : current(s.LayersCurrent()), currentBitmap(s.IEBitmap()) {
    for (int i = 0; i < s.LayersCount(); ++i) {
      names.push_back(s.Layers(i)->Name());
      rects.push_back(s.Layers(i)->LayerRect());
    }
    // Only the bottom layer's pixels are copied. The layers above it are compared by name and
    // rectangle alone.
    background.Assign(*s.Layers(0)->GetBitmap());
  }
  void ExpectSame(TIELayerStack& s) const {
    // The count is asserted, not just expected, because the loop indexes names and rects by the
    // stack's own count. An ASSERT leaves only this method, so the calling test carries on with
    // its next case.
    ASSERT_EQ(s.LayersCount(), int(names.size()));
    for (int i = 0; i < s.LayersCount(); ++i) {
      EXPECT_EQ(s.Layers(i)->Name(), names[size_t(i)]);
      EXPECT_EQ(s.Layers(i)->LayerRect(), rects[size_t(i)]);
    }
    EXPECT_EQ(MaxDiff(*s.Layers(0)->GetBitmap(), background), 0);
    EXPECT_EQ(s.LayersCurrent(), current);
    EXPECT_EQ(s.IEBitmap(), currentBitmap);
  }
};

// googletest builds a fresh fixture for each test, so doc starts out as a new stack every time and
// nothing a test does to it reaches the next one.
struct OpenRaster : ::testing::Test {
  TIELayerStack doc{DefaultLayerFactory()};

  // Adds an image layer, draws the test picture into its bitmap and returns the layer for further
  // settings. The picture has the layer's own size, so no scaling is involved unless the test
  // resizes the layer afterwards.
  TIELayer* AddImage(int x, int y, int w, int h, const char* name, bool alpha) {
    const int idx = doc.LayersAdd(ielkImage, x, y, w, h);
    TIELayer* l = doc.Layers(idx);
    MakePicture(*l->GetBitmap(), w, h, 0, alpha);
    l->SetName(name);
    return l;
  }

  // Background 40 x 30 and three image layers, one hidden, one reaching
  // beyond the canvas, with names that need escaping.
  void BuildDocument() {
    MakePicture(*doc.IEBitmap(), 40, 30);
    doc.Layers(0)->SetName("Paper");
    TIELayer* a = AddImage(5, 4, 10, 8, "Glass & <\"Co\">", true);
    a->SetOpacity(0.5);
    a->SetOperation(ielMul);
    TIELayer* b = AddImage(-3, 20, 12, 6, "hidden\tone", false);
    b->SetVisible(false);
    // The picture is made without alpha, so the limit of 128 has to turn up in the file as alpha
    // values. The round trip test checks exactly that.
    b->SetTransparency(128);
    b->SetOperation(ielSoftLight);
    // Spans x 30 to 46 and y 25 to 34 on a 40 x 30 canvas, so it sticks out at the right and at
    // the bottom.
    TIELayer* c = AddImage(30, 25, 16, 9, "top", true);
    c->SetOperation(ielDarken);
  }

  std::vector<uint8_t> Saved() {
    std::vector<uint8_t> out;
    // ASSERT macros cannot be used in a function that returns a value. A failed save is therefore
    // recorded here, and the caller goes on with whatever is in the buffer.
    EXPECT_TRUE(SaveOpenRaster(doc, out));
    return out;
  }
};

// ---------------------------------------------------------------- round trip

TEST_F(OpenRaster, RoundTripKeepsLayersPositionsOpacityVisibilityAndPixels) {
  BuildDocument();
  const std::vector<uint8_t> file = Saved();
  TIELayerStack back{DefaultLayerFactory()};
  back.LayersAdd(ielkShape, 1, 1, 5, 5);  // replaced, not kept
  ASSERT_TRUE(LoadOpenRaster(file.data(), file.size(), back));
  ASSERT_EQ(back.LayersCount(), doc.LayersCount());
  // The expected operation for each layer, in stack order. Three come back as they were set; the
  // hidden layer goes out as ielSoftLight and is read back as ielSoftLightSvg.
  const TIERenderOperation ops[] = {ielNormal, ielMul, ielSoftLightSvg, ielDarken};
  for (int i = 0; i < doc.LayersCount(); ++i) {
    SCOPED_TRACE(i);
    TIELayer* o = doc.Layers(i);
    TIELayer* l = back.Layers(i);
    EXPECT_EQ(l->Kind(), ielkImage);
    EXPECT_EQ(l->Name(), o->Name());
    EXPECT_EQ(l->LayerRect(), o->LayerRect());
    EXPECT_EQ(l->Opacity(), o->Opacity());
    EXPECT_EQ(l->Visible(), o->Visible());
    EXPECT_EQ(l->Operation(), ops[i]);
    // Transparency caps the alpha where the stack draws the layer; the file
    // holds the capped picture at full transparency.
    TIEBitmap expected;
    expected.Assign(*o->GetBitmap());
    // Builds the capped picture by hand: each alpha value becomes the smaller of itself and the
    // layer's transparency. With 128, an alpha of 255 becomes 128 and an alpha of 40 stays 40.
    if (o->Transparency() < 255) {
      TIEBitmap* a = expected.AlphaChannel();
      for (int y = 0; y < a->Height(); ++y)
        for (int x = 0; x < a->Width(); ++x)
          a->GetScanline(y)[x] = std::min<uint8_t>(a->GetScanline(y)[x], uint8_t(o->Transparency()));
    }
    EXPECT_EQ(l->Transparency(), 255);
    EXPECT_EQ(MaxDiff(*l->GetBitmap(), expected), 0);
    // Guards against an empty proof: at least one pixel read back must sit exactly at the cap, or
    // the comparison above could pass without the cap having had any effect.
    if (o->Transparency() < 255) {
      int capped = 0;
      for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x)
          capped += l->GetBitmap()->AlphaChannel()->GetScanline(y)[x] == o->Transparency();
      EXPECT_GT(capped, 0);
    }
    EXPECT_FALSE(l->Modified());
  }
  // After a load the current layer is the background, the stack's bitmap is that layer's bitmap,
  // and the document counts as unmodified.
  EXPECT_EQ(back.IEBitmap(), back.Layers(0)->GetBitmap());
  EXPECT_EQ(back.LayersCurrent(), 0);
  EXPECT_FALSE(back.Modified());
}

// The archive with its entries' modification times and dates cleared: saves a
// second apart differ there only.
std::vector<uint8_t> WithoutEntryTimes(std::vector<uint8_t> z) {
  // Compares four bytes, lowest first, with a zip signature, and answers false near the end
  // instead of reading past it. The top byte is widened before the shift because a value of 128 or
  // more would not fit a signed int.
  const auto sig = [&](size_t at, uint32_t v) {
    return at + 4 <= z.size() && uint32_t(z[at] | z[at + 1] << 8 | z[at + 2] << 16 | uint32_t(z[at + 3]) << 24) == v;
  };
  // The bound of 16 bytes covers both fills below: the later one writes offsets 12 to 15 from the
  // signature.
  for (size_t i = 0; i + 16 <= z.size(); ++i) {
    // In a local file header the time and date take the four bytes from offset 10. The central
    // directory header has one more two-byte field ahead of them, so there they start at 12.
    if (sig(i, 0x04034b50)) std::fill_n(z.begin() + std::ptrdiff_t(i + 10), 4, uint8_t(0));
    if (sig(i, 0x02014b50)) std::fill_n(z.begin() + std::ptrdiff_t(i + 12), 4, uint8_t(0));
  }
  return z;
}

// Layer pictures are encoded side by side on the pool, in batches: the file
// is the same bytes at any thread count, and every layer reads back as drawn.
TEST_F(OpenRaster, TheFileIsTheSameAtAnyThreadCount) {
  BuildDocument();
  // Seven more layers bring the document to eleven, of differing sizes and with and without alpha,
  // so the pictures are not equal amounts of work for the pool.
  for (int i = 0; i < 7; ++i)
    AddImage(i * 3, i * 2, 7 + i, 5 + 2 * i, ("extra " + std::to_string(i)).c_str(), i % 2 == 0);
  // The thread count is shared by the whole process. The destructor puts it back even when an
  // ASSERT returns from the test early, so later tests run with the count they expect.
  struct PoolGuard {
    int saved = PoolThreads();
    ~PoolGuard() { SetPoolThreads(saved); }
  } guard;
  SetPoolThreads(1);
  const std::vector<uint8_t> one = Saved();
  // The single-threaded file is the reference. The counts include one that does not divide the
  // eleven layers evenly and one larger than their number.
  for (int threads : {2, 3, 16}) {
    SetPoolThreads(threads);
    EXPECT_EQ(WithoutEntryTimes(Saved()), WithoutEntryTimes(one)) << threads << " threads";
  }
  TIELayerStack back{DefaultLayerFactory()};
  ASSERT_TRUE(LoadOpenRaster(one.data(), one.size(), back));
  ASSERT_EQ(back.LayersCount(), doc.LayersCount());
  // Starts above the background and the three layers of BuildDocument. Their transparency and
  // operations change on the way through the file and are checked in the round trip test; the
  // extra layers must match directly.
  for (int i = 4; i < doc.LayersCount(); ++i) {
    SCOPED_TRACE(doc.Layers(i)->Name());
    EXPECT_EQ(back.Layers(i)->Name(), doc.Layers(i)->Name());
    EXPECT_EQ(back.Layers(i)->LayerRect(), doc.Layers(i)->LayerRect());
    EXPECT_EQ(MaxDiff(*back.Layers(i)->GetBitmap(), *doc.Layers(i)->GetBitmap()), 0);
  }
}

TEST_F(OpenRaster, VectorLayersAreWrittenAsPicturesAtTheirSize) {
  MakePicture(*doc.IEBitmap(), 30, 30);
  const int s = doc.LayersAdd(ielkShape, 4, 6, 14, 10);
  // Renders the shape at the layer's size before saving. The colour format is then set to 24-bit
  // RGB, so that this rendering can be compared with the picture read back from the file.
  TIEBitmap expected;
  doc.Layers(s)->CopyToBitmap(expected, 14, 10, true);
  expected.SetPixelFormat(ie24RGB);
  const std::vector<uint8_t> file = Saved();
  TIELayerStack back{DefaultLayerFactory()};
  ASSERT_TRUE(LoadOpenRaster(file.data(), file.size(), back));
  ASSERT_EQ(back.LayersCount(), 2);
  EXPECT_EQ(back.Layers(1)->Kind(), ielkImage);
  // The right and bottom edges are exclusive: 4 + 14 = 18 and 6 + 10 = 16.
  EXPECT_EQ(back.Layers(1)->LayerRect(), Rect(4, 6, 18, 16));
  EXPECT_EQ(MaxDiff(*back.Layers(1)->GetBitmap(), expected), 0);
}

TEST_F(OpenRaster, ResizedImageLayersAreWrittenAtTheLayerSize) {
  MakePicture(*doc.IEBitmap(), 30, 30);
  TIELayer* l = AddImage(2, 3, 8, 8, "big", false);
  // Only the layer's box changes here, from 8 x 8 to 16 x 4. The saved picture has to be scaled to
  // that box, because the file gives a layer an offset and takes the size from its picture.
  l->SetWidth(16);
  l->SetHeight(4);
  const std::vector<uint8_t> file = Saved();
  TIELayerStack back{DefaultLayerFactory()};
  ASSERT_TRUE(LoadOpenRaster(file.data(), file.size(), back));
  EXPECT_EQ(back.Layers(1)->LayerRect(), Rect(2, 3, 18, 7));
  EXPECT_EQ(back.Layers(1)->GetBitmap()->Width(), 16);
  EXPECT_EQ(back.Layers(1)->GetBitmap()->Height(), 4);
}

TEST_F(OpenRaster, RotatedImageLayersAreWrittenTurnedAndTheDocumentKeepsItsRotation) {
  MakePicture(*doc.IEBitmap(), 30, 30);
  TIELayer* l = AddImage(6, 8, 10, 4, "turned", false);
  l->SetRotate(90);
  // The expected picture is a copy turned with the document's own rotation filter, the one the
  // save must use too for the pixels to match exactly.
  TIEBitmap turned;
  turned.Assign(*l->GetBitmap());
  turned.Rotate(90, doc.LayersRotationFilter(), clNone);
  const std::vector<uint8_t> file = Saved();
  // Saving must turn a copy. The layer in the document still has its angle and its unturned
  // bitmap, 10 pixels wide.
  EXPECT_EQ(l->Rotate(), 90);
  EXPECT_EQ(l->GetBitmap()->Width(), 10);
  TIELayerStack back{DefaultLayerFactory()};
  ASSERT_TRUE(LoadOpenRaster(file.data(), file.size(), back));
  EXPECT_EQ(back.Layers(1)->Rotate(), 0);
  EXPECT_EQ(MaxDiff(*back.Layers(1)->GetBitmap(), turned), 0);
  // Turned about its centre: the box stays centred where it was.
  const TRect r = back.Layers(1)->LayerRect();
  // The sum of two opposite edges is twice the centre, which avoids halves. The box 6..16 by 8..12
  // gives 22 and 20; turned to 4 x 10 it becomes 9..13 by 5..15, with the same sums.
  EXPECT_EQ(r.Left + r.Right, 6 + 16);
  EXPECT_EQ(r.Top + r.Bottom, 8 + 12);
}

// ---------------------------------------------------------------- layout

TEST_F(OpenRaster, MimetypeIsTheFirstEntryStoredWithoutExtraField) {
  BuildDocument();
  const std::vector<uint8_t> f = Saved();
  // 54 bytes are the 30-byte local header, the 8 letters of the name and the 16 of the content.
  // The fixed offsets below stay within the buffer once this holds.
  ASSERT_GT(f.size(), 54u);
  auto le16 = [&](size_t o) { return unsigned(f[o]) | unsigned(f[o + 1]) << 8; };
  EXPECT_EQ(std::memcmp(f.data(), "PK\x03\x04", 4), 0);
  EXPECT_EQ(le16(8), 0u);   // method: stored
  EXPECT_EQ(le16(26), 8u);  // name length
  // With no extra field the content starts right after the name, at offset 38. A reader can then
  // recognise the format from fixed positions without parsing the archive.
  EXPECT_EQ(le16(28), 0u);  // extra field length
  EXPECT_EQ(std::string(f.begin() + 30, f.begin() + 38), "mimetype");
  EXPECT_EQ(std::string(f.begin() + 38, f.begin() + 54), "image/openraster");
}

TEST_F(OpenRaster, ArchiveHoldsStackLayersMergedImageAndThumbnail) {
  BuildDocument();
  const std::vector<uint8_t> f = Saved();
  const std::vector<std::string> names = ZipNames(f);
  const std::vector<std::string> expected = {"mimetype", "stack.xml", "data/layer0.png", "data/layer1.png",
                                             "data/layer2.png", "data/layer3.png",
                                             "Thumbnails/thumbnail.png", "mergedimage.png"};
  // The vectors are compared element by element, so the order of the entries is checked along with
  // their names.
  EXPECT_EQ(names, expected);

  TIEXmlElement root;
  std::string err;
  ASSERT_TRUE(IEParseXml(ZipEntry(f, "stack.xml"), root, err)) << err;
  EXPECT_EQ(root.Name, "image");
  EXPECT_EQ(*root.Attribute("w"), "40");
  EXPECT_EQ(*root.Attribute("h"), "30");
  ASSERT_EQ(root.Children.size(), 1u);
  // The layers inside the single root stack. Their order is the reverse of the document's: with
  // four layers, element i describes document layer 3 - i, so layers[2] is "Glass" and layers[1]
  // the hidden one.
  const auto& layers = root.Children[0].Children;
  ASSERT_EQ(layers.size(), 4u);
  // Top-most first.
  EXPECT_EQ(*layers[0].Attribute("src"), "data/layer3.png");
  EXPECT_EQ(*layers[0].Attribute("composite-op"), "svg:darken");
  EXPECT_EQ(*layers[2].Attribute("name"), "Glass & <\"Co\">");
  EXPECT_EQ(*layers[2].Attribute("x"), "5");
  EXPECT_EQ(*layers[2].Attribute("y"), "4");
  EXPECT_EQ(*layers[2].Attribute("opacity"), "0.5");
  EXPECT_EQ(*layers[2].Attribute("composite-op"), "svg:multiply");
  EXPECT_EQ(*layers[1].Attribute("visibility"), "hidden");
  EXPECT_EQ(*layers[1].Attribute("x"), "-3");
  // A tab written literally in an attribute would be read as a space. It survives only because it
  // is written as a character reference.
  EXPECT_EQ(*layers[1].Attribute("name"), "hidden\tone");
  EXPECT_EQ(*layers[3].Attribute("visibility"), "visible");
  EXPECT_EQ(*layers[3].Attribute("composite-op"), "svg:src-over");

  // Every layer picture is RGBA at the layer's size.
  TIEBitmap pic;
  ASSERT_TRUE(DecodePng(ZipEntry(f, "data/layer0.png"), pic));
  EXPECT_EQ(pic.Width(), 40);
  EXPECT_TRUE(pic.HasAlphaChannel());

  TIEBitmap merged, composite;
  ASSERT_TRUE(DecodePng(ZipEntry(f, "mergedimage.png"), merged));
  // The merged picture in the file is compared with a fresh composite of the same document, at
  // every third pixel in both directions.
  doc.LayersSaveMergedTo(composite);
  EXPECT_EQ(merged.Width(), 40);
  EXPECT_EQ(merged.Height(), 30);
  for (int y = 0; y < 30; y += 3)
    for (int x = 0; x < 40; x += 3) ASSERT_EQ(merged.GetPixelRGB(x, y), composite.GetPixelRGB(x, y)) << x << "," << y;
}

TEST_F(OpenRaster, MergedImageIsTheCompositeCutToTheCanvas) {
  // The red layer covers x -5..4 and y -4..5, so the canvas shows its columns 0 to 4 and rows 0 to
  // 5. Of the blue one, only columns 18 and 19 and rows 15 to 19 remain.
  doc.IEBitmap()->Allocate(20, 20, TColor(0xFFFFFF), 255);
  const int idx = doc.LayersAdd(ielkImage, -5, -4, 10, 10);
  doc.Layers(idx)->GetBitmap()->Fill(clRed);
  const int far = doc.LayersAdd(ielkImage, 18, 15, 10, 10);
  doc.Layers(far)->GetBitmap()->Fill(clBlue);
  const std::vector<uint8_t> f = Saved();
  TIEBitmap merged;
  ASSERT_TRUE(DecodePng(ZipEntry(f, "mergedimage.png"), merged));
  ASSERT_EQ(merged.Width(), 20);
  ASSERT_EQ(merged.Height(), 20);
  EXPECT_EQ(merged.GetPixelRGB(0, 0), (TRGB{0, 0, 255}));   // red (TRGB is b, g, r)
  // The last red pixel on both axes; (5, 6) is the first one past it. In the same way (17, 19)
  // lies just left of the blue layer.
  EXPECT_EQ(merged.GetPixelRGB(4, 5), (TRGB{0, 0, 255}));
  EXPECT_EQ(merged.GetPixelRGB(5, 6), (TRGB{255, 255, 255}));
  EXPECT_EQ(merged.GetPixelRGB(19, 19), (TRGB{255, 0, 0}));
  EXPECT_EQ(merged.GetPixelRGB(17, 19), (TRGB{255, 255, 255}));
}

TEST_F(OpenRaster, ThumbnailFitsIn256KeepingTheRatio) {
  struct Case {
    int w, h, tw, th;
  } cases[] = {{600, 300, 256, 128}, {100, 700, 37, 256}, {50, 40, 50, 40}};
  // The longer side comes down to 256 and the other follows in proportion: 100 x 700 gives 100 *
  // 256 / 700 = 36.57, rounded to 37. A picture that already fits, such as 50 x 40, is not
  // enlarged.
  for (const auto& c : cases) {
    TIELayerStack s{DefaultLayerFactory()};
    MakePicture(*s.IEBitmap(), c.w, c.h);
    std::vector<uint8_t> f;
    ASSERT_TRUE(SaveOpenRaster(s, f));
    TIEBitmap t;
    ASSERT_TRUE(DecodePng(ZipEntry(f, "Thumbnails/thumbnail.png"), t));
    EXPECT_EQ(t.Width(), c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(t.Height(), c.th) << c.w << "x" << c.h;
  }
}

// ---------------------------------------------------------------- hand-made files

struct HandMade {
  const char* what;
  const char* xml;
  // The number of layers expected after loading, the background included.
  int layers;
  // Checks of the loaded document.
  std::function<void(TIELayerStack&, const TIEBitmap& paper, const TIEBitmap& top)> check;
};

TEST_F(OpenRaster, HandMadeFilesLoadWithTheExpectedLayers) {
  TIEBitmap paper, top;
  MakePicture(paper, 8, 6);
  MakePicture(top, 3, 2, 0, true);
  const HandMade cases[] = {
      {"nested stack",
       R"(<?xml version="1.0" encoding="UTF-8"?>
<image version="0.0.3" w="8" h="6" xres="72" yres="72">
  <stack>
    <stack name="group" opacity="0.5">
      <layer name="top" src="data/top.png" x="2" y="1" opacity="0.5" composite-op="svg:overlay"/>
    </stack>
    <!-- a comment between layers -->
    <layer name="paper" src="data/paper.png" visibility="visible"/>
  </stack>
</image>)",
       2,
       [](TIELayerStack& s, const TIEBitmap& p, const TIEBitmap& t) {
         EXPECT_EQ(s.Layers(0)->Name(), "paper");
         EXPECT_EQ(s.Layers(0)->LayerRect(), Rect(0, 0, 8, 6));
         EXPECT_EQ(MaxDiff(*s.Layers(0)->GetBitmap(), p), 0);
         EXPECT_EQ(s.Layers(1)->Name(), "top");
         EXPECT_EQ(s.Layers(1)->LayerRect(), Rect(2, 1, 5, 3));
         // The group's opacity is multiplied into its only layer, 0.5 * 0.5 = 0.25. The group
         // itself leaves no layer behind: the one above the paper carries the name "top".
         EXPECT_NEAR(s.Layers(1)->Opacity(), 0.25, 1e-9);
         EXPECT_EQ(s.Layers(1)->Operation(), ielOverlay);
         EXPECT_TRUE(s.Layers(1)->Visible());
         EXPECT_EQ(MaxDiff(*s.Layers(1)->GetBitmap(), t), 0);
       }},
      {"hidden group hides its layers; unknown elements are skipped",
       R"(<image w="8" h="6"><stack>
  <stack visibility="hidden"><text>hello</text><layer src="data/top.png" x="-1"/></stack>
  <filter type="blur"/>
  <layer src="data/paper.png" composite-op="svg:dst-in"/>
</stack></image>)",
       2,
       [](TIELayerStack& s, const TIEBitmap&, const TIEBitmap&) {
         // The layer has no visibility of its own; it is hidden because its group is. The text
         // element beside it and the filter element add no layers.
         EXPECT_FALSE(s.Layers(1)->Visible());
         EXPECT_EQ(s.Layers(1)->PosX(), -1);
         EXPECT_EQ(s.Layers(0)->Operation(), ielNormal);  // not an operation we have
       }},
      {"a bottom layer smaller than the canvas is placed on a transparent background",
       R"(<image w="8" h="6"><stack>
  <layer src="data/paper.png"/>
  <layer src="data/top.png" x="4" y="3"/>
</stack></image>)",
       2,
       [](TIELayerStack& s, const TIEBitmap&, const TIEBitmap& t) {
         // The 3 x 2 picture at (4, 3) becomes part of a canvas-sized background. Canvas pixel (5,
         // 3) is therefore picture pixel (1, 0), and (0, 0), which nothing covers, is transparent.
         TIEBitmap* bg = s.Layers(0)->GetBitmap();
         ASSERT_EQ(s.Layers(0)->LayerRect(), Rect(0, 0, 8, 6));
         EXPECT_EQ(bg->GetAlpha(0, 0), 0);
         EXPECT_EQ(bg->GetPixelRGB(5, 3), t.GetPixelRGB(1, 0));
         EXPECT_EQ(bg->GetAlpha(5, 3), t.AlphaChannelOrNull()->GetScanline(0)[1]);
       }},
      {"an empty stack is a blank canvas", R"(<image w="5" h="4"><stack/></image>)", 1,
       [](TIELayerStack& s, const TIEBitmap&, const TIEBitmap&) {
         // There is always a bottom layer, so a stack without any gives one transparent layer of
         // the canvas size.
         EXPECT_EQ(s.Layers(0)->LayerRect(), Rect(0, 0, 5, 4));
         EXPECT_EQ(s.Layers(0)->GetBitmap()->GetAlpha(2, 2), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both pictures go into every archive, even where the XML names only some of them or none.
    // Entries that are not referred to do not make a load fail.
    const std::vector<uint8_t> f = OraOf(c.xml, {{"data/paper.png", Png(paper)}, {"data/top.png", Png(top)}});
    TIELayerStack s{DefaultLayerFactory()};
    ASSERT_TRUE(LoadOpenRaster(f.data(), f.size(), s));
    ASSERT_EQ(s.LayersCount(), c.layers);
    c.check(s, paper, top);
  }
}

// ---------------------------------------------------------------- damaged files

TEST_F(OpenRaster, DamagedFilesAreRefusedAndLeaveTheDocumentAlone) {
  BuildDocument();
  const std::vector<uint8_t> good = Saved();
  TIEBitmap small;
  MakePicture(small, 4, 4);
  const std::string png = Png(small);
  // A one-layer document whose only variable part is the path of the picture, so the path cases
  // differ in nothing else.
  auto xmlWith = [](const std::string& src) {
    return "<image w=\"4\" h=\"4\"><stack><layer src=\"" + src + "\"/></stack></image>";
  };
  struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    bool archiveBroken;  // the merged picture cannot be had either
  };
  // The truncated copies end at different points: before any data, inside the first header, just
  // after the mimetype entry, halfway, and one byte short of the end of the archive's closing
  // record.
  std::vector<Case> cases;
  for (size_t n : {size_t(0), size_t(10), size_t(60), good.size() / 2, good.size() - 1})
    cases.push_back({"truncated to " + std::to_string(n),
                     std::vector<uint8_t>(good.begin(), good.begin() + long(n)), true});
  {
    // A flipped byte inside the deflated stack.xml: inflating or the CRC fails.
    std::vector<uint8_t> f = good;
    // Skips the 54 bytes of the mimetype entry, then the 30-byte header and the 9-letter name of
    // stack.xml, and lands 20 bytes into its compressed data. This relies on stack.xml being the
    // second entry and having no extra field.
    f[54 + 30 + 9 + 20] ^= 0x5A;
    cases.push_back({"corrupt stack.xml", f, false});
  }
  {
    std::vector<uint8_t> f = good;
    // Offset 38 is the first letter of the stored content, so the type no longer reads
    // "image/openraster".
    f[38] = 'X';
    cases.push_back({"wrong mimetype", f, true});
  }
  // Names and contents are right here; only the order is wrong. The case after it has the right
  // order but compresses the mimetype.
  cases.push_back({"mimetype not first",
                   MakeZip({{"stack.xml", xmlWith("a.png")}, {"mimetype", "image/openraster", true}, {"a.png", png, true}}),
                   true});
  cases.push_back({"mimetype deflated",
                   MakeZip({{"mimetype", "image/openraster", false}, {"stack.xml", xmlWith("a.png")}, {"a.png", png}}),
                   true});
  // Wraps the given XML in an otherwise sound archive. These cases set archiveBroken to false, so
  // only the layered load has to refuse them and nothing is claimed about the merged picture.
  const auto bad = [&](const char* what, const std::string& xml, std::vector<Entry> pics = {}) {
    cases.push_back({what, OraOf(xml, std::move(pics)), false});
  };
  cases.push_back({"no stack.xml", MakeZip({{"mimetype", "image/openraster", true}, {"a.png", png}}), false});
  bad("malformed xml", "<image w=\"4\" h=\"4\"><stack><layer src=\"a.png\"></stack></image>", {{"a.png", png}});
  bad("root not image", "<picture w=\"4\" h=\"4\"><stack/></picture>");
  bad("no canvas size", "<image><stack/></image>");
  bad("canvas size not a number", "<image w=\"4px\" h=\"4\"><stack/></image>");
  bad("no stack", "<image w=\"4\" h=\"4\"/>");
  // The archive holds entries of exactly these names: only the check refuses them.
  bad("parent path", xmlWith("../a.png"), {{"../a.png", png}});
  bad("inner parent path", xmlWith("data/../a.png"), {{"data/../a.png", png}});
  bad("absolute path", xmlWith("/a.png"), {{"/a.png", png}});
  bad("missing layer entry", xmlWith("b.png"), {{"a.png", png}});
  bad("layer not a PNG", xmlWith("a.png"), {{"a.png", "not a picture at all, really"}});
  bad("layer without src", "<image w=\"4\" h=\"4\"><stack><layer/></stack></image>");
  // 1e30 is a well-formed number but far outside the range of an integer position.
  bad("bad offset", "<image w=\"4\" h=\"4\"><stack><layer src=\"a.png\" x=\"1e30\"/></stack></image>",
      {{"a.png", png}});
  bad("bad opacity", "<image w=\"4\" h=\"4\"><stack><layer src=\"a.png\" opacity=\"half\"/></stack></image>",
      {{"a.png", png}});
  bad("entity declaration", "<!DOCTYPE image [<!ENTITY a \"aaaa\">]><image w=\"4\" h=\"4\"><stack/></image>");

  MakePicture(*doc.IEBitmap(), 40, 30);  // content to compare against
  // Taken after the last change to doc. Every case below loads into this same document, so a trace
  // left by one refused load would also show in the cases that follow.
  const Snapshot before(doc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(LoadOpenRaster(c.bytes.data(), c.bytes.size(), doc));
    before.ExpectSame(doc);
    if (c.archiveBroken) {
      TIEBitmap flat;
      TIOParams p;
      EXPECT_FALSE(ReadOpenRasterMerged(c.bytes.data(), c.bytes.size(), flat, p));
      // A failed read must leave the caller's bitmap empty, not partly filled.
      EXPECT_TRUE(flat.IsEmpty());
    }
  }
  // The same good file still loads.
  EXPECT_TRUE(LoadOpenRaster(good.data(), good.size(), doc));
}

// Rewrites the declared uncompressed size of an entry in its local and
// central headers.
void PatchDeclaredSize(std::vector<uint8_t>& f, const std::string& name, uint32_t size) {
  // Writes the value lowest byte first, as zip headers store their numbers.
  auto put32 = [&](size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[o + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // The bound allows for the longer of the two headers, 46 bytes plus the name, so both
  // comparisons stay inside the buffer. Adding on the left also avoids an unsigned underflow for
  // short archives.
  for (size_t i = 0; i + 46 + name.size() <= f.size(); ++i) {
    // In a local header the uncompressed size is at offset 22 and the name at 30; in a central one
    // they are at 24 and 46. Both are changed, so the two headers still agree with each other.
    if (std::memcmp(&f[i], "PK\x03\x04", 4) == 0 && std::memcmp(&f[i + 30], name.data(), name.size()) == 0)
      put32(i + 22, size);
    if (std::memcmp(&f[i], "PK\x01\x02", 4) == 0 && std::memcmp(&f[i + 46], name.data(), name.size()) == 0)
      put32(i + 24, size);
  }
}

TEST_F(OpenRaster, EntrySizesAreCheckedAgainstTheCapsBeforeReading) {
  BuildDocument();
  const std::vector<uint8_t> good = Saved();
  const std::string layer1 = ZipEntry(good, "data/layer1.png");
  struct Case {
    const char* what;
    TIEOpenRasterLimits lim;
  };
  // Each set of limits tightens a single cap and keeps the defaults for the rest, so a refusal can
  // only come from the cap the case is named after.
  TIEOpenRasterLimits entry, total, pixels, count, manifest;
  // One byte less than the first image layer's compressed-to-PNG size as stored in the archive
  // entry's content, so that entry is just too large.
  entry.MaxEntrySize = layer1.size() - 1;
  // stack.xml and the background fit, the next picture does not.
  total.MaxTotalSize = ZipEntry(good, "stack.xml").size() + ZipEntry(good, "data/layer0.png").size();
  // 1200 pixels for the background and 80 for the first image layer use up the cap of 1280
  // exactly. The next layer's 12 x 6 = 72 pixels go over it.
  pixels.MaxTotalPixels = 40 * 30 + 10 * 8;
  count.MaxLayers = 3;
  manifest.MaxManifestSize = 64;
  const Case cases[] = {{"entry", entry}, {"total", total}, {"pixels", pixels}, {"layers", count}, {"manifest", manifest}};
  const Snapshot before(doc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(LoadOpenRaster(good.data(), good.size(), doc, c.lim));
    before.ExpectSame(doc);
  }
  // A header claiming an entry larger than any cap is refused, not allocated.
  std::vector<uint8_t> huge = good;
  // 16 bytes short of 4 GiB, and below 0xFFFFFFFF, the value a zip header uses to say that the
  // real size is in a ZIP64 field.
  PatchDeclaredSize(huge, "data/layer2.png", 0xFFFFFFF0u);
  EXPECT_FALSE(LoadOpenRaster(huge.data(), huge.size(), doc));
  before.ExpectSame(doc);
  std::vector<uint8_t> lying = good;  // a size that disagrees with the data
  PatchDeclaredSize(lying, "data/layer2.png", uint32_t(ZipEntry(good, "data/layer2.png").size() + 7));
  EXPECT_FALSE(LoadOpenRaster(lying.data(), lying.size(), doc));
  before.ExpectSame(doc);
}

// ---------------------------------------------------------------- detection and routing

TEST_F(OpenRaster, DetectedByContentAndExtension) {
  BuildDocument();
  const std::vector<uint8_t> f = Saved();
  EXPECT_EQ(FindBufferFormat(f.data(), f.size()), ioOpenRaster);
  // 60 bytes hold the whole mimetype entry, which ends at 54, and no central directory. Detection
  // therefore must not need to open the archive.
  EXPECT_TRUE(TryOpenRaster(f.data(), 60));  // the first bytes are enough
  // Neither counts as OpenRaster: the first has the right entry with another type in it, the
  // second the right type but compressed, so it cannot be read at its fixed place.
  const std::vector<uint8_t> plainZip = MakeZip({{"mimetype", "application/zip", true}});
  const std::vector<uint8_t> deflated = MakeZip({{"mimetype", "image/openraster", false}});
  EXPECT_NE(FindBufferFormat(plainZip.data(), plainZip.size()), ioOpenRaster);
  EXPECT_NE(FindBufferFormat(deflated.data(), deflated.size()), ioOpenRaster);
  // The extension is accepted with or without its dot and in either case.
  EXPECT_EQ(IEExtToFileFormat("ora"), ioOpenRaster);
  EXPECT_EQ(IESaveExtToFileFormat(".ORA"), ioOpenRaster);
  const TIEFileFormatInfo* info = IEFileFormatInfo(ioOpenRaster);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->FullName, "OpenRaster");
  EXPECT_EQ(&IEFileFormats().back(), info);
}

// The input/output object over a stack: layered files in and out of it.
struct StackHost : TIEIOHost {
  // A reference, not a copy: the stack has to outlive the host and the TZuzirIzIO built over it.
  TIELayerStack& stack;
  explicit StackHost(TIELayerStack& s) : stack(s) {}
  TIEBitmap* IOCurrentBitmap() override { return stack.Layers(0)->GetBitmap(); }
  void IOSelectLayer0() override {}
  // Handing out a stack is what lets a load fill layers. The object without a host further down
  // gets the merged picture instead.
  TIELayerStack* IOLayerStack() override { return &stack; }
};

TEST_F(OpenRaster, IORoutesTheTypeToItsLayeredFormat) {
  BuildDocument();
  StackHost host(doc);
  TZuzirIzIO io(&host);
  std::vector<uint8_t> f;
  ASSERT_TRUE(io.SaveToBuffer(f, ioOpenRaster));
  EXPECT_FALSE(io.Aborting());

  TIELayerStack back{DefaultLayerFactory()};
  StackHost backHost(back);
  TZuzirIzIO in(&backHost);
  ASSERT_TRUE(in.LoadFromBuffer(f.data(), f.size(), 0));  // found by content
  EXPECT_EQ(back.LayersCount(), 4);
  EXPECT_EQ(in.Params().FileType, ioOpenRaster);
  EXPECT_EQ(in.Params().Width, 40);
  EXPECT_EQ(back.Layers(3)->Name(), "top");

  // Without a stack the merged picture is read into the bitmap.
  TIEBitmap flat, merged;
  TZuzirIzIO bare;
  bare.AttachedBitmap(&flat);
  ASSERT_TRUE(bare.LoadFromBuffer(f.data(), f.size(), 0));
  doc.LayersSaveMergedTo(merged);
  EXPECT_EQ(flat.Width(), 40);
  EXPECT_EQ(flat.Height(), 30);
  EXPECT_EQ(flat.GetPixelRGB(3, 3), merged.GetPixelRGB(3, 3));

  // A refused file leaves the document and says why.
  std::vector<uint8_t> cut(f.begin(), f.begin() + long(f.size() / 2));
  EXPECT_FALSE(in.LoadFromBuffer(cut.data(), cut.size(), ioOpenRaster));
  EXPECT_TRUE(in.Aborting());
  EXPECT_EQ(in.LastErrorKind(), ioeDamaged);
  EXPECT_NE(in.LastError().find("OpenRaster"), std::string::npos) << in.LastError();
  EXPECT_EQ(back.LayersCount(), 4);

  // Append puts the file's layers above the document's.
  ASSERT_TRUE(in.LoadFromBuffer(f.data(), f.size(), 0));
  const auto& format = *IELayeredFormatOf(ioOpenRaster);
  TIOParams p;
  ASSERT_TRUE(format.Load(f.data(), f.size(), back, true, p, {}));
  ASSERT_EQ(back.LayersCount(), 8);
  EXPECT_EQ(back.Layers(7)->Name(), "top");
  EXPECT_EQ(back.Layers(3)->Name(), "top");
}

// A tiny file declaring a huge canvas: the canvas-sized background it would
// need is refused by the document pixel budget before it is allocated, with
// the budget's words; a bottom layer that covers the canvas needs no growing.
TEST_F(OpenRaster, ACanvasGrownBeyondThePixelBudgetIsRefusedBeforeItIsAllocated) {
  // The budget is a global setting that each case changes. The destructor restores it however the
  // test ends.
  struct BudgetGuard {
    int64_t saved = IEGlobalSettings().MaxDocumentPixels;
    ~BudgetGuard() { IEGlobalSettings().MaxDocumentPixels = saved; }
  } guard;
  TIEBitmap dot, full;
  MakePicture(dot, 1, 1, 0, true);
  MakePicture(full, 40, 30, 0, true);
  const auto ora = [](int w, int h, const std::string& layers, std::vector<Entry> pics) {
    return OraOf("<image w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) + "\"><stack>" + layers +
                     "</stack></image>",
                 std::move(pics));
  };
  const std::string dotLayer = "<layer src=\"d.png\"/>", fullLayer = "<layer src=\"f.png\"/>";
  // The limit itself is allowed: 40 x 30 is 1200 pixels, which passes at 1200 and fails at 1000.
  // The covering layer passes even at 1000, since its picture already serves as the background and
  // no canvas has to be allocated.
  const struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int64_t budget;
    std::string excess;  // "" = loads
  } cases[] = {
      {"a dot on 20000 x 20000", ora(20000, 20000, dotLayer, {{"d.png", Png(dot)}}), 256'000'000,
       "the document's canvas is 20000 \u00D7 20000 (400 megapixels), above the limit of 256 megapixels"},
      {"no layers on 20000 x 20000", ora(20000, 20000, "", {}), 256'000'000,
       "the document's canvas is 20000 \u00D7 20000 (400 megapixels), above the limit of 256 megapixels"},
      {"a dot on 40 x 30 at the limit", ora(40, 30, dotLayer, {{"d.png", Png(dot)}}), 1200, ""},
      {"a dot on 40 x 30 above it", ora(40, 30, dotLayer, {{"d.png", Png(dot)}}), 1000,
       "the document's canvas is 40 \u00D7 30 (0.0012 megapixels), above the limit of 0.001 megapixels"},
      {"a covering layer above it", ora(40, 30, fullLayer, {{"f.png", Png(full)}}), 1000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IEGlobalSettings().MaxDocumentPixels = c.budget;
    // Gives the background known content again, because a case that loads replaces the document.
    MakePicture(*doc.IEBitmap(), 8, 6);
    const Snapshot before(doc);
    StackHost host(doc);
    TZuzirIzIO io(&host);
    const bool ok = io.LoadFromBuffer(c.file.data(), c.file.size(), ioOpenRaster);
    if (c.excess.empty()) {
      EXPECT_TRUE(ok) << io.LastError();
      EXPECT_EQ(doc.Layers(0)->Width(), 40);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(io.LastError(), c.excess);
    // Going over the budget is reported as a lack of memory, not as a damaged file: the file may
    // be perfectly valid.
    EXPECT_EQ(io.LastErrorKind(), ioeNoMemory);
    before.ExpectSame(doc);
  }
}

TEST_F(OpenRaster, APictureWithoutAStackIsSavedAsOneLayer) {
  TIEBitmap pic;
  MakePicture(pic, 9, 7, 0, true);
  // No host and so no stack: the attached bitmap is the whole document, and it is written as a
  // single layer.
  TZuzirIzIO io;
  io.AttachedBitmap(&pic);
  std::vector<uint8_t> f;
  ASSERT_TRUE(io.SaveToBuffer(f, ioOpenRaster));
  TIELayerStack s{DefaultLayerFactory()};
  ASSERT_TRUE(LoadOpenRaster(f.data(), f.size(), s));
  ASSERT_EQ(s.LayersCount(), 1);
  EXPECT_EQ(MaxDiff(*s.Layers(0)->GetBitmap(), pic), 0);
  TIEBitmap merged;
  TIOParams p;
  ASSERT_TRUE(ReadOpenRasterMerged(f.data(), f.size(), merged, p));
  EXPECT_EQ(MaxDiff(merged, pic), 0);
  EXPECT_EQ(p.Width, 9);
  // An empty bitmap has nothing to save. This is reported by an exception, unlike the refused
  // loads, which return false.
  TIEBitmap empty;
  io.AttachedBitmap(&empty);
  EXPECT_THROW(io.SaveToBuffer(f, ioOpenRaster), EIEException);
}

// ---------------------------------------------------------------- XML reader

TEST(XmlReader, ReadsElementsAttributesAndReferences) {
  // Begins with a UTF-8 byte order mark and has comments on both sides of the root. None of these
  // is part of the element tree.
  const char* text =
      "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- lead -->\n"
      "<a one=\"1\" two = 'x&amp;y&lt;&#65;&#x42;&#x20AC;' three=\"a\tb\">text<![CDATA[<not/>]]>"
      "<?pi here?><b/><c k=\"&quot;&apos;&gt;\"><d/></c></a>\n<!-- tail -->";
  TIEXmlElement root;
  std::string err;
  ASSERT_TRUE(IEParseXml(text, root, err)) << err;
  EXPECT_EQ(root.Name, "a");
  EXPECT_EQ(*root.Attribute("one"), "1");
  // The references are decimal 65 for A, hexadecimal 42 for B and hexadecimal 20AC for the euro
  // sign, which comes out as the three UTF-8 bytes E2 82 AC.
  EXPECT_EQ(*root.Attribute("two"), "x&y<AB\xE2\x82\xAC");
  EXPECT_EQ(*root.Attribute("three"), "a b");  // literal whitespace is normalised
  EXPECT_EQ(root.Attribute("four"), nullptr);
  // Only b and c count. Text and the processing instruction are passed over, and the tag inside
  // the CDATA section is plain text, not an element.
  ASSERT_EQ(root.Children.size(), 2u);
  EXPECT_EQ(root.Children[0].Name, "b");
  EXPECT_EQ(*root.Children[1].Attribute("k"), "\"'>");
  ASSERT_EQ(root.Children[1].Children.size(), 1u);
  EXPECT_EQ(root.Children[1].Children[0].Name, "d");
}

TEST(XmlReader, RefusesMalformedDocuments) {
  // Besides broken tags and quotes, the list has character references XML does not allow: zero, a
  // surrogate (D800) and one past the last code point (10FFFF). A DOCTYPE is legal XML, but this
  // reader refuses it, which also rules out entity declarations.
  const char* bad[] = {
      "",
      "just text",
      "<a>",
      "<a></b>",
      "<a x=1/>",
      "<a x=\"1\" x=\"2\"/>",
      "<a x=\"1\"y=\"2\"/>",
      "<a x=\"<\"/>",
      "<a x=\"&bogus;\"/>",
      "<a x=\"&#0;\"/>",
      "<a x=\"&#xD800;\"/>",
      "<a x=\"&#x110000;\"/>",
      "<a x=\"&amp\"/>",
      "<a/><b/>",
      "<a><!-- unterminated </a>",
      "<a><!-- two -- dashes --></a>",
      "<!DOCTYPE a><a/>",
      "<a><![CDATA[x</a>",
      "<a x=\"1",
      "<1a/>",
  };
  for (const char* t : bad) {
    TIEXmlElement root;
    std::string err;
    // A refusal must come with a message and leave the root without a name, so a caller never sees
    // a half-read tree.
    EXPECT_FALSE(IEParseXml(t, root, err)) << t;
    EXPECT_FALSE(err.empty()) << t;
    EXPECT_TRUE(root.Name.empty()) << t;
  }
}

TEST(XmlReader, EnforcesItsLimits) {
  // 70 levels are beyond the default nesting limit, so this is refused without any limits being
  // passed.
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "<a>";
  for (int i = 0; i < 70; ++i) deep += "</a>";
  std::string wide = "<r>";
  for (int i = 0; i < 50; ++i) wide += "<e/>";
  wide += "</r>";
  std::string attrs = "<r";
  for (int i = 0; i < 10; ++i) attrs += " a" + std::to_string(i) + "=\"\"";
  attrs += "/>";
  TIEXmlLimits lim;
  lim.MaxElements = 40;
  lim.MaxAttributes = 9;
  TIEXmlElement root;
  std::string err;
  EXPECT_FALSE(IEParseXml(deep, root, err));
  // Cuts a ten-level document out of the same text: the last 10 opening tags, which start at 60 *
  // 3, and the last 10 closing tags of four characters each.
  EXPECT_TRUE(IEParseXml(deep.substr(60 * 3, 10 * 3) + deep.substr(deep.size() - 10 * 4), root, err)) << err;
  // The root and its 50 children make 51 elements, over the cap of 40 but within the default. The
  // ten attributes below are likewise one more than the cap of 9.
  EXPECT_FALSE(IEParseXml(wide, root, err, lim));
  EXPECT_TRUE(IEParseXml(wide, root, err));
  EXPECT_FALSE(IEParseXml(attrs, root, err, lim));
  // The text is 13 bytes with one element and no attributes, so of the three limits set only the
  // byte limit can refuse it.
  lim.MaxBytes = 10;
  EXPECT_FALSE(IEParseXml("<aaaaaaaaaa/>", root, err, lim));
}

TEST(XmlReader, EscapedTextReadsBackUnchanged) {
  // Tabs and line breaks in an attribute would be normalised to spaces if written as they are, so
  // the escaping has to turn them into references as well as the markup characters.
  const std::string names[] = {"plain", "a&b<c>d\"e'f", "tab\there\nline\r", "caf\xC3\xA9 \xE2\x82\xAC"};
  for (const auto& n : names) {
    TIEXmlElement root;
    std::string err;
    ASSERT_TRUE(IEParseXml("<l name=\"" + IEXmlEscape(n) + "\"/>", root, err)) << err;
    EXPECT_EQ(*root.Attribute("name"), n);
  }
  // Control characters that XML 1.0 cannot hold are dropped, so both go and "ab" is left. The
  // literal is split because \x01 followed directly by b would be read as one longer hexadecimal
  // escape.
  EXPECT_EQ(IEXmlEscape(std::string("a\x01" "b\x1F", 4)), "ab");
}

}  // namespace
}  // namespace zz
