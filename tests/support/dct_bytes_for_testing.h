#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// For the DCT tests: containers and WAV files built byte by byte.
namespace tarvel::test {

struct ByteBuilderForTesting {
  std::vector<uint8_t> bytes;

  ByteBuilderForTesting& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  ByteBuilderForTesting& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  ByteBuilderForTesting& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  ByteBuilderForTesting& Text(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  ByteBuilderForTesting& PString(const std::string& text) {
    return U8(static_cast<uint8_t>(text.size())).Text(text);
  }
  ByteBuilderForTesting& Bytes(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  // Writes the total length at offset 2.
  std::vector<uint8_t> Finish() {
    uint32_t total = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
      bytes[2 + i] = static_cast<uint8_t>(total >> (8 * i));
    return bytes;
  }
};

// A 16-bit PCM WAV file of `channels` interleaved channels.
inline std::vector<uint8_t> PcmWavForTesting(int rateHz,
                                             const std::vector<int16_t>& samples,
                                             int channels = 1) {
  ByteBuilderForTesting wav;
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  wav.Text("RIFF").U32(36 + dataBytes).Text("WAVE").Text("fmt ").U32(16).U16(1).U16(channels);
  wav.U32(rateHz).U32(rateHz * 2 * channels).U16(2 * channels).U16(16).Text("data").U32(dataBytes);
  for (int16_t s : samples)
    wav.U16(static_cast<uint16_t>(s));
  return wav.bytes;
}

// The same whose RIFF and data lengths mark it as still being recorded, as a recorder writes its
// file until it finishes.
inline std::vector<uint8_t> WavMarkedAsRecordingForTesting(int rateHz,
                                                           const std::vector<int16_t>& samples) {
  std::vector<uint8_t> wav = PcmWavForTesting(rateHz, samples);
  for (int i = 0; i < 4; ++i) {
    wav[4 + i] = static_cast<uint8_t>(0xFFFFFFF8u >> (8 * i));
    wav[40 + i] = static_cast<uint8_t>(0xFFFFFFF0u >> (8 * i));
  }
  return wav;
}

}  // namespace tarvel::test
