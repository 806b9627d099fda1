#pragma once

#include <cstdint>

// Single-sample G.711 A-law and u-law coding on the float scale of the sample streams: a code's
// 16-bit linear value times 16 / 516096, so the loudest A-law code is exactly 1.0. Pure functions;
// any thread.

// 16-bit linear value of a u-law byte (the byte is complemented first): -32124..32124.
int32_t MuLawToLinear16(uint8_t code);
// 16-bit linear value of an A-law byte (the byte is XORed with 0x55 first): -32256..32256.
int32_t ALawToLinear16(uint8_t code);

float MuLawDecode(uint8_t code);
float ALawDecode(uint8_t code);

// The code whose cell on the G.711 segment grid holds `x` (|x| x 516096, truncated, then the
// segment and the 4-bit step within it); values beyond the loudest code saturate.
uint8_t MuLawEncode(float x);
uint8_t ALawEncode(float x);
