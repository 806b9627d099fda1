#pragma once

#include <cstdint>

#include "audio/effects/db_level.h"
#include "audio/effects/effect.h"
#include "audio/effects/effect_parameter.h"

// One named compressor preset. The ratio is given in dB of gain per dB of level.
struct CompressorPreset {
  float ratio;
  DbLevel threshold;
  DbLevel limit;
  int64_t attackMs;
  int64_t releaseMs;
  char name[kEffectTextSize];
};

// Effect that evens out the level: above the threshold the gain falls by `ratio` dB per dB, above
// the limit the output stays at the limit, with attack and release times. Five parameters, two
// presets. Builds an LCompressorSource unless bypassed or neutral. Owned by its creator; one
// thread at a time.
class CompressorEffect : public Effect {
 public:
  static constexpr int32_t kType = 2;
  static constexpr int32_t kParamCount = 5;
  static constexpr int32_t kPresetCount = 2;

  // Record tags (outside the base group).
  static constexpr uint16_t kOldThresholdTag = 8192;  // unsigned 8.24 fixed-point amplitude
  static constexpr uint16_t kRatioTag = 8193;         // float: the held ratio amplitude
  static constexpr uint16_t kAttackTag = 8194;        // 32-bit ms
  static constexpr uint16_t kOldLimitTag = 8195;      // unsigned 8.24 fixed-point amplitude
  static constexpr uint16_t kThresholdTag = 8196;     // float amplitude
  static constexpr uint16_t kLimitTag = 8197;         // float amplitude
  static constexpr uint16_t kReleaseTag = 8198;       // 32-bit ms

  static constexpr int32_t kDefaultThresholdDb = -60;
  static constexpr double kDefaultRatio = 1.0;
  static constexpr int64_t kDefaultAttackMs = 20;
  static constexpr int64_t kDefaultReleaseMs = 500;
  static constexpr int32_t kDefaultLimitDb = 0;

  CompressorEffect();

  LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) override;
  char* GetName(char* name) override;
  int32_t GetType() override { return kType; }
  int32_t GetParamCount() override { return kParamCount; }
  // 0 threshold and 3 limit take one signed byte (dB); 1 ratio a double; 2 attack and 4 release
  // a 32-bit integer (ms).
  void SetParam(int32_t index, const void* value) override;
  void GetParamInfo(int32_t index, EffectParameter* info) override;
  void Save(LTaggedChunkWriter& writer) override;
  void Load(ChunkIterator& chunks) override;
  // Oldest form: threshold amplitude, ratio, attack, limit amplitude in four consecutive chunks.
  void LoadPositional(ChunkIterator& chunks) override;
  int32_t GetPresetCount() override { return kPresetCount; }
  void GetPresetName(int32_t index, char* name) override;
  void ApplyPreset(int32_t index) override;
  int32_t GetCurrentPreset() override;
  void Reset() override;

  // The held ratio of a ratio in dB per dB: 10^(-ratio / 20).
  static float RatioAmplitude(double ratio);
  // The preset list, built on first use.
  static const CompressorPreset* Presets();

  DbLevel threshold;
  float ratio;  // held as the amplitude 10^(-ratio / 20)
  int64_t attackMs;
  int64_t releaseMs;
  DbLevel limit;
};
