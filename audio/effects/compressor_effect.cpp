/*
 * Holds the compressor's five settings and converts them between the forms used by parameters,
 * presets, saved records and the audio stage. Levels are kept in dB and written to records as
 * amplitudes; the ratio is shown as a number from 1 to 5 but kept and saved as the amplitude from
 * RatioAmplitude. SetParam, ApplyPreset and the loaders fill the fields, and CreateStream hands
 * them to a new LCompressorSource.
 */
#include "audio/effects/compressor_effect.h"

#include <cmath>
#include <cstring>

#include "audio/effects/compressor_source.h"
#include "core/chunks/chunk_iterator.h"
#include "core/chunks/tagged_chunk_writer.h"

namespace {

constexpr int8_t kMinLevelParam = -60;
constexpr int8_t kMaxLevelParam = 0;
constexpr double kMinRatio = 1.0;
constexpr double kMaxRatio = 5.0;
constexpr int64_t kMinTimeMs = 1;
constexpr int64_t kMaxTimeMs = 1000;
// Two presets match when their held ratios differ by less than this.
constexpr double kRatioTolerance = 0.01;
// Scale of the older 8.24 fixed-point amplitudes.
constexpr double kCompressorFixed824Scale = 1.0 / 16777216.0;

struct PresetValues {
  const char* name;
  int32_t thresholdDb;
  int32_t limitDb;
  int64_t attackMs;
  int64_t releaseMs;
  float ratio;
};

constexpr PresetValues kPresetValues[CompressorEffect::kPresetCount] = {
    {"General Voice Level", -10, 4, 100, 500, 1.0f},
    {"TV / Radio Advertisement", -6, 3, 100, 500, 1.0f},
};

struct PresetList {
  CompressorPreset presets[CompressorEffect::kPresetCount];

  // The ratio stays the plain number here; ApplyPreset and GetCurrentPreset convert it when they
  // use it. Levels are clamped at this point, so both see the same stored level.
  PresetList() {
    for (int32_t i = 0; i < CompressorEffect::kPresetCount; ++i) {
      const PresetValues& v = kPresetValues[i];
      CompressorPreset& p = presets[i];
      p.ratio = v.ratio;
      p.threshold = ClampLevel(v.thresholdDb);
      p.limit = ClampLevel(v.limitDb);
      p.attackMs = v.attackMs;
      p.releaseMs = v.releaseMs;
      strcpy(p.name, v.name);
    }
  }
};

}  // namespace

CompressorEffect::CompressorEffect() {
  Reset();
}

// A ratio of 1 gives about 0.891 and 5 about 0.562; 0 gives exactly 1.0, the value that
// CreateStream takes as neutral.
float CompressorEffect::RatioAmplitude(double ratio) {
  return static_cast<float>(std::pow(10.0, -ratio / 20.0));
}

const CompressorPreset* CompressorEffect::Presets() {
  static const PresetList list;  // built once, race-free
  return list.presets;
}

void CompressorEffect::Reset() {
  threshold = ClampLevel(kDefaultThresholdDb);
  ratio = RatioAmplitude(kDefaultRatio);
  attackMs = kDefaultAttackMs;
  releaseMs = kDefaultReleaseMs;
  limit = ClampLevel(kDefaultLimitDb);
}

LSoundSource& CompressorEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  // Bypassed, or with settings that leave every level alone: the input itself.
  if (bypass || (threshold >= 0 && limit >= 0 && ratio == 1.0f)) {
    out = input;
    return out;
  }
  out = LSoundSource::Adopt(
      new LCompressorSource(input, threshold, attackMs, releaseMs, limit, ratio));
  return out;
}

char* CompressorEffect::GetName(char* name) {
  strcpy(name, "Compressor");
  return name;
}

// The index decides how many bytes are read: one for the levels (0 and 3), a double for the ratio,
// four for the times. A null value changes nothing.
void CompressorEffect::SetParam(int32_t index, const void* value) {
  if (!value)
    return;
  switch (index) {
    case 0:
      memcpy(&threshold, value, 1);
      break;
    case 1: {
      double r;
      memcpy(&r, value, sizeof r);
      ratio = RatioAmplitude(r);
      break;
    }
    case 2:
    case 4: {
      // Goes through a local because the fields are 64 bits wide; copying four bytes straight in
      // would leave the other half stale.
      int32_t ms;
      memcpy(&ms, value, sizeof ms);
      (index == 2 ? attackMs : releaseMs) = ms;
      break;
    }
    case 3:
      memcpy(&limit, value, 1);
      break;
    default:
      break;
  }
}

void CompressorEffect::GetParamInfo(int32_t index, EffectParameter* info) {
  if (!info)
    return;
  switch (index) {
    case 0:
    case 3:
      info->Set(kParamKindLevelDb, &kMinLevelParam, &kMaxLevelParam,
                index == 0 ? "Threshold" : "Limit", "dB");
      memcpy(info->current, index == 0 ? &threshold : &limit, 1);
      break;
    case 1: {
      info->Set(kParamKindDouble, &kMinRatio, &kMaxRatio, "Ratio", "");
      // Undoes RatioAmplitude: 0.891 gives about 1.
      double r = -20.0 * std::log10(static_cast<double>(ratio));
      // The negated test also turns NaN, which a negative stored ratio produces, into 1. A stored
      // 0 gives infinity and ends at 5.
      if (!(r > kMinRatio))
        r = kMinRatio;
      if (r > kMaxRatio)
        r = kMaxRatio;
      memcpy(info->current, &r, sizeof r);
      break;
    }
    case 2:
    case 4:
      info->Set(kParamKindInt64, &kMinTimeMs, &kMaxTimeMs,
                index == 2 ? "Attack Time" : "Release Time", "ms");
      memcpy(info->current, index == 2 ? &attackMs : &releaseMs, sizeof(int64_t));
      break;
    default:
      break;
  }
}

void CompressorEffect::Save(LTaggedChunkWriter& writer) {
  SaveBaseGroup(writer);
  writer.WriteFloat(kThresholdTag, LevelToAmplitude(threshold));
  writer.WriteFloat(kRatioTag, ratio);
  writer.WriteU32(kAttackTag, static_cast<uint32_t>(attackMs));
  writer.WriteU32(kReleaseTag, static_cast<uint32_t>(releaseMs));
  writer.WriteFloat(kLimitTag, LevelToAmplitude(limit));
}

void CompressorEffect::Load(ChunkIterator& chunks) {
  // Each case of the switch reads the chunk or skips it, so unknown tags do not stop the load.
  // Settings without a chunk keep their values.
  for (; chunks.Valid(); chunks.Advance()) {
    if (LoadBaseGroup(chunks))
      continue;
    switch (chunks.Current().tag) {
      case kOldThresholdTag:
        // For example, 2^23 becomes 0.5, about -6 dB.
        threshold = AmplitudeToLevel(chunks.ReadU32() * kCompressorFixed824Scale);
        break;
      case kOldLimitTag:
        limit = AmplitudeToLevel(chunks.ReadU32() * kCompressorFixed824Scale);
        break;
      case kThresholdTag:
        threshold = AmplitudeToLevel(chunks.ReadFloat());
        break;
      case kLimitTag:
        limit = AmplitudeToLevel(chunks.ReadFloat());
        break;
      case kRatioTag:
        // Save writes the held amplitude, so no conversion is needed.
        ratio = chunks.ReadFloat();
        break;
      case kAttackTag:
        attackMs = chunks.ReadU32();
        break;
      case kReleaseTag:
        releaseMs = chunks.ReadU32();
        break;
      default:
        chunks.SkipData();
        break;
    }
  }
}

// Goes by order: threshold, ratio, attack, limit. This form has no release time, so releaseMs
// keeps its value; the sequence is not the one Save writes.
void CompressorEffect::LoadPositional(ChunkIterator& chunks) {
  threshold = AmplitudeToLevel(chunks.ReadFloat());
  chunks.Advance();
  ratio = chunks.ReadFloat();
  chunks.Advance();
  attackMs = chunks.ReadU32();
  chunks.Advance();
  limit = AmplitudeToLevel(chunks.ReadFloat());
}

void CompressorEffect::GetPresetName(int32_t index, char* name) {
  if (index < 0 || index >= kPresetCount)
    return;
  // Copies kEffectTextSize bytes whatever the name's length, so the caller's buffer must be that
  // large.
  memcpy(name, Presets()[index].name, kEffectTextSize);
}

void CompressorEffect::ApplyPreset(int32_t index) {
  if (index < 0 || index >= kPresetCount)
    return;
  const CompressorPreset& preset = Presets()[index];
  threshold = preset.threshold;
  ratio = RatioAmplitude(preset.ratio);
  attackMs = preset.attackMs;
  releaseMs = preset.releaseMs;
  limit = preset.limit;
}

// Levels and times must match exactly, the ratio within 0.01 of amplitude: 1.05 still counts as 1,
// while 1.1 gives 0.8810 against 0.8913 and does not. Without a match the result is -1.
int32_t CompressorEffect::GetCurrentPreset() {
  for (int32_t i = 0; i < kPresetCount; ++i) {
    const CompressorPreset& p = Presets()[i];
    if (p.threshold == threshold && std::fabs(ratio - RatioAmplitude(p.ratio)) < kRatioTolerance &&
        p.attackMs == attackMs && p.releaseMs == releaseMs && p.limit == limit) {
      return i;
    }
  }
  return -1;
}
