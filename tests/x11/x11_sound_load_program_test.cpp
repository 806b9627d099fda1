// The built program given sound files on its command line, without a display: a dictation holds
// the sound that decodes, never a length a header claims, and a file from which no sound decodes
// leaves a record that says so instead of an empty dictation marked complete.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::TempPath;

constexpr int kLoadWaitMs = 120000;  // a sanitizer build starting on a busy machine

// A G.726 WAV whose "fact" chunk claims 149 hours (a codec that FFmpeg decodes for us) becomes a
// dictation of the second it holds: the program's files are bounded at 4 MiB, so that a load that
// wrote the claim fails. Then an MPEG-4 file whose packets decode to nothing, handed over by a
// second start, leaves an incomplete record that gives the reason.
TEST(X11SoundLoadProgramTest, ADictationHoldsWhatDecodesAndAFileWithoutSoundSaysSo) {
  const std::string claiming = TempPath("claims hours.wav");
  const int64_t frames = tarvel::test::WriteG726WavClaimingForTesting(claiming, 0xFFFFFF00u);
  ASSERT_GT(frames, 7000);
  const std::string soundless = TempPath("soundless.mp4");
  ASSERT_TRUE(tarvel::test::WriteMp4WithPacketsOutOfTimeForTesting(soundless, 0));
  tarvel::test::SkipSetupWizardForTesting();
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", TempPath("heard.wav").c_str(), 1);
  unsetenv("DISPLAY");
  pid_t running = -1;
  {
    const tarvel::test::FileSizeLimitForTesting limit(4 << 20);  // the program inherits it
    running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), claiming});
  }
  ASSERT_GT(running, 0);
  std::string dat;
  const bool loaded = tarvel::test::WaitUntil(
      [&] { return !(dat = tarvel::test::LoadRecordOf(claiming, "loadcomplete=true")).empty(); },
      kLoadWaitMs);

  const std::string reason =
      "Cannot open the file \"" + soundless + "\" because no sound can be decoded from it.";
  bool refused = false;
  if (loaded) {
    EXPECT_EQ(
        0,
        tarvel::test::RunProgram({tarvel::test::ProgramPath(), soundless}, kLoadWaitMs).exitStatus);
    refused = tarvel::test::WaitUntil(
        [&] { return !tarvel::test::LoadRecordOf(soundless, reason).empty(); }, kLoadWaitMs);
  }
  ASSERT_EQ(0, kill(running, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kLoadWaitMs));
  ASSERT_TRUE(loaded) << "no record of " << claiming << " completed its load";
  tarvel::test::SoxFileInfo info;
  ASSERT_TRUE(tarvel::test::SoxInfo(dat.substr(0, dat.size() - 4) + ".wav", &info));
  EXPECT_EQ(info.frames, frames);
  ASSERT_TRUE(refused) << "no record of " << soundless << " gives the reason";
  EXPECT_FALSE(tarvel::test::LoadRecordOf(soundless, "loadcomplete=false").empty());
}

}  // namespace
