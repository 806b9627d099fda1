// The built program's first start on a fresh HOME, as a new user meets it: the welcome dictation
// that the program ships is in the list, selected and playing by itself, and Ctrl+U opens a copy of
// the blank word-processor document that ships with it.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_program_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::TempPath;

constexpr int kWelcomeWaitMs = 120000;  // a sanitizer build starting on a busy machine

TEST(X11WelcomeProgramTest, TheFirstStartPlaysTheWelcomeAndCtrlUOpensABlankDocument) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string capture = TempPath("heard.wav");
  tarvel::test::SkipSetupWizardForTesting(tarvel::test::FirstStartWelcome::kPlay);
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture.c_str(), 1);
  tarvel::test::RecordingProgram opener("xdg-open");
  tarvel::test::ProgramStopper program{tarvel::test::StartProgram({tarvel::test::ProgramPath()})};
  ASSERT_GT(program.pid, 0);

  // The welcome record is copied from the shared folder into the data folder, selected and heard
  // without a key.
  const std::string welcome = tarvel::test::TempHome() + "/.local/share/Tarvel/Current/Welcome.dat";
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        for (const std::string& found :
             tarvel::test::KeyFilesHolding("mediafilename=Welcome.wav")) {
          if (found == welcome)
            return true;
        }
        return false;
      },
      kWelcomeWaitMs))
      << "no welcome record at " << welcome;
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kWelcomeWaitMs))
      << "the welcome dictation is selected";
  EXPECT_TRUE(
      RunLoopUntil([&] { return tarvel::test::LoudestCaptured(capture) > 0.1; }, kWelcomeWaitMs))
      << "the welcome is heard";
  EXPECT_EQ(0, tarvel::test::RunProgram({"import", "-silent", "-window", "root",
                                         tarvel::test::ScreenshotPath("welcome-first-start.png")})
                   .exitStatus);

  // Ctrl+U attaches a copy of the blank document to the welcome dictation and opens it.
  opener.Clear();
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel", kWelcomeWaitMs))
      << tarvel::test::KeyboardFocusReport();
  ASSERT_EQ(0, tarvel::test::RunProgram({"xdotool", "key", "ctrl+u"}).exitStatus);
  const std::string opened = opener.WaitForArguments(kWelcomeWaitMs);
  ASSERT_NE(std::string::npos, opened.find("Template.doc")) << opened;
  // The opener is handed a file URL of the copy.
  std::string copy = opened.substr(0, opened.find('\n'));
  ASSERT_EQ(0u, copy.rfind("file://", 0)) << copy;
  copy.erase(0, strlen("file://"));
  const std::string document = tarvel::test::ReadFileText(copy);
  EXPECT_EQ(0u, document.rfind("{\\rtf1", 0)) << opened << ": " << document;

  ASSERT_EQ(0, kill(program.pid, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(program.pid, kWelcomeWaitMs));
  program.pid = 0;
}

}  // namespace
