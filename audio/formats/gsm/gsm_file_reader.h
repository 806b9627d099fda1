#pragma once

#include <cstdint>

#include "audio/formats/gsm/gsm_block_reader.h"
#include "audio/stream/sound_source.h"

// Reads a headerless ".gsm" file of 33-byte GSM 06.10 frames as a mono 8000 Hz source. The
// signature nibble of each frame is not checked; a trailing partial frame is ignored. Owns its
// file descriptor. Owned through LSoundSource handles; read by one thread at a time.
class GsmFileReader : public GsmBlockReader {
 public:
  static constexpr int32_t kRateHz = 8000;
  // The largest output of the decoder: 32767 at the standard's level over 16384.
  static constexpr float kMaxAmplitude = 1.99993896484375f;

  // Takes over `fd` (-1: a reader that could not open its file, status 4, length 0).
  explicit GsmFileReader(int fd);

 protected:
  void DecodeBlock(const uint8_t* bytes, float* out) override;
};

// Opens the ".gsm" file at `path`. Always a GsmFileReader: one whose file cannot be opened has
// status 4 and length 0.
LSoundSource OpenGsmFile(const char* path);
