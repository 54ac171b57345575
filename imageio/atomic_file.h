// Atomic replacement of a file's contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zz {

// Replaces FileName with data atomically. The data goes to an unnamed file
// (O_TMPFILE) in the target's folder, is flushed to disk, takes the mode the
// target has (or the usual mode for a new file), gets a hidden name
// ".NAME.XXXXXX" and is renamed over the target; a save killed before the end
// leaves nothing behind. Where the file system refuses unnamed files the
// hidden name is created exclusively with mode 0600 up front. Each call also
// removes hidden temporaries of earlier, killed saves of the same target
// (same naming pattern, regular files owned by this user, last written before
// this process started). On failure the old file is untouched, no temporary
// remains and errno tells why.
bool IEWriteFileAtomic(const std::string& FileName, const std::vector<uint8_t>& data);

// The name pattern of the temporaries for a target with this base name.
bool IEIsAtomicTempName(const std::string& Base, const std::string& Candidate);

}  // namespace zz
