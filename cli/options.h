// The command line of zuziriz-cli: one table of commands and one table of
// options, from which the parser, the usage lines and --help are made. A new
// option is a row in kOptions naming the commands that take it.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zz::cli {

struct TCliOption {
  const char* Name;      // "--jobs"
  const char* Value;     // placeholder of its value ("N"), null for a switch
  const char* Commands;  // the commands that take it, space-separated
  const char* Help;
};

struct TCliCommand {
  const char* Name;
  const char* Synopsis;  // the arguments after the name
  int MinArgs, MaxArgs;  // positional arguments; -1 = no upper bound
  const char* Help;
};

const std::vector<TCliOption>& CliOptions();
const std::vector<TCliCommand>& CliCommands();
const TCliCommand* FindCommand(const std::string& Name);

// A parsed command line: positional arguments in order and the options given
// (a switch maps to "").
struct TCliArgs {
  std::vector<std::string> Positional;
  std::map<std::string, std::string> Options;
  bool Has(const std::string& Name) const { return Options.count(Name) != 0; }
  std::string Get(const std::string& Name, const std::string& Fallback = "") const {
    auto it = Options.find(Name);
    return it == Options.end() ? Fallback : it->second;
  }
};

// Parses Argv[First..Argc) for Command; false with a message in Error for an
// unknown option, a missing value or a wrong number of arguments. "--" ends
// the options.
bool ParseCommandLine(const TCliCommand& Command, int Argc, char** Argv, int First, TCliArgs& Args,
                      std::string& Error);

// "usage: zuziriz-cli NAME SYNOPSIS".
std::string UsageLine(const TCliCommand& Command);
void PrintHelp(std::FILE* Out);

// Reads an integer in [Min, Max]; false when Text is not one.
bool ParseInt(const std::string& Text, long Min, long Max, long& Value);

}  // namespace zz::cli
