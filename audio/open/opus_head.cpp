/*
 * Decodes a fixed-layout header into the object's fields in a single pass, then checks them.
 * Fields are stored before the later checks, so a false result can leave some of them changed.
 */
#include "audio/open/opus_head.h"

#include <cstring>

namespace {

constexpr size_t kFamilyZeroBytes = 19;

}  // namespace

bool OpusHead::Parse(const uint8_t* data, size_t size) {
  if (!data || size < kFamilyZeroBytes || memcmp(data, "OpusHead", 8) != 0)
    return false;
  version = data[8];
  channels = data[9];
  // Little-endian: bytes 0x38, 0x01 give 0x0138 = 312.
  preSkip = uint16_t(data[10] | data[11] << 8);
  inputRateHz = uint32_t(data[12]) | uint32_t(data[13]) << 8 | uint32_t(data[14]) << 16 |
                uint32_t(data[15]) << 24;
  outputGainQ8 = int16_t(uint16_t(data[16] | data[17] << 8));
  mappingFamily = data[18];
  // Later minor versions may add fields after the header.
  const bool extensible = version > 1;
  if (version > 15 || channels == 0)
    return false;
  if (mappingFamily == 0) {
    if (channels > 2 || (!extensible && size != kFamilyZeroBytes))
      return false;
    streams = 1;
    coupledStreams = channels == 2 ? 1 : 0;
    mapping[0] = 0;
    mapping[1] = 1;
    return true;
  }
  // One table byte per channel follows the two stream counts, so six channels need 19 + 2 + 6 = 27
  // bytes.
  const size_t end = kFamilyZeroBytes + 2 + channels;
  if (size < end || (!extensible && size != end))
    return false;
  streams = data[19];
  coupledStreams = data[20];
  const int total = streams + coupledStreams;
  if (streams == 0 || coupledStreams > streams || total > 255)
    return false;
  for (int c = 0; c < channels; ++c) {
    mapping[c] = data[21 + c];
    // 255 marks a silent channel and refers to no decoded stream.
    if (mapping[c] != 255 && mapping[c] >= total)
      return false;
  }
  return true;
}
