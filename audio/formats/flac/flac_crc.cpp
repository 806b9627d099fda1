/*
 * Computes both checksums from tables built at compile time, CRC-8 byte by byte and CRC-16 eight
 * bytes at a time with a bytewise tail. Passing a result back in as crc continues the checksum
 * over further bytes.
 */
#include "audio/formats/flac/flac_crc.h"

namespace {

constexpr uint8_t kCrc8Polynomial = 0x07;
constexpr uint16_t kCrc16Polynomial = 0x8005;

constexpr int kSlices = 8;

// crc16[k][x]: the CRC-16 of byte x followed by k zero bytes, so that 8 bytes can be folded in at
// once (the frame walker checksums whole files).
struct CrcTables {
  uint8_t crc8[256];
  uint16_t crc16[kSlices][256];

  constexpr CrcTables() : crc8(), crc16() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c8 = i;
      uint32_t c16 = i << 8;
      for (int bit = 0; bit < 8; ++bit) {
        // Bits shifted out above the register stay until the final cast drops them: for i = 1, the
        // eighth step gives 0x100 ^ 0x07 = 0x107, stored as 0x07.
        c8 = (c8 & 0x80) ? (c8 << 1) ^ kCrc8Polynomial : c8 << 1;
        c16 = (c16 & 0x8000) ? (c16 << 1) ^ kCrc16Polynomial : c16 << 1;
      }
      crc8[i] = uint8_t(c8);
      crc16[0][i] = uint16_t(c16);
    }
    for (int k = 1; k < kSlices; ++k) {
      for (uint32_t i = 0; i < 256; ++i) {
        const uint16_t previous = crc16[k - 1][i];
        crc16[k][i] = uint16_t((previous << 8) ^ crc16[0][previous >> 8]);
      }
    }
  }
};

constexpr CrcTables kTables;

}  // namespace

uint8_t FlacCrc8(const uint8_t* bytes, uint64_t count, uint8_t crc) {
  for (uint64_t i = 0; i < count; ++i)
    crc = kTables.crc8[crc ^ bytes[i]];
  return crc;
}

uint16_t FlacCrc16(const uint8_t* bytes, uint64_t count, uint16_t crc) {
  const auto& t = kTables.crc16;
  uint64_t i = 0;
  for (; i + kSlices <= count; i += kSlices) {
    const uint8_t* b = bytes + i;
    // The running CRC spans two bytes, so it only alters the first two of the eight. Each byte
    // then uses the table for the number of bytes behind it, from 7 down to 0.
    const uint32_t head = crc ^ (uint32_t(b[0]) << 8 | b[1]);
    crc = uint16_t(t[7][head >> 8] ^ t[6][head & 0xFF] ^ t[5][b[2]] ^ t[4][b[3]] ^ t[3][b[4]] ^
                   t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]]);
  }
  for (; i < count; ++i)
    crc = uint16_t((crc << 8) ^ t[0][(crc >> 8) ^ bytes[i]]);
  return crc;
}
