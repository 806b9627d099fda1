#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"

// Raw codec numbers: how the samples of a headerless file are stored.
inline constexpr int32_t kRawCodecVox = 0;
inline constexpr int32_t kRawCodecMuLaw = 1;
inline constexpr int32_t kRawCodecALaw = 2;
inline constexpr int32_t kRawCodecSigned16LE = 3;
inline constexpr int32_t kRawCodecUnsigned8 = 4;
inline constexpr int32_t kRawCodecSigned8 = 5;
inline constexpr int32_t kRawCodecSigned16BE = 6;
inline constexpr int32_t kRawCodecFloat32LE = 7;
inline constexpr int32_t kRawCodecFloat32BE = 8;

// How to read a headerless file, as the user set it. The two match flags are for the caller.
struct RawAudioSettings {
  int32_t sampleRate = 44100;
  int32_t channels = 1;
  int32_t codec = kRawCodecSigned16LE;
  uint8_t matchSourceChannels = 0;
  uint8_t matchSourceSampleRate = 0;
};

// Opens the headerless file at `path` as `settings` describe it: codec 0 as a VOX stream (always
// mono), codecs 1 to 8 as a PCM sample stream over the whole file. Any other codec gives the shared
// silent source (status 1). Never returns an empty handle. Any thread.
LSoundSource OpenRawFile(const char* path, const RawAudioSettings& settings);
