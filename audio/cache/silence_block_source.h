#pragma once

#include <cstdint>

#include "audio/stream/sound_source_base.h"

// The audio of a silence block: `length` frames of zeros with a position of its own. Made by
// CacheBlockSource; owned through LSoundSource handles; one reading thread.
class SilenceBlockSource : public LSoundSourceBase {
 public:
  SilenceBlockSource(int32_t rateHz, uint8_t channels, int64_t lengthFrames);

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  int64_t position_ = 0;
  int64_t length_;
};
