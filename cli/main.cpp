// zuziriz-cli: the document core without a window.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintHelp() {
  std::printf(
      "Usage: zuziriz-cli COMMAND [ARGS]\n"
      "\n"
      "ZuzirIz layered image editor, command-line tools.\n"
      "\n"
      "Options:\n"
      "  --help       show this help and exit\n"
      "  --version    show the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp();
    return argc < 2 ? 1 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("zuziriz-cli %s\n", ZZ_VERSION);
    return 0;
  }
  std::fprintf(stderr, "zuziriz-cli: unknown command '%s' (try --help)\n", argv[1]);
  return 2;
}
