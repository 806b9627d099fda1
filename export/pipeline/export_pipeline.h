#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"
#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/settings/export_settings.h"
#include "video/source/video_sink.h"
#include "video/source/video_source.h"

class LWaitInterface;

// The message of an AVI export whose user-selected compressor did not open.
inline constexpr char kUnusableCompressorMessage[] =
    "Unable to use selected video compressor. Please select a different video compressor.";

// `source` with the settings' output geometry: the null source for a source in error; `resize`
// gives outputWidth x outputHeight with square pixels, `forceOutputRate` runs the source at
// outputRate, and a source whose pixels are not square is scaled to the target size. `target`
// receives the frames' format and rate the export will encode.
LVideoSource PrepareExportSource(const LVideoSource& source,
                                 const ExportSettings& settings,
                                 VideoFrameDescription* target);

// The standard frame of DVD, DV and Blu-ray exports for `source` (whose frames must then be fitted
// to it): DVD and DV are 720x480 (NTSC) or 720x576 (PAL) with the pixel aspect of a 16:9 or 4:3
// picture, Blu-ray 1920 or 1440 x 1080 with square pixels. `fitWidth` x `fitHeight` is the box
// (square pixels) a DVD or DV picture is fitted into before it is scaled, 0 x 0 for Blu-ray. False
// for other containers.
bool StandardExportFrame(const ExportSettings& settings,
                         LImageFormat* frame,
                         int32_t* fitWidth,
                         int32_t* fitHeight);

// Opens the export's output for frames of `videoFormat` (rate 0 read as 30) and, when `soundSink`
// and `channels` are given, sound of `sampleRate` and `channels`: AVI, the general containers, MP4
// and iPod (with the silent sound track their PSP flag asks for) and animated GIF. On failure the
// sink's error text (for AVI with a user-selected compressor kUnusableCompressorMessage) goes to
// `progress`'s ReportMessage and the answer is false.
[[nodiscard]] bool OpenVideoCompressor(LWaitInterface* progress,
                                       const VideoFrameDescription& videoFormat,
                                       int32_t sampleRate,
                                       int32_t channels,
                                       const char* path,
                                       LVideoSink* sink,
                                       LSoundSink* soundSink,
                                       const ExportSettings& settings);

// Builds the export's frame chain over `*source` and opens its output: the geometry of the
// settings, the standard frames of DVD, DV and Blu-ray, the settings' frame rate when
// `useSettingsRate` asks for it, then the conversion into the sink's frame format and the sink's
// frame rate. `*source` becomes the chain's last stage, whose frames go into `*sink` as they are.
// False (with the sinks in error) when the source is in error or the output did not open.
[[nodiscard]] bool BuildVideoExportPipeline(LWaitInterface* progress,
                                            LVideoSource* source,
                                            int32_t sampleRate,
                                            int32_t channels,
                                            const char* path,
                                            LVideoSink* sink,
                                            LSoundSink* soundSink,
                                            const ExportSettings& settings,
                                            bool useSettingsRate = false);
