// Work run in a child process: its result reaches the parent through shared
// memory only, and a fault or a loop in it ends the child, not the program.
#include "imageio/codecs/isolated_run.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace zz {
namespace {

TEST(IsolatedRun, SharedMemoryCarriesTheResultAndNothingElseCrosses) {
  TIESharedBuffer shared;
  ASSERT_TRUE(shared.Allocate(4096));
  EXPECT_EQ(shared.Data()[4095], 0);
  int local = 1;
  EXPECT_EQ(IERunIsolated(5, [&] {
              std::memset(shared.Data(), 0xAB, shared.Size());
              local = 2;
              return 0;
            }),
            ieioDone);
  EXPECT_EQ(shared.Data()[0], 0xAB);
  EXPECT_EQ(shared.Data()[4095], 0xAB);
  EXPECT_EQ(local, 1);
}

TEST(IsolatedRun, FailuresFaultsAndLoopsAreToldApart) {
  struct Case {
    const char* name;
    int (*work)();
    TIEIsolatedOutcome want;
    int code;
  };
  const Case cases[] = {
      {"returns 7", [] { return 7; }, ieioFailed, 7},
      {"returns -1", [] { return -1; }, ieioFailed, 1},
      {"throws", []() -> int { throw 1; }, ieioFailed, 1},
      {"segfault", [] { return raise(SIGSEGV); }, ieioCrashed, 0},
      {"arithmetic fault", [] { return raise(SIGFPE); }, ieioCrashed, 0},
      {"abort", []() -> int { std::abort(); }, ieioCrashed, 0},
      {"loops", []() -> int {
         volatile unsigned spin = 0;
         for (;;) spin = spin + 1;
       },
       ieioTimedOut, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int code = -5;
    EXPECT_EQ(IERunIsolated(1, c.work, &code), c.want);
    EXPECT_EQ(code, c.code);
  }
}

}  // namespace
}  // namespace zz
