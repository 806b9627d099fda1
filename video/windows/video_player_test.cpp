/*
 * Runs the player window for real, over synthetic frames, and checks it from inside its modal
 * loop. RunShown is the common path: it registers the checks, starts the window, and closes it by
 * command once they have run. The main run loop's clock is frozen, so positions hold still after a
 * seek, while the player's own thread is awaited in real time. Controls are driven through the
 * commands the window handles, not through mouse events.
 */
#include "video/windows/video_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "audio/stream/sound_source.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/controls/button_impl.h"
#include "image/format/pixel_formats.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/color.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/fake_source.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/paint_picture_for_testing.h"
#include "video/filters/frame_sources_for_testing.h"

namespace {

using tarvel::test::SyntheticFrames;

// 25 frames of 40 ms: a second of video.
constexpr int kClipFrames = 25;
constexpr int64_t kClipLengthMs = kClipFrames * 40;
// The default screen's visible height (1080 less its menu bar).
constexpr int kVisibleHeight = 1055;

// The clock is replaced before each test and restored after it, so a frozen clock does not leak
// into other tests.
class VideoPlayerTest : public ::testing::Test {
 protected:
  // The clock stands still, so a started player stays on its first frame.
  void SetUp() override { clock_ = runloop::Main().UseVirtualClockForTesting(1000); }
  void TearDown() override { clock_.Restore(); }

  static LVideoSource Frames(int width = 8, int height = 6) {
    return LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, width, height, kClipFrames,
                                               nullptr);
  }

  // Runs `player` over `video` and calls `check` once it shows; the window is closed after.
  static void RunShown(LVideoPlayer& player,
                       const LVideoSource& video,
                       const std::function<void(LVideoPlayer&)>& check) {
    // Without this flag a window that never opened would skip the checks and let the test pass.
    bool shown = false;
    // The callback has to be registered first, because SetSources does not return until the window
    // closes. The close command inside it is what lets that call return.
    tarvel::test::DuringNextModal([&](LMacWindow& window) {
      shown = true;
      check(player);
      window.OnCommand(LVideoPlayer::kCloseCommand, 0);
    });
    player.SetSources(video, nullptr, LSoundSource());
    EXPECT_TRUE(shown);
    EXPECT_EQ(nullptr, player.GetView()) << "the window is gone after its run";
  }
  static void ClientSize(LVideoPlayer& player, int* width, int* height) {
    player.GetClientSizePixels(width, height);
  }
  // Waits in real time, within a generous bound, until the player's thread plays from within
  // 100 ms after `ms`.
  static bool PlaysFrom(LVideoPlayer& player, int64_t ms) {
    // 2500 rounds of 2 ms bound the wait at about five seconds.
    for (int i = 0; i < 2500; ++i) {
      const int64_t at = player.Player().GetPosition();
      // The running state is asked for as well, since a player paused at the right place would
      // otherwise pass. The span of 100 ms is one slider step.
      if (player.Player().IsRunning() && at >= ms && at < ms + 100)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  static std::string ButtonTitle(LVideoPlayer& player) {
    LCocoaButtonImpl* button = AsButtonImpl(player.GetControlView(LVideoPlayer::kPlayPauseId));
    // Zeroed, so a missing button yields an empty title that matches neither text.
    char title[260] = {};
    if (button)
      button->getText(title);
    return title;
  }
  // Moves the slider to `value` as a drag does and releases it there.
  static void DragSliderTo(LVideoPlayer& player, int value) {
    // A move at half the value comes first: for 6 the player is sent to 300 ms and then to 600.
    // This checks that the release's value counts, and that its command does not overwrite the
    // state noted at the first one.
    SetTrackBarValue(&player, LVideoPlayer::kSliderId, value / 2);
    player.OnCommand(LVideoPlayer::kSliderMovedCommand, 0);
    SetTrackBarValue(&player, LVideoPlayer::kSliderId, value);
    player.OnCommand(LVideoPlayer::kSliderReleasedCommand, 0);
  }

  ScopedRestore clock_;
};

TEST_F(VideoPlayerTest, TheWindowFitsItsVideoWithinTheScreen) {
  struct Case {
    const char* name;
    LVideoSource video;
    int videoWidth;
    int height;  // 0: the video's height plus the row of controls
    const char* message;
  };
  const Case cases[] = {
      {"a picture of its own size", Frames(400, 200), 400, 0, nullptr},
      {"a source in error", LVideoSource(), LVideoPlayer::kErrorWidth, 0, LVideoPlayer::kErrorText},
      {"a very tall video", Frames(200, 4000), 200,
       kVisibleHeight - LVideoPlayer::kScreenHeightMargin, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LVideoPlayer player;
    RunShown(player, c.video, [&](LVideoPlayer& shown) {
      const int margin = shown.DialogUnitsToPixelsX(1.25);
      // Repeats the sum in OnInit, one row and three gaps, so a change of layout there has to be
      // made here too.
      const int row = shown.DialogUnitsToPixelsY(1.29) + 3 * shown.DialogUnitsToPixelsY(0.59);
      int width = 0, height = 0;
      ClientSize(shown, &width, &height);
      EXPECT_EQ(c.videoWidth + 2 * margin, width);
      const int frameHeight =
          c.video.HasError() ? LVideoPlayer::kErrorHeight : c.video.Get()->GetFormat().height;
      EXPECT_EQ(c.height ? c.height : frameHeight + row, height);
      EXPECT_STREQ(c.message, shown.Display().Message());
      EXPECT_EQ(std::string(LVideoPlayer::kTitle), shown.window->Title());
    });
  }
}

TEST_F(VideoPlayerTest, ASourceInErrorWritesItsMessageOverTheBlackArea) {
  LVideoPlayer player;
  RunShown(player, LVideoSource(), [](LVideoPlayer& shown) {
    tarvel::test::PaintPicture picture(320, 60);
    shown.Display().Paint(picture.context);
    // Bright pixels are counted instead of comparing an image, so the test does not depend on the
    // exact shapes of the font. The centred text leaves the corner black.
    int light = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 320; ++x)
        light += picture.image.PixelAt(x, y).g > 128;
    EXPECT_GT(light, 20) << "the message is written";
    const gfx::Rgba8 corner = picture.image.PixelAt(0, 0);
    EXPECT_EQ(0, corner.r + corner.g + corner.b) << "around it the area is black";
  });
}

TEST_F(VideoPlayerTest, ANotSeekableVideoShowsOnlyItsPictureAndIgnoresPlay) {
  LVideoPlayer player;
  // Set before the run, because OnInit reads it while building the controls.
  player.notSeekable = true;
  RunShown(player, Frames(), [](LVideoPlayer& shown) {
    EXPECT_TRUE(shown.Player().IsRunning()) << "it opens playing";
    for (int id : {LVideoPlayer::kSliderId, LVideoPlayer::kPlayPauseId})
      EXPECT_TRUE(shown.GetControlView(id)->IsHidden()) << id;
    shown.OnCommand(LVideoPlayer::kPlayPauseId, 0);
    EXPECT_TRUE(shown.Player().IsRunning()) << "play/pause does nothing";
  });
}

// Each round opens a new window, in the playing round as it stands and in the other paused by
// command first. Slider value 6 means 600 ms.
TEST_F(VideoPlayerTest, ASliderReleaseSeeksAndPlaysOnOnlyWhenItWasPlaying) {
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "playing" : "paused");
    LVideoPlayer player;
    RunShown(player, Frames(), [&](LVideoPlayer& shown) {
      if (!playing)
        shown.OnCommand(LVideoPlayer::kPlayPauseId, 0);
      ASSERT_EQ(playing, shown.Player().IsRunning());
      DragSliderTo(shown, 6);
      EXPECT_FALSE(shown.dragging);
      EXPECT_EQ(playing, shown.Player().IsRunning());
      // A playing position comes from the player's thread and has to be waited for; a paused one
      // is there at once and can be compared exactly.
      if (playing)
        EXPECT_TRUE(PlaysFrom(shown, 600)) << shown.Player().GetPosition();
      else
        EXPECT_EQ(600, shown.Player().GetPosition()) << "the frame there is shown";
    });
  }
}

TEST_F(VideoPlayerTest, PlayGoesOnFromThePauseAndStartsAgainAfterTheEnd) {
  LVideoPlayer player;
  RunShown(player, Frames(), [](LVideoPlayer& shown) {
    shown.OnCommand(LVideoPlayer::kPlayPauseId, 0);
    EXPECT_EQ(LVideoPlayer::kPlayText, ButtonTitle(shown));
    DragSliderTo(shown, 4);
    // Position reports reach the window through the main run loop, so `lastPosition` is current
    // only after the loop has run.
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(400, shown.lastPosition);
    shown.OnCommand(LVideoPlayer::kPlayPauseId, 0);
    EXPECT_EQ(LVideoPlayer::kPauseText, ButtonTitle(shown));
    EXPECT_TRUE(PlaysFrom(shown, 400)) << "Play goes on from the paused position, not the start";

    shown.OnCommand(LVideoPlayer::kPlayPauseId, 0);
    // Stopping at 900 ms, short of the end, makes both later checks tell: the slider must move
    // from 9 to 10, and Play must begin at 0 and not at 900.
    DragSliderTo(shown, 9);
    // Called directly, because with the clock standing still the clip would not reach its end.
    shown.OnPlaybackFinished(0);
    EXPECT_EQ(kClipLengthMs / 100, GetTrackBarValue(&shown, LVideoPlayer::kSliderId));
    shown.OnCommand(LVideoPlayer::kPlayPauseId, 0);
    EXPECT_TRUE(PlaysFrom(shown, 0)) << "after the end Play starts from the beginning";
  });
}

// AssignSources is enough here and opens no window. One and two channels check that the mix leaves
// smaller sounds alone; six checks the mix itself.
TEST_F(VideoPlayerTest, ASoundOfMoreThanTwoChannelsIsMixedDownToTwo) {
  for (uint8_t channels : {1, 2, 6}) {
    SCOPED_TRACE(channels);
    LVideoPlayer player;
    player.AssignSources(Frames(), MakeSource<FakeSource>(44100, channels, 44100));
    EXPECT_EQ(channels > 2 ? 2 : channels, player.SoundSource().GetChannels());
  }
}

}  // namespace
