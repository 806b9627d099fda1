/*
 * Plays synthesised speech through the main window's player into a virtual output device and
 * checks what was heard and where bookmark jumps land. The fixture installs the device, then opens
 * the window and lists one 15 s record stored at 1500 ms. Time moves only when the play helper
 * advances the device's clock, so a test starts the player first and then asks for a stretch of
 * sound. One test closes the window to complete the capture and correlates it with the source; the
 * other checks positions and transport state and never reads the capture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/virtual_capture_for_testing.h"

namespace {

using namespace tarvel::test;

constexpr int32_t kSpeechRateHz = 44100;
constexpr uint32_t kSpeechPeriodFrames = 1024;

// A listed dictation of espeak-ng speech played through the main window's player glue on a
// virtual output device whose capture keeps what was heard.
class DictationListSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ =
        hardware_.AddDevice(CaptureOutputConfig(capture_, kSpeechRateHz, kSpeechPeriodFrames));
    // The virtual hardware goes in before the window exists, so whatever the window opens is
    // already the capturing device.
    installed_ = coreaudio::InstallHardwareForTesting(&hardware_);
    SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "0");
    SetUpStoreFoldersForTesting();
    w_ = std::make_unique<DictationListWindow>();

    const std::string spoken = TempPath("spoken.wav");
    ASSERT_EQ(RunTool({"espeak-ng", "-w", spoken,
                       "Dictation for the main window. The player starts where the typist left "
                       "off, one and a half seconds in."}),
              0);
    path_ = w_->AddRecord(1, {{"name", "speech"}, {"PlaybackPosition", "1500"}});
    // Swaps the record path's last four characters for the audio extension. Padding and then
    // trimming gives 15 s however long the speech is, so bookmarks at 11200 and 12000 ms lie
    // inside the sound, and resampling to the device's rate lets samples be compared index by
    // index.
    wav_ = path_.substr(0, path_.size() - 4) + ".wav";
    // The speech, then silence up to 15 s.
    ASSERT_TRUE(RunSox({spoken, "-r", std::to_string(kSpeechRateHz), "-b", "16", wav_, "pad", "0",
                        "15", "trim", "0", "15"}));
  }
  void TearDown() override {
    // The window must go while the virtual hardware is still installed. If a test has already
    // closed it, this reset does nothing.
    w_.reset();
    installed_.Restore();
  }

  // Plays until `seconds` more were heard, period by period on the device's clock.
  void PlayFor(double seconds) {
    MainDialog& dialog = *w_->dialog;
    auto& state = *hardware_.DeviceState(device_);
    // The target counts from the frames already played, so repeated calls add up. At 44100 Hz, 0.1
    // s asks for 4410 more frames.
    const int64_t frames =
        state.framesPlayed.load() + static_cast<int64_t>(seconds * kSpeechRateHz);
    // Rounded up, so one step never falls short of a whole period: 1024 frames last 23219.95 µs
    // and give 23220.
    const int64_t periodUs =
        (int64_t{kSpeechPeriodFrames} * 1000000 + kSpeechRateHz - 1) / kSpeechRateHz;
    auto& player = dialog.playerGlue.player;
    while (state.framesPlayed.load() < frames) {
      runloop::Main().RunUntilIdle();
      // The ring is filled in real time while the device's clock stands still, so wait until a
      // full period is queued, or the device could run dry and capture a gap. Dividing by the
      // channels turns samples into frames. The wait ends early once filling has ended, and gives
      // up after 500 sleeps of 1 ms.
      for (int wait = 0;
           wait < 500 && !player.fillEnded.IsSet() &&
           player.output.ring.QueuedSamples() / player.output.ring.channels < kSpeechPeriodFrames;
           ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      hardware_.Clock().AdvanceUs(periodUs);
    }
  }

  std::string capture_ = TempPath("heard.wav");
  coreaudio::VirtualHardware hardware_;
  coreaudio::AudioObjectId device_ = 0;
  ScopedRestore installed_;
  std::unique_ptr<DictationListWindow> w_;
  std::string path_;
  std::string wav_;
};

// The normalised cross-correlation of `heard` against `reference` at each lag in [-range, range].
std::vector<double> CrossCorrelation(const std::vector<double>& heard,
                                     const std::vector<float>& reference,
                                     int range,
                                     size_t length) {
  std::vector<double> values;
  for (int lag = -range; lag <= range; ++lag) {
    double sum = 0, heardEnergy = 0, referenceEnergy = 0;
    // Starting at `range` keeps `i + lag` from going below zero at the most negative lag. `heard`
    // needs at least `length + range` samples and `reference` at least `length`.
    for (size_t i = range; i < length; ++i) {
      const double h = heard[i + lag];
      const double r = reference[i];
      sum += h * r;
      heardEnergy += h * h;
      referenceEnergy += r * r;
    }
    // The tiny term avoids dividing zero by zero on silence, which then scores 0. Entry `k`
    // belongs to lag `k - range`, and a peak at a positive lag means the sound came late.
    values.push_back(sum / std::sqrt(heardEnergy * referenceEnergy + 1e-30));
  }
  return values;
}

TEST_F(DictationListSoundTest, TheSelectedDictationPlaysFromItsStoredPosition) {
  w_->dialog->RefreshDictationList(0);
  ASSERT_NE(w_->dialog->selectedDictation, nullptr);
  EXPECT_EQ(w_->dialog->position, 1500);
  ASSERT_TRUE(w_->dialog->playerGlue.Play());
  PlayFor(2.0);
  w_.reset();  // closing the window closes the device, which completes the capture

  const std::vector<double> heard = CapturedChannel0(capture_);
  const std::vector<float> source = SoxFloatSamples(wav_, 16);
  // 1500 ms as a sample index: 44100 * 3 / 2 = 66150.
  const size_t from = kSpeechRateHz * 3 / 2;
  ASSERT_GT(source.size(), from + kSpeechRateHz);
  const std::vector<float> expected(source.begin() + from, source.end());
  constexpr int kRange = 1000;
  const size_t length = kSpeechRateHz / 2;  // half a second of speech
  ASSERT_GT(heard.size(), length + kRange);
  const std::vector<double> correlation = CrossCorrelation(heard, expected, kRange, length);
  int best = 0;
  for (int i = 0; i < static_cast<int>(correlation.size()); ++i) {
    if (correlation[i] > correlation[best])
      best = i;
  }
  // Index 1000 is lag 0, so playback must start on the exact sample; a start 10 samples late would
  // peak at index 1010.
  EXPECT_EQ(best - kRange, 0);
  EXPECT_GT(correlation[kRange], 0.99);
}

TEST_F(DictationListSoundTest, NextBookmarkWhilePlayingSkipsTheNextMomentAndAfterStoppingTakesIt) {
  w_->dialog->RefreshDictationList(0);
  Dictation* record = w_->dialog->selectedDictation;
  ASSERT_NE(record, nullptr);
  // Added latest first, so the expected 11200 below can't come from insertion order.
  record->bookmarks.Add(12000, 0, "");
  record->bookmarks.Add(11200, 0, "");
  ASSERT_TRUE(w_->dialog->playerGlue.Play());
  PlayFor(0.1);
  ASSERT_TRUE(w_->dialog->playerGlue.player.playing);
  w_->dialog->position = 10000;
  w_->dialog->playerGlue.SetPosition(10000);
  // From 10000 while playing, the bookmark 1200 ms ahead is passed over and the one 2000 ms ahead
  // is taken.
  w_->dialog->JumpToAdjacentBookmark(1);
  EXPECT_EQ(w_->dialog->position, 12000);
  // Stopped without the back-step (state 6), then playing again from the bookmark.
  EXPECT_EQ(w_->dialog->transportState, 1);
  EXPECT_TRUE(w_->dialog->playerGlue.player.playing);

  w_->dialog->playerGlue.Stop();
  runloop::Main().RunUntilIdle();
  ASSERT_FALSE(w_->dialog->playerGlue.player.playing);
  w_->dialog->position = 10000;
  w_->dialog->JumpToAdjacentBookmark(1);
  EXPECT_EQ(w_->dialog->position, 11200);
}

}  // namespace
