// The road a video file takes to the main window's video pane, over arbitrary bytes: the entry
// checks, the frame index, the reader that plays through it, and the pane's display control, which
// takes each picture, converts it for painting and scales it to the pane. A few frames are played
// from the start, then from the middle after a seek, then from the start again. The first byte's
// low four bits pick the file's extension (as in video_open); the rest is the file. The codec
// components are out of reach, so no input starts a process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/buffer/image_buffer.h"
#include "tests/fuzz/video_open_fuzzing.h"
#include "tests/support/font_configuration_for_testing.h"
#include "video/display/video_display_control.h"
#include "video/open/media_open.h"
#include "video/open/video_frame_index_builder.h"
#include "video/source/video_frame.h"
#include "video/source/video_source.h"

namespace {

// The pane's size in pixels: each picture is fitted into it as the pane's paint fits it.
constexpr int kPaneWidth = 160;
constexpr int kPaneHeight = 120;

void PlayFrames(LVideoSource& video, TVVideoDisplayControl& pane, int count) {
  VideoFrame frame;
  LImageBuffer fitted;
  for (int i = 0; i < count && video.ReadFrame(nullptr, &frame, 0xffffffffu); ++i) {
    (void)ScaleVideoPicture(frame.image, kPaneWidth, kPaneHeight, &fitted);
    (void)pane.PresentFrame(frame.image);
  }
}

void OpenAndPlay(const char* path) {
  if (!PassesMediaEntryChecks(path))
    return;
  VideoFrameIndex index;
  if (BuildVideoFrameIndex(nullptr, path, &index) != FrameIndexResult::kDone)
    return;
  LVideoSource video = LVideoSource::OpenFfmpegFile(path, index);
  if (video.HasError())
    return;
  TVVideoDisplayControl pane;
  pane.Enable();
  PlayFrames(video, pane, 6);
  video.Seek(video.GetLength() / 2);
  PlayFrames(video, pane, 6);
  video.Seek(0);
  PlayFrames(video, pane, 2);
  pane.Shutdown();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  tarvel::fuzz::SetUpVideoFuzzing();
  tarvel::fuzz::HideCodecComponents();
  // The pane's drawing context loads the fonts' configuration, which lives as long as the process.
  static const bool fonts = (tarvel::test::LoadFontConfigurationUnchecked(), true);
  (void)fonts;
  OpenAndPlay(tarvel::fuzz::WriteVideoInput(data, size).c_str());
  return 0;
}
