#pragma once

#include <cstdint>

#include "audio/stream/sound_sink.h"
#include "core/text/pointers.h"
#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/output/export_sound_format.h"
#include "export/output/video_output_file.h"
#include "video/source/video_sink.h"

// Opening an export output's stream encoders for its writer kind, registering their streams with
// the writer and wrapping them in the sinks the pipeline writes into. Each opener of one kind
// returns the writer's stream index, or a negative value on failure (-2: the "x264enc5" component
// did not start). The export's worker thread.

// Sink error of a component that was found but did not start: its message asks the user to delete
// the component and retry.
inline constexpr uint8_t kSinkComponentBroken = 9;
inline constexpr uint8_t kSinkFailed = 2;
inline constexpr int32_t kX264DidNotStart = -2;

// The video encoder of `output`'s writer kind, as a sink of `frameFormat` (with the frame format
// the encoder takes); a null sink of error 2 (9 for a component that did not start) on failure.
void OpenVideoOutputVideoEncoder(LVideoSink* out,
                                 const LCountedPtr<VideoOutputFile>& output,
                                 const VideoFrameDescription& frameFormat);
// The sound encoder of `output`'s writer kind for a source of `rateHz` and `channels`, as a sink
// at the encoder's input rate; the failed null sound sink on failure.
void OpenVideoOutputAudioEncoder(LSoundSink* out,
                                 const LCountedPtr<VideoOutputFile>& output,
                                 int32_t rateHz,
                                 int32_t channels);

// Writer kind 1 (MP4, MOV, FFmpeg muxer): H.264 through the component or MPEG-4 through FFmpeg.
// `frameFormat` becomes planar 4:2:0 with even width and height.
int32_t OpenVideoOutputMp4Encoder(VideoOutputFile* output, VideoFrameDescription* frameFormat);
// Writer kind 1: MP3 through LAME (constant bit rate, the "MP3Encoder" settings otherwise) or AAC
// through the "aacenc4" component. LAME writes at the rate it chooses from its table: the track
// and `format`'s rate (what the sink takes) become the encoder's.
int32_t OpenVideoOutputAacEncoder(VideoOutputFile* output, ExportSoundFormat* format);

// Writer kind 2 (VOB): MPEG-2 at the DVD block's bit rate and peak for DVD frames, which become
// planar 4:2:0; stream 1, or -1 when the encoder refuses the frames or does not open.
int32_t OpenVideoOutputVobEncoder(VideoOutputFile* output, VideoFrameDescription* frameFormat);
// Writer kind 2: AC-3 through FFmpeg; stream 2, or -1 when the encoder does not open.
int32_t OpenVideoOutputAc3Encoder(VideoOutputFile* output, const ExportSoundFormat& format);

// Writer kind 0 (AVI): H.264 through the component, stream 0. `frameFormat` becomes planar 4:2:0
// with even width and height.
int32_t OpenVideoOutputAviEncoder(VideoOutputFile* output, VideoFrameDescription* frameFormat);
// Writer kind 0: MP3 through LAME at a constant bit rate, stream 1; the stream and `format`'s
// rate become the one LAME chose.
int32_t OpenVideoOutputMp3Encoder(VideoOutputFile* output, ExportSoundFormat* format);
// Writer kind 3 (M2TS), stream 1. With the HD flag: H.264 through the component in start-code
// form. Without it: MPEG-2 at the Blu-ray block's bit rate, peaking at 40000 kbit/s (or that bit
// rate when above), and the frame rate MPEG-2 allows nearest to the frames', which `frameFormat`
// takes. `frameFormat` becomes planar 4:2:0 with even width and height.
int32_t OpenVideoOutputM2tsEncoder(VideoOutputFile* output, VideoFrameDescription* frameFormat);
// Writer kind 3, stream 2. With the HD flag: 24-bit LPCM (1 or 2 channels at 48000, 96000 or
// 192000 Hz). Without it: AC-3 through FFmpeg at 48000 Hz stereo, which `format` takes, at its
// bit rate or 192 kbit/s when it has none.
int32_t OpenVideoOutputLpcmEncoder(VideoOutputFile* output, ExportSoundFormat* format);
