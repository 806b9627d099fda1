/*
 * Passes pictures and sound blocks on to a shared encode job and keeps the first failure until the
 * finish step reports it. Finishing works once; further calls repeat the stored result.
 */
#include "export/job/ffmpeg_job_sinks.h"

#include <utility>

namespace {

constexpr uint8_t kFrameFailed = 2;

}  // namespace

FfmpegJobVideoSink::FfmpegJobVideoSink(LCountedPtr<FfmpegEncodeJob> job) : job_(std::move(job)) {
  format_ = job_->GetSinkFormat();
  frameRate_ = job_->GetFrameRate();
  secondRate_ = frameRate_;
}

bool FfmpegJobVideoSink::WriteFrame(const LImageBuffer& frame, int64_t timeMs) {
  if (error_ != 0 || finished_)
    return false;
  if (!job_->EncodeVideoFrame(frame, timeMs)) {
    error_ = kFrameFailed;
    return false;
  }
  for (size_t i = 0; i < job_->SubtitleTrackCount(); ++i)
    job_->EncodeSubtitles(i, timeMs);
  return true;
}

bool FfmpegJobVideoSink::Finish() {
  if (!finished_) {
    finished_ = true;
    // FinishSink stands first in the condition so that the job is told even after an error.
    finishResult_ = job_->FinishSink() && error_ == 0;
  }
  return finishResult_;
}

// The base class is built before job_, so it reads `job` before the move empties it.
FfmpegJobSoundSink::FfmpegJobSoundSink(LCountedPtr<FfmpegEncodeJob> job)
    : LSoundSinkBase(job->GetSoundRate(), uint8_t(job->GetSoundChannels()), -1),
      job_(std::move(job)) {}

void FfmpegJobSoundSink::Write(const float* in, int64_t frames) {
  if (finished_) {
    error_ = 1;
    return;
  }
  if (error_ != 0)
    return;
  job_->EncodeSound(in, frames);
  // EncodeSound returns nothing, so a failure is read from the job afterwards.
  if (job_->HasFailed())
    error_ = 1;
  framesWritten_ += frames;
}

bool FfmpegJobSoundSink::Finish() {
  if (!finished_) {
    finished_ = true;
    finishResult_ = job_->FinishSink() && error_ == 0;
  }
  return finishResult_;
}
