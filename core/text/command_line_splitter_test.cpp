#include "core/text/command_line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const char* text) {
  std::vector<std::string> args;
  CommandLineSplitter splitter(text);
  while (splitter.NextArg())
    args.emplace_back(splitter.argument.c_str());
  EXPECT_FALSE(splitter.NextArg());  // stays at the end
  return args;
}

using Args = std::vector<std::string>;

TEST(CommandLineSplitter, ReferenceExample) {
  const char* text = "prog \"a b\"c  \\ d";
  EXPECT_EQ(Split(text), (Args{"prog", "a b", "c", " d"}));
  EXPECT_EQ(CountCommandLineArgs(text), 3);
}

TEST(CommandLineSplitter, QuotingAndBlanks) {
  struct {
    const char* text;
    Args expected;
  } const cases[] = {
      {"  \t\r\n prog\targ", {"prog\targ"}},              // only a space separates
      {"\"tab\tand space\" x", {"tab\tand space", "x"}},  // kept inside quotes
      {"a\\\"b\"", {"a\\b"}},  // a backslash before a quote stays; the quote quotes
      {"C:\\dir\\f x", {"C:\\dir\\f", "x"}},
      {"pre\"fix and\"more", {"prefix and", "more"}},  // the closing quote ends the argument
      {"\"\\ in quotes\"", {" in quotes"}},
      {"\"unterminated quote", {"unterminated quote"}},
      {"trailing\\", {"trailing\\"}},
      {"x \"\" y", {"x", "y"}},  // an empty quoted argument is passed over
      {"\"\"", {}},
      {"", {}},
      {"   ", {}},
      {nullptr, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Split(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(CommandLineSplitter, CountsArgumentsAfterTheProgram) {
  EXPECT_EQ(CountCommandLineArgs(nullptr), 0);
  EXPECT_EQ(CountCommandLineArgs("prog"), 0);
  EXPECT_EQ(CountCommandLineArgs("  prog  "), 0);
  EXPECT_EQ(CountCommandLineArgs("prog -i \"in file.wav\" \"\" out.mp3"), 3);
}

}  // namespace
