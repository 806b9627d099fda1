#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/crash/crash_reports.h"
#include "app/crash/run_marker.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/x11/x11_test_support.h"
#include "tests/x11/x11_window_checks.h"

// Xlib's macros (None, Status, Bool) come after the headers above; the file compiles on its own.
#include <X11/Xlib.h>

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr char kQuestion[] = "^Abnormal Termination Detected$";
constexpr char kMainWindow[] = "Tarvel Transcription";

// A plain window of another client (a connection of the test's own) over `area`, mapped on top;
// it goes with the connection.
class CoveringWindow {
 public:
  explicit CoveringWindow(const WindowGeometry& area) : display_(XOpenDisplay(nullptr)) {
    if (!display_)
      return;
    id_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), area.x, area.y,
                              unsigned(area.width), unsigned(area.height), 0, 0, 0);
    XMapRaised(display_, id_);
    XSync(display_, False);
  }
  ~CoveringWindow() {
    if (display_)
      XCloseDisplay(display_);
  }
  CoveringWindow(const CoveringWindow&) = delete;
  CoveringWindow& operator=(const CoveringWindow&) = delete;
  unsigned long Id() const { return id_; }

 private:
  Display* display_;
  unsigned long id_ = 0;
};

// The crash handler's process of this build, found by its argument; -1 when none runs.
pid_t FindCrashHandler(const std::string& program) {
  DIR* proc = opendir("/proc");
  if (!proc)
    return -1;
  pid_t found = -1;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = pid_t(atoi(entry->d_name));
    if (pid <= 0)
      continue;
    const std::string folder = std::string("/proc/") + entry->d_name;
    char exe[PATH_MAX] = {};
    if (readlink((folder + "/exe").c_str(), exe, sizeof exe - 1) <= 0 || program != exe)
      continue;
    if (tarvel::test::ReadFileText(folder + "/cmdline").find("-crashhandler") !=
        std::string::npos) {
      found = pid;
      break;
    }
  }
  closedir(proc);
  return found;
}

// The program is sent SIGSEGV: it still ends by the signal, leaves a crash report, and the crash
// handler it started asks "Abnormal Termination Detected" until "No" is clicked. Answered there,
// the crash is not asked about again: the next start asks nothing and takes its lock file. The
// next run aborts (as on a library's failed assertion), which leaves its report as well; when the
// handler is ended before it is answered, the next start asks whether the last run crashed. A
// start made while the handler asks opens below its question; a click raises the question above
// another client's window, and Escape answers it.
TEST(X11CrashProgramTest, ACrashIsAskedAboutOnceAndAtTheNextStartOnlyWhenTheHandlerWasNotAnswered) {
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
  char program[PATH_MAX];
  ASSERT_NE(nullptr, realpath(tarvel::test::ProgramPath(), program));
  // Sends the running program `signal` and waits for the question of the handler it starts. A run
  // that asked about the last run at its start made no lock file (`leavesLock` false).
  auto crash = [&](pid_t running, int signal, const char* signalLine, WindowGeometry* alert,
                   bool leavesLock = true) {
    ASSERT_EQ(0, kill(running, signal));
    int status = 0;
    ASSERT_TRUE(RunLoopUntil([&] { return waitpid(running, &status, WNOHANG) == running; },
                             kProgramWaitMs));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    {
      ScopedRestore executable = sys::SetExecutablePathForTesting(program);
      char report[kPathSize];
      ASSERT_TRUE(FindNewestCrashReport(report)) << "the crash left its report";
      const std::string text = tarvel::test::ReadFileText(report);
      EXPECT_NE(std::string::npos, text.find(signalLine)) << text;
      EXPECT_NE(std::string::npos, text.find("Backtrace:\n")) << text;
    }
    EXPECT_EQ(leavesLock, lockHeld()) << "the crashed run left its lock file";
    ASSERT_TRUE(tarvel::test::WaitForAlert(alert, kProgramWaitMs)) << "the crash handler asks";
    EXPECT_TRUE(tarvel::test::WaitForStillPicture(*alert)) << "the question drawn";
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

  WindowGeometry alert;
  crash(running, SIGSEGV, "Signal:          SIGSEGV (11)", &alert);
  if (HasFatalFailure())
    return;
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i113-abnormal-termination.png")})
                   .exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAlertButton(alert, 1));
  EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kProgramWaitMs))
      << "\"No\" ends the crash handler";
  EXPECT_EQ("", opener.WaitForArguments(0)) << "\"No\" opens no page";
  EXPECT_TRUE(RunLoopUntil([&] { return !lockHeld(); }, kProgramWaitMs))
      << "the answered crash's lock file is gone";

  // Asking would remove the file without making a new one: the new marker shows there was no
  // question.
  const pid_t unasked = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(unasked, 0);
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel", &main); },
                           kProgramWaitMs));
  EXPECT_TRUE(RunLoopUntil(lockHeld, kProgramWaitMs)) << "the next start took the lock file";
  EXPECT_FALSE(tarvel::test::AlertShows()) << "the next start asks nothing";

  // The handler ended before it was answered: its question never reached the user.
  crash(unasked, SIGABRT, "Signal:          SIGABRT (6)", &alert);
  if (HasFatalFailure())
    return;
  const pid_t handler = FindCrashHandler(program);
  ASSERT_GT(handler, 0) << "the crash handler's process";
  ASSERT_EQ(0, kill(handler, SIGKILL));
  EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kProgramWaitMs))
      << "the killed handler's question went";
  EXPECT_TRUE(lockHeld()) << "the unanswered crash's lock file stays";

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
  EXPECT_EQ("", opener.WaitForArguments(0));

  // A start made while the handler's question stands leaves the question to the handler, and its
  // main window opens below the question, which stays above the program's windows. Another
  // client's window laid over the question goes below it again at a click on what is still in
  // sight of the question, and Escape answers the question as "No" does.
  crash(next, SIGSEGV, "Signal:          SIGSEGV (11)", &alert, /*leavesLock=*/false);
  if (HasFatalFailure())
    return;
  const unsigned long question = tarvel::test::VisibleWindowId(kQuestion);
  ASSERT_NE(0u, question);
  tarvel::test::ProgramStopper during{tarvel::test::StartProgram({tarvel::test::ProgramPath()})};
  ASSERT_GT(during.pid, 0);
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kMainWindow, kProgramWaitMs));
  EXPECT_TRUE(tarvel::test::StacksAbove(question, tarvel::test::VisibleWindowId(kMainWindow)))
      << "the new start's main window covers the question";
  // A window of the new start above the normal level (its menu here, a tip) maps above every other
  // window, and the main window still stays below the question.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "F10"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([] { return !tarvel::test::ShownMenus().empty(); }, kProgramWaitMs))
      << "F10 opened no menu";
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return tarvel::test::StacksAbove(question, tarvel::test::VisibleWindowId(kMainWindow));
      },
      kProgramWaitMs))
      << "the new start's main window covers the question while its menu is open";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([] { return tarvel::test::ShownMenus().empty(); }, kProgramWaitMs))
      << "Escape left the menu open";
  {
    const CoveringWindow cover({alert.x, alert.y, alert.width, alert.height / 2});
    ASSERT_TRUE(tarvel::test::StacksAbove(cover.Id(), question));
    ASSERT_TRUE(tarvel::test::ClickAtRootPixel(alert.x + 30, alert.y + alert.height - 15));
    EXPECT_TRUE(RunLoopUntil([&] { return tarvel::test::StacksAbove(question, cover.Id()); },
                             kProgramWaitMs))
        << "a click on the question does not raise it";
  }
  ASSERT_TRUE(RunLoopUntil([] { return tarvel::test::AlertHasKeyboardFocus(); }, kProgramWaitMs))
      << tarvel::test::KeyboardFocusReport();
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([] { return !tarvel::test::AlertShows(); }, kProgramWaitMs))
      << "Escape does not answer the question";
  EXPECT_EQ("", opener.WaitForArguments(0)) << "Escape opens no page, as \"No\" does";
  ASSERT_EQ(0, kill(during.pid, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(during.pid, kProgramWaitMs));
  during.pid = 0;
}

}  // namespace
