#include "video/windows/video_preview.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "image/format/pixel_formats.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "video/filters/frame_sources_for_testing.h"

namespace {

using tarvel::test::SyntheticFrames;

// 25 frames of 40 ms: a second of video.
constexpr int kFrames = 25;
constexpr int64_t kLengthMs = kFrames * 40;

class VideoPreviewTest : public ::testing::Test {
 protected:
  // The clock stands still, so a started player stays on its first frame.
  void SetUp() override { clock_ = runloop::Main().UseVirtualClockForTesting(1000); }
  void TearDown() override { clock_.Restore(); }

  static LVideoSource Frames() {
    return LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 8, 6, kFrames, nullptr);
  }

  // A preview over the second of frames, stopped at `ms`.
  static void OpenAt(LVideoPreview& preview, int64_t ms) {
    ASSERT_EQ(kLengthMs, preview.AttachSources());
    preview.position = ms;
    preview.UpdatePlayer();
  }
  // Waits in real time, within a generous bound, until the player's thread plays from within
  // 100 ms after `ms` (it may already have read on by a frame or two).
  static bool PlaysFrom(LVideoPreview& preview, int64_t ms) {
    for (int i = 0; i < 2500; ++i) {
      const int64_t at = preview.Player().GetPosition();
      if (at >= ms && at < ms + 100)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  ScopedRestore clock_;
};

TEST_F(VideoPreviewTest, TransportButtonsMoveWithinTheVideo) {
  struct Case {
    const char* name;
    int64_t from;
    uint32_t command;
    int64_t to;
  };
  const Case cases[] = {
      {"back at 300 ms stops at the start", 300, LVideoPreview::kBackButtonId, 0},
      {"back in the middle steps 400 ms", 700, LVideoPreview::kBackButtonId, 300},
      {"forward in the middle steps 400 ms", 500, LVideoPreview::kForwardButtonId, 900},
      {"forward near the end stops at the end", 800, LVideoPreview::kForwardButtonId, kLengthMs},
      {"forward at the end does nothing", kLengthMs, LVideoPreview::kForwardButtonId, kLengthMs},
      {"start", 600, LVideoPreview::kStartButtonId, 0},
      {"end", 200, LVideoPreview::kEndButtonId, kLengthMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LVideoPreview preview(Frames(), LSoundSource(), "clip");
    OpenAt(preview, c.from);
    preview.SendPreviewCommand(c.command);
    EXPECT_EQ(c.to, preview.position);
    EXPECT_FALSE(preview.IsRunning()) << "a stopped preview stays stopped";
  }
}

TEST_F(VideoPreviewTest, PlayRestartsAtTheEdgesAndResumesInTheMiddle) {
  struct Case {
    const char* name;
    int64_t from;
    int64_t playsFrom;
  };
  const Case cases[] = {
      {"at the start", 0, 0},
      {"at the end", kLengthMs, 0},
      {"in the middle", 480, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LVideoPreview preview(Frames(), LSoundSource(), "clip");
    OpenAt(preview, c.from);
    preview.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
    EXPECT_TRUE(preview.IsRunning());
    EXPECT_EQ(c.playsFrom, preview.position);
    EXPECT_TRUE(PlaysFrom(preview, c.playsFrom)) << preview.Player().GetPosition();
    preview.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
    EXPECT_FALSE(preview.IsRunning()) << "the second press pauses";
    EXPECT_FALSE(preview.Player().GetVideoSource().HasError()) << "a pause keeps the sources";
  }
}

TEST_F(VideoPreviewTest, PositionReportsFollowThePlayerWithinTheLength) {
  LVideoPreview preview(Frames(), LSoundSource(), "clip");
  OpenAt(preview, 400);
  preview.OnPositionChanged(520, 0);
  EXPECT_EQ(520, preview.position);
  preview.OnPositionChanged(kLengthMs + 40, 0);
  EXPECT_EQ(520, preview.position) << "a report beyond the length is ignored";
  preview.OnPlaybackFinished(0);
  EXPECT_EQ(kLengthMs, preview.position);
  // A move to the start ignores the stale report that may still be on its way.
  preview.SendPreviewCommand(LVideoPreview::kStartButtonId);
  preview.OnPositionChanged(360, 0);
  EXPECT_EQ(0, preview.position);
}

TEST_F(VideoPreviewTest, AVideoWithoutLengthCannotBeMovedOrPlayed) {
  LVideoPreview preview(LVideoSource(), LSoundSource(), "broken");
  EXPECT_EQ(0, preview.AttachSources());
  EXPECT_TRUE(preview.NoSeek());
  preview.SendPreviewCommand(LVideoPreview::kPlayPauseCommand);
  EXPECT_FALSE(preview.IsRunning());
  EXPECT_STREQ("broken", preview.Caption());
}

}  // namespace
