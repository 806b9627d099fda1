#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/crash/crash_reports.h"
#include "app/crash/run_marker.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/build_paths.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine

// The program is sent SIGSEGV: it still ends by the signal, leaves a crash report, and the crash
// handler it started asks "Abnormal Termination Detected" until "No" is clicked. The next start
// asks whether the last run crashed.
TEST(X11CrashProgramTest, ACrashShowsTheHandlerAndTheNextStartAsks) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::RecordingProgram opener("xdg-open");
  // The sanitizer build leaves these signals to the program's own handler.
  const char* sanitizer = getenv("ASAN_OPTIONS");
  const std::string options = std::string(sanitizer ? sanitizer : "") +
                              ":handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  char lock[kRunLockPathSize];
  ASSERT_TRUE(BuildRunLockPath(lock));
  auto lockHeld = [&] {
    struct stat info {};
    return stat(lock, &info) == 0 && info.st_size == off_t(kRunMarkerBytes);
  };

  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  WindowGeometry main;
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel", &main); },
                           kProgramWaitMs));
  ASSERT_TRUE(RunLoopUntil(lockHeld, kProgramWaitMs));
  // The first run opens its thanks page; the pages the crash leads to come after it.
  EXPECT_NE(std::string::npos, opener.WaitForArguments().find("/software/thanks.html"));
  opener.Clear();

  ASSERT_EQ(0, kill(running, SIGSEGV));
  int status = 0;
  ASSERT_TRUE(
      RunLoopUntil([&] { return waitpid(running, &status, WNOHANG) == running; }, kProgramWaitMs));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  char program[PATH_MAX];
  ASSERT_NE(nullptr, realpath(tarvel::test::ProgramPath(), program));
  {
    ScopedRestore executable = sys::SetExecutablePathForTesting(program);
    char report[kPathSize];
    EXPECT_TRUE(FindNewestCrashReport(report)) << "the crash left its report";
  }
  EXPECT_TRUE(lockHeld()) << "the crashed run left its lock file";

  WindowGeometry alert;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&alert, kProgramWaitMs)) << "the crash handler asks";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(alert)) << "the question drawn";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i113-abnormal-termination.png")})
                   .exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAlertButton(alert, 1));
  EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kProgramWaitMs))
      << "\"No\" ends the crash handler";
  EXPECT_EQ("", opener.WaitForArguments(0)) << "\"No\" opens no page";

  const pid_t next = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(next, 0);
  ASSERT_TRUE(tarvel::test::WaitForAlert(&alert, kProgramWaitMs))
      << "the next start asks about the last run";
  EXPECT_FALSE(lockHeld()) << "the old marker is gone";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(alert)) << "the question drawn";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i113-last-run-question.png")})
                   .exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAlertButton(alert, 1));  // "Something Else"
  EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kProgramWaitMs));
  EXPECT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel", &main); },
                           kProgramWaitMs));
  ASSERT_EQ(0, kill(next, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(next, kProgramWaitMs));
  EXPECT_EQ("", opener.WaitForArguments(0));
}

}  // namespace
