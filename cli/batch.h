// Many inputs, one output each: convert and render with -o DIR.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace zz::cli {

struct TBatchItem {
  std::string Input, Output;
};

using TBatchJob = std::function<TJobResult(const std::string& Input, const std::string& Output)>;

// DIR/NAME.EXT, NAME being Input's file name without its extension ("doc-2"
// for picture 2 of doc.pdf).
std::string BatchOutputName(const std::string& Input, const std::string& Dir, const std::string& Ext);

// Runs Job for every item on the program's thread pool, going on after a
// failure; each failure is one line on Err as it happens, and progress is
// shown on Err when it is a terminal. Two items with the same output are not
// both written: the later one fails. Returns kExitOK, or the code of the first
// failed item in the order given.
int RunBatch(const std::vector<TBatchItem>& Items, const TBatchJob& Job, std::FILE* Err);

}  // namespace zz::cli
