// Runs the built zuziriz-cli in a temporary folder and collects its output;
// shared by the command-line test files.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zz::test {

namespace fs = std::filesystem;

// The program sits next to the tests: <build>/tests/zz_test_cli and
// <build>/cli/zuziriz-cli.
inline fs::path CliPath() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "cli" / "zuziriz-cli";
}

inline std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Result {
  int code = -1;
  std::string out, err;
};

// A fixture owning a fresh temporary folder.
class TCliFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(CliPath())) << CliPath();
    char tmpl[] = "/tmp/zz_cli_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& n) const { return (dir / n).string(); }

  // Runs the program with Args (each quoted) and collects its output.
  Result Run(const std::vector<std::string>& Args) const {
    std::string cmd = "'" + CliPath().string() + "'";
    for (const std::string& a : Args) cmd += " '" + a + "'";
    const fs::path out = dir / ".out", err = dir / ".err";
    cmd += " >'" + out.string() + "' 2>'" + err.string() + "'";
    Result r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  fs::path dir;
};

}  // namespace zz::test
