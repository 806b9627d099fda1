/*
 * Supplies what an effect inherits when it overrides nothing: no type, parameters, presets or
 * clone, and storage for just bypass and setting. Save writes those two as loose chunks, while
 * SaveBaseGroup and LoadBaseGroup wrap the same fields in a group. Both ways of loading end in
 * LoadBaseField, one chunk at a time.
 */
#include "audio/effects/effect.h"

#include <cstring>

#include "core/chunks/chunk_iterator.h"
#include "core/chunks/tagged_chunk_writer.h"

Effect::~Effect() = default;

char* Effect::GetName(char* name) {
  strcpy(name, kUnnamedEffectName);
  return name;
}

int32_t Effect::GetType() {
  return 0;
}

std::unique_ptr<Effect> Effect::Clone() {
  return nullptr;
}

int32_t Effect::GetParamCount() {
  return 0;
}

void Effect::SetParam(int32_t, const void*) {}

void Effect::GetParamInfo(int32_t, EffectParameter*) {}

void Effect::Save(LTaggedChunkWriter& writer) {
  writer.WriteU8(kEffectBypassTag, bypass ? 1 : 0);
  writer.WriteU32(kEffectSettingTag, static_cast<uint32_t>(setting));
}

void Effect::Load(ChunkIterator& chunks) {
  for (; chunks.Valid(); chunks.Advance())
    LoadBaseField(chunks);
}

void Effect::LoadPositional(ChunkIterator&) {}

int32_t Effect::GetPresetCount() {
  return 0;
}

void Effect::GetPresetName(int32_t, char*) {}

void Effect::ApplyPreset(int32_t) {}

int32_t Effect::GetCurrentPreset() {
  return -1;
}

void Effect::Reset() {}

void Effect::SaveBaseGroup(LTaggedChunkWriter& writer) {
  writer.BeginGroup(kEffectBaseGroupTag);
  // The qualified call bypasses virtual dispatch; otherwise an override of Save that calls
  // SaveBaseGroup would recurse without end.
  Effect::Save(writer);
  writer.EndGroup(kEffectBaseGroupTag);
}

bool Effect::LoadBaseGroup(ChunkIterator& chunks) {
  const ChunkHeader& chunk = chunks.Current();
  if (chunk.tag != kEffectBaseGroupTag || chunk.type != kChunkTypeGroup)
    return false;
  ChunkIterator fields(chunks.Reader(), chunk);
  Effect::Load(fields);
  return true;
}

void Effect::LoadBaseField(ChunkIterator& chunks) {
  const ChunkHeader& chunk = chunks.Current();
  // The size is checked before reading, so a one-byte chunk under the setting tag falls through to
  // SkipData and leaves setting as it was.
  if (chunk.tag == kEffectSettingTag && chunk.size >= 4)
    setting = static_cast<int32_t>(chunks.ReadU32());
  else if (chunk.tag == kEffectBypassTag && chunk.size >= 1)
    bypass = chunks.ReadU8() != 0;
  else
    chunks.SkipData();
}
