#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <string>

#include "platform/system/spawn.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

// After GoogleTest's headers, which Xlib's macros (None, Bool, Status) would break.
#include <X11/Xlib.h>

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine

// True when a dictation record in the home folder was loaded from `source`.
bool HasRecordOf(const std::string& source) {
  return !tarvel::test::KeyFilesHolding(source).empty();
}

// Starts the built program with its standard error written to the file `errors`; its standard
// input and output are /dev/null.
bool StartProgramWritingErrorsTo(const std::string& errors, pid_t* pid) {
  const int errorFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  const std::string program = tarvel::test::ProgramPath();
  const char* argv[] = {program.c_str(), nullptr};
  const bool started =
      errorFd >= 0 && nothing >= 0 &&
      sys::SpawnProcessWithStdio(argv, sys::SpawnStdio{nothing, nothing, errorFd}, pid);
  close(errorFd);
  close(nothing);
  return started;
}

// The program itself on the X server: it opens its main window and takes the sound file given on
// its command line as a dictation; a second launch hands its file to it and ends; the end of the
// session (SIGTERM) quits it cleanly.
TEST(X11ProgramStartTest, TheProgramShowsItsMainWindowAndASecondLaunchHandsOver) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string first = TempPath("first letter.wav");
  const std::string second = TempPath("second letter.wav");
  for (const std::string& wav : {first, second})
    ASSERT_TRUE(tarvel::test::RunSox(
        {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1.5", "sine", "440"}));

  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), first});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(RunLoopUntil(
      [] {
        return RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel"}).exitStatus ==
               0;
      },
      kProgramWaitMs))
      << "the main window is on the screen";
  EXPECT_TRUE(RunLoopUntil([&] { return HasRecordOf(first); }, kProgramWaitMs));
  EXPECT_TRUE(tarvel::test::WaitForStillPicture()) << "the main window drawn";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("i66-main.png")})
                   .exitStatus);

  // Second launches: one with a file, one without; each ends at once, the first one runs on.
  EXPECT_EQ(0, RunProgram({tarvel::test::ProgramPath(), second}, kProgramWaitMs).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return HasRecordOf(second); }, kProgramWaitMs));
  EXPECT_EQ(0, RunProgram({tarvel::test::ProgramPath()}, kProgramWaitMs).exitStatus);
  int status = 0;
  EXPECT_EQ(0, waitpid(running, &status, WNOHANG)) << "the first instance still runs";

  ASSERT_EQ(0, kill(running, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kProgramWaitMs)) << "quit on SIGTERM";
}

// Two programs in two working folders, each holding a "memo.wav" of its own: a second launch with
// the relative name hands over its own file, not the one of the running instance's folder. That
// memo is in stereo, so the main window shows the small "Channels" window beside it; it blocks
// nothing, and a second launch with "-exit" ends the program.
TEST(X11ProgramStartTest, ASecondLaunchWithARelativePathHandsOverItsOwnFile) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  const std::string runningFolder = TempPath("running");
  const std::string secondFolder = TempPath("second");
  for (const std::string& folder : {runningFolder, secondFolder}) {
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const char* channels = folder == secondFolder ? "2" : "1";
    ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "16000", "-c", channels, "-b", "16",
                                      folder + "/memo.wav", "synth", "1", "sine", "440"}));
  }

  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running =
      tarvel::test::StartProgram({"env", "-C", runningFolder, tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  tarvel::test::WindowGeometry main;
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("Tarvel", &main); },
                           kProgramWaitMs))
      << "the main window is on the screen";

  EXPECT_EQ(0, RunProgram({"env", "-C", secondFolder, tarvel::test::ProgramPath(), "memo.wav"},
                          kProgramWaitMs)
                   .exitStatus);
  EXPECT_TRUE(
      RunLoopUntil([&] { return HasRecordOf(secondFolder + "/memo.wav"); }, kProgramWaitMs));
  EXPECT_FALSE(HasRecordOf(runningFolder + "/memo.wav"));

  tarvel::test::WindowGeometry channels;
  EXPECT_TRUE(RunLoopUntil([&] { return tarvel::test::FindVisibleWindow("^Channels$", &channels); },
                           kProgramWaitMs))
      << "the Channels window shows beside the main window";
  EXPECT_EQ(0, RunProgram({tarvel::test::ProgramPath(), "-exit"}, kProgramWaitMs).exitStatus);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kProgramWaitMs))
      << "\"-exit\" ended the program";
}

// The program's start prints no failed X request: not on a server without a window manager, and
// not where a window manager has put its windows into frames of its own, which this test does as
// such a manager would. A window that shows after that (the settings) is stacked through the
// window manager, not by a request that the server refuses because its windows are no longer
// siblings.
TEST(X11ProgramStartTest, AStartPrintsNoFailedRequestAlsoWhenItsWindowsAreFramed) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  const std::string errors = TempPath("stderr.txt");
  tarvel::test::ProgramStopper stopper;
  ASSERT_TRUE(StartProgramWritingErrorsTo(errors, &stopper.pid));
  const auto windowOf = [](const char* name) {
    const tarvel::test::ProgramResult found =
        RunProgram({"xdotool", "search", "--onlyvisible", "--name", name});
    return found.exitStatus == 0 ? std::stoul(found.output) : 0ul;
  };
  unsigned long mainWindow = 0;
  ASSERT_TRUE(RunLoopUntil([&] { return (mainWindow = windowOf("Tarvel Transcription$")) != 0; },
                           kProgramWaitMs))
      << "the main window is on the screen; the program wrote: "
      << tarvel::test::ReadFileText(errors);
  ASSERT_TRUE(tarvel::test::WaitForStillPicture()) << "the program is idle";
  EXPECT_EQ(tarvel::test::ReadFileText(errors).find("failed"), std::string::npos)
      << tarvel::test::ReadFileText(errors);

  // Frame the main window as a window manager does.
  Display* manager = XOpenDisplay(nullptr);
  ASSERT_NE(manager, nullptr);
  const ::Window frame =
      XCreateSimpleWindow(manager, DefaultRootWindow(manager), 0, 0, 1400, 1000, 0, 0, 0);
  XMapWindow(manager, frame);
  XReparentWindow(manager, mainWindow, frame, 0, 0);
  XSync(manager, False);
  ASSERT_TRUE(tarvel::test::WaitForStillPicture()) << "the program saw its window framed";
  ASSERT_EQ(
      0, RunProgram({"xdotool", "windowfocus", "--sync", std::to_string(mainWindow)}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+comma"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return windowOf("^Tarvel Settings$") != 0; }, kProgramWaitMs))
      << "the settings show";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture()) << "the program is idle";
  EXPECT_EQ(tarvel::test::ReadFileText(errors).find("failed"), std::string::npos)
      << tarvel::test::ReadFileText(errors);
  XDestroyWindow(manager, frame);
  XCloseDisplay(manager);
}

// With DISPLAY naming a server that cannot be opened, the program says so on standard error and
// runs on without a window: a second start's "-exit" reaches it and ends it.
TEST(X11ProgramStartTest, ADisplayThatCannotBeOpenedIsSaidAndTheProgramRunsWithoutAWindow) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  const std::string errors = TempPath("stderr.txt");
  // No server answers on display 4711 of this machine.
  const std::string ownDisplay = getenv("DISPLAY");
  setenv("DISPLAY", ":4711", 1);
  tarvel::test::ProgramStopper stopper;
  const bool started = StartProgramWritingErrorsTo(errors, &stopper.pid);
  setenv("DISPLAY", ownDisplay.c_str(), 1);
  ASSERT_TRUE(started);
  const std::string said =
      "Tarvel: the X display \":4711\" could not be opened; Tarvel runs without a window.\n";
  const bool told = RunLoopUntil(
      [&] { return tarvel::test::ReadFileText(errors).find(said) != std::string::npos; },
      kProgramWaitMs);
  EXPECT_TRUE(told) << "standard error held: " << tarvel::test::ReadFileText(errors);
  EXPECT_EQ(0, RunProgram({tarvel::test::ProgramPath(), "-exit"}, kProgramWaitMs).exitStatus);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(stopper.pid, kProgramWaitMs))
      << "the program ran on and \"-exit\" ended it";
  stopper.pid = 0;
}

}  // namespace
