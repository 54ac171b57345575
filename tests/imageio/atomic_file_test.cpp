// Atomic replacement: the temporaries of killed saves are cleared, and only
// those.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "imageio/atomic_file.h"

namespace zz {
namespace {

// Gives each test a directory of its own, so that Names() can be compared with an exact set: a
// leftover temporary or a lost file shows up as a difference.
class AtomicFile : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zz_atomic_XXXXXX";
    // mkdtemp overwrites the six X's in place, so the template has to be a writable array, and dir
    // is copied from it only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    for (const auto& n : Names()) {
      const std::string p = dir + "/" + n;
      // unlink refuses a directory, which then goes to rmdir; a symlink is removed itself, not
      // what it points to. rmdir needs an empty directory.
      if (::unlink(p.c_str()) != 0) ::rmdir(p.c_str());
    }
    ::rmdir(dir.c_str());
  }
  std::string Path(const std::string& n) const { return dir + "/" + n; }
  std::set<std::string> Names() const {
    std::set<std::string> v;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") v.insert(e->d_name);
      closedir(d);
    }
    return v;
  }
  // A file last written an hour ago, before this process started.
  void PutOld(const std::string& n) {
    // The stream is a temporary and closes at the end of this statement. The text is thus on file
    // before the times are set back; a later flush would make the file look new again.
    std::ofstream(Path(n)) << "partial";
    const timespec t[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path(n).c_str(), t, 0), 0);
  }
  static std::string Contents(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string dir;
};

TEST_F(AtomicFile, SaveRemovesOnlyStaleTemporariesOfItsTarget) {
  PutOld(".pic.png.Ab12Zx");                      // a killed save of pic.png: removed
  std::ofstream(Path(".pic.png.Qw34Er")) << "x";  // written now, maybe by a running save: kept
  PutOld(".other.png.Ab12Zx");                    // another target's
  PutOld(".pic.png.Ab12");                        // not the pattern
  PutOld(".pic.png.Ab_2Zx");
  PutOld("pic.png.Ab12Zx");
  // The link's name fits the pattern, so its type has to be told from the entry itself.
  ASSERT_EQ(::symlink("pic.png", Path(".pic.png.Ln12Ln").c_str()), 0);  // not a regular file
  ASSERT_EQ(::mkdir(Path(".pic.png.Dr12Dr").c_str(), 0700), 0);
  ASSERT_TRUE(IEWriteFileAtomic(Path("pic.png"), {'n', 'e', 'w'}));
  EXPECT_EQ(Contents(Path("pic.png")), "new");
  // Eight names were planted; one is removed and pic.png is added, so eight remain.
  const std::set<std::string> expected{"pic.png",          ".pic.png.Qw34Er", ".other.png.Ab12Zx",
                                       ".pic.png.Ab12",    ".pic.png.Ab_2Zx", "pic.png.Ab12Zx",
                                       ".pic.png.Ln12Ln", ".pic.png.Dr12Dr"};
  EXPECT_EQ(Names(), expected);
}

TEST_F(AtomicFile, ReplacesContentsAndKeepsTheMode) {
  std::ofstream(Path("a.bin")) << "old contents";
  // Set explicitly so that the umask plays no part. 0640 also differs from the 0600 that mkstemp
  // gives a new file.
  ASSERT_EQ(::chmod(Path("a.bin").c_str(), 0640), 0);
  ASSERT_TRUE(IEWriteFileAtomic(Path("a.bin"), {'1', '2'}));
  EXPECT_EQ(Contents(Path("a.bin")), "12");
  struct stat st {};
  ASSERT_EQ(::stat(Path("a.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), std::set<std::string>{"a.bin"});
}

TEST_F(AtomicFile, FailureTellsWhy) {
  // Cleared first, so that a value left by an earlier call cannot satisfy the check below.
  errno = 0;
  EXPECT_FALSE(IEWriteFileAtomic(Path("missing/a.bin"), {'x'}));
  EXPECT_EQ(errno, ENOENT);
  // A read-only folder (root may write anyway, so only when it refuses).
  ASSERT_EQ(::mkdir(Path("ro").c_str(), 0500), 0);
  errno = 0;
  if (!IEWriteFileAtomic(Path("ro/a.bin"), {'x'})) {
    EXPECT_EQ(errno, EACCES);
  }
  ::unlink(Path("ro/a.bin").c_str());
}

TEST(AtomicTempName, Pattern) {
  EXPECT_TRUE(IEIsAtomicTempName("a.daz", ".a.daz.XyZ019"));
  // Five characters after the last dot, then seven: the suffix must have exactly six.
  EXPECT_FALSE(IEIsAtomicTempName("a.daz", ".a.daz.XyZ01"));
  EXPECT_FALSE(IEIsAtomicTempName("a.daz", ".a.daz.XyZ0190"));
  EXPECT_FALSE(IEIsAtomicTempName("a.daz", ".b.daz.XyZ019"));
  // The last two names have the same length as the accepted one, 13 characters, so a length check
  // alone would let them through.
  EXPECT_FALSE(IEIsAtomicTempName("a.daz", "..a.daz.XyZ01"));
  EXPECT_FALSE(IEIsAtomicTempName("a.daz", ".a.dazXXyZ019"));
}

}  // namespace
}  // namespace zz
