#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"

// Decoder state of Dialogic ("VOX") 4-bit ADPCM: the predictor value and the step index.
struct VoxAdpcmState {
  int32_t value = 0;
  int32_t index = 0;  // 0..48
};

// Decodes one 4-bit code: the value leaks value / 64 towards zero, then moves by the code's factor
// times the step. Returns the new value (the output sample is value / 131072).
int32_t VoxDecodeNibble(VoxAdpcmState* state, uint8_t nibble);

// Reads a headerless VOX file: mono, two samples per byte, high nibble first. Its length is twice
// the file size; bytes past the end of the file read as silence. A seek moves the file to the byte
// of the target sample but keeps the decoder state, as the format has no resynchronisation points.
// Owns its descriptor. Owned through LSoundSource handles; read by one thread at a time.
class LVoxStream : public LSoundSourceBase {
 public:
  // The declared maximum amplitude of a VOX source.
  static constexpr float kMaxAmplitude = 2097152.0f;

  // Takes over `fd` (status 4 when it is not valid).
  LVoxStream(int fd, int32_t rateHz);
  ~LVoxStream() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override;
  void Seek(int64_t frame) override;

 private:
  int fd_;
  VoxAdpcmState state_;
  int64_t position_ = 0;
  bool nibblePending_ = false;
  uint8_t pendingByte_ = 0;
};

// Opens the file at `path` as a VOX stream at `rateHz`.
LSoundSource OpenVoxFile(const char* path, int32_t rateHz);
