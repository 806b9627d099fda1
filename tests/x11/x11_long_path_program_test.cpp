#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/long_path_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

// The program started on a file whose path is too long to use (300 bytes): it says so, naming
// the path whole, and loads nothing, neither the file nor a cut path.

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempHome;

constexpr int kLongPathWaitMs = 120000;   // a sanitizer build starting on a busy machine
constexpr int kLongPathAlertWidth = 420;  // the message boxes are the only windows this wide

// A WAV file whose path has 300 bytes.
std::string MakeWavWith300BytePath() {
  const std::string path = tarvel::test::MakeFoldersFor300BytePath(".wav");
  EXPECT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", path, "synth", "1", "sine", "440"}));
  return path;
}

std::string RefusalOf(const std::string& path) {
  return "The path \"" + path +
         "\" is too long: it has 300 bytes, and at most 259 can be used. Please give the file a "
         "shorter name or move it to a folder nearer the top.";
}

// The program's log files in the temporary home, joined.
std::string ProgramLog() {
  return RunProgram({"find", TempHome(), "-name", "*Log.txt", "-exec", "cat", "{}", "+"}).output;
}

// True when a dictation record in the home folder names `text`.
bool AnyRecordNames(const std::string& text) {
  return !tarvel::test::KeyFilesHolding(text).empty();
}

// True while a message box is on the screen.
bool MessageBoxShows() {
  const auto found = RunProgram({"xdotool", "search", "--onlyvisible", "--name", ".*"});
  std::istringstream ids(found.output);
  for (std::string id; std::getline(ids, id);) {
    const auto geometry = RunProgram({"xdotool", "getwindowgeometry", "--shell", id});
    if (geometry.output.find("WIDTH=" + std::to_string(kLongPathAlertWidth) + "\n") !=
        std::string::npos)
      return true;
  }
  return false;
}

TEST(X11LongPathProgramTest, APathTooLongToUseGivesAMessageThatNamesIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  const std::string tooLong = MakeWavWith300BytePath();
  ASSERT_EQ(tooLong.size(), 300u);
  tarvel::test::SkipSetupWizardForTesting();

  // Under X: a message box, and the message in the log.
  pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), tooLong});
  ASSERT_GT(running, 0);
  EXPECT_TRUE(RunLoopUntil(MessageBoxShows, kLongPathWaitMs)) << "no message box showed";
  EXPECT_TRUE(RunLoopUntil(
      [&] { return ProgramLog().find(RefusalOf(tooLong)) != std::string::npos; }, kLongPathWaitMs))
      << "the log holds no refusal naming the path:\n"
      << ProgramLog();
  tarvel::test::SaveScreenshot("long-path-message.png");
  ASSERT_EQ(0, kill(running, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLongPathWaitMs)) << "quit on SIGTERM";
  const std::string cut = tooLong.substr(0, 259);
  EXPECT_FALSE(AnyRecordNames(cut)) << "a record was made of the file or of its cut path";

  // Without a display: the message in the log.
  RunProgram({"find", TempHome(), "-name", "*Log.txt", "-delete"});
  running =
      tarvel::test::StartProgram({"env", "-u", "DISPLAY", tarvel::test::ProgramPath(), tooLong});
  ASSERT_GT(running, 0);
  EXPECT_TRUE(RunLoopUntil(
      [&] { return ProgramLog().find(RefusalOf(tooLong)) != std::string::npos; }, kLongPathWaitMs))
      << "the log holds no refusal naming the path:\n"
      << ProgramLog();
  ASSERT_EQ(0, kill(running, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLongPathWaitMs)) << "quit on SIGTERM";
  EXPECT_FALSE(AnyRecordNames(cut)) << "a record was made of the file or of its cut path";
}

}  // namespace
