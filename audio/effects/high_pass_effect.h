#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect that takes out low frequencies with a one-pole high-pass (frequency in Hz shown to the
// user, strength in percent kept with it; two presets). Builds an LOnePoleHighPassSource. Owned
// by its creator; one thread at a time.
class HighPassEffect : public Effect {
 public:
  static constexpr int32_t kType = 6;
  static constexpr uint16_t kFrequencyTag = 8192;  // 32-bit frequency, outside the base group
  static constexpr int32_t kDefaultFrequencyHz = 50;
  static constexpr int32_t kDefaultStrengthPercent = 100;
  static constexpr int32_t kMinHz = 1;
  static constexpr int32_t kMaxHz = 20000;
  static constexpr int32_t kPresetCount = 2;

  HighPassEffect(int32_t frequency = kDefaultFrequencyHz,
                 int32_t strength = kDefaultStrengthPercent)
      : frequencyHz(frequency), strengthPercent(strength) {}

  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;
  char* GetName(char* name) override;
  int32_t GetType() override { return kType; }
  std::unique_ptr<Effect> Clone() override;
  int32_t GetParamCount() override { return 1; }
  void SetParam(int32_t index, const void* value) override;
  void GetParamInfo(int32_t index, EffectParameter* info) override;
  void Save(LTaggedChunkWriter& writer) override;
  void Load(ChunkIterator& chunks) override;
  void LoadPositional(ChunkIterator& chunks) override;
  int32_t GetPresetCount() override { return kPresetCount; }
  // `index` must be below GetPresetCount().
  void GetPresetName(int32_t index, char* name) override;
  void ApplyPreset(int32_t index) override;
  int32_t GetCurrentPreset() override;
  void Reset() override;

  int32_t frequencyHz;
  int32_t strengthPercent;
};
