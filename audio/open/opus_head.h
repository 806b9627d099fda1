#pragma once

#include <cstddef>
#include <cstdint>

// The identification header that starts an Ogg Opus stream ("OpusHead"), with the channel
// mapping the multistream decoder needs. A plain value.
struct OpusHead {
  uint8_t version = 0;
  uint8_t channels = 0;
  uint16_t preSkip = 0;
  uint32_t inputRateHz = 0;
  int16_t outputGainQ8 = 0;  // dB in Q7.8
  uint8_t mappingFamily = 0;
  uint8_t streams = 0;
  uint8_t coupledStreams = 0;
  uint8_t mapping[255] = {};

  // Parses `size` bytes; false for anything that is not a header this decoder can use: fewer
  // than 19 bytes, another magic, a version above 15, no channels, family 0 with more than two
  // channels, no streams, more coupled streams than streams, a mapping entry outside the streams,
  // or bytes after the header (allowed from version 2 on).
  [[nodiscard]] bool Parse(const uint8_t* data, size_t size);
};
