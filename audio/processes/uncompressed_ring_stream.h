#pragma once

#include <cstdint>

#include "audio/processes/audio_encoder_stream.h"
#include "audio/processes/float_sample_ring.h"

// The export's uncompressed audio stream: float samples pass through a ring of fixed size; a
// write that does not fit the free space is refused whole, so the export writes the block again
// once packets have made room. Each packet is the samples in the ring, as raw float bytes, stamped
// with their first frame. One thread.
class UncompressedRingStream : public AudioEncoderStream {
 public:
  // A ring of `ringFrames` frames (one sample of it always stays free).
  UncompressedRingStream(int32_t rateHz, int channels, int64_t ringFrames);

  // False, writing nothing, when the frames do not fit the free space.
  [[nodiscard]] bool Write(const float* samples, int64_t frames) override;
  [[nodiscard]] bool Finish() override;
  bool GetPacket(EncodedAudioPacket* packet) override;

  // Floats that fit before the ring is full.
  int64_t FreeSamples() const { return ring_.FreeSamples(); }

 private:
  FloatSampleRing ring_;
};
