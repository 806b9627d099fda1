#include "export/output/ffmpeg_job_fallback.h"

bool OpenFfmpegEncodeJob(const FfmpegJobRequest&, LVideoSink* video, LSoundSink* sound) {
  video->Reset();
  if (sound)
    sound->Reset();
  return false;
}
