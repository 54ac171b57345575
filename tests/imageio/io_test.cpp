// TZuzirIzIO: dispatch by extension and content, the host and DAZ hooks, and
// atomic saving.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "document/ie_exception.h"
#include "imageio/codecs/codecs.h"
#include "imageio/io.h"
#include "test_pictures.h"

namespace zz {
namespace {

using test::MakePicture;
using test::MaxDiff;

// Drives TZuzirIzIO through real files in a temporary folder and through string streams, and
// checks what loading and saving leave behind: pixels, parameters, error kind and text, calls to
// the host and names in the folder. A test either attaches a plain bitmap or passes a Host, which
// plays the layer stack and counts the calls it gets. IOFiles makes a fresh folder for each test
// and clears it afterwards, so counting the names shows whether a temporary file stayed behind.
std::vector<uint8_t> Encoded() {
  TIEBitmap b;
  MakePicture(b, 5, 5);
  TIOParams p;
  std::vector<uint8_t> out;
  WritePNG(b, p, out);
  return out;
}

class IOFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/zz_io_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // unlink does not remove folders and rmdir needs an empty one, so a test that makes a
    // subfolder has to remove it itself.
    for (const auto& n : Names()) ::unlink((dir + "/" + n).c_str());
    ::rmdir(dir.c_str());
  }
  std::string Path(const std::string& n) const { return dir + "/" + n; }
  // Subfolders are listed as well. The order is whatever readdir gives, so compare the count or
  // sort first. A folder that cannot be opened gives an empty list.
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") v.push_back(e->d_name);
      closedir(d);
    }
    return v;
  }
  // A missing file reads as an empty string, so comparing with known text also proves that the
  // file exists.
  static std::string Contents(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // The stream is closed when f goes out of scope, so the bytes are in the file by the time the
  // caller opens it.
  static void Put(const std::string& p, const std::vector<uint8_t>& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  std::string dir;
};

// A layer stack stand-in: layer 0 holds the background; the current layer
// may hold no bitmap (a shape layer).
struct Host : TIEIOHost {
  TIEBitmap background;
  // Points to a bitmap owned elsewhere, here the background, or is null for a layer without one.
  TIEBitmap* current = nullptr;
  // When false, selecting layer 0 still leaves no current bitmap, which is how a stack without any
  // usable picture is played.
  bool layer0Exists = true;
  int selects = 0, finishes = 0, lastCode = -1;
  TIEBitmap* IOCurrentBitmap() override { return current; }
  // The selection stays after the call, so a test that wants the fallback a second time must set
  // current to null again.
  void IOSelectLayer0() override {
    ++selects;
    current = layer0Exists ? &background : nullptr;
  }
  void IOFinishWork(int32_t Code) override {
    ++finishes;
    lastCode = Code;
  }
};

TEST_F(IOFiles, SaveThenOpenByExtension) {
  TIEBitmap src, back;
  MakePicture(src, 20, 12, 0, true);
  TZuzirIzIO io;
  io.AttachedBitmap(&src);
  // A type of 0 leaves the choice to the extension, here PNG, which is type 8.
  ASSERT_TRUE(io.SaveToFile(Path("a.png"), 0));
  EXPECT_EQ(io.Params().FileType, 8);
  EXPECT_EQ(io.Params().FileName, Path("a.png"));
  TZuzirIzIO in;
  in.AttachedBitmap(&back);
  ASSERT_TRUE(in.LoadFromFile(Path("a.png"), true));
  EXPECT_FALSE(in.Aborting());
  EXPECT_EQ(MaxDiff(src, back), 0);
  EXPECT_EQ(in.Params().FileType, 8);
  EXPECT_EQ(in.Params().FileName, Path("a.png"));
  // Loading replaces the pixels but must leave the bitmap unmodified, as it then equals the file.
  EXPECT_FALSE(back.Modified());
  EXPECT_EQ(Names().size(), 1u);  // no temporary left behind
}

TEST_F(IOFiles, SavedFileHasTheUsualMode) {
  TIEBitmap src;
  MakePicture(src, 4, 4);
  TZuzirIzIO io;
  io.AttachedBitmap(&src);
  ASSERT_TRUE(io.SaveToFile(Path("m.png"), 0));
  // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the file is expected to have mode 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(Path("m.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  // Under the common mask of 022 a new file would get 0644, so finding 0640 after the second save
  // shows that the mode was taken over from the old file.
  ASSERT_EQ(::chmod(Path("m.png").c_str(), 0640), 0);
  ASSERT_TRUE(io.SaveToFile(Path("m.png"), 0));  // replacing keeps the mode
  ASSERT_EQ(::stat(Path("m.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IOFiles, WrongExtensionFallsBackToContent) {
  TIEBitmap src, back;
  MakePicture(src, 9, 7);
  TZuzirIzIO io;
  io.AttachedBitmap(&src);
  ASSERT_TRUE(io.SaveToFile(Path("real.png"), 0));
  ASSERT_EQ(::rename(Path("real.png").c_str(), Path("fake.jpg").c_str()), 0);
  TZuzirIzIO in;
  in.AttachedBitmap(&back);
  // With false the extension is taken at its word, so PNG data is handed to the JPEG reader and
  // fails. With true the content is tried as well and the same file loads as type 8.
  EXPECT_FALSE(in.LoadFromFile(Path("fake.jpg"), false));
  EXPECT_TRUE(in.Aborting());
  ASSERT_TRUE(in.LoadFromFile(Path("fake.jpg"), true));
  EXPECT_EQ(in.Params().FileType, 8);
  EXPECT_EQ(MaxDiff(src, back), 0);
  // No extension at all: the content decides.
  ASSERT_EQ(::rename(Path("fake.jpg").c_str(), Path("noext").c_str()), 0);
  EXPECT_TRUE(in.LoadFromFile(Path("noext"), true));
  // The cast picks the overload that takes a file type, where 0 means unknown and the content
  // decides.
  EXPECT_TRUE(in.LoadFromFile(Path("noext"), TIOFileType(0)));
}

TEST_F(IOFiles, UnknownAndUnreadableFilesFailQuietly) {
  Host host;
  MakePicture(host.background, 3, 3);
  host.current = &host.background;
  TZuzirIzIO io(&host);
  Put(Path("junk.xyz"), {'h', 'e', 'l', 'l', 'o'});
  Put(Path("junk.png"), {'h', 'e', 'l', 'l', 'o'});
  // These cover an unknown type, a known extension with foreign content, missing files with and
  // without an extension, and the empty name, for which Path gives the folder itself.
  for (const std::string name : {"junk.xyz", "junk.png", "missing.png", "missing", ""}) {
    SCOPED_TRACE(name);
    host.finishes = 0;
    EXPECT_FALSE(io.LoadFromFile(Path(name), true));
    EXPECT_TRUE(io.Aborting());
    // The host must hear of the end exactly once per load, even when both extension and content
    // were tried.
    EXPECT_EQ(host.finishes, 1);
    EXPECT_EQ(host.lastCode, ioFinishNoFormat);
  }
  EXPECT_EQ(host.background.Width(), 3);  // untouched
  EXPECT_FALSE(io.LoadFromFile(Path("junk.xyz"), TIOFileType(0)));
  EXPECT_EQ(host.lastCode, ioFinishNoFormat);
}

// Each failure says why in the user's words, and a success clears it.
TEST_F(IOFiles, FailuresCarryTheirReason) {
  TIEBitmap b;
  MakePicture(b, 3, 3);
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  std::vector<uint8_t> png = Encoded();
  Put(Path("good.png"), png);
  Put(Path("junk.xyz"), {'h', 'e', 'l', 'l', 'o'});
  // Half a PNG still has its signature, so it is recognised and the failure counts as damage and
  // not as an unknown format.
  png.resize(png.size() / 2);
  Put(Path("cut.png"), png);
  // A folder with a picture's extension gets past the choice of type and fails only on reading.
  // TearDown cannot unlink it, hence the rmdir at the end.
  ASSERT_EQ(::mkdir(Path("folder.png").c_str(), 0700), 0);
  struct Case {
    std::string file;
    TIOErrorKind kind;
    const char* reason;  // null: any non-empty reason
  } cases[] = {
      {Path("missing.png"), ioeRead, "No such file or directory"},
      {Path("folder.png"), ioeRead, "Is a directory"},
      {Path("junk.xyz"), ioeUnknownFormat, "unknown file format"},
      {Path("cut.png"), ioeDamaged, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_FALSE(io.LoadFromFile(c.file, true));
    EXPECT_EQ(io.LastErrorKind(), c.kind);
    if (c.reason)
      EXPECT_EQ(io.LastError(), c.reason);
    else
      EXPECT_FALSE(io.LastError().empty());
  }
  // The failed loads, including the damaged PNG, must not have touched the attached bitmap.
  EXPECT_EQ(b.Width(), 3);
  ASSERT_TRUE(io.LoadFromFile(Path("good.png"), true));
  EXPECT_EQ(io.LastError(), "");
  EXPECT_EQ(io.LastErrorKind(), ioeNone);

  // The missing folder is reported with the system's own text, and the kind tells a failed write
  // from a type that cannot be written, as below.
  EXPECT_FALSE(io.SaveToFile(Path("no/such/dir/x.png"), 0));
  EXPECT_EQ(io.LastErrorKind(), ioeWrite);
  EXPECT_EQ(io.LastError(), "No such file or directory");
  EXPECT_FALSE(io.SaveToFile(Path("x.cur"), 0));  // read-only type
  EXPECT_EQ(io.LastErrorKind(), ioeUnsupported);
  EXPECT_NE(io.LastError().find("Windows Cursor"), std::string::npos) << io.LastError();
  ::rmdir(Path("folder.png").c_str());
}

TEST_F(IOFiles, WriteFailuresGiveErrnosText) {
  TIEBitmap b;
  MakePicture(b, 3, 3);
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  ASSERT_EQ(::mkdir(Path("ro").c_str(), 0500), 0);
  // Root may write in spite of mode 0500, so the check makes sense only for other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(io.SaveToFile(Path("ro/x.png"), 0));
    EXPECT_EQ(io.LastErrorKind(), ioeWrite);
    EXPECT_EQ(io.LastError(), "Permission denied");
  }
  ::rmdir(Path("ro").c_str());
}

TEST_F(IOFiles, ImageIndexSuffixPicksAPage) {
  TIEBitmap page0, back;
  MakePicture(page0, 6, 6);
  TZuzirIzIO io;
  io.AttachedBitmap(&page0);
  ASSERT_TRUE(io.SaveToFile(Path("one.gif"), 0));
  TZuzirIzIO in;
  in.AttachedBitmap(&back);
  // The part from the double colon on is not in the file's name on disk: it is split off and read
  // as the index of the image to load.
  EXPECT_TRUE(in.LoadFromFile(Path("one.gif") + "::0", true));
  EXPECT_TRUE(in.LoadFromFile(Path("one.gif") + "::zero", true));  // non-numeric = 0
  EXPECT_FALSE(in.LoadFromFile(Path("one.gif") + "::1", true));    // no second frame
  EXPECT_EQ(in.Params().ImageIndex, 0);  // the suffix applied to that open only
}

TEST_F(IOFiles, LoadGoesToLayerZeroWhenTheCurrentLayerHasNoBitmap) {
  TIEBitmap src;
  MakePicture(src, 10, 5);
  TZuzirIzIO out;
  out.AttachedBitmap(&src);
  ASSERT_TRUE(out.SaveToFile(Path("p.jpg"), 0));
  Host host;
  host.current = nullptr;  // a shape layer is current
  TZuzirIzIO io(&host);
  ASSERT_TRUE(io.LoadFromFile(Path("p.jpg"), true));
  // With no current bitmap, the load asks the host for layer 0 once and decodes into what that
  // provides.
  EXPECT_EQ(host.selects, 1);
  EXPECT_EQ(host.current, &host.background);
  EXPECT_EQ(host.background.Width(), 10);
  // Saving from a text layer writes layer 0's image.
  host.current = nullptr;
  ASSERT_TRUE(io.SaveToFile(Path("q.png"), 0));
  EXPECT_EQ(host.selects, 2);
  TIEBitmap back;
  TZuzirIzIO in;
  in.AttachedBitmap(&back);
  ASSERT_TRUE(in.LoadFromFile(Path("q.png"), true));
  EXPECT_EQ(MaxDiff(host.background, back), 0);
}

TEST_F(IOFiles, MissingBitmapsRaise) {
  Put(Path("x.png"), Encoded());
  Host host;
  host.layer0Exists = false;
  TZuzirIzIO io(&host);
  try {
    io.LoadFromFile(Path("x.png"), true);
    // Reached only if nothing was thrown, so a silent return fails the test too.
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Active layer does not contain a bitmap");
  }
  // With neither host nor bitmap the message is a different one, since there is no layer to blame.
  TZuzirIzIO bare;
  try {
    bare.LoadFromFile(Path("x.png"), true);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Bitmap is not valid");
  }
  TIEBitmap empty;
  bare.AttachedBitmap(&empty);
  // An empty bitmap cannot be saved, yet it is a valid target for the load below, which fills it.
  EXPECT_THROW(bare.SaveToFile(Path("y.png"), 0), EIEException);
  EXPECT_TRUE(bare.LoadFromFile(Path("x.png"), true));
}

TEST_F(IOFiles, VectorObjectTypesNeedTheirView) {
  TIEBitmap b;
  MakePicture(b, 4, 4);
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  // The bytes mean nothing: the extension alone sends the file to the vector route, which raises
  // before the content matters.
  Put(Path("v.iev"), {1, 2, 3});
  try {
    io.LoadFromFile(Path("v.iev"), true);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Vector object view is unavailable");
  }
  // Type 27 is given explicitly and goes the same way. Saving such a type differs from loading it:
  // it returns false and does not raise.
  EXPECT_THROW(io.LoadFromFile(Path("v.iev"), TIOFileType(27)), EIEException);
  EXPECT_FALSE(io.SaveToFile(Path("w.all"), 0));
  EXPECT_TRUE(io.Aborting());
}

TEST_F(IOFiles, RefusedTypesWriteNothingAndKeepTheOldFile) {
  TIEBitmap b;
  MakePicture(b, 4, 4);
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  for (const char* name : {"c.cur", "m.wmf", "e.emf", "r.nef"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(io.SaveToFile(Path(name), 0));
    EXPECT_TRUE(io.Aborting());
    // access gives -1 when there is no such file, so a refused save must not even leave an empty
    // one.
    EXPECT_EQ(::access(Path(name).c_str(), F_OK), -1);
  }
  Put(Path("old.cur"), {'o', 'l', 'd'});
  EXPECT_FALSE(io.SaveToFile(Path("old.cur"), 0));
  EXPECT_EQ(Contents(Path("old.cur")), "old");
  EXPECT_EQ(Names().size(), 1u);
}

TEST_F(IOFiles, FailedWriteKeepsTheOldFile) {
  TIEBitmap b;
  MakePicture(b, 300, 300);
  Put(Path("keep.tif"), {'o', 'l', 'd'});
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  // The disk "fills up" mid-write: the file size limit stops the temporary.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error that the saving code can handle.
  auto prev = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered, because an ordinary process may raise it again up to the hard
  // limit but could not restore the hard limit itself.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept so that limit and signal are restored before any expectation runs; both
  // apply to the whole process and would affect later writes.
  const bool saved = io.SaveToFile(Path("keep.tif"), 0);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, prev);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(Contents(Path("keep.tif")), "old");
  EXPECT_EQ(Names().size(), 1u);  // the temporary is gone
  // Into a folder that does not exist.
  EXPECT_FALSE(io.SaveToFile(Path("no/such/dir.png"), 0));
  EXPECT_TRUE(io.Aborting());
}

TEST_F(IOFiles, SaveTypeFallsBackToTheLastType) {
  TIEBitmap b;
  MakePicture(b, 8, 8);
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  ASSERT_TRUE(io.SaveToFile(Path("first"), 0));
  EXPECT_EQ(io.Params().FileType, 3);  // JPEG when nothing is known
  EXPECT_EQ(FindFileFormat(Path("first")), 3);
  ASSERT_TRUE(io.SaveToFile(Path("second.png"), 0));
  // An unknown extension falls back to the type of the save before it, PNG here, so the order of
  // these saves matters.
  ASSERT_TRUE(io.SaveToFile(Path("third.unknown"), 0));
  EXPECT_EQ(FindFileFormat(Path("third.unknown")), 8);
  ASSERT_TRUE(io.SaveToFile(Path("forced.png"), 1));  // an explicit type wins
  EXPECT_EQ(FindFileFormat(Path("forced.png")), 1);
  EXPECT_FALSE(io.SaveToFile("", 0));
}

TEST_F(IOFiles, DazIsRoutedToItsLayeredFormat) {
  TIEBitmap b, back;
  MakePicture(b, 4, 4);
  TZuzirIzIO io;
  io.AttachedBitmap(&b);
  // Without a stack the picture is a document of one layer.
  ASSERT_TRUE(io.SaveToFile(Path("doc.daz"), 0));
  EXPECT_EQ(io.Params().FileType, 26);
  EXPECT_EQ(FindFileFormat(Path("doc.daz")), 26);
  // Another extension of the same type, so this load still goes by name, while the one under
  // "doc.bin" has to go by content.
  ASSERT_EQ(::rename(Path("doc.daz").c_str(), Path("doc.lyr").c_str()), 0);
  TZuzirIzIO in;
  in.AttachedBitmap(&back);
  ASSERT_TRUE(in.LoadFromFile(Path("doc.lyr"), true));
  EXPECT_EQ(MaxDiff(back, b), 0);
  // Found by content under a foreign name.
  ASSERT_EQ(::rename(Path("doc.lyr").c_str(), Path("doc.bin").c_str()), 0);
  // Emptied first, so that equal pixels below can only come from the second load.
  back.Assign(TIEBitmap());
  ASSERT_TRUE(in.LoadFromFile(Path("doc.bin"), true));
  EXPECT_EQ(MaxDiff(back, b), 0);
  EXPECT_EQ(in.Params().FileType, 26);
}

TEST(IOStreams, StreamRoundTrip) {
  TIEBitmap src, back;
  MakePicture(src, 11, 6);
  TZuzirIzIO io;
  io.AttachedBitmap(&src);
  std::stringstream s;
  // Four bytes in front of the picture show that saving goes on at the stream's write position and
  // that loading starts at its read position, set to 4 below.
  s << "head";
  ASSERT_TRUE(io.SaveToStream(s, 8));
  s.seekg(4);
  TZuzirIzIO in;
  in.AttachedBitmap(&back);
  ASSERT_TRUE(in.LoadFromStream(s, 0));
  EXPECT_EQ(in.Params().FileType, 8);
  EXPECT_EQ(MaxDiff(src, back), 0);
  std::stringstream junk("not a picture");
  // With type 0 the content decides, and text that matches no format fails with the abort flag set
  // and no exception.
  EXPECT_FALSE(in.LoadFromStream(junk, 0));
  EXPECT_TRUE(in.Aborting());
}

}  // namespace
}  // namespace zz
