/*
 * Checks splitting, substitution and copying by comparing whole vectors, with values full of
 * blanks, quotes and shell syntax that must come through unchanged.
 */
#include "core/process/command_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks to the terminating null as a spawned program would, and checks that Count() agrees; a null
// vector gives an empty list.
std::vector<std::string> ArgsOf(const LCommandArgs& args) {
  std::vector<std::string> out;
  for (char* const* arg = args.Argv(); arg && *arg; ++arg)
    out.push_back(*arg);
  EXPECT_EQ(out.size(), args.Count());
  return out;
}

TEST(LCommandArgs, SplitsTheTemplateBeforeValuesGoIn) {
  const char* values[] = {"/tools/amr dec", "in \"quoted\" $(rm -rf x).amr", "out `id`;.wav"};
  LCommandArgs args;
  // The template splits into four arguments, and three values fill the first, second and fourth.
  args.AddTemplate("\"%s\" \"%s\" -o %s", values, 3);
  EXPECT_EQ(ArgsOf(args),
            (std::vector<std::string>{"/tools/amr dec", "in \"quoted\" $(rm -rf x).amr", "-o",
                                      "out `id`;.wav"}));

  LCommandArgs mixed;
  const char* one[] = {"x y"};
  mixed.AddTemplate("tool --name=%s.wav 100%% \"%s\"", one, 1);  // a missing value is empty
  EXPECT_EQ(ArgsOf(mixed), (std::vector<std::string>{"tool", "--name=x y.wav", "100%", ""}));
}

TEST(LCommandArgs, AddsSplitAndSingleArgumentsAndCopies) {
  LCommandArgs args;
  EXPECT_EQ(args.Argv(), nullptr);
  // The double blank must not produce an empty argument.
  args.AddSplit("/bin/chmod -R \"ugo+rwx\"  a\\ b");
  args.Add("$HOME;");
  args.Add(nullptr);
  EXPECT_EQ(ArgsOf(args),
            (std::vector<std::string>{"/bin/chmod", "-R", "ugo+rwx", "a b", "$HOME;", ""}));
  LCommandArgs copy;
  // This entry must be gone after CopyFrom, which replaces rather than appends.
  copy.Add("old");
  copy.CopyFrom(args);
  EXPECT_EQ(ArgsOf(copy), ArgsOf(args));
}

}  // namespace
