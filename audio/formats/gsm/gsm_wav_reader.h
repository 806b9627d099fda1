#pragma once

#include <cstdint>

#include "audio/formats/gsm/gsm_block_reader.h"
#include "audio/stream/sound_source.h"

// Reads the data chunk of a WAV file with format tag 49: 65-byte blocks of two GSM 06.10 frames
// (320 samples), mono at the header's rate. The WAV reader hands the descriptor over positioned at
// the data start. Owns the descriptor. Owned through LSoundSource handles; read by one thread at a
// time.
class WavGsmReader : public GsmBlockReader {
 public:
  static constexpr float kMaxAmplitude = 1.0f;
  // Declared data sizes from this value on belong to a file still being written: the data then
  // reaches to the end of the file.
  static constexpr uint32_t kGrowingDataSize = 0xFFFFFF01u;

  WavGsmReader(int fd, uint32_t dataSize, int32_t sampleRate);

  // Whole blocks of the data the file holds, at most the declared size; grows with the file up to
  // that claim.
  int64_t GetLength() override;

 protected:
  void DecodeBlock(const uint8_t* bytes, float* out) override;

 private:
  // Samples in the whole blocks the file holds now, at most the declared ones.
  int64_t HeldLength() const;

  int64_t declaredBytes_ = -1;  // -1: up to the end of the file
};

// A WavGsmReader as a source.
LSoundSource CreateWavGsmReader(int fd, uint32_t dataSize, int32_t sampleRate);
