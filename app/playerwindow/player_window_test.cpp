/*
 * Drives a player window through its commands and methods on a virtual audio output, with a run
 * loop whose clock the tests move by hand, and checks pausing, slider mapping, scrubbing and the
 * waveform's thread. The fixture puts the few controls it needs into a native window and gives the
 * window a source that records its seeks, so a test can compare the window's position with the
 * frame the player was really sent to. Several tests set the window's state fields directly
 * instead of playing up to that state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "app/playerwindow/player_window.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_creation.h"
#include "gui/controls/button_impl.h"
#include "gui/sliders/track_bar_impl.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/fake_source.h"
#include "tests/support/virtual_output_for_testing.h"

namespace {

constexpr int32_t kPlayerRateHz = 8000;
constexpr int64_t kSoundFrames = 80000;  // 10 s

// Remembers where it was sent (the player's fill thread reads it meanwhile).
class SeekRecordingSource : public FakeSource {
 public:
  using FakeSource::FakeSource;
  void Seek(int64_t frame) override {
    {
      // The lock covers the list alone and is released before the base class seeks.
      std::lock_guard<std::mutex> hold(mutex_);
      seeks_.push_back(frame);
    }
    FakeSource::Seek(frame);
  }
  // Hands out a copy made under the lock, so a test can walk it while the fill thread may still
  // add entries.
  std::vector<int64_t> Seeks() {
    std::lock_guard<std::mutex> hold(mutex_);
    return seeks_;
  }

 private:
  std::mutex mutex_;
  std::vector<int64_t> seeks_;
};

class PlayerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<PlayerWindow>();
    window_->CreateNativeWindow(400, 200, appkit::kWindowStyleTitled, false, nullptr);
    auto slider = std::make_shared<LCocoaTrackBarImpl>(gfx::Rect(10, 10, 300, 20), window_.get());
    slider->SetTag(PlayerWindow::kPositionSliderId);
    window_->GetView()->AddSubview(slider);
    SetTrackBarRange(window_.get(), PlayerWindow::kPositionSliderId, 0, 1000);
    for (int id : {108, 109, 110, 112, 113})
      CreatePushButton(window_.get(), id, "B", 10 + (id - 108) * 40, 50, 36, 21);
    // The raw pointer stays beside the source handle so that tests can read the recorded seeks.
    sound_ = new SeekRecordingSource(kPlayerRateHz, 1, kSoundFrames);
    window_->playedSource = LSoundSource::Adopt(sound_);
    // Scrub excerpts are a 40th of the sound: the waveform is 40 pixels wide.
    window_->waveDisplay.width = 40;
    // In milliseconds: 80000 frames at 8000 Hz. One slider step of 1000 is therefore 10 ms.
    window_->length = 10000;
  }
  void TearDown() override {
    // Destroy runs while the window object still exists; draining the loop last keeps work queued
    // by one test out of the next.
    window_->Destroy();
    window_.reset();
    runloop::Main().RunUntilIdle();
  }
  bool Down(int id) { return AsButtonImpl(window_->GetControlView(id))->isDown(); }
  void Slide(int value) { SetTrackBarValue(window_.get(), PlayerWindow::kPositionSliderId, value); }
  void Command(uint32_t command) { window_->OnCommand(command, 0); }
  void Advance(int64_t ms) {
    runloop::Main().AdvanceClockForTesting(ms);
    runloop::Main().RunUntilIdle();
  }

  // Declared before the window, so it is built first and destroyed after it, and the window's
  // player never outlives its output.
  tarvel::test::VirtualOutputForTesting output_;
  std::unique_ptr<PlayerWindow> window_;
  SeekRecordingSource* sound_ = nullptr;
};

TEST_F(PlayerWindowTest, PauseWhileIdleGoesToTheStartAndPauseWhilePausedChangesNothing) {
  window_->position = 4321;
  window_->Pause();
  EXPECT_EQ(window_->position, 0);
  EXPECT_TRUE(window_->paused);
  EXPECT_TRUE(Down(109));
  EXPECT_FALSE(Down(110));
  EXPECT_FALSE(Down(108));

  window_->position = 777;
  // Unchecks the button by hand: the window is still paused, so a refresh would check it again and
  // show up below.
  SetCheckButtonState(window_.get(), 109, false);
  window_->Pause();
  EXPECT_EQ(window_->position, 777);
  EXPECT_FALSE(Down(109)) << "no refresh either";
}

TEST_F(PlayerWindowTest, PauseDuringAWindEndsItThroughClampPosition) {
  // No wind is really playing; wasStoppedBeforeWinding still has its initial 1, which stands for a
  // wind begun from a stopped player.
  window_->fastForwarding = true;
  window_->Pause();
  EXPECT_FALSE(window_->fastForwarding);
  EXPECT_TRUE(window_->paused) << "a fast-forward from a stopped player ends paused";
  window_->paused = false;
  window_->rewinding = true;
  window_->Pause();
  EXPECT_FALSE(window_->rewinding);
  EXPECT_FALSE(window_->paused);
}

TEST_F(PlayerWindowTest, SliderValuesMapOntoTheWholeLength) {
  struct Case {
    int value;
    LSoundTime position;
  };
  const Case cases[] = {{0, 0}, {1000, 10000}, {333, 3330}, {1, 10}};
  for (const Case& c : cases) {
    Slide(c.value);
    window_->OnPositionSliderMoved();
    EXPECT_EQ(window_->position, c.position) << c.value;
  }
  // 999 * 7 / 1000 is 6.993, which tells truncation from rounding.
  window_->length = 7;
  Slide(999);
  window_->OnPositionSliderMoved();
  EXPECT_EQ(window_->position, 6) << "truncated toward zero";
}

TEST_F(PlayerWindowTest, AReleaseWithin100MsSeeksWithoutAnExcerpt) {
  Command(PlayerWindow::kSliderPressedCommand);
  Slide(200);
  Command(PlayerWindow::kSliderMovedCommand);  // arms the scrub timer
  Advance(60);
  Slide(500);
  Command(PlayerWindow::kSliderMovedCommand);
  // 60 + 39 = 99 ms since the first move, one short of kScrubDelayMs. The 500 ms after the release
  // show that the timer no longer starts a scrub.
  Advance(39);
  Command(PlayerWindow::kSliderReleasedCommand);
  Advance(500);
  EXPECT_FALSE(window_->scrubbing);
  EXPECT_FALSE(window_->excerptPlayback.active);
  EXPECT_EQ(window_->excerptPlayback.excerpt, nullptr);
  EXPECT_FALSE(window_->player.playing);
  EXPECT_EQ(window_->position, 5000);

  // A drag held past 100 ms plays the excerpt, and the release plays on from the slider.
  Command(PlayerWindow::kSliderPressedCommand);
  Slide(300);
  Command(PlayerWindow::kSliderMovedCommand);
  Advance(99);
  EXPECT_FALSE(window_->scrubbing);
  Advance(1);
  ASSERT_TRUE(window_->scrubbing);
  EXPECT_TRUE(window_->player.playing);
  ASSERT_NE(window_->excerptPlayback.excerpt, nullptr);
  // 80000 / 40 = 2000 frames, a quarter of a second.
  EXPECT_EQ(window_->excerptPlayback.excerpt->length, kSoundFrames / 40);
  Slide(600);
  Command(PlayerWindow::kSliderMovedCommand);
  EXPECT_EQ(window_->position, 6000);
  // 6000 ms is frame 48000; less half the excerpt, 1000 frames, it starts at 47000.
  EXPECT_EQ(window_->excerptPlayback.excerpt->start, 48000 - kSoundFrames / 80);
  Command(PlayerWindow::kSliderReleasedCommand);
  EXPECT_FALSE(window_->scrubbing);
  EXPECT_FALSE(window_->excerptPlayback.active);
  EXPECT_EQ(window_->excerptPlayback.excerpt, nullptr);
  EXPECT_TRUE(window_->player.playing);
  const std::vector<int64_t> seeks = sound_->Seeks();
  // The excerpt's loop seeks the sound too, but only while it plays: the stop comes first.
  ASSERT_FALSE(seeks.empty());
  // Frame 48000, the slider's own place, not the excerpt's start at 47000.
  EXPECT_EQ(seeks.back(), 6000 * kPlayerRateHz / 1000) << "plays on from the slider";
}

TEST_F(PlayerWindowTest, AnExcerptMovedNearTheStartBeginsAtFrameZeroWithItsLength) {
  Slide(500);
  window_->StartExcerptPlayback();
  ASSERT_TRUE(window_->player.playing);
  ExcerptStream* excerpt = window_->excerptPlayback.excerpt;
  ASSERT_NE(excerpt, nullptr);
  const int64_t length = excerpt->length;
  ASSERT_GT(excerpt->start, 0);

  // Centring 2000 frames on frame 500 would start at -500, so the start is held at 0 and the
  // length is kept rather than cut.
  window_->excerptPlayback.MoveTo(length / 4);
  EXPECT_EQ(excerpt->start, 0);
  EXPECT_EQ(excerpt->length, length);
  EXPECT_EQ(excerpt->fadeOutStart, length - excerpt->fadeLength);
  EXPECT_FALSE(window_->player.IsChainLocked()) << "the lock is given back";

  window_->excerptPlayback.MoveTo(40000);
  EXPECT_EQ(excerpt->start, 40000 - length / 2);

  // Once the output is idle a move ends the scrub's playback.
  window_->player.Stop();
  // Had this move been carried out, the start would have become 0; it stays at 39000.
  window_->excerptPlayback.MoveTo(100);
  EXPECT_FALSE(window_->excerptPlayback.active);
  EXPECT_EQ(window_->excerptPlayback.excerpt, nullptr);
  EXPECT_EQ(excerpt->start, 40000 - length / 2);
}

// Shows the thread's events.
class ObservedWaveDisplay : public ThreadedScrollDisplay {
 public:
  using LThread::endedSignal;
  using LThread::runningSignal;
  using LThread::stopSignal;
};

TEST(WaveDisplayTest, StopThreadWaitsOnlyForARunningThreadAndAlwaysResetsTheSource) {
  ObservedWaveDisplay display;
  LSoundSource sound = MakeSource<FakeSource>(kPlayerRateHz, 1, 100);
  display.SetSource(sound);
  // Waits until the thread is running, so that StopThread meets a live thread and has an end to
  // wait for.
  EXPECT_TRUE(display.runningSignal.Wait(-1));
  EXPECT_EQ(display.Source().Get(), sound.Get());
  display.StopThread();
  EXPECT_TRUE(display.endedSignal.IsSet());
  EXPECT_EQ(display.Source().Get(), LSoundSource().Get());

  // Stopped: the stop event is set, nothing waits, and the source still goes.
  ObservedWaveDisplay idle;
  const LSoundSource failed(kSourceInputUnusable);
  idle.SetSource(failed);  // an unusable sound starts no thread
  // Checks that the unusable sound was kept at all; otherwise the reset checked at the end would
  // prove nothing.
  ASSERT_EQ(idle.Source().Get(), failed.Get());
  EXPECT_FALSE(idle.runningSignal.IsSet());
  idle.StopThread();
  EXPECT_TRUE(idle.stopSignal.IsSet());
  EXPECT_FALSE(idle.endedSignal.IsSet());
  EXPECT_EQ(idle.Source().Get(), LSoundSource().Get());
}

}  // namespace
