#include "export/output/ffmpeg_job_fallback.h"

#include "export/job/ffmpeg_encode_job.h"
#include "export/job/ffmpeg_job_sinks.h"

bool OpenFfmpegEncodeJob(const FfmpegJobRequest& request, LVideoSink* video, LSoundSink* sound) {
  video->Reset();
  if (sound)
    sound->Reset();
  if (!request.settings || !request.path)
    return false;
  LCountedPtr<FfmpegEncodeJob> job = MakeCounted<FfmpegEncodeJob>(*request.settings);
  if (!job->SetupContainer(request.path) || !job->AddVideoStream(request.frameFormat, 0, nullptr))
    return false;
  const bool withSound =
      request.withSound && sound && job->AddSoundStream(request.sampleRate, request.channels);
  if (!job->Begin())
    return false;
  job->SetSinkCount(withSound ? 2 : 1);
  *video = LVideoSink(new FfmpegJobVideoSink(job));
  if (withSound)
    *sound = MakeSink<FfmpegJobSoundSink>(job);
  return true;
}
