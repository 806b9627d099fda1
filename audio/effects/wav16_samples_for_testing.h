#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Reads the samples of a 16-bit little-endian WAV file (such as espeak-ng writes) as floats of
// -1..1; empty when the file cannot be read or has no "data" chunk. For tests and benchmarks.
inline std::vector<float> ReadWav16Samples(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return {};
  unsigned char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(file);
  std::vector<float> samples;
  // Walk the chunks to "data".
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size;
    memcpy(&size, &bytes[at + 4], 4);
    if (memcmp(&bytes[at], "data", 4) == 0) {
      for (size_t i = at + 8; i + 1 < bytes.size() && i < at + 8 + size; i += 2) {
        int16_t v;
        memcpy(&v, &bytes[i], 2);
        samples.push_back(v / 32768.0f);
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}
