// The main window's transport while the real preview plays a video dictation over the player's
// opened video: the preview's thread reads the shared reader, and no command of the main window may
// enter it meanwhile (the reader stops the process when two threads are inside it at once).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/player/video_preview_dialog.h"
#include "gui/byid/choice_operations.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/transport_window_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

using namespace tarvel::test;

constexpr int kPositionSliderId = 1005;
// Rounds of the main window's commands: the ThreadSanitizer build runs the clip many times slower.
#if defined(__SANITIZE_THREAD__)
constexpr int kRounds = 1;
#else
constexpr int kRounds = 2;
#endif

// A 120-s video dictation: its sound (a tone) and a 320x240 H.264 clip with key frames 2 s apart,
// so that a move of the picture decodes for a while (a rewind's reversed picture several seconds).
constexpr int64_t kClipMs = 120000;
class SharedReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string seconds = std::to_string(kClipMs / 1000);
    const std::string dat = w_.AddSoundRecord(
        1, {"synth", seconds, "sine", "300"},
        {{"mediatype", "1"}, {"mediafilename", "00000001.mp4"}, {"loadfile", "visit.mp4"}});
    const std::string clip = dat.substr(0, dat.size() - 4) + ".mp4";
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + seconds,
                           "-c:v", "libx264", "-g", "50", "-pix_fmt", "yuv420p", clip}));
    w_.dialog->RefreshDictationList(0);
    ASSERT_NE(w_.dialog->selectedDictation, nullptr);
    ASSERT_TRUE(w_.dialog->playerGlue.Video().HasOpenedVideo()) << "the clip opens";
    // The virtual device plays in real time, so that the preview's picture moves with its sound.
    w_.hardware.Clock().StartRealTimePacing();
    TVVideoPreviewDlg::InstallMaker(TVVideoPreviewDlg::MakeWindow);
  }
  void TearDown() override {
    w_.dialog->CloseVideoPreview(false);
    TVVideoPreviewDlg::InstallMaker(nullptr);
    w_.hardware.Clock().StopRealTimePacing();
  }

  TVVideoPreviewDlg* Preview() { return w_.dialog->videoPreview.get(); }
  // Waits, handling the main window's events, until the preview plays and its picture has moved
  // on by two frames at least; says where it stood when it did not.
  ::testing::AssertionResult PreviewPlaysOn() {
    TVVideoPreviewDlg* preview = Preview();
    if (!preview)
      return ::testing::AssertionFailure() << "no preview";
    if (!preview->IsRunning())
      return ::testing::AssertionFailure()
             << "the preview stands at " << preview->Player().GetPosition() << " ms";
    const int64_t from = preview->Player().GetPosition();
    int64_t now = from;
    if (WaitUntil([&] {
          runloop::Main().RunUntilIdle();
          now = preview->Player().GetPosition();
          return now >= from + 80 || now < from;
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the preview went from " << from << " ms to " << now
                                         << " ms, running " << preview->IsRunning();
  }

  TransportWindow w_;
};

// Winds (from playing and from paused), 5-s jumps, clicks on the position slider, stop and play
// and a speed change, each made while the preview plays: the program lives, the preview plays on
// after each (played on after a wind's end, which pauses it), and the main window's position is
// the preview's after a jump.
TEST_F(SharedReaderTest, TheMainWindowsCommandsLeaveThePlayingPreviewsReaderToIt) {
  MainDialog& d = *w_.dialog;
  d.position = 2000;
  d.OpenVideoPreview();
  ASSERT_NE(Preview(), nullptr);
  ASSERT_TRUE(PreviewPlaysOn()) << "the preview opens playing";

  const std::function<void()> commands[] = {
      [&] {
        d.Rewind();
        ASSERT_TRUE(PreviewPlaysOn()) << "a rewind leaves the preview playing";
        d.EndWinding();
      },
      [&] {
        d.FastForward();
        ASSERT_TRUE(PreviewPlaysOn()) << "a fast forward leaves the preview playing";
        d.EndWinding();
      },
      [&] {
        d.JumpForward();
        EXPECT_EQ(d.position, Preview()->position) << "the stored position is the preview's";
      },
      [&] {
        d.JumpBack();
        EXPECT_EQ(d.position, Preview()->position) << "the stored position is the preview's";
      },
      [&] {
        SetTrackBarValue(&d, kPositionSliderId, 40);
        d.TrackPositionSlider(true);
        EXPECT_EQ(Preview()->position, d.position) << "the slider moves the preview";
      },
      [&] { d.PlayAtSpeed(MainDialog::PlaySpeed::kFast); },
      [&] {
        d.transportState = 1;
        d.StopWithBackStep();
        EXPECT_FALSE(Preview()->IsRunning());
        // Winds and a slider click while the preview stands, then play again.
        d.Rewind();
        d.EndWinding();
        d.FastForward();
        d.EndWinding();
        SetTrackBarValue(&d, kPositionSliderId, 20);
        d.TrackPositionSlider(true);
        d.Play(false);
      },
  };
  // The preview plays in real time however slowly the build runs the commands: before each one it
  // goes back near the start, so that every command finds most of the clip ahead of it.
  const auto backNearTheStart = [&] {
    SetTrackBarValue(&d, kPositionSliderId, 5);
    d.TrackPositionSlider(true);
    d.Play(false);
    ASSERT_TRUE(PreviewPlaysOn()) << "the preview plays on from near the start";
  };
  for (int round = 0; round < kRounds; ++round) {
    for (const std::function<void()>& command : commands) {
      backNearTheStart();
      if (::testing::Test::HasFatalFailure())
        return;
      command();
      if (::testing::Test::HasFatalFailure())
        return;
      // A wind's end pauses the preview; Play plays it on.
      d.Play(false);
      ASSERT_TRUE(PreviewPlaysOn()) << "round " << round << ": the preview plays on";
    }
  }
  // Closed as its close box closes it, the preview gives the video back to the player.
  const int64_t at = Preview()->position;
  d.OnVideoPanelNotification(TVVideoPreviewDlg::kClosedEvent, at);
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_FALSE(d.playerGlue.VideoLent());
  EXPECT_EQ(d.position, at);
}

}  // namespace
