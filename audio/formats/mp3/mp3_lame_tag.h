#pragma once

#include <cstdint>

// What an MP3 file tells about its encoder, from the "LAME" tag that follows a "Xing" or "Info" VBR
// header. Informational except for the encoder delay and padding, which gapless reading removes.
// Plain data.
struct Mp3EncoderInfo {
  static constexpr int kVersionTextChars = 9;

  int bitRateKbps = 160;
  int vbrQuality[2] = {3, 3};
  int vbrMethod = 1;
  int lowPass = 0;
  int abrBitRateKbps = 160;
  int stereoMode = 0;
  char versionText[kVersionTextChars + 1] = {};
  int64_t encoderDelay = 0;    // samples, 12 bits
  int64_t encoderPadding = 0;  // samples, 12 bits
};

// Bytes of a "LAME" tag read by ParseMp3LameTag: from the byte before the tag (T - 1) through the
// preset field (T + 27).
inline constexpr int kMp3LameTagBytes = 29;

// Parses the tag from `bytes` (kMp3LameTagBytes, starting at T - 1) into `info`. False, with
// `info` unchanged, unless "LAME" stands at T.
[[nodiscard]] bool ParseMp3LameTag(const uint8_t* bytes, Mp3EncoderInfo* info);
