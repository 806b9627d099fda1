#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"
#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/settings/export_settings.h"
#include "video/source/video_sink.h"

class LWaitInterface;
struct ExportSubtitleSource;
struct ExportJobOverrides;

// What the export hands to the whole-file FFmpeg encode job when its own writers do not serve the
// settings or cannot start.
struct FfmpegJobRequest {
  LWaitInterface* progress = nullptr;
  const char* path = nullptr;
  VideoFrameDescription frameFormat;
  const ExportSettings* settings = nullptr;
  bool withSound = false;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  const ExportJobOverrides* overrides = nullptr;    // may be null
  const ExportSubtitleSource* subtitles = nullptr;  // may be null
};

// Opens the FFmpeg encode job for `request` into the sinks (the sound sink only when the request
// has sound). True when the job's output opened and at least one sink has no error; otherwise the
// sinks are the null sinks of a failure. A sound stream that cannot be made leaves the failed null
// sound sink beside a working video sink.
[[nodiscard]] bool OpenFfmpegEncodeJob(const FfmpegJobRequest& request,
                                       LVideoSink* video,
                                       LSoundSink* sound);
