#include "platform/system/spawn.h"
#include "platform/result/operation_result.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/system/privileged.h"
#include "platform/system/processes.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;

// Reads what the program writes until it closes its output.
std::string RunCapturing(const char* const* argv, int* status) {
  int fds[2];
  // Close-on-exec keeps the read end, and the spare copy of the write end, out of the started
  // program.
  if (pipe2(fds, O_CLOEXEC) != 0)
    return "<pipe>";
  pid_t pid;
  const bool started = sys::SpawnProcessWithOutput(argv, fds[1], &pid);
  // The parent must drop its own write end before reading; while it stays open, read never reports
  // end of file and the loop below would hang.
  close(fds[1]);
  std::string output;
  char buffer[256];
  // Reading comes before waiting, since a program that fills the pipe would block and never exit.
  // A failed start skips the loop.
  for (ssize_t got; started && (got = read(fds[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, size_t(got));
  close(fds[0]);
  *status = started ? sys::WaitForProcessExit(pid) : -2;
  return output;
}

void WriteScript(const std::string& path, const std::string& body) {
  // The temporary stream is flushed and closed at the end of this statement, so the script is
  // complete before anything runs it.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0700);
}

TEST(SpawnTest, ArgumentsAreNeverInterpreted) {
  // printf reuses its format for each remaining argument, so every argument comes back followed by
  // "|"; a shell in between would have expanded $(echo no) and the backquotes.
  const char* const argv[] = {"printf", "%s|", "a b", "$(echo no)", "`x`;", nullptr};
  int status = -5;
  EXPECT_EQ("a b|$(echo no)|`x`;|", RunCapturing(argv, &status));
  EXPECT_EQ(0, status);

  const char* const failing[] = {"sh", "-c", "exit 7", nullptr};
  RunCapturing(failing, &status);
  EXPECT_EQ(7, status);

  const char* const missing[] = {"/nonexistent/program", nullptr};
  // Starts at 123 so that the -1 below proves a failed start overwrites the pid.
  pid_t pid = 123;
  EXPECT_FALSE(sys::SpawnProcess(missing, &pid));
  EXPECT_EQ(-1, pid);
  EXPECT_FALSE(sys::SpawnDetached(missing));
  const char* const empty[] = {nullptr};
  EXPECT_FALSE(sys::SpawnProcess(empty, &pid));
}

TEST(ProcessesTest, FindsThisProcessByNameAndExecutable) {
  bool found = false;
  sys::ForEachProcess([&](const sys::ProcessEntry& process) {
    if (process.pid != getpid())
      return true;
    // The kernel keeps 15 characters of a process name, so only "platform_system" is compared.
    found = std::string("platform_system_system_tests").compare(0, 15, process.name) == 0;
    return false;
  });
  EXPECT_TRUE(found);
  char path[4096];
  ASSERT_TRUE(sys::GetProcessExecutable(getpid(), path, sizeof path));
  char self[4096] = {};
  // readlink writes no terminator; the zeroed array and the byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_STREQ(self, path);
  ASSERT_TRUE(sys::GetProcessArgumentName(getpid(), path, sizeof path));
  EXPECT_STREQ("platform_system_system_tests", path);
  EXPECT_FALSE(sys::GetProcessExecutable(-1, path, sizeof path));
}

TEST(PrivilegedTest, PkexecResultsMapToCancelAndFailure) {
  const std::string fake = TempPath("pkexec");
  // The stand-in records its arguments, one a line, and exits with the status its first argument
  // (the program) names.
  WriteScript(fake,
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$HOME/args\"\n"
              "case \"$1\" in */ok) echo out; exit 3;; */dismiss) exit 126;; */refuse) exit 127;; "
              "esac\nexit 0\n");
  ScopedRestore tool = sys::SetElevationToolForTesting(fake.c_str());
  struct Case {
    const char* program;
    int result;
    int status;
  } cases[] = {{"/bin/ok", kResultDone, 3},
               {"/bin/dismiss", kResultCancelled, -1},
               {"/bin/refuse", kResultFailed, -1}};
  // The script truncates its args file on every run, so only the last case, /bin/refuse, is left
  // to check after the loop. Exit 3 comes through as the program's own status, while 126 and 127
  // become a result code with status -1.
  for (const Case& c : cases) {
    const char* const argv[] = {c.program, "two words", "'q'", nullptr};
    int status = 99;
    EXPECT_EQ(c.result, sys::RunElevated(argv, false, &status)) << c.program;
    EXPECT_EQ(c.status, status) << c.program;
  }
  std::ifstream recorded(TempPath("args"));
  std::string all((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
  EXPECT_EQ("/bin/refuse\ntwo words\n'q'\n", all);

  const char* const relative[] = {"ok", nullptr};
  int status = 0;
  EXPECT_EQ(kResultFailed, sys::RunElevated(relative, false, &status));
  // Assigning over a live restorer chains the two: at the end the newer hook is undone first, then
  // the fake tool.
  tool = sys::SetElevationToolForTesting(TempPath("no-pkexec-here").c_str());
  const char* const argv[] = {"/bin/ok", nullptr};
  EXPECT_EQ(kResultFailed, sys::RunElevated(argv, true, &status));
  EXPECT_EQ(-1, status);
}

TEST(WorkspaceTest, RecordingOpenerReceivesTheUrl) {
  std::string opened;
  // The callback writes to `opened` by reference, so `opened` is declared first and outlives the
  // hook.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened = url;
    return true;
  });
  EXPECT_TRUE(sys::OpenUrl("http://example.invalid/a b"));
  EXPECT_EQ("http://example.invalid/a b", opened);
  // The callback would answer true, so false shows that an empty URL is refused before reaching
  // it.
  EXPECT_FALSE(sys::OpenUrl(""));
  opener.Restore();
  EXPECT_TRUE(sys::IsProcessTrusted());
}

}  // namespace
