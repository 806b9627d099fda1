#pragma once

#include <cstdint>
#include <memory>

#include "audio/effects/effect_parameter.h"
#include "audio/stream/sound_source.h"

class ChunkIterator;
class LTaggedChunkWriter;

// Chunk tags of the fields every effect saves.
inline constexpr uint16_t kEffectBaseGroupTag = 4096;  // group holding the base fields
inline constexpr uint16_t kEffectBypassTag = 8192;     // one byte: bypass
inline constexpr uint16_t kEffectSettingTag = 12288;   // 32-bit integer: setting

// The name of an effect that has no name of its own.
inline constexpr char kUnnamedEffectName[] = "Unnamed Effect";

// A settings object for one processing step (gain, compression, filtering, resampling, channel
// conversion, speed change). It does not process audio itself: CreateStream wraps an input source
// in a processing stage that copies the settings it needs, so changing the effect later leaves
// stages already built alone. Effects also describe their parameters for a settings dialog, offer
// named presets and save themselves as tagged chunks. The creator owns an effect (callers that only
// want a stage build one on the stack); one thread at a time.
class Effect {
 public:
  Effect() = default;
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;
  virtual ~Effect();

  // Sets `out` to a stage that applies this effect to `input`, or to `input` itself when the
  // settings are neutral for it, and returns `out`. `out` may be the handle `input` was copied
  // from. Never fails: an empty or failed input gives a stage with status kSourceInputUnusable
  // (or the shared silence where an effect says so).
  virtual LSoundSource& CreateStream(LSoundSource& out, LSoundSource input) = 0;
  // Copies the effect's name into `name` (kEffectTextSize bytes) and returns it.
  virtual char* GetName(char* name);
  // The effect's type number; 0 for effects that have none.
  virtual int32_t GetType();
  // A new effect with the same settings; null when not clonable.
  virtual std::unique_ptr<Effect> Clone();
  // Number of parameters shown to the user.
  virtual int32_t GetParamCount();
  // Sets parameter `index` from `value`, one value of the parameter's kind. Indexes out of range
  // are ignored.
  virtual void SetParam(int32_t index, const void* value);
  // Describes parameter `index` in `info`. Indexes out of range leave `info` alone.
  virtual void GetParamInfo(int32_t index, EffectParameter* info);
  // Writes the settings: here the base fields, bypass (8192) and setting (12288).
  virtual void Save(LTaggedChunkWriter& writer);
  // Reads the settings from the chunks of the effect's group: here the base fields; other tags
  // are skipped.
  virtual void Load(ChunkIterator& chunks);
  // Reads the oldest saved form, whose values are the data of consecutive chunks from the
  // current one on, whatever their tags. Here: nothing.
  virtual void LoadPositional(ChunkIterator& chunks);
  // Number of named presets.
  virtual int32_t GetPresetCount();
  // Copies the name of preset `index` into `name` (kEffectTextSize bytes).
  virtual void GetPresetName(int32_t index, char* name);
  // Takes over the settings of preset `index`; indexes out of range are ignored.
  virtual void ApplyPreset(int32_t index);
  // The index of the first preset the settings equal, or -1.
  virtual int32_t GetCurrentPreset();
  // Puts the settings back to their defaults.
  virtual void Reset();

  // Passes the input through unchanged where an effect honours it (the compressor).
  bool bypass = false;
  // Carried and saved with the effect; no effect uses it.
  int32_t setting = 0;

 protected:
  // Writes the base fields as a group with tag 4096, as effects with their own values do.
  void SaveBaseGroup(LTaggedChunkWriter& writer);
  // Reads the base fields from the current chunk when it is the group 4096 and returns true; the
  // caller advances. False for any other chunk.
  [[nodiscard]] bool LoadBaseGroup(ChunkIterator& chunks);
  // The base rule for one chunk: setting and bypass are taken, any other tag is skipped. Does not
  // advance.
  void LoadBaseField(ChunkIterator& chunks);
};
