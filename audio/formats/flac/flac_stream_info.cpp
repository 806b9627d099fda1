/*
 * Unpacks the STREAMINFO body with shifts and masks, so the result does not depend on the host's
 * byte order.
 */
#include "audio/formats/flac/flac_stream_info.h"

#include <cstring>

void FlacStreamInfo::Parse(const uint8_t b[kBytes]) {
  minBlockSize = uint16_t(b[0] << 8 | b[1]);
  maxBlockSize = uint16_t(b[2] << 8 | b[3]);
  minFrameSize = uint32_t(b[4]) << 16 | uint32_t(b[5]) << 8 | b[6];
  maxFrameSize = uint32_t(b[7]) << 16 | uint32_t(b[8]) << 8 | b[9];
  // Sample rate (20 bits), channels - 1 (3 bits), bits per sample - 1 (5 bits), total (36 bits).
  sampleRate = uint32_t(b[10]) << 12 | uint32_t(b[11]) << 4 | b[12] >> 4;
  // Bytes 0x42, 0xF0 give (0x21 & 7) + 1 = 2 channels and (0 | 15) + 1 = 16 bits.
  channels = uint8_t(((b[12] >> 1) & 7) + 1);
  bitsPerSample = uint8_t((((b[12] & 1) << 4) | b[13] >> 4) + 1);
  totalSamples = uint64_t(b[13] & 15) << 32 | uint64_t(b[14]) << 24 | uint64_t(b[15]) << 16 |
                 uint64_t(b[16]) << 8 | b[17];
  memcpy(md5, b + 18, sizeof md5);
}
