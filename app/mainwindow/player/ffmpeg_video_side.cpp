#include "app/mainwindow/player/ffmpeg_video_side.h"

#include <cmath>
#include <limits>

#include "video/open/media_open.h"

int64_t ScaleByRationalRate(int64_t value, int32_t rate, double speed) {
  if (rate < 1 || !std::isfinite(speed))
    return -1;
  const double numerator = std::round(speed * rate);
  if (std::fabs(numerator) > static_cast<double>(std::numeric_limits<int64_t>::max() / 2))
    return -1;
  const __int128 scaled = static_cast<__int128>(value) * static_cast<int64_t>(numerator) / rate;
  if (scaled > std::numeric_limits<int64_t>::max() || scaled < std::numeric_limits<int64_t>::min())
    return -1;
  return static_cast<int64_t>(scaled);
}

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
  OpenVideoSourceOnly(&video, progress, mediaPath, true);
  if (video.HasError())
    return false;
  opened_ = video;
  return true;
}

void FfmpegVideoSide::ResetSources() {
  opened_.Reset();
  speed_.Reset();
}

void FfmpegVideoSide::UseRateFilter(double /*speed*/, int32_t /*sampleRateHz*/) {
  // No rate filter yet: the pane shows the opened source's frames.
  speed_ = opened_;
}

void FfmpegVideoSide::ShutdownDisplay() {
  player_.Stop();
  display_.Shutdown();
}
