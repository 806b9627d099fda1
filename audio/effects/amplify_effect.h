#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect that changes the volume by a fixed gain (1.0 = unchanged), shown to the user as a
// percentage with four presets. Builds an LGainSource. Owned by its creator; one thread at a time.
class AmplifyEffect : public Effect {
 public:
  static constexpr int32_t kType = 1;
  static constexpr uint16_t kGainTag = 8193;     // float gain
  static constexpr uint16_t kOldGainTag = 8192;  // older form: unsigned 8.24 fixed point
  static constexpr int32_t kMinPercent = 1;
  static constexpr int32_t kMaxPercent = 400;
  static constexpr int32_t kPresetCount = 4;

  explicit AmplifyEffect(float initialGain = 1.0f) : gain(initialGain) {}

  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;
  char* GetName(char* name) override;
  int32_t GetType() override { return kType; }
  std::unique_ptr<Effect> Clone() override;
  int32_t GetParamCount() override { return 1; }
  // Parameter 0 is read as a signed 16-bit percentage.
  void SetParam(int32_t index, const void* value) override;
  void GetParamInfo(int32_t index, EffectParameter* info) override;
  void Save(LTaggedChunkWriter& writer) override;
  void Load(ChunkIterator& chunks) override;
  void LoadPositional(ChunkIterator& chunks) override;
  int32_t GetPresetCount() override { return kPresetCount; }
  void GetPresetName(int32_t index, char* name) override;
  void ApplyPreset(int32_t index) override;
  int32_t GetCurrentPreset() override;
  void Reset() override { gain = 1.0f; }

  float gain;

 private:
  // The gain as a whole percentage, rounded up.
  int32_t Percent() const;
};
