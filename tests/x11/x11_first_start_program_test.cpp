// The built program on a fresh HOME, as a new user meets it: the default hot keys exist from the
// first start, so F9 plays the loaded dictation while another client has the keyboard focus; a
// file that cannot be played is reported (and logged) instead of being listed silently.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempHome;
using tarvel::test::TempPath;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine

// The loudest sample the virtual device has captured so far (channel 0 of its 32-bit stereo
// frames after the 44-byte header, whose sizes are only written when the device closes).
double LoudestCaptured(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  double loudest = 0;
  for (size_t at = 44; at + 8 <= bytes.size(); at += 8) {
    int32_t sample = 0;
    std::memcpy(&sample, bytes.data() + at, sizeof sample);
    loudest = std::max(loudest, std::fabs(sample / 2147483648.0));
  }
  return loudest;
}

// True when a record in the home folder was loaded from `source` and its load has ended ("true"
// or, with a reason, "false").
bool RecordOf(const std::string& source, const char* needle) {
  const tarvel::test::ProgramResult found =
      RunProgram({"grep", "-rl", "--include=*.dat", "-F", source, TempHome()});
  if (found.exitStatus != 0 || found.output.empty())
    return false;
  const std::string dat = found.output.substr(0, found.output.find('\n'));
  return tarvel::test::ReadFileText(dat).find(needle) != std::string::npos;
}

std::string LoggedText() {
  const tarvel::test::ProgramResult listed =
      RunProgram({"find", TempHome(), "-name", "*Tarvel Log.txt"});
  std::string text;
  size_t from = 0;
  for (size_t end; (end = listed.output.find('\n', from)) != std::string::npos; from = end + 1)
    text += tarvel::test::ReadFileText(listed.output.substr(from, end - from));
  return text;
}

// Pixels of the screen in the colour of the notice bar's warning style.
int WarningPixels() {
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  int count = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      count += shot.At(x, y) == tarvel::test::Rgb(232, 115, 115);
  return count;
}

TEST(X11FirstStartProgramTest, F9PlaysOnAFreshHomeAndACorruptFileIsReported) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string letter = TempPath("letter.wav");
  ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "44100", "-c", "1", "-b", "16", letter, "synth",
                                    "60", "sine", "440", "vol", "0.5"}));
  const std::string capture = TempPath("heard.wav");
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture.c_str(), 1);

  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({TARVEL_PROGRAM_PATH, letter});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(RunLoopUntil(
      [] {
        return RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel"}).exitStatus ==
               0;
      },
      kProgramWaitMs));
  ASSERT_TRUE(RunLoopUntil([&] { return RecordOf(letter, "loadcomplete=true"); }, kProgramWaitMs));
  tarvel::test::RunLoopFor(1000);  // the list selects the new dictation and loads it

  // Another client takes the keyboard focus; F9 is the system-wide Play key.
  const pid_t xlogo = tarvel::test::StartProgram({"xlogo"});
  std::string id;
  ASSERT_TRUE(RunLoopUntil([&] {
    id = RunProgram({"xdotool", "search", "--class", "xlogo"}).output;
    return !id.empty();
  }));
  id = id.substr(0, id.find('\n'));
  ASSERT_EQ(0, RunProgram({"xdotool", "windowfocus", "--sync", id}).exitStatus);
  EXPECT_EQ(LoudestCaptured(capture), 0.0) << "nothing plays before the key";
  EXPECT_LT(WarningPixels(), 100) << "no warning yet";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "F9"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return LoudestCaptured(capture) > 0.3; }, kProgramWaitMs))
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
  EXPECT_EQ(0, RunProgram({TARVEL_PROGRAM_PATH, broken}, kProgramWaitMs).exitStatus);
  const std::string corrupt = "Cannot open the file \"" + broken + "\" because it is corrupt.";
  EXPECT_TRUE(RunLoopUntil([&] { return RecordOf(broken, corrupt.c_str()); }, kProgramWaitMs))
      << "the record keeps the reason";
  EXPECT_TRUE(
      RunLoopUntil([&] { return LoggedText().find(corrupt) != std::string::npos; }, kProgramWaitMs))
      << LoggedText();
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

}  // namespace
