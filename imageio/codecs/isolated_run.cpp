/*
 * Forks a child for one piece of work and turns its wait status into an outcome. Results travel
 * back two ways: bulk data through a shared mapping, which must be allocated before the fork for
 * both processes to see it, and a small exit code. The parent blocks until the child ends.
 */
#include "imageio/codecs/isolated_run.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace zz {

TIESharedBuffer::~TIESharedBuffer() {
  if (fData) munmap(fData, fSize);
}

bool TIESharedBuffer::Allocate(size_t bytes) {
  // The old mapping goes first, so earlier Data() pointers die even if the new request fails.
  if (fData) munmap(fData, fSize);
  fData = nullptr;
  fSize = 0;
  // mmap rejects a length of zero.
  if (bytes == 0) bytes = 1;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  fData = static_cast<uint8_t*>(p);
  fSize = bytes;
  return true;
}

namespace {

[[noreturn]] void RunChild(unsigned seconds, const std::function<int()>& work) {
  // Die with the parent rather than decode on as an orphan.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A fault must end the child at once: the default action, not a handler
  // inherited from the program or a sanitizer that would report and linger.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGALRM, SIGPIPE})
    signal(sig, SIG_DFL);
  // A blocked signal mask survives fork; left in place, it would hold back the SIGXCPU and SIGALRM
  // that enforce the limits below.
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const rlimit cpu{seconds, seconds + 1};
  setrlimit(RLIMIT_CPU, &cpu);
  alarm(seconds * 3);
  int rc = 1;
  try {
    const int r = work();
    // An exit status keeps only 8 bits, so 256 would pass for success; values outside 1..125
    // become 1.
    rc = r == 0 ? 0 : (r > 0 && r < 126 ? r : 1);
  } catch (...) {
    rc = 1;
  }
  _exit(rc);
}

}  // namespace

TIEIsolatedOutcome IERunIsolated(unsigned seconds, const std::function<int()>& work, int* code) {
  if (code) *code = 0;
  // alarm(0) would set no timer at all.
  if (seconds == 0) seconds = 1;
  const pid_t pid = fork();
  if (pid < 0) return ieioNoProcess;
  // Never returns in the child, so everything below runs in the parent alone.
  if (pid == 0) RunChild(seconds, work);
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  // Reaped elsewhere (SIGCHLD ignored by the host): its result is unknown.
  if (r != pid) return ieioNoProcess;
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    return sig == SIGXCPU || sig == SIGALRM ? ieioTimedOut : ieioCrashed;
  }
  if (!WIFEXITED(status)) return ieioCrashed;
  if (WEXITSTATUS(status) == 0) return ieioDone;
  if (code) *code = WEXITSTATUS(status);
  return ieioFailed;
}

std::string IEIsolatedFailure(TIEIsolatedOutcome Outcome, const std::string& Format, unsigned Seconds) {
  switch (Outcome) {
    case ieioDone:
      return {};
    case ieioFailed:
      return "the " + Format + " data is damaged";
    case ieioCrashed:
      return "the " + Format + " data is damaged (the decoder stopped on it)";
    case ieioTimedOut:
      return "the " + Format + " data is damaged (the decoder did not finish within " + std::to_string(Seconds) +
             " seconds)";
    case ieioNoProcess:
      break;
  }
  return "the " + Format + " decoder could not be started (" + std::strerror(errno) + ")";
}

}  // namespace zz
