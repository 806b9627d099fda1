/*
 * Forwards reads, seeks and key-frame queries to an FfmpegInputFile, each under the one-caller
 * check, and fails them when there is no file.
 */
#include "video/media/ffmpeg_video_source.h"

#include "video/media/ffmpeg_input_file.h"

FfmpegVideoSource::FfmpegVideoSource(FfmpegInputFile* file, int64_t lengthMs) : file_(file) {
  length_ = lengthMs;
}

FfmpegVideoSource::~FfmpegVideoSource() {
  // The file is told first, so that it does not go on referring to a destroyed source.
  if (file_)
    file_->ForgetVideoSource(this);
}

bool FfmpegVideoSource::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  const LOneCallerCheck::Scope one(caller_);
  if (!file_)
    return false;
  if (file_->ReadFrame(owner, frame, limitMs))
    return true;
  // A failed read fixes a still unknown length at the current time plus one frame: 9960 ms at 25
  // frames a second gives 10000. A rate of zero adds nothing, which avoids the division.
  if (length_ == kVideoLengthUnknown) {
    const double rate = file_->GetFrameRate();
    length_ = file_->GetCurrentTimeMs() + (rate > 0 ? int64_t(1000.0 / rate) : 0);
  }
  return false;
}

bool FfmpegVideoSource::Seek(int64_t ms) {
  const LOneCallerCheck::Scope one(caller_);
  return file_ && file_->Seek(ms);
}

bool FfmpegVideoSource::Query(int32_t id, void* data) {
  if (id != kVideoQueryKeyFrame || !data)
    return false;
  const LOneCallerCheck::Scope one(caller_);
  return file_ && file_->FindKeyFrame(static_cast<KeyFrameQuery*>(data));
}

void FfmpegVideoSource::SetStreamFacts(const LImageFormat& format,
                                       int64_t lengthMs,
                                       double frameRate) {
  format_ = format;
  length_ = lengthMs;
  frameRate_ = frameRate;
  nominalFrameRate_ = frameRate;
}
