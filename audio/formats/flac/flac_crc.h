#pragma once

#include <cstdint>

// The two checksums of FLAC frames: CRC-8 (polynomial 0x07) over a frame header and CRC-16
// (polynomial 0x8005) over a whole frame, both starting at 0, most significant bit first.
// Stateless; any thread.

uint8_t FlacCrc8(const uint8_t* bytes, uint64_t count, uint8_t crc = 0);
uint16_t FlacCrc16(const uint8_t* bytes, uint64_t count, uint16_t crc = 0);
