/*
 * Plays real audio through a dialog whose output device is simulated and recorded to a WAV file.
 * One case checks that a dictation arriving during playback is listed without taking the selection
 * or stopping the sound. The other lets the arrival sound run to its end, destroys the window,
 * then reads the recording and measures the tone's loudness. Device time moves only when the clock
 * is advanced, while the player fills its buffer in real time, so the two have to be kept in step.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/queue/load_messages.h"
#include "gui/byid/list_operations.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/sine_fit.h"
#include "tests/support/transport_window_for_testing.h"

namespace {

using namespace tarvel::test;

class ThreadMessagesSoundTest : public ::testing::Test {
 protected:
  void Arrive(const std::string& path) {
    w_->dialog->OnThreadMessage(kLoadMsgRecordChanged, path.c_str(), path.size() + 1);
    runloop::Main().RunUntilIdle();
  }

  // Declared before the window because the window's initializer takes this path.
  std::string capture_ = TempPath("heard.wav");
  std::unique_ptr<TransportWindow> w_ = std::make_unique<TransportWindow>(capture_);
};

TEST_F(ThreadMessagesSoundTest, ANewDictationWhilePlayingIsListedButNotSelected) {
  w_->AddSoundRecord(1, {"synth", "3", "sine", "300"});
  w_->dialog->RefreshDictationList(0);
  w_->dialog->Play(false);
  ASSERT_TRUE(w_->Playing());
  Arrive(w_->list->AddRecord(2, {{"name", "arrived"}}));
  EXPECT_GE(w_->list->RowNamed("arrived"), 0);
  EXPECT_EQ(static_cast<int>(ListGetFirstSelected(w_->dialog, kDictationListId)),
            w_->list->RowNamed("dictation 1"));
  EXPECT_TRUE(w_->Playing());
}

TEST_F(ThreadMessagesSoundTest, TheArrivalSoundPlaysOnTheOutputDevice) {
  const std::string sound = TempPath("arrival.wav");
  ASSERT_TRUE(RunSox({"-n", "-r", "44100", "-c", "2", "-b", "16", sound, "synth", "0.5", "sine",
                      "1000", "vol", "0.5"}));
  SettingsRegistry::SetUserString("Settings", "playsnd", "1");
  SettingsRegistry::SetUserString("Settings", "playsndwav", sound.c_str());
  Arrive(w_->list->AddRecord(1, {{"name", "arrived"}}));
  auto& notice = w_->dialog->player;
  ASSERT_TRUE(notice.playing);

  // The device's clock runs period by period until the notice has played.
  auto& state = *w_->hardware.DeviceState(w_->device);
  // Rounded up to the next microsecond, so one advance is never shorter than a full period.
  const int64_t periodUs =
      (int64_t{TransportWindow::kPeriodFrames} * 1000000 + TransportWindow::kRateHz - 1) /
      TransportWindow::kRateHz;
  for (int period = 0; period < 40 && notice.playing; ++period) {
    runloop::Main().RunUntilIdle();
    // Gives the filling side up to about 500 ms to queue a full period before the clock moves;
    // once filling has ended, a shorter remainder is accepted.
    for (int wait = 0; wait < 500 && !notice.fillEnded.IsSet() &&
                       notice.output.ring.QueuedFrames() < TransportWindow::kPeriodFrames;
         ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w_->hardware.Clock().AdvanceUs(periodUs);
  }
  // The sound file holds 22050 frames, half a second at 44100 Hz.
  EXPECT_GE(state.framesPlayed.load(), 20000);
  EXPECT_EQ(w_->dialog->transportState, 0) << "the notice is not the dictation's transport";
  w_.reset();
  const std::vector<double> heard = CapturedChannel0(capture_);
  const std::vector<float> samples(heard.begin(), heard.end());
  ASSERT_GT(samples.size(), 20000u);
  double coef[3];
  FitSine(samples, 1, 0, 1000, TransportWindow::kRateHz, 2000, 20000, coef);
  // The hypotenuse of the two fitted coefficients is the amplitude whatever the phase, to compare
  // with sox's volume of 0.5.
  EXPECT_NEAR(std::hypot(coef[0], coef[1]), 0.5, 0.05);
}

}  // namespace
