#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "platform/hotkeys/hot_keys.h"
#include "tests/support/transport_window_for_testing.h"

namespace {

using namespace tarvel::test;

constexpr uint32_t kF9KeyCode = 0x65;
constexpr int32_t kRate = TransportWindow::kRateHz;

// The normalised correlation of `length` heard frames from `heardFrom` with the reference's from
// `referenceFrom`.
double CorrelationAt(const std::vector<double>& heard,
                     int64_t heardFrom,
                     const std::vector<float>& reference,
                     int64_t referenceFrom,
                     int64_t length) {
  double sum = 0, heardEnergy = 0, referenceEnergy = 0;
  for (int64_t i = 0; i < length; ++i) {
    const double h = heard[heardFrom + i];
    const double r = reference[referenceFrom + i];
    sum += h * r;
    heardEnergy += h * h;
    referenceEnergy += r * r;
  }
  return sum / std::sqrt(heardEnergy * referenceEnergy + 1e-30);
}

// Where within `range` frames of `heardFrom` the heard sound best matches the reference from
// `referenceFrom`: the offset and its correlation.
std::pair<int64_t, double> BestOffset(const std::vector<double>& heard,
                                      int64_t heardFrom,
                                      const std::vector<float>& reference,
                                      int64_t referenceFrom,
                                      int64_t length,
                                      int64_t range) {
  std::pair<int64_t, double> best{0, -2};
  for (int64_t offset = -range; offset <= range; ++offset) {
    const double value = CorrelationAt(heard, heardFrom + offset, reference, referenceFrom, length);
    if (value > best.second)
      best = {offset, value};
  }
  return best;
}

// Play is on F9 in the hot-key store; the main window lists an espeak-ng dictation, selected,
// and plays it on a capturing virtual device. Presses reach the window headless.
class HotKeySoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsRegistry::SetUserString("Hotkey", "MaxID", "1");
    SettingsRegistry::SetUserString("Hotkey/0", "Command", "2");
    SettingsRegistry::SetUserString("Hotkey/0", "Key", "1694498816");  // F9
    SettingsRegistry::SetUserString("Settings", "backstep", "1000");
    w_ = std::make_unique<TransportWindow>(capture_);
    const std::string spoken = TempPath("spoken.wav");
    ASSERT_EQ(RunTool({"espeak-ng", "-w", spoken,
                       "The typist presses the play key and keeps it down. The dictation plays "
                       "once from its start, and a second press steps back one second."}),
              0);
    const std::string dat = w_->list->AddRecord(1, {{"name", "speech"}});
    wav_ = dat.substr(0, dat.size() - 4) + ".wav";
    ASSERT_TRUE(RunSox({spoken, "-r", std::to_string(kRate), "-b", "16", wav_}));
    w_->dialog->RefreshDictationList(0);
    ASSERT_NE(w_->dialog->selectedDictation, nullptr);
  }
  void F9(bool pressed) {
    hotkeys::SimulateHotKeyForTesting(kF9KeyCode, 0, pressed);
    runloop::Main().RunUntilIdle();
  }
  int64_t FramesPlayed() { return w_->hardware.DeviceState(w_->device)->framesPlayed.load(); }

  std::string capture_ = TempPath("heard.wav");
  std::unique_ptr<TransportWindow> w_;
  std::string wav_;
};

TEST_F(HotKeySoundTest, HeldF9PlaysOnceAndAPressWhilePlayingStepsBackOneSecond) {
  F9(true);
  ASSERT_TRUE(w_->Playing());
  for (int repeat = 0; repeat < 6; ++repeat) {
    w_->PlayFor(0.25);
    F9(true);  // the key repeats while held
  }
  F9(false);
  w_->PlayFor(0.3);
  const int64_t restartFrame = FramesPlayed();
  const int64_t heardMs = w_->HeardMs();
  F9(true);
  ASSERT_TRUE(w_->Playing());
  const int64_t restartMs = w_->dialog->position;
  EXPECT_NEAR(static_cast<double>(restartMs), heardMs - 1000.0, 1.0);
  w_->PlayFor(1.0);
  F9(false);
  w_.reset();  // closing the device completes the capture

  const std::vector<double> heard = CapturedChannel0(capture_);
  const std::vector<float> source = SoxFloatSamples(wav_, 16);
  ASSERT_GT(static_cast<int64_t>(heard.size()), restartFrame + kRate);
  EXPECT_NEAR(static_cast<double>(restartFrame) * 1000 / kRate, static_cast<double>(heardMs), 30);
  // Everything before the second press is the dictation's start, without a break.
  EXPECT_GT(CorrelationAt(heard, 0, source, 0, restartFrame), 0.99);
  // After it, the dictation from one second before where it was.
  const std::pair<int64_t, double> restart =
      BestOffset(heard, restartFrame, source, restartMs * kRate / 1000, kRate / 2, 2048);
  EXPECT_GT(restart.second, 0.99);
  EXPECT_LE(std::abs(restart.first), 1024) << "within one device period";
}

}  // namespace
