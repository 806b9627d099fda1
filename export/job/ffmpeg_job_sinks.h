#pragma once

#include <cstdint>

#include "audio/stream/sound_sink_base.h"
#include "core/text/pointers.h"
#include "export/job/ffmpeg_encode_job.h"
#include "video/source/video_sink.h"

// The export pipeline's video sink over an FFmpeg encode job: each frame is encoded, then the
// subtitles due at its time. A frame the job cannot encode sets error 2 and fails every later
// one. Its finish step, as the job's last open sink, closes the job. The pipeline's thread.
class FfmpegJobVideoSink : public LVideoSinkBase {
 public:
  explicit FfmpegJobVideoSink(LCountedPtr<FfmpegEncodeJob> job);

  bool WriteFrame(const LImageBuffer& frame, int64_t timeMs) override;
  [[nodiscard]] bool Finish() override;

 private:
  LCountedPtr<FfmpegEncodeJob> job_;
  bool finished_ = false;
  bool finishResult_ = false;
};

// The sound sink over an FFmpeg encode job, at the job's sound rate and channels.
class FfmpegJobSoundSink : public LSoundSinkBase {
 public:
  explicit FfmpegJobSoundSink(LCountedPtr<FfmpegEncodeJob> job);

  void Write(const float* in, int64_t frames) override;
  [[nodiscard]] bool Finish() override;

 private:
  LCountedPtr<FfmpegEncodeJob> job_;
  bool finished_ = false;
  bool finishResult_ = false;
};
