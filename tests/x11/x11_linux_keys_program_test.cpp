// The program's keys as on a Linux desktop: the built `tarvel` runs on the test's X server, and
// xdotool presses Ctrl+, (Settings...) and Ctrl+Q (Quit) like a user. The settings window opens
// without a menu strip of its own while the main window keeps its strip.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;

constexpr int kLinuxKeysWaitMs = 120000;  // a sanitizer build starting on a busy machine

// The height of the first visible X window whose name matches `name`; 0 when none shows.
int WindowHeight(const std::string& name) {
  tarvel::test::WindowGeometry window;
  return tarvel::test::FindVisibleWindow(name, &window) ? window.height : 0;
}

TEST(X11LinuxKeysProgramTest, CtrlCommaOpensTheSettingsAndCtrlQQuits) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string wav = TempPath("letter.wav");
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1.5", "sine", "440"}));
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), wav});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(
      RunLoopUntil([] { return WindowHeight("Tarvel Transcription") > 0; }, kLinuxKeysWaitMs))
      << "the main window is on the screen";
  EXPECT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Transcription", kLinuxKeysWaitMs))
      << "the main window takes the keyboard";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture()) << "the main window drawn";
  const int mainHeight = WindowHeight("Tarvel Transcription");

  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+comma"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([] { return WindowHeight("Tarvel Settings") > 0; }, kLinuxKeysWaitMs))
      << "Ctrl+, opens the settings";
  EXPECT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Settings", kLinuxKeysWaitMs))
      << "the settings take the keyboard";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture()) << "the settings drawn";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("input-dialog.png")})
                   .exitStatus);
  EXPECT_EQ(mainHeight, WindowHeight("Tarvel Transcription")) << "the main window keeps its strip";

  // Escape closes the settings; Ctrl+Q then quits the program.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([] { return WindowHeight("Tarvel Settings") == 0; }, kLinuxKeysWaitMs));
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+q"}).exitStatus);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLinuxKeysWaitMs)) << "Ctrl+Q quits";
}

}  // namespace
