#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Random bytes that tests of this folder write to files.

// `count` random bytes from a fixed seed.
inline std::vector<uint8_t> RandomBytesForTesting(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes)
    byte = static_cast<uint8_t>(generator());
  return bytes;
}
