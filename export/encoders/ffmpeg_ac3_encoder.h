#pragma once

#include <cstdint>
#include <memory>

#include "audio/processes/audio_encoder_stream.h"
#include "audio/processes/float_sample_ring.h"
#include "platform/ffmpeg/ffmpeg_api.h"

// The AC-3 sound encoder of the DVD and Blu-ray writers, over FFmpeg's AC-3 encoder at a constant
// bit rate. Interleaved float samples go into a ring (a block that does not fit is refused whole);
// each packet is one AC-3 frame, stamped with the time at which its sound plays: the time of the
// bytes before it less the encoder's delay. One thread.
class FfmpegAc3Encoder : public AudioEncoderStream {
 public:
  static constexpr size_t kOutputBytes = 16384;
  // Samples that the decoded stream has before the input's first one: the encoder's first block
  // of 256 samples only overlaps the transform of the next (FFmpeg does not report it).
  static constexpr int64_t kAc3EncoderDelaySamples = 256;

  // A ring of `ringSamples` floats for `channels` (1 or 2) channels at `rateHz`, `kbps` kbit/s.
  FfmpegAc3Encoder(int32_t rateHz, int channels, int kbps, int64_t ringSamples);
  // Closes the codec (lowering the open-codec count).
  ~FfmpegAc3Encoder() override;

  // Opens FFmpeg's encoder; false (the stream failed) when the parameters are refused, the FFmpeg
  // component or its encoder is missing, or the encoder does not open.
  [[nodiscard]] bool Open();

  [[nodiscard]] bool Write(const float* samples, int64_t frames) override;
  [[nodiscard]] bool Finish() override;
  // One AC-3 frame; after Finish the last partial frame is padded with silence.
  bool GetPacket(EncodedAudioPacket* packet) override;

  int64_t GetByteRate() const { return byteRate_; }

 private:
  AVCodecContext* context_ = nullptr;
  FloatSampleRing ring_;
  int kbps_;
  std::unique_ptr<float[]> interleaved_;  // one frame as it comes from the ring
  std::unique_ptr<float[]> planar_;       // the same frame, one channel after the other
  std::unique_ptr<uint8_t[]> output_;
};
