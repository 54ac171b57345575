// Input files: large ones are mapped, not copied, and a DAZ stream reading
// through the mapping gives back the pages it has passed without losing any
// byte; small and special files are read as before, failures say why.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "daz/stream.h"
#include "imageio/mapped_file.h"

namespace zz {
namespace {

namespace fs = std::filesystem;

struct TTempDir {
  fs::path path;
  TTempDir() {
    char name[] = "/tmp/zz_mapped_XXXXXX";
    path = mkdtemp(name);
  }
  ~TTempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t s = 12345;
  for (size_t i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    v[i] = uint8_t(s >> 24);
  }
  return v;
}

void Write(const fs::path& p, const std::vector<uint8_t>& v) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
}

// Resident kilobytes of the mapping that holds Address, from /proc/self/smaps.
long ResidentKiB(const void* Address) {
  std::ifstream maps("/proc/self/smaps");
  const uintptr_t a = reinterpret_cast<uintptr_t>(Address);
  std::string line;
  bool inside = false;
  while (std::getline(maps, line)) {
    uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
      inside = a >= lo && a < hi;
      continue;
    }
    if (inside && line.rfind("Rss:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
  }
  return -1;
}

TEST(InputFile, LargeFilesAreMappedAndHoldTheSameBytesAsSmallOnes) {
  TTempDir dir;
  struct Case {
    size_t size;
    bool mapped;
  } cases[] = {{0, false}, {1000, false}, {kMapFilesFrom - 1, false}, {kMapFilesFrom + 4097, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path p = dir.path / "f.bin";
    const std::vector<uint8_t> want = Pattern(c.size);
    Write(p, want);
    TIEInputFile f;
    std::string why;
    ASSERT_TRUE(f.Open(p.string(), &why)) << why;
    EXPECT_EQ(f.Mapped(), c.mapped);
    ASSERT_EQ(f.Size(), c.size);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), f.Data()));
    f.Close();
    EXPECT_EQ(f.Size(), 0u);
  }
}

TEST(InputFile, FailuresSayWhy) {
  TTempDir dir;
  struct Case {
    fs::path path;
    const char* reason;
  } cases[] = {{dir.path / "missing.daz", "No such file or directory"}, {dir.path, "Is a directory"}};
  for (const Case& c : cases) {
    TIEInputFile f;
    std::string why;
    EXPECT_FALSE(f.Open(c.path.string(), &why));
    EXPECT_EQ(why, c.reason);
  }
}

TEST(InputFile, AStreamOverTheMappingGivesBackWhatItHasReadAndLosesNothing) {
  TTempDir dir;
  const size_t size = size_t(64) << 20;
  const std::vector<uint8_t> want = Pattern(size);
  Write(dir.path / "big.daz", want);
  TIEInputFile f;
  ASSERT_TRUE(f.Open((dir.path / "big.daz").string()));
  ASSERT_TRUE(f.Mapped());
  TIEStream s = TIEStream::View(f.Data(), f.Size());
  std::vector<uint8_t> chunk(size_t(1) << 20);
  for (size_t at = 0; at < size; at += chunk.size()) {
    s.ReadBytes(chunk.data(), chunk.size());
    ASSERT_TRUE(std::equal(chunk.begin(), chunk.end(), want.begin() + std::ptrdiff_t(at))) << at;
  }
  // Only the last few megabytes read stay resident, not the whole file.
  const long resident = ResidentKiB(f.Data() + size - 1);
  EXPECT_GE(resident, 0);
  EXPECT_LT(resident, 12 * 1024);
  // Pages given back are read from the file again.
  s.Seek(1000);
  s.ReadBytes(chunk.data(), 4096);
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.begin() + 4096, want.begin() + 1000));

  // A stream over bytes of its own (no file behind them) keeps every page.
  std::vector<uint8_t> copy(want.begin(), want.begin() + std::ptrdiff_t(size_t(16) << 20));
  TIEStream m = TIEStream::View(copy.data(), copy.size());
  m.Skip(copy.size() - 8);
  m.Seek(0);
  m.ReadBytes(chunk.data(), 4096);
  EXPECT_TRUE(std::equal(chunk.begin(), chunk.begin() + 4096, want.begin()));
}

}  // namespace
}  // namespace zz
