#pragma once

#include <cstdint>

// The STREAMINFO block of a FLAC file: block and frame size limits, the stream's format and its
// declared length. A plain value, copied by the reader and its frame decoder; any thread.
struct FlacStreamInfo {
  static constexpr uint32_t kBytes = 34;

  uint16_t minBlockSize = 16;
  uint16_t maxBlockSize = 65535;
  uint32_t minFrameSize = 0;  // 24 bits
  uint32_t maxFrameSize = 0;  // 24 bits
  uint32_t sampleRate = 44100;
  uint8_t channels = 2;
  uint8_t bitsPerSample = 16;
  uint64_t totalSamples = 0;  // 36 bits; 0 when the file declares none
  uint8_t md5[16] = {};       // kept, never checked

  // Reads the fields, big-endian, in their order from the 34 bytes of the block body.
  void Parse(const uint8_t bytes[kBytes]);
};
