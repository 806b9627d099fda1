#pragma once

#include "audio/open/open_sound_file_context.h"

// The last route of OpenSoundFile: the FFmpeg component (through the video subsystem's
// FfmpegDecoder) decodes the file's audio stream into the temporary WAV, which is then opened.

// The extension that never takes this route.
inline constexpr char kNoFfmpegExtension[] = ".mpdp";
// Settings of the stream to decode.
inline constexpr char kFfmpegAudioSection[] = "FFMPEGAUDIO";
inline constexpr char kSoundStreamIndexKey[] = "SoundStreamIndex";
// Caption while the audio is decoded.
inline constexpr char kProcessAudioCaption[] = "Process Audio";
// Bits per sample of the temporary WAV.
inline constexpr int32_t kFfmpegWavBits = 16;

// 0 when the output holds the opened WAV, 1 when cancelled, 2 when the route is not taken or
// fails (the FFmpeg component not available, the file or its stream not decodable). A decoder
// source that fails is left in the output.
[[nodiscard]] int OpenThroughFfmpeg(OpenSoundContext& context);
