/*
 * Holds one cut-off frequency and serves it as a parameter, a preset index, a saved record and the
 * filter stage built from it. No preset index is stored, so the current preset is worked out from
 * the cut-off. A stage gets the value when it is created; a later change to the effect needs a new
 * stream to be heard.
 */
#include "audio/effects/low_pass_effect.h"

#include <cstring>

#include "audio/effects/low_pass_source.h"
#include "core/chunks/chunk_iterator.h"
#include "core/chunks/tagged_chunk_writer.h"

namespace {

struct LowPassPreset {
  const char* name;
  int32_t cutoffHz;
};

// Row order is the preset index, and a row fewer than kPresetCount would leave a null name for
// strcpy.
constexpr LowPassPreset kLowPassPresets[LowPassEffect::kPresetCount] = {
    {"Very Low Frequencies Only", 50},    {"Bass Only", 330},
    {"Human Voice Intelligible", 3400},   {"Guitar Cleanup", 5000},
    {"Cut High Frequencies", 8000},       {"Human Voice Cleanup", 10000},
    {"Cut Very High Frequencies", 12000}, {"Cut Inaudible High Frequencies", 20000},
};

}  // namespace

LSoundSource& LowPassEffect::CreateStream(LSoundSource& out, LSoundSource input) {
  out = MakeSource<LLowPassSource>(input, cutoffHz);
  return out;
}

char* LowPassEffect::GetName(char* name) {
  strcpy(name, "Low Pass");
  return name;
}

std::unique_ptr<Effect> LowPassEffect::Clone() {
  return std::make_unique<LowPassEffect>(cutoffHz);
}

void LowPassEffect::SetParam(int32_t index, const void* value) {
  if (index != 0 || !value)
    return;
  memcpy(&cutoffHz, value, sizeof cutoffHz);
}

void LowPassEffect::GetParamInfo(int32_t index, EffectParameter* info) {
  if (index != 0 || !info)
    return;
  info->Set(kParamKindInt32, &kMinHz, &kMaxHz, "Frequency", "Hz");
  memcpy(info->current, &cutoffHz, sizeof cutoffHz);
}

void LowPassEffect::Save(LTaggedChunkWriter& writer) {
  SaveBaseGroup(writer);
  writer.WriteU32(kCutoffTag, static_cast<uint32_t>(cutoffHz));
}

void LowPassEffect::Load(ChunkIterator& chunks) {
  for (; chunks.Valid(); chunks.Advance()) {
    // A chunk the base group takes is finished; unknown tags are skipped below, so a record with
    // extra chunks still loads.
    if (LoadBaseGroup(chunks))
      continue;
    if (chunks.Current().tag == kCutoffTag)
      cutoffHz = static_cast<int32_t>(chunks.ReadU32());
    else
      chunks.SkipData();
  }
}

// This form goes by order alone: the next chunk is the cut-off whatever its tag.
void LowPassEffect::LoadPositional(ChunkIterator& chunks) {
  cutoffHz = static_cast<int32_t>(chunks.ReadU32());
}

void LowPassEffect::GetPresetName(int32_t index, char* name) {
  name[0] = '\0';
  if (index < 0 || index >= kPresetCount)
    return;
  strcpy(name, kLowPassPresets[index].name);
}

void LowPassEffect::ApplyPreset(int32_t index) {
  if (index < 0 || index >= kPresetCount)
    return;
  cutoffHz = kLowPassPresets[index].cutoffHz;
}

int32_t LowPassEffect::GetCurrentPreset() {
  for (int32_t i = 0; i < kPresetCount; ++i) {
    // Exact match only: 3400 gives 2, the default 1600 gives -1.
    if (kLowPassPresets[i].cutoffHz == cutoffHz)
      return i;
  }
  return -1;
}
