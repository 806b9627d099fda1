/*
 * Scales audio by one linear gain factor, where 1.0 means unchanged. The factor is kept as a float
 * and handed to a gain source when a stream is created, while parameters and presets speak in
 * percent and convert at the edge. Saving writes the float under a tag; loading also accepts an
 * older fixed-point form.
 */
#include "audio/effects/amplify_effect.h"

#include <cmath>
#include <cstring>

#include "audio/effects/gain_source.h"
#include "core/chunks/chunk_iterator.h"
#include "core/chunks/tagged_chunk_writer.h"

namespace {

struct AmplifyPreset {
  const char* name;
  int32_t percent;
};

// The position is the preset index that callers pass in and get back, so reordering changes what
// an index means.
constexpr AmplifyPreset kPresets[AmplifyEffect::kPresetCount] = {
    {"Quarter Volume", 25},
    {"Half Volume", 50},
    {"Double Volume", 200},
    {"Triple Volume", 300},
};

// Below this a fraction of a percent is float noise, not a reason to round up.
constexpr double kPercentTolerance = 1e-3;

// Scale of the older 8.24 fixed-point gain.
constexpr double kFixed824Scale = 1.0 / 16777216.0;

}  // namespace

LSoundSource& AmplifyEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  out = MakeSource<LGainSource>(input, gain);
  return out;
}

char* AmplifyEffect::GetName(char* name) {
  strcpy(name, "Amplify");
  return name;
}

std::unique_ptr<Effect> AmplifyEffect::Clone() {
  return std::make_unique<AmplifyEffect>(gain);
}

// Other fractions round up: a gain of 0.155 gives 16.
int32_t AmplifyEffect::Percent() const {
  // A whole percentage set as v / 100 is stored as a float a little above or below it; the
  // tolerance keeps 15 % from reading back as 16 %.
  return static_cast<int32_t>(std::ceil(static_cast<double>(gain) * 100.0 - kPercentTolerance));
}

void AmplifyEffect::SetParam(int32_t index, const void* value) {
  if (index != 0 || !value)
    return;
  int16_t percent;
  memcpy(&percent, value, sizeof percent);
  gain = static_cast<float>(percent) / 100.0f;
}

void AmplifyEffect::GetParamInfo(int32_t index, EffectParameter* info) {
  if (index != 0 || !info)
    return;
  info->Set(kParamKindInt32, &kMinPercent, &kMaxPercent, "Gain Percentage", "%");
  int32_t current = Percent();
  memcpy(info->current, &current, sizeof current);
}

void AmplifyEffect::Save(LTaggedChunkWriter& writer) {
  SaveBaseGroup(writer);
  writer.WriteFloat(kGainTag, gain);
}

void AmplifyEffect::Load(ChunkIterator& chunks) {
  for (; chunks.Valid(); chunks.Advance()) {
    // The base class gets first look at each chunk; true means it was handled, and the loop moves
    // on.
    if (LoadBaseGroup(chunks))
      continue;
    switch (chunks.Current().tag) {
      case kGainTag:
        gain = chunks.ReadFloat();
        break;
      case kOldGainTag:
        // A stored 8388608 becomes 0.5. Save writes only the float form.
        gain = static_cast<float>(chunks.ReadU32() * kFixed824Scale);
        break;
      default:
        // Unknown tags are passed over, leaving the gain as it was.
        chunks.SkipData();
        break;
    }
  }
}

// No tag is checked here, so the gain must be the next value in the data.
void AmplifyEffect::LoadPositional(ChunkIterator& chunks) {
  gain = chunks.ReadFloat();
}

void AmplifyEffect::GetPresetName(int32_t index, char* name) {
  // An index out of range leaves the caller's buffer untouched.
  if (index < 0 || index >= kPresetCount)
    return;
  strcpy(name, kPresets[index].name);
}

void AmplifyEffect::ApplyPreset(int32_t index) {
  if (index < 0 || index >= kPresetCount)
    return;
  SetParam(0, &kPresets[index].percent);
}

// Compares the rounded percentage, so a gain of 0.495 still reports the 50 % preset; -1 means no
// preset matches.
int32_t AmplifyEffect::GetCurrentPreset() {
  int32_t percent = Percent();
  for (int32_t i = 0; i < kPresetCount; ++i) {
    if (kPresets[i].percent == percent)
      return i;
  }
  return -1;
}
