#pragma once

#include <cstdint>

// Two ways of widening an n-bit colour channel (n = 5 or 6) to 8 bits. They differ for a few
// values (5 bits: 3, 7, 24, 28; 6 bits: 11-15, 48-52), and each has its users: per-pixel colour
// access rounds, the bulk RGB converters replicate bits. Keep both.

// round(v x 255 / (2^n - 1)).
constexpr uint32_t ExpandChannelRounded(uint32_t value, uint32_t bits) {
  const uint32_t maximum = (1u << bits) - 1;
  return (value * 255 + maximum / 2) / maximum;
}

// The n bits followed by their own top bits: (v << (8 - n)) | (v >> (2n - 8)).
constexpr uint32_t ExpandChannelReplicated(uint32_t value, uint32_t bits) {
  return (value << (8 - bits)) | (value >> (2 * bits - 8));
}
