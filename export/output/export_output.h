#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"
#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/settings/export_settings.h"
#include "video/source/video_sink.h"

class LWaitInterface;
struct ExportSubtitleSource;
struct ExportJobOverrides;

// The door of the export path: from the settings, an output path and the frames' format (and the
// source's sound format) it makes the sinks the export pipeline writes into, behind them the
// program's own output file with its writer and stream encoders or, when those do not serve, the
// FFmpeg encode job. It ensures the codec components first through `progress` (which also tells
// of a cancel) and picks the encoder's threads. Every failure ends in null sinks: video error 2
// (9 when the "x264enc5" component did not start), sound the failed null sink. The pipeline's
// worker thread.

// The video-only output of AVI (without a compressor of the user's) and container 20; a null sink
// of error 2 for the others.
LVideoSink CreateForOutput(LWaitInterface* progress,
                           const char* path,
                           const VideoFrameDescription& frameFormat,
                           const ExportSettings& settings);

// The video-only output.
LVideoSink CreateFfmpegEncoder(LWaitInterface* progress,
                               const char* path,
                               const VideoFrameDescription& frameFormat,
                               const ExportSettings& settings,
                               const ExportJobOverrides* overrides = nullptr);

// The video-and-sound output of container 20 (at its own sound format) and of AVI without a
// compressor of the user's (at the AVI settings' sound format); the others leave null sinks.
void CreateEncoderOutputFor(LWaitInterface* progress,
                            const char* path,
                            const VideoFrameDescription& frameFormat,
                            const ExportSettings& settings,
                            LVideoSink* videoOut,
                            LSoundSink* soundOut);

// The video-and-sound output for a source of `sampleRate` and `channels`. The sinks' own format
// and rate are what the pipeline converts to. With `subtitles`, which the caller keeps until the
// sinks are finished, a VOB output writes the bitmap items as DVD sub-pictures (its writer
// carries the first track's) and the encode job writes every track as a subtitle stream.
void CreateEncoderOutput(LWaitInterface* progress,
                         const char* path,
                         const VideoFrameDescription& frameFormat,
                         int32_t sampleRate,
                         int32_t channels,
                         const ExportSettings& settings,
                         LVideoSink* videoOut,
                         LSoundSink* soundOut,
                         const ExportJobOverrides* overrides = nullptr,
                         const ExportSubtitleSource* subtitles = nullptr);
