#pragma once

#include <cstdint>

// One MPEG audio Layer III frame header, taken apart from its 4 bytes. Plain data.
struct Mp3FrameHeader {
  static constexpr int kVersionMpeg1 = 0;
  static constexpr int kVersionMpeg2 = 1;
  static constexpr int kVersionMpeg25 = 2;
  static constexpr int kVersionReserved = 3;
  static constexpr int kModeMono = 3;

  int versionIndex = 0;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5, 3 reserved
  bool protectedByCrc = false;
  int bitRate = 0;  // bit/s
  int sampleRateIndex = 0;
  int padding = 0;
  int mode = 0;  // 3 mono
  int modeExtension = 0;
  int64_t skippedBytes = 0;  // bytes passed over before the header

  // Parses `bytes`; false unless byte 0 is 0xFF, byte 1 at least 0xE0 (the 11-bit sync), the
  // layer is III, the bit-rate index is neither 0 (free format) nor 15, and the sample-rate index
  // is 0..2.
  [[nodiscard]] bool Parse(const uint8_t* bytes);

  // True when the 11 sync bits are set.
  static bool HasSync(const uint8_t* bytes) { return bytes[0] == 0xFF && bytes[1] >= 0xE0; }

  bool IsMpeg1() const { return versionIndex == kVersionMpeg1; }
  [[nodiscard]] int Channels() const { return mode == kModeMono ? 1 : 2; }
  // 44100, 48000 or 32000 Hz, halved for MPEG-2 and quartered for MPEG-2.5.
  [[nodiscard]] int SampleRate() const;
  int SamplesPerFrame() const { return IsMpeg1() ? 1152 : 576; }
  // 144 (MPEG-1) or 72: bytes per frame per bit/s of bit rate, times the sample rate.
  [[nodiscard]] int SlotFactor() const { return IsMpeg1() ? 144 : 72; }
  // Bytes of the whole frame, header included.
  [[nodiscard]] int FrameBytes() const;
  // Bytes of side information: MPEG-1 17 (mono) or 32, MPEG-2/2.5 9 (mono) or 17.
  [[nodiscard]] int SideInfoBytes() const;
  // True when `other` has the same version, sample rate and mono/stereo kind.
  [[nodiscard]] bool SameKind(const Mp3FrameHeader& other) const {
    return versionIndex == other.versionIndex && sampleRateIndex == other.sampleRateIndex &&
           Channels() == other.Channels();
  }
};
