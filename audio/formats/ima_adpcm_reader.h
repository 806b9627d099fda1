#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"
#include "core/text/containers.h"

// Decoder state of one IMA ADPCM channel: the predicted sample and the step index.
struct ImaAdpcmState {
  int32_t sample = 0;  // -32768..32767
  int32_t index = 0;   // 0..88
};

// Decodes one 4-bit code: updates `state` and returns the new sample x 16 (a 20-bit-range integer).
int32_t ImaAdpcmDecodeNibble(ImaAdpcmState* state, uint8_t nibble);

// The quantiser step of a step index (clamped to 0..88).
int32_t ImaAdpcmStepSize(int32_t index);

// Reads the IMA ADPCM data of a mono WAV file (format tag 17): blocks of `blockAlign` bytes, each a
// 4-byte header (first sample, step index) and 4-bit codes, low nibble first. Seeks are
// sample-exact: the reader goes to the start of the block and decodes forward. Owns its file
// descriptor. Owned through LSoundSource handles; read by one thread at a time.
class LImaAdpcmSource : public LSoundSourceBase {
 public:
  static constexpr uint32_t kMinBlockBytes = 4;
  static constexpr uint32_t kMaxBlockBytes = 32768;

  // Takes over `fd`, positioned at the first block; `dataLength` 0xFFFFFFFF means up to the end of
  // the file. The block size is `blockAlign` limited to 4..32768. The length counts the data the
  // file holds, at most `dataLength` bytes, and grows with the file up to that claim.
  LImaAdpcmSource(int fd, uint32_t dataLength, int32_t rateHz, uint32_t blockAlign);
  ~LImaAdpcmSource() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override;
  void Seek(int64_t frame) override;

  uint32_t GetSamplesPerBlock() const { return samplesPerBlock_; }

 private:
  // Decodes `count` samples of the current block into `out` (null: decode and drop). Returns how
  // many the file held.
  int64_t DecodeCodes(float* out, int64_t count);
  // Reads the next block header and delivers its first sample; false at the end of the file.
  [[nodiscard]] bool StartBlock(float* out);
  // Samples in the data bytes the file holds now, at most the claimed ones.
  int64_t HeldLength() const;

  int fd_;
  ImaAdpcmState state_;
  uint32_t blockBytes_;
  uint32_t samplesPerBlock_;
  int64_t dataStart_ = 0;
  int64_t dataLength_ = -1;  // the header's claim; -1: up to the end of the file
  int64_t fileOffset_ = 0;   // next byte of the data to read
  int64_t position_ = 0;
  int64_t length_ = 0;
  int64_t samplesLeftInBlock_ = 0;
  bool nibblePending_ = false;
  uint8_t pendingByte_ = 0;
};

// The IMA ADPCM reader for one channel; more than one channel gives the silence source with status
// 7 (and closes `fd`).
LSoundSource CreateImaAdpcmSource(int fd,
                                  uint32_t dataLength,
                                  int32_t rateHz,
                                  uint32_t channels,
                                  uint32_t blockAlign);
