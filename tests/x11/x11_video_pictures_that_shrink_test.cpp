// Videos whose pictures become smaller part way (an MPEG-2 program stream, H.264 in MP4 and in
// MPEG-TS: the video pane's fuzz seeds) played in the main window's video pane and in the preview
// window, on real windows: every picture is fitted to the display at its own shape, before and
// after the change and after a move back and forth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/mainwindow/player/dictation_player.h"
#include "app/mainwindow/player/ffmpeg_video_side.h"
#include "audio/effects/sine_source_for_testing.h"
#include "gui/paint/paint_control_view.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window_constants.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"
#include "video/windows/video_preview.h"

namespace {

using tarvel::test::RecordingWindow;
using tarvel::test::RunLoopUntil;

// The shape (width over height) of the picture rectangle the display fitted its last picture
// into; 0 while it has none.
double PictureShape(TVVideoDisplayControl& display) {
  const int32_t* rect = display.PictureRect();
  const int32_t height = rect[3] - rect[1];
  return height > 0 ? double(rect[2] - rect[0]) / height : 0;
}

bool ShapeIs(TVVideoDisplayControl& display, double shape) {
  return std::abs(PictureShape(display) - shape) < 0.05 * shape;
}

TEST(X11VideoPicturesThatShrinkTest, ThePaneAndThePreviewFitEveryPictureAtItsOwnShape) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", tarvel::test::TempPath("heard.wav").c_str(), 1);
  const double s = appkit::X11Presenter::Shared()->Screens().Scale();
  struct Case {
    const char* seed;  // its first byte picks the fuzz target's extension; the file follows
    const char* file;
    double before, after;  // the pictures' shapes (square pixels)
    int64_t afterMs;       // a time showing a smaller picture
  } cases[] = {
      {"vob_pictures_shrink_mid_stream", "shrinks.vob", 352.0 / 288, 352.0 / 144, 1500},
      {"mp4_pictures_shrink_mid_stream", "shrinks.mp4", 320.0 / 240, 320.0 / 120, 1500},
      {"ts_pictures_shrink_mid_stream", "shrinks.ts", 320.0 / 240, 320.0 / 64, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> seed = tarvel::test::ReadFileBytes(
        tarvel::test::SourcePath(std::string("tests/fuzz/corpus/video_pane/") + c.seed));
    ASSERT_GT(seed.size(), 1u);
    const std::string path = tarvel::test::TempPath(c.file);
    ASSERT_TRUE(
        tarvel::test::WriteFileBytes(path, std::vector<uint8_t>(seed.begin() + 1, seed.end())));

    // The pane plays the file by the wall clock through the change, then shows the first picture
    // and a smaller one again as it is moved while it stands.
    RecordingWindow owner;
    owner.onInit = [](RecordingWindow& w) {
      LWindow::CreatePaintControlView(&w, DictationPlayer::kVideoPaneId, 10, 10, 400, 300, {});
    };
    owner.CreateNativeWindow(static_cast<int>(420 * s), static_cast<int>(320 * s),
                             appkit::kWindowStyleTitled, false, nullptr);
    owner.SetTitle("Video pane");
    ASSERT_TRUE(owner.ShowAsChild(nullptr, 2, true));
    FfmpegVideoSide pane;
    pane.AttachVideoWindow(&owner, DictationPlayer::kVideoPaneId);
    ASSERT_TRUE(pane.OpenPicture(path.c_str(), nullptr));
    pane.UseOpenedVideo();
    pane.SetDisplayVideo();
    pane.StartDisplay(nullptr);
    TVVideoDisplayControl& display = pane.Display();
    EXPECT_TRUE(RunLoopUntil([&] { return ShapeIs(display, c.after); }))
        << "the smaller pictures played: " << PictureShape(display);
    pane.StopDisplay();
    pane.SetDisplayVideo();
    pane.SeekDisplay(0);
    EXPECT_TRUE(RunLoopUntil([&] { return ShapeIs(display, c.before); }))
        << "the first picture again: " << PictureShape(display);
    pane.SeekDisplay(c.afterMs);
    EXPECT_TRUE(RunLoopUntil([&] { return ShapeIs(display, c.after); }))
        << "a smaller picture again: " << PictureShape(display);

    // The preview window plays the pane's opened video with a tone from the start, past the
    // change.
    LVideoPreview preview(pane.OpenedVideo(),
                          LSoundSource::Adopt(new SineSource(44100, 2, 440, 3 * 44100)), "preview");
    ASSERT_GT(preview.AttachSources(), c.afterMs);
    preview.CreatePreviewWindow(nullptr, LVideoPreview::kSettingsSection, 105, 45, 105, 11);
    preview.position = 0;
    preview.UpdatePlayer();
    EXPECT_TRUE(RunLoopUntil([&] { return preview.position >= c.afterMs; }))
        << "the preview plays past the change: " << preview.position;
    preview.Destroy();
    display.Detach();
    owner.Destroy();
  }
}

}  // namespace
