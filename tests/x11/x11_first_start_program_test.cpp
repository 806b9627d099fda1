// The built program on a fresh HOME, as a new user meets it: the default hot keys exist from the
// first start, so F9 plays the loaded dictation while another client has the keyboard focus; a
// file that cannot be played is reported (and logged) instead of being listed silently.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine

// True when a record in the home folder was loaded from `source` and its load has ended ("true"
// or, with a reason, "false").
bool RecordOf(const std::string& source, const char* needle) {
  const std::vector<std::string> found = tarvel::test::KeyFilesHolding(source);
  return !found.empty() && tarvel::test::ReadFileText(found[0]).find(needle) != std::string::npos;
}

// Pixels of the screen in the colour of the notice bar's warning style.
int WarningPixels() {
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  // The bytes are read in place: a pixel query a pixel allocates, slow under the sanitizers.
  int count = 0;
  for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
    count += shot.rgb[i] == 232 && shot.rgb[i + 1] == 115 && shot.rgb[i + 2] == 115;
  return count;
}

TEST(X11FirstStartProgramTest, F9PlaysOnAFreshHomeAndACorruptFileIsReported) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  std::string letter, capture;
  const pid_t running =
      tarvel::test::StartProgramOnToneDictation(tarvel::test::ProgramPath(), &letter, &capture);
  ASSERT_GT(running, 0);
  ASSERT_TRUE(RunLoopUntil(
      [] {
        return RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel"}).exitStatus ==
               0;
      },
      kProgramWaitMs));
  ASSERT_TRUE(RunLoopUntil([&] { return RecordOf(letter, "loadcomplete=true"); }, kProgramWaitMs));
  // The list selects the new dictation and loads it.
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kProgramWaitMs));
  tarvel::test::RunLoopFor(500);

  // Another client takes the keyboard focus; F9 is the system-wide Play key.
  const pid_t xlogo = tarvel::test::StartProgram({"xlogo"});
  std::string id;
  ASSERT_TRUE(RunLoopUntil([&] {
    id = RunProgram({"xdotool", "search", "--class", "xlogo"}).output;
    return !id.empty();
  }));
  id = id.substr(0, id.find('\n'));
  ASSERT_EQ(0, RunProgram({"xdotool", "windowfocus", "--sync", id}).exitStatus);
  EXPECT_EQ(tarvel::test::LoudestCaptured(capture), 0.0) << "nothing plays before the key";
  EXPECT_LT(WarningPixels(), 100) << "no warning yet";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "F9"}).exitStatus);
  EXPECT_TRUE(
      RunLoopUntil([&] { return tarvel::test::LoudestCaptured(capture) > 0.3; }, kProgramWaitMs))
      << "the tone is heard";
  tarvel::test::RunLoopFor(500);
  const std::string shot = tarvel::test::ScreenshotPath("keys-playing.png");
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", shot}).exitStatus);
  tarvel::test::StopProgram(xlogo);

  // A kilobyte of random bytes named x.wav, handed over by a second launch: the user is told it
  // is corrupt, and the log keeps it.
  const std::string broken = TempPath("x.wav");
  {
    std::ofstream out(broken, std::ios::binary);
    uint32_t state = 2463534242u;
    for (int i = 0; i < 1024; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      out.put(static_cast<char>(state));
    }
  }
  EXPECT_EQ(0, RunProgram({tarvel::test::ProgramPath(), broken}, kProgramWaitMs).exitStatus);
  const std::string corrupt = "Cannot open the file \"" + broken + "\" because it is corrupt.";
  EXPECT_TRUE(RunLoopUntil([&] { return RecordOf(broken, corrupt.c_str()); }, kProgramWaitMs))
      << "the record keeps the reason";
  EXPECT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::ProgramLogText().find(corrupt) != std::string::npos; },
      kProgramWaitMs))
      << tarvel::test::ProgramLogText();
  // The window shows it in its warning strip (the notice bar's red).
  EXPECT_TRUE(RunLoopUntil([] { return WarningPixels() > 10000; }, kProgramWaitMs))
      << WarningPixels();
  tarvel::test::RunLoopFor(500);
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("keys-corrupt-file.png")})
                   .exitStatus);

  ASSERT_EQ(0, kill(running, SIGTERM));
  int status = 0;
  bool ended = false;
  RunLoopUntil(
      [&] {
        ended = waitpid(running, &status, WNOHANG) == running;
        return ended;
      },
      kProgramWaitMs);
  if (!ended) {
    kill(running, SIGKILL);
    waitpid(running, &status, 0);
  }
  EXPECT_TRUE(ended) << "quit on SIGTERM";
}

// The first start makes the program the default application of its dictation types through
// xdg-mime. Here a stand-in xdg-mime records its arguments and then holds until the test lets it
// go: the main window is on the screen while the registration still runs, and the registration
// ends with the arguments a real xdg-mime needs.
TEST(X11FirstStartProgramTest, TheMainWindowMapsWhileTheDesktopRegistrationStillRuns) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string programs = TempPath("held programs");
  const std::string arguments = TempPath("xdg-mime arguments");
  const std::string release = TempPath("xdg-mime release");
  const std::string ended = TempPath("xdg-mime ended");
  ASSERT_EQ(0, mkdir(programs.c_str(), 0700));
  {
    // It gives up after 240 s so that a failed test leaves nothing running.
    std::ofstream script(programs + "/xdg-mime");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << arguments << "'\ni=0\n"
           << "while [ ! -e '" << release
           << "' ] && [ $i -lt 2400 ]; do sleep 0.1; i=$((i+1)); done\n"
           << "echo \"$1\" >> '" << ended << "'\n";
  }
  ASSERT_EQ(0, chmod((programs + "/xdg-mime").c_str(), 0700));
  const char* inherited = getenv("PATH");
  const std::string path = inherited ? inherited : "";
  setenv("PATH", (programs + ":" + path).c_str(), 1);
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();

  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  EXPECT_TRUE(RunLoopUntil(
      [] {
        return RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel"}).exitStatus ==
               0;
      },
      kProgramWaitMs))
      << "the main window is on the screen while xdg-mime is held";
  const std::string registration =
      "default\ncom.Orvanto.tarvel.desktop\naudio/x-tarvel-dct\naudio/x-tarvel-dss\n"
      "audio/x-tarvel-dvs\naudio/x-tarvel-msv\n";
  EXPECT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::ReadFileText(arguments).find(registration) != std::string::npos; },
      kProgramWaitMs))
      << "xdg-mime default is started for the dictation types: "
      << tarvel::test::ReadFileText(arguments);
  EXPECT_EQ(tarvel::test::ReadFileText(ended).find("default"), std::string::npos)
      << "the registration was still held when the window was seen";

  std::ofstream(release) << "go";
  EXPECT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::ReadFileText(ended).find("default") != std::string::npos; },
      kProgramWaitMs))
      << "the registration ends once xdg-mime is let go";
  ASSERT_EQ(0, kill(running, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kProgramWaitMs)) << "quit on SIGTERM";
  setenv("PATH", path.c_str(), 1);
}

}  // namespace
