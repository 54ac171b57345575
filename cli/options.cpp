/*
 * Turns the arguments of zuziriz-cli into positional names and an option map, and produces the
 * usage and help texts. Two constant tables drive it all: a caller looks up its command row with
 * FindCommand and passes it to ParseCommandLine, which accepts only options whose row names that
 * command. Option values are kept as text; their ranges are checked later by the caller through
 * ParseInt. Errors come back as a message and false, and nothing but PrintHelp writes output.
 */
#include "cli/options.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace zz::cli {

// Built on the first call and never changed afterwards, so the row pointers that FindCommand gives
// out stay valid until the program ends.
const std::vector<TCliCommand>& CliCommands() {
  static const std::vector<TCliCommand> commands = {
      {"info", "FILE", 1, 1,
       "type, size, pixel format and image count of a picture; size and layers of a layered "
       "document (DAZ, OpenRaster) as JSON"},
      {"probe", "FILE", 1, 1, "the type chosen by FILE's extension and by its content"},
      {"types", "", 0, 0, "the picture types this system reads and writes, with their extensions"},
      {"convert", "IN... OUT | IN... -o DIR", 1, -1,
       "convert to the type of OUT's extension; layers are kept between layered types, a picture "
       "becomes a one-layer document"},
      {"render", "IN... OUT | IN... -o DIR", 1, -1,
       "flatten documents or pictures into flat pictures"},
      {"thumbnail", "FILE.daz OUT", 2, 2, "the thumbnail a DAZ document stores"},
      {"shapes", "[OUT]", 0, 1,
       "list the names of the shape catalogue, or draw a contact sheet of all shapes into OUT"},
  };
  return commands;
}

// The third column is split at blanks and compared with command names, so it must spell them
// exactly as the command table does.
const std::vector<TCliOption>& CliOptions() {
  static const std::vector<TCliOption> options = {
      {"--json", nullptr, "info", "describe a flat picture as JSON too"},
      {"-o", "DIR", "convert render", "write one output per input into DIR (batch)"},
      {"--format", "EXT", "convert render",
       "type of the outputs written into DIR, by extension (default png)"},
      {"--jobs", "N", "convert render",
       "files worked on at once and threads used for each (default: the number of cores)"},
      {"--compression", "N", "convert",
       "how DAZ documents store image layers: -2 plain, -1 deflate, 1..34 a picture type "
       "(default 3, JPEG, as the window)"},
      {"--dpi", "N", "render",
       "pixels per inch of the page when a layered document becomes PDF, SVG or PostScript, "
       "1..9600 (default 96)"},
      {"--max-pixels", "N", "render",
       "refuse documents whose flattened picture has more than N pixels (default 256000000)"},
      {"--accept-damaged", nullptr, "convert render",
       "a damaged input is warned about but does not make the exit code 6"},
      {"--size", "N", "shapes", "side of each shape's square on the contact sheet, 16..512 (48)"},
  };
  return options;
}

// Exact, case-sensitive match; null for an unknown name, which the caller must test.
const TCliCommand* FindCommand(const std::string& Name) {
  for (const TCliCommand& c : CliCommands())
    if (Name == c.Name) return &c;
  return nullptr;
}

namespace {

// Compares whole words: "convert render" contains "render", but a command called "rend" would not
// match, as it would in a substring search.
bool TakesOption(const TCliOption& o, const std::string& Command) {
  std::istringstream words(o.Commands);
  std::string w;
  while (words >> w)
    if (w == Command) return true;
  return false;
}

// An option that exists but belongs to another command counts as unknown, for example --dpi given
// to convert.
const TCliOption* FindOption(const std::string& Command, const std::string& Name) {
  for (const TCliOption& o : CliOptions())
    if (Name == o.Name && TakesOption(o, Command)) return &o;
  return nullptr;
}

// Each entry starts with a blank so that the list can follow the synopsis directly: " [--size N]"
// for shapes, an empty string for thumbnail.
std::string OptionList(const std::string& Command) {
  std::string s;
  for (const TCliOption& o : CliOptions()) {
    if (!TakesOption(o, Command)) continue;
    s += std::string(" [") + o.Name + (o.Value ? std::string(" ") + o.Value : "") + "]";
  }
  return s;
}

}  // namespace

std::string UsageLine(const TCliCommand& Command) {
  return std::string("usage: zuziriz-cli ") + Command.Name + " " + Command.Synopsis +
         OptionList(Command.Name);
}

// One pass that sorts each word into Args as it goes, so after a false return Args can hold the
// part read before the error.
bool ParseCommandLine(const TCliCommand& Command, int Argc, char** Argv, int First, TCliArgs& Args,
                      std::string& Error) {
  // Once set, every further word is positional, even one starting with a dash or a second "--".
  bool optionsEnd = false;
  for (int i = First; i < Argc; ++i) {
    const std::string a = Argv[i];
    if (!optionsEnd && a == "--") {
      optionsEnd = true;
      continue;
    }
    // A lone "-" and words such as "-5" are positional, because a digit after the dash marks a
    // number and not an option.
    if (!optionsEnd && a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
      std::string name = a, value;
      const size_t eq = a.find('=');
      // Only the long form takes "name=value"; "-o=DIR" is looked up whole and is therefore
      // unknown.
      const bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
      if (inlineValue) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
      }
      const TCliOption* o = FindOption(Command.Name, name);
      if (!o) {
        Error = "unknown option '" + name + "'; " + UsageLine(Command);
        return false;
      }
      if (o->Value && !inlineValue) {
        if (i + 1 >= Argc) {
          Error = name + " needs a value (" + o->Value + "); " + UsageLine(Command);
          return false;
        }
        // The next word is taken whatever it looks like. This lets "--compression -2" work, but
        // "-o --jobs" makes "--jobs" the folder.
        value = Argv[++i];
      } else if (!o->Value && inlineValue) {
        Error = name + " takes no value";
        return false;
      }
      // A repeated option keeps its last value. "--jobs=" stores an empty text, which ParseInt
      // later refuses.
      Args.Options[name] = value;
      continue;
    }
    Args.Positional.push_back(a);
  }
  const int n = int(Args.Positional.size());
  // A MaxArgs of -1 turns the upper test off.
  if (n < Command.MinArgs || (Command.MaxArgs >= 0 && n > Command.MaxArgs)) {
    Error = UsageLine(Command);
    return false;
  }
  return true;
}

// Value is written only on success, so a caller can preset a default.
bool ParseInt(const std::string& Text, long Min, long Max, long& Value) {
  if (Text.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an older error would otherwise reject a
  // good number.
  errno = 0;
  const long v = std::strtol(Text.c_str(), &end, 10);
  // The whole text must be used up: "12x" stops at the x and fails, and so does "12 ", while
  // leading blanks and a sign pass.
  if (!end || *end || errno != 0 || v < Min || v > Max) return false;
  Value = v;
  return true;
}

// Commands and options come from the tables. The lines for --help and --version, which main
// handles itself, and the list of exit codes are plain text to be updated by hand.
void PrintHelp(std::FILE* Out) {
  std::fprintf(Out,
               "Usage: zuziriz-cli COMMAND [ARGS]\n"
               "\n"
               "ZuzirIz layered image editor, command-line tools.\n"
               "\n"
               "Commands:\n");
  for (const TCliCommand& c : CliCommands()) {
    std::fprintf(Out, "  %s %s\n", c.Name, c.Synopsis);
    std::fprintf(Out, "      %s\n", c.Help);
  }
  std::fprintf(Out, "\nOptions:\n");
  for (const TCliOption& o : CliOptions()) {
    // Padded to 18 columns below; a longer head is not cut but pushes its help text to the right.
    const std::string head = std::string(o.Name) + (o.Value ? std::string(" ") + o.Value : "");
    std::fprintf(Out, "  %-18s %s (%s)\n", head.c_str(), o.Help, o.Commands);
  }
  std::fprintf(Out,
               "  --help             show this help and exit\n"
               "  --version          show the version and exit\n"
               "\n"
               "With several inputs (or -o DIR) every input is worked on, a failing one does not\n"
               "stop the others, each failure is one line on standard error, and the exit code\n"
               "is that of the first failure.\n"
               "\n"
               "An input FILE::n is picture n of FILE, counted from 0 (a page of a PDF or TIFF,\n"
               "a frame of a GIF, an entry of an icon).\n"
               "\n"
               "A picture decoded with missing or corrupt data is written as decoded, with\n"
               "\"warning: FILE: the picture is damaged (...)\" on standard error.\n"
               "\n"
               "Exit codes: 0 success, 2 bad command line, 3 unreadable input,\n"
               "4 output of unknown type or not writable, 5 not enough memory for a picture\n"
               "or a picture above --max-pixels, 6 a damaged input (unless --accept-damaged).\n");
}

}  // namespace zz::cli
