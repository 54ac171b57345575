// zuziriz-cli info and thumbnail of DAZ documents: the JSON is parsed back
// with a small reader and compared with the document that was written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "daz/container.h"
#include "daz/stream.h"
#include "imageio/io.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"

namespace zz {
namespace {

namespace fs = std::filesystem;
using test::Result;
using test::Slurp;

// ---------------------------------------------------------------- a small JSON reader

struct JValue {
  // A default JValue is Null with b false, n 0 and empty containers. A check on a key that is
  // present with the wrong type therefore compares against those defaults: a string where a number
  // was expected reads as n == 0.
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<JValue> items;
  // A vector keeps the order and any repeated key; both lookups below scan from the front, so
  // operator[] yields the first of two equal keys.
  std::vector<std::pair<std::string, JValue>> members;  // in written order
  // The reference points into this value and lives as long as it does. A missing key records a
  // non-fatal failure and yields a shared Null value, so a chain such as bg["Picture"]["Width"]
  // runs on without a crash and each absent link is reported.
  const JValue& operator[](const std::string& key) const {
    for (const auto& [k, v] : members)
      if (k == key) return v;
    static const JValue missing;
    ADD_FAILURE() << "no key " << key;
    return missing;
  }
  // Unlike operator[], this records no failure, so the caller can add its own message.
  bool Has(const std::string& key) const {
    for (const auto& m : members)
      if (m.first == key) return true;
    return false;
  }
};

class JReader {
 public:
  // Only a reference is kept: the text must outlive the reader. Parsed values own their strings,
  // so they may outlive both.
  explicit JReader(const std::string& t) : fT(t) {}
  // False on any syntax error or trailing text.
  bool Parse(JValue& v) {
    // Value stops right after the value it read. With only white space left, such as a final
    // newline, fAt reaches the end; "{} x" stops at the x and is refused.
    if (!Value(v)) return false;
    Space();
    return fAt == fT.size();
  }

 private:
  void Space() {
    while (fAt < fT.size() && (fT[fAt] == ' ' || fT[fAt] == '\n' || fT[fAt] == '\t' || fT[fAt] == '\r')) ++fAt;
  }
  // Moves fAt only on a full match, so Value can try one word after another from the same
  // position. The caller must have fAt inside the text.
  bool Lit(const char* w) {
    const std::string s(w);
    if (fT.compare(fAt, s.size(), s) != 0) return false;
    fAt += s.size();
    return true;
  }
  bool Hex4(uint32_t& u) {
    if (fAt + 4 > fT.size()) return false;
    u = std::stoul(fT.substr(fAt, 4), nullptr, 16);
    fAt += 4;
    return true;
  }
  // Expects fAt on the opening quote and leaves it after the closing one; out is set only on
  // success. Reading at fAt == size() is defined for a const string and yields '\0', so a text
  // that ends here fails the test instead of being read out of bounds. Value relies on the same
  // for its brackets, colons and commas.
  bool Str(std::string& out) {
    if (fT[fAt] != '"') return false;
    ++fAt;
    std::u16string w;
    while (fAt < fT.size() && fT[fAt] != '"') {
      const unsigned char c = static_cast<unsigned char>(fT[fAt++]);
      if (c < 0x20 || c >= 0x7F) return false;  // the writer escapes all of these
      if (c != '\\') {
        w.push_back(c);
        continue;
      }
      const char e = fT[fAt++];
      uint32_t u = 0;
      switch (e) {
        case '"': w.push_back(u'"'); break;
        case '\\': w.push_back(u'\\'); break;
        case '/': w.push_back(u'/'); break;
        case 'b': w.push_back(u'\b'); break;
        case 'f': w.push_back(u'\f'); break;
        case 'n': w.push_back(u'\n'); break;
        case 'r': w.push_back(u'\r'); break;
        case 't': w.push_back(u'\t'); break;
        case 'u':
          if (!Hex4(u)) return false;
          w.push_back(static_cast<char16_t>(u));
          break;
        default: return false;
      }
    }
    // The loop also ends when the text runs out, which is an unterminated string.
    if (fAt >= fT.size()) return false;
    ++fAt;
    out = Utf16ToUtf8(w);
    return true;
  }
  // Recursive descent: the first character after white space picks the branch, and members and
  // items call back into Value. v must come in freshly constructed, since the branches set only
  // what differs from the defaults. After false it may be partly filled.
  bool Value(JValue& v) {
    Space();
    if (fAt >= fT.size()) return false;
    const char c = fT[fAt];
    if (c == '{') {
      v.type = JValue::Object;
      ++fAt;
      Space();
      // The empty object is settled before the loop, because the loop insists on a key. That also
      // refuses a trailing comma: in {"a":1,} Str meets '}' and fails.
      if (fT[fAt] == '}') return ++fAt, true;
      while (true) {
        Space();
        std::string k;
        if (!Str(k)) return false;
        Space();
        if (fT[fAt++] != ':') return false;
        JValue m;
        if (!Value(m)) return false;
        v.members.emplace_back(k, std::move(m));
        Space();
        if (fT[fAt] == ',') { ++fAt; continue; }
        // Neither a comma nor the closing brace means a syntax error.
        return fT[fAt++] == '}';
      }
    }
    if (c == '[') {
      v.type = JValue::Array;
      ++fAt;
      Space();
      // Same scheme as for objects: [] is taken here, while [1,] fails because Value finds no
      // value at ']'.
      if (fT[fAt] == ']') return ++fAt, true;
      while (true) {
        JValue m;
        if (!Value(m)) return false;
        v.items.push_back(std::move(m));
        Space();
        if (fT[fAt] == ',') { ++fAt; continue; }
        return fT[fAt++] == ']';
      }
    }
    if (c == '"') {
      v.type = JValue::String;
      return Str(v.s);
    }
    if (Lit("true")) { v.type = JValue::Bool; v.b = true; return true; }
    if (Lit("false")) { v.type = JValue::Bool; return true; }
    // The type is already Null, so nothing needs setting.
    if (Lit("null")) return true;
    size_t used = 0;
    try {
      // stod takes the longest number at the front and reports its length: "70.25," gives 70.25
      // and used = 5, leaving fAt on the comma. It throws when there is no number, which makes
      // this the last branch and any unknown character a syntax error.
      v.n = std::stod(fT.substr(fAt), &used);
    } catch (...) {
      return false;
    }
    v.type = JValue::Number;
    fAt += used;
    return used > 0;
  }
  const std::string& fT;
  size_t fAt = 0;
};

// ---------------------------------------------------------------- running the program

class DazJson : public test::TCliFixture {
 protected:
  // Saves to memory, then to a file in the fixture's directory, and returns the path for direct
  // use in Run. The -1 and 13600 given here are what the info test expects back as Compression and
  // Version.
  std::string Write(const std::string& name, TIELayerStack& doc, bool thumbnail) {
    TIEStream s;
    TIOParams p;
    p.DAZ_Description = "Holiday \"2024\"";
    LayersSaveToStream(doc, s, -1, false, false, false, thumbnail, {}, 13600, &p);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program opens it.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(s.Data().data()), std::streamsize(s.Size()));
    return Path(name);
  }
};

// Quotes, backslash, control characters, Latin, euro, an astral emoji.
const std::string kAwkwardName = "a \"q\" \\ \n\t\x01 \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80";

// The tests address layers by the order made here: 0 background, 1 shape, 2 line, 3 polyline, 4
// text, 5 image. The stack must already hold layer 0. A layer added anywhere but at the end shifts
// the indices in the checks.
void MakeDocument(TIELayerStack& doc) {
  doc.SetLayerOptions(doc.LayerOptions() & ~LO(loAllowMultiSelect));
  doc.IEBitmap()->Allocate(160, 120, TColor(0x204080), 255);
  doc.Layers(0)->SetName("Background");
  const int32_t sh = doc.LayersAdd(ielkShape, 10, 12, 30, 20);
  // The cast relies on the kind just passed to LayersAdd; the two must be changed together. The
  // same holds for the casts below.
  auto* shape = static_cast<TIEShapeLayer*>(doc.Layers(sh));
  shape->SetShape(iesStar5);
  shape->SetName(kAwkwardName);
  shape->SetFillGradient(gpgVertical);
  shape->SetFillColor(0x123456);
  shape->SetOperation(ielScreen);
  const int32_t li = doc.LayersAdd(ielkLine, 0, 0, 50, 40);
  auto* line = static_cast<TIELineLayer*>(doc.Layers(li));
  line->SetStartShape(ieesArrow);
  // 1.5 and 70.25 are exact in binary, so the test can compare them with EXPECT_EQ after the trip
  // through decimal text.
  line->SetLinePointsD(TDPoint{1.5, 2}, TDPoint{60, 70.25});
  line->SetLabelText("len");
  const int32_t po = doc.LayersAdd(ielkPolyline, 5, 5, 40, 40);
  static_cast<TIEPolylineLayer*>(doc.Layers(po))->SetPointsD({TDPoint{5, 5}, TDPoint{45, 5}, TDPoint{25, 40}}, iepbBitmap);
  const int32_t te = doc.LayersAdd(ielkText, 20, 20, 80, 30);
  auto* text = static_cast<TIETextLayer*>(doc.Layers(te));
  text->SetText("Hello \xE2\x82\xAC");
  text->Font()->Name = "DejaVu Sans";
  text->Font()->Style = fsBold | fsItalic;
  const int32_t im = doc.LayersAdd(ielkImage, 3, 4, 9, 7);
  TIEBitmap& pic = *doc.Layers(im)->GetBitmap();
  pic.Allocate(9, 7, TColor(0x00FF00), 255);
  // One pixel below 255 is what sets this picture apart from the opaque background: HasAlpha is
  // expected true here and false there.
  pic.SetAlpha(2, 2, 100);
}

TEST_F(DazJson, InfoDescribesTheDocumentAsLoaded) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  const Result r = Run({"info", Write("doc.daz", doc, true)});
  ASSERT_EQ(r.code, 0) << r.err;
  JValue j;
  ASSERT_TRUE(JReader(r.out).Parse(j)) << r.out;
  EXPECT_EQ(j["Version"].n, 13600);
  EXPECT_EQ(j["Compression"].n, -1);
  // The background plus the five layers MakeDocument adds.
  EXPECT_EQ(j["LayerCount"].n, 6);
  EXPECT_EQ(j["Description"].s, "Holiday \"2024\"");
  EXPECT_TRUE(j["Layer0Included"].b);
  EXPECT_TRUE(j["HasThumbnail"].b);
  // The thumbnail is the flattened document: every layer's box, under 250 pixels.
  EXPECT_GE(j["Width"].n, 160);
  EXPECT_GE(j["ThumbnailWidth"].n, j["Width"].n);
  EXPECT_GE(j["ThumbnailHeight"].n, j["Height"].n);
  EXPECT_LE(j["ThumbnailWidth"].n, 250);

  const JValue& layers = j["Layers"];
  // These two are ASSERTs because the code below indexes items directly, up to items[5].
  ASSERT_EQ(layers.type, JValue::Array);
  ASSERT_EQ(layers.items.size(), 6u);
  const char* kinds[] = {"ielkImage", "ielkShape", "ielkLine", "ielkPolyline", "ielkText", "ielkImage"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(layers.items[i]["Kind"].s, kinds[i]) << i;
    for (const char* key : {"Name", "Guid", "PosX", "PosY", "Width", "Height", "Visible", "Transparency",
                            "Opacity", "Rotate", "BorderColor", "FillColor", "FillGradient", "SoftShadow",
                            "TextStyling", "ModifiedDate"})
      EXPECT_TRUE(layers.items[i].Has(key)) << i << " " << key;
  }
  const JValue& bg = layers.items[0];
  EXPECT_EQ(bg["Name"].s, "Background");
  EXPECT_EQ(bg["Picture"]["Width"].n, 160);
  EXPECT_EQ(bg["Picture"]["PixelFormat"].s, "ie24RGB");
  EXPECT_FALSE(bg["Picture"]["HasAlpha"].b);

  const JValue& shape = layers.items[1];
  EXPECT_EQ(shape["Name"].s, kAwkwardName);
  EXPECT_EQ(shape["Shape"].s, "iesStar5");
  EXPECT_EQ(shape["FillGradient"].s, "gpgVertical");
  // 0x123456 is 1193046, well within what a double holds exactly.
  EXPECT_EQ(shape["FillColor"].n, 0x123456);
  EXPECT_EQ(shape["Operation"].s, "ielScreen");
  EXPECT_EQ(shape["PosX"].n, 10);
  // 32 digits, 4 hyphens and 2 braces make 38.
  EXPECT_EQ(shape["Guid"].s.size(), 38u);  // {8-4-4-4-12}
  EXPECT_EQ(shape["Guid"].s, layers.items[1]["Guid"].s);
  EXPECT_NE(shape["Guid"].s, bg["Guid"].s);

  const JValue& line = layers.items[2];
  EXPECT_EQ(line["StartShape"].s, "ieesArrow");
  EXPECT_EQ(line["LabelText"].s, "len");
  ASSERT_EQ(line["Points"].items.size(), 2u);
  EXPECT_EQ(line["Points"].items[0]["X"].n, 1.5);
  EXPECT_EQ(line["Points"].items[1]["Y"].n, 70.25);
  EXPECT_EQ(line["Font"].type, JValue::Object);

  EXPECT_EQ(layers.items[3]["Points"].items.size(), 3u);
  EXPECT_FALSE(layers.items[3]["EnableComplexPath"].b);

  const JValue& text = layers.items[4];
  EXPECT_EQ(text["Text"].s, "Hello \xE2\x82\xAC");
  EXPECT_EQ(text["Font"]["Name"].s, "DejaVu Sans");
  // The two style flags come back as an array of names, bold first. The size is asserted before an
  // item is read.
  ASSERT_EQ(text["Font"]["Style"].items.size(), 2u);
  EXPECT_EQ(text["Font"]["Style"].items[0].s, "fsBold");
  EXPECT_EQ(text["Alignment"].type, JValue::String);

  const JValue& image = layers.items[5];
  EXPECT_EQ(image["Picture"]["Width"].n, 9);
  EXPECT_EQ(image["Picture"]["Height"].n, 7);
  EXPECT_TRUE(image["Picture"]["HasAlpha"].b);
  EXPECT_EQ(image["ResampleFilter"].type, JValue::String);
}

// Searches the raw output, since parsing would undo the very escapes under test. The emoji U+1F600
// must appear as a surrogate pair: 0xF600 above 0x10000 splits into 0x3D and 0x200, giving d83d
// and de00.
TEST_F(DazJson, NamesLeaveAsAsciiEscapes) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  const Result r = Run({"info", Write("doc.daz", doc, false)});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* want : {"a \\\"q\\\" \\\\ \\n\\t\\u0001 \\u00e9\\u20ac \\ud83d\\ude00", "\"HasThumbnail\": false",
                           "\"ThumbnailWidth\": 0"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want;
  // The unsigned type makes bytes from 0x80 up compare as large values and fail the upper bound. A
  // raw tab fails too.
  for (unsigned char c : r.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST_F(DazJson, DamagedDocumentsAreOneLineErrors) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  const std::string good = Write("doc.daz", doc, false);
  std::string bytes = Slurp(good);
  // Cuts near the start, in the middle and three bytes before the end; the last shows that even a
  // small loss at the tail is noticed.
  for (size_t keep : {size_t(30), bytes.size() / 2, bytes.size() - 3}) {
    std::ofstream(Path("cut.daz"), std::ios::binary) << bytes.substr(0, keep);
    const Result r = Run({"info", Path("cut.daz")});
    EXPECT_EQ(r.code, 3) << keep;
    EXPECT_TRUE(r.out.empty()) << keep;
    EXPECT_NE(r.err.find("damaged DAZ"), std::string::npos) << r.err;
    // The first newline must be the last character, hence exactly one line. The check above is
    // needed as well: for an empty err both sides would be npos.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST_F(DazJson, ThumbnailWritesTheStoredPreview) {
  TIELayerStack doc(DefaultLayerFactory());
  MakeDocument(doc);
  const Result r = Run({"thumbnail", Write("with.daz", doc, true), Path("t.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  TIEBitmap back;
  TZuzirIzIO io;
  io.AttachedBitmap(&back);
  ASSERT_TRUE(io.LoadFromFile(Path("t.png"), true));
  const std::string file = Slurp(Path("with.daz"));
  TIEStream s(std::vector<uint8_t>(file.begin(), file.end()));
  TIEDAZHeader h;
  TIEBitmap stored;
  // Reads the stored thumbnail directly from the document, as the reference for the PNG the
  // program wrote.
  ASSERT_TRUE(DAZReadHeader(s, h, &stored));
  EXPECT_EQ(back.Width(), stored.Width());
  EXPECT_EQ(back.Height(), stored.Height());
  // The stored picture itself, written losslessly.
  int differing = 0;
  // Counting the differences gives one failure with a total instead of one for each pixel.
  for (int y = 0; y < stored.Height(); ++y)
    for (int x = 0; x < stored.Width(); ++x) differing += back.GetPixelRGB(x, y) != stored.GetPixelRGB(x, y);
  EXPECT_EQ(differing, 0);

  const Result none = Run({"thumbnail", Write("without.daz", doc, false), Path("n.png")});
  EXPECT_NE(none.code, 0);
  EXPECT_NE(none.err.find("has no thumbnail"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(Path("n.png")));
  // The output name is left out, so this is a usage error, with code 2.
  const Result usage = Run({"thumbnail", Path("with.daz")});
  EXPECT_EQ(usage.code, 2);
}

}  // namespace
}  // namespace zz
