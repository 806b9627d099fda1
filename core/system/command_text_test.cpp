/*
 * Checks argument splitting with a table of command lines and one overlong argument, then path
 * lookup and status formatting. The lookup cases run the real "which" and expect it to find "sh",
 * while the status case reads back what a recording wait object logged.
 */
#include "core/system/command_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/recording_wait_for_testing.h"

namespace {

TEST(CommandTextTest, SplitQuotedArgument) {
  struct Case {
    const char* line;
    bool found;
    const char* first;
    const char* rest;
  } cases[] = {
      // The rest begins after the closing quote, the one character that ended the argument.
      {"\"/Apps/My Editor\" -open \"a b\"", true, "/Apps/My Editor", " -open \"a b\""},
      {"/bin/tool arg", true, "/bin/tool", "arg"},
      {"/bin/tool", true, "/bin/tool", ""},
      {"/bin/tool ", true, "/bin/tool", ""},
      {"\"unterminated arg", true, "unterminated arg", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    // Both outputs start as "junk", so a case expecting empty text passes only if the function
    // clears them, as it must for the empty line.
    char first[260] = "junk";
    LLongString rest("junk");
    EXPECT_EQ(c.found, SplitQuotedArgument(first, &rest, c.line)) << c.line;
    EXPECT_STREQ(c.first, first) << c.line;
    EXPECT_STREQ(c.rest, rest.c_str()) << c.line;
  }
  // The 400 characters are cut to 259, yet the rest is "tail", since the cut does not move the
  // point where the rest begins.
  const std::string longArgument(400, 'x');
  char first[260];
  LLongString rest;
  ASSERT_TRUE(SplitQuotedArgument(first, &rest, (longArgument + " tail").c_str()));
  EXPECT_EQ(std::string(259, 'x'), first);
  EXPECT_STREQ("tail", rest.c_str());
}

TEST(CommandTextTest, ResolveToolPathAndStatusFormat) {
  char path[260];
  ASSERT_TRUE(ResolveToolPath(path, "sh"));
  EXPECT_EQ('/', path[0]);
  EXPECT_NE(nullptr, strstr(path, "/sh"));
  ASSERT_TRUE(ResolveToolPath(path, "/not/looked/up"));
  EXPECT_STREQ("/not/looked/up", path);
  EXPECT_FALSE(ResolveToolPath(path, "no-such-tool-anywhere-really"));
  // The path of the previous call was still in the buffer, so this shows that a failed lookup
  // clears it.
  EXPECT_STREQ("", path);

  RecordingWaitForTesting wait;
  WaitInterface::SetStatusFormat(&wait, 1, "Launching %s (%d)", "Editor", 2);
  EXPECT_EQ("status1:Launching Editor (2);", wait.log);
}

}  // namespace
