#include "app/shell/standard_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "app/shell/program_arguments.h"
#include "tests/support/argv_pointers_for_testing.h"

namespace {

using tarvel::test::ArgvPointers;

// What RunStandardOptions printed for the arguments, and whether it asked the process to end.
struct Answer {
  bool ends;
  std::string printed;
};

Answer AnswerTo(std::vector<std::string> args) {
  const std::vector<const char*> argv = ArgvPointers(args);
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  const bool ends = RunStandardOptions(static_cast<int>(args.size()), argv.data(), out);
  fclose(out);
  Answer answer{ends, std::string(text, size)};
  free(text);
  return answer;
}

TEST(StandardOptionsTest, VersionAndHelpEndTheProcessOnlyAsTheOneArgument) {
  const Answer version = AnswerTo({"tarvel", "--version"});
  EXPECT_TRUE(version.ends);
  EXPECT_EQ(std::string("tarvel ") + ProgramVersion() + "\n", version.printed);
  for (const char* help : {"--help", "-h"}) {
    const Answer answer = AnswerTo({"tarvel", help});
    EXPECT_TRUE(answer.ends) << help;
    EXPECT_EQ(0u, answer.printed.find("Usage: tarvel [FILE...]\n")) << help;
  }
  // Files and the running program's requests go on to the program; nothing is printed.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"tarvel"},
                                             {"tarvel", "-version"},
                                             {"tarvel", "memo.wav"},
                                             {"tarvel", "--version", "memo.wav"},
                                             {"tarvel", "memo.wav", "--help"}}) {
    const Answer answer = AnswerTo(args);
    EXPECT_FALSE(answer.ends) << args.back();
    EXPECT_EQ("", answer.printed) << args.back();
  }
}

}  // namespace
