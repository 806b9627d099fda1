#pragma once

#include <cstdint>
#include <vector>

#include "audio/processes/aac_encoder_process.h"
#include "audio/processes/audio_encoder_stream.h"

// The export's AAC stream: the "aacenc4" tool fed with 16-bit little-endian PCM, its packets read
// without blocking while the input goes on and waiting for them once the input has ended. One
// thread.
class AacStreamEncoder : public AudioEncoderStream {
 public:
  static constexpr size_t kMaxPacketBytes = 65536;
  // Samples that each packet decodes to.
  static constexpr int64_t kFrameSamples = 1024;
  // Samples of silence that the decoded stream has before the input's first one: the encoder's
  // first frame only primes the decoder.
  static constexpr int64_t kPrimingSamples = 1024;

  // Starts the tool; the stream has failed when it did not start. `headerBytes` (may be null)
  // gets the size of the codec configuration (2).
  AacStreamEncoder(int32_t rateHz, int channels, int kbps, bool option, size_t* headerBytes);

  [[nodiscard]] bool Write(const float* samples, int64_t frames) override;
  [[nodiscard]] bool Finish() override;
  bool GetPacket(EncodedAudioPacket* packet) override;

  // The AudioSpecificConfig the container needs.
  const uint8_t* Header() const { return header_; }

 private:
  AacEncoderProcess process_;
  uint8_t header_[kCodecHeaderBytes] = {};
  std::vector<int16_t> pcm_;
  int64_t packetsDelivered_ = 0;
};
