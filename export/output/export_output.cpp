/*
 * Opens an export's video and sound sinks, trying the program's own container writers first and
 * the FFmpeg encode job second. The own route ensures the components, makes one VideoOutputFile
 * for the encoders to share, opens them on it and only then lets its writer begin. Having no
 * writer, or one that cannot begin, drops that output and gives the same path to the job, whereas
 * a component or encoder failure ends the attempt. CreateForOutput and CreateEncoderOutputFor
 * filter by container and forward to the two functions that do this.
 */
#include "export/output/export_output.h"

#include "core/log/log.h"
#include "core/text/pointers.h"
#include "export/output/encoder_threads.h"
#include "export/output/export_components.h"
#include "export/output/export_sound_format.h"
#include "export/output/ffmpeg_job_fallback.h"
#include "export/output/stream_openers.h"
#include "export/output/video_output_file.h"
#include "export/output/writer_selection.h"
#include "export/settings/output_stream_params.h"
#include "export/subtitles/subtitle_encoder.h"
#include "platform/result/operation_result.h"

#include <memory>
#include <utility>

namespace {

// Container 20's sound when its parameters leave it to the source.
constexpr int32_t kContainer20DefaultRateHz = 48000;
constexpr int32_t kContainer20DefaultChannels = 2;

// Goes by the compressor source alone: any nonzero value makes CreateForOutput and
// CreateEncoderOutputFor turn the AVI settings down.
bool IsUncompressedAvi(const ExportSettings& settings) {
  return settings.containerId == kContainerAvi && settings.aviCompressorSource != 0;
}

// The own writers' path needs FFmpeg for some encoders: false when it cannot be ensured.
bool HasFfmpegWhereNeeded(LWaitInterface* progress, const ExportSettings& settings) {
  return !NeedsFfmpegComponent(settings) || EnsureExportComponent(progress, kFfmpegComponentName);
}

LCountedPtr<VideoOutputFile> MakeOutputFile(const ExportSettings& settings, const char* path) {
  // With 2 processors and one encoder already running, the rule gives 1 at either priority (2 - 1
  // or 2 / 2), so the output is not multi-threaded.
  const bool multiThreaded = ExportEncoderThreadRule() >= 2;
  return MakeCounted<VideoOutputFile>(settings, multiThreaded, path);
}

// A VOB output carries the bitmap subtitles as DVD sub-pictures. An encoder that cannot be set up
// is left out: the export goes on without its subtitles.
void AttachSubtitleEncoder(VideoOutputFile* output,
                           const ExportSubtitleSource& subtitles,
                           const VideoFrameDescription& frameFormat) {
  auto encoder = std::make_unique<SubtitleEncoder>(&subtitles);
  // On failure the encoder is freed on return and the output is left as it was, so the caller
  // needs no result to test.
  if (!OpenSubtitleMuxer(frameFormat.format.width, frameFormat.format.height, encoder.get())) {
    Log::Printf("Export: the subtitle encoder did not open");
    return;
  }
  output->SetSubtitleEncoder(std::move(encoder));
}

// Begin does real writing, so this is a step and not a mere question: it is called once per
// output, after the encoders have been opened. An output without a writer counts as not begun.
bool BeginsWriting(const VideoOutputFile& output) {
  return output.GetWriter() && output.GetWriter()->Begin();
}

}  // namespace

LVideoSink CreateForOutput(LWaitInterface* progress,
                           const char* path,
                           const VideoFrameDescription& frameFormat,
                           const ExportSettings& settings) {
  // Lets through AVI with compressor source 0 and container 20; everything else gets a failed sink
  // before any component is asked for.
  if (IsUncompressedAvi(settings) ||
      (settings.containerId != kContainerAvi && settings.containerId != kContainerXvidAvi))
    return LVideoSink(kSinkFailed);
  return CreateFfmpegEncoder(progress, path, frameFormat, settings);
}

LVideoSink CreateFfmpegEncoder(LWaitInterface* progress,
                               const char* path,
                               const VideoFrameDescription& frameFormat,
                               const ExportSettings& settings,
                               const ExportJobOverrides* overrides) {
  // The video-only flags leave FFmpeg out, so it is ensured further down, and only if the own
  // writer's encoders or the encode job need it.
  if (CheckExportComponents(progress, settings, kNeedVideoOnly) != kResultDone)
    return LVideoSink(kSinkFailed);
  if (CanUseOwnWriters(settings)) {
    if (!HasFfmpegWhereNeeded(progress, settings))
      return LVideoSink(kSinkFailed);
    LCountedPtr<VideoOutputFile> output = MakeOutputFile(settings, path);
    LVideoSink video(kSinkFailed);
    OpenVideoOutputVideoEncoder(&video, output, frameFormat);
    // An encoder that did not open ends the call here. The FFmpeg job is tried only when the
    // writer is absent or does not begin.
    if (video.Get()->HasError())
      return LVideoSink(kSinkFailed);
    if (BeginsWriting(*output))
      return video;
  }
  // The output file is released with the sink: the FFmpeg job takes over.
  if (!EnsureExportComponent(progress, kFfmpegComponentName))
    return LVideoSink(kSinkFailed);
  FfmpegJobRequest request;
  request.progress = progress;
  request.path = path;
  request.frameFormat = frameFormat;
  request.settings = &settings;
  request.overrides = overrides;
  LVideoSink video(kSinkFailed);
  // No sound sink is passed, and the request's sound fields keep their defaults.
  if (!OpenFfmpegEncodeJob(request, &video, nullptr))
    return LVideoSink(kSinkFailed);
  return video;
}

void CreateEncoderOutputFor(LWaitInterface* progress,
                            const char* path,
                            const VideoFrameDescription& frameFormat,
                            const ExportSettings& settings,
                            LVideoSink* videoOut,
                            LSoundSink* soundOut) {
  videoOut->Reset();
  soundOut->Reset();
  if (settings.containerId == kContainerXvidAvi) {
    const ExportSettings copy = settings;
    OutputStreamParams params = PresetOutputStreamParams();
    const bool filled = GetOutputStreamParams(copy, &params);
    // Rate and channels fall back separately: filled parameters with 44100 Hz and 0 channels give
    // 44100 and 2. If the parameters could not be filled, both defaults apply.
    const int32_t rate =
        filled && params.sampleRate > 0 ? int32_t(params.sampleRate) : kContainer20DefaultRateHz;
    const int32_t channels =
        filled && params.channels > 0 ? int32_t(params.channels) : kContainer20DefaultChannels;
    CreateEncoderOutput(progress, path, frameFormat, rate, channels, copy, videoOut, soundOut);
    return;
  }
  // Returning here leaves both sinks reset, which is how the caller learns that these settings got
  // no output.
  if (settings.containerId != kContainerAvi || IsUncompressedAvi(settings))
    return;
  // Plain AVI takes its rate and channels straight from the settings, with no fallback as for
  // container 20.
  CreateEncoderOutput(progress, path, frameFormat, int32_t(settings.aviSampleRate),
                      int32_t(settings.aviChannels), settings, videoOut, soundOut);
}

void CreateEncoderOutput(LWaitInterface* progress,
                         const char* path,
                         const VideoFrameDescription& frameFormat,
                         int32_t sampleRate,
                         int32_t channels,
                         const ExportSettings& settings,
                         LVideoSink* videoOut,
                         LSoundSink* soundOut,
                         const ExportJobOverrides* overrides,
                         const ExportSubtitleSource* subtitles) {
  // Reset first, so that each early return below leaves the caller with two empty sinks and
  // nothing from an earlier export.
  videoOut->Reset();
  soundOut->Reset();
  if (CheckExportComponents(progress, settings, kNeedVideoAndSound) != kResultDone)
    return;
  if (CanUseOwnWriters(settings)) {
    if (!HasFfmpegWhereNeeded(progress, settings))
      return;
    // This local reference lasts until the block closes; after a successful return the sinks keep
    // the output alive.
    LCountedPtr<VideoOutputFile> output = MakeOutputFile(settings, path);
    OpenVideoOutputVideoEncoder(videoOut, output, frameFormat);
    OpenVideoOutputAudioEncoder(soundOut, output, sampleRate, channels);
    // Gives up only when both encoders failed. If just one did, the export goes on with the other
    // and the failed sink stays as it is.
    if (videoOut->Get()->HasError() && (*soundOut)->HasError()) {
      videoOut->Reset();
      soundOut->Reset();
      return;
    }
    // Attached before BeginsWriting, so the output already has its subtitle encoder when the
    // writer starts. Other writer kinds get none here, while the FFmpeg job is handed the
    // subtitles whatever the container.
    if (subtitles && output->GetWriterKind() == kWriterKindVob)
      AttachSubtitleEncoder(output.Get(), *subtitles, frameFormat);
    if (BeginsWriting(*output))
      return;
    // The sinks let go of the output: the FFmpeg job takes over.
    videoOut->Reset();
    soundOut->Reset();
  }
  if (!EnsureExportComponent(progress, kFfmpegComponentName))
    return;
  // The request refers to the settings, overrides and subtitles by pointer, so they must stay
  // valid while the job is being opened.
  FfmpegJobRequest request;
  request.progress = progress;
  request.path = path;
  request.frameFormat = frameFormat;
  request.settings = &settings;
  request.withSound = true;
  request.sampleRate = sampleRate;
  request.channels = channels;
  request.overrides = overrides;
  request.subtitles = subtitles;
  // Both sinks are cleared on failure, so the caller is not left with one half of a job that did
  // not open.
  if (!OpenFfmpegEncodeJob(request, videoOut, soundOut)) {
    videoOut->Reset();
    soundOut->Reset();
  }
}
