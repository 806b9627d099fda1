#include "app/mainwindow/player/ffmpeg_video_side.h"

#include "core/files/path.h"
#include "video/convert/probe_with_conversion.h"
#include "video/media/video_frame_index.h"
#include "video/open/media_open.h"
#include "video/open/video_frame_index_builder.h"

FfmpegVideoSide::~FfmpegVideoSide() {
  player_.Stop();
  display_.Detach();
}

void FfmpegVideoSide::AttachVideoWindow(LMacWindow* window, int id) {
  display_.Enable();
  display_.Attach(window, id);
}

bool FfmpegVideoSide::OpenPicture(const char* mediaPath, LWaitInterface* progress) {
  LVideoSource video;
  // The picture is read through its frame index, so that every move lands on the exact frame: a
  // file that cannot be indexed is shown from its indexed copy beside it (made now, or by the
  // load). When even that fails, the plain opener still shows it.
  VideoFrameIndex index;
  char indexedPath[kPathSize];
  if (PassesMediaEntryChecks(mediaPath) &&
      ProbeRecordMediaFile(progress, mediaPath, indexedPath, &index) == FrameIndexResult::kDone)
    video = LVideoSource::OpenFfmpegFile(indexedPath, index);
  if (video.HasError())
    OpenVideoSourceOnly(&video, progress, mediaPath, true);
  if (video.HasError())
    return false;
  opened_ = video;
  return true;
}

void FfmpegVideoSide::ResetSources() {
  opened_.Reset();
  speed_.Reset();
  // The pane keeps no picture of the dictation that goes: the next one's shows once it is
  // positioned, and one without a picture leaves the pane empty.
  player_.Stop();
  player_.SetVideoSource(LVideoSource());
  LImageBuffer none;
  (void)display_.PresentFrame(none);
}

void FfmpegVideoSide::UseRateFilter(double speed, int32_t sampleRateHz) {
  speed_ = LVideoSource::MakeRateFilter(opened_, false, sampleRateHz, speed);
}

void FfmpegVideoSide::ShutdownDisplay() {
  player_.Stop();
  display_.Shutdown();
}
