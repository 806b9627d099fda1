// Opening one CD track: from the files of a folder that stands for the mounted disc, or from the
// drive's raw blocks; the worker that opens it, its time-out and cancelling.

#include "audio/cd/cd_track_info.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/threads/thread.h"
#include "platform/disc/disc_virtual.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// A recording wait whose sleeps take real time, for opens that really run.
class SleepingWait : public RecordingWaitForTesting {
 public:
  using RecordingWaitForTesting::Sleep;
  bool Sleep(int ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return RecordingWaitForTesting::Sleep(ms);
  }
};

class CdTrackInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disc::InstallDiscHardwareForTesting(&hardware_);
    drive_ = hardware_.AddDrive();
  }
  void TearDown() override { disc::InstallDiscHardwareForTesting(nullptr); }

  disc::VirtualDiscHardware hardware_;
  std::shared_ptr<disc::VirtualDiscDrive> drive_;
  SleepingWait wait_;
  LSoundSource source_;
  char title_[260] = {};
};

TEST_F(CdTrackInfoTest, OpensTheTrackFileOfTheMountedVolume) {
  const std::string volume = TempPath("Audio CD");
  ASSERT_EQ(mkdir(volume.c_str(), 0700), 0);
  drive_->volumePath = volume;
  const std::pair<const char*, const char*> tracks[] = {
      {"1 Audio Track.aiff", "1"}, {"2 Audio Track.aiff", "2.5"}, {"12 Audio Track.aiff", "1"}};
  for (const auto& [name, seconds] : tracks) {
    ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "2", "-b", "16", volume + "/" + name, "synth",
                        seconds, "sine", "440"}));
  }
  ASSERT_EQ(LoadCdTrackInfo(&wait_, 0, 1, &source_, title_), 0);
  EXPECT_STREQ(title_, "Track 2");
  EXPECT_EQ(source_->GetLength(), 110250);
  EXPECT_EQ(wait_.log.substr(0, 64),
            "status0:Loading CD Track 2;status1:Getting Track Information...;");
  // A track the folder does not hold.
  EXPECT_EQ(LoadCdTrackInfo(&wait_, 0, 2, &source_, title_), 2);
  EXPECT_NE(source_.GetStatus(), kSourceUsable);
}

TEST_F(CdTrackInfoTest, WithoutAVolumeTheTrackIsReadFromTheDrivesBlocks) {
  // Two tracks of 2 and 3 seconds of 16-bit stereo made by sox, as the drive delivers them.
  const std::string raw = TempPath("disc.raw");
  ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", raw,
                      "synth", "5", "sine", "300", "sine", "500"}));
  drive_->image = ReadFileBytes(raw);
  ASSERT_EQ(drive_->image.size(), size_t{75 * 5} * disc::kAudioBlockBytes);
  drive_->tocAnswer = disc::MakeTocAnswer({0, 150, 375});
  ASSERT_EQ(LoadCdTrackInfo(&wait_, 0, 1, &source_, title_), 0);
  EXPECT_EQ(source_.GetRate(), 44100);
  ASSERT_EQ(source_->GetLength(), 225 * 588);
  std::vector<float> got = ReadFrames(source_, 225 * 588, 4000);
  const uint8_t* bytes = drive_->image.data() + 150 * disc::kAudioBlockBytes;
  for (size_t i = 0; i < got.size(); i += 331) {
    const int16_t sample = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    ASSERT_EQ(got[i], sample / 32768.0f) << i;
  }
  EXPECT_EQ(LoadCdTrackInfo(&wait_, 0, 2, &source_, title_), 2);  // only two tracks
}

// An opener that never finishes by itself: it waits until its worker is told to stop.
LSoundSource HangingOpener(LThread& worker, const CdTrackLocation&) {
  worker.Sleep(kWaitForever);
  return LSoundSource(kSourceCannotOpen);
}

TEST_F(CdTrackInfoTest, AnOpenOfMoreThan30SecondsFailsAndACancelStopsIt) {
  drive_->tocAnswer = disc::MakeTocAnswer({0, 150});
  // The wait's sleeps pass no real time: thirty seconds are three hundred of them.
  RecordingWaitForTesting wait;
  EXPECT_EQ(LoadCdTrackInfo(&wait, 0, 0, &source_, title_, &HangingOpener), 2);
  size_t sleeps = 0;
  for (size_t at = wait.log.find("sleep:100;"); at != std::string::npos;
       at = wait.log.find("sleep:100;", at + 1))
    ++sleeps;
  EXPECT_EQ(sleeps, 300u);
  EXPECT_NE(wait.log.find("status1:Waiting for the process to stop;"), std::string::npos);

  RecordingWaitForTesting cancelled;
  cancelled.cancelled = true;
  EXPECT_EQ(LoadCdTrackInfo(&cancelled, 0, 0, &source_, title_, &HangingOpener), 1);
}

}  // namespace
}  // namespace tarvel::test
