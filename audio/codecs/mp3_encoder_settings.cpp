/*
 * Builds the settings value by starting from the struct's defaults and replacing each field with
 * what the user's settings hold. The integers hand their default on as the fallback, whereas a
 * flag's default lies in the choice between the two flag readers, so changing only a flag's
 * initializer in the struct does not change what Load returns.
 */
#include "audio/codecs/mp3_encoder_settings.h"

#include "core/settings/settings_registry.h"

namespace {

// A flag that is on unless its text starts with "0" (an absent or empty value is on).
bool ReadOnFlag(const char* key) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(Mp3EncoderSettings::kGroup, key, "", value);
  return value[0] != '0';
}

// A flag that is on only for a non-empty text that does not start with "0".
bool ReadOffFlag(const char* key) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(Mp3EncoderSettings::kGroup, key, "", value);
  // The test for 0 catches an empty text, whose first character is the terminator; without it an
  // absent value would read as on.
  return value[0] != 0 && value[0] != '0';
}

int ReadInt(const char* key, int defaultValue) {
  return SettingsRegistry::GetUserInt(Mp3EncoderSettings::kGroup, key, defaultValue);
}

}  // namespace

Mp3EncoderSettings Mp3EncoderSettings::Load() {
  Mp3EncoderSettings s;
  s.constantBitRate = ReadOnFlag("ConstantBitRate");
  s.cbrBitRateKbps = static_cast<uint16_t>(ReadInt("CBRBitRate", s.cbrBitRateKbps));
  s.highQuality = ReadOnFlag("HighQuality");
  s.vbrMinBitRateKbps = static_cast<uint16_t>(ReadInt("VBRMinBitRate", s.vbrMinBitRateKbps));
  s.vbrMaxBitRateKbps = static_cast<uint16_t>(ReadInt("VBRMaxBitRate", s.vbrMaxBitRateKbps));
  s.vbrQuality = static_cast<uint8_t>(ReadInt("VBRQuality", s.vbrQuality));
  s.errorProtection = ReadOffFlag("ErrorProtection");
  s.channelMode = static_cast<uint8_t>(ReadInt("ChannelMode", s.channelMode));
  s.quality = static_cast<uint8_t>(ReadInt("Quality", s.quality));
  s.bitRateControlMethod =
      static_cast<uint8_t>(ReadInt("BitRateControlMethod", s.bitRateControlMethod));
  s.lowpass = static_cast<uint8_t>(ReadInt("Lowpass", s.lowpass));
  s.abrBitRateKbps = static_cast<uint16_t>(ReadInt("ABRBitRate", s.abrBitRateKbps));
  // Needs both limits, so it comes after they are read: 8 under a maximum of 161 becomes 32, under
  // 160 it stays 8.
  if (s.vbrMaxBitRateKbps >= 161 && s.vbrMinBitRateKbps < 32)
    s.vbrMinBitRateKbps = 32;
  return s;
}
