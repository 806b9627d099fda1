#pragma once

#include <cstdint>

#include "audio/stream/sound_source_base.h"

// A source with no audio: 11025 Hz mono, every frame zero, length 0. A failed open returns one that
// carries the reason in its status. One shared instance with status kSourceSilent is what every
// otherwise empty LSoundSource refers to; it is made on first use and lives as long as the process.
class LSilenceSource : public LSoundSourceBase {
 public:
  static constexpr int32_t kRateHz = 11025;

  explicit LSilenceSource(SourceStatus status);

  // The shared instance (status kSourceSilent). Safe to call from any thread; never freed.
  static LSilenceSource* Shared();

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return 0; }
  int64_t GetLength() override { return 0; }
  void Seek(int64_t) override {}
};
