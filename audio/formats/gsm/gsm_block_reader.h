#pragma once

#include <cstdint>

#include "audio/formats/gsm/gsm_decoder.h"
#include "audio/formats/gsm/gsm_packing.h"
#include "audio/stream/sound_source_base.h"

// What the two GSM 06.10 readers share: a mono source over fixed-size blocks of coded frames
// (33-byte frames of 160 samples in ".gsm" files, 65-byte blocks of 320 samples in WAV files),
// decoded in order from the data start. Positions may be negative after a seek (silence until 0);
// the length counts whole blocks only. A seek decodes the block holding the target from a cleared
// decoder state. Owns its file descriptor. Owned through LSoundSource handles; read by one thread
// at a time.
class GsmBlockReader : public LSoundSourceBase {
 public:
  ~GsmBlockReader() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override;

 protected:
  static constexpr int32_t kMaxBlockSamples = kGsmWavBlockSamples;
  static constexpr int32_t kMaxBlockBytes = kGsmWavBlockBytes;

  // Takes over `fd` (may be -1). The data starts at `dataStartOffset`; the subclass sets length.
  GsmBlockReader(int fd,
                 int32_t rateHz,
                 float maxAmplitude,
                 int32_t blockSamples,
                 int32_t blockBytes,
                 int64_t dataStartOffset);

  // Decodes the bytes of one block into `out` (blockSamples_ samples).
  virtual void DecodeBlock(const uint8_t* bytes, float* out) = 0;

  GsmDecoderState decoder_;
  int fd_;
  int64_t dataStart;
  int64_t length = 0;

 private:
  // Blocks read from the file at a time.
  static constexpr int32_t kBufferBlocks = 64;

  // Reads and decodes the block at fileOffset_ into `out`; a block the file cannot give decodes
  // to silence.
  void NextBlock(float* out);

  const int32_t blockSamples_;
  const int32_t blockBytes_;
  float block[kMaxBlockSamples] = {};
  int64_t blockPos;
  int64_t position = 0;
  int64_t fileOffset_;
  // Whole blocks read ahead: bufferBytes_ bytes from file offset bufferStart_.
  uint8_t buffer_[kBufferBlocks * kMaxBlockBytes];
  int64_t bufferStart_ = 0;
  int64_t bufferBytes_ = 0;
};
