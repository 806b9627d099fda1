#pragma once

#include <cstdint>

#include "audio/stream/sound_source_base.h"

// The WAV (RIFF/WAVE) header as the audio engine reads it: little-endian chunks of a 4-byte id, a
// u32 length and a body padded to even length, the first "fmt " chunk describing the samples and
// the first "data" chunk holding them. Stateless; any thread.

inline constexpr uint16_t kWaveTagPcm = 1;
inline constexpr uint16_t kWaveTagFloat = 3;
inline constexpr uint16_t kWaveTagALaw = 6;
inline constexpr uint16_t kWaveTagMuLaw = 7;
inline constexpr uint16_t kWaveTagImaAdpcm = 17;
inline constexpr uint16_t kWaveTagTrueSpeech = 34;
inline constexpr uint16_t kWaveTagGsm610 = 49;
inline constexpr uint16_t kWaveTagG726 = 69;
inline constexpr uint16_t kWaveTagMpegLayer3 = 85;
inline constexpr uint16_t kWaveTagExtensible = 0xFFFE;
// Extensible "fmt ": extra size at least 22, then the sub-format GUID at body offset 24.
inline constexpr uint16_t kMinExtensibleExtraSize = 22;

// The "fmt " fields up to the extra size (extra size 0 when the body is shorter than 18 bytes).
struct WaveFormatRecord {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

// What the header walk found: the format (extensible sub-format already applied) and where the
// first "data" chunk's samples are.
struct WaveHeader {
  WaveFormatRecord format;
  int64_t dataStart = 0;
  uint32_t dataBytes = 0;
};

// Walks the header of the file behind `fd` from offset 0: skips 12-byte records before the
// RIFF/WAVE header, takes the first "fmt " chunk (16 to 8192 bytes, fully readable), applies the
// extensible rule and finds the first "data" chunk; one of length 0 holds what
// audiofile::StreamedWaveDataBytes finds (none before whole chunks that end the file, else a
// streaming recorder's samples up to a chunk added at the end or to the end of the file). Returns
// 0, or 3 when any of that fails. The descriptor's offset is not used or moved.
[[nodiscard]] SourceStatus ReadWaveHeader(int fd, WaveHeader* header);

// Reads the format fields of the WAV file at `path` with the same walk. True when they were read
// and the tag, channels and rate are all non-zero. The extensible rule is not applied here.
[[nodiscard]] bool ProbeFileHeader(const char* path, WaveFormatRecord* record);
