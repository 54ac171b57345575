// Runs work that may crash (a library decoding untrusted data) in a child
// process, so that a fault there ends the child, not the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zz {

// Memory shared with the child: an anonymous shared mapping, so what the
// child writes is seen by the parent. Zero-filled when allocated.
class TIESharedBuffer {
 public:
  TIESharedBuffer() = default;
  TIESharedBuffer(const TIESharedBuffer&) = delete;
  TIESharedBuffer& operator=(const TIESharedBuffer&) = delete;
  ~TIESharedBuffer();
  // False (and no buffer) when the system refuses the mapping.
  bool Allocate(size_t bytes);
  uint8_t* Data() const { return fData; }
  size_t Size() const { return fSize; }

 private:
  uint8_t* fData = nullptr;
  size_t fSize = 0;
};

enum TIEIsolatedOutcome : uint8_t {
  ieioDone,       // work returned 0
  ieioFailed,     // work returned another value (in `code`)
  ieioCrashed,    // the child was killed by a signal or stopped abnormally
  ieioTimedOut,   // the child used up its time
  ieioNoProcess,  // no child could be started
};

// Calls work() in a forked child limited to `seconds` of CPU time (and three
// times that in wall time) and waits for it. The child ends with _exit, so no
// atexit handler or static destructor runs there, and whatever it leaks ends
// with it; it gets no core file. work must touch nothing but its own data and
// shared buffers: no locks of the program, no stdio, no toolkit.
TIEIsolatedOutcome IERunIsolated(unsigned seconds, const std::function<int()>& work, int* code = nullptr);

// The user's words for a decode of Format's data ("JPEG XR") that ended with
// Outcome in a child limited to Seconds; empty for ieioDone. Call it right
// after IERunIsolated, while errno still tells why no child started.
std::string IEIsolatedFailure(TIEIsolatedOutcome Outcome, const std::string& Format, unsigned Seconds);

}  // namespace zz
