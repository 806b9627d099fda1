#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/settings/settings_registry.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;

constexpr int kLoadQuitWaitMs = 120000;  // a sanitizer build starting on a busy machine

// The main window's toolbar state in the settings ("1": shown); empty while none is stored.
std::string ToolbarState() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("ToolBarState", "Main", "", value);
  return value;
}

std::string SignalName(const ::testing::TestParamInfo<int>& info) {
  return info.param == SIGTERM ? "SIGTERM" : "SIGINT";
}

// The signals that end the program as a quit does: the end of the session (SIGTERM) and Ctrl-C in
// its terminal (SIGINT).
class X11SignalQuitProgramTest : public ::testing::TestWithParam<int> {};

// The program quits on the signal while it decodes a long file given on its command line into its
// data folder: the partial sound does not stay there, and the record waits, unfinished, for the
// next offer of the file.
TEST_P(X11SignalQuitProgramTest, QuittingMidLoadLeavesNoPartialSound) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  // Ten hours of silence: a small file that decodes to 576 MB.
  const std::string source = TempPath("long silence.flac");
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "8000", "-c", "1", "-b", "16", source, "trim", "0", "10:00:00"}));

  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({TARVEL_PROGRAM_PATH, source});
  ASSERT_GT(running, 0);
  std::string dat;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        dat = tarvel::test::LoadRecordOf(source, "loadcomplete=");
        return !dat.empty();
      },
      kLoadQuitWaitMs));
  const std::string wav = dat.substr(0, dat.size() - 4) + ".wav";
  ASSERT_TRUE(RunLoopUntil([&] { return access(wav.c_str(), F_OK) == 0; }, kLoadQuitWaitMs))
      << "the decode has begun";
  ASSERT_EQ(0, kill(running, GetParam()));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLoadQuitWaitMs)) << "quit, exit code 0";
  // On a busy machine the decode may end before the signal reaches it: a finished load keeps its
  // whole sound, and there was no quit mid-load to check.
  const std::string record = tarvel::test::ReadFileText(dat);
  if (record.find("loadcomplete=true") != std::string::npos)
    GTEST_SKIP() << "the decode ended before the signal reached it";
  EXPECT_NE(record.find("loadcomplete=false"), std::string::npos) << record;
  EXPECT_NE(0, access(wav.c_str(), F_OK)) << wav << " is left half written";
}

// The signal quits the program also while a modal window (the recover window) runs: the window
// ends, the main window quits as it always does and writes its settings, and the program exits
// with 0.
TEST_P(X11SignalQuitProgramTest, ASignalQuitsThroughAnOpenModalWindow) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({TARVEL_PROGRAM_PATH});
  ASSERT_GT(running, 0);
  tarvel::test::WindowGeometry window;
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &window); }, kLoadQuitWaitMs));
  tarvel::test::RunLoopFor(1000);
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+r"}).exitStatus);
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^Recover Old", &window); }, kLoadQuitWaitMs));
  // The main window writes its toolbar's state as it quits; nothing has written it yet.
  EXPECT_EQ("", ToolbarState());

  ASSERT_EQ(0, kill(running, GetParam()));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLoadQuitWaitMs)) << "quit, exit code 0";
  EXPECT_EQ("1", ToolbarState());
}

INSTANTIATE_TEST_SUITE_P(Signals,
                         X11SignalQuitProgramTest,
                         ::testing::Values(SIGTERM, SIGINT),
                         SignalName);

}  // namespace
