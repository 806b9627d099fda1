// The built program given DSS recordings on its command line: without a display it makes a
// dictation of the recording's length; under the X server the dictation plays for that length on
// the virtual sound device, and an encrypted recording is reported as encrypted.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/dss_file_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::TempPath;

constexpr int kDssProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
// A recording of about 3 seconds: 126 frames of 264 samples at 11025 Hz.
constexpr int kDssFrames = 126;

std::string WriteDss(const char* name, const char* marker) {
  tarvel::test::DssFileSpec spec;
  spec.frames = kDssFrames;
  spec.marker = marker;
  const std::string path = TempPath(name);
  EXPECT_TRUE(tarvel::test::WriteFileBytes(path, tarvel::test::BuildDssFile(spec)));
  return path;
}

double DssSeconds() {
  tarvel::test::DssFileSpec spec;
  spec.frames = kDssFrames;
  return double(tarvel::test::DssFileSamples(spec)) / tarvel::test::kDssSpRateHz;
}

// The frames of the record's sound (its .wav beside the key file); -1 while it cannot be read.
int64_t RecordSoundFrames(const std::string& dat, int* rateHz) {
  tarvel::test::SoxFileInfo info;
  if (dat.empty() || !tarvel::test::SoxInfo(dat.substr(0, dat.size() - 4) + ".wav", &info))
    return -1;
  *rateHz = info.rateHz;
  return info.frames;
}

// First and last frame of channel 0 of what the virtual device wrote (32-bit stereo frames after
// a 44-byte header) that is louder than `floor`; {-1, -1} when none is.
std::pair<int64_t, int64_t> AudibleSpan(const std::string& capture, double floor) {
  std::ifstream file(capture, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::pair<int64_t, int64_t> span{-1, -1};
  for (size_t at = 44; at + 8 <= bytes.size(); at += 8) {
    int32_t sample = 0;
    memcpy(&sample, bytes.data() + at, sizeof sample);
    if (std::fabs(sample / 2147483648.0) > floor) {
      const int64_t frame = int64_t(at - 44) / 8;
      if (span.first < 0)
        span.first = frame;
      span.second = frame;
    }
  }
  return span;
}

// The rate in the header of what the virtual device writes (it plays at the dictation's rate).
int CaptureRateHz(const std::string& capture) {
  std::ifstream file(capture, std::ios::binary);
  char header[28] = {};
  if (!file.read(header, sizeof header))
    return 0;
  uint32_t rateHz = 0;
  memcpy(&rateHz, header + 24, sizeof rateHz);
  return int(rateHz);
}

void EndProgram(pid_t pid) {
  ASSERT_EQ(0, kill(pid, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(pid, kDssProgramWaitMs));
}

TEST(X11DssProgramTest, WithoutADisplayARecordingBecomesADictationOfItsLength) {
  const std::string dss = WriteDss("dictated.dss", "dss");
  tarvel::test::SkipSetupWizardForTesting();
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", TempPath("heard.wav").c_str(), 1);
  unsetenv("DISPLAY");
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), dss});
  ASSERT_GT(running, 0);
  std::string dat;
  const bool loaded = tarvel::test::WaitUntil(
      [&] { return !(dat = tarvel::test::LoadRecordOf(dss, "loadcomplete=true")).empty(); },
      kDssProgramWaitMs);
  EndProgram(running);
  ASSERT_TRUE(loaded) << "no record of " << dss << " completed its load";
  int rateHz = 0;
  EXPECT_EQ(RecordSoundFrames(dat, &rateHz),
            int64_t(kDssFrames) * tarvel::test::kDssSpFrameSamples);
  EXPECT_EQ(rateHz, tarvel::test::kDssSpRateHz);
}

TEST(X11DssProgramTest, ARecordingPlaysForItsLengthAndAnEncryptedOneIsReported) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const std::string dss = WriteDss("dictated.dss", "dss");
  const std::string capture = TempPath("heard.wav");
  tarvel::test::SkipSetupWizardForTesting();
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture.c_str(), 1);
  tarvel::test::ProgramStopper program{
      tarvel::test::StartProgram({tarvel::test::ProgramPath(), dss})};
  ASSERT_GT(program.pid, 0);
  ASSERT_TRUE(
      RunLoopUntil([&] { return !tarvel::test::LoadRecordOf(dss, "loadcomplete=true").empty(); },
                   kDssProgramWaitMs))
      << "no record of " << dss << " completed its load";
  ASSERT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kDssProgramWaitMs))
      << "the list selects the new dictation";
  EXPECT_EQ(tarvel::test::LoudestCaptured(capture), 0.0)
      << "nothing plays before the key; heard from frame " << AudibleSpan(capture, 0.01).first
      << " to " << AudibleSpan(capture, 0.01).second;

  // F9, the system-wide Play key, plays it to its end.
  ASSERT_EQ(0, tarvel::test::RunProgram({"xdotool", "key", "F9"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::LoudestCaptured(capture) > 0.05; },
                           kDssProgramWaitMs))
      << "the recording is heard";
  // Heard for the recording's length: the span from the first to the last audible frame grows
  // to it (a recording cut short never gets there).
  const double seconds = DssSeconds();
  std::pair<int64_t, int64_t> span;
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        span = AudibleSpan(capture, 0.01);
        return span.first >= 0 &&
               span.second - span.first >= (seconds - 0.15) * CaptureRateHz(capture);
      },
      kDssProgramWaitMs))
      << "heard from frame " << span.first << " to " << span.second;
  ASSERT_GT(CaptureRateHz(capture), 0);
  EXPECT_NEAR(double(span.second - span.first) / CaptureRateHz(capture), seconds, 0.15);
  int rateHz = 0;
  EXPECT_EQ(RecordSoundFrames(tarvel::test::LoadRecordOf(dss, "loadcomplete=true"), &rateHz),
            int64_t(kDssFrames) * tarvel::test::kDssSpFrameSamples);

  // An encrypted recording handed over by a second start: its record keeps the reason.
  const std::string locked = WriteDss("locked.dss", "enc");
  EXPECT_EQ(0, tarvel::test::RunProgram({tarvel::test::ProgramPath(), locked}, kDssProgramWaitMs)
                   .exitStatus);
  const std::string reason = "Cannot open the file \"" + locked + "\" because it is encrypted.";
  EXPECT_TRUE(RunLoopUntil([&] { return !tarvel::test::LoadRecordOf(locked, reason).empty(); },
                           kDssProgramWaitMs))
      << "the record of " << locked << " gives the reason";
  EXPECT_EQ(0, tarvel::test::RunProgram({"import", "-silent", "-window", "root",
                                         tarvel::test::ScreenshotPath("dss-encrypted.png")})
                   .exitStatus);
  EndProgram(program.pid);
  program.pid = 0;
}

}  // namespace
