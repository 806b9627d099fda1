#pragma once

#include <cstdint>

// The 76 parameters of one GSM 06.10 full-rate frame (160 samples at 8 kHz, 260 bits): eight coded
// log-area ratios, then for each of four 40-sample sub-blocks the long-term lag and gain, the RPE
// grid, the block maximum and 13 pulses. Values are the coded (unsigned) numbers, each within its
// field width. A plain value; any thread.

inline constexpr int32_t kGsmFrameSamples = 160;
inline constexpr int32_t kGsmSubBlocks = 4;
inline constexpr int32_t kGsmSubBlockSamples = 40;
inline constexpr int32_t kGsmLarCount = 8;
inline constexpr int32_t kGsmPulses = 13;
inline constexpr int32_t kGsmFrameBits = 260;

// Field widths in bits.
inline constexpr uint8_t kGsmLarBits[kGsmLarCount] = {6, 6, 5, 5, 4, 4, 3, 3};
inline constexpr uint8_t kGsmLagBits = 7;
inline constexpr uint8_t kGsmGainBits = 2;
inline constexpr uint8_t kGsmGridBits = 2;
inline constexpr uint8_t kGsmMaxBits = 6;
inline constexpr uint8_t kGsmPulseBits = 3;

struct GsmSubBlock {
  uint8_t nc = 0;     // long-term lag, 40..120 when valid
  uint8_t bc = 0;     // long-term gain code
  uint8_t mc = 0;     // RPE grid position
  uint8_t xmaxc = 0;  // coded block maximum
  uint8_t xmc[kGsmPulses] = {};
};

struct GsmFrame {
  uint8_t larc[kGsmLarCount] = {};
  GsmSubBlock sub[kGsmSubBlocks];
};
