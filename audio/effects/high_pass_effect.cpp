/*
 * Holds a frequency and a strength, builds the filter stage from both, and lets the frequency be
 * edited, saved and picked from presets. The strength goes to the stage, to clones and through
 * Reset, but the parameter, the presets and the record written here cover the frequency alone.
 */
#include "audio/effects/high_pass_effect.h"

#include <cstring>

#include "audio/effects/one_pole_high_pass_source.h"
#include "core/chunks/chunk_iterator.h"
#include "core/chunks/tagged_chunk_writer.h"

namespace {

struct HighPassPreset {
  const char* name;
  int32_t frequencyHz;
};

constexpr HighPassPreset kHighPassPresets[HighPassEffect::kPresetCount] = {
    {"General Audio Cleanup", 200},
    {"Radio / Telephone Quality Audio", 4000},
};

}  // namespace

LSoundSource& HighPassEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  out = MakeSource<LOnePoleHighPassSource>(input, frequencyHz, strengthPercent);
  return out;
}

char* HighPassEffect::GetName(char* name) {
  strcpy(name, "High Pass");
  return name;
}

std::unique_ptr<Effect> HighPassEffect::Clone() {
  return std::make_unique<HighPassEffect>(frequencyHz, strengthPercent);
}

void HighPassEffect::SetParam(int32_t index, const void* value) {
  if (index != 0 || !value)
    return;
  // `value` must point at a readable int32_t; memcpy makes no demand on its alignment.
  memcpy(&frequencyHz, value, sizeof frequencyHz);
}

void HighPassEffect::GetParamInfo(int32_t index, EffectParameter* info) {
  if (index != 0 || !info)
    return;
  info->Set(kParamKindInt32, &kMinHz, &kMaxHz, "Frequency", "Hz");
  memcpy(info->current, &frequencyHz, sizeof frequencyHz);
}

void HighPassEffect::Save(LTaggedChunkWriter& writer) {
  SaveBaseGroup(writer);
  writer.WriteU32(kFrequencyTag, static_cast<uint32_t>(frequencyHz));
}

void HighPassEffect::Load(ChunkIterator& chunks) {
  for (; chunks.Valid(); chunks.Advance()) {
    if (LoadBaseGroup(chunks))
      continue;
    // Other tags are skipped so that the loop can go on to the next chunk. Without a frequency
    // chunk the current frequency stays.
    if (chunks.Current().tag == kFrequencyTag)
      frequencyHz = static_cast<int32_t>(chunks.ReadU32());
    else
      chunks.SkipData();
  }
}

// This form has no tag to test: the current chunk is taken to be the frequency.
void HighPassEffect::LoadPositional(ChunkIterator& chunks) {
  frequencyHz = static_cast<int32_t>(chunks.ReadU32());
}

// The buffer must hold the longest preset name, 31 characters plus the terminator.
void HighPassEffect::GetPresetName(int32_t index, char* name) {
  if (index < 0 || index >= kPresetCount) {
    name[0] = '\0';
    return;
  }
  strcpy(name, kHighPassPresets[index].name);
}

void HighPassEffect::ApplyPreset(int32_t index) {
  if (index < 0 || index >= kPresetCount)
    return;
  frequencyHz = kHighPassPresets[index].frequencyHz;
}

// Only an exact frequency matches: 4000 gives 1, while the default 50 gives -1.
int32_t HighPassEffect::GetCurrentPreset() {
  for (int32_t i = 0; i < kPresetCount; ++i) {
    if (kHighPassPresets[i].frequencyHz == frequencyHz)
      return i;
  }
  return -1;
}

void HighPassEffect::Reset() {
  frequencyHz = kDefaultFrequencyHz;
  strengthPercent = kDefaultStrengthPercent;
}
