/*
 * Decodes the fields of a LAME tag, which stand at fixed offsets from its T, into an
 * Mp3EncoderInfo. Nothing can fail once the signature has matched. The bitRateKbps already in the
 * info can be an input, so it has to be set before the call.
 */
#include "audio/formats/mp3/mp3_lame_tag.h"

#include <cstring>

namespace {

constexpr int kDefaultQuality = 67;
constexpr int kMaxAbrKbps = 255;
constexpr uint16_t kPresetMask = 0x7FF;

// First VBR quality digit by preset value.
struct PresetDigit {
  uint16_t preset;
  int digit;
};
constexpr PresetDigit kPresetDigits[] = {
    {410, 9},  {420, 8},  {430, 7}, {440, 6},  {450, 5},  {460, 4},
    {470, 3},  {480, 2},  {490, 1}, {1000, 3}, {1001, 2}, {1004, 2},
    {1006, 4}, {1007, 4}, {500, 0}, {1002, 0}, {1003, 0}, {1005, 0},
};

}  // namespace

bool ParseMp3LameTag(const uint8_t* bytes, Mp3EncoderInfo* info) {
  const uint8_t* t = bytes + 1;  // T
  if (memcmp(t, "LAME", 4) != 0)
    return false;
  int quality = bytes[0];
  // The replacement keeps 100 - quality within 0..99.
  if (quality == 0 || quality > 100)
    quality = kDefaultQuality;
  const int second = (100 - quality) % 10;
  info->vbrQuality[1] = second;
  info->vbrQuality[0] = (100 - quality + second) / 10;
  memcpy(info->versionText, t, Mp3EncoderInfo::kVersionTextChars);
  info->versionText[Mp3EncoderInfo::kVersionTextChars] = 0;
  info->vbrMethod = t[9] & 15;
  info->lowPass = t[10];
  const int abr = t[20];
  if (abr == 0 || abr == 255)
    info->abrBitRateKbps = info->bitRateKbps < kMaxAbrKbps ? info->bitRateKbps : kMaxAbrKbps;
  else
    info->bitRateKbps = abr;
  // Two 12-bit numbers share three bytes: 24 05 1C (hex) gives a delay of 0x240 = 576 and a
  // padding of 0x51C = 1308.
  info->encoderDelay = int64_t(t[21]) << 4 | t[22] >> 4;
  info->encoderPadding = int64_t(t[22] & 15) << 8 | t[23];
  info->stereoMode = (t[24] >> 2) & 7;
  const uint16_t preset = uint16_t((t[26] << 8 | t[27]) & kPresetMask);
  for (const PresetDigit& p : kPresetDigits) {
    // This runs after the quality byte was decoded, so a listed preset overrides the first digit:
    // 1006 makes it 4.
    if (p.preset == preset)
      info->vbrQuality[0] = p.digit;
  }
  return true;
}
