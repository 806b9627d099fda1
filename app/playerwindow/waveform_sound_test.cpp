/*
 * Checks the player window's waveform from a sound file to the drawn pixels. Each test makes a 48
 * kHz file with sox, opens the window on it at a chosen time and waits for the worker thread to
 * commit that range. Peak bytes are then compared with where the tone must lie, and one test also
 * looks for the wave colour in the rendered picture. Columns next to an edge of the tone are left
 * out, because they may cover both tone and silence.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/playerwindow/dictation_play_window.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_output_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

// Must equal the display's default wavePen, as pixels are compared exactly.
constexpr gfx::Rgba8 kWaveColour{58, 81, 88, 255};

// The player window's waveform over real sox files (48 kHz stereo), computed by the display's
// own thread and drawn into the window's picture.
class WaveformSoundTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (window_)
      window_->Destroy();
    window_.reset();
    runloop::Main().RunUntilIdle();
  }
  // Opens the window (its start timer never fires) and shows `ms`.
  void OpenAt(const std::string& wav, LSoundTime ms) {
    // A path longer than the request's field is cut off, not written past its end.
    std::snprintf(request_.soundPath, sizeof request_.soundPath, "%s", wav.c_str());
    request_.options = PlayerWindowRequest::kDictation;
    window_ = std::make_unique<DictationPlayWindow>(&request_, &result_);
    window_->CreateNativeWindow(640, 400, kResizableDialogStyle, false, nullptr);
    window_->Show(2, true);
    window_->SetPositionDisplay(ms);
    // At 48 kHz a millisecond is 48 frames, so 1500 ms is frame 72000. The window is expected to
    // show two seconds, 96000 frames.
    const int64_t frame = ms * 48;
    ASSERT_TRUE(tarvel::test::WaitUntil([&] {
      return window_->waveDisplay.CommittedPosition() == frame &&
             window_->waveDisplay.CommittedSpan() == 2 * 48000;
    }));
    // Lets the pass-done notification and the redraw it asks for run before a test looks at the
    // picture.
    runloop::Main().RunUntilIdle();
  }
  int Columns() { return window_->waveDisplay.width; }

  // Members are destroyed in reverse order, so the output, the request and the result outlive the
  // window, which is given pointers to the last two.
  tarvel::test::VirtualOutputForTesting output_;
  PlayerWindowRequest request_;
  int32_t result_ = 0;
  std::unique_ptr<DictationPlayWindow> window_;
};

TEST_F(WaveformSoundTest, AToneShowsOnlyInTheColumnsThatCoverIt) {
  // 3 s: silence, 0.5 s of 1 kHz at half scale from 1.0 s, silence.
  const std::string wav = tarvel::test::TempPath("burst.wav");
  ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", "0.5",
                                    "sine", "1000", "vol", "0.5", "pad", "1.0", "1.5"}));
  OpenAt(wav, 1500);
  ThreadedScrollDisplay& display = window_->waveDisplay;
  // The position stands in the middle of the stretch: 72000 - 48000 = 24000.
  EXPECT_EQ(display.CommittedStart(), 24000);
  EXPECT_EQ(display.CommittedSpan(), 96000);
  const int w = Columns();
  ASSERT_GT(w, 100);
  // The tone covers 1.0-1.5 s of the 0.5-2.5 s shown: a quarter to a half of the width.
  const int first = w / 4, last = w / 2;
  for (int c = 0; c < w; ++c) {
    const int peak = display.Peak(c);
    if (c > first && c < last - 1) {
      // Half scale gives a byte of 127; the tolerance allows for samples that miss the exact crest
      // and for 16-bit rounding.
      EXPECT_NEAR(peak, 127, 2) << "column " << c;
    } else if (c < first - 1 || c > last + 1) {
      EXPECT_EQ(peak, 0) << "column " << c;
    }
  }

  // The picture: waveform pixels beyond the middle +- 1 only in those columns.
  const gfx::Image picture = window_->window->RenderContent();
  ASSERT_FALSE(picture.IsEmpty());
  EXPECT_TRUE(picture.WritePng(tarvel::test::TempPath("i63-waveform.png")));
  if (const char* keep = std::getenv("TARVEL_SCREENSHOT_DIR")) {
    EXPECT_TRUE(picture.WritePng(std::string(keep) + "/i63-waveform.png"));
  }
  appkit::View* content = window_->window->ContentView();
  const gfx::Rect frame = window_->GetControlView(PlayerWindow::kWaveformId)->Frame();
  const int x0 = static_cast<int>(frame.X());
  // Picture rows count from the top. In an unflipped view y counts from the bottom: with a content
  // height of 400, a frame at y = 100 that is 50 high begins at row 400 - 100 - 50 = 250.
  const int y0 = static_cast<int>(
      content->IsFlipped() ? frame.Y() : content->Frame().Height() - frame.Y() - frame.Height());
  const int h = static_cast<int>(frame.Height()), mid = h / 2;
  int wideColumns = 0;
  for (int c = 0; c < w; ++c) {
    bool wave = false;
    for (int y = 0; y < h && !wave; ++y) {
      // Rows near the middle are skipped because silence also draws a one-pixel bar there. A
      // half-scale bar reaches about a quarter of the height to each side, well past them.
      if (y < mid - 1 || y > mid + 2)
        wave = picture.PixelAt(x0 + c, y0 + y) == kWaveColour;
    }
    // The cursor stands at about w / 2, among the columns that neither check looks at.
    if (c > first && c < last - 1) {
      EXPECT_TRUE(wave) << "column " << c;
    } else if (c < first - 1 || c > last + 1) {
      EXPECT_FALSE(wave) << "column " << c;
    }
    wideColumns += wave;
  }
  // The tone fills a quarter of the width, so a fifth leaves room for the edge columns.
  EXPECT_GT(wideColumns, w / 5);
}

TEST_F(WaveformSoundTest, AShortSoundShowsEmptyColumnsBeforeItsStart) {
  const std::string wav = tarvel::test::TempPath("second.wav");
  ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", "1",
                                    "sine", "1000", "vol", "0.5"}));
  OpenAt(wav, 0);
  ThreadedScrollDisplay& display = window_->waveDisplay;
  // Two seconds ending at the sound's end: the first second lies before frame 0.
  EXPECT_EQ(display.CommittedStart(), -48000);
  const int w = Columns();
  for (int c = 0; c < w; ++c) {
    // With 600 columns of 160 frames, column 299 ends at frame 0 and is still empty, and column
    // 300 is the first to cover the tone.
    if (c < w / 2 - 1) {
      EXPECT_EQ(display.Peak(c), 0) << "column " << c;
    } else if (c > w / 2 + 1) {
      EXPECT_NEAR(display.Peak(c), 127, 2) << "column " << c;
    }
  }
}

}  // namespace
