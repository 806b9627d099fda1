#pragma once

#include <cstdint>

#include "audio/formats/gsm/gsm_frame.h"

// The regular-pulse-excitation steps that the GSM 06.10 encoder and decoder share: the exponent
// and mantissa of a coded block maximum, the inverse APCM quantisation of the 13 pulses and their
// placement on the RPE grid; also the long-term gain levels. Stateless; any thread.

// Long-term gain of each gain code (bc), as a 15-bit fraction.
inline constexpr int16_t kGsmGainLevels[4] = {3277, 11469, 21299, 32767};

// Exponent (-4..6) and mantissa (0..7) of the coded block maximum `xmaxc`.
void GsmMaxExponentMantissa(int32_t xmaxc, int16_t* exponent, int16_t* mantissa);

// The 13 pulse values of the 3-bit codes `xmc`, scaled by the block maximum's exponent and
// mantissa.
void GsmInversePulses(const uint8_t xmc[kGsmPulses],
                      int16_t mantissa,
                      int16_t exponent,
                      int16_t pulses[kGsmPulses]);

// The 40-sample excitation of a sub-block: `pulses` on every third sample from grid position `mc`
// (0..3), zeros elsewhere.
void GsmPlacePulses(int32_t mc, const int16_t pulses[kGsmPulses], int16_t excitation[40]);

// The excitation of a sub-block from its coded maximum, grid and pulses.
void GsmDecodeExcitation(const GsmSubBlock& sub, int16_t excitation[40]);
