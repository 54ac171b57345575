// zuziriz-cli: the document core without a window.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "document/global_settings.h"
#include "document/thread_pool.h"
#include "imageio/vector_document.h"

namespace {

using namespace zz::cli;

// Hands back kExitUsage so that a caller can print the message and leave in a single return
// statement.
int UsageError(const std::string& Message) {
  std::fprintf(stderr, "zuziriz-cli: %s\n", Message.c_str());
  return kExitUsage;
}

// convert and render: IN OUT, or IN... -o DIR.
int RunFiles(const TCliCommand& Command, const TCliArgs& Args) {
  // Both commands share this path and part only in run below. The option table decides which
  // settings can arrive: --compression for convert alone, --dpi and --max-pixels for render alone.
  const bool render = std::strcmp(Command.Name, "render") == 0;
  TConvertOptions options;
  long v = 0;
  if (Args.Has("--jobs")) {
    if (!ParseInt(Args.Get("--jobs"), 1, 1024, v)) return UsageError("--jobs must be between 1 and 1024");
    // Set before the first file is touched; v is filled only when ParseInt succeeds.
    zz::SetPoolThreads(int(v));
  }
  if (Args.Has("--compression")) {
    if (!ParseInt(Args.Get("--compression"), -2, 99, v))
      return UsageError("--compression must be between -2 and 99");
    // Kept beside the value because every number from -2 to 99 is accepted, so none is left over
    // to mean "not given".
    options.HasCompression = true;
    options.Compression = int32_t(v);
  }
  if (Args.Has("--dpi")) {
    if (!ParseInt(Args.Get("--dpi"), long(zz::kMinVectorDpi), long(zz::kMaxVectorDpi), v))
      return UsageError("--dpi must be between 1 and 9600");
    options.Dpi = double(v);
  }
  if (Args.Has("--max-pixels")) {
    if (!ParseInt(Args.Get("--max-pixels"), 1, long(1) << 40, v))
      return UsageError("--max-pixels must be a number of pixels between 1 and 2^40");
    // A process-wide setting rather than a field of options, so it holds for every file of the
    // run.
    zz::IEGlobalSettings().MaxDocumentPixels = v;
  }
  options.AcceptDamaged = Args.Has("--accept-damaged");
  auto run = [render](const std::string& in, const std::string& out, const TConvertOptions& o) {
    return render ? RenderFile(in, out, o) : ConvertFile(in, out, o);
  };
  // Without -o exactly two names are needed. The command table admits a single one because "IN -o
  // DIR" is valid, so the count is tested again here: one name gives the usage line, three give
  // the hint about -o DIR.
  if (!Args.Has("-o")) {
    if (Args.Has("--format")) return UsageError("--format names the type of outputs written with -o DIR");
    if (Args.Positional.size() != 2)
      return UsageError(Args.Positional.size() < 2 ? UsageLine(Command)
                                                   : "several inputs need -o DIR (" + UsageLine(Command) + ")");
    options.OutputType = WritableType(Args.Positional[1]);
    const TJobResult r = run(Args.Positional[0], Args.Positional[1], options);
    // A warning and a message are independent and can both appear; the exit code is r.Code in
    // either case.
    if (!r.Warning.empty()) std::fprintf(stderr, "%s\n", r.Warning.c_str());
    if (!r.Message.empty()) std::fprintf(stderr, "zuziriz-cli: %s\n", r.Message.c_str());
    return r.Code;
  }
  const std::string dir = Args.Get("-o");
  const std::string ext = Args.Get("--format", "png");
  options.OutputType = WritableType(ext);
  // Tested before the folder is made, so an unknown type leaves no new directory behind.
  if (options.OutputType == zz::ioUnknown) {
    std::fprintf(stderr, "zuziriz-cli: cannot write pictures of the type '%s'\n", ext.c_str());
    return kExitOutput;
  }
  std::error_code ec;
  // This overload reports failure through ec instead of throwing; the text "not a folder" serves
  // when ec is clear but dir is something else.
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "zuziriz-cli: cannot use the folder '%s': %s\n", dir.c_str(),
                 ec ? ec.message().c_str() : "not a folder");
    return kExitOutput;
  }
  std::vector<TBatchItem> items;
  for (const std::string& in : Args.Positional) items.push_back({in, BatchOutputName(in, dir, ext)});
  // The lambda holds run and options by reference, so it must not be called after this function
  // returns.
  return RunBatch(
      items, [&](const std::string& in, const std::string& out) { return run(in, out, options); }, stderr);
}

// Needs argv[1] to exist, which main has checked. Parsing starts at index 2, after the command
// name.
int Run(int argc, char** argv) {
  const TCliCommand* command = FindCommand(argv[1]);
  if (!command) {
    std::fprintf(stderr, "zuziriz-cli: unknown command '%s' (try --help)\n", argv[1]);
    return kExitUsage;
  }
  TCliArgs args;
  std::string error;
  if (!ParseCommandLine(*command, argc, argv, 2, args, error)) return UsageError(error);
  const std::string name = command->Name;
  // The plain indexing of pos below rests on MinArgs in the command table, which ParseCommandLine
  // has enforced. Lowering a minimum there calls for a check here.
  const std::vector<std::string>& pos = args.Positional;
  if (name == "info") return Info(pos[0], args.Has("--json"), stdout, stderr);
  if (name == "probe") return Probe(pos[0], stdout, stderr);
  if (name == "types") return Types(stdout);
  if (name == "convert" || name == "render") return RunFiles(*command, args);
  if (name == "thumbnail") return Thumbnail(pos[0], pos[1], stderr);
  if (name == "shapes") {
    // Without OUT only names are listed, so a --size would have nothing to act on and is refused.
    if (pos.empty()) {
      if (args.Has("--size")) return UsageError(UsageLine(*command));
      return Shapes(stdout);
    }
    // Stays 48 when the option is absent, the default that the help text gives.
    long size = 48;
    if (args.Has("--size") && !ParseInt(args.Get("--size"), 16, 512, size))
      return UsageError("--size must be between 16 and 512");
    return ShapeSheet(pos[0], int(size), stderr);
  }
  // Reached only by a command that has a row in the table but no branch above.
  return UsageError("unknown command '" + name + "'");
}

}  // namespace

// Help and version count only as the first argument. Help that was asked for goes to stdout with
// code 0; a bare call prints the same text to stderr with code 1.
int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("zuziriz-cli %s\n", ZZ_VERSION);
    return 0;
  }
  // An exception that escapes a command ends as one line on stderr and code 1.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zuziriz-cli: %s\n", e.what());
    return 1;
  }
}
