#include "video/media/ffmpeg_video_source.h"

#include "video/media/ffmpeg_input_file.h"

FfmpegVideoSource::FfmpegVideoSource(FfmpegInputFile* file, int64_t lengthMs) : file_(file) {
  length_ = lengthMs;
}

FfmpegVideoSource::~FfmpegVideoSource() {
  file_->ForgetVideoSource(this);
}

bool FfmpegVideoSource::ReadFrame(LWaitInterface*, VideoFrame*, uint32_t) {
  return false;
}

bool FfmpegVideoSource::Seek(int64_t) {
  return false;
}

void FfmpegVideoSource::SetStreamFacts(const LImageFormat& format,
                                       int64_t lengthMs,
                                       double frameRate) {
  format_ = format;
  length_ = lengthMs;
  frameRate_ = frameRate;
  nominalFrameRate_ = frameRate;
}
