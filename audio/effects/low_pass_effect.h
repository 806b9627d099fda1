#pragma once

#include <cstdint>

#include "audio/effects/effect.h"

// Effect that removes frequencies above a cut-off (one parameter in Hz, eight presets). Builds an
// LLowPassSource. Owned by its creator; one thread at a time.
class LowPassEffect : public Effect {
 public:
  static constexpr int32_t kType = 15;
  static constexpr uint16_t kCutoffTag = 8192;  // 32-bit cut-off in Hz, outside the base group
  static constexpr int32_t kDefaultCutoffHz = 1600;
  static constexpr int32_t kMinHz = 1;
  static constexpr int32_t kMaxHz = 20000;
  static constexpr int32_t kPresetCount = 8;

  explicit LowPassEffect(int32_t cutoff = kDefaultCutoffHz) : cutoffHz(cutoff) {}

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
  void GetPresetName(int32_t index, char* name) override;
  void ApplyPreset(int32_t index) override;
  int32_t GetCurrentPreset() override;
  void Reset() override { cutoffHz = kDefaultCutoffHz; }

  int32_t cutoffHz;
};
