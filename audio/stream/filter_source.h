#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"

// Base of every processing stage (effects, channel mixers, resampler, speed changers, limiter,
// crossfade). It holds its input and forwards position, length, seek, queries and waiting to it;
// each stage writes its own Read, and a stage that changes the number of frames also overrides the
// position calls and Query. Owned through LSoundSource handles; read by one thread at a time.
class LFilterSource : public LSoundSourceBase {
 public:
  int64_t GetPosition() override { return input_->GetPosition(); }
  int64_t GetLength() override { return input_->GetLength(); }
  void Seek(int64_t frame) override { input_->Seek(frame); }
  int32_t Query(int32_t code, void* io) override { return input_->Query(code, io); }
  bool IsGrowing() override { return input_->IsGrowing(); }
  void Sleep(uint32_t ms) override { input_->Sleep(ms); }

 protected:
  // Takes the input's rate, channel count and maximum amplitude.
  explicit LFilterSource(const LSoundSource& source);
  // A stage whose output format differs from its input's.
  LFilterSource(const LSoundSource& source, int32_t rateHz, uint8_t channels, float maxAmplitude);

  // The wrapped source.
  LSoundSource input_;
};
