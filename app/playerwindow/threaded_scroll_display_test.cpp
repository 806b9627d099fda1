/*
 * Tests the waveform display with sounds of a constant sample value, whose peaks and bar heights
 * can be worked out by hand. The fixture puts the display into a real window. ShowRange hands the
 * worker thread a range and waits until the committed values match it, after which a test reads
 * peaks, segments or the clicked frame. SetSource has to come before ShowRange, since without a
 * running thread nothing is committed.
 */
#include "app/playerwindow/threaded_scroll_display.h"

#include <gtest/gtest.h>

#include "gui/paint/paint_control_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int kDisplayId = 105;
constexpr int32_t kDisplayRate = 8000;

// A mono sound whose every sample is `value`.
class ConstantSource : public LSoundSourceBase {
 public:
  ConstantSource(int64_t frames, float value)
      : LSoundSourceBase(kDisplayRate, 1, 1.0f), length_(frames), value_(value) {}
  // Fills the frames past the end with zeros and still moves the position on, as the peak
  // computation needs for finding the next column's start.
  void Read(float* out, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i, ++position_)
      out[i] = position_ < length_ ? value_ : 0.0f;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  int64_t length_;
  float value_;
  int64_t position_ = 0;
};

// A display of width x height pixels in a window at backing scale 1.
class ThreadedScrollDisplayTest : public ::testing::Test {
 protected:
  // The window is 20 larger each way to leave a margin of 10 around the view. By the end
  // OnSizeChanged has run: the first test finds the column count set without a call of its own.
  void Open(int width, int height) {
    window_.CreateNativeWindow(width + 20, height + 20, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(2, true);
    LWindow::CreatePaintControlView(&window_, kDisplayId, 10, 10, width, height,
                                    LPaintControlViewOptions{});
    display_.Attach(&window_, kDisplayId);
  }
  void TearDown() override {
    // The thread is stopped before the view and window go; the run loop then handles what is still
    // queued.
    display_.StopThread();
    display_.Detach();
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // Asks for a range and waits until the thread has computed it.
  void ShowRange(int64_t position, int64_t start, int64_t span) {
    // SetSource zeroes the committed values, so after a new sound a nonzero range cannot match
    // before a pass over that sound has finished. A failed ASSERT here leaves this helper, not the
    // calling test.
    display_.SetRange(position, start, span);
    ASSERT_TRUE(tarvel::test::WaitUntil([&] {
      return display_.CommittedPosition() == position && display_.CommittedStart() == start &&
             display_.CommittedSpan() == span;
    }));
  }

  tarvel::test::RecordingWindow window_;
  ThreadedScrollDisplay display_;
};

TEST_F(ThreadedScrollDisplayTest, WidthsAreLimitedToOneTo2048Columns) {
  Open(100, 40);
  EXPECT_EQ(display_.ColumnCount(), 100);
  display_.width = 1;
  display_.OnSizeChanged();
  EXPECT_EQ(display_.ColumnCount(), 1);
  display_.width = 0;
  display_.OnSizeChanged();
  EXPECT_EQ(display_.width, 1) << "narrower than 2 pixels counts as one column";
  display_.width = 3000;
  display_.OnSizeChanged();
  EXPECT_EQ(display_.width, 2048);
  EXPECT_EQ(display_.ColumnCount(), 2048);

  // A paint over the whole wide view builds bars for the first 2048 columns only.
  display_.SetSource(MakeSource<ConstantSource>(10000, 0.5f));
  // Set after SetSource, which takes the width from the view again.
  display_.width = 3000;
  display_.OnSizeChanged();
  LPaintContext context;
  // The dirty rectangle is wider than the control, so Paint has to cut it to the 2048 columns.
  context.rect = gfx::Rect(0, 0, 3000, 40);
  display_.Paint(context);
  EXPECT_EQ(display_.WaveSegments().size(), 2u * 2048);
  EXPECT_EQ(display_.BackgroundSegments().size(), 4u * 2048);
}

TEST_F(ThreadedScrollDisplayTest, BarsFollowThePeaksAboutTheMiddle) {
  constexpr int kHeight = 40;
  struct Case {
    float value;
    int peak;
    int halfBar;  // v on each side of the middle
  };
  // Silence: a one-pixel bar from the middle; full scale: 255 x H / 512 each side.
  const Case cases[] = {{0.0f, 0, 0}, {1.0f, 255, 255 * kHeight / 512}, {0.5f, 127, 9}};
  // For 0.5 the peak byte is 127, and 127 x 40 >> 9 is 9, so the bar runs from y = 11 to y = 30.
  Open(50, kHeight);
  for (const Case& c : cases) {
    display_.SetSource(MakeSource<ConstantSource>(kDisplayRate * 4, c.value));
    // 5000 frames over 50 columns give the 100 frames per pixel checked below.
    ShowRange(1000, 0, 5000);
    EXPECT_EQ(display_.FramesPerPixel(), 100.0);
    for (int column : {0, 25, 49})
      EXPECT_EQ(display_.Peak(column), c.peak) << c.value << " column " << column;
    display_.BuildSegments(0, 50, kHeight);
    const std::vector<LPoint>& wave = display_.WaveSegments();
    ASSERT_EQ(wave.size(), 100u);
    // Two points per column put column 5 at wave points 10 and 11; with four per column its
    // background is at 20 to 23.
    EXPECT_EQ(wave[10].y, kHeight / 2 - c.halfBar) << c.value;
    EXPECT_EQ(wave[11].y, kHeight / 2 + c.halfBar + 1) << c.value;
    const std::vector<LPoint>& back = display_.BackgroundSegments();
    EXPECT_EQ(back[20].y, 0);
    EXPECT_EQ(back[21].y, kHeight / 2 - c.halfBar);
    EXPECT_EQ(back[22].y, kHeight / 2 + c.halfBar + 1);
    EXPECT_EQ(back[23].y, kHeight);
  }
}

TEST_F(ThreadedScrollDisplayTest, ASpanOfZeroGivesEmptyColumnsAndAClickSendsTheFrame) {
  Open(64, 30);
  display_.SetSource(MakeSource<ConstantSource>(kDisplayRate * 4, 1.0f));
  // No column covers a frame here, so even a full-scale sound has to give peaks of 0.
  ShowRange(4000, 2000, 0);
  EXPECT_EQ(display_.FramesPerPixel(), 0.0);
  for (int column = 0; column < 64; ++column)
    ASSERT_EQ(display_.Peak(column), 0) << column;

  // The cursor column: (position - start) / frames per pixel.
  ShowRange(4000, 2000, 6400);
  // The last column ends at frame 8400, well inside the 32000 frames of the sound.
  EXPECT_EQ(display_.Peak(63), 255);
  struct Clicked : LInterWinMessageHandler {
    void HandleMessage(uint32_t eventId, uint64_t, uint64_t data2) override {
      event = eventId;
      frame = static_cast<int64_t>(data2);
    }
    uint32_t event = 0;
    int64_t frame = -1;
  } handler;
  handler.Register(&window_, 0);
  display_.OnLButtonDown(7, 3);
  EXPECT_EQ(handler.event, ThreadedScrollDisplay::kClickEvent);
  // The range has 6400 / 64 = 100 frames per pixel, so x = 7 lies 700 frames after the start.
  EXPECT_EQ(handler.frame, 2000 + 700);
  // The handler is a local object, so its registration must go before the test returns.
  LCommandHandlerList::Shared().Remove(&window_);
}

TEST_F(ThreadedScrollDisplayTest, AnUnusableSoundLeavesTheThreadStopped) {
  Open(64, 30);
  display_.SetSource(LSoundSource(kSourceBadFormat));
  EXPECT_FALSE(display_.IsStarted());
  // With no thread to take them, these requests are stored and nothing is committed.
  display_.SetRange(100, 0, 1000);
  display_.SetPosition(200);
  EXPECT_FALSE(display_.IsStarted());
  EXPECT_EQ(display_.CommittedSpan(), 0);

  // A usable sound starts it; a later unusable one stops it and clears what was shown.
  display_.SetSource(MakeSource<ConstantSource>(kDisplayRate, 1.0f));
  EXPECT_TRUE(display_.IsStarted());
  // This fills column 0 with a full-scale peak, so the 0 expected at the end shows that SetSource
  // cleared it.
  ShowRange(100, 0, 1000);
  display_.SetSource(LSoundSource(kSourceCannotOpen));
  EXPECT_FALSE(display_.IsStarted());
  EXPECT_EQ(display_.Peak(0), 0);
}

}  // namespace
