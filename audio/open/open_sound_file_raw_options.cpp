/*
 * Builds the record for headerless files from one settings section, whose name alone picks the
 * defaults: only "VoxAudio" gets the VOX rate and codec.
 */
#include "audio/open/open_sound_file_raw_options.h"

#include <cstring>

#include "core/settings/settings_registry.h"

namespace {

bool ReadFlag(const char* section, const char* key) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(section, key, "", value);
  // Only the first character counts, so "no" sets the flag and "01" clears it.
  return value[0] != 0 && value[0] != '0';
}

}  // namespace

RawAudioSettings ReadRawAudioSettings(const char* section) {
  const bool vox = strcmp(section, kVoxAudioSection) == 0;
  RawAudioSettings record;
  record.sampleRate = SettingsRegistry::GetUserInt(
      section, kRawSampleRateKey, vox ? kVoxAudioDefaultRateHz : kRawAudioDefaultRateHz);
  record.channels = SettingsRegistry::GetUserInt(section, kRawChannelsKey, kRawDefaultChannels);
  // Zero low bits replace the whole value: 256 becomes 1, while 258 stays 258.
  if ((record.channels & 0xFF) == 0)
    record.channels = kRawDefaultChannels;
  record.codec = SettingsRegistry::GetUserInt(section, kRawCodecKey,
                                              vox ? kVoxAudioDefaultCodec : kRawAudioDefaultCodec);
  record.matchSourceChannels = ReadFlag(section, kRawMatchChannelsKey) ? 1 : 0;
  record.matchSourceSampleRate = ReadFlag(section, kRawMatchSampleRateKey) ? 1 : 0;
  return record;
}
