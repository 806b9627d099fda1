// The built program's shell on Linux, run under Xvfb on fresh HOMEs: a quit that the system asks
// for (a signal) saves and ends without a prompt; a setting changed just before a crash is kept;
// the pages the program opens name Linux, the distribution and the kernel, never another system,
// and the bug page names the crash report that was written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/crash/bug_report.h"
#include "app/crash/crash_reports.h"
#include "app/shell/program_arguments.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "gui/keys/key.h"
#include "platform/system/bundle.h"
#include "platform/system/system_release.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempHome;
using tarvel::test::TempPath;
using tarvel::test::WindowGeometry;

constexpr int kShellWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr char kShellMainWindow[] = "Tarvel Transcription$";
constexpr int kIncreaseSpeedCommand = 32;  // "Increase playback speed (+5%)"

// A stand-in for xdg-open that keeps every page it is asked to open, one per line.
class OpenedPages {
 public:
  OpenedPages() : folder_(TempPath("pages-opener")), record_(TempPath("opened-pages")) {
    mkdir(folder_.c_str(), 0700);
    const std::string script = folder_ + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_ << "'\n";
    chmod(script.c_str(), 0700);
    const char* path = getenv("PATH");
    previousPath_ = path ? path : "";
    setenv("PATH", (folder_ + ":" + previousPath_).c_str(), 1);
  }
  ~OpenedPages() { setenv("PATH", previousPath_.c_str(), 1); }

  std::vector<std::string> Pages() const {
    std::vector<std::string> pages;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);)
      pages.push_back(line);
    return pages;
  }
  // Waits for the page opened after `count` others; empty when none came.
  std::string WaitForPage(size_t count) const {
    std::string page;
    (void)RunLoopUntil(
        [&] {
          const std::vector<std::string> pages = Pages();
          if (pages.size() <= count)
            return false;
          page = pages[count];
          return true;
        },
        kShellWaitMs);
    return page;
  }

 private:
  std::string folder_;
  std::string record_;
  std::string previousPath_;
};

std::string ShellSetting(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  if (!SettingsRegistry::GetUserString(section, name, "<none>", value))
    return "<none>";
  return value;
}

void SetOrDelete(const char* section, const char* name, const char* value) {
  if (value)
    SettingsRegistry::SetUserString(section, name, value);
  else
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, section, name);
}

// The ids of the visible windows of the server.
std::set<std::string> VisibleWindowIds() {
  std::set<std::string> ids;
  std::istringstream lines(
      RunProgram({"xdotool", "search", "--onlyvisible", "--name", ".*"}).output);
  for (std::string id; std::getline(lines, id);)
    ids.insert(id);
  return ids;
}

// The processes in "-crashhandler" mode that run on this test's HOME.
std::vector<pid_t> CrashHandlersOfThisHome() {
  std::vector<pid_t> found;
  const std::string home = "HOME=" + TempHome();
  const std::string listing = RunProgram({"ls", "/proc"}).output;
  std::istringstream names(listing);
  for (std::string name; std::getline(names, name);) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
      continue;
    const std::string command = tarvel::test::ReadFileText("/proc/" + name + "/cmdline");
    if (command.find(std::string("-crashhandler")) == std::string::npos)
      continue;
    const std::string environment = tarvel::test::ReadFileText("/proc/" + name + "/environ");
    if (environment.find(home + '\0') != std::string::npos)
      found.push_back(pid_t(std::atoi(name.c_str())));
  }
  return found;
}

// Sends the program SIGSEGV and waits for it to end by it; the crash handler it starts is left
// running.
void CrashProgram(pid_t running) {
  ASSERT_EQ(0, kill(running, SIGSEGV));
  int status = 0;
  ASSERT_TRUE(
      RunLoopUntil([&] { return waitpid(running, &status, WNOHANG) == running; }, kShellWaitMs))
      << "the crashed program ends";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
}

// Leaves the crash signals to the program's own handler in the sanitizer build.
void LetTheProgramCatchCrashes() {
  const char* sanitizer = getenv("ASAN_OPTIONS");
  const std::string options = std::string(sanitizer ? sanitizer : "") +
                              ":handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
}

std::string SignalName(int number) {
  return number == SIGTERM ? "SIGTERM" : number == SIGHUP ? "SIGHUP" : "SIGINT";
}

// A quit that the system asks for (the end of the session: SIGTERM, SIGHUP; an interrupt: SIGINT)
// ends the program without a prompt, even at the run that would ask for a rating or take up a
// survey request: nothing waits for an answer that nobody gives. The window's state is saved, and
// the prompts stay for a quit that the user chooses.
TEST(X11ShellProgramTest, ASystemQuitSavesAndEndsWithoutAPrompt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  OpenedPages pages;
  // The pointer stays off the window: a tooltip that opens late on a busy machine is no prompt.
  ASSERT_EQ(RunProgram({"xdotool", "mousemove", "0", "0"}).exitStatus, 0);
  const struct {
    int signal;
    const char* runs;    // Settings/"Runs" before: 8 asks for a rating at the close
    const char* survey;  // Software/"ShowSurvey" before: "1" runs the like survey at the close
  } cases[] = {
      {SIGTERM, "8", "1"},
      {SIGHUP, "8", nullptr},
      {SIGINT, nullptr, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SignalName(c.signal));
    SetOrDelete("Settings", "Runs", c.runs);
    SetOrDelete("Software", "ShowSurvey", c.survey);
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, "ToolBarState", "Main");
    const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
    ASSERT_GT(running, 0);
    WindowGeometry main;
    ASSERT_TRUE(
        RunLoopUntil([&] { return FindVisibleWindow(kShellMainWindow, &main); }, kShellWaitMs));
    tarvel::test::RunLoopFor(1000);  // the start's own work settles
    const std::set<std::string> before = VisibleWindowIds();

    ASSERT_EQ(0, kill(running, c.signal));
    std::string shown;
    int status = 0;
    const bool ended = RunLoopUntil(
        [&] {
          if (waitpid(running, &status, WNOHANG) == running)
            return true;
          for (const std::string& id : VisibleWindowIds()) {
            if (!before.count(id))
              shown = RunProgram({"xdotool", "getwindowname", id}).output;
          }
          return !shown.empty();
        },
        kShellWaitMs);
    EXPECT_TRUE(shown.empty()) << "a window showed during the quit: " << shown;
    if (!ended || !shown.empty()) {
      tarvel::test::SaveScreenshot("system-quit-" + SignalName(c.signal) + ".png");
      tarvel::test::StopProgram(running);
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ("1", ShellSetting("ToolBarState", "Main")) << "the window saved its state";
    EXPECT_EQ(c.runs ? c.runs : "<none>", ShellSetting("Settings", "Runs"));
    EXPECT_EQ(c.survey ? c.survey : "<none>", ShellSetting("Software", "ShowSurvey"))
        << "the survey request waits for a quit that the user chooses";
  }
}

// The pages the program opens carry this system: the first start's thanks page and the help page
// send "LINUX" after the version and the kernel's numbers as the system's version; after a crash
// "Report Bug" opens the bug page with the system as "Linux<major><minor>" and the name of the
// crash report written. No page names another system.
TEST(X11ShellProgramTest, ThePagesNameLinuxAndTheBugPageTheReportWritten) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  LetTheProgramCatchCrashes();
  OpenedPages pages;
  unsigned major = 0, minor = 0, patch = 0;
  sys::GetKernelVersion(&major, &minor, &patch);
  const std::string osver = "&osver=" + std::to_string(major) + "." + std::to_string(minor) + "." +
                            std::to_string(patch) + "&";
  char system[32];
  snprintf(system, sizeof system, "&xi=AbTermOrHang-Linux%u%02u&", major, minor);

  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  WindowGeometry main;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kShellMainWindow, &main); }, kShellWaitMs));
  const std::string thanks = pages.WaitForPage(0);
  EXPECT_NE(std::string::npos, thanks.find("/software/thanks.html")) << thanks;
  EXPECT_NE(std::string::npos, thanks.find(std::string("&version=") + ProgramVersion() + "LINUX&"))
      << thanks;
  EXPECT_NE(std::string::npos, thanks.find(osver)) << thanks;

  // The help page (Ctrl+Shift+/), from the main window.
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(kShellMainWindow, kShellWaitMs));
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+shift+slash"}).exitStatus);
  const std::string help = pages.WaitForPage(1);
  EXPECT_NE(std::string::npos, help.find("/help/en/tarvel/linux/")) << help;

  CrashProgram(running);
  char report[kPathSize] = {};
  {
    char program[PATH_MAX];
    ASSERT_NE(nullptr, realpath(tarvel::test::ProgramPath(), program));
    ScopedRestore executable = sys::SetExecutablePathForTesting(program);
    ASSERT_TRUE(FindNewestCrashReport(report)) << "the crash left its report";
  }
  // The crash handler asks; "Report Bug" is its first button.
  WindowGeometry alert;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&alert, kShellWaitMs)) << "the crash handler asks";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(alert)) << "the question drawn";
  ASSERT_TRUE(tarvel::test::ClickAlertButton(alert, 0));
  const std::string bug = pages.WaitForPage(2);
  EXPECT_NE(std::string::npos, bug.find("/software/bug.html")) << bug;
  EXPECT_NE(std::string::npos, bug.find(system)) << bug;
  EXPECT_NE(std::string::npos, bug.find("&data=dump%3D" + CrashUploadName(report) + "%26")) << bug;
  EXPECT_TRUE(RunLoopUntil([] { return CrashHandlersOfThisHome().empty(); }, kShellWaitMs))
      << "the crash handler ends after the upload";

  for (const std::string& page : pages.Pages()) {
    std::string lower = page;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_EQ(std::string::npos, lower.find("mac")) << page;
  }
}

// A second start hands its requests to the running program and ends; no answer comes back to it,
// so it prints nothing, and its --help says so rather than promising the running program's answer.
TEST(X11ShellProgramTest, ASecondStartsRequestsPrintNothingAsItsHelpSays) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  tarvel::test::ProgramStopper running{tarvel::test::StartProgram({tarvel::test::ProgramPath()})};
  ASSERT_GT(running.pid, 0);
  WindowGeometry main;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kShellMainWindow, &main); }, kShellWaitMs))
      << "the main window did not show";
  for (const char* request : {"-version", "-getposition", "-getduration"}) {
    const tarvel::test::ProgramResult second =
        RunProgram({tarvel::test::ProgramPath(), request}, kShellWaitMs);
    EXPECT_EQ(0, second.exitStatus) << request;
    EXPECT_EQ("", second.output) << request;
  }
  const tarvel::test::ProgramResult help =
      RunProgram({tarvel::test::ProgramPath(), "--help"}, kShellWaitMs);
  EXPECT_EQ(0, help.exitStatus);
  EXPECT_EQ(std::string::npos, help.output.find("answers on this program's output")) << help.output;
  EXPECT_NE(std::string::npos, help.output.find("no answer comes back")) << help.output;
  for (const char* line : {"  -getduration  -getposition\n                 asked of the running "
                           "program (the",
                           "  -version       asked of the running program, which keeps its answer"})
    EXPECT_NE(std::string::npos, help.output.find(line)) << help.output;
}

// A setting changed just before a crash is there at the next start: the playback speed, raised to
// 150% with a hot key, survives the SIGSEGV that follows.
TEST(X11ShellProgramTest, ASettingChangedJustBeforeACrashIsKept) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  LetTheProgramCatchCrashes();
  OpenedPages pages;
  // A program set up before: the stored hot key stays as it is (a first start writes the
  // defaults), Ctrl+Shift+U raising the speed by 5%.
  SettingsRegistry::SetUserString("Settings", "CurrentVersion", ProgramVersion());
  SettingsRegistry::SetUserString("Settings", "InstallDate",
                                  std::to_string(static_cast<long long>(time(nullptr))).c_str());
  HotKeyStore::Write(0, kIncreaseSpeedCommand, kKeyCommandBit | kKeyShiftBit | 'U');
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "1");

  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  WindowGeometry main;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kShellMainWindow, &main); }, kShellWaitMs));
  tarvel::test::RunLoopFor(1000);
  for (int press = 0; press < 10; ++press)
    ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+shift+u"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([] { return ShellSetting("MainWindow", "PlayBackSpeed") == "150"; },
                           kShellWaitMs))
      << "the speed is stored as it changes: " << ShellSetting("MainWindow", "PlayBackSpeed");
  CrashProgram(running);
  for (pid_t handler : CrashHandlersOfThisHome())
    kill(handler, SIGTERM);
  ASSERT_TRUE(RunLoopUntil([] { return CrashHandlersOfThisHome().empty(); }, kShellWaitMs));

  const pid_t next = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(next, 0);
  // The next start asks about the last run (an alert), once its main window is made.
  WindowGeometry question;
  ASSERT_TRUE(tarvel::test::WaitForAlert(&question, kShellWaitMs)) << "the next start asks";
  EXPECT_EQ("150", ShellSetting("MainWindow", "PlayBackSpeed"));
  ASSERT_EQ(0, kill(next, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(next, kShellWaitMs));
  EXPECT_EQ("150", ShellSetting("MainWindow", "PlayBackSpeed")) << "the start took it up";
}

}  // namespace
