// The DAZ container: header, thumbnail, stack round trips, old layouts,
// damaged files, the TZuzirIzIO handler.
#include <gtest/gtest.h>

#include <fstream>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "daz/container.h"
#include "daz/daz_io.h"
#include "daz/layer_record.h"
#include "daz/raw_image.h"
#include "daz_test_util.h"
#include "document/global_settings.h"
#include "document/ie_exception.h"
#include "imageio/atomic_file.h"
#include "imageio/codecs/codecs.h"
#include "imageio/file_types.h"
#include "imageio/io.h"
#include "layers/image_layer.h"
#include "layers/angle_layer.h"
#include "layers/layer_factory.h"
#include "layers/shape_layer.h"
#include "view/layer_clipboard.h"

namespace zz {
namespace {

using daztest::Pattern;
using daztest::SamePixels;

// Writes layered documents as DAZ streams and files, loads them back and compares the result, also
// for old layouts and for bytes changed on purpose. MakeDocument builds the usual three layers,
// Save writes them, and StateOf with SameState turns "nothing changed" into a comparison of bytes.
// A stream has one position, so it is set back to 0 between writing and reading. The thumbnail
// size is a global setting, which ThumbnailSizeScope restores at the end of its scope. The later
// tests go through TZuzirIzIO, with ProgressHost in the place of the application.
struct ThumbnailSizeScope {
  // The member initialiser runs before the constructor body, so this holds the setting from before
  // the change.
  int32_t old = IEGlobalSettings().ThumbnailSize;
  explicit ThumbnailSizeScope(int32_t v) { IEGlobalSettings().ThumbnailSize = v; }
  ~ThumbnailSizeScope() { IEGlobalSettings().ThumbnailSize = old; }
};

// A document: w x h patterned background, a named shape, a small image layer.
void MakeDocument(TIELayerStack& s, int w = 120, int h = 80) {
  // Stacks that are compared with this document through StateOf clear the same option, so that
  // selection works alike on both sides.
  s.SetLayerOptions(s.LayerOptions() & ~LO(loAllowMultiSelect));
  Pattern(*s.IEBitmap(), w, h, false);
  // A new stack already has its background as layer 0; the two layers added below become 1 and 2.
  s.Layers(0)->SetName("Background");
  const int32_t a = s.LayersAdd(ielkShape, 10, 12, 30, 20);
  s.Layers(a)->SetName("shape");
  // The round trip test looks for this same number after loading, which shows that a shape's own
  // fields are stored and not just its box.
  static_cast<TIEShapeLayer*>(s.Layers(a))->SetShape(static_cast<TIEShape>(14));
  const int32_t b = s.LayersAdd(ielkImage, 5, 6, 9, 7);
  Pattern(*s.Layers(b)->GetBitmap(), 9, 7, true);
  s.Layers(b)->SetName("picture");
}

// Returns the stream at position 0, ready to be read. The defaults write layer 0 and a thumbnail;
// tests that patch header bytes rely on the layout of version 13600 named here.
TIEStream Save(TIELayerStack& s, int32_t compression = -1, bool excludeLayer0 = false,
               bool thumbnail = true) {
  TIEStream out;
  LayersSaveToStream(s, out, compression, false, excludeLayer0, false, thumbnail, {}, 13600);
  out.Seek(0);
  return out;
}

// Everything a document holds, in the undo form (raw pixels, no thumbnail).
std::vector<uint8_t> StateOf(TIELayerStack& s) {
  TIEStream out;
  LayersSaveToStream(s, out, -2, false, false, false, false, {}, 13600);
  // The current layer goes in as one extra byte, so two states differ even if only the selection
  // moved. The byte is not part of the stream format: whoever loads a state as a document must
  // take it off first.
  out.Data().push_back(static_cast<uint8_t>(s.LayersCurrent()));
  return out.Data();
}

::testing::AssertionResult SameState(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Stops at the first difference or at the end of the shorter state. If one state of 5 bytes is
  // the start of another of 7, the loop ends at 5 and the check below reports a difference at byte
  // 5.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "states differ at byte " << i << " (sizes " << a.size()
                                       << ", " << b.size() << ")";
}

// Follows one document through writing, reading the header alone, loading into a stack that
// already has layers, and a second save that must give the same bytes.
TEST(Container, ThreeLayersRoundTripWithThumbnail) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  std::vector<int32_t> progress;
  TIEStream s;
  TIOParams params;
  // The last character takes three UTF-8 bytes, so a store with one byte per character could not
  // give the text back.
  params.DAZ_Description = "desc \xE2\x82\xAC";
  // The version passed is 0, and the header read below still says 13600, the same layout that Save
  // asks for by number.
  LayersSaveToStream(doc, s, -1, false, false, false, true,
                     [&](int32_t p) { progress.push_back(p); }, 0, &params);
  // Three layers advance in steps of 25 and the stream writer ends at 75. The closing 100 is seen
  // only when saving goes through TZuzirIzIO.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 25, 50, 75}));
  EXPECT_EQ(doc.LayersCurrent(), 2);  // writing changes nothing

  s.Seek(0);
  TIEDAZHeader h;
  TIEBitmap thumb;
  ASSERT_TRUE(DAZReadHeader(s, h, &thumb));
  EXPECT_EQ(h.Version, 13600);
  EXPECT_EQ(h.Compression, -1);
  EXPECT_EQ(h.LayerCount, 3);
  EXPECT_EQ(h.Width, 120);
  EXPECT_EQ(h.Height, 80);
  EXPECT_EQ(h.Description, params.DAZ_Description);
  EXPECT_TRUE(h.Layer0Included);
  EXPECT_TRUE(h.HasThumbnail);
  // The thumbnail of this small background has the background's own size; it is not enlarged.
  EXPECT_EQ(thumb.Width(), 120);
  EXPECT_EQ(thumb.Height(), 80);
  EXPECT_EQ(TIELayerRecord::Peek(s, true).Version, 13600);  // records follow the thumbnail

  TIELayerStack back(DefaultLayerFactory());
  back.SetLayerOptions(back.LayerOptions() & ~LO(loAllowMultiSelect));
  // With its background this stack holds four layers before the load, so the count of 3 below
  // shows that they were replaced and not added to.
  back.LayersAdd(ielkShape);
  back.LayersAdd(ielkShape);
  back.LayersAdd(ielkShape);
  s.Seek(0);
  TIOParams loaded;
  ASSERT_TRUE(LayersLoadFromStream(back, s, false, {}, &loaded));
  EXPECT_EQ(loaded.DAZ_LayerCount, 3);
  EXPECT_EQ(loaded.DAZ_Version, 13600);
  EXPECT_EQ(loaded.DAZ_Description, params.DAZ_Description);
  EXPECT_EQ(loaded.Width, 120);
  ASSERT_EQ(back.LayersCount(), 3);
  // A load that replaces the document makes layer 0 current, whatever was current when it was
  // saved.
  EXPECT_EQ(back.LayersCurrent(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.Layers(i)->Kind(), doc.Layers(i)->Kind());
    EXPECT_EQ(back.Layers(i)->Name(), doc.Layers(i)->Name());
    EXPECT_EQ(back.Layers(i)->Guid(), doc.Layers(i)->Guid());
    EXPECT_EQ(back.Layers(i)->LayerRect(), doc.Layers(i)->LayerRect());
  }
  EXPECT_TRUE(SamePixels(*back.Layers(0)->GetBitmap(), *doc.Layers(0)->GetBitmap()));
  EXPECT_TRUE(SamePixels(*back.Layers(2)->GetBitmap(), *doc.Layers(2)->GetBitmap()));
  // The stack's main bitmap has to be the one of the new layer 0, not of the background that the
  // load replaced.
  EXPECT_EQ(back.IEBitmap(), back.Layers(0)->GetBitmap());
  EXPECT_EQ(static_cast<TIEShapeLayer*>(back.Layers(1))->Shape(), 14);
  // The document still has layer 2 current and the loaded one layer 0. StateOf includes that
  // index, so it is made equal before the comparison.
  doc.SetLayersCurrent(0);
  EXPECT_TRUE(SameState(StateOf(back), StateOf(doc))) << "a second save gives the same bytes";
}

TEST(Container, WithoutBackgroundTheLoadingDocumentKeepsItsOwn) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  // Leaving out layer 0 leaves two records, and the header has to say both how many there are and
  // that the background is missing.
  TIEStream s = Save(doc, -2, true);
  TIEDAZHeader h;
  ASSERT_TRUE(DAZReadHeader(s, h, nullptr));
  EXPECT_EQ(h.LayerCount, 2);
  EXPECT_FALSE(h.Layer0Included);

  TIELayerStack other(DefaultLayerFactory());
  Pattern(*other.IEBitmap(), 33, 22, false);
  TIEBitmap before;
  // A copy of the pixels is needed, because the stack's own bitmap is the very thing the load
  // might change.
  before.Assign(*other.IEBitmap());
  other.LayersAdd(ielkShape);
  s.Seek(0);
  ASSERT_TRUE(LayersLoadFromStream(other, s, false, {}));
  // The stack's own background stays, the shape added above goes, and the two records follow: 1 +
  // 2 = 3.
  ASSERT_EQ(other.LayersCount(), 3);
  EXPECT_TRUE(SamePixels(*other.IEBitmap(), before));
  EXPECT_EQ(other.Layers(1)->Name(), "shape");
  EXPECT_EQ(other.Layers(2)->Name(), "picture");
}

TEST(Container, AppendKeepsEveryLayerAndAddsEveryRecord) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  TIEStream s = Save(doc);
  TIELayerStack other(DefaultLayerFactory());
  other.LayersAdd(ielkShape);
  s.Seek(0);
  ASSERT_TRUE(LayersLoadFromStream(other, s, true, {}));
  // Two layers were there and three records come in. The saved background turns into an ordinary
  // layer at index 2, and the last record, at index 4, becomes current.
  ASSERT_EQ(other.LayersCount(), 5);
  EXPECT_EQ(other.Layers(2)->Name(), "Background");
  EXPECT_EQ(other.Layers(4)->Name(), "picture");
  EXPECT_EQ(other.LayersCurrent(), 4);
}

TEST(Container, ThumbnailSizes) {
  // The setting limits the height. At 250, a 200 x 2000 picture shrinks by 8 to 25 x 250 and 600 x
  // 300 becomes 500 x 250, while 2000 x 200 is low enough already and keeps its full width. The 4
  // x 100 picture and the setting 0 give no thumbnail, and the bitmap passed in then stays 0 x 0.
  struct Case {
    int w, h, thumbSize;
    bool has;
    int tw, th;
  } cases[] = {{200, 2000, 250, true, 25, 250}, {2000, 200, 250, true, 2000, 200},
               {600, 300, 250, true, 500, 250},  {4, 100, 250, false, 0, 0},
               {120, 80, 0, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // Lives for one pass of the loop, so each case starts from the setting that was there before
    // the test.
    ThumbnailSizeScope ts(c.thumbSize);
    TIELayerStack doc(DefaultLayerFactory());
    doc.IEBitmap()->Allocate(c.w, c.h, TColor(0x808080), 255);
    TIEStream s = Save(doc, -2);
    TIEDAZHeader h;
    TIEBitmap thumb;
    ASSERT_TRUE(DAZReadHeader(s, h, &thumb));
    EXPECT_EQ(h.HasThumbnail, c.has);
    EXPECT_EQ(thumb.Width(), c.tw);
    EXPECT_EQ(thumb.Height(), c.th);
    // Without a thumbnail no length field stands before the first record.
    EXPECT_EQ(TIELayerRecord::Peek(s, true).Kind, ielkImage);
  }
}

TEST(Container, VersionZeroIsNotADazStream) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  TIEStream s = Save(doc);
  EXPECT_TRUE(DAZIsStream(s.Data().data(), s.Size()));
  // 26 is the file type number of DAZ, the one the buffer calls further down pass and Params
  // reports.
  EXPECT_EQ(FindBufferFormat(s.Data().data(), s.Size()), 26);
  for (int32_t v : {0, -1}) {
    // The version follows the 13 bytes of the magic, so it starts at byte 13.
    s.PatchInt32(13, v);
    EXPECT_FALSE(DAZIsStream(s.Data().data(), s.Size()));
    TIELayerStack other(DefaultLayerFactory());
    other.LayersAdd(ielkShape);
    const auto before = StateOf(other);
    s.Seek(0);
    // A stream that is not DAZ gives false, whereas damage inside a DAZ stream throws
    // EIEException. The document stays untouched in both cases.
    EXPECT_FALSE(LayersLoadFromStream(other, s, false, {}));
    EXPECT_TRUE(SameState(StateOf(other), before));
  }
}

// Writes the 25 bytes that these old layouts begin with: the magic at 0, the version at 13, the
// compression at 17 and the layer count at 21. What follows depends on the version and is left to
// the caller.
void WriteOldHeader(TIEStream& s, int32_t V, int32_t compression, int32_t count) {
  s.WriteBytes(kDAZMagic, 13);
  s.WriteInt32(V);
  s.WriteInt32(compression);
  s.WriteInt32(count);
}

TEST(Container, Version7001ThumbnailIsAPngWithoutLength) {
  TIEBitmap pic;
  Pattern(pic, 10, 6, false);
  TIOParams p;
  std::vector<uint8_t> png;
  ASSERT_TRUE(WritePNG(pic, p, png));
  TIEShapeLayer shape(nullptr);
  shape.SetName("after the png");

  TIEStream s;
  WriteOldHeader(s, 7001, -1, 2);
  s.WriteInt32(10);
  s.WriteInt32(6);
  s.WriteWideString("old");
  s.WriteBool(true);  // HasThumbnail; no Layer0Included before 8002
  // No length stands before the PNG, so the reader has to find its end by itself. If it stopped a
  // byte early or late, the records behind it, and with them the name checked below, would not
  // come out right.
  s.WriteBytes(png.data(), png.size());
  auto bg = std::make_unique<TIEBitmap>();
  Pattern(*bg, 10, 6, false);
  TIEImageLayer background(nullptr, std::move(bg));
  background.SaveToStream(s, false, -2, 0);
  shape.SaveToStream(s, false, -1, 0);

  s.Seek(0);
  TIEDAZHeader h;
  TIEBitmap thumb;
  ASSERT_TRUE(DAZReadHeader(s, h, &thumb));
  EXPECT_TRUE(SamePixels(thumb, pic));
  // This header has no such field; the reader reports the background as included.
  EXPECT_TRUE(h.Layer0Included);

  TIELayerStack doc(DefaultLayerFactory());
  s.Seek(0);
  ASSERT_TRUE(LayersLoadFromStream(doc, s, false, {}));
  ASSERT_EQ(doc.LayersCount(), 2);
  EXPECT_EQ(doc.Layers(1)->Name(), "after the png");
  EXPECT_TRUE(SamePixels(*doc.IEBitmap(), background.Picture()));
}

TEST(Container, BeforeVersion7000RecordsFollowTheShortHeader) {
  TIEStream s;
  // Nothing but the two records follows this header: no size, no description and no thumbnail.
  WriteOldHeader(s, 6900, -2, 2);
  auto bg = std::make_unique<TIEBitmap>();
  Pattern(*bg, 12, 9, false);
  TIEImageLayer background(nullptr, std::move(bg));
  TIEShapeLayer shape(nullptr);
  shape.SetName("s");
  background.SaveToStream(s, false, -2, 0);
  shape.SaveToStream(s, false, -2, 0);
  TIELayerStack doc(DefaultLayerFactory());
  TIOParams params;
  // Set beforehand to show that a file without a description clears the text of an earlier one.
  params.DAZ_Description = "stale";
  s.Seek(0);
  ASSERT_TRUE(LayersLoadFromStream(doc, s, false, {}, &params));
  ASSERT_EQ(doc.LayersCount(), 2);
  EXPECT_EQ(params.DAZ_Description, "");
  EXPECT_EQ(params.Width, 12);  // from layer 0's image
  EXPECT_EQ(params.Height, 9);
}

// A legacy record of container version L whose pixels stand at PixelsAt.
void WriteLegacyRecord(TIEStream& s, const std::string& name, int32_t posX, size_t pixelsAt) {
  // Apart from the name the fields have fixed sizes, so a record's length is a constant plus the
  // bytes of its name. The caller counts on this when it works out where the pixels will stand.
  s.WriteBool(true);
  s.WriteBool(false);
  s.WriteInt32(180);
  s.WriteDouble(0.5);  // L >= 7
  s.WriteInt32(posX);
  s.WriteInt32(8);
  s.WriteBool(false);
  s.WriteBool(true);
  for (int i = 0; i < 11; ++i) s.WriteByte(0);
  s.WriteByte(ielScreen);
  s.WriteInt32(0);
  s.WriteInt32(0);
  s.WriteByte(0);
  s.WriteByte(0);
  // The name is stored in single bytes after its length; the reader has to turn it into UTF-8.
  s.WriteInt32(static_cast<int32_t>(name.size()));
  s.WriteBytes(name.data(), name.size());
  s.WriteInt32(0);     // user data
  s.WriteBool(false);  // mask
  s.WriteBool(true);   // selectable
  s.WriteBool(false);  // draw outer
  s.WriteInt32(0);     // feathering
  s.WriteDouble(0.5);
  s.WriteDouble(0.5);
  s.WriteDouble(0);
  s.WriteInt32(0);
  s.WriteBool(false);
  // The place of the pixels is the sum of two fields, counted from the start of the stream.
  // Neither field alone points to them, so a reader that used just one would end up elsewhere.
  s.WriteInt32(static_cast<int32_t>(pixelsAt) - 100);  // A + B = pixelsAt
  s.WriteInt32(100);
}

TEST(Container, LegacyRecordsMakeImageLayersWithPixelsElsewhere) {
  TIEBitmap p0, p1;
  Pattern(p0, 6, 4, false);
  Pattern(p1, 3, 5, true);
  TIEStream raw0, raw1;
  WriteRawImage(raw0, p0);
  WriteRawImage(raw1, p1);

  TIEStream s;
  WriteOldHeader(s, 9, -2, 2);
  const size_t recordsAt = s.Position();
  // A trial record with a name of one byte measures the fixed part. The offset given to it does
  // not matter, since only its size is used.
  TIEStream probe;
  WriteLegacyRecord(probe, "x", 0, 0);
  const size_t base = probe.Size() - 1;                  // without the name's bytes
  // The names take 4 and 5 bytes. The padding makes sure that the pixels are found through the
  // stored offset and not by reading on after the last record.
  const size_t pix0 = recordsAt + (base + 4) + (base + 5) + 5;  // names, then 5 bytes of padding
  // Each picture is preceded by its length in 4 bytes, so the second one starts after the first
  // length and the first picture's data.
  const size_t pix1 = pix0 + 4 + raw0.Size();
  WriteLegacyRecord(s, "back", 0, pix0);
  WriteLegacyRecord(s, "S\xE9nor", 21, pix1);
  s.WriteBytes("pad!!", 5);
  // The offsets were worked out before the records were written; this catches a mistake in that
  // sum before the reader is blamed for it.
  ASSERT_EQ(s.Position(), pix0);
  s.WriteInt32(static_cast<int32_t>(raw0.Size()));
  s.WriteBytes(raw0.Data().data(), raw0.Size());
  s.WriteInt32(static_cast<int32_t>(raw1.Size()));
  s.WriteBytes(raw1.Data().data(), raw1.Size());

  TIELayerStack doc(DefaultLayerFactory());
  s.Seek(0);
  ASSERT_TRUE(LayersLoadFromStream(doc, s, false, {}));
  ASSERT_EQ(doc.LayersCount(), 2);
  EXPECT_TRUE(SamePixels(*doc.Layers(0)->GetBitmap(), p0));
  EXPECT_TRUE(SamePixels(*doc.Layers(1)->GetBitmap(), p1));
  // The single byte E9 in the record has to come back as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(doc.Layers(1)->Name(), "S\xC3\xA9nor");
  EXPECT_EQ(doc.Layers(1)->PosX(), 21);
  EXPECT_EQ(doc.Layers(1)->Transparency(), 180);
  EXPECT_EQ(doc.Layers(1)->Opacity(), 0.5);
  EXPECT_EQ(doc.Layers(1)->Operation(), ielScreen);
  EXPECT_TRUE(doc.Layers(1)->Locked());
}

// Loads many shortened and altered copies of a file into one and the same target. After each
// attempt the target is either exactly as before or has taken a whole document.
TEST(Container, DamagedFilesNeverHalfReplaceTheDocument) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc, 40, 30);
  // Adds a layer whose box comes from its points, so that the damage also reaches records of that
  // kind.
  doc.LayersAdd(ielkAngle);
  const std::vector<uint8_t> good = Save(doc, -1).Data();
  // The second file holds the same document with another compression, so more than one way of
  // reading pixels meets damaged data.
  const std::vector<uint8_t> jpeg = Save(doc, 3).Data();

  TIELayerStack target(DefaultLayerFactory());
  target.SetLayerOptions(target.LayerOptions() & ~LO(loAllowMultiSelect));
  Pattern(*target.IEBitmap(), 7, 7, false);
  target.LayersAdd(ielkShape);
  target.Layers(1)->SetName("mine");
  // The state to return to has two layers, with the added shape as the current one.
  const auto before = StateOf(target);

  int failures = 0, loads = 0;
  // Three outcomes are possible: an exception, a plain false, or a load that succeeds. After the
  // first two the target must equal the state before, down to the current layer.
  auto attempt = [&](std::vector<uint8_t> bytes) {
    TIEStream s(std::move(bytes));
    bool loaded = false;
    try {
      loaded = LayersLoadFromStream(target, s, false, {});
    } catch (const EIEException&) {
      ++failures;
      EXPECT_TRUE(SameState(StateOf(target), before));
      return;
    }
    if (!loaded) {
      EXPECT_TRUE(SameState(StateOf(target), before));
      return;
    }
    // A flip the records cannot notice: put the document back for the next attempt.
    ++loads;
    // The saved state serves as a stream once its last byte, the current layer, is taken off. The
    // load makes layer 0 current, so index 1 is set again by hand; otherwise the next comparison
    // would fail.
    TIEStream b(before);
    b.Data().pop_back();
    ASSERT_TRUE(LayersLoadFromStream(target, b, false, {}));
    target.SetLayersCurrent(1);
  };
  for (const auto* file : {&good, &jpeg}) {
    // Tries every length up to 16 and then ever wider steps: 2 bytes from 16 on, 11 bytes at about
    // 160. The start of the file, with its header, is covered closely without the number of loads
    // growing with the file size.
    for (size_t n = 0; n < file->size(); n += 1 + n / 16)
      attempt(std::vector<uint8_t>(file->begin(), file->begin() + long(n)));
    for (size_t at = 0; at < file->size(); at += 1 + at / 64) {
      // The three masks change all bits, the top bit and the lowest bit of a byte. The top bit
      // turns the sign when it hits the last byte of an int32, and the lowest makes a value just
      // slightly wrong.
      for (uint8_t x : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)}) {
        std::vector<uint8_t> bytes = *file;
        bytes[at] ^= x;
        attempt(std::move(bytes));
      }
    }
  }
  // Guards the test itself: if the attempts stopped reaching the failing path or the loading path,
  // the checks inside would prove nothing.
  EXPECT_GT(failures, 100);
  EXPECT_GT(loads, 0);
}

TEST(Container, LayerCountBeyondTheDataIsCorrupt) {
  TIELayerStack doc(DefaultLayerFactory());
  TIEStream s = Save(doc);
  for (int32_t n : {-1, 1000000, INT32_MAX}) {
    // The layer count stands after the magic, the version and the compression: 13 + 4 + 4 = 21.
    // The stream holds a single record.
    s.PatchInt32(21, n);
    s.Seek(0);
    TIELayerStack other(DefaultLayerFactory());
    EXPECT_THROW(LayersLoadFromStream(other, s, false, {}), EIEException);
    EXPECT_EQ(other.LayersCount(), 1);
  }
}

// ------------------------------------------------------------ inputs found by fuzzing

// Layer geometry is added and subtracted in int32, so records whose positions,
// sizes or line points lie beyond +-2^30 are refused rather than overflowing.
// Minimised from a fuzz run: the clipboard form of one image layer whose
// resized width is INT32_MIN.
const std::vector<uint8_t> kMinimumWidthLayers = {
    0x5A, 0x5A, 0x4C, 0x41, 0x59, 0x45, 0x52, 0x53, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x1D, 0x00, 0x00, 0x00, 0x58, 0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Copies the bytes instead of storing through an int pointer, because the offset need not be
// aligned. The caller has to make sure that four bytes are there.
void PatchInt32(std::vector<uint8_t>& d, size_t at, int32_t v) {
  std::memcpy(d.data() + at, &v, 4);
}

// Does the same for the eight bytes of a double, the form in which line points are stored.
void PatchDouble(std::vector<uint8_t>& d, size_t at, double v) {
  std::memcpy(d.data() + at, &v, 8);
}

// Checks the limits from both sides, first in the clipboard form and then in a DAZ stream: values
// beyond them throw, while the limits themselves and an untouched line are read.
TEST(ContainerFuzzFindings, OutOfRangeGeometryIsRefused) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  const int32_t line = doc.LayersAdd(ielkLine, 4, 4, 20, 10);
  // The clipboard form: 16 header bytes, then the record; its resized width
  // sits 28 bytes in, its position 59 bytes in.
  std::vector<uint8_t> farShape = EncodeLayers({doc.Layers(1)});
  // The position alone is within 2^30 (1073741824) but the width is not, and their sum,
  // 2270887937, is past INT32_MAX (2147483647).
  PatchInt32(farShape, 16 + 59, 811597825);
  PatchInt32(farShape, 16 + 28, 1459290112);  // together past INT32_MAX
  // A line record ends with its last point's y and its offset rectangle.
  std::vector<uint8_t> farLine = EncodeLayers({doc.Layers(line)});
  // Counted from the end: 16 bytes of rectangle, then the 8 bytes of the y before them. The value
  // is an ordinary double, yet it lies below INT32_MIN and so fits no int32 coordinate.
  PatchDouble(farLine, farLine.size() - 16 - 8, -3e9);
  struct Case { const char* name; std::vector<uint8_t> data; } cases[] = {
      {"width INT32_MIN", kMinimumWidthLayers}, {"shape past INT32_MAX", farShape}, {"line point", farLine}};
  for (const Case& c : cases) EXPECT_THROW(DecodeLayers(c.data, DefaultLayerFactory()), EIEException) << c.name;

  // The same layers untouched read, and the limits themselves still do.
  std::vector<uint8_t> edge = EncodeLayers({doc.Layers(1)});
  // The lowest position and the greatest width allowed; together they put the right edge at 0, so
  // nothing overflows.
  PatchInt32(edge, 16 + 59, -(1 << 30));
  PatchInt32(edge, 16 + 28, 1 << 30);
  const auto layers = DecodeLayers(edge, DefaultLayerFactory());
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0]->PosXD(), -(1 << 30));
  EXPECT_EQ(layers[0]->WidthD(), 1 << 30);
  // The unpatched line decodes, so the refusal above comes from the changed point.
  EXPECT_EQ(DecodeLayers(EncodeLayers({doc.Layers(line)}), DefaultLayerFactory()).size(), 1u);

  // And in a DAZ stream.
  TIEStream s = Save(doc);
  std::vector<uint8_t>& d = s.Data();
  const std::vector<uint8_t> good = EncodeLayers({doc.Layers(1)});
  // In the DAZ stream the record has no fixed place, because the background and the thumbnail
  // stand before it. Twelve bytes of the clipboard form, starting at the width, are used to find
  // it; the 16 bytes of clipboard header are skipped.
  const auto at = std::search(d.begin(), d.end(), good.begin() + 16 + 28, good.begin() + 16 + 40);
  ASSERT_NE(at, d.end());
  PatchInt32(d, size_t(at - d.begin()), 1459290112);
  // The position lies 59 - 28 = 31 bytes after the width that the search found.
  PatchInt32(d, size_t(at - d.begin()) + 59 - 28, 811597825);
  s.Seek(0);
  TIELayerStack other(DefaultLayerFactory());
  EXPECT_THROW(LayersLoadFromStream(other, s, false, {}), EIEException);
  EXPECT_EQ(other.LayersCount(), 1);
}

// An angle layer's box comes from its points: a point at INT32_MIN read back
// and then failed to write ("Integer out of range"); such points are refused.
TEST(ContainerFuzzFindings, FarAnglePointsAreRefused) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  const int32_t a = doc.LayersAdd(ielkAngle, 0, 0, 0, 0);
  // The first x is an uncommon number, so that its four bytes can be found in the encoded data
  // without knowing the offset.
  static_cast<TIEAngleLayer*>(doc.Layers(a))->SetAnglePoints({12345, 7}, {0, 0}, {20, 0});
  std::vector<uint8_t> data = EncodeLayers({doc.Layers(a)});
  const int32_t marker = 12345;
  const uint8_t* m = reinterpret_cast<const uint8_t*>(&marker);
  const auto at = std::search(data.begin(), data.end(), m, m + 4);
  ASSERT_NE(at, data.end());
  // Read once unchanged, so that the exception below can be put down to the patched point.
  EXPECT_EQ(DecodeLayers(data, DefaultLayerFactory()).size(), 1u);
  PatchInt32(data, size_t(at - data.begin()), INT32_MIN);
  EXPECT_THROW(DecodeLayers(data, DefaultLayerFactory()), EIEException);
}

// Found by fuzzing: an old (version 5152) stream whose legacy record put an
// image layer at a position the writer could not store again.
TEST(ContainerFuzzFindings, LegacyRecordsKeepCoordinatesInRange) {
  const std::vector<uint8_t> data = {
      0x5A, 0x55, 0x5A, 0x49, 0x52, 0x49, 0x5A, 0x4C, 0x41, 0x59, 0x45, 0x52, 0x53, 0x20, 0x14, 0x00,
      0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
      0x00, 0x64, 0x00, 0x8A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x70, 0x20, 0xA5, 0xF0, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x71, 0x20,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x20, 0xA5, 0xE6, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x40, 0x71, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x79, 0x54, 0x00, 0x30, 0x61, 0x00, 0x00, 0x00,
      0x00, 0xFF, 0xFF, 0x60, 0x90, 0x00, 0x2A, 0xC1, 0x80, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x74, 0x63, 0x5D, 0xA1, 0xBB, 0xEC, 0x83, 0x6D, 0x3D,
      0x0C, 0x65, 0x00, 0x64, 0x8A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x79, 0x54, 0x00, 0x30, 0x61, 0x00,
      0x00, 0x00, 0x00, 0xFF, 0xFF, 0x60, 0x90, 0x00, 0x2A, 0xC1, 0x80, 0x00, 0x00, 0x00, 0xFD, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x20, 0xA5, 0xF0, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x40, 0x71, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x20, 0xA5, 0xE6, 0x40,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x71, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x79, 0x54,
      0x00, 0x30, 0x61, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x60, 0x90, 0x00, 0x2A, 0xC1, 0x80, 0x00,
      0x00, 0x00, 0xFD, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x65, 0x00, 0x64, 0x8A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x79, 0x54,
      0x00, 0x31, 0x61, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x60, 0x90, 0x00, 0x2A, 0xC1, 0x80, 0x00,
      0x00, 0x00, 0xFD, 0x00, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0x60, 0xE0, 0xE0, 0xE0, 0xE0,
      0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0x00, 0x00, 0x00, 0x00, 0xC0};
  TIELayerStack doc(DefaultLayerFactory());
  TIEStream s(data);
  bool loaded = false;
  // Refusing the stream is as good as loading it. What the test asks for is that a document which
  // did load can be saved.
  try {
    loaded = LayersLoadFromStream(doc, s, false, {});
  } catch (const EIEException&) {
  }
  // Whatever was read can be written again.
  TIEStream out;
  if (loaded) {
    EXPECT_NO_THROW(LayersSaveToStream(doc, out, -2, false, false, false, false, {}, 13600));
  }
  // At least the background is there in either case.
  EXPECT_GE(doc.LayersCount(), 1);
}

// ------------------------------------------------------------ files and TZuzirIzIO

struct TempDir {
  std::string path;
  TempDir() {
    // A local array and not a pointer to a literal, because mkdtemp writes the chosen name over
    // the X characters.
    char tmpl[] = "/tmp/zz_daz_XXXXXX";
    path = mkdtemp(tmpl);
  }
  // Removes the folder with all that is in it. The tests declare their TempDir first, so it is
  // destroyed last, after the objects that work on its files.
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string operator/(const std::string& n) const { return path + "/" + n; }
};

TEST(ContainerFiles, SaveAndLoadThroughTheFileForms) {
  TempDir dir;
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  LayersSaveToFile(doc, dir / "a.daz", -1);
  TIELayerStack back(DefaultLayerFactory());
  back.SetLayerOptions(back.LayerOptions() & ~LO(loAllowMultiSelect));
  // The file was written with layer 2 current, but a loaded document starts at layer 0, so the
  // original is moved there before the states are compared.
  doc.SetLayersCurrent(0);
  ASSERT_TRUE(LayersLoadFromFile(back, dir / "a.daz", false));
  EXPECT_TRUE(SameState(StateOf(back), StateOf(doc)));
  // A file that cannot be opened throws here. The methods of TZuzirIzIO used below answer with
  // false instead.
  EXPECT_THROW(LayersLoadFromFile(back, dir / "missing.daz", false), EIEException);
  EXPECT_THROW(LayersSaveToFile(doc, dir / "no/such/dir.daz", -1), EIEException);
}

// Gives TZuzirIzIO access to a document and records the progress it reports. The pointers are not
// owned: a test sets them to its own stack and that stack's bitmap, and both must outlive the IO
// object. The list of progress values is not cleared between operations, so it grows with each
// load or save.
struct ProgressHost : TIEIOHost {
  std::vector<int32_t> seen;
  TIEBitmap* bmp = nullptr;
  TIELayerStack* stack = nullptr;
  TIEBitmap* IOCurrentBitmap() override { return bmp; }
  void IOSelectLayer0() override {}
  void IOProgress(int32_t p) override { seen.push_back(p); }
  TIELayerStack* IOLayerStack() override { return stack; }
};

// A failed open or save keeps the document's file name, so a later Save
// never writes to the file that could not be read or written.
TEST(ContainerFiles, FailedOpensAndSavesKeepTheFileName) {
  TempDir dir;
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  ProgressHost host;
  host.bmp = doc.IEBitmap();
  host.stack = &doc;
  TZuzirIzIO io(&host);
  ASSERT_TRUE(io.SaveToFileDAZ(dir / "good.daz", false));
  EXPECT_EQ(io.Params().FileName, dir / "good.daz");
  // The text begins with the 13 bytes of the magic and so looks like a DAZ file, but its 20 bytes
  // end before the 25 that the header needs. The temporary stream closes at the end of the
  // statement, so the file is complete when it is opened below.
  std::ofstream(dir / "bad.daz") << "ZUZIRIZLAYERS broken";
  EXPECT_FALSE(io.LoadFromFileDAZ(dir / "bad.daz", false));
  EXPECT_EQ(io.Params().FileName, dir / "good.daz");
  // The folder does not exist, so this save fails at the file and not in the document.
  EXPECT_FALSE(io.SaveToFileDAZ(dir / "no/such/dir/x.daz", false));
  EXPECT_EQ(io.Params().FileName, dir / "good.daz");
  EXPECT_EQ(doc.LayersCount(), 3);
}

TEST(ContainerFiles, TheIOObjectSavesAndOpensDazThroughItsLayeredFormat) {
  TempDir dir;
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  ProgressHost host;
  host.bmp = doc.IEBitmap();
  host.stack = &doc;
  TZuzirIzIO io(&host);
  io.Params().DAZ_Compression = 3;
  // No file type is named; the name's extension leads to DAZ, as the 26 below confirms.
  ASSERT_TRUE(io.SaveToFile(dir / "doc.daz", 0));
  EXPECT_EQ(io.Params().FileType, 26);
  EXPECT_EQ(host.seen, (std::vector<int32_t>{0, 25, 50, 75, 100}));
  for (const char* ext : {"doc.zuziriz", "doc.lyr"})
    std::system(("cp '" + (dir / "doc.daz") + "' '" + (dir / ext) + "'").c_str());

  TIELayerStack other(DefaultLayerFactory());
  ProgressHost host2;
  host2.bmp = other.IEBitmap();
  host2.stack = &other;
  TZuzirIzIO io2(&host2);
  // The same bytes have to open under all three extensions. The count stays at 3 on each pass
  // because every load replaces the layers of the one before.
  for (const char* name : {"doc.daz", "doc.zuziriz", "doc.lyr"}) {
    ASSERT_TRUE(io2.LoadFromFile(dir / name, true)) << name;
    ASSERT_EQ(other.LayersCount(), 3);
    EXPECT_EQ(other.Layers(2)->Name(), "picture");
    // Unlike the unusable values tested further down, a stored 3 is taken over as the setting for
    // later saves.
    EXPECT_EQ(io2.Params().DAZ_Compression, 3);
    EXPECT_EQ(io2.Params().FileType, 26);
    // Loading puts new content into the layers, but a freshly opened document must not count as
    // changed.
    EXPECT_FALSE(other.Layers(0)->Modified());
  }
  EXPECT_EQ(host2.seen.back(), 100);

  // DAZ_StoreBackground false: only the upper layers.
  io.Params().DAZ_StoreBackground = false;
  ASSERT_TRUE(io.SaveToFile(dir / "upper.daz", 0));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(IEReadFileBytes(dir / "upper.daz", bytes));
  TIEStream s(bytes);
  TIEDAZHeader h;
  ASSERT_TRUE(DAZReadHeader(s, h, nullptr));
  EXPECT_EQ(h.LayerCount, 2);
  EXPECT_FALSE(h.Layer0Included);

  // A damaged file fails and leaves the document as it was.
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(IEWriteFileAtomic(dir / "half.daz", bytes));
  const auto before = StateOf(other);
  EXPECT_FALSE(io2.LoadFromFile(dir / "half.daz", true));
  EXPECT_TRUE(io2.Aborting());
  EXPECT_TRUE(SameState(StateOf(other), before));
}

TEST(ContainerFiles, AFailedReadKeepsTheParametersOfTheOpenDocument) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  std::vector<uint8_t> bytes = Save(doc, -1).Data();
  // Only the end is cut off, so the header can still be read in full. Its values must not reach
  // the parameters before the whole document has loaded.
  bytes.resize(bytes.size() - 10);
  TIELayerStack target(DefaultLayerFactory());
  ProgressHost host;
  host.bmp = target.IEBitmap();
  host.stack = &target;
  TZuzirIzIO io(&host);
  // A reference to the IO object's own parameters, so the checks below see any change the load
  // makes. The values differ from those in the file: type 8 against 26, compression 77 against -1,
  // 5 layers against 3.
  TIOParams& p = io.Params();
  p.FileName = "open.daz";
  p.FileType = 8;
  p.DAZ_Compression = 77;
  p.DAZ_LayerCount = 5;
  p.DAZ_Description = "mine";
  EXPECT_FALSE(io.LoadFromBuffer(bytes.data(), bytes.size(), 26));
  // The failure is reported as damage, and the message has to begin with a fixed wording; the
  // detail after "DAZ: " is left open.
  EXPECT_EQ(io.LastErrorKind(), ioeDamaged);
  EXPECT_EQ(io.LastError().rfind("the file is damaged (DAZ: ", 0), 0u) << io.LastError();
  EXPECT_EQ(p.FileName, "open.daz");
  EXPECT_EQ(p.FileType, 8);
  EXPECT_EQ(p.DAZ_Compression, 77);
  EXPECT_EQ(p.DAZ_LayerCount, 5);
  EXPECT_EQ(p.DAZ_Description, "mine");
  EXPECT_EQ(target.LayersCount(), 1);
}

// A file may carry a compression value that names no writer (found by
// fuzzing: 0). Opening it must not make the document unsavable.
TEST(ContainerFiles, AStoredCompressionWithoutAWriterIsNotTakenAsTheSetting) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  for (int32_t stored : {0, -3, 25, 10000}) {
    // The records are written normally and only the number in the header is replaced, so the
    // layers themselves still load.
    std::vector<uint8_t> bytes = Save(doc, -2).Data();
    const int32_t le = stored;
    std::memcpy(bytes.data() + 13 + 4, &le, 4);  // after the magic and the version
    TIELayerStack target(DefaultLayerFactory());
    ProgressHost host;
    host.bmp = target.IEBitmap();
    host.stack = &target;
    TZuzirIzIO io(&host);
    io.Params().DAZ_Compression = -2;
    ASSERT_TRUE(io.LoadFromBuffer(bytes.data(), bytes.size(), 26)) << stored << ": " << io.LastError();
    // The setting from before the load stays in force, and the save below shows that it still
    // names a working writer.
    EXPECT_EQ(io.Params().DAZ_Compression, -2) << stored;
    std::vector<uint8_t> out;
    EXPECT_TRUE(io.SaveToBuffer(out, 26)) << stored << ": " << io.LastError();
  }
}

// A canvas above the pixel budget has no preview, but its layers still save
// (found by fuzzing: such a document opened and could not be saved again).
TEST(Container, ACanvasAboveThePixelBudgetSavesWithoutItsPreview) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  const int added = doc.LayersAdd(ielkShape);
  // The shape stretches the canvas to over 30000 x 30000, more than 900 million pixels, although
  // the document holds few pixels of its own.
  doc.Layers(added)->SetPosX(30000);
  doc.Layers(added)->SetPosY(30000);
  // Save asks for a thumbnail by default; here it has to go on without one instead of failing.
  TIEStream s = Save(doc);
  TIELayerStack back(DefaultLayerFactory());
  s.Seek(0);
  ASSERT_TRUE(LayersLoadFromStream(back, s, false, {}));
  EXPECT_EQ(back.LayersCount(), doc.LayersCount());
  EXPECT_EQ(back.Layers(added)->PosX(), 30000);
}

TEST(ContainerFiles, GetThumbnailDeliversThePreviewOrTheFlattenedDocument) {
  TempDir dir;
  TIELayerStack doc(DefaultLayerFactory());
  // At 600 x 300 the stored preview comes out as 500 x 250, so the size alone tells whether the
  // preview or the flattened document was delivered.
  MakeDocument(doc, 600, 300);
  LayersSaveToFile(doc, dir / "plain.daz", -1);  // no thumbnail
  {
    TIEStream s = Save(doc);
    ASSERT_TRUE(IEWriteFileAtomic(dir / "thumb.daz", s.Data()));
  }
  struct Case {
    const char* file;
    int w, h;
  } cases[] = {{"thumb.daz", 500, 250}, {"plain.daz", 600, 300}};
  for (const Case& c : cases) {
    TIEBitmap image;
    TZuzirIzIO io;  // works on a plain image
    io.AttachedBitmap(&image);
    io.Params().DAZ_GetThumbnail = true;
    ASSERT_TRUE(io.LoadFromFile(dir / c.file, true)) << c.file;
    EXPECT_EQ(image.Width(), c.w) << c.file;
    EXPECT_EQ(image.Height(), c.h) << c.file;
    // The count comes from the file and is 3 in both cases, although only one flat picture was
    // loaded.
    EXPECT_EQ(io.Params().DAZ_LayerCount, 3);
  }
  // The same on a layer view leaves its layers alone.
  TIELayerStack view(DefaultLayerFactory());
  view.LayersAdd(ielkShape);
  ProgressHost host;
  host.stack = &view;
  host.bmp = view.Layers(0)->GetBitmap();
  TZuzirIzIO io(&host);
  io.Params().DAZ_GetThumbnail = true;
  view.SetLayersCurrent(0);
  ASSERT_TRUE(io.LoadFromFileDAZ(dir / "thumb.daz", false));
  // Both layers are still there, and only the background's picture has become the preview, 500
  // pixels wide.
  EXPECT_EQ(view.LayersCount(), 2);
  EXPECT_EQ(view.IEBitmap()->Width(), 500);
}

TEST(ContainerFiles, APlainImageIsSavedAsAOneLayerDocument) {
  TIEBitmap image;
  Pattern(image, 20, 10, false);
  // There is no host and so no layer stack; the attached bitmap is all the writer has, and it
  // becomes layer 0 of the file.
  TZuzirIzIO io;
  io.AttachedBitmap(&image);
  io.Params().DAZ_Compression = -2;
  std::vector<uint8_t> out;
  ASSERT_TRUE(io.SaveToBuffer(out, 26));
  TIELayerStack doc(DefaultLayerFactory());
  TIEStream s(out);
  ASSERT_TRUE(LayersLoadFromStream(doc, s, false, {}));
  EXPECT_EQ(doc.LayersCount(), 1);
  EXPECT_TRUE(SamePixels(*doc.IEBitmap(), image));
}

}  // namespace
}  // namespace zz
