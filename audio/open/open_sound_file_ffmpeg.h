#pragma once

#include "audio/open/open_sound_file_context.h"
#include "audio/stream/sound_source.h"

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

// One decode of a file's audio through FFmpeg into a 16-bit WAV.
struct FfmpegWavDecode {
  const char* input = "";                      // the file to decode
  const char* wavPath = "";                    // the WAV to write
  const char* caption = kProcessAudioCaption;  // line 0 of the wait interface meanwhile
  const char* shownPath = "";                  // whose title the progress shows
  // The stream's decoder when it could not be opened, or a source with status 20 when nothing of
  // the stream decoded: its status tells why.
  bool decoderFailed = false;
  LSoundSource failedDecoder;
};

// Decodes the best (or the configured) audio stream of `decode.input` with the FFmpeg decoder of
// `services`, installing a codec component that it asks for. 0 written, 1 cancelled, 2 failed
// (the FFmpeg component not available, the file or its stream not decodable, the WAV not
// written).
[[nodiscard]] int DecodeThroughFfmpeg(const OpenSoundServices& services,
                                      LWaitInterface* wait,
                                      FfmpegWavDecode& decode);

// 0 when the output holds the opened WAV, 1 when cancelled, 2 when the route is not taken or
// fails (the FFmpeg component not available, the file or its stream not decodable). A decoder
// source that fails is left in the output.
[[nodiscard]] int OpenThroughFfmpeg(OpenSoundContext& context);
