/*
 * Runs real programs and checks what is captured from them: literal arguments, output larger than
 * a pipe, a pipe held open after the child's exit, and a failed start.
 */
#include "core/process/run_command_capture.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include <string>

namespace {

TEST(RunCommandCaptureTest, CapturesAllOutputWithArgumentsTakenLiterally) {
  LCommandArgs command;
  command.Add("printf");
  command.Add("%s|%s");
  command.Add("$(id) ; `x`");
  command.Add("'quoted' \"too\"");
  LLongString out;
  ASSERT_TRUE(RunCommandCapture(out, command));
  EXPECT_STREQ(out.c_str(), "$(id) ; `x`|'quoted' \"too\"");
}

TEST(RunCommandCaptureTest, LongOutputArrivesWhole) {
  LCommandArgs command;
  command.Add("head");
  command.Add("-c");
  // This exceeds the 65536 bytes a pipe holds, so head can finish only if its output is read while
  // it runs.
  command.Add("100000");
  command.Add("/dev/zero");
  LLongString out;
  ASSERT_TRUE(RunCommandCapture(out, command));
  EXPECT_EQ(out.Length(), 100000u);
}

TEST(RunCommandCaptureTest, ChildThatLeavesAGrandchildHoldingThePipeStillEnds) {
  LCommandArgs command;
  command.Add("sh");
  command.Add("-c");
  // The sleep inherits standard output and keeps the pipe open after sh exits. Its printed process
  // id lets the test kill it.
  command.Add("sleep 30 2>/dev/null & echo $!; exit 0");
  LLongString out;
  ASSERT_TRUE(RunCommandCapture(out, command));
  const pid_t grandchild = static_cast<pid_t>(atoi(out.c_str()));
  ASSERT_GT(grandchild, 0) << out.c_str();
  kill(grandchild, SIGKILL);
}

TEST(RunCommandCaptureTest, MissingProgramIsReported) {
  LCommandArgs command;
  command.Add("/nonexistent/program");
  LLongString out;
  EXPECT_FALSE(RunCommandCapture(out, command));
  EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
