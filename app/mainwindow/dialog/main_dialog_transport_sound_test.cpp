#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "gui/byid/choice_operations.h"
#include "tests/support/sine_fit.h"
#include "tests/support/transport_window_for_testing.h"

namespace {

using namespace tarvel::test;

constexpr int kToneSeconds = 10;

// The frequency of second `s` of the tone dictation.
int SecondToneHz(int second) {
  return 300 + 100 * second;
}

// A listed dictation of ten one-second tones (300 Hz, 400 Hz, ... 1200 Hz), selected.
class TransportSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> args;
    for (int s = 0; s < kToneSeconds; ++s) {
      args.push_back(TempPath("tone" + std::to_string(s) + ".wav"));
      ASSERT_TRUE(RunSox({"-n", "-r", std::to_string(TransportWindow::kRateHz), "-c", "1", "-b",
                          "16", args.back(), "synth", "1", "sine", std::to_string(SecondToneHz(s)),
                          "vol", "0.5"}));
    }
    const std::string dat = w_->AddSoundRecord(1, {"synth", "1", "sine", "300"});
    args.push_back(dat.substr(0, dat.size() - 4) + ".wav");
    ASSERT_TRUE(RunSox(args));
    w_->dialog->RefreshDictationList(0);
    ASSERT_NE(w_->dialog->selectedDictation, nullptr);
    ASSERT_EQ(w_->dialog->length, kToneSeconds * 1000);
  }

  // Closes the device, which completes the capture, and returns what it heard.
  std::vector<float> Heard() {
    w_.reset();
    const std::vector<double> heard = CapturedChannel0(capture_);
    return std::vector<float>(heard.begin(), heard.end());
  }

  std::string capture_ = TempPath("heard.wav");
  std::unique_ptr<TransportWindow> w_ = std::make_unique<TransportWindow>(capture_);
};

// The amplitude of `hz` over the frames [from, to).
double ToneAmplitude(const std::vector<float>& heard, double hz, int64_t from, int64_t to) {
  double coef[3];
  FitSine(heard, 1, 0, hz, TransportWindow::kRateHz, from, to, coef);
  return std::hypot(coef[0], coef[1]);
}

// The tone of each tenth of a second heard: the second of the dictation whose tone is strongest
// (-1 for silence).
std::vector<int> HeardSeconds(const std::vector<float>& heard) {
  std::vector<int> seconds;
  const int64_t block = TransportWindow::kRateHz / 10;
  for (int64_t from = 0; from + block <= static_cast<int64_t>(heard.size()); from += block) {
    int best = -1;
    double bestAmplitude = 0.05;
    for (int s = 0; s < kToneSeconds; ++s) {
      const double amplitude = ToneAmplitude(heard, SecondToneHz(s), from, from + block);
      if (amplitude > bestAmplitude) {
        best = s;
        bestAmplitude = amplitude;
      }
    }
    seconds.push_back(best);
  }
  return seconds;
}

TEST_F(TransportSoundTest, JumpForwardWhilePlayingSkipsFiveSeconds) {
  w_->dialog->Play(false);
  ASSERT_TRUE(w_->Playing());
  w_->PlayFor(2.0);
  w_->dialog->JumpForward();
  EXPECT_EQ(w_->dialog->transportState, 1);
  w_->PlayFor(2.9);  // to just before the end
  const std::vector<int> seconds = HeardSeconds(Heard());

  // Seconds 0 and 1 whole, then from second 7 to the end; a block across a change may show
  // either side.
  std::vector<int> order;
  for (int s : seconds) {
    if (order.empty() || order.back() != s)
      order.push_back(s);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 7, 8, 9}));
  int second0 = 0, second1 = 0, second7 = 0;
  for (int s : seconds) {
    second0 += s == 0;
    second1 += s == 1;
    second7 += s == 7;
  }
  EXPECT_GE(second0, 9);
  EXPECT_GE(second1, 9);
  EXPECT_GE(second7, 8);  // the jump lands at 7 s and a little
}

TEST_F(TransportSoundTest, ThreeStepsDownLowerTheLevelBySixDecibels) {
  w_->dialog->Play(false);
  ASSERT_TRUE(w_->Playing());
  w_->PlayFor(0.5);
  for (int i = 0; i < 3; ++i)
    w_->dialog->VolumeDown();
  EXPECT_EQ(GetDBEditLevel(w_->dialog, 1008), -6);
  w_->PlayFor(0.4);
  const std::vector<float> heard = Heard();
  const int64_t rate = TransportWindow::kRateHz;
  ASSERT_GT(static_cast<int64_t>(heard.size()), rate * 9 / 10);
  // What was rendered before the steps, and what after (a period's slack around the change).
  const double before = ToneAmplitude(heard, 300, rate / 20, rate * 9 / 20);
  const double after = ToneAmplitude(heard, 300, rate * 11 / 20, rate * 17 / 20);
  EXPECT_NEAR(before, 0.5, 0.01);
  EXPECT_NEAR(20 * std::log10(after / before), -6.0, 0.1);
}

}  // namespace
