// The manual page of zuziriz-cli names the same commands and options as its
// --help, so neither can drift from the other.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "cli_runner.h"

namespace zz {
namespace {

// The first word of each ".TP" item of the page's SECTION, "\-" read as "-".
std::set<std::string> ManItems(const std::string& page, const std::string& section) {
  std::istringstream in(page);
  std::set<std::string> items;
  std::string line, current;
  bool afterTP = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH ", 0) == 0) {
      current = line.substr(4);
      afterTP = false;
      continue;
    }
    if (current != section) continue;
    if (line == ".TP") {
      afterTP = true;
      continue;
    }
    if (afterTP) {
      afterTP = false;
      std::istringstream words(line);
      std::string macro, word;
      words >> macro >> word;
      for (size_t p; (p = word.find("\\-")) != std::string::npos;) word.replace(p, 2, "-");
      if (!word.empty() && word.front() == '"') word = word.substr(1, word.find('"', 1) - 1);
      items.insert(word);
    }
  }
  return items;
}

// The first word of each line indented by two spaces under HEADING.
std::set<std::string> HelpItems(const std::string& help, const std::string& heading) {
  std::istringstream in(help);
  std::set<std::string> items;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != ' ') {
      inside = line == heading;
      continue;
    }
    if (inside && line.size() > 2 && line[2] != ' ') {
      std::istringstream words(line);
      std::string word;
      words >> word;
      items.insert(word);
    }
  }
  return items;
}

class ManPage : public test::TCliFixture {};

TEST_F(ManPage, ListsTheCommandsAndOptionsOfHelp) {
  const test::Result r = Run({"--help"});
  ASSERT_EQ(r.code, 0);
  const std::string page = test::Slurp(std::string(ZZ_SOURCE_DIR) + "/man/zuziriz-cli.1");
  ASSERT_FALSE(page.empty());
  const std::set<std::string> commands = HelpItems(r.out, "Commands:");
  EXPECT_GE(commands.size(), 6u);
  EXPECT_EQ(ManItems(page, "COMMANDS"), commands);
  const std::set<std::string> options = HelpItems(r.out, "Options:");
  EXPECT_TRUE(options.count("--jobs")) << r.out;
  EXPECT_EQ(ManItems(page, "OPTIONS"), options);
}

}  // namespace
}  // namespace zz
