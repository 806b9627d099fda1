#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"

// AIFF and AIFC files: big-endian chunks of a 4-byte id, a u32 length and a body padded to even
// length, inside a "FORM" header of type "AIFF" or "AIFC". "COMM" gives the format, "SSND" the
// samples, which the PCM sample streams read. Stateless functions; any thread.

struct AiffFormHeader {
  uint8_t id[4] = {};  // "FORM"
  uint32_t length = 0;
  uint8_t formType[4] = {};  // "AIFF" or "AIFC"
};

struct AiffChunkHeader {
  uint8_t id[4] = {};
  int32_t length = 0;
};

struct AiffCommChunk {
  uint16_t channels = 0;
  uint32_t sampleFrames = 0;
  uint16_t sampleSize = 0;          // bits
  uint8_t sampleRate[10] = {};      // 80-bit extended precision
  uint8_t compressionType[4] = {};  // AIFC only; zeros in AIFF
};

struct AiffSsndChunk {
  int32_t length = 0;
  uint32_t offset = 0;
  uint32_t blockSize = 0;
};

// From the current position of `fd`, reads 8-byte chunk headers and skips bodies (length rounded
// up to even) until one has the id `id`; `header` then holds it and the file is at its body.
// False at the end of the file or on a negative length.
[[nodiscard]] bool FindAiffChunk(int fd, AiffChunkHeader* header, const char* id);

// Reads the FORM header, "COMM" and then "SSND" (which must follow "COMM"), and skips the SSND
// offset so that the file is at the first sample. Returns 0, 3 (not AIFF/AIFC, missing or short
// "COMM", missing "SSND") or 4 (no valid descriptor).
[[nodiscard]] SourceStatus ReadAiffHeader(int fd,
                                          AiffFormHeader* formHeader,
                                          AiffCommChunk* commChunk,
                                          AiffSsndChunk* ssndChunk);

// The sample rate of an 80-bit extended value: the top 32 bits of the mantissa shifted right by
// 30 - (low byte of the exponent), rounded half up. 0 when the value does not fit that form.
uint32_t AiffSampleRate(const uint8_t extended[10]);

// Opens the AIFF or AIFC file at `path` as a source; never fails to return one (a silence source
// with status 3, 4 or 7 on failure).
LSoundSource OpenAiffFile(const char* path);
