#pragma once

#include <cstdint>

// The ADPCM codecs of Creative Voice files, one sample at a time: Creative's 8-bit ADPCM in its
// 4-, 2.6- and 2-bit forms (codecs 1, 2 and 3) and the 4-bit to 16-bit ADPCM (codec 0x2000).
// Plain state per channel; any thread.

// Creative 8-bit ADPCM of one channel: the reference value and the shift.
struct VocCreativeAdpcmState {
  int32_t reference = 128;  // 0..255
  int32_t shift = 0;        // 0..3
};

// Applies one code with a sign bit `signBit` and the magnitude in the bits below it; returns the
// new value (0..255).
int32_t VocCreativeAdpcmDecode(VocCreativeAdpcmState* state, uint32_t code, uint32_t signBit);

// 4-bit to 16-bit ADPCM of one channel.
struct Voc16AdpcmState {
  int32_t value = 0;  // -32768..32767
  int32_t step = 0;   // 0 at the start of a block, then 511..32767
};

// Applies one 4-bit code (sign bit 8, magnitude in the low 3 bits); returns the new value.
int32_t Voc16AdpcmDecode(Voc16AdpcmState* state, uint32_t code);
