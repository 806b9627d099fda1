#pragma once

#include <cstdint>

// The user's MP3 encoder choices, read from the settings group "MP3Encoder". The last four fields
// are kept for the record; the MP3 writer does not use them. A plain value; any thread.
struct Mp3EncoderSettings {
  static constexpr char kGroup[] = "MP3Encoder";

  uint8_t constantBitRate = 1;
  uint16_t cbrBitRateKbps = 224;
  uint8_t highQuality = 1;
  uint16_t vbrMinBitRateKbps = 32;
  uint16_t vbrMaxBitRateKbps = 320;
  uint8_t vbrQuality = 3;
  uint8_t errorProtection = 0;
  uint8_t channelMode = 4;
  uint8_t quality = 3;
  uint8_t bitRateControlMethod = 1;
  uint8_t lowpass = 0;
  uint16_t abrBitRateKbps = 224;

  // Reads the group from the user's settings; absent values keep the defaults above. A VBR
  // maximum of 161 kbps or more lifts a minimum below 32 to 32.
  static Mp3EncoderSettings Load();
};
