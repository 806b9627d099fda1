#pragma once

#include <cstdint>

#include "audio/processes/audio_encoder_stream.h"
#include "audio/processes/float_sample_ring.h"

// The Blu-ray LPCM sound of the transport-stream writer: interleaved float samples become frames
// of 2880 bytes of big-endian 16- or 24-bit samples, each after a 4-byte header when asked for.
// A block that does not fit the ring is refused whole. One thread.
class LpcmFrameEncoder : public AudioEncoderStream {
 public:
  static constexpr size_t kFrameBytes = 2880;
  static constexpr size_t kHeaderBytes = 4;

  // `bitsPerSample` 16 or 24; a ring of `ringSamples` floats.
  LpcmFrameEncoder(int32_t rateHz,
                   int channels,
                   int bitsPerSample,
                   bool withHeader,
                   int64_t ringSamples);

  [[nodiscard]] bool Write(const float* samples, int64_t frames) override;
  [[nodiscard]] bool Finish() override;
  // One frame; after Finish the last partial frame is padded with zeros.
  bool GetPacket(EncodedAudioPacket* packet) override;

  int64_t GetByteRate() const { return byteRate_; }

 private:
  FloatSampleRing ring_;
  int bitsPerSample_;
  bool withHeader_;
  float samples_[kFrameBytes / 2];
};
