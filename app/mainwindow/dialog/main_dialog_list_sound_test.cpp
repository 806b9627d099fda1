#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/transport_window_for_testing.h"
#include "tests/support/virtual_capture_for_testing.h"

namespace {

using namespace tarvel::test;

constexpr int32_t kSpeechRateHz = TransportWindow::kRateHz;

// A listed dictation of espeak-ng speech played through the main window's player glue on a
// virtual output device whose capture keeps what was heard.
class DictationListSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = std::make_unique<TransportWindow>(capture_);
    const std::string spoken = TempPath("spoken.wav");
    ASSERT_EQ(RunTool({"espeak-ng", "-w", spoken,
                       "Dictation for the main window. The player starts where the typist left "
                       "off, one and a half seconds in."}),
              0);
    path_ = w_->list->AddRecord(1, {{"name", "speech"}, {"PlaybackPosition", "1500"}});
    wav_ = path_.substr(0, path_.size() - 4) + ".wav";
    // The speech, then silence up to 15 s.
    ASSERT_TRUE(RunSox({spoken, "-r", std::to_string(kSpeechRateHz), "-b", "16", wav_, "pad", "0",
                        "15", "trim", "0", "15"}));
  }

  std::string capture_ = TempPath("heard.wav");
  std::unique_ptr<TransportWindow> w_;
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
    for (size_t i = range; i < length; ++i) {
      const double h = heard[i + lag];
      const double r = reference[i];
      sum += h * r;
      heardEnergy += h * h;
      referenceEnergy += r * r;
    }
    values.push_back(sum / std::sqrt(heardEnergy * referenceEnergy + 1e-30));
  }
  return values;
}

TEST_F(DictationListSoundTest, TheSelectedDictationPlaysFromItsStoredPosition) {
  w_->dialog->RefreshDictationList(0);
  ASSERT_NE(w_->dialog->selectedDictation, nullptr);
  EXPECT_EQ(w_->dialog->position, 1500);
  ASSERT_TRUE(w_->dialog->playerGlue.Play());
  w_->PlayFor(2.0);
  w_.reset();  // closing the window closes the device, which completes the capture

  const std::vector<double> heard = CapturedChannel0(capture_);
  const std::vector<float> source = SoxFloatSamples(wav_, 16);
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
  EXPECT_EQ(best - kRange, 0);
  EXPECT_GT(correlation[kRange], 0.99);
}

// A playing player tells its position many times a tenth of a second; the time in the title
// shows each new tenth of the shown time, in every time mode: the record's offset and the time
// left turn it at other positions than the time played.
TEST_F(DictationListSoundTest, PositionNoticesWhilePlayingShowEveryNewTenthOfTheShownTime) {
  w_->dialog->RefreshDictationList(0);
  ASSERT_NE(w_->dialog->selectedDictation, nullptr);
  IniFile::WriteString(path_.c_str(), Dictation::kTimeSection, Dictation::kOffsetKey, "50");
  struct Case {
    int timeMode;
    std::vector<std::pair<int64_t, int64_t>> positionAndShownMs;
  };
  const Case cases[] = {
      {0, {{1000, 1050}, {1049, 1099}, {1050, 1100}, {1120, 1170}}},
      {2, {{1000, 9050}, {1040, 9010}, {1060, 8990}, {1110, 8940}}},  // of 10.05 s
  };
  for (const Case& c : cases) {
    SettingsRegistry::SetUserInt(Dictation::kSettingsSection, Dictation::kTimeModeName, c.timeMode);
    w_->dialog->length = 10050;
    w_->dialog->position = 0;
    w_->dialog->UpdatePositionDisplay();
    w_->dialog->playerGlue.player.playing = true;  // the notices of a player that plays
    for (const auto& [positionMs, shownMs] : c.positionAndShownMs) {
      LSoundTime notice = positionMs;
      w_->dialog->OnPosition(&notice, 0);
      char time[kTimeTextSize];
      FormatTimePosition(time, PositionTimeFormat(), shownMs, kTimePlain);
      const std::string title = w_->dialog->window->Title();
      EXPECT_EQ(time, title.substr(0, title.find(' ')))
          << "time mode " << c.timeMode << ", position " << positionMs;
    }
    w_->dialog->playerGlue.player.playing = false;
  }
  SettingsRegistry::SetUserInt(Dictation::kSettingsSection, Dictation::kTimeModeName, 0);
}

TEST_F(DictationListSoundTest, NextBookmarkWhilePlayingSkipsTheNextMomentAndAfterStoppingTakesIt) {
  w_->dialog->RefreshDictationList(0);
  Dictation* record = w_->dialog->selectedDictation;
  ASSERT_NE(record, nullptr);
  record->bookmarks.Add(12000, 0, "");
  record->bookmarks.Add(11200, 0, "");
  ASSERT_TRUE(w_->dialog->playerGlue.Play());
  w_->PlayFor(0.1);
  ASSERT_TRUE(w_->dialog->playerGlue.player.playing);
  w_->dialog->position = 10000;
  w_->dialog->playerGlue.SetPosition(10000);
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
