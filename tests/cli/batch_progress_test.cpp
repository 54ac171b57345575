// Batch progress: one "[k/n] FILE" line a finished file on standard error
// when it is a terminal (a pseudo-terminal here), none when it is a file.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "imageio/io.h"

namespace zz {
namespace {

namespace fs = std::filesystem;

class BatchProgress : public test::TCliFixture {
 protected:
  // Runs the tool with Args, standard output to a file and standard error to
  // a pseudo-terminal when Terminal (else to a file); returns what standard
  // error received and sets Code.
  std::string RunWithStderr(const std::vector<std::string>& Args, bool Terminal, int& Code) {
    std::vector<std::string> argv = {test::CliPath().string()};
    argv.insert(argv.end(), Args.begin(), Args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const std::string outFile = Path(".out"), errFile = Path(".err");
    int master = -1, slave = -1;
    if (Terminal) {
      EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
      if (master < 0) return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = Terminal ? slave : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(err, 2);
      if (Terminal) close(master);
      execv(cargv[0], cargv.data());
      _exit(127);
    }
    std::string got;
    if (Terminal) {
      close(slave);
      char buf[4096];
      for (;;) {
        const ssize_t k = read(master, buf, sizeof buf);
        if (k > 0) got.append(buf, size_t(k));
        else if (k < 0 && errno == EINTR) continue;
        else break;  // EIO once the child has closed its side
      }
      close(master);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!Terminal) got = test::Slurp(errFile);
    return got;
  }
};

TEST_F(BatchProgress, ShownOnATerminalOnly) {
  TIEBitmap pic(5, 5, TColor(0x00FF00), 255);
  TZuzirIzIO io;
  io.AttachedBitmap(&pic);
  ASSERT_TRUE(io.SaveToFile(Path("one.png"), 0));
  ASSERT_TRUE(io.SaveToFile(Path("two.png"), 0));
  std::ofstream(Path("bad.png")) << "not a picture at all";
  const std::vector<std::string> inputs = {Path("one.png"), Path("bad.png"), Path("two.png")};
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "file");
    const std::string dir = Path(terminal ? "tty" : "file");
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), {"-o", dir, "--format", "bmp", "--jobs", "1"});
    int code = -1;
    const std::string err = RunWithStderr(args, terminal, code);
    EXPECT_EQ(code, 3) << err;
    EXPECT_TRUE(fs::exists(dir + "/one.bmp"));
    EXPECT_TRUE(fs::exists(dir + "/two.bmp"));
    // The failure and the summary reach either kind of standard error.
    EXPECT_NE(err.find("cannot read '" + Path("bad.png") + "'"), std::string::npos) << err;
    EXPECT_NE(err.find("1 of 3 files failed"), std::string::npos) << err;
    for (size_t k = 0; k < inputs.size(); ++k) {
      // One job runs the files in order: file k is the (k+1)th to finish.
      const std::string line = "[" + std::to_string(k + 1) + "/3] " + inputs[k];
      EXPECT_EQ(err.find(line) != std::string::npos, terminal) << line << "\n" << err;
    }
    // On a terminal the progress line is cleared before the tool ends.
    EXPECT_EQ(err.find("\033[K") != std::string::npos, terminal) << err;
    if (terminal) {
      const size_t last = err.rfind("[3/3]");
      ASSERT_NE(last, std::string::npos);
      EXPECT_NE(err.find("\r\033[K", last), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace zz
