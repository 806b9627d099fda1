#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

constexpr int kLoadQuitWaitMs = 120000;  // a sanitizer build starting on a busy machine

// The key file of the record loaded from `source` (not a queued job naming it); empty while
// there is none.
std::string LoadedRecordOf(const std::string& source) {
  const tarvel::test::ProgramResult found =
      RunProgram({"grep", "-rl", "--include=*.dat", "-F", source, TempHome()});
  const std::string& out = found.output;
  for (size_t at = 0, end; found.exitStatus == 0 && at < out.size(); at = end + 1) {
    end = out.find('\n', at);
    if (end == std::string::npos)
      end = out.size();
    const std::string path = out.substr(at, end - at);
    if (tarvel::test::ReadFileText(path).find("loadcomplete=") != std::string::npos)
      return path;
  }
  return std::string();
}

// The program quits (SIGTERM, the end of the session) while it decodes a long file given on its
// command line into its data folder: the partial sound does not stay there, and the record waits,
// unfinished, for the next offer of the file.
TEST(X11LoadQuitProgramTest, QuittingMidLoadLeavesNoPartialSound) {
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
        dat = LoadedRecordOf(source);
        return !dat.empty();
      },
      kLoadQuitWaitMs));
  const std::string wav = dat.substr(0, dat.size() - 4) + ".wav";
  ASSERT_TRUE(RunLoopUntil([&] { return access(wav.c_str(), F_OK) == 0; }, kLoadQuitWaitMs))
      << "the decode has begun";
  ASSERT_EQ(0, kill(running, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLoadQuitWaitMs)) << "quit on SIGTERM";
  EXPECT_NE(0, access(wav.c_str(), F_OK)) << wav;
  EXPECT_NE(tarvel::test::ReadFileText(dat).find("loadcomplete=false"), std::string::npos);
}

}  // namespace
