/*
 * Plays generated tones through the real player on virtual audio hardware and checks what the
 * device captured. The fixture installs the hardware, and PlayFor loads a sound file as a record,
 * builds the chain and moves the virtual clock by hand while the player's ring is filled in real
 * time. The tests then read the capture file and measure pitch, peak or loudness in stretches of
 * it. Each PlayFor call makes a new player, but the device and its count of played frames last for
 * the whole test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/player/dictation_player.h"
#include "app/mainwindow/player/multichannel_display.h"
#include "app/mainwindow/player/playback_chain.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_video_side_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_capture_for_testing.h"

namespace {

using tarvel::test::CapturedChannel0;
using tarvel::test::RunSox;
using tarvel::test::TempPath;

constexpr int32_t kSoundRateHz = 44100;
constexpr uint32_t kSoundPeriodFrames = 2048;

// The frequency of a steady tone from its rising zero crossings in [first, end).
double ToneHz(const std::vector<double>& s, int64_t first, int64_t end) {
  // Measuring between the first and last crossing makes the result independent of the phase at
  // which the range begins.
  int64_t firstCross = -1, lastCross = -1, crossings = 0;
  for (int64_t i = first + 1; i < end; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (firstCross < 0)
        firstCross = i;
      lastCross = i;
      ++crossings;
    }
  }
  // One crossing spans no full period, and first and last would be equal, making the divisor below
  // zero.
  if (crossings < 2)
    return 0;
  // Crossings at frames 100, 541 and 982 span two periods in 882 frames: 2 * 44100 / 882 = 100 Hz.
  return (crossings - 1) * static_cast<double>(kSoundRateHz) / (lastCross - firstCross);
}

double Peak(const std::vector<double>& s, int64_t first, int64_t end) {
  double peak = 0;
  for (int64_t i = first; i < end; ++i)
    peak = std::max(peak, std::fabs(s[i]));
  return peak;
}

class DictationPlayerSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = hardware_.AddDevice(
        tarvel::test::CaptureOutputConfig(capture_, kSoundRateHz, kSoundPeriodFrames));
    installed_ = coreaudio::InstallHardwareForTesting(&hardware_);
    // At strength 0 ApplyRangeCompression returns without adding a compressor, which would
    // otherwise alter the levels measured here.
    SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "0");
  }
  void TearDown() override { installed_.Restore(); }

  // Loads `wav` as a sound record, builds the chain, lets `prepare` add stages, plays until
  // `seconds` were heard and stops. The capture of the device then holds what was played.
  void PlayFor(const std::string& wav,
               double seconds,
               const std::function<void(DictationPlayer&)>& prepare) {
    const std::string dat = TempPath("00000002.dat");
    // Only the name after the last slash is stored. No media type is written, so Load takes its
    // default of 0 and opens the file as a plain WAV.
    IniFile::WriteString(dat.c_str(), "file", "mediafilename",
                         wav.substr(wav.rfind('/') + 1).c_str());
    Dictation record(dat.c_str());
    DictationPlayer player(std::make_unique<RecordingVideoSide>());
    ASSERT_EQ(player.Load(nullptr, &record), 0);
    LMCDisp channels;
    HiddenPlaybackChainWindow window;
    ASSERT_TRUE(BuildPlaybackChain(player, channels, window, false));
    // Stages must be added before Play, which hands the processed source to the player.
    prepare(player);
    auto& state = *hardware_.DeviceState(device_);
    // The target counts on from the frames already played, because a second PlayFor in the same
    // test uses the same device.
    const int64_t frames = state.framesPlayed.load() + static_cast<int64_t>(seconds * kSoundRateHz);
    ASSERT_TRUE(player.Play());
    // Rounded up so that each step covers a full period: 2048 frames at 44100 Hz last 46439.9 us,
    // giving 46440.
    const int64_t periodUs =
        (int64_t{kSoundPeriodFrames} * 1000000 + kSoundRateHz - 1) / kSoundRateHz;
    while (state.framesPlayed.load() < frames) {
      runloop::Main().RunUntilIdle();
      // Waits in real time until a period is queued or the source has ended, so that the virtual
      // clock does not outrun the filling and put gaps in the capture. The 500 passes bound the
      // wait if filling stalls.
      for (int wait = 0; wait < 500 && !player.player.fillEnded.IsSet() &&
                         player.player.output.ring.QueuedFrames() < kSoundPeriodFrames;
           ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      hardware_.Clock().AdvanceUs(periodUs);
    }
    player.Stop();
    runloop::Main().RunUntilIdle();
  }

  std::string capture_ = TempPath("heard.wav");
  coreaudio::VirtualHardware hardware_;
  coreaudio::AudioObjectId device_ = 0;
  ScopedRestore installed_;
};

// Twenty seconds of eight 2.5 s marker tones played with pausing: 5 s, a pause of 2.5 s, then
// 7.5 s from 2.5 s on, a pause, 7.5 s from 7.5 s on.
TEST_F(DictationPlayerSoundTest, PausingPlaysOverlappingStretchesWithSilenceBetween) {
  const double kMarkers[] = {300, 500, 700, 900, 1100, 1300, 1500, 1700};
  std::vector<std::string> parts;
  for (int i = 0; i < 8; ++i) {
    parts.push_back(TempPath("marker" + std::to_string(i) + ".wav"));
    ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "1", "-b", "16", parts.back(), "synth", "2.5",
                        "sine", std::to_string(static_cast<int>(kMarkers[i])), "vol", "0.5"}));
  }
  const std::string markers = TempPath("markers.wav");
  std::vector<std::string> join = parts;
  join.push_back(markers);
  ASSERT_TRUE(RunSox(join));

  PlayFor(markers, 25.5, [](DictationPlayer& player) {
    // A speed this close to 1 adds no stage of its own, so EnablePausing wraps the chain as it was
    // built.
    ASSERT_TRUE(player.SetSpeed(1.0));
    ASSERT_TRUE(player.EnablePausing());
  });
  const std::vector<double> heard = CapturedChannel0(capture_);
  // Playback may begin with silence, so the slots are counted from the first sample that reaches
  // 0.01; that must come within one second.
  int64_t start = 0;
  while (start < static_cast<int64_t>(heard.size()) && std::fabs(heard[start]) < 0.01)
    ++start;
  ASSERT_LT(start, kSoundRateHz);
  // Per 2.5 s slot of what was heard: the marker (1-based), 0 for silence.
  const int expected[] = {1, 2, 0, 2, 3, 4, 0, 4, 5, 6};
  // A slot is 110250 frames. The margin takes 4410 frames, 0.1 s, off both ends, so that changes
  // at slot borders stay out of the measurement.
  const int64_t slot = kSoundRateHz * 5 / 2;
  const int64_t margin = kSoundRateHz / 10;
  ASSERT_GE(static_cast<int64_t>(heard.size()), start + 10 * slot);
  for (int i = 0; i < 10; ++i) {
    const int64_t first = start + i * slot + margin;
    const int64_t end = start + (i + 1) * slot - margin;
    if (expected[i] == 0) {
      EXPECT_LT(Peak(heard, first, end), 1e-6) << "slot " << i;
    } else {
      // The markers lie 200 Hz apart, so a tolerance of 2 Hz cannot take one for another.
      EXPECT_NEAR(ToneHz(heard, first, end), kMarkers[expected[i] - 1], 2.0) << "slot " << i;
      // The tones were made at half of full scale, so a peak above 0.45 shows they arrive nearly
      // unchanged.
      EXPECT_GT(Peak(heard, first, end), 0.45) << "slot " << i;
    }
  }
}

TEST_F(DictationPlayerSoundTest, OutputVolumeLowersWhatIsHeard) {
  const std::string tone = TempPath("tone.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "2", "sine",
                      "1000", "vol", "0.5"}));
  double rms[2] = {0, 0};
  const char* volumes[2] = {"0", "-6"};
  for (int v = 0; v < 2; ++v) {
    SettingsRegistry::SetUserString("Settings", "soundoutvolume", volumes[v]);
    PlayFor(tone, 1.5, [](DictationPlayer&) {});
    const std::vector<double> heard = CapturedChannel0(capture_);
    ASSERT_GT(heard.size(), static_cast<size_t>(kSoundRateHz));
    // The sum covers the second half of the first second, 22050 samples, which keeps the start of
    // playback out of the average.
    double sum = 0;
    for (int64_t i = kSoundRateHz / 2; i < kSoundRateHz; ++i)
      sum += heard[i] * heard[i];
    rms[v] = std::sqrt(sum / (kSoundRateHz / 2));
  }
  // Comparing the two runs cancels the tone's own level: -6 dB is an amplitude ratio of about
  // 0.501.
  EXPECT_NEAR(20 * std::log10(rms[1] / rms[0]), -6.0, 0.05);
}

}  // namespace
