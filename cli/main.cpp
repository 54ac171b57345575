// zuziriz-cli: the document core without a window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "cli/commands.h"

namespace {

void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "Usage: zuziriz-cli COMMAND [ARGS]\n"
               "\n"
               "ZuzirIz layered image editor, command-line tools.\n"
               "\n"
               "Commands:\n"
               "  info FILE         type, size, pixel format and image count of a picture;\n"
               "                    version and layers of a DAZ document\n"
               "  probe FILE        the type chosen by FILE's extension and by its content\n"
               "  convert IN OUT    convert a picture to the type named by OUT's extension\n"
               "  render FILE OUT   flatten a document or picture into the picture OUT\n"
               "  shapes            list the names of the shape catalogue\n"
               "  shapes OUT [--size N]\n"
               "                    a contact sheet of all shapes with their names (N 16..512, 48)\n"
               "\n"
               "Options:\n"
               "  --help       show this help and exit\n"
               "  --version    show the version and exit\n"
               "\n"
               "Exit codes: 0 success, 2 bad command line, 3 unreadable input,\n"
               "4 output of unknown type or not writable.\n");
}

// Checks the argument count of a command and reports a mismatch.
bool Args(int argc, int want, const char* usage) {
  if (argc - 2 == want) return true;
  std::fprintf(stderr, "zuziriz-cli: usage: zuziriz-cli %s\n", usage);
  return false;
}

int Run(int argc, char** argv) {
  using namespace zz::cli;
  const std::string cmd = argv[1];
  if (cmd == "info") return Args(argc, 1, "info FILE") ? Info(argv[2], stdout, stderr) : kExitUsage;
  if (cmd == "probe") return Args(argc, 1, "probe FILE") ? Probe(argv[2], stdout, stderr) : kExitUsage;
  if (cmd == "convert")
    return Args(argc, 2, "convert IN OUT") ? Convert(argv[2], argv[3], stderr) : kExitUsage;
  if (cmd == "render")
    return Args(argc, 2, "render FILE OUT") ? Render(argv[2], argv[3], stderr) : kExitUsage;
  if (cmd == "thumbnail") return Args(argc, 2, "thumbnail FILE.daz OUT") ? Thumbnail(argv[2], argv[3], stderr) : kExitUsage;
  if (cmd == "shapes") {
    if (argc == 2) return Shapes(stdout);
    int size = 48;
    if (argc == 5 && std::strcmp(argv[3], "--size") == 0) {
      char* end = nullptr;
      const long v = std::strtol(argv[4], &end, 10);
      if (!end || *end || v < 16 || v > 512) {
        std::fprintf(stderr, "zuziriz-cli: --size must be between 16 and 512\n");
        return kExitUsage;
      }
      size = static_cast<int>(v);
    } else if (argc != 3) {
      std::fprintf(stderr, "zuziriz-cli: usage: zuziriz-cli shapes [OUT [--size N]]\n");
      return kExitUsage;
    }
    return ShapeSheet(argv[2], size, stderr);
  }
  std::fprintf(stderr, "zuziriz-cli: unknown command '%s' (try --help)\n", argv[1]);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("zuziriz-cli %s\n", ZZ_VERSION);
    return 0;
  }
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zuziriz-cli: %s\n", e.what());
    return 1;
  }
}
