#pragma once

#include <cstdint>

// The description of audio shared by the sound-file and the sound-device layers: the layout of a
// stream, the buffer that carries its samples, linear-PCM format flags and the four-character codes
// that name formats. Plain values, usable on any thread.
namespace audiotypes {

// A four-character code packed first character highest: FourCharCode("WAVE") == 0x57415645.
constexpr uint32_t FourCharCode(const char (&code)[5]) {
  return uint32_t{uint8_t(code[0])} << 24 | uint32_t{uint8_t(code[1])} << 16 |
         uint32_t{uint8_t(code[2])} << 8 | uint32_t{uint8_t(code[3])};
}

// Uncompressed samples (formatId of a StreamDescription).
inline constexpr uint32_t kFormatLinearPcm = FourCharCode("lpcm");

// formatFlags of linear PCM.
inline constexpr uint32_t kFormatFlagIsFloat = 1u << 0;
inline constexpr uint32_t kFormatFlagIsBigEndian = 1u << 1;
inline constexpr uint32_t kFormatFlagIsSignedInteger = 1u << 2;
inline constexpr uint32_t kFormatFlagIsPacked = 1u << 3;
inline constexpr uint32_t kFormatFlagIsNonInterleaved = 1u << 5;  // one buffer per channel

// The layout of audio in a file, on a device or as exchanged with a caller.
struct StreamDescription {
  double sampleRate = 0;
  uint32_t formatId = 0;
  uint32_t formatFlags = 0;
  uint32_t bytesPerPacket = 0;
  uint32_t framesPerPacket = 0;
  uint32_t bytesPerFrame = 0;
  uint32_t channelsPerFrame = 0;
  uint32_t bitsPerChannel = 0;
};

// `byteSize` bytes of samples at `data`, `channels` channels interleaved.
struct AudioBuffer {
  uint32_t channels = 0;
  uint32_t byteSize = 0;
  void* data = nullptr;
};

}  // namespace audiotypes
