/*
 * Turns a list of inputs into one pool job each, printing outcomes as they finish and folding them
 * into one exit code. Output clashes are settled before the pool starts, so workers only read the
 * run flags. Each worker writes just its own slot in the results, and a mutex covers the printing
 * alone. The summary and the code are worked out after ParallelFor returns, when no slot changes
 * any more.
 */
#include "cli/batch.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <set>

#include "document/thread_pool.h"

namespace zz::cli {

std::string BatchOutputName(const std::string& Input, const std::string& Dir, const std::string& Ext) {
  const TInputName in = SplitInputName(Input);
  const size_t slash = in.File.find_last_of('/');
  std::string name = slash == std::string::npos ? in.File : in.File.substr(slash + 1);
  // A dot in first place is part of the name, so ".profile" keeps it, while "a.tar.gz" loses only
  // ".gz".
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  // Pages of one file get names of their own.
  if (in.Index >= 0) name += "-" + std::to_string(in.Index);
  std::string dir = Dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string ext = Ext;
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  return (dir.empty() ? std::string() : dir + "/") + name + "." + ext;
}

int RunBatch(const std::vector<TBatchItem>& Items, const TBatchJob& Job, std::FILE* Err) {
  const int n = int(Items.size());
  std::vector<TJobResult> results(Items.size());
  // A second input that would write over the first one's output fails.
  std::vector<bool> run(Items.size(), true);
  {
    // Names are compared as text in input order: "a.png" and "a.jpg" with one extension and folder
    // clash, and the first keeps the output.
    std::set<std::string> outputs;
    for (size_t i = 0; i < Items.size(); ++i)
      if (!outputs.insert(Items[i].Output).second) {
        run[i] = false;
        results[i] = {kExitOutput, "'" + Items[i].Input + "' would write over the output of another input, '" +
                                        Items[i].Output + "'", {}};
      }
  }
  const bool terminal = ::isatty(::fileno(Err)) == 1;
  std::mutex out;
  std::atomic<int> done{0};
  // Runs for skipped items too, so the progress count still reaches n.
  auto report = [&](size_t i) {
    const int k = ++done;
    std::lock_guard<std::mutex> lock(out);
    if (terminal) std::fputs("\r\033[K", Err);
    if (!results[i].Warning.empty()) std::fprintf(Err, "%s\n", results[i].Warning.c_str());
    if (!results[i].Message.empty()) std::fprintf(Err, "zuziriz-cli: %s\n", results[i].Message.c_str());
    if (terminal) std::fprintf(Err, "[%d/%d] %s", k, n, Items[i].Input.c_str());
    std::fflush(Err);
  };
  ParallelFor(n, [&](int i) {
    const size_t at = size_t(i);
    if (run[at]) {
      // A throw becomes this item's result, and the other items go on. bad_alloc is caught first
      // because it is itself a std::exception.
      try {
        results[at] = Job(Items[at].Input, Items[at].Output);
      } catch (const std::bad_alloc&) {
        results[at] = {kExitMemory, "'" + Items[at].Input + "': not enough memory", {}};
      } catch (const std::exception& e) {
        results[at] = {kExitInput, "'" + Items[at].Input + "': " + e.what(), {}};
      }
    }
    report(at);
  });
  if (terminal && n > 0) {
    std::fputs("\r\033[K", Err);
    std::fflush(Err);
  }
  // The codes OK, kExitDamaged, kExitInput return kExitDamaged, the first that is not OK, yet the
  // summary says "1 of 3 files failed".
  int failed = 0, code = kExitOK;
  for (const TJobResult& r : results)
    if (r.Code != kExitOK) {
      if (code == kExitOK) code = r.Code;
      failed += r.Code != kExitDamaged;  // a damaged input is written, with its warning
    }
  if (failed > 0 && n > 1) std::fprintf(Err, "zuziriz-cli: %d of %d files failed\n", failed, n);
  return code;
}

}  // namespace zz::cli
