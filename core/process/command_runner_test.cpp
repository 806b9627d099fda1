#include "core/process/command_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/threads/default_wait.h"
#include "core/threads/thread.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace {

using tarvel::test::ReadFileText;

// Generous bound for a command's end; reached only when something is broken.
using tarvel::test::WaitUntil;

// Waits until `path` holds `expected`.
bool WaitForFileText(const std::string& path, const std::string& expected) {
  return WaitUntil([&] { return ReadFileText(path) == expected; });
}

// A command that stays blocked until the test writes to its fifo, then copies what it got to
// `out`: the command cannot have ended before the test lets it.
class BlockedCommand {
 public:
  BlockedCommand() : fifo_(tarvel::test::TempPath("gate")), out_(tarvel::test::TempPath("copied")) {
    EXPECT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    args.Add("sh");
    args.Add("-c");
    args.Add("cat \"$0\" > \"$1.part\" && mv \"$1.part\" \"$1\"");
    args.Add(fifo_.c_str());
    args.Add(out_.c_str());
  }
  // Lets the command go on and waits for its copy.
  bool ReleaseAndSeeItFinish() {
    // Opening without blocking fails until the command has opened its end.
    int gate = -1;
    if (!WaitUntil(
            [&] { return (gate = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }))
      return false;
    const bool written = write(gate, "go", 2) == 2;
    close(gate);
    return written && WaitForFileText(out_, "go");
  }

  LCommandArgs args;

 private:
  std::string fifo_;
  std::string out_;
};

TEST(RunCommandOnThread, WithoutWaitingReturnsZeroAtOnceAndTheCommandStillRuns) {
  BlockedCommand command;
  int exitCode = 99;
  EXPECT_EQ(RunCommandOnThread(nullptr, command.args, 0, &exitCode), 0);
  EXPECT_EQ(exitCode, -1);
  EXPECT_TRUE(command.ReleaseAndSeeItFinish());
}

TEST(RunCommandOnThread, ReportsTheExitStatusOfACommandThatRan) {
  struct Case {
    const char* script;
    int exitCode;
  };
  for (const Case& c : {Case{"exit 3", 3}, Case{"exit 0", 0}, Case{"kill -9 $$", -1}}) {
    LCommandArgs args;
    args.Add("sh");
    args.Add("-c");
    args.Add(c.script);
    LDefaultWait wait;
    int exitCode = 99;
    EXPECT_EQ(RunCommandOnThread(&wait, args, kWaitForever, &exitCode), 0) << c.script;
    EXPECT_EQ(exitCode, c.exitCode) << c.script;
  }
}

// What the command prints on its output and error (a decoder's banner and errors) goes to the
// program's log, line by line, and nothing of it to the terminal.
TEST(RunCommandOnThread, TheCommandsOutputAndErrorGoToTheLog) {
  LCommandArgs args;
  args.Add("sh");
  args.Add("-c");
  args.Add("echo 'decoder 1.0 banner'; echo 'ERROR: cannot open input' >&2; printf 'no newline'");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int exitCode = -1;
  EXPECT_EQ(RunCommandOnThread(nullptr, args, kWaitForever, &exitCode), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(exitCode, 0);
  std::string logged;
  const std::string folder = std::string(getenv("XDG_DATA_HOME")) + "/Tarvel/Logs";
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.')
        logged += ReadFileText(folder + "/" + entry->d_name);
    }
    closedir(dir);
  }
  for (const char* line :
       {" decoder 1.0 banner\r\n", " ERROR: cannot open input\r\n", " no newline\r\n"})
    EXPECT_NE(logged.find(line), std::string::npos) << line << " in:\n" << logged;
}

TEST(RunCommandOnThread, GivesTheCommandAClosedInput) {
  const std::string out = tarvel::test::TempPath("input.txt");
  LCommandArgs args;
  args.Add("sh");
  args.Add("-c");
  args.Add("cat > \"$0\"; echo $? >> \"$0\"");
  args.Add(out.c_str());
  int exitCode = -1;
  EXPECT_EQ(RunCommandOnThread(nullptr, args, kWaitForever, &exitCode), 0);
  EXPECT_EQ(ReadFileText(out), "0\n");  // cat saw the end of its input at once
}

TEST(RunCommandOnThread, PassesFileNamesAsSingleUntouchedArguments) {
  ASSERT_EQ(chdir(tarvel::test::TempHome().c_str()), 0);
  const std::set<std::string> names = {"a \"quoted\" name.wav", "$(touch pwned1)",
                                       "`touch pwned2`",        "x; touch pwned3 && y",
                                       "two  spaces ",          "'apostrophe' $HOME \\ back"};
  std::string folder = tarvel::test::TempPath("names");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  const char* values[6];
  int i = 0;
  for (const std::string& name : names)
    values[i++] = name.c_str();
  LCommandArgs args;
  args.AddTemplate("touch \"%s\" \"%s\" \"%s\" \"%s\" \"%s\" \"%s\"", values, 6);
  int exitCode = -1;
  ASSERT_EQ(RunCommandOnThread(nullptr, args, kWaitForever, &exitCode), 0);
  EXPECT_EQ(exitCode, 0);

  std::set<std::string> made;
  DIR* dir = opendir(".");
  ASSERT_NE(dir, nullptr);
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      made.insert(entry->d_name);
  }
  closedir(dir);
  EXPECT_EQ(made, names);  // exactly these files, and nothing that a shell would have run
}

TEST(RunCommandOnThread, ACancelledOrTimedOutWaitLeavesTheCommandRunning) {
  for (int waitResult : {kWaitCancelled, kWaitTimedOut}) {
    BlockedCommand command;
    RecordingWaitForTesting wait;
    wait.waitResult = waitResult;
    int exitCode = 99;
    EXPECT_EQ(RunCommandOnThread(&wait, command.args, 5000, &exitCode), waitResult);
    EXPECT_EQ(wait.log, "waitfd:5000;");
    EXPECT_EQ(exitCode, -1);
    EXPECT_TRUE(command.ReleaseAndSeeItFinish());
    ASSERT_EQ(unlink(tarvel::test::TempPath("gate").c_str()), 0);
    ASSERT_EQ(unlink(tarvel::test::TempPath("copied").c_str()), 0);
  }
  // A real time-out: the command cannot end before it is let go.
  BlockedCommand command;
  LDefaultWait wait;
  int exitCode = 99;
  EXPECT_EQ(RunCommandOnThread(&wait, command.args, 20, &exitCode), 2);
  EXPECT_TRUE(command.ReleaseAndSeeItFinish());
}

TEST(RunCommandOnThread, FailsWhenNoThreadOrNoProgramCanStart) {
  LCommandArgs args;
  args.AddSplit("true");
  int exitCode = 99;
  const ScopedRestore noThread = LThread::FailNextCreateForTesting();
  EXPECT_EQ(RunCommandOnThread(nullptr, args, kWaitForever, &exitCode), 2);
  EXPECT_EQ(exitCode, -1);

  LCommandArgs missing;
  missing.Add("/nonexistent/tool");
  EXPECT_EQ(RunCommandOnThread(nullptr, missing, kWaitForever, &exitCode), 2);
  EXPECT_EQ(exitCode, -1);
}

}  // namespace
