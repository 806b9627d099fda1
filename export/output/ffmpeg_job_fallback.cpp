/*
 * Builds an FFmpeg encode job from a request and hands it out as a video sink and, where sound
 * works, a sound sink on the same job. The container is set up first, then the streams and
 * subtitle tracks are added, and Begin comes last. The sinks are filled only after Begin succeeds,
 * so a failed return leaves them reset.
 */
#include "export/output/ffmpeg_job_fallback.h"

#include "export/job/ffmpeg_encode_job.h"
#include "export/job/ffmpeg_job_sinks.h"
#include "export/subtitles/subtitle_encoder.h"
#include "image/format/pixel_formats.h"

#include <algorithm>
#include <utility>

namespace {

// The job places no subtitle picture above this row.
constexpr int32_t kJobTopRow = 2;

// The job's cue of `item`: a bitmap brings the rows of the subtitle band, which the cue's margins
// place in the frame.
FfmpegSubtitleCue MakeCue(const ExportSubtitleItem& item, int32_t frameHeight) {
  FfmpegSubtitleCue cue;
  cue.startMs = item.startMs;
  cue.endMs = item.endMs;
  cue.text = item.text;
  const LImageBuffer* bitmap = item.hasBitmap ? item.bitmap.get() : nullptr;
  const uint8_t* pixels = bitmap ? bitmap->GetPlane() : nullptr;
  int32_t startY = 0;
  int32_t endY = 0;
  // An item without a usable 8-bit bitmap still yields a cue, with its times and text but no
  // pixels.
  if (!pixels || !bitmap->IsValid() || bitmap->GetFormat().formatId != kImageFormat8Bit ||
      !GetSubtitleBand(frameHeight, bitmap->GetFormat().height, &startY, &endY))
    return cue;
  // Raising the start can leave no rows, hence the check that follows: a band ending at row 2 is
  // dropped.
  startY = std::max(startY, kJobTopRow);
  if (endY <= startY)
    return cue;
  const LImageFormat& format = bitmap->GetFormat();
  cue.bitmapWidth = format.width;
  cue.bitmapHeight = endY - startY;
  // The margins and the bitmap together fill the frame: rows 400 to 470 of 480 give 400 + 70 + 10.
  cue.marginTop = uint32_t(startY);
  cue.marginBottom = uint32_t(frameHeight - endY);
  for (int32_t y = startY; y < endY; ++y) {
    // Only the width is copied from each row, so stride padding never reaches the cue's pixels.
    const uint8_t* row = pixels + uint64_t(y) * format.rowStride;
    cue.pixels.insert(cue.pixels.end(), row, row + format.width);
  }
  return cue;
}

void AddSubtitleTracks(FfmpegEncodeJob* job,
                       const ExportSubtitleSource& source,
                       int32_t frameHeight) {
  for (const ExportSubtitleTrack& track : source.tracks) {
    FfmpegSubtitleTrack copy;
    copy.kind = track.kind;
    copy.title = track.title;
    copy.header = track.headerText;
    for (const ExportSubtitleItem& item : track.items)
      copy.cues.push_back(MakeCue(item, frameHeight));
    job->AddSubtitleTrack(std::move(copy));
  }
}

}  // namespace

bool OpenFfmpegEncodeJob(const FfmpegJobRequest& request, LVideoSink* video, LSoundSink* sound) {
  video->Reset();
  if (sound)
    sound->Reset();
  if (!request.settings || !request.path)
    return false;
  LCountedPtr<FfmpegEncodeJob> job = MakeCounted<FfmpegEncodeJob>(*request.settings);
  if (!job->SetupContainer(request.path) || !job->AddVideoStream(request.frameFormat, 0, nullptr))
    return false;
  // A sound stream that cannot be added does not end the export: the job goes on with picture
  // alone and a sink count of 1.
  const bool withSound =
      request.withSound && sound && job->AddSoundStream(request.sampleRate, request.channels);
  if (request.subtitles)
    AddSubtitleTracks(job.Get(), *request.subtitles, request.frameFormat.format.height);
  if (!job->Begin())
    return false;
  job->SetSinkCount(withSound ? 2 : 1);
  *video = LVideoSink(new FfmpegJobVideoSink(job));
  if (withSound)
    *sound = MakeSink<FfmpegJobSoundSink>(job);
  return true;
}
