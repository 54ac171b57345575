// The desktop integration files in data/: the launcher entry, the shared
// MIME-info package of the DAZ type and the icon.
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imageio/file_types.h"
#include "imageio/layered_format.h"
#include "openraster/xml_reader.h"

namespace zz {
namespace {

// The source tree's data/ (not __FILE__: a compiler cache may make it relative).
std::string DataDir() { return std::string(ZZ_SOURCE_DIR) + "/data/"; }

// A file that cannot be opened is a non-fatal failure here: the caller still gets a string, an
// empty one, and goes on to its own checks.
std::string ReadText(const std::string& name) {
  std::ifstream f(DataDir() + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << name;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A semicolon ends an item, so the one at the end of a list adds nothing: "a;b;" gives "a" and
// "b". Two in a row do give an empty item, so "a;;b" yields three.
std::vector<std::string> SplitList(const std::string& v) {
  std::vector<std::string> r;
  size_t b = 0;
  while (b < v.size()) {
    size_t e = v.find(';', b);
    // A last item without a separator runs to the end of the text; b then becomes size + 1, which
    // ends the loop.
    if (e == std::string::npos) e = v.size();
    r.push_back(v.substr(b, e - b));
    b = e + 1;
  }
  return r;
}

// The [Desktop Entry] group as key -> value; a malformed line, a key outside
// the group or a repeated key fails the test.
std::map<std::string, std::string> DesktopEntry(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream in(text);
  std::string line;
  bool inGroup = false, sawGroup = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      // The first header sets sawGroup, so a second one fails the test whatever its name is.
      EXPECT_FALSE(sawGroup) << "only one group expected: " << line;
      EXPECT_EQ(line, "[Desktop Entry]");
      inGroup = sawGroup = true;
      continue;
    }
    EXPECT_TRUE(inGroup) << "key before the group: " << line;
    const size_t eq = line.find('=');
    EXPECT_NE(eq, std::string::npos) << line;
    // The expectation above only records the failure. Without this skip, eq + 1 would wrap to 0
    // and the whole line would be stored as both key and value.
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // Only the key is checked for blanks, so "Name =x" fails, while the value keeps everything
    // after the first equals sign, further ones included.
    EXPECT_EQ(key.find_first_of(" \t"), std::string::npos) << line;
    // emplace leaves an existing key alone, so after a repeat the map still holds the first value.
    EXPECT_TRUE(keys.emplace(key, value).second) << "repeated key " << key;
  }
  return keys;
}

TEST(DesktopFiles, LauncherEntryHasTheRequiredKeys) {
  const auto keys = DesktopEntry(ReadText("zuziriz.desktop"));
  // Values are compared whole, so a change to the command line or the categories in the launcher
  // file needs the same change here.
  const std::map<std::string, std::string> required = {
      {"Type", "Application"},
      {"Name", "ZuzirIz"},
      {"Exec", "zuziriz %F"},
      {"Icon", "zuziriz"},
      {"Categories", "Graphics;2DGraphics;RasterGraphics;"},
  };
  for (const auto& [k, v] : required) {
    // This must stop the test, because at() below throws on a missing key.
    ASSERT_TRUE(keys.count(k)) << k;
    EXPECT_EQ(keys.at(k), v) << k;
  }
  ASSERT_TRUE(keys.count("MimeType"));
  const std::string& mime = keys.at("MimeType");
  EXPECT_EQ(mime.back(), ';');  // lists end with a separator
  const std::vector<std::string> listed = SplitList(mime);
  // The set drops repeats, so its size falls below that of the list as soon as one type occurs
  // twice.
  const std::set<std::string> types(listed.begin(), listed.end());
  EXPECT_EQ(types.size(), listed.size()) << "a type is listed twice";
  // These types must be listed; further ones may be, as long as they contain a slash.
  for (const char* t : {"application/x-zuziriz-daz", "image/png", "image/jpeg", "image/bmp", "image/gif",
                        "image/tiff", "image/webp", "image/x-portable-anymap", "image/x-tga",
                        "image/vnd.microsoft.icon", "image/vnd.zbrush.pcx", "image/openraster", "image/jp2",
                        "image/vnd.adobe.photoshop"})
    EXPECT_TRUE(types.count(t)) << t;
  for (const auto& t : listed) EXPECT_NE(t.find('/'), std::string::npos) << t;
}

// Extensions of each advertised picture type that the registry reads.
TEST(DesktopFiles, AdvertisedPictureTypesAreOnesTheProgramReads) {
  // One extension stands for each type, and two type names may share it, as both PCX names do. An
  // image type added to the launcher needs a row here, or the lookup below fails.
  const std::map<std::string, const char*> typeExt = {
      {"image/png", "png"},  {"image/jpeg", "jpg"}, {"image/bmp", "bmp"},
      {"image/gif", "gif"},  {"image/tiff", "tif"}, {"image/webp", "webp"},
      {"image/x-portable-anymap", "ppm"}, {"image/x-tga", "tga"},
      {"image/vnd.microsoft.icon", "ico"}, {"image/vnd.zbrush.pcx", "pcx"}, {"image/x-pcx", "pcx"},
      {"image/openraster", "ora"}, {"image/jp2", "jp2"}, {"image/vnd.adobe.photoshop", "psd"},
      {"image/x-psd", "psd"}};
  const auto keys = DesktopEntry(ReadText("zuziriz.desktop"));
  for (const auto& t : SplitList(keys.at("MimeType"))) {
    // With a start position of 0, rfind tests the prefix only. This leaves out
    // application/x-zuziriz-daz, which is not a picture type.
    if (t.rfind("image/", 0) != 0) continue;
    SCOPED_TRACE(t);
    auto it = typeExt.find(t);
    ASSERT_NE(it, typeExt.end()) << "no known extension for this type";
    // The path goes from MIME type to extension, from there to the type number and on to the
    // registry entry, so a break in any of these steps shows up here.
    const TIEFileFormatInfo* info = IEFileFormatInfo(IEExtToFileFormat(it->second));
    ASSERT_NE(info, nullptr);
    // Layered formats such as OpenRaster have no read function in the registry, so being a layered
    // format counts as readable too.
    EXPECT_TRUE(info->ReadFunction || IELayeredFormatOf(info->FileType));
  }
}

// Searches direct children only and returns the first match, or null. The pointer leads into the
// Children of e, so the parsed tree must outlive it.
const TIEXmlElement* Child(const TIEXmlElement& e, const char* name) {
  for (const auto& c : e.Children)
    if (c.Name == name) return &c;
  return nullptr;
}

TEST(DesktopFiles, MimePackageDescribesDazByMagicAndGlob) {
  const std::string text = ReadText("zuziriz-mime.xml");
  TIEXmlElement root;
  std::string err;
  ASSERT_TRUE(IEParseXml(text, root, err)) << err;
  EXPECT_EQ(root.Name, "mime-info");
  ASSERT_NE(root.Attribute("xmlns"), nullptr);
  EXPECT_EQ(*root.Attribute("xmlns"), "http://www.freedesktop.org/standards/shared-mime-info");
  const TIEXmlElement* type = Child(root, "mime-type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(*type->Attribute("type"), "application/x-zuziriz-daz");
  const TIEXmlElement* glob = Child(*type, "glob");
  ASSERT_NE(glob, nullptr);
  EXPECT_EQ(*glob->Attribute("pattern"), "*.daz");
  const TIEXmlElement* magic = Child(*type, "magic");
  ASSERT_NE(magic, nullptr);
  const TIEXmlElement* match = Child(*magic, "match");
  ASSERT_NE(match, nullptr);
  EXPECT_EQ(*match->Attribute("type"), "string");
  EXPECT_EQ(*match->Attribute("offset"), "0");
  ASSERT_NE(match->Attribute("value"), nullptr);
  // This searches the raw text and not the tree, so the element must be spelled exactly so, with
  // no attributes in its tag.
  EXPECT_NE(text.find("<comment>ZuzirIz layered document</comment>"), std::string::npos);

  // The magic is what the program itself recognises as a DAZ document.
  std::string header = *match->Attribute("value");
  // A 32-bit version of 1, low byte first, follows the magic. The length of 4 is needed because
  // the literal would otherwise end at its first zero byte and add a single byte.
  header += std::string("\x01\x00\x00\x00", 4);
  header.resize(64, '\0');
  EXPECT_EQ(FindBufferFormat(reinterpret_cast<const uint8_t*>(header.data()), header.size()), ioDAZ);
  EXPECT_EQ(IEExtToFileFormat("daz"), ioDAZ);
}

TEST(DesktopFiles, IconIsAScalableSvg) {
  TIEXmlElement root;
  std::string err;
  ASSERT_TRUE(IEParseXml(ReadText("zuziriz.svg"), root, err)) << err;
  EXPECT_EQ(root.Name, "svg");
  ASSERT_NE(root.Attribute("viewBox"), nullptr);
  EXPECT_EQ(*root.Attribute("viewBox"), "0 0 128 128");
  // A root element with the right viewBox but no children would draw nothing.
  EXPECT_FALSE(root.Children.empty());
}

}  // namespace
}  // namespace zz
